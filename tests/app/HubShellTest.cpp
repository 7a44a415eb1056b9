// The shell: which half shows at launch, sign-in and sign-out, and the intro decision.

#include "account/IntroDecision.h"
#include "account/SessionStore.h"
#include "app/HubShellComponent.h"
#include "core/HubPrefs.h"
#include "support/LocalService.h"
#include "ui/HubLookAndFeel.h"

#include <DevService.h>

namespace
{
using hub::test::pumpUntil;

// Each test builds the shell against the local service, with the hub look-and-feel installed as
// the default for the fixture's whole life and cleared again in the destructor.
struct HubShellTest : hub::test::LocalServiceTest
{
    HubShellTest() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }

    ~HubShellTest() override
    {
        // The signed-in view starts a catalog refresh on a worker; it is let finish before the view goes, so
        // that no worker is still reading the service's answer when the test program ends.
        if (shell != nullptr && ! shell->isSignInShown())
            pumpUntil ([this] { return ! shell->getMainView().getModel().isRefreshing(); });

        // The shell goes before the default look-and-feel is cleared, because its components keep
        // using that look-and-feel until they are destroyed.
        shell.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Defaults to "--no-intro" so that most tests start straight on the sign-in screen or the
    // view. Calling it again builds the new shell before the old one is released by the
    // assignment, so two shells exist for a moment.
    void makeShell (const juce::StringArray& parameters = {"--no-intro"})
    {
        HubShellComponent::Options options;
        options.parameters = parameters;
        options.signIn.sessionFile = sessionFile();
        options.signIn.appVersion = "0.13.9.14";
        shell = std::make_unique<HubShellComponent> (options);
        shell->setSize (1200, 900);
        settle();
    }

    // The controller belongs to the current shell's sign-in screen, so this reference is only
    // valid until the next makeShell.
    hub::SignInController& controller() { return shell->getSignInScreen().getController(); }

    // Waits until the sign-in screen is idle: the consent fetch has ended, the Google button has a
    // known state and no request is busy. A failed ASSERT here only leaves this helper; the
    // calling test carries on.
    void settle()
    {
        ASSERT_TRUE (pumpUntil (
            [this]
            {
                return ! controller().getConsent().fetchInFlight &&
                       controller().getGoogleState() != hub::GoogleButtonState::unknown &&
                       ! controller().isBusy();
            }));
    }

    // Writes a session signed by the local service to the fixture's session file, so the next
    // makeShell finds it at launch.
    void storeSessionFor (const juce::String& email)
    {
        ASSERT_TRUE (hub::saveSession (email, service.signToken (email), sessionFile()));
    }

    HubLookAndFeel lookAndFeel;
    std::unique_ptr<HubShellComponent> shell;
};

TEST_F (HubShellTest, WithoutASessionTheSignInScreenFillsTheWindowBelowABareBar)
{
    makeShell();
    EXPECT_TRUE (shell->isSignInShown());
    EXPECT_FALSE (shell->getMainView().isVisible());
    EXPECT_FALSE (shell->getChromeBar().isNavigationVisible());
    EXPECT_EQ (shell->getSignInScreen().getBounds(), juce::Rectangle<int> (0, 0, 1200, 900));
    EXPECT_EQ (shell->getChromeBar().getBounds(), juce::Rectangle<int> (0, 0, 1200, 48));
    // The main view already has its final place below the 48-pixel bar, 900 - 48 = 852 high, even
    // while it is hidden.
    EXPECT_EQ (shell->getMainView().getBounds(), juce::Rectangle<int> (0, 48, 1200, 852));

    // Children bottom to top: sign-in screen, main view, chrome bar, update bar, update overlay, intro.
    ASSERT_EQ (shell->getNumChildComponents(), 6);
    // Only the three lowest children are checked by identity; the remaining three are only
    // counted.
    EXPECT_EQ (shell->getChildComponent (0), &shell->getSignInScreen());
    EXPECT_EQ (shell->getChildComponent (1), &shell->getMainView());
    EXPECT_EQ (shell->getChildComponent (2), &shell->getChromeBar());
}

TEST_F (HubShellTest, AStoredSessionOpensTheSignedInViewAndSignOutEndsIt)
{
    storeSessionFor ("back@example.com");
    makeShell();
    ASSERT_FALSE (shell->isSignInShown());
    EXPECT_TRUE (shell->getMainView().isVisible());
    EXPECT_TRUE (shell->getChromeBar().isNavigationVisible());
    EXPECT_EQ (shell->getSession().getEmail(), "back@example.com");

    // Signing out goes through the view's own corner button and is finished asynchronously, hence
    // the pump.
    shell->getMainView().getSignOutButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return shell->isSignInShown(); }));
    EXPECT_FALSE (sessionFile().exists());
    EXPECT_TRUE (log.contains ("[Session] token store cleared"));
    EXPECT_TRUE (log.text().contains ("(sign out)"));
    EXPECT_EQ (controller().getStage(), hub::SignInStage::email);
    EXPECT_TRUE (shell->getSignInScreen().getEmailField().isEmpty());
    EXPECT_TRUE (controller().getErrorText().isEmpty());
    EXPECT_FALSE (shell->getChromeBar().isNavigationVisible());
}

