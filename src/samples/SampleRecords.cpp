/*
 * Turns the service's JSON values into Row, Pack and PackDownload records. Small readers fetch a
 * member by key, turn scalars into text with jsonScalarText and numbers into clamped integers, so
 * a field that is out of range or of the wrong kind becomes a fallback value instead of failing
 * the record. parsePack reads a directory entry and hands its "samples" array to parseRows.
 * parseRows runs each member through parseRowSharing with a running index and a TextPool, so
 * repeated texts share one copy; parseRow takes the same path without the pool. dataOf unwraps an
 * envelope's "data" member when the answer has one.
 */
#include "samples/SampleRecords.h"

#include "core/JsonGuard.h"
#include "samples/SampleNames.h"

#include <cmath>
#include <limits>
#include <set>

namespace hub::samples
{
namespace
{
// Log prefix that parseRows writes, followed by the row's id, for a member skipped as
// RowSkip::noLocation.
const char* const noLocationLine = "[PackSamples] satir ne file ne previewURL yayinliyor: ";

/** The member when the key exists and its value is not null; void otherwise. */
juce::var member (const juce::DynamicObject& object, const char* key)
{
    // getProperty gives void for a missing key and for null alike.
    return object.getProperty (juce::Identifier (key));
}

// True when the key is there with a non-null value; a present empty string still counts.
bool isPresent (const juce::DynamicObject& object, const char* key)
{
    return ! member (object, key).isVoid();
}

// A missing or null member reaches jsonScalarText as void.
juce::String text (const juce::DynamicObject& object, const char* key)
{
    return jsonScalarText (member (object, key));
}

/** A JSON number (or a numeric text) as a 64-bit integer, clamped, so that no answer can make a conversion
    overflow; `fallback` for anything else. */
juce::int64 int64Of (const juce::var& value, juce::int64 fallback)
{
    // Bounds returned when a double or a numeric text falls outside the int64 range.
    constexpr auto lowest = std::numeric_limits<juce::int64>::min();
    constexpr auto highest = std::numeric_limits<juce::int64>::max();

    // Integers and booleans convert directly; a bool gives 0 or 1.
    if (value.isInt() || value.isInt64() || value.isBool())
        return (juce::int64) value;

    // Shared by the double and the text cases. NaN gives the fallback, values past either end
    // clamp, and anything else truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
    const auto fromDouble = [&] (double d)
    {
        if (std::isnan (d))
            return fallback;

        // 2^63 is exactly representable; anything at or beyond it would overflow the cast.
        if (d >= 9223372036854775808.0)
            return highest;

        if (d <= -9223372036854775808.0)
            return lowest;

        return (juce::int64) d;
    };

    if (value.isDouble())
        return fromDouble ((double) value);

    // Numeric text such as " 42 " is read through getDoubleValue. Empty or all-blank text gives
    // the fallback, while non-numeric text gives what getDoubleValue reads (0 for "abc"), not the
    // fallback.
    if (value.isString())
    {
        const auto s = value.toString().trim();
        return s.isEmpty() ? fallback : fromDouble (s.getDoubleValue());
    }

    return fallback;
}

// Narrows int64Of's result to int by clamping, so 5000000000 becomes INT_MAX instead of wrapping;
// the int fallback passes through unchanged.
int int32Of (const juce::var& value, int fallback)
{
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), int64Of (value, fallback));
}

// Keeps the non-empty texts of an array's items in order, with booleans spelled "true" or "false";
// a value that is not an array gives an empty list.
juce::StringArray textsOf (const juce::var& value)
{
    juce::StringArray texts;

    if (const auto* array = value.getArray())
        for (const auto& item : *array)
            if (const auto t = item.isBool() ? juce::String (item ? "true" : "false") : jsonScalarText (item);
                t.isNotEmpty())
                texts.add (t);

    return texts;
}

// Only the exact words "loop" and "one_shot", after trimming and lower-casing, are recognised;
// "oneshot" or "loops" give Form::unknown.
Form formOf (const juce::String& word)
{
    const auto w = word.trim().toLowerCase();
    return w == "loop" ? Form::loop : w == "one_shot" ? Form::oneShot : Form::unknown;
}

