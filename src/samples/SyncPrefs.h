#pragma once

#include "samples/SyncRules.h"

/** The song of synced previews, remembered in the preferences between visits and launches. Message thread.
 */
namespace hub::samples::sync
{
/** The preference holding the song: {"on", "bpm", "key", "pitch_one_shots"}. */
inline constexpr const char* songPreferenceKey = "samples_sync_v1";

/** The remembered song; what is missing or out of range takes the default (SYNC off, 120 BPM, no key,
    one-shots unpitched). */
Song readSong();

/** Remembers the song; false when the preferences could not be written. */
bool writeSong (const Song& song);
} // namespace hub::samples::sync