TEST_F (HubShellTest, AnExpiredSessionIsNotUsedAndARefusedOneShowsTheRenewedMessage)
{
    // The token signed with the extra argument is the expired case: the shell must not use it and
    // starts on sign-in.
    ASSERT_TRUE (
        hub::saveSession ("old@example.com", service.signToken ("old@example.com", 1000), sessionFile()));
    makeShell();
    EXPECT_TRUE (shell->isSignInShown());

    storeSessionFor ("refused@example.com");
    // Replaces the first shell; the new one opens the view from the session stored just before.
    makeShell();
    ASSERT_FALSE (shell->isSignInShown());
    // The rejection takes effect synchronously: the screen, stage, error text and removed file are
    // checked without pumping.
    shell->getSession().onSessionRejected();
    EXPECT_TRUE (shell->isSignInShown());
    EXPECT_EQ (controller().getStage(), hub::SignInStage::email);
    EXPECT_EQ (controller().getErrorText(), hub::sessionRenewedMessage);
    EXPECT_FALSE (sessionFile().exists());
}

TEST_F (HubShellTest, ARefusedSessionStopsTheAccountsDownloadAndDropsItsQueue)
{
    // The Downloads folder is one of the test's own, named where the model looks for it on every system.
    hub::test::TemporaryFolder downloads;
    auto registry = std::make_shared<hub::test::FakeRegistryReader>();
    registry->setString (
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
        "{374DE290-123F-4565-9164-39C4925E467B}", downloads.path().getFullPathName());
    auto withFakeDownloads = hub::platform::services();
    withFakeDownloads.registry = registry;
    // The scoped services stay installed until the test ends, so the shell and its model read the
    // fake Downloads folder throughout.
    const hub::platform::ScopedServices withDownloads (withFakeDownloads);
    const auto partial = downloads.path().getChildFile ("drosk-setup.run.part");

    storeSessionFor ("refused@example.com");
    makeShell();
    ASSERT_FALSE (shell->isSignInShown());
    auto& model = shell->getMainView().getModel();
    ASSERT_TRUE (pumpUntil ([&] { return model.hasAskedAccount() && ! model.isRefreshing(); }));

    // Slowing the installer keeps the first download running, so the rejection arrives while bytes
    // are still coming in.
    service.injectFault ("/files/installers/drosk-setup.run", devservice::Fault::slow (48 * 1024), 0);
    model.startInstallerDownload ("drosk");
    // The second request finds a download in progress and is only queued, which the next assertion
    // checks.
    model.startInstallerDownload ("koppa");
    ASSERT_EQ (model.queuedIds(), juce::StringArray ({"koppa"}));
    // Waiting for bytes in the .part file ensures there is a partial download on disk for the
    // rejection to interrupt.
    ASSERT_TRUE (pumpUntil ([&] { return partial.getSize() > 0; }));

    shell->getSession().onSessionRejected();
    EXPECT_TRUE (shell->isSignInShown());
    EXPECT_EQ (controller().getErrorText(), hub::sessionRenewedMessage);
    EXPECT_TRUE (model.queuedIds().isEmpty());

    // The thread ends on its own; a queue that moves on would do so within a few poll ticks after that.
    ASSERT_TRUE (pumpUntil ([&] { return ! model.isDownloading(); }));
    // A predicate that never holds turns this into a one-second pump, which leaves the poll ticks
    // time to start the queued download if it were still queued.
    pumpUntil ([] { return false; }, 1000);
    EXPECT_FALSE (log.text().contains ("[Queue] starting"));
    EXPECT_FALSE (downloads.path().getChildFile ("koppa-setup.run.part").exists());
    EXPECT_FALSE (downloads.path().getChildFile ("drosk-setup.run").exists());
    // The interrupted partial file is left in place, neither removed nor completed.
    EXPECT_GT (partial.getSize(), 0);
}