/** Shares one copy of texts that repeat across many rows (keys, categories, formats, tags): a catalogue of a
    hundred thousand rows holds a few hundred distinct ones. */
class TextPool
{
public:
    // Replaces the text with the pool's existing equal copy, inserting it first when new, so rows
    // holding it share one juce::String buffer; empty texts are left alone.
    void share (juce::String& text)
    {
        if (text.isNotEmpty())
            text = *texts.insert (text).first;
    }

private:
    // Lives only as long as one parseRows call, so sharing never spans packs.
    std::set<juce::String> texts;
};

// Maps the name-based SampleType onto the stored Form; undecided becomes unknown.
Form formOf (SampleType type)
{
    return type == SampleType::oneShot ? Form::oneShot
           : type == SampleType::loop  ? Form::loop
                                       : Form::unknown;
}
} // namespace

// The answer counts as an envelope only when it is an object with a present "data"; with "data":
// null, or with a non-object answer, the whole answer is returned.
juce::var dataOf (const juce::var& answer)
{
    if (const auto* object = answer.getDynamicObject(); object != nullptr && isPresent (*object, "data"))
        return member (*object, "data");

    return answer;
}

namespace
{
RowSkip parseRowSharing (const juce::var& json, const juce::String& packId, int defaultIndex, Row& out,
                         TextPool* pool)
{
    const auto* o = json.getDynamicObject();

    if (o == nullptr)
        return RowSkip::malformed;

    Row row;
    row.id = text (*o, "id");
    row.title = text (*o, "title");

    if (row.id.isEmpty() || row.title.isEmpty())
        return RowSkip::malformed;

    // Presence, not content, tells noLocation (neither key) apart from emptyLocation (a key is
    // sent but both texts are empty); only noLocation is logged by parseRows.
    if (! isPresent (*o, "file") && ! isPresent (*o, "previewURL"))
        return RowSkip::noLocation;

    row.file = text (*o, "file");
    row.previewURL = text (*o, "previewURL");

    if (row.file.isEmpty() && row.previewURL.isEmpty())
        return RowSkip::emptyLocation;

    // An "index" that is present but of a kind int64Of refuses, such as an object, falls back to
    // defaultIndex.
    row.index = isPresent (*o, "index") ? int32Of (member (*o, "index"), defaultIndex) : defaultIndex;
    // bpmKnown records that the key was sent, so a sent 0 can be told apart from no bpm.
    row.bpmKnown = isPresent (*o, "bpm");
    row.bpm = row.bpmKnown ? int32Of (member (*o, "bpm"), 0) : 0;
    row.key = text (*o, "key");
    row.durationMs = int64Of (member (*o, "durationMs"), 0);

    // A positive durationMs wins: seconds come from it and "length" is not read. Otherwise the
    // server's "seconds", floored at 0, and its "length" text are used.
    if (row.durationMs >= 1)
    {
        row.seconds = roundedSeconds (row.durationMs);
    }
    else
    {
        row.seconds = juce::jmax (0, int32Of (member (*o, "seconds"), 0));
        row.length = text (*o, "length");
    }

    row.category = text (*o, "category");
    row.tags = textsOf (member (*o, "tags"));
    row.format = text (*o, "format");
    row.peaksURL = text (*o, "peaksURL");
    // parseRows overwrites this with one lower-cased copy shared by all its rows.
    row.pack = packId.toLowerCase();
    row.bytes = juce::jmax ((juce::int64) 0, int64Of (member (*o, "bytes"), 0));
    row.browseCategory = browseCategoryOf (text (*o, "browseCategory"));

    // An explicit "form" word wins, and an unrecognised word gives unknown without falling back to
    // the tags. When "form" is absent, the type comes from the tags, the category and the last
    // path segment of file, or of previewURL when there is no file.
    if (const auto word = text (*o, "form"); word.isNotEmpty())
        row.form = formOf (word);
    else
        row.form = formOf (typeFromTags (
            row.tags, row.category,
            (row.file.isNotEmpty() ? row.file : row.previewURL).fromLastOccurrenceOf ("/", false, false)));

    if (pool != nullptr)
    {
        // The pointers name the four repeating text fields so that one loop can pool them all.
        for (auto* text : {&row.key, &row.category, &row.format, &row.length})
            pool->share (*text);

        for (auto& tag : row.tags)
            pool->share (tag);
    }

    // out is assigned only here, so a skipped member leaves the caller's row as it was.
    out = std::move (row);
    return RowSkip::none;
}
} // namespace

