#pragma once

#include "account/EmailSignIn.h"
#include "account/LegalVersions.h"
#include "core/HubConfig.h"
#include "service/AsyncCall.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace hub
{
/** Which form the sign-in card shows. */
enum class SignInStage
{
    email, ///< the address field, SEND LOGIN CODE and the Google button
    code   ///< the code sent to the remembered address
};

/** What the Google probe found out about the Google button. */
enum class GoogleButtonState
{
    unknown, ///< the probe has not answered yet
    hidden,  ///< the service has no Google sign-in configured
    drawn
};

/** What the sign-in screen draws, derived from the controller's state: which widgets are visible and
    enabled, the button texts and the error line. */
struct SignInView
{
    SignInStage stage = SignInStage::email;
    juce::String errorText;

    bool emailWidgetsVisible = true; ///< e-mail field, SEND LOGIN CODE, newsletter switch, consent links
    bool codeWidgetsVisible = false; ///< code field, VERIFY CODE, USE DIFFERENT EMAIL, RESEND CODE
    bool googleVisible = true;

    juce::String sendText;
    bool sendEnabled = true;
    bool emailFieldEnabled = true;
    bool newsletterEnabled = true;

    juce::String verifyText;
    bool verifyEnabled = false;
    bool codeFieldEnabled = true;
    bool resendEnabled = true;
    bool useDifferentEmailEnabled = true;

    juce::String googleText;
    bool googleEnabled = true;

    bool focusCodeField = false; ///< keyboard focus goes to the code field (else the e-mail field)
};

/** The sign-in screen's state and rules, without any drawing: the two-stage e-mail code flow, the Google
    flow with its returning link and 6-minute wait, legal consent, and the hand-over of a finished sign-in
    to the session store. The screen component forwards presses and edits here and redraws from view()
    whenever onChanged fires.

    Service calls run on workers and their outcomes arrive on the message thread; outcomes that arrive
    after the controller was destroyed are dropped. Create, use and destroy on the message thread.
*/
class SignInController final : private juce::Timer
{
public:
    static constexpr juce::int64 googleWaitMs = 360000;

    struct Options
    {
        /** Milliseconds of the clock that the Google wait is measured with. */
        std::function<juce::int64()> clockMillis = [] { return juce::Time::currentTimeMillis(); };
        juce::String appVersion = applicationVersion();
        juce::File sessionFile = HubConfig::sessionFile();
    };

    /** Switches to the e-mail stage, which starts the legal-versions fetch and the Google probe. */
    SignInController();
    explicit SignInController (Options options);
    ~SignInController() override;

    //==============================================================================
    /** Called on the message thread after any change of state: redraw from view(). */
    std::function<void()> onChanged;

    /** Called on the message thread once the service accepted a sign-in and the session was stored (or
        could not be: the shell reads it back with loadSession). */
    std::function<void (const juce::String& email)> onSignedIn;

    //==============================================================================
    /** The e-mail field's text, as typed. */
    void setEmailText (const juce::String& text);
    const juce::String& getEmailText() const noexcept { return emailText; }

    /** The code field's text; anything but digits is dropped and at most six are kept. */
    void setCodeText (const juce::String& text);
    const juce::String& getCodeText() const noexcept { return codeText; }

    void setNewsletter (bool ticked);

    /** SEND LOGIN CODE, Return in the e-mail field, and RESEND CODE (which sends to the remembered address).
     */
    void sendCodePressed();

    /** VERIFY CODE and Return in the code field; does nothing unless the code field holds six digits. */
    void verifyPressed();

    /** USE DIFFERENT EMAIL: back to the e-mail stage with the code field cleared. */
    void useDifferentEmailPressed();

    /** CONTINUE WITH GOOGLE: produces the flow's secrets, opens the browser and starts the 6-minute wait. */
    void googlePressed();

    /** A link handed over by a launch or a second launch. Returns false when it is not an auth link of the
        hub's scheme (nothing happens); true otherwise (the caller brings the window to front), whether the
        link finished or failed the pending flow or was dropped. */
    bool handleDeepLink (const juce::String& text);

    /** Ends the pending Google flow with an error word from the returning link. */
    void failGoogle (const juce::String& word);

    /** Ends the Google wait when its 6 minutes have passed on the clock. The controller's own timer calls
        this once a second while a flow waits. */
    void checkGoogleWait();

    /** Back to a fresh screen: no remembered address, empty fields, no flow, no consent, no legal versions.
     */
    void resetScreen();

    /** Shows a sentence in the error line (the shell's "connection was renewed" message). */
    void showMessage (const juce::String& message);

    /** The consent links: log and open the current address in the browser. */
    void openTermsLink();
    void openPrivacyLink();

    //==============================================================================
    SignInView view() const;

    SignInStage getStage() const noexcept { return stage; }
    bool isBusy() const noexcept { return busyAction != BusyAction::none || exchanging; }
    const juce::String& getErrorText() const noexcept { return errorText; }
    const juce::String& getRememberedEmail() const noexcept { return rememberedEmail; }
    const ConsentState& getConsent() const noexcept { return consent; }

    GoogleButtonState getGoogleState() const noexcept { return googleState; }
    bool isGoogleWaiting() const noexcept { return googleWaiting; }
    bool hasPendingGoogleFlow() const noexcept { return pendingState.isNotEmpty(); }

private:
    /** The e-mail request running; at most one, since a press is ignored while busy. */
    enum class BusyAction
    {
        none,
        sending,
        verifying
    };

    void timerCallback() override;

    void setStage (SignInStage newStage);
    void ensureLegalVersions();
    void startGoogleProbe();
    void resetGoogleFlow();
    void finishGoogle (const juce::String& code);
    void completeSignInAndHandOver (const juce::String& email, const juce::String& token);
    void applySendOutcome (const AuthOutcome& outcome);
    void applyVerifyOutcome (const AuthOutcome& outcome);
    void applyGoogleOutcome (const AuthOutcome& outcome);
    void backToEmailForConsent (const juce::String& message);
    juce::String consentPayloadDescription() const;
    juce::String stampForRequest() const;
    void changed();

    Options options;

    SignInStage stage = SignInStage::email;
    BusyAction busyAction = BusyAction::none;
    bool exchanging = false; ///< the Google exchange runs; its link can arrive while an e-mail request runs

    /** Moves on at every screen reset; an answer to a request started before the reset is dropped, so a
        late reply cannot sign in an account the screen has already forgotten. */
    juce::uint32 screenGeneration = 0;
    juce::String emailText, codeText, rememberedEmail, errorText;
    ConsentState consent;

    GoogleButtonState googleState = GoogleButtonState::unknown;
    bool googleProbeStarted = false;
    juce::String pendingState, pendingVerifier;
    bool googleWaiting = false;
    juce::int64 googleDeadlineMs = 0;

    AliveFlag alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignInController)
};
} // namespace hub
