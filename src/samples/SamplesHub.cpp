/*
 * Builds the sample browser's objects from the options and wires them together. The catalogue is
 * attached to the fetch service at construction, which gives the service a way to ask the model
 * for a pack's download endpoint and token, and it is detached again before either is destroyed.
 * The preview player is made on first use, with its listen requests routed through the service's
 * previews path. accountOf adapts the hub model into the account callbacks the catalogue uses.
 */
#include "samples/SamplesHub.h"

namespace hub::samples
{
SamplesHub::SamplesHub (Options options)
    : makeOutput (std::move (options.makeOutput))
    , fetch (std::make_unique<SampleService> (options.service))
    , hearts (std::make_unique<Favourites> (
          options.favouritesFile != juce::File() ? options.favouritesFile : Favourites::defaultFile()))
    , waveforms (std::make_unique<PeaksStore>())
    , catalogue (std::make_unique<SamplesModel> (std::move (options.account)))
    , copies (std::make_unique<SyncedCopies> (options.synced))
{
    catalogue->attachSampleService (fetch.get());
}

SamplesHub::~SamplesHub()
{
    // The player goes first because it may have marked a file as in use with the service; the
    // catalogue then withdraws its access provider before being destroyed, and the remaining
    // members go in reverse declaration order, the service last.
    preview.reset();
    catalogue->attachSampleService (nullptr);
    catalogue.reset();
}

SamplesAccount SamplesHub::accountOf (const hub::HubModel& model, std::function<juce::String()> token)
{
    SamplesAccount account;
    account.sessionToken = std::move (token);
    // The model is captured by reference, so it must outlive every call; ids are lowercased before
    // the lookup.
    account.ownsProduct = [&model] (const juce::String& productId)
    {
        const auto* entry = model.findEntry (productId.toLowerCase());
        return entry != nullptr && (entry->owned || entry->included || entry->free);
    };
    return account;
}

Player& SamplesHub::player()
{
    if (preview == nullptr)
    {
        PlayerFetch wiring;
        auto* service = fetch.get();

        // The player outlives no request: the service drops its completions when it is destroyed, and the
        // player checks its own alive token before using an answer.
        wiring.listen = [service] (const Row& row, ListenCompletion done)
        {
            service->listenSample (
                row,
                [done = std::move (done)] (const juce::File& file, const juce::String& error)
                {
                    // The service reports failure with an invalid File; any answer that is not an
                    // existing file reaches the player as no file plus the error text.
                    if (file.existsAsFile())
                        done (file, {});
                    else
                        done (std::nullopt, error);
                });
        };
        wiring.setFileInUse = [service] (const juce::File& file) { service->setFileInUse (file); };

        // An empty makeOutput falls back to the device output.
        preview = std::make_unique<Player> (std::move (wiring),
                                            makeOutput != nullptr ? makeOutput() : makeDeviceOutput());
    }

    return *preview;
}
} // namespace hub::samples
