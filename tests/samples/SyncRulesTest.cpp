/*
 * Checks the SYNC rules that need no audio. These are reading key names into key numbers and back,
 * finding the semitone shift from a sample's key to the song's, and deciding what `adjustmentFor`
 * applies to loops and one-shots, along with the label `appliedText` shows. They also cover
 * turning typed text into a tempo and averaging tap times into a tempo.
 */
#include "samples/SyncRules.h"

#include "core/TextMarks.h"

#include <gtest/gtest.h>

namespace hub::samples::sync
{
namespace
{
// Majors are numbered 0–11 from C and minors 12–23, so a minor key is 12 plus its root: A minor is
// 12 + 9 = 21.
constexpr int cMajor = 0, cMinor = 12, fSharpMajor = 6, fSharpMinor = 18, aMinor = 21, eMajor = 4;

Row row (Form form, int bpm, const juce::String& key)
{
    Row r;
    r.id = "row";
    r.form = form;
    r.bpm = bpm;
    r.bpmKnown = bpm > 0;
    r.key = key;
    return r;
}

TEST (SyncRules, KeyTextsAreReadAsSongKeys)
{
    const struct
    {
        const char* text;
        int key;
    } cases[] = {{"C", cMajor},        {"Cmaj", cMajor},    {"Am", aMinor}, {"A minor", aMinor},
                 {"Gbm", fSharpMinor}, {"F#", fSharpMajor}, {"e", eMajor},  {"", noKey},
                 {"H", noKey},         {"unknown", noKey}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (keyOfText (c.text), c.key);
    }

    EXPECT_EQ (keyName (aMinor), "A MINOR");
    EXPECT_EQ (keyName (fSharpMajor), "F# MAJOR");
    EXPECT_EQ (keyName (noKey), "NO KEY");
    // A number outside the key range is named like noKey.
    EXPECT_EQ (keyName (keyCount), "NO KEY");
}

TEST (SyncRules, ASampleMovesToTheSongKeyByTheSmallestInterval)
{
    const struct
    {
        const char* sampleKey;
        int songKey;
        // The shift stays within −6…+5: C to G is +7 up, so it goes 5 down instead, and the
        // tritone C to F# goes down. When the modes differ, the sample aims at the song's relative
        // key, so E minor to C major moves to A minor (+5).
        int semitones;
    } cases[] = {
        {"Am", cMinor, 3},       // A minor up to C minor
        {"Am", fSharpMinor, -3}, // A minor down to F# minor
        {"A", cMajor, 3},        //
        {"A", fSharpMajor, -3},  //
        {"C", fSharpMajor, -6},  // a tritone goes down
        {"C", 5 /* F */, 5},     //
        {"C", 7 /* G */, -5},    //
        {"Am", cMajor, 0},       // the relative minor fits as it is
        {"Em", cMajor, 5},       // E minor up to A minor, the relative of C major
        {"C", aMinor, 0},        // the relative major fits as it is
        {"G", aMinor, 5},        // G major up to C major, the relative of A minor
        {"C dorian", 2, 2},      // no readable mode: root to root
        {"", cMajor, 0},         //
        {"Am", noKey, 0},        //
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleKey) + " -> " + keyName (c.songKey));
        EXPECT_EQ (semitonesToSong (c.sampleKey, c.songKey), c.semitones);
    }
}

