// Mutation fuzzing of the samples catalogue's readers: directory entries, sample rows, ledger lines and the
// favourites file. Each round mutates a seed's bytes with a fixed-seed generator, turns them into text as the
// hub does with outside bytes, and reads it; every row that comes out must keep the record's promises. The
// budget is short by default and long with HUB_LONG_TESTS=1.

#include "core/JsonGuard.h"
#include "core/Utf8Text.h"
#include "samples/Favourites.h"
#include "samples/SampleRecords.h"
#include "support/LocalService.h"

namespace hub::samples
{
namespace
{
// A HUB_LONG_TESTS value of exactly "1" gives 100000 rounds; anything else, including unset, gives
// 2000. The favourites test runs a tenth of this.
int rounds()
{
    return juce::SystemStats::getEnvironmentVariable ("HUB_LONG_TESTS", {}) == "1" ? 100000 : 2000;
}

// These pieces push the readers' edges: 1e309 is past the double range, 9223372036854775808 is one
// past the largest signed 64-bit value, "\xc3" is a UTF-8 lead byte with no continuation, and
// "\xff" never appears in valid UTF-8.
const char* const fragments[] = {"{",     "}",
                                 "[",     "]",
                                 "\"",    ":",
                                 ",",     "null",
                                 "true",  "-1",
                                 "1e309", "9223372036854775808",
                                 "-5",    "0.5",
                                 "\"\"",  "\xc3",
                                 "\xff",  "/",
                                 "..",    "#",
                                 "b",     "\"form\":\"loop\""};

// Makes one to four edits, each at a position from 0 to the current size inclusive, so a 10-byte
// seed can be edited at offsets 0 through 10.
juce::String mutated (const juce::String& seed, juce::Random& random)
{
    std::string bytes (seed.toRawUTF8());

    for (int steps = 1 + random.nextInt (4); steps > 0; --steps)
    {
        const auto at = (size_t) random.nextInt ((int) bytes.size() + 1);

        switch (random.nextInt (4))
        {
            // The position may equal the size, so it is clamped to the last byte; empty text is
            // left alone.
            case 0:
                if (! bytes.empty())
                    bytes[juce::jmin (at, bytes.size() - 1)] ^= (char) (1 << random.nextInt (8));
                break;
            // The position never exceeds the size, so this only shortens the text.
            case 1:
                bytes.resize (at);
                break;
            // At the end of the text this erases nothing, and a count running past the end stops
            // at the end.
            case 2:
                bytes.erase (at, (size_t) (1 + random.nextInt (8)));
                break;
            default:
                bytes.insert (at, fragments[random.nextInt ((int) std::size (fragments))]);
                break;
        }
    }

    // Invalid bytes go through the same conversion the hub applies to outside bytes, so the
    // readers never see raw bytes.
    return textFromUtf8 (bytes.data(), bytes.size());
}

// These are the promises every row must keep. The seeds carry a mixed-case pack id and seconds of
// -5, so lowercasing and the non-negative bounds are both exercised.
void expectSound (const Row& row)
{
    EXPECT_TRUE (row.id.isNotEmpty());
    EXPECT_TRUE (row.title.isNotEmpty());
    EXPECT_TRUE (row.file.isNotEmpty() || row.previewURL.isNotEmpty());
    EXPECT_GE (row.seconds, 0);
    EXPECT_GE (row.bytes, 0);
    EXPECT_GE (row.browseCategory, 0);
    EXPECT_LE (row.browseCategory, 7);
    EXPECT_EQ (row.pack, row.pack.toLowerCase());
}
} // namespace

TEST (SamplesFuzz, catalogueReadersKeepTheirPromises)
{
    const juce::StringArray seeds{
        R"({"ok":true,"data":{"packs":[{"id":"Drum-Forge","name":"Drum Forge","categories":["Drums"],"licence":"",
            "license":"Royalty-free","releasedAt":"2025-11-03T10:00:00Z","sampleCount":12,"longestSeconds":9,
            "samples":[{"id":"df-01","title":"Kick","file":"Drum Forge/Kick_OS_01.wav","durationMs":400,"bpm":120,
            "key":"C#min","tags":["Kicks","One Shots"],"bytes":1200,"browseCategory":"Drums"}]}]}})",
        R"({"ok":true,"data":{"samples":[{"id":"a","title":"T","previewURL":"http://h/x.ogg","seconds":-5,
            "length":"0:05","index":3,"form":"one_shot"}],"next":2}})",
        R"({"ok":true,"data":{"downloads":[{"product":"Drum-Forge","sampleId":"","downloadCount":2,
            "firstDownloadedAt":"2025-01-01","lastDownloadedAt":"2025-02-01"}]}})",
    };

    // A fixed seed makes a failing round repeat on every run.
    juce::Random random (7741);

    // The loop stops at the first failure so one broken case does not flood the output.
    for (int round = 0; round < rounds() && ! ::testing::Test::HasFailure(); ++round)
    {
        // All three arrays are looked up in the same data, so a mutated seed that lacks a key
        // simply yields nothing for that reader.
        const auto data = dataOf (parseJsonGuarded (mutated (seeds[random.nextInt (seeds.size())], random)));

        if (const auto* packs = data.getProperty ("packs", {}).getArray())
        {
            for (const auto& item : *packs)
            {
                Pack pack;
                int failed = 0;

                if (parsePack (item, pack, failed))
                {
                    EXPECT_TRUE (pack.id.isNotEmpty() && pack.name.isNotEmpty());
                    // The seed's full timestamp must come out no longer than ten characters.
                    EXPECT_LE (pack.releasedAt.length(), 10);

                    for (const auto& row : pack.samples)
                        expectSound (row);
                }
            }
        }

        int failed = 0;

        for (const auto& row : parseRows (data.getProperty ("samples", {}), "Pack", 1, failed))
            expectSound (row);

        if (const auto* lines = data.getProperty ("downloads", {}).getArray())
        {
            for (const auto& item : *lines)
            {
                PackDownload line;

                // Only a line that parsed is checked; the seed's mixed-case product must come out
                // lowercase.
                if (parsePackDownload (item, line))
                {
                    EXPECT_EQ (line.product, line.product.toLowerCase());
                }
            }
        }
    }
}

TEST (SamplesFuzz, favouritesFileNeverBreaksTheList)
{
    test::TemporaryFolder folder;
    test::CapturingLogger log;
    const auto file = folder.path().getChildFile ("favourites.json");
    const juce::String seed =
        R"([{"id":"df-01","packId":"Drum-Forge","addedAtMs":1700000000000},{"id":"b"}])";
    juce::Random random (1213);

    // Each round writes a file and builds a list, so a tenth of the budget is used.
    for (int round = 0; round < rounds() / 10 && ! ::testing::Test::HasFailure(); ++round)
    {
        ASSERT_TRUE (file.replaceWithText (mutated (seed, random)));
        Favourites favourites (file, [] { return (juce::int64) 5; });

        // The list and the lookup must agree; the seed's second entry has only an id.
        for (const auto& favourite : favourites.list())
        {
            EXPECT_TRUE (favourite.id.isNotEmpty());
            EXPECT_TRUE (favourites.isFavourite (favourite.id));
        }
    }
}
} // namespace hub::samples
