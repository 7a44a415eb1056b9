#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The records of the samples catalogue and how they are read from the service's JSON. Plain values; the
    parsers are pure and may run on any thread.
*/
namespace hub::samples
{
/** Loop or one-shot, as a row stores it. */
enum class Form
{
    loop = 0,
    oneShot = 1,
    unknown = 2
};

/** One sample of a pack. A row with a `file` is a member of the pack's ZIP archive (it can be extracted);
    a row with only a `previewURL` is a store render (it can only be listened to). */
struct Row
{
    juce::String id;
    int index = 0;
    juce::String title;
    int bpm = 0;
    bool bpmKnown = false;
    juce::String key;
    int seconds = 0;
    juce::int64 durationMs = 0;
    juce::String length;
    juce::String category;
    juce::StringArray tags;
    juce::String format;
    juce::String previewURL;
    juce::String peaksURL;
    juce::String file;
    juce::String pack; ///< the owning pack's id, lower-cased
    juce::int64 bytes = 0;
    int browseCategory = 0;
    Form form = Form::unknown;

    /** True when the row is a member of the pack's archive. */
    bool isArchiveFile() const { return file.isNotEmpty(); }
};

/** One sample pack of the directory. */
struct Pack
{
    juce::String id;
    juce::String name;
    juce::StringArray categories;
    juce::String format;
    juce::String licence;
    juce::String coverURL;
    juce::String bannerURL;
    juce::String downloadEndpoint;
    juce::String releasedAt; ///< the date part (first 10 characters) of the release time
    int sampleCount = -1;
    int longestSeconds = -1;
    std::vector<Row>
        samples; ///< rows embedded in the directory, if any (moved to the model's rows on arrival)
};

/** One line of the account's pack download history. */
struct PackDownload
{
    juce::String product; ///< lower-cased
    juce::String sampleId;
    juce::String firstDownloadedAt;
    juce::String lastDownloadedAt;
    int downloadCount = 0;
};

//==============================================================================
/** Why a member of "samples" was not made into a row. */
enum class RowSkip
{
    none,         ///< parsed
    malformed,    ///< not an object, or no "id" or "title"
    noLocation,   ///< neither a "file" nor a "previewURL" key
    emptyLocation ///< both keys, both empty
};

/** Reads one member of a "samples" array as a row of the pack (id as the server sent it) with the given
    default 1-based index. Returns the reason it was skipped, or RowSkip::none with `out` filled. */
/** A length in milliseconds as the whole seconds the page shows and sorts by: the nearest, at least 1. */
int roundedSeconds (juce::int64 durationMs);

RowSkip parseRow (const juce::var& json, const juce::String& packId, int defaultIndex, Row& out);

/** Reads rows from a "samples" array, numbering from firstIndex. Skipped members are counted in `failed`;
    members without a "file" and a "previewURL" key are logged one line each. A value that is not an array
    gives no rows. */
std::vector<Row> parseRows (const juce::var& samples, const juce::String& packId, int firstIndex,
                            int& failed);

/** Reads one directory entry; false when it is not an object or lacks "id" or "name". Embedded rows that
    fail are counted in `failedRows`. */
bool parsePack (const juce::var& json, Pack& out, int& failedRows);

/** Reads one ledger line; false when its "product" is empty (or it is not an object). */
bool parsePackDownload (const juce::var& json, PackDownload& out);

/** The payload of a service answer: its "data" member when the answer is an envelope object with one, else
    the answer itself. */
juce::var dataOf (const juce::var& answer);
} // namespace hub::samples
