/*
 * Tests how parseRow, parsePack, parsePackDownload and dataOf read the store's JSON: which rows
 * are skipped and for what reason, how numbers are converted and clamped, and which fields fall
 * back to others. The texts pass through a local helper that fails the test on unreadable JSON.
 */
#include "samples/SampleRecords.h"
#include "core/JsonGuard.h"

#include <gtest/gtest.h>

namespace hub::samples
{
namespace
{
// Failing on a void result makes a typo in a test's JSON show as its own error rather than as an
// unexpected skip.
juce::var json (const char* text)
{
    const auto value = parseJsonGuarded (text);
    EXPECT_FALSE (value.isVoid()) << text;
    return value;
}
} // namespace

TEST (SampleRecords, rowsOfTheWrongShapeAreSkippedForTheirReason)
{
    // A row needs an object shape, a non-empty string id and a title, plus a file or a preview
    // address. Both locations missing or null gives noLocation, while present but empty gives
    // emptyLocation.
    const struct
    {
        const char* json;
        RowSkip skip;
    } cases[] = {
        {R"({"id":"a","title":"T","file":"x.wav"})", RowSkip::none},
        {R"({"id":"a","title":"T","previewURL":"http://h/p.ogg"})", RowSkip::none},
        {R"({"id":"a","title":"T"})", RowSkip::noLocation},
        {R"({"id":"a","title":"T","file":null,"previewURL":null})", RowSkip::noLocation},
        {R"({"id":"a","title":"T","file":"","previewURL":""})", RowSkip::emptyLocation},
        {R"({"id":"","title":"T","file":"x.wav"})", RowSkip::malformed},
        {R"({"id":"a","file":"x.wav"})", RowSkip::malformed},
        {R"({"id":{"x":1},"title":"T","file":"x.wav"})", RowSkip::malformed},
        {R"(["id","title"])", RowSkip::malformed},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        Row row;
        EXPECT_EQ (parseRow (json (c.json), "Pack", 1, row), c.skip);
    }

    Row row;
    // Values that are not objects at all, a bare string or void, are malformed too.
    EXPECT_EQ (parseRow (juce::var ("row"), "Pack", 1, row), RowSkip::malformed);
    EXPECT_EQ (parseRow (juce::var(), "Pack", 1, row), RowSkip::malformed);
}

TEST (SampleRecords, secondsLengthAndNumbers)
{
    // A positive durationMs wins and drops the length text: 2600 ms gives 3, 2499 gives 2, and 400
    // gives 1 rather than 0. A durationMs of 0 falls back to "seconds", negative seconds become 0,
    // and 1e300 clamps to the int maximum.
    const struct
    {
        const char* json;
        int seconds;
        const char* length;
    } cases[] = {
        {R"({"durationMs":400,"length":"0:01"})", 1, ""},
        {R"({"durationMs":2600})", 3, ""},
        {R"({"durationMs":2499})", 2, ""},
        {R"({"seconds":-5,"length":"0:05"})", 0, "0:05"},
        {R"({"durationMs":0,"seconds":7,"length":"0:07"})", 7, "0:07"},
        {R"({"durationMs":1e300})", 2147483647, ""},
        {R"({})", 0, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        auto object = json (c.json);
        // Adding an id, a title and a file makes each object a valid row, so only the timing
        // fields differ between cases.
        object.getDynamicObject()->setProperty ("id", "r1");
        object.getDynamicObject()->setProperty ("title", "Row");
        object.getDynamicObject()->setProperty ("file", "Pack/r1.wav");
        Row row;
        ASSERT_EQ (parseRow (object, "p", 1, row), RowSkip::none);
        EXPECT_EQ (row.seconds, c.seconds);
        EXPECT_EQ (row.length, c.length);
    }
}

TEST (SampleRecords, rowFields)
{
    Row row;
    ASSERT_EQ (parseRow (json (R"({"id":"dk-01","title":"Kick","bpm":null,"key":"Am","bytes":-4,
        "browseCategory":" bass & 808 ","tags":["Kicks",3,{"x":1}],"format":"WAV",
        "file":"Drum Kit/Loops/Kick Loop 90.wav","peaksURL":"http://h/p.json"})"),
                         "Drum-Kit", 7, row),
               RowSkip::none);

    // With no "index" in the row, the index passed in is used. A null bpm leaves bpmKnown false,
    // negative bytes become 0, the pack id is lower-cased, and tags keep numbers as text but drop
    // objects.
    EXPECT_EQ (row.index, 7);
    EXPECT_FALSE (row.bpmKnown);
    EXPECT_EQ (row.bpm, 0);
    EXPECT_EQ (row.bytes, 0);
    EXPECT_EQ (row.pack, "drum-kit");
    EXPECT_EQ (row.browseCategory, 2);
    EXPECT_EQ (row.tags, juce::StringArray ({"Kicks", "3"}));
    // No "form": the file name's whole "Loop" token decides.
    EXPECT_EQ (row.form, Form::loop);

    ASSERT_EQ (parseRow (json (R"({"id":"a","title":"T","index":3,"bpm":"120","form":" One_Shot ",
        "file":"Pack/Bass Loop.wav"})"),
                         "p", 1, row),
               RowSkip::none);
    // An "index" in the row overrides the one passed in, a bpm written as text is read, and "
    // One_Shot " still matches oneShot after trimming.
    EXPECT_EQ (row.index, 3);
    EXPECT_TRUE (row.bpmKnown);
    EXPECT_EQ (row.bpm, 120);
    EXPECT_EQ (row.form, Form::oneShot);

    ASSERT_EQ (parseRow (json (R"({"id":"a","title":"T","form":"drone","bpm":-1e40,
        "previewURL":"http://h/renders/kick_os_1.ogg"})"),
                         "p", 1, row),
               RowSkip::none);
    // An unrecognised form stays unknown rather than falling back to the name, and a bpm of -1e40
    // clamps to the int minimum.
    EXPECT_EQ (row.form, Form::unknown);
    EXPECT_EQ (row.bpm, std::numeric_limits<int>::min());

