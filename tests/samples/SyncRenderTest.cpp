/*
 * Checks the SYNC render from file to file with real signals. Each case writes a synthetic tone or
 * click track as a WAV file and renders it with `renderFile` using `adjustmentFor (row, song)`. It
 * then reads the copy back and measures its length, where its beats fall or its strongest
 * frequency. The last test feeds unreadable, cut-off and missing sources, which must return an
 * error and leave the existing target untouched. It also checks that `renderBuffer` gives nothing
 * back for an empty buffer or a zero time ratio.
 */
#include "samples/SyncRender.h"

#include "samples/SyncSignals.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace hub::samples::sync
{
namespace
{
using namespace hub::samples::signals;

// Samples in each frequency window, about 0.37 s at 44.1 kHz, so every rendered copy must be
// longer than this.
constexpr int measured = 16384;
constexpr double oneMs = 0.001;

Row loopRow (int bpm, const juce::String& key)
{
    Row row;
    row.id = "loop";
    row.form = Form::loop;
    row.bpm = bpm;
    // A bpm of 0 marks the tempo as unknown, so such a row keeps its speed and only its key can
    // change.
    row.bpmKnown = bpm > 0;
    row.key = key;
    return row;
}

/** Renders the file with what SYNC does to the row in the song, and reads the copy back. */
juce::AudioBuffer<float> renderThroughFile (const juce::File& folder, const juce::AudioBuffer<float>& sound,
                                            const Row& row, const Song& song, double& rate)
{
    const auto source = writeWav (folder.getChildFile ("source.wav"), sound);
    const auto target = folder.getChildFile ("synced.wav");
    const auto error = renderFile (source, adjustmentFor (row, song), target);
    // EXPECT rather than ASSERT lets the copy still be read. If that fails, readWav returns an
    // empty buffer and leaves `rate` at its old value, so the caller's checks fail instead.
    EXPECT_TRUE (error.isEmpty()) << error;
    return readWav (target, rate);
}

TEST (SyncRender, ALoopIsStretchedToTheSongTempo)
{
    hub::test::TemporaryFolder folder;

    const struct
    {
        double songBpm;
        // The length follows the ratio of the two tempos: a 2 s loop at 90 BPM lasts 2 × 90 / 120
        // = 1.5 s at 120 and 2 × 90 / 60 = 3.0 s at 60.
        double seconds;
    } cases[] = {{120.0, 1.5}, {60.0, 3.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.songBpm);
        double rate = 0.0;
        const auto copy = renderThroughFile (folder.path(), beatClicks (2.0, 90.0), loopRow (90, ""),
                                             {true, c.songBpm, noKey, false}, rate);
        ASSERT_EQ (rate, signalRate);
        EXPECT_NEAR (copy.getNumSamples() / rate, c.seconds, oneMs);

        // The beats themselves move to the song's grid: three clicks of a 90 BPM loop, a beat apart.
        const auto beats = onsets (copy, rate);
        const auto beat = 60.0 / c.songBpm;
        // A 2 s source at 90 BPM has clicks at 0, 0.667 and 1.333 s. At 120 BPM they should land
        // at 0, 0.5 and 1.0 s, within 15 ms to allow for the stretch smearing the attacks.
        ASSERT_EQ (beats.size(), 3u);

        for (size_t i = 0; i < beats.size(); ++i)
            EXPECT_NEAR (beats[i], i * beat, 0.015) << "beat " << i;
    }
}

TEST (SyncRender, AToneIsShiftedToTheSongKey)
{
    hub::test::TemporaryFolder folder;

    const struct
    {
        const char* name;
        Row row;
        int songKey;
        double hz;
        // Three semitones from 440 Hz is 440 × 2^(3/12) ≈ 523.25 Hz up, or ≈ 369.99 Hz down. Rows
        // with bpm 0 keep the source's 2 s, and rows at 90 BPM shrink to 1.5 s.
        double seconds;
    } cases[] = {
        {"up three semitones", loopRow (0, "A"), 0 /* C major */, 523.25, 2.0},
        {"down three semitones", loopRow (0, "A"), 6 /* F# major */, 369.99, 2.0},
        {"tempo only keeps the pitch", loopRow (90, "A"), noKey, 440.0, 1.5},
        {"tempo and key", loopRow (90, "Am"), 12 /* C minor */, 523.25, 1.5},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        double rate = 0.0;
        const auto copy = renderThroughFile (folder.path(), sine (2.0, 440.0), c.row,
                                             {true, 120.0, c.songKey, false}, rate);
        ASSERT_NEAR (copy.getNumSamples() / rate, c.seconds, oneMs);
        // Centring the window keeps the measurement away from the copy's ends. For 1.5 s, (66150 −
        // 16384) / 2 = 24883.
        const auto middle = (copy.getNumSamples() - measured) / 2;
        // A 1 Hz tolerance is far below the roughly 26 Hz between 440 Hz and the next semitone.
        EXPECT_NEAR (dominantFrequency (copy, rate, middle, measured, 200.0, 1000.0), c.hz, 1.0);
    }
}

TEST (SyncRender, TheSourceToneIsMeasuredAsItIs)
{
    // The measurement itself must tell tones a semitone apart, or the checks above prove nothing.
    const auto tone = sine (1.0, 440.0);
    // 466.16 Hz is one semitone above 440 Hz, and both must be read back within 0.2 Hz.
    EXPECT_NEAR (dominantFrequency (tone, signalRate, 1000, measured, 200.0, 1000.0), 440.0, 0.2);
    const auto other = sine (1.0, 466.16);
    EXPECT_NEAR (dominantFrequency (other, signalRate, 1000, measured, 200.0, 1000.0), 466.16, 0.2);
}

TEST (SyncRender, UnreadableOrEmptySourcesAreRefusedAndTheTargetIsKept)
{
    hub::test::TemporaryFolder folder;
    const auto target = folder.path().getChildFile ("synced.wav");
    // The target already holds text, so any write during a failed render would show.
    ASSERT_TRUE (target.replaceWithText ("kept"));

    const auto junk = folder.path().getChildFile ("junk.wav");
    ASSERT_TRUE (junk.replaceWithText ("RIFF but not really"));
    const auto half = folder.path().getChildFile ("half.wav");
    writeWav (half, sine (1.0, 440.0));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (half.loadFileAsData (bytes));
    // Keeps only the first 30 bytes of a real WAV file, so the source starts validly but breaks
    // off.
    ASSERT_TRUE (half.replaceWithData (bytes.getData(), 30));

    Adjustment stretch;
    stretch.tempoApplied = true;
    // A real stretch is asked for, so each source must be opened rather than passed over.
    stretch.timeRatio = 0.75;

    for (const auto& source : {junk, half, folder.path().getChildFile ("missing.wav")})
    {
        SCOPED_TRACE (source.getFileName());
        EXPECT_FALSE (renderFile (source, stretch, target).isEmpty());
        EXPECT_EQ (target.loadFileAsString(), "kept");
    }

    // Both an empty input and a zero time ratio give an empty buffer, not an error.
    EXPECT_EQ (renderBuffer ({}, signalRate, 0.75, 1.0).getNumSamples(), 0);
    EXPECT_EQ (renderBuffer (sine (0.1, 440.0), signalRate, 0.0, 1.0).getNumSamples(), 0);
}
} // namespace
} // namespace hub::samples::sync
