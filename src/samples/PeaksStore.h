#pragma once

#include "samples/SampleRecords.h"
#include "service/AsyncCall.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace hub::samples
{
/** One sample's waveform summary: magnitudes in 0..1, and its length when the server gave one. */
struct Waveform
{
    std::vector<float> peaks;
    double seconds = 0.0; ///< 0 when unknown
};

/** Reads a peaks answer: "peaks" (numbers) and "durationMs" (only values of 1 or more count). Returns
    false when the text is not JSON or holds no peaks. Pure. */
bool parseWaveform (const juce::String& body, Waveform& out);

/** Makes peaks drawable: non-finite values become 0, negatives their magnitude, and when the largest
    exceeds 1 (a pack publishing whole 16-bit values) all are divided by it. Pure. */
std::vector<float> cleanPeaks (std::vector<float> peaks);

/** An address as the log may show it: anything from the first "?" on becomes "?<redacted>". Pure. */
juce::String peaksAddressForLog (const juce::String& address);

//==============================================================================
/** The waveforms of the samples the page has shown, fetched once each and kept for the process's life.

    Requests, lookups and callbacks are all on the message thread; downloads run on the store's own small
    pool. A failed download forgets its request so a later request tries again; one that succeeded is
    never asked for again.
*/
class PeaksStore final
{
public:
    PeaksStore();

    /** Drops every queued download and waits (up to 4 s) for running ones; their outcomes are dropped. */
    ~PeaksStore();

    /** The key of a row's waveform: the lower-cased pack id, "/", and the member path (the row id when the
        row has none). */
    static juce::String keyFor (const juce::String& packId, const juce::String& path);

    /** Fetches the row's peaks unless they were asked for already; nothing for a row without a peaks
        address. `arrived` runs on the message thread once they are stored (never on a failure). */
    void requestPeaks (const Row& row, std::function<void()> arrived);

    /** The stored waveform; nullptr when none has arrived. `path` is the member path or the row id. */
    const Waveform* peaksFor (const juce::String& packId, const juce::String& path) const;

    /** True while a request for the key is marked (in flight or done). */
    bool wasRequested (const juce::String& key) const { return requested.count (key) > 0; }

private:
    void arrive (const juce::String& key, const juce::String& address, std::optional<Waveform> waveform,
                 const std::function<void()>& arrived);

    std::map<juce::String, Waveform> waveforms;
    std::set<juce::String> requested;
    std::unique_ptr<juce::ThreadPool> pool;

    // Last, so that it is destroyed first: downloads finishing after that are dropped.
    AliveFlag alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeaksStore)
};
} // namespace hub::samples
