#include "app/SignedInSession.h"

#include "samples/SamplesHub.h"

SignedInSession::SignedInSession()
{
    model.sessionRefused = [weak = juce::WeakReference<SignedInSession> (this)]
    {
        // Posted: signing out ends the model's session, which must not happen inside its own callback.
        juce::MessageManager::callAsync (
            [weak]
            {
                if (auto* session = weak.get(); session != nullptr && session->onSessionRejected != nullptr)
                    session->onSessionRejected();
            });
    };

    // The stage's download and install buttons act on the model's queue. The session owns the model and
    // outlives every view that holds these, so the model outlives every call.
    stageActions.install = [this] (const juce::String& id) { model.install (id); };
    stageActions.openInstaller = [this] (const juce::String& id) { model.openInstaller (id); };
    stageActions.openInstallFolder = [this] (const juce::String& id) { model.openInstallFolder (id); };
    stageActions.showInstaller = [this] (const juce::String& id) { model.showInstaller (id); };
    stageActions.uninstall = [this] (const juce::String& id) { model.uninstall (id); };
    stageActions.uninstallMode = [this] (const juce::String& id) { return model.uninstallMode (id); };
    stageActions.cancel = [this] { model.cancel(); };
    stageActions.openDownloadsFolder = [this] { model.openDownloadsFolder(); };
}

SignedInSession::~SignedInSession()
{
    model.sessionRefused = nullptr;
    samples.reset();
}

void SignedInSession::start (const juce::String& emailToShow, const juce::String& tokenToUse)
{
    JUCE_ASSERT_MESSAGE_THREAD
    email = emailToShow;
    token = tokenToUse;
    active = true;
    model.signIn (emailToShow, tokenToUse);

    hub::samples::SamplesHub::Options options;
    options.account = hub::samples::SamplesHub::accountOf (model, [this] { return token; });
    samples.reset();
    samples = std::make_unique<hub::samples::SamplesHub> (std::move (options));
}

void SignedInSession::end()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! active)
        return;

    active = false;
    samples.reset();
    token.clear();
    model.prepareSignOut();
    model.signOut();
}
