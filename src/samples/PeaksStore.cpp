/*
 * Parses and normalises waveform peak answers and fetches them per sample, once each, on a small
 * thread pool. requestPeaks marks a key in `requested` on the message thread, runs the download
 * and parseWaveform on the pool, then posts the result through callAsync to arrive. arrive stores
 * the waveform, or un-marks the key when there is none. An alive handle captured by each job lets
 * results posted for a destroyed store be dropped.
 */
#include "samples/PeaksStore.h"

#include "core/JsonGuard.h"
#include "core/LogRedaction.h"
#include "service/HttpTransport.h"

#include <cmath>
#include <optional>

namespace hub::samples
{
namespace
{
constexpr int poolThreads = 3;
constexpr int stopWaitMs = 4000;
constexpr int connectionTimeoutMs = 20000;
constexpr int redirects = 5;
// A small tolerance above 1, so peaks that overshoot by rounding are not rescaled.
constexpr float largestAllowed = 1.0001f;

const char* const failedLine = "[Peaks] okunamadi: ";
} // namespace

bool parseWaveform (const juce::String& body, Waveform& out)
{
    const auto json = parseJsonGuarded (body);

    // On every false return, out is left untouched.
    if (! isJsonObject (json))
        return false;

    const auto* peaks = json["peaks"].getArray();

    if (peaks == nullptr)
        return false;

    Waveform waveform;
    waveform.peaks.reserve ((size_t) peaks->size());

    // Anything that is not a number keeps its place as silence, so the waveform is not shifted.
    for (const auto& value : *peaks)
        waveform.peaks.push_back (
            value.isInt() || value.isInt64() || value.isDouble() ? (float) (double) value : 0.0f);

    // An empty array counts as no peaks.
    if (waveform.peaks.empty())
        return false;

    const auto duration = json["durationMs"];

    // For example, 2500 gives 2.5 seconds; 0, a negative value or a non-number leaves seconds at
    // 0.
    if ((duration.isInt() || duration.isInt64() || duration.isDouble()) && (double) duration >= 1.0)
        waveform.seconds = (double) duration / 1000.0;

    waveform.peaks = cleanPeaks (std::move (waveform.peaks));
    out = std::move (waveform);
    return true;
}

std::vector<float> cleanPeaks (std::vector<float> peaks)
{
    float largest = 0.0f;

    for (auto& value : peaks)
    {
        value = std::isfinite (value) ? std::abs (value) : 0.0f;
        largest = juce::jmax (largest, value);
    }

    // For example, [-16384, 32767] becomes [16384, 32767] and then about [0.5, 1.0]; an all-zero
    // list is left as it is.
    if (largest > largestAllowed)
        for (auto& value : peaks)
            value /= largest;

    return peaks;
}

juce::String peaksAddressForLog (const juce::String& address)
{
    const auto query = address.indexOfChar ('?');
    // For example, "a/b.json?sig=x" is logged as "a/b.json?<redacted>".
    return query < 0 ? address : address.substring (0, query) + "?<redacted>";
}

//==============================================================================
PeaksStore::PeaksStore()
    : pool (std::make_unique<juce::ThreadPool> (poolThreads))
{
}

PeaksStore::~PeaksStore()
{
    // Removes queued jobs, interrupts running ones and waits up to stopWaitMs; anything they post
    // afterwards fails the alive check.
    pool->removeAllJobs (true, stopWaitMs);
}

juce::String PeaksStore::keyFor (const juce::String& packId, const juce::String& path)
{
    // Only the pack id is lower-cased: "Drums" and "Kick.wav" give "drums/Kick.wav".
    return packId.toLowerCase() + "/" + path;
}

void PeaksStore::requestPeaks (const Row& row, std::function<void()> arrived)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (row.peaksURL.isEmpty())
        return;

    const auto key = keyFor (row.pack, row.file.isNotEmpty() ? row.file : row.id);

    // The key is marked before the download starts, so repeated calls while it is in flight do
    // nothing.
    if (! requested.insert (key).second)
        return;

    pool->addJob (
        [weak = alive.handle(), this, key, address = row.peaksURL, arrived = std::move (arrived)]
        {
            const auto answer = performHttp (HttpRequest (address)
                                                 .withConnectionTimeoutMs (connectionTimeoutMs)
                                                 .withRedirectsToFollow (redirects));
            std::optional<Waveform> waveform;

            // Only a 2xx answer with a body is parsed; anything else arrives as no waveform.
            if (answer.status >= 200 && answer.status <= 299 && answer.body.isNotEmpty())
            {
                Waveform parsed;

                if (parseWaveform (answer.body, parsed))
                    waveform = std::move (parsed);
            }

            juce::MessageManager::callAsync (
                [weak, this, key, address, waveform = std::move (waveform), arrived]() mutable
                {
                    // The store is destroyed on the message thread too, so this check cannot race it.
                    if (weak.lock() != nullptr)
                        arrive (key, address, std::move (waveform), arrived);
                });
        });
}

void PeaksStore::arrive (const juce::String& key, const juce::String& address,
                         std::optional<Waveform> waveform, const std::function<void()>& arrived)
{
    if (! waveform.has_value())
    {
        // Un-marking the key lets a later requestPeaks try again.
        requested.erase (key);
        logRedacted (failedLine + peaksAddressForLog (address));
        return;
    }

    waveforms[key] = std::move (*waveform);

    if (arrived != nullptr)
        arrived();
}

const Waveform* PeaksStore::peaksFor (const juce::String& packId, const juce::String& path) const
{
    const auto found = waveforms.find (keyFor (packId, path));
    // The pointer stays valid while other keys are added, because std::map does not move its
    // elements.
    return found != waveforms.end() ? &found->second : nullptr;
}
} // namespace hub::samples
