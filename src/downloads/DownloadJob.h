#pragma once

#include "core/FolderJoin.h"

#include <juce_core/juce_core.h>

namespace hub
{
/** One file to fetch: where it goes, where it comes from, and what a finished file must look like. */
struct DownloadJob
{
    juce::String productId; ///< the product the file belongs to
    juce::String itemId;    ///< the file's name within the product, used in log lines ("package", a bank id)
    juce::String label;     ///< what the download bar shows while this file runs
    juce::File targetDir;   ///< folder of the final file; created when missing
    juce::String fileName;  ///< name of the final file; a bare name, never a path
    juce::String url;       ///< address to fetch
    juce::int64 sizeBytes = 0; ///< exact expected size; 0 or less when unknown
    juce::String sha256;       ///< expected SHA-256 digest as hex; empty when none is published
    juce::int64 minBytes = 0;  ///< with sizeBytes unknown: the least a finished file may have (0: 1 byte)
    juce::int64 sizeHint = 0;  ///< with sizeBytes unknown: an expected total, used only for progress
    juce::int64 maxBytes = 0;  ///< when > 0, a body larger than this ends the download and drops the ".part"
};

/** The most a file may grow to when its job publishes no size and sets no maxBytes: a body that runs on
    past it is a server fault, stopped before it fills the disk. The largest files fetched whole, sample
    pack archives, run to a few GiB; 16 GiB leaves them ample room and still stops a runaway body long
    before a typical disk is full. */
constexpr juce::int64 unpublishedSizeCeiling = (juce::int64) 16 << 30;

/** The most bytes the job's file may have: the smaller of sizeBytes and maxBytes, of those that are set;
    `ceiling` when neither is. */
juce::int64 sizeLimitOf (const DownloadJob& job, juce::int64 ceiling = unpublishedSizeCeiling);

/** targetDir/fileName, joined through fileInside: an empty File when the name is not a plain name. */
juce::File finalFileOf (const DownloadJob& job);

/** targetDir/fileName + ".part": where the bytes land until the file is complete. */
juce::File partialFileOf (const DownloadJob& job);

/** targetDir/fileName + ".lock": held by the program that writes the file, so that the hub and the
    command-line tool never download it at the same time. */
juce::File lockFileOf (const DownloadJob& job);

/** Beside the partial file: what the first answer said about the file (see PartialOrigin), so that a file
    changed on the server is never spliced onto old bytes. */
juce::File validatorFileOf (const DownloadJob& job);

/** What the answer that began a partial file said about the whole file. On resume the validator goes back
    as If-Range, and a range answer whose total length differs restarts the file: for a server that sends no
    validator, the length is the only sign that it now serves another file. */
struct PartialOrigin
{
    juce::String validator;      ///< a strong ETag, else Last-Modified; empty when the answer had neither
    juce::int64 totalBytes = -1; ///< the whole file's length; -1 when the answer did not say
};

/** The text kept in the validator file: a "validator: " line and a "length: " line, each left out when
    unknown; empty when both are. */
juce::String partialOriginText (const PartialOrigin& origin);

/** Reads that text. A file from before lengths were kept holds the validator alone and is read as such; a
    line that cannot be read counts as unknown. */
PartialOrigin parsePartialOrigin (const juce::String& text);

/** True when the final file exists and, with sizeBytes > 0, has exactly that size, or, with sizeBytes
    unknown, has at least max (1, minBytes) bytes. False for a name that is not a plain file name. Any thread.
*/
bool isCompleteOnDisk (const DownloadJob& job);
} // namespace hub
