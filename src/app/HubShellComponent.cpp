/*
 * Hosts the sign-in screen, the signed-in main view, the chrome bar, the update bar and two
 * overlays, and switches between the two screens. On construction a stored session that is usable
 * now opens the main view; otherwise the sign-in screen shows. Signing in, the sign-out button and
 * a rejected session all pass through showMainView or signOut, which keep visibility, the chrome
 * bar's navigation and the layout in step. The intro overlay, when it plays, hides the update
 * overlay until its onFinished callback re-evaluates it.
 */
#include "app/HubShellComponent.h"

#include "account/IntroDecision.h"
#include "account/SessionStore.h"
#include "core/LogRedaction.h"
#include "platform/Motion.h"
#include "ui/HubLookAndFeel.h"

namespace
{
// Reserved at the bottom while the update bar shows; the 64-high bar sits 16 below the band's top,
// leaving 16 beneath it.
constexpr int updateBandHeight = 96;
constexpr int updateBarHeight = 64;
constexpr int updateBarMargin = 16;

// The command-line parameters are later passed to decideIntro.
HubShellComponent::Options applicationOptions()
{
    HubShellComponent::Options options;
    options.parameters = juce::JUCEApplicationBase::getCommandLineParameterArray();
    return options;
}
} // namespace

HubShellComponent::HubShellComponent()
    : HubShellComponent (applicationOptions())
{
}

HubShellComponent::HubShellComponent (Options options)
    : sessionFile (options.signIn.sessionFile)
    , signInScreen (options.signIn)
{
    setOpaque (true);

    // Added bottom to top: the intro overlay ends up over everything.
    for (auto* child : std::initializer_list<juce::Component*>{&signInScreen, &mainView, &chromeBar,
                                                               &updateBar, &updateOverlay, &introOverlay})
        addChildComponent (child);

    // The chrome bar always shows; only its navigation is toggled by showSignIn and showMainView.
    chromeBar.setVisible (true);
    mainView.setChromeBar (&chromeBar);

    // The update bar takes a band off the bottom, so any change to it re-lays out the shell.
    updateBar.onChanged = [this] { resized(); };
    updateBar.onOverlayMayChange = [this] { refreshUpdateOverlay(); };
    updateOverlay.onChanged = [this]
    {
        if (signInScreen.isVisible())
            signInScreen.focusCurrentField();

        refreshUpdateOverlay();
    };

    signInScreen.onSignedIn = [this] (const juce::String& email) { freshSignIn (email); };
    mainView.onSignOutRequested = [this] { signOut ({}); };
    // A rejected session signs out like the button does, but leaves a message on the sign-in
    // screen.
    session.onSessionRejected = [this] { signOut (hub::sessionRenewedMessage); };

    updateController.launchCheck();

    const auto stored = hub::loadSession (sessionFile);

    // A stored session is used only if isUsable accepts the current Unix time; otherwise the
    // person signs in again.
    if (stored.isUsable (hub::unixNowSeconds()))
    {
        showMainView (stored.email, stored.token);
        resized();
        decideIntro (false, options.parameters);
    }
    else
    {
        showSignIn();
        decideIntro (true, options.parameters);
    }
}

HubShellComponent::~HubShellComponent()
{
    // These callbacks capture this; clearing them keeps a late call during member destruction from
    // reaching the shell.
    signInScreen.onSignedIn = nullptr;
    session.onSessionRejected = nullptr;
}

bool HubShellComponent::handleDeepLink (const juce::String& text)
{
    return signInScreen.getController().handleDeepLink (text);
}

//==============================================================================
void HubShellComponent::windowActivated()
{
    // Without this, the toolkit hands the focus of a newly active window to its first focusable part (the
    // Google door), and typed keys go nowhere a person can see.
    if (signInScreen.isShowing() && ! signInScreen.hasKeyboardFocus (true))
        signInScreen.focusCurrentField();
}

void HubShellComponent::showSignIn()
{
    signInScreen.reset();
    signInScreen.setVisible (true);
    mainView.setVisible (false);
    chromeBar.setNavigationVisible (false);
    resized();
    signInScreen.focusCurrentField();
}

void HubShellComponent::showMainView (const juce::String& email, const juce::String& token)
{
    signInScreen.setVisible (false);
    mainView.setVisible (true);
    chromeBar.setNavigationVisible (true);
    mainView.start (email, token);
    resized();
}