    // Without "form" and without a file, the preview address's last part is the name.
    ASSERT_EQ (parseRow (json (R"({"id":"a","title":"T","previewURL":"http://h/renders/kick_os_1.ogg"})"),
                         "p", 1, row),
               RowSkip::none);
    EXPECT_EQ (row.form, Form::oneShot);
}

TEST (SampleRecords, packFields)
{
    Pack pack;
    int failedRows = 0;
    ASSERT_TRUE (parsePack (json (R"({"id":"Drum-Kit","name":"Drum Kit","licence":"","license":"Royalty-free",
        "releasedAt":"2025-11-03T10:00:00Z","categories":["Drums",5,true],
        "samples":[{"id":"a","title":"A","file":"a.wav"},{"id":"b","title":"B"},{"id":"c","title":"C","file":"c.wav"}]})"),
                            pack, failedRows));
    // An empty "licence" gives way to "license", releasedAt keeps only its date part, absent
    // counts are -1, and categories keep numbers and booleans as text.
    EXPECT_EQ (pack.licence, "Royalty-free");
    EXPECT_EQ (pack.releasedAt, "2025-11-03");
    EXPECT_EQ (pack.sampleCount, -1);
    EXPECT_EQ (pack.longestSeconds, -1);
    EXPECT_EQ (pack.categories, juce::StringArray ({"Drums", "5", "true"}));
    // The second row has no location, so it is counted here and left out of samples.
    EXPECT_EQ (failedRows, 1);
    ASSERT_EQ (pack.samples.size(), 2u);
    // Embedded rows are numbered by their position, skipped ones included.
    EXPECT_EQ (pack.samples[1].index, 3);
    EXPECT_EQ (pack.samples[1].pack, "drum-kit");

    ASSERT_TRUE (
        parsePack (json (R"({"id":"x","name":"X","licence":"CC0","license":"Other","sampleCount":12})"), pack,
                   failedRows));
    EXPECT_EQ (pack.licence, "CC0");
    EXPECT_EQ (pack.sampleCount, 12);

    // A pack without a name, without an id, or not an object is refused.
    EXPECT_FALSE (parsePack (json (R"({"id":"x"})"), pack, failedRows));
    EXPECT_FALSE (parsePack (json (R"({"name":"X"})"), pack, failedRows));
    EXPECT_FALSE (parsePack (json ("[1]"), pack, failedRows));
}

TEST (SampleRecords, ledgerLinesAndTheDataObject)
{
    PackDownload line;
    ASSERT_TRUE (
        parsePackDownload (json (R"({"product":"Drum-Forge","sampleId":"","downloadCount":2})"), line));
    // The product is lower-cased and an empty sampleId is accepted, while an empty or missing
    // product is refused.
    EXPECT_EQ (line.product, "drum-forge");
    EXPECT_EQ (line.downloadCount, 2);
    EXPECT_FALSE (parsePackDownload (json (R"({"product":"","downloadCount":2})"), line));
    EXPECT_FALSE (parsePackDownload (json (R"({"downloadCount":2})"), line));

    // dataOf unwraps an object under "data" and otherwise returns the object itself, even when
    // "data" is null.
    EXPECT_EQ (dataOf (json (R"({"ok":true,"data":{"packs":[]}})")).getProperty ("packs", 1).size(), 0);
    EXPECT_TRUE (dataOf (json (R"({"packs":[1]})")).hasProperty ("packs"));
    EXPECT_TRUE (dataOf (json (R"({"data":null,"packs":[1]})")).hasProperty ("packs"));
}
} // namespace hub::samples
