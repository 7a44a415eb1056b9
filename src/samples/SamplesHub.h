#pragma once

#include "catalog/HubModel.h"
#include "samples/Favourites.h"
#include "samples/PeaksStore.h"
#include "samples/Player.h"
#include "samples/SampleService.h"
#include "samples/SamplesModel.h"
#include "samples/SyncedCopies.h"

#include <memory>

namespace hub::samples
{
/** The sample browser's process-wide objects for one signed-in hub: the catalogue, the fetch service, the
    favourites, the waveform store and the preview player. The main view owns one while an account is
    signed in, so every visit of the samples page finds the catalogue, the waveforms and the sound where it
    left them. Message thread.
*/
class SamplesHub final
{
public:
    /** What the hub owner supplies; anything left empty takes the application's own. */
    struct Options
    {
        SamplesAccount account;
        SampleService::Options service;
        juce::File favouritesFile;
        std::function<std::unique_ptr<PlayerOutput>()> makeOutput;
        SyncedCopies::Options synced;
    };

    explicit SamplesHub (Options options);

    /** The account seen through the hub model: the token the caller keeps, and a pack counts as the
        account's when the model's record of that product is free, included or owned. The model must
        outlive the account's use. */
    static SamplesAccount accountOf (const hub::HubModel& model, std::function<juce::String()> token);
    ~SamplesHub();

    SamplesModel& model() { return *catalogue; }
    SampleService& service() { return *fetch; }
    Favourites& favourites() { return *hearts; }
    PeaksStore& peaks() { return *waveforms; }
    SyncedCopies& syncedCopies() { return *copies; }

    /** The preview player, created on first use (its audio device opens on the first play). */
    Player& player();
    bool hasPlayer() const { return preview != nullptr; }

private:
    std::function<std::unique_ptr<PlayerOutput>()> makeOutput;

    // Destroyed bottom-up: the player goes first (it may hold a file in use by the service), the model
    // detaches from the service before the service goes.
    std::unique_ptr<SampleService> fetch;
    std::unique_ptr<Favourites> hearts;
    std::unique_ptr<PeaksStore> waveforms;
    std::unique_ptr<SamplesModel> catalogue;
    std::unique_ptr<SyncedCopies> copies;
    std::unique_ptr<Player> preview;

    JUCE_DECLARE_NON_COPYABLE (SamplesHub)
};
} // namespace hub::samples