void HubShellComponent::signOut (const juce::String& message)
{
    // The session ends before its stored copy is removed, and the main view leaves the samples
    // page before the session's parts go.
    mainView.endSession();
    hub::signOutSession (sessionFile);
    showSignIn();

    // The message is set after showSignIn, so the reset inside it runs first.
    if (message.isNotEmpty())
        signInScreen.showMessage (message);
}

void HubShellComponent::freshSignIn (const juce::String& email)
{
    // The token is read back from the store: empty when it could not be kept, and the next
    // authenticated call then brings the sign-in screen back.
    const auto stored = hub::loadSession (sessionFile);
    showMainView (email, stored.token);
    resized();
}

void HubShellComponent::refreshUpdateOverlay()
{
    // While the intro plays the update overlay stays hidden; onFinished calls this again.
    if (introOverlay.isActive())
    {
        updateOverlay.setVisible (false);
        return;
    }

    const auto shown = updateOverlay.reevaluate();

    if (shown)
        updateOverlay.toFront (false);

    juce::Logger::writeToLog (
        hub::redactForLog (juce::String ("[Update] overlay ") + (shown ? "SHOWN" : "hidden")));
}

void HubShellComponent::decideIntro (bool signInShown, const juce::StringArray& parameters)
{
    const auto hubIntro = juce::SystemStats::getEnvironmentVariable ("HUB_INTRO", {});
    const auto decision = hub::decideIntro (parameters, hubIntro, hub::introPreferenceEnabled());

    if (! decision.plays)
    {
        juce::Logger::writeToLog (hub::redactForLog ("[Intro] off: " + decision.offReason));
        return;
    }

    // The intro plays at most once per process, even when this shell is rebuilt.
    if (! hub::claimFirstIntro())
    {
        juce::Logger::writeToLog ("[Intro] already played in this process - not replayed");
        return;
    }

    // The overlay may call back after the shell is gone; each callback checks the SafePointer
    // first and does nothing, or returns an empty rectangle.
    juce::Component::SafePointer<HubShellComponent> safeThis (this);
    HubIntroOverlay::Callbacks callbacks;
    callbacks.onFinished = [safeThis]
    {
        if (safeThis == nullptr)
            return;

        safeThis->resized();
        safeThis->refreshUpdateOverlay();

        if (safeThis->signInScreen.isVisible())
            safeThis->signInScreen.focusCurrentField();
    };

    if (signInShown)
    {
        callbacks.landTarget = [safeThis]
        {
            if (safeThis == nullptr)
                return juce::Rectangle<int>();

            // The mark's bounds are relative to the sign-in screen; adding its position gives
            // shell coordinates.
            return safeThis->signInScreen.getMarkBounds() + safeThis->signInScreen.getPosition();
        };
        // The card fades in under the landing mark and keeps its own mark square empty until the intro's
        // mark has arrived there.
        callbacks.onLandProgress = [safeThis] (float progress, bool)
        {
            if (safeThis == nullptr)
                return;

            safeThis->signInScreen.setIntroProgress (juce::jlimit (0.0f, 1.0f, progress));
            safeThis->signInScreen.setMarkDrawnByIntro (progress < 1.0f);
        };
    }

    resized();
    introOverlay.begin (signInShown, hub::platform::animationsEnabled(), std::move (callbacks));
    refreshUpdateOverlay();
}

//==============================================================================
void HubShellComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (HubLookAndFeel::backgroundArgb));
}

void HubShellComponent::resized()
{
    auto r = getLocalBounds();

    if (updateBar.isVisible())
    {
        // A window shorter than 96 gives the whole height to the band. The bar's width is clamped
        // to the space between the margins: in an 800-wide window a wanted 900 becomes 768, and
        // jmax keeps a very narrow window from giving a negative width.
        const auto band = r.removeFromBottom (juce::jmin (updateBandHeight, r.getHeight()));
        const auto width = juce::jmin (updateBar.getWantedWidth(), r.getWidth() - 2 * updateBarMargin);
        updateBar.setBounds (band.getRight() - updateBarMargin - width, band.getY() + updateBarMargin,
                             juce::jmax (0, width), updateBarHeight);
    }

    // The chrome bar lies over the sign-in screen, which takes the full remaining area, while the
    // main view starts below the bar.
    chromeBar.setBounds (r.withHeight (HubChromeBar::height));
    signInScreen.setBounds (r);
    mainView.setBounds (r.withTrimmedTop (juce::jmin (HubChromeBar::height, r.getHeight())));
    // The overlays cover the whole shell, including the update band.
    updateOverlay.setBounds (getLocalBounds());
    introOverlay.setBounds (getLocalBounds());
}