TEST (SyncRules, WhatAppliesToLoopsAndOneShots)
{
    // The fields are, in order: sync on, a song tempo of 120, C minor, and one-shots not pitched.
    const Song song{true, 120.0, cMinor, false};
    auto pitched = song;
    pitched.pitchOneShots = true;
    auto off = song;
    off.on = false;
    auto noSongKey = song;
    noSongKey.key = noKey;

    const struct
    {
        const char* name;
        Row sample;
        Song song;
        bool tempo, key;
        double ratio;
        int semitones;
        // The ratio is sample tempo over song tempo (90 / 120 = 0.75, 140 / 120 for the unknown
        // form). The flags and label show what was applied even when nothing changes, as "0 ST"
        // does for a loop already in key. One-shots never take the tempo, and only take the key
        // when pitchOneShots is set.
        const char* text;
    } cases[] = {
        {"loop with tempo and key", row (Form::loop, 90, "Am"), song, true, true, 0.75, 3, "120 BPM · +3 ST"},
        {"loop at 60", row (Form::loop, 60, ""), song, true, false, 0.5, 0, "120 BPM"},
        {"loop without tempo keeps its speed", row (Form::loop, 0, "Am"), song, false, true, 1.0, 3, "+3 ST"},
        {"loop without key keeps its pitch", row (Form::loop, 90, ""), song, true, false, 0.75, 0, "120 BPM"},
        {"loop already in key", row (Form::loop, 120, "Cm"), song, true, true, 1.0, 0, "120 BPM · 0 ST"},
        {"unknown form counts as a loop", row (Form::unknown, 140, "Dm"), song, true, true, 140.0 / 120.0, -2,
         "120 BPM · -2 ST"},
        {"one-shot ignores the song", row (Form::oneShot, 90, "Am"), song, false, false, 1.0, 0, ""},
        {"one-shot follows the key when pitched", row (Form::oneShot, 90, "Am"), pitched, false, true, 1.0, 3,
         "+3 ST"},
        {"no song key", row (Form::loop, 90, "Am"), noSongKey, true, false, 0.75, 0, "120 BPM"},
        {"sync off", row (Form::loop, 90, "Am"), off, false, false, 1.0, 0, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto applied = adjustmentFor (c.sample, c.song);
        EXPECT_EQ (applied.tempoApplied, c.tempo);
        EXPECT_EQ (applied.keyApplied, c.key);
        EXPECT_DOUBLE_EQ (applied.timeRatio, c.ratio);
        EXPECT_EQ (applied.semitones, c.semitones);
        // The expected labels hold a middle dot, so they go through utf8 before being compared.
        EXPECT_EQ (appliedText (applied), utf8 (c.text));
    }
}

TEST (SyncRules, FractionalTempoIsShownWithOneDecimal)
{
    Song song{true, 97.5, noKey, false};
    // A whole tempo prints as "120 BPM", while 97.5 keeps its one decimal.
    EXPECT_EQ (appliedText (adjustmentFor (row (Form::loop, 130, ""), song)), "97.5 BPM");
    EXPECT_NEAR (adjustmentFor (row (Form::loop, 130, ""), song).pitchScale(), 1.0, 1e-12);
    song.key = cMinor;
    // With no song key the scale stays 1.0. For A minor to C minor (+3) it is 2^(3/12) ≈ 1.189207.
    EXPECT_NEAR (adjustmentFor (row (Form::loop, 0, "Am"), song).pitchScale(), 1.189207, 1e-6);
}

TEST (SyncRules, TypedTempoIsKeptInRange)
{
    const struct
    {
        const char* typed;
        double bpm;
    } cases[] = {{"120", 120.0}, {" 97.5 ", 97.5}, {"5", minimumBpm},  {"1000", maximumBpm},
                 {"", 0.0},      {"abc", 0.0},     {"128.456", 128.46}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        EXPECT_DOUBLE_EQ (bpmFromText (c.typed), c.bpm);
    }
}

TEST (SyncRules, TapTempoFollowsTheLastRunOfTaps)
{
    const struct
    {
        const char* name;
        juce::Array<double> taps;
        // Tap times are in milliseconds, and the tempo is 60000 over the mean gap: 500 ms gives
        // 120, and 666.67 ms gives 90.
        double bpm;
    } cases[] = {
        {"one tap", {1000.0}, 0.0},
        {"none", {}, 0.0},
        {"two taps half a second apart", {1000.0, 1500.0}, 120.0},
        {"steady 90", {0.0, 666.67, 1333.33, 2000.0}, 90.0},
        {"a pause starts again", {0.0, 300.0, 600.0, 5000.0, 5500.0, 6000.0}, 120.0},
        {"a lone tap after a pause", {0.0, 500.0, 5000.0}, 0.0},
        {"only the last eight count",
         {0.0, 250.0, 500.0, 1000.0, 1500.0, 2000.0, 2500.0, 3000.0, 3500.0, 4000.0, 4500.0},
         120.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A long gap (600 → 5000 ms) starts a new run, and a run of one tap gives 0. In the last
        // case, the eight taps from 1000 ms are 500 ms apart, so the earlier 250 ms gaps must not
        // count.
        EXPECT_NEAR (tappedBpm (c.taps), c.bpm, 0.01);
    }
}
} // namespace
} // namespace hub::samples::sync