int roundedSeconds (juce::int64 durationMs)
{
    // Rounds half up, so 1499 gives 1 and 1500 gives 2. It then clamps to at least 1, so 200 ms,
    // or a negative value such as -1500 (which rounds to -1), shows as 1 second.
    const auto rounded = durationMs / 1000 + (durationMs % 1000 >= 500 ? 1 : 0);
    return (int) juce::jlimit ((juce::int64) 1, (juce::int64) std::numeric_limits<int>::max(), rounded);
}

RowSkip parseRow (const juce::var& json, const juce::String& packId, int defaultIndex, Row& out)
{
    return parseRowSharing (json, packId, defaultIndex, out, nullptr);
}

std::vector<Row> parseRows (const juce::var& samples, const juce::String& packId, int firstIndex, int& failed)
{
    std::vector<Row> rows;
    const auto* array = samples.getArray();

    if (array == nullptr)
        return rows;

    rows.reserve ((size_t) array->size());
    // Rows of one pack share one text for their pack id rather than each holding a copy.
    const auto pack = packId.toLowerCase();
    // Every member, skipped or not, uses one position, so defaults follow array order: the third
    // member gets firstIndex + 2.
    int position = firstIndex;
    TextPool pool;

    for (const auto& item : *array)
    {
        Row row;

        switch (parseRowSharing (item, packId, position++, row, &pool))
        {
            case RowSkip::none:
                row.pack = pack;
                rows.push_back (std::move (row));
                break;
            case RowSkip::noLocation:
                // Only noLocation members are logged, each with its id as text.
                juce::Logger::writeToLog (noLocationLine + jsonScalarText (item.getProperty ("id", {})));
                // failed is only ever incremented here, never reset.
                ++failed;
                break;
            case RowSkip::malformed:
            case RowSkip::emptyLocation:
                ++failed;
                break;
        }
    }

    return rows;
}

bool parsePack (const juce::var& json, Pack& out, int& failedRows)
{
    const auto* o = json.getDynamicObject();

    if (o == nullptr)
        return false;

    Pack pack;
    pack.id = text (*o, "id");
    pack.name = text (*o, "name");

    if (pack.id.isEmpty() || pack.name.isEmpty())
        return false;

    pack.categories = textsOf (member (*o, "categories"));
    pack.format = text (*o, "format");
    pack.licence = text (*o, "licence");

    // "licence" is read first; "license" is used when the first is missing or empty.
    if (pack.licence.isEmpty())
        pack.licence = text (*o, "license");

    pack.coverURL = text (*o, "coverURL");
    pack.bannerURL = text (*o, "bannerURL");
    pack.downloadEndpoint = text (*o, "downloadEndpoint");
    // Keeps the first ten characters, the date part of an ISO-style time; shorter texts stay
    // whole.
    pack.releasedAt = text (*o, "releasedAt").substring (0, 10);
    // -1 stands for a count that was not sent or could not be read as a number.
    pack.sampleCount = int32Of (member (*o, "sampleCount"), -1);
    pack.longestSeconds = int32Of (member (*o, "longestSeconds"), -1);
    // Embedded rows are numbered from 1 under the pack's id as sent, and their failures add to
    // failedRows.
    pack.samples = parseRows (member (*o, "samples"), pack.id, 1, failedRows);

    out = std::move (pack);
    return true;
}

bool parsePackDownload (const juce::var& json, PackDownload& out)
{
    const auto* o = json.getDynamicObject();

    if (o == nullptr)
        return false;

    PackDownload line;
    // Lower-cased like Row::pack; an empty product rejects the line.
    line.product = text (*o, "product").toLowerCase();

    if (line.product.isEmpty())
        return false;

    line.sampleId = text (*o, "sampleId");
    line.firstDownloadedAt = text (*o, "firstDownloadedAt");
    line.lastDownloadedAt = text (*o, "lastDownloadedAt");
    line.downloadCount = int32Of (member (*o, "downloadCount"), 0);
    out = std::move (line);
    return true;
}
} // namespace hub::samples
