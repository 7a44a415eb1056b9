/*
 * Keeps the sync Song as an object under one preference key and reads it back one field at a time.
 * A missing, mistyped or out-of-range field keeps the Song default while valid fields still load.
 */
#include "samples/SyncPrefs.h"

#include "core/HubPrefs.h"

namespace hub::samples::sync
{
Song readSong()
{
    Song song;
    const auto stored = HubPrefs::readPref (songPreferenceKey);

    if (! stored.isObject())
        return song;

    if (const auto on = stored["on"]; on.isBool())
        song.on = (bool) on;

    // Integer and double values are both accepted, so 120 and 97.5 both load; anything outside
    // minimumBpm..maximumBpm keeps 120.
    if (const auto bpm = stored["bpm"]; bpm.isDouble() || bpm.isInt() || bpm.isInt64())
        if (const auto value = (double) bpm; value >= minimumBpm && value <= maximumBpm)
            song.bpm = value;

    if (const auto key = stored["key"]; key.isInt() || key.isInt64())
        if (const auto value = (int) key; value >= 0 && value < keyCount)
            song.key = value;

    if (const auto pitch = stored["pitch_one_shots"]; pitch.isBool())
        song.pitchOneShots = (bool) pitch;

    return song;
}

bool writeSong (const Song& song)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("on", song.on);
    object->setProperty ("bpm", song.bpm);
    object->setProperty ("key", song.key);
    object->setProperty ("pitch_one_shots", song.pitchOneShots);
    return HubPrefs::writePref (songPreferenceKey, juce::var (object));
}
} // namespace hub::samples::sync
