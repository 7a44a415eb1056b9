#pragma once

#include "catalog/Feed.h"
#include "catalog/HubModel.h"
#include "catalog/StageActions.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace hub::samples
{
class SamplesHub;
}

/** What belongs to the account that is signed in: the hub model with its download queue, the news feed, the
    sample browser's catalogue, files and player, and the stage's actions on the queue. The shell owns it
    for the whole run, so every view that holds a reference to it goes before it does; the main view shows
    pages over it. Message thread.
*/
class SignedInSession final
{
public:
    SignedInSession();
    ~SignedInSession();

    /** Called, posted, when the service refused the stored session. */
    std::function<void()> onSessionRejected;

    /** Signs the model in for an account and gives the account a sample browser of its own. */
    void start (const juce::String& email, const juce::String& token);

    /** Ends the account's session: its sample browser goes, a running download stops (its partial file stays
        for a resume), the waiting ones are dropped and the model signs out. Nothing of this account starts
        after it. Views that use the sample browser must have let go of it before. */
    void end();

    bool isActive() const noexcept { return active; }
    const juce::String& getEmail() const noexcept { return email; }

    hub::HubModel& getModel() noexcept { return model; }
    hub::Feed& getFeed() noexcept { return feed; }
    const hub::StageActions& getStageActions() const noexcept { return stageActions; }

    /** The sample browser while an account is signed in; else nullptr. */
    hub::samples::SamplesHub* getSamples() noexcept { return samples.get(); }

private:
    hub::HubModel model;
    hub::Feed feed; // the news of this account, fetched once by the first stage
    hub::StageActions stageActions;

    juce::String email, token;
    bool active = false;

    // Declared after the model, so it goes first: its catalogue asks the model about ownership.
    std::unique_ptr<hub::samples::SamplesHub> samples;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SignedInSession)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignedInSession)
};
