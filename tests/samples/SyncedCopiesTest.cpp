/*
 * Checks SyncedCopies, which renders copies of a sample fitted to a song's tempo and key into a
 * cache folder and finds them again. The fixture writes a one-second 440 Hz sine as a WAV into a
 * temporary folder. Each test builds its request with adjustment(). The tests cover how a copy's
 * name is made and sanitised, rendering once and rendering again after the source changes,
 * eviction under a byte ceiling by least recent use, and asynchronous requests answered on the
 * message thread.
 */
#include "samples/SyncedCopies.h"

#include "core/FolderJoin.h"

#include "samples/SyncSignals.h"
#include "support/LocalService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace hub::samples
{
namespace
{
using namespace hub::samples::signals;

// Tempo counts as applied only for a positive song BPM. The time ratio is sample BPM over song
// BPM, so 90 over 120 gives 0.75 and a one-second sample becomes 0.75 s. With a song BPM of 0 the
// ratio stays 1.0. Key is always marked applied.
sync::Adjustment adjustment (double songBpm, int semitones, double sampleBpm = 90.0)
{
    sync::Adjustment a;
    a.tempoApplied = songBpm > 0.0;
    a.songBpm = songBpm;
    a.timeRatio = songBpm > 0.0 ? sampleBpm / songBpm : 1.0;
    a.keyApplied = true;
    a.semitones = semitones;
    return a;
}

class SyncedCopiesTest : public ::testing::Test
{
protected:
    hub::test::TemporaryFolder folder;
    // Members initialise in declaration order, and this one writes into folder, so folder must
    // stay declared above it.
    juce::File source = writeWav (folder.path().getChildFile ("Deep Loop 90.wav"), sine (1.0, 440.0));
    juce::File cacheFolder = folder.path().getChildFile ("synced");
};

TEST_F (SyncedCopiesTest, TheNameChangesWithTempoKeyAndTheSourceFile)
{
    // The name keeps the source's stem, tempo and signed semitones, then a hyphen and a
    // distinguishing part before ".wav". The same inputs must give the same name.
    const auto base = SyncedCopies::copyName (source, adjustment (120.0, 3));
    EXPECT_TRUE (base.startsWith ("Deep Loop 90 120bpm +3st-")) << base;
    EXPECT_TRUE (base.endsWith (".wav"));
    EXPECT_EQ (SyncedCopies::copyName (source, adjustment (120.0, 3)), base);

    juce::StringArray names{base};
    names.add (SyncedCopies::copyName (source, adjustment (121.0, 3)));
    names.add (SyncedCopies::copyName (source, adjustment (120.0, 3, 91.0))); // another sample tempo
    names.add (SyncedCopies::copyName (source, adjustment (120.0, -3)));
    names.add (SyncedCopies::copyName (source, adjustment (0.0, 3)));

    // The same file name in a sibling folder must still give a different copy name, so the
    // source's path takes part in it.
    const auto twin = source.getSiblingFile ("other").getChildFile (source.getFileName());
    ASSERT_TRUE (twin.getParentDirectory().createDirectory());
    ASSERT_TRUE (source.copyFileTo (twin));
    names.add (SyncedCopies::copyName (twin, adjustment (120.0, 3)));

    // Moving the source's modification time back 60 s must also change the name.
    ASSERT_TRUE (
        source.setLastModificationTime (source.getLastModificationTime() - juce::RelativeTime (60.0)));
    names.add (SyncedCopies::copyName (source, adjustment (120.0, 3)));

    names.removeDuplicates (false);
    // Seven entries: the base and six variations, each of which must differ from every other.
    EXPECT_EQ (names.size(), 7);

    // savedName drops the hyphenated distinguishing part, giving the plain name a user would save.
    EXPECT_EQ (SyncedCopies::savedName (cacheFolder.getChildFile (base)), "Deep Loop 90 120bpm +3st.wav");
}

TEST_F (SyncedCopiesTest, NamesFromOutsideStayPlainNamesInTheFolder)
{
    // A stem made only of a dot, a leading dot, leading spaces, and characters that some file
    // systems refuse.
    for (const char* name : {"..wav", ".hidden.wav", "  spaced.wav", "a:b*c?.wav"})
    {
        SCOPED_TRACE (name);
        const auto odd = writeWav (folder.path().getChildFile (name), sine (0.2, 440.0));
        const auto copyName = SyncedCopies::copyName (odd, adjustment (120.0, 0));
        EXPECT_TRUE (isPlainFileName (copyName)) << copyName;
        EXPECT_FALSE (copyName.startsWithChar ('.'));
    }
}

TEST_F (SyncedCopiesTest, ACopyIsRenderedOnceAndAgainWhenTheSourceChanges)
{
    // A ceiling of 100000000 bytes is far above what this test renders, so nothing is evicted.
    SyncedCopies copies ({cacheFolder, 100000000});
    juce::String error;
    // Before anything is rendered, findCopy answers with a default File.
    EXPECT_EQ (copies.findCopy (source, adjustment (120.0, 3)), juce::File());

    const auto first = copies.makeCopy (source, adjustment (120.0, 3), error);
    ASSERT_TRUE (first.existsAsFile()) << error;
    EXPECT_EQ (first.getParentDirectory(), cacheFolder);
    EXPECT_EQ (copies.findCopy (source, adjustment (120.0, 3)), first);

    // Found again, not rendered again: a mark put into the copy is still there.
    ASSERT_TRUE (first.appendText ("mark"));
    // A second render would overwrite the copy and drop the mark, which would change the size.
    const auto size = first.getSize();
    EXPECT_EQ (copies.makeCopy (source, adjustment (120.0, 3), error), first);
    EXPECT_EQ (first.getSize(), size);

    // The sample changes on disk (a higher tone): a new copy, with the new sound.
    writeWav (source, sine (1.5, 880.0));
    // Rewriting the source changes its file, so the same adjustment must now lead to a new copy.
    const auto second = copies.makeCopy (source, adjustment (120.0, 3), error);
    ASSERT_TRUE (second.existsAsFile()) << error;
    EXPECT_NE (second, first);
    double rate = 0.0;
    const auto sound = readWav (second, rate);
    // 1.5 s at a time ratio of 0.75 gives 1.125 s.
    EXPECT_NEAR (sound.getNumSamples() / rate, 1.5 * 0.75, 0.001);
    // 880 Hz raised 3 semitones is 880 × 2^(3/12), about 1046.5 Hz, searched for between 500 and
    // 1500 Hz.
    EXPECT_NEAR (dominantFrequency (sound, rate, 4000, 16384, 500.0, 1500.0), 1046.5, 1.0);
}

TEST_F (SyncedCopiesTest, TheFolderIsKeptUnderItsCeilingOldestFirst)
{
    // One second of stereo 24-bit at 44.1 kHz at 120 of 90 BPM is about 198 kB: room for three copies.
    SyncedCopies copies ({cacheFolder, 650000});
    juce::String error;
    juce::Array<juce::File> made;

    // The copies are backdated 9, 8 and 7 s, so the +1 copy is the oldest and the +3 copy the
    // newest.
    for (int semitones : {1, 2, 3})
    {
        made.add (copies.makeCopy (source, adjustment (120.0, semitones), error));
        ASSERT_TRUE (made.getLast().existsAsFile()) << error;
        // Modification times are compared; keep them apart on coarse file systems.
        made.getLast().setLastModificationTime (juce::Time::getCurrentTime() -
                                                juce::RelativeTime (10.0 - semitones));
    }

    // findCopy counts as a use, so the +1 copy becomes the most recent and the +2 copy the least
    // recent.
    copies.findCopy (source, adjustment (120.0, 1)); // heard again: now the most recent
    // A fourth copy of about 198 kB brings the total to roughly 792 kB, over 650000 bytes, so one
    // copy must go.
    made.add (copies.makeCopy (source, adjustment (120.0, 4), error));

    EXPECT_TRUE (made[0].existsAsFile());
    EXPECT_FALSE (made[1].existsAsFile()) << "the least recently used goes first";
    EXPECT_TRUE (made[2].existsAsFile());
    EXPECT_TRUE (made[3].existsAsFile()) << "the copy just made stays";
}

TEST_F (SyncedCopiesTest, ARequestDeliversOnTheMessageThreadOrSaysWhy)
{
    SyncedCopies copies ({cacheFolder, 100000000});
    juce::File delivered;
    juce::String error;
    bool done = false;

    // requestCopy returns before the copy is ready. The callback writes to these locals by
    // reference, so they must outlive the pump below.
    copies.requestCopy (source, adjustment (120.0, -3),
                        [&] (const juce::File& copy, const juce::String& why)
                        {
                            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
                            delivered = copy;
                            error = why;
                            done = true;
                        });
    // pumpUntil runs the message loop until the callback has set done, or returns false if that
    // never happens.
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return done; }));
    EXPECT_TRUE (delivered.existsAsFile()) << error;

    done = false;
    // A source that does not exist is answered with an empty File and a reason.
    copies.requestCopy (folder.path().getChildFile ("gone.wav"), adjustment (120.0, -3),
                        [&] (const juce::File& copy, const juce::String& why)
                        {
                            delivered = copy;
                            error = why;
                            done = true;
                        });
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return done; }));
    EXPECT_EQ (delivered, juce::File());
    EXPECT_EQ (error, "The sample's file is missing.");
}
} // namespace
} // namespace hub::samples
