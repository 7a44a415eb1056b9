#pragma once

#include "samples/SampleRecords.h"

#include <juce_core/juce_core.h>

/** What playing a sample "in the song" means: the song's tempo and key as the person set them, and for each
    row the stretch and the shift that bring it there. Pure (no state, no I/O); any thread.
*/
namespace hub::samples::sync
{
/** A song key: 0..11 are the major keys from C, 12..23 the minor keys from C; noKey when none is set. */
constexpr int noKey = -1;
constexpr int keyCount = 24;

/** The song tempo's range; a typed or tapped tempo outside it is brought inside. */
constexpr double minimumBpm = 20.0;
constexpr double maximumBpm = 300.0;

/** The song the samples are heard in. */
struct Song
{
    bool on = false; ///< the SYNC switch
    double bpm = 120.0;
    int key = noKey;
    bool pitchOneShots = false; ///< whether one-shots follow the key too
};

/** What is done to one sample. A timeRatio is output length ÷ input length (0.75 makes it faster). */
struct Adjustment
{
    bool tempoApplied = false;
    bool keyApplied = false;
    double timeRatio = 1.0;
    int semitones = 0;
    double songBpm = 0.0; ///< the tempo the sample plays at when tempoApplied

    /** True when anything is applied (a key applied with 0 semitones still counts: it was matched). */
    bool any() const { return tempoApplied || keyApplied; }

    /** True when the sound is actually changed. */
    bool changesSound() const { return timeRatio != 1.0 || semitones != 0; }

    /** The frequency ratio of the shift: 2^(semitones / 12). */
    double pitchScale() const;

    bool operator== (const Adjustment& other) const;
    bool operator!= (const Adjustment& other) const { return ! operator== (other); }
};

/** The song key of a key text ("Am", "C#maj", "F minor", "A"): its root, minor when the text says so and
    major otherwise; noKey when the text has no readable root. */
int keyOfText (const juce::String& keyText);

/** The name of a song key as the chooser and the dock show it ("C MAJOR", "F# MINOR"); "NO KEY" for noKey
    and anything out of range. */
juce::String keyName (int songKey);

/** The signed number of semitones (-6..+5) that moves one root (0..11) to another by the smallest step; a
    tritone goes down. */
int smallestInterval (int fromRoot, int toRoot);

/** The semitones that bring a sample's key text to the song key: a sample in the other mode is moved to the
    song key's relative (A minor fits C major as it is); a text whose mode is unreadable ("A dorian") is
    moved root to root. 0 when either key is unknown. */
int semitonesToSong (const juce::String& sampleKey, int songKey);

/** What SYNC does to a row: nothing when SYNC is off. A sample with a known tempo that is not a one-shot
    is stretched to the song tempo; a sample with a known key is shifted to the song key, a one-shot only
    when pitchOneShots is on. */
Adjustment adjustmentFor (const Row& row, const Song& song);

/** What the row and the dock show of an adjustment: "120 BPM · +3 ST", "120 BPM", "-3 ST", "0 ST"; empty
    when nothing is applied. */
juce::String appliedText (const Adjustment& adjustment);

/** A typed tempo brought into the song tempo's range, to two decimals; 0 when the text holds no number. */
double bpmFromText (const juce::String& text);

/** The tempo shown in the BPM field: whole numbers without decimals, else one decimal ("97.5"). */
juce::String bpmText (double bpm);

/** Tap tempo: the tempo of the taps given (times in milliseconds, oldest first), from the mean interval
    of the last taps that follow each other within two seconds; 0 when fewer than two such taps. */
double tappedBpm (const juce::Array<double>& tapTimesMs);
} // namespace hub::samples::sync
