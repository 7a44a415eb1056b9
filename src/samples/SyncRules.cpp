/*
 * Turns a Song and a sample row into an Adjustment, and formats tempos and keys for display. A
 * song key is an int from 0 to 23: the root is the value modulo 12, and values of 12 and above are
 * minor. rootOf and isMinor decode what keyOfText encodes. semitonesToSong retargets to the
 * relative key before calling smallestInterval, and adjustmentFor combines that shift with the
 * tempo ratio. Typed and tapped tempos share bpmFromText's clamping and rounding.
 */
#include "samples/SyncRules.h"

#include "core/TextMarks.h"
#include "samples/SampleNames.h"

#include <cmath>

namespace hub::samples::sync
{
namespace
{
constexpr int semitonesPerOctave = 12;
constexpr int relativeMinorStep = 9; // C major and A minor share their notes
constexpr double tapGapMs = 2000.0;
constexpr int tapsAveraged = 8;

const char* const modeWords[] = {"MAJOR", "MINOR"};

/** The mode of a key text, with "A minor" read as "Aminor": names of keys often hold a space. */
keyname::Mode modeOf (const juce::String& keyText)
{
    return keyMode (keyText.removeCharacters (" "));
}

int rootOf (int songKey)
{
    return songKey % semitonesPerOctave;
}

bool isMinor (int songKey)
{
    return songKey >= semitonesPerOctave;
}
} // namespace

double Adjustment::pitchScale() const
{
    // +12 semitones gives 2.0, and -12 gives 0.5.
    return std::pow (2.0, semitones / (double) semitonesPerOctave);
}

bool Adjustment::operator== (const Adjustment& other) const
{
    return tempoApplied == other.tempoApplied && keyApplied == other.keyApplied &&
           timeRatio == other.timeRatio && semitones == other.semitones && songBpm == other.songBpm;
}

int keyOfText (const juce::String& keyText)
{
    const auto root = chromaticIndex (keyRoot (keyText));

    if (root < 0)
        return noKey;

    // Example: "F# minor" has root 6 and becomes 18; "A" with no mode word stays at 9.
    return modeOf (keyText) == keyname::minor ? root + semitonesPerOctave : root;
}

juce::String keyName (int songKey)
{
    if (songKey < 0 || songKey >= keyCount)
        return "NO KEY";

    return chromaticRoots()[rootOf (songKey)] + " " + modeWords[isMinor (songKey) ? 1 : 0];
}

int smallestInterval (int fromRoot, int toRoot)
{
    // The double modulo keeps a negative difference within 0..11. From 10 to 1 gives 3, so +3;
    // from 0 to 6 gives 6, which becomes -6.
    const auto up = ((toRoot - fromRoot) % semitonesPerOctave + semitonesPerOctave) % semitonesPerOctave;
    return up < semitonesPerOctave / 2 ? up : up - semitonesPerOctave;
}

int semitonesToSong (const juce::String& sampleKey, int songKey)
{
    const auto root = chromaticIndex (keyRoot (sampleKey));

    if (root < 0 || songKey < 0 || songKey >= keyCount)
        return 0;

    // Example: sample A minor (root 9) against song C major (0) targets 9, so 0 semitones. Sample
    // C major against song A minor (21) targets 0.
    auto target = rootOf (songKey);
    const auto mode = modeOf (sampleKey);

    // A loop in the song's relative key already uses the song's notes: it only needs its own tonic moved to
    // the relative's, not to the song's.
    if (mode == keyname::minor && ! isMinor (songKey))
        target = (target + relativeMinorStep) % semitonesPerOctave;
    else if (mode == keyname::major && isMinor (songKey))
        target = (target + semitonesPerOctave - relativeMinorStep) % semitonesPerOctave;

    return smallestInterval (root, target);
}

Adjustment adjustmentFor (const Row& row, const Song& song)
{
    Adjustment adjustment;

    if (! song.on)
        return adjustment;

    const auto oneShot = row.form == Form::oneShot;

    if (! oneShot && row.bpmKnown && row.bpm > 0 && song.bpm > 0.0)
    {
        adjustment.tempoApplied = true;
        adjustment.songBpm = song.bpm;
        // A 90 BPM loop in a 120 BPM song gets 0.75, so it plays in three quarters of its length.
        adjustment.timeRatio = row.bpm / song.bpm;
    }

    // This root test matches the one in semitonesToSong, so keyApplied is set only when a shift
    // was really computed; a result of 0 still counts as matched.
    if ((! oneShot || song.pitchOneShots) && song.key != noKey && chromaticIndex (keyRoot (row.key)) >= 0)
    {
        adjustment.keyApplied = true;
        adjustment.semitones = semitonesToSong (row.key, song.key);
    }

    return adjustment;
}

juce::String appliedText (const Adjustment& adjustment)
{
    juce::StringArray parts;

    if (adjustment.tempoApplied)
        parts.add (bpmText (adjustment.songBpm) + " BPM");

    if (adjustment.keyApplied)
        parts.add ((adjustment.semitones > 0 ? "+" : "") + juce::String (adjustment.semitones) + " ST");

    return parts.joinIntoString (dot());
}

double bpmFromText (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (! trimmed.containsAnyOf ("0123456789"))
        return 0.0;

    const auto value = juce::jlimit (minimumBpm, maximumBpm, trimmed.getDoubleValue());
    // 97.456 becomes 97.46, and an out-of-range 500 becomes 300.
    return std::round (value * 100.0) / 100.0;
}

juce::String bpmText (double bpm)
{
    const auto tenths = std::round (bpm * 10.0);

    // 97.46 rounds to 975 tenths, leaving remainder 5, and shows as "97.5"; 120.04 rounds to 1200
    // and shows as "120".
    if (std::fmod (tenths, 10.0) == 0.0)
        return juce::String ((int) (tenths / 10.0));

    return juce::String (tenths / 10.0, 1);
}

double tappedBpm (const juce::Array<double>& tapTimesMs)
{
    // Only the run of taps at the end counts: a pause of more than two seconds starts a new tempo.
    auto first = tapTimesMs.size() - 1;

    // Walks back while each gap is at most tapGapMs and fewer than tapsAveraged taps are taken. An
    // empty array leaves first at -1, which the check below turns into 0.
    while (first > 0 && tapTimesMs[first] - tapTimesMs[first - 1] <= tapGapMs &&
           tapTimesMs.size() - first < tapsAveraged)
        --first;

    const auto intervals = tapTimesMs.size() - 1 - first;

    if (first < 0 || intervals < 1)
        return 0.0;

    // Taps at 0, 500, 1000 and 1500 ms give 1500 / 3 = 500 ms, and 60000 / 500 = 120 BPM.
    const auto mean = (tapTimesMs.getLast() - tapTimesMs[first]) / intervals;

    if (mean <= 0.0)
        return 0.0;

    // Passing through bpmFromText clamps the tempo to 20..300 and rounds it to two decimals, as
    // for a typed tempo.
    return bpmFromText (juce::String (60000.0 / mean, 2));
}
} // namespace hub::samples::sync
