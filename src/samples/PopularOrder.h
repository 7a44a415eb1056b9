#pragma once

#include "samples/SampleRecords.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The "popular" order of the samples browser: a shuffle that is the same for everyone with the same packs,
    and mixes the packs so that the newest and the oldest lead. Pure; any thread. */
namespace hub::samples::popular
{
/** A pack the order covers, with its release text as the catalogue gives it. */
struct PackRelease
{
    juce::String id;
    juce::String releasedAt;
};

/** Each pack's rows (as positions in `rows`) in their popular sequence, the packs in dealing order. Packs
    that have rows but are not in `packsInScope` follow in id order. */
std::vector<std::vector<int>> plan (const std::vector<const Row*>& rows,
                                    const std::vector<PackRelease>& packsInScope);

/** The rows dealt one from each pack's sequence in turn, as `plan` gave them. */
std::vector<const Row*> deal (const std::vector<const Row*>& rows, const std::vector<std::vector<int>>& plan);

/** The FNV-1a 64-bit hash of text's UTF-8 bytes. */
juce::uint64 fnv1a64 (const juce::String& text);

/** The SplitMix64 finaliser (with the golden-ratio increment first). */
juce::uint64 splitMix64 (juce::uint64 x);

/** The date of a release text when its first 10 characters are a valid year-month-day; empty else. */
juce::String validReleaseDate (const juce::String& releasedAt);
} // namespace hub::samples::popular
