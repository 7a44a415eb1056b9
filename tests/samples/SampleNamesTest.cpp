/*
 * Tests the guesses made from names: loop or one-shot from a file name or from tags and category,
 * file kind from the path, browse category numbers, and a key's root and mode. Each test walks a
 * table of inputs and expected results under SCOPED_TRACE, so a failure names its input.
 */
#include "samples/SampleNames.h"

#include <gtest/gtest.h>

namespace hub::samples
{
// Only whole marker words count: "Loop" and "(Loops)" make a loop while "Loopy" and "Loop1" do
// not. When a one-shot marker and "Loop" both appear, as in "Hat One Shot Loop", one-shot wins.
TEST (SampleNames, typeFromName)
{
    const struct
    {
        const char* name;
        SampleType type;
    } cases[] = {
        {"Kick_OS_03.wav", SampleType::oneShot},
        {"os_kick.wav", SampleType::oneShot},
        {"Bass Loop 120.wav", SampleType::loop},
        {"Loopy Pad.wav", SampleType::undecided},
        {"Loop1 Pad.wav", SampleType::undecided},
        {"Drum (Loops).aif", SampleType::loop},
        {"snare-one-shot.wav", SampleType::oneShot},
        {"Hat One Shot Loop.wav", SampleType::oneShot},
        // The marker must stand in the name, not in the extension that is dropped.
        {"pad.loop", SampleType::undecided},
        {"loop", SampleType::loop},
        {"", SampleType::undecided},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (typeFromName (c.name), c.type);
    }
}

// The last tag is tried first, so "One Shots" after "Drum Loops" gives oneShot even with "Loop" in
// the name. Tags without a marker pass the decision to the category, which here outranks the
// name's "os", and only then to the name.
TEST (SampleNames, typeFromTagsLooksAtTheLastTagFirstThenCategoryThenName)
{
    const struct
    {
        juce::StringArray tags;
        const char* category;
        const char* name;
        SampleType type;
    } cases[] = {
        {{"Drum Loops", "One Shots"}, "", "Beat Loop.wav", SampleType::oneShot},
        {{"One Shots", "Drum Loops"}, "", "", SampleType::loop},
        {{"Kicks"}, "Loops", "kick_os_1.wav", SampleType::loop},
        {{"Kicks"}, "Drums", "kick_os_1.wav", SampleType::oneShot},
        {{"Kicks"}, "Drums", "", SampleType::undecided},
        {{}, "", "Bass Loop 120.wav", SampleType::loop},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tags.joinIntoString (",") + " / " + c.category + " / " + c.name);
        EXPECT_EQ (typeFromTags (c.tags, c.category, c.name), c.type);
    }
}

// The extension is matched without regard to case, a dot in a folder name is not taken as an
// extension, and the empty path counts as audio.
TEST (SampleNames, fileKinds)
{
    const struct
    {
        const char* path;
        FileKind kind;
    } cases[] = {
        {"Pack/Loops/loop.WAV", audioFile},
        {"patch.SerumPreset", presetFile},
        {"Pack/MIDI/groove.MID", midiFile},
        {"Pack/readme", otherFile},
        {"Pack.v2/readme", otherFile},
        {"Pack/notes.txt", otherFile},
        {"", audioFile},
        {"a.aifc", audioFile},
        {"b.nki", presetFile},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (fileKind (c.path), c.kind);
    }
}

// Names are trimmed and matched without regard to case but must match whole, so "Drum" gives 0.
// Every number from 1 to browseCategoryCount round-trips through its name, and 0 or 8 gives an
// empty name.
TEST (SampleNames, browseCategories)
{
    EXPECT_EQ (browseCategoryOf ("bass & 808"), 2);
    EXPECT_EQ (browseCategoryOf ("  Drums "), 1);
    EXPECT_EQ (browseCategoryOf ("Drum"), 0);
    EXPECT_EQ (browseCategoryOf ("PRESETS"), 7);
    EXPECT_EQ (browseCategoryOf (""), 0);

    for (int n = 1; n <= browseCategoryCount; ++n)
        EXPECT_EQ (browseCategoryOf (browseCategoryName (n)), n);

    EXPECT_EQ (browseCategoryName (0), "");
    EXPECT_EQ (browseCategoryName (8), "");
    EXPECT_EQ (browseCategoryName (6), "Construction Kits");
}

// Roots come out in sharps (Db to C#, eb to D#, bb to A#). "m", "min" and "minor" give minor,
// while no suffix, "maj" or "major" gives major. Another suffix such as "m7", an unknown letter or
// a missing letter gives the any mode, and the last two also give an empty root.
TEST (SampleNames, keyRootsAndModes)
{
    const struct
    {
        const char* key;
        const char* root;
        keyname::Mode mode;
    } cases[] = {
        {"C#min", "C#", keyname::minor}, {"Dbmaj", "C#", keyname::major}, {"A", "A", keyname::major},
        {"Am7", "A", keyname::any},      {"Am", "A", keyname::minor},     {" ebminor ", "D#", keyname::minor},
        {"bb", "A#", keyname::major},    {"F#m", "F#", keyname::minor},   {"Gmajor", "G", keyname::major},
        {"H", "", keyname::any},         {"", "", keyname::any},          {"#m", "", keyname::any},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        EXPECT_EQ (keyRoot (c.key), c.root);
        EXPECT_EQ (keyMode (c.key), c.mode);
    }
}
} // namespace hub::samples
