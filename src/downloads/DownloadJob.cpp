/*
 * Derives a download job's files, all beside the final file and joined through fileInside: the
 * ".part", ".lock" and ".part.validator" siblings. It also computes the job's byte limit and
 * whether the final file already looks complete. It writes and reads the validator file's text,
 * reading an older one-line file as a bare validator.
 */
#include "downloads/DownloadJob.h"

namespace hub
{
juce::File finalFileOf (const DownloadJob& job)
{
    return fileInside (job.targetDir, job.fileName);
}

juce::File partialFileOf (const DownloadJob& job)
{
    return fileInside (job.targetDir, job.fileName + ".part");
}

juce::File lockFileOf (const DownloadJob& job)
{
    return fileInside (job.targetDir, job.fileName + ".lock");
}

juce::File validatorFileOf (const DownloadJob& job)
{
    return fileInside (job.targetDir, job.fileName + ".part.validator");
}

juce::int64 sizeLimitOf (const DownloadJob& job, juce::int64 ceiling)
{
    // For example, sizeBytes 500 with maxBytes 400 gives 400; sizeBytes 0 with maxBytes 0 gives
    // the ceiling.
    if (job.sizeBytes > 0)
        return job.maxBytes > 0 ? juce::jmin (job.sizeBytes, job.maxBytes) : job.sizeBytes;

    return job.maxBytes > 0 ? job.maxBytes : ceiling;
}

namespace
{
const juce::String validatorKey{"validator: "};
const juce::String lengthKey{"length: "};
} // namespace

juce::String partialOriginText (const PartialOrigin& origin)
{
    juce::String text;

    if (origin.validator.isNotEmpty())
        text << validatorKey << origin.validator << "\n";

    // Only -1 means unknown, so a length of 0 is still written.
    if (origin.totalBytes >= 0)
        text << lengthKey << juce::String (origin.totalBytes) << "\n";

    return text;
}

PartialOrigin parsePartialOrigin (const juce::String& text)
{
    const auto lines = juce::StringArray::fromLines (text.trim());
    PartialOrigin origin;
    // keyed records whether any line carried a key. Only when none did is a single line taken as
    // the older bare validator.
    bool keyed = false;

    for (const auto& line : lines)
    {
        if (line.startsWith (validatorKey))
        {
            keyed = true;
            origin.validator = line.substring (validatorKey.length()).trim();
        }
        else if (line.startsWith (lengthKey))
        {
            keyed = true;
            const auto digits = line.substring (lengthKey.length()).trim();

            // At most 18 digits keeps the value below the int64 maximum. A longer or non-numeric
            // value leaves totalBytes at -1.
            if (digits.isNotEmpty() && digits.length() <= 18 && digits.containsOnly ("0123456789"))
                origin.totalBytes = digits.getLargeIntValue();
        }
    }

    // Before lengths were kept, the file held the validator alone, on one line.
    if (! keyed && lines.size() == 1)
        origin.validator = lines[0].trim();

    return origin;
}

bool isCompleteOnDisk (const DownloadJob& job)
{
    // A name that is not plain returns false before any file is touched.
    if (! isPlainFileName (job.fileName))
        return false;

    const auto file = finalFileOf (job);

    if (! file.existsAsFile())
        return false;

    const auto size = file.getSize();
    // With sizeBytes unknown and minBytes 0, jmax makes the threshold 1, so an empty file never
    // counts as complete.
    return job.sizeBytes > 0 ? size == job.sizeBytes : size >= juce::jmax ((juce::int64) 1, job.minBytes);
}
} // namespace hub