TEST_F (HubShellTest, AFreshSignInOpensTheSignedInViewWithTheStoredToken)
{
    makeShell();
    auto& screen = shell->getSignInScreen();
    controller().setEmailText ("fresh@example.com");
    controller().sendCodePressed();
    ASSERT_TRUE (pumpUntil ([this] { return controller().getStage() == hub::SignInStage::code; }));
    settle();

    // Passing true sends the change notification, so the controller sees the code typed into the
    // field; the wait confirms it holds all six characters.
    screen.getCodeField().setText (service.lastLoginCode ("fresh@example.com"), true);
    ASSERT_TRUE (pumpUntil ([this] { return controller().getCodeText().length() == 6; }));
    controller().verifyPressed();
    ASSERT_TRUE (pumpUntil ([this] { return ! shell->isSignInShown(); }));

    EXPECT_EQ (shell->getSession().getEmail(), "fresh@example.com");
    EXPECT_TRUE (shell->getSession().isActive());
    EXPECT_TRUE (hub::loadSession (sessionFile()).isUsable (hub::unixNowSeconds()));
}

TEST_F (HubShellTest, ASessionThatCouldNotBeStoredStillOpensTheSignedInView)
{
    makeShell();
    // Makes storing the token fail, so this sign-in runs without a session file.
    protection->setProtectFails (true);
    controller().setEmailText ("unstored@example.com");
    controller().sendCodePressed();
    ASSERT_TRUE (pumpUntil ([this] { return controller().getStage() == hub::SignInStage::code; }));
    settle();

    // Here the code is set on the controller directly, skipping the field used in the previous
    // test.
    controller().setCodeText (service.lastLoginCode ("unstored@example.com"));
    controller().verifyPressed();
    ASSERT_TRUE (pumpUntil ([this] { return ! shell->isSignInShown(); }));

    EXPECT_EQ (shell->getSession().getEmail(), "unstored@example.com");
    EXPECT_TRUE (log.contains ("[Session] token could NOT be stored (DPAPI failed)"));
    EXPECT_FALSE (sessionFile().exists());
}

TEST (IntroDecision, TheFirstNoWinsAndTheReasonShowsTheValueAsSet)
{
    struct Case
    {
        juce::StringArray parameters;
        const char* hubIntro;
        bool preference;
        bool plays;
        const char* reason;
    };

    // Rows show the rules: the flag matches only in lower case, the variable is recognised as off
    // regardless of case and spaces but the reason keeps its raw value, and in the last but one
    // row the settings preference is reported even though "--no-intro" is also given.
    const Case cases[] = {
        {{}, "", true, true, ""},
        {{"--no-intro"}, "", true, false, "--no-intro"},
        {{"--NO-INTRO"}, "", true, true, ""},
        {{}, "OFF ", true, false, "HUB_INTRO=OFF "},
        {{}, " No", true, false, "HUB_INTRO= No"},
        {{}, "0", true, false, "HUB_INTRO=0"},
        {{}, "on", true, true, ""},
        {{"--no-intro"}, "off", false, false, "settings"},
        {{}, "false", true, false, "HUB_INTRO=false"},
    };

    for (const auto& c : cases)
    {
        // Labels each failure with the row's parameters and variable, since every row runs in this
        // one test.
        SCOPED_TRACE (c.parameters.joinIntoString (" ") + " HUB_INTRO=[" + c.hubIntro + "]");
        const auto decision = hub::decideIntro (c.parameters, c.hubIntro, c.preference);
        EXPECT_EQ (decision.plays, c.plays);
        EXPECT_EQ (decision.offReason, juce::String (c.reason));
    }
}

TEST_F (HubShellTest, TheIntroDecisionIsLoggedAndNotReplayedInTheSameProcess)
{
    {
        // The variable is set only inside this block, so the later shells see it unset again.
        hub::test::ScopedEnvironmentVariable intro ("HUB_INTRO", "OFF ");
        makeShell ({});
        EXPECT_TRUE (log.contains ("[Intro] off: HUB_INTRO=OFF ")) << log.text();
    }

    // A stored preference of false is reported as "settings" even though "--no-intro" is passed
    // too; the preference is set back to true straight after so later shells may play the intro.
    ASSERT_TRUE (HubPrefs::writePref ("intro_enabled", false));
    makeShell ({"--no-intro"});
    EXPECT_TRUE (log.contains ("[Intro] off: settings"));
    ASSERT_TRUE (HubPrefs::writePref ("intro_enabled", true));

    makeShell ({});
    // The second shell in the same process does not play the intro again, and the sign-in screen
    // is visible at once.
    makeShell ({});
    EXPECT_TRUE (log.contains ("[Intro] already played in this process - not replayed"));
    EXPECT_TRUE (shell->getSignInScreen().isVisible());
}
} // namespace
