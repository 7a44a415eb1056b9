/*
 * Holds the sign-in screen's state and rules on the message thread. A press sets a busy flag and
 * runs a service call on a worker through runThenDeliver. Its outcome is applied only if
 * screenGeneration has not moved since the call began, and only while the controller is alive.
 * Every state change ends in changed(), which fires onChanged so the screen redraws from view().
 * Each stage change may start the legal-versions fetch, and the first one starts the Google probe.
 * A Google flow keeps its state and verifier until a link carrying that state arrives or a
 * once-a-second timer sees the deadline pass. A successful flow of either kind stores the session
 * and calls onSignedIn.
 */
#include "account/SignInController.h"

#include "account/DeepLink.h"
#include "account/GoogleSignIn.h"
#include "account/SessionStore.h"
#include "core/LogRedaction.h"
#include "platform/Platform.h"

namespace hub
{
namespace
{
// The deadline is checked at this interval, so a timeout is noticed up to a second after it
// passes.
constexpr int googleWaitPollMs = 1000;
constexpr int codeLength = 6;

constexpr const char* sendLabel = "SEND LOGIN CODE";
constexpr const char* sendingLabel = "SENDING CODE...";
constexpr const char* verifyLabel = "VERIFY CODE";
constexpr const char* verifyingLabel = "VERIFYING...";
constexpr const char* googleLabel = "CONTINUE WITH GOOGLE";
constexpr const char* googleWaitingLabel = "WAITING FOR BROWSER...";

// The result is false when the platform offers no launcher; every caller here ignores it.
bool openInBrowser (const juce::String& address)
{
    auto launcher = platform::services().launcher;
    return launcher != nullptr && launcher->openUrl (address);
}

// A job that could not get a worker ends like a request that got no answer.
AuthOutcome noWorkerOutcome()
{
    AuthOutcome outcome;
    outcome.message = SignInText::networkError;
    return outcome;
}
} // namespace

SignInController::SignInController()
    : SignInController (Options{})
{
}

SignInController::SignInController (Options optionsToUse)
    : options (std::move (optionsToUse))
{
    setStage (SignInStage::email);
}

SignInController::~SignInController()
{
    stopTimer();
}

//==============================================================================
void SignInController::setEmailText (const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD

    emailText = text;
}

void SignInController::setCodeText (const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD

    codeText = text.retainCharacters ("0123456789").substring (0, codeLength);
    changed();
}

void SignInController::setNewsletter (bool ticked)
{
    JUCE_ASSERT_MESSAGE_THREAD

    consent.newsletter = ticked;
    changed();
}

void SignInController::sendCodePressed()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (isBusy())
        return;

    // Only a press on the e-mail stage records consent; RESEND CODE on the code stage does not.
    if (stage == SignInStage::email)
        consent.acceptConsent();

    const auto address = stage == SignInStage::code ? rememberedEmail : emailText.trim();

    errorText.clear();
    busyAction = BusyAction::sending;
    changed();

    logRedacted ("[Auth] send login code requested for " + maskEmail (address));

    // A fetch that failed leaves fetchRequested set; clearing it lets this press try again, while
    // a fetch in flight still blocks a second one.
    if (! consent.legalLoaded())
    {
        consent.fetchRequested = false;
        ensureLegalVersions();
    }

    // Outcomes delivered after a screen reset are dropped by the generation check; noWorkerOutcome
    // is delivered when no worker takes the job.
    runThenDeliver<AuthOutcome> (
        alive.handle(), [address] { return sendLoginCode (address); },
        [this, generation = screenGeneration] (AuthOutcome outcome)
        {
            if (generation == screenGeneration)
                applySendOutcome (outcome);
        },
        noWorkerOutcome());
}

void SignInController::applySendOutcome (const AuthOutcome& outcome)
{
    busyAction = BusyAction::none;

    if (outcome.ok)
    {
        // The address the service returns is used from now on by verify and resend, not the
        // field's text.
        rememberedEmail = outcome.email;
        setStage (SignInStage::code);
        return;
    }

    errorText = outcome.message;
    changed();
}

void SignInController::verifyPressed()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (isBusy() || codeText.length() != codeLength)
        return;

    errorText.clear();
    busyAction = BusyAction::verifying;
    changed();

    logRedacted ("[Consent] verify payload: " + consentPayloadDescription());

    // Everything the request needs is captured at press time, so edits made while it runs cannot
    // change it.
    runThenDeliver<AuthOutcome> (
        alive.handle(),
        [email = rememberedEmail, code = codeText, version = options.appVersion,
         accepted = consent.consentAccepted, stamp = stampForRequest(), newsletter = consent.newsletter]
        { return verifyLoginCode (email, code, version, accepted, stamp, newsletter); },
        [this, generation = screenGeneration] (AuthOutcome outcome)
        {
            if (generation == screenGeneration)
                applyVerifyOutcome (outcome);
        },
        noWorkerOutcome());
}

void SignInController::applyVerifyOutcome (const AuthOutcome& outcome)
{
    busyAction = BusyAction::none;

    if (outcome.ok)
    {
        completeSignInAndHandOver (outcome.email, outcome.token);
        return;
    }

    if (outcome.consentRequired)
    {
        juce::Logger::writeToLog ("[Consent] login blocked: consent required, back to the email screen");
        codeText.clear();
        // Clears acceptance and shows the service's message on the e-mail stage, so a sign-in
        // button has to be pressed again.
        backToEmailForConsent (outcome.message);
        return;
    }

    errorText = outcome.message;
    changed();
}

void SignInController::useDifferentEmailPressed()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (isBusy())
        return;

    codeText.clear();
    setStage (SignInStage::email);
}

//==============================================================================
void SignInController::googlePressed()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (isBusy() || googleWaiting)
        return;

    consent.acceptConsent();

    const auto values = makePkceValues();

    if (! values.isValid())
    {
        juce::Logger::writeToLog ("[Google] FAILED: the two secrets could not be produced");
        errorText = GoogleText::notStarted;
        changed();
        return;
    }

    const auto address = googleBrowserAddress (HubConfig::googleStartUrl(), values.challenge, values.state);

    // Clears any earlier flow and its timer before the new secrets are stored.
    resetGoogleFlow();
    pendingVerifier = values.verifier;
    pendingState = values.state;
    googleWaiting = true;
    errorText.clear();

    // Only the lengths: the state and the verifier are the flow's secrets.
    logRedacted ("[Google] started: state=" + juce::String (values.state.length()) +
                 " chars, challenge=" + juce::String (values.challenge.length()) +
                 " chars, host=" + juce::URL (address).getDomain());

    openInBrowser (address);
    // Example: clock 1000 ms gives a deadline of 361000 ms.
    googleDeadlineMs = options.clockMillis() + googleWaitMs;
    startTimer (googleWaitPollMs);
    changed();
}

bool SignInController::handleDeepLink (const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto link = parseDeepLink (text);

    if (! link.isAuth)
        return false;

    // Without a pending flow, every auth link falls through to the drop below.
    if (pendingState.isNotEmpty())
    {
        // An error ends the flow only when it carries the flow's own state, as a code must: any page could
        // otherwise send a bare error link and cancel the sign-in in progress.
        if (link.error.isNotEmpty())
        {
            if (link.state == pendingState)
            {
                failGoogle (link.error);
                return true;
            }
        }
        else if (link.code.isNotEmpty() && link.state == pendingState)
        {
            finishGoogle (link.code);
            return true;
        }
    }

    // Example: with a flow pending, a link whose code carries another state gives "the state does
    // not match"; a link with neither code nor error gives "no code". A dropped link still returns
    // true.
    const auto reason = pendingState.isEmpty()                              ? "no flow in the air"
                        : link.code.isNotEmpty() || link.error.isNotEmpty() ? "the state does not match"
                                                                            : "no code";
    logRedacted (juce::String ("[Google] deep link dropped: ") + reason);
    return true;
}

void SignInController::finishGoogle (const juce::String& code)
{
    // Copied first because resetGoogleFlow clears pendingVerifier.
    const auto verifier = pendingVerifier;

    // The pending state is cleared before the exchange starts, so the same link cannot be used twice.
    resetGoogleFlow();
    exchanging = true;
    // googleWaiting is set again after the reset so the button keeps its waiting label during the
    // exchange; exchanging makes isBusy true.
    googleWaiting = true;
    errorText.clear();
    changed();

    logRedacted ("[Google] finish: " + consentPayloadDescription());

    runThenDeliver<AuthOutcome> (
        alive.handle(),
        [code, verifier, version = options.appVersion, accepted = consent.consentAccepted,
         stamp = stampForRequest(), newsletter = consent.newsletter]
        { return googleFinish (code, verifier, version, accepted, stamp, newsletter); },
        [this, generation = screenGeneration] (AuthOutcome outcome)
        {
            if (generation == screenGeneration)
                applyGoogleOutcome (outcome);
        },
        noWorkerOutcome());
}

void SignInController::applyGoogleOutcome (const AuthOutcome& outcome)
{
    exchanging = false;
    googleWaiting = false;

    if (outcome.ok)
    {
        completeSignInAndHandOver (outcome.email, outcome.token);
        juce::Logger::writeToLog ("[Google] signed in");
        return;
    }

    if (outcome.consentRequired)
    {
        juce::Logger::writeToLog ("[Google] blocked: consent required");
        backToEmailForConsent (outcome.message);
        return;
    }

    errorText = outcome.message;
    changed();
}

void SignInController::failGoogle (const juce::String& word)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto failure = googleFailureFor (word);

    resetGoogleFlow();
    logRedacted ("[Google] failed: " + word +
                 (failure.knownWord ? "" : " (unknown word, treated as server_error)"));
    errorText = failure.message;
    changed();
}

void SignInController::checkGoogleWait()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (googleDeadlineMs == 0 || options.clockMillis() < googleDeadlineMs)
        return;

    stopTimer();
    googleDeadlineMs = 0;

    // Only a flow still pending is reported as timed out.
    if (pendingState.isEmpty())
        return;

    resetGoogleFlow();
    juce::Logger::writeToLog ("[Google] timed out after 6 min with no answer");
    errorText = GoogleText::timedOut;
    changed();
}

void SignInController::timerCallback()
{
    checkGoogleWait();
}

void SignInController::resetGoogleFlow()
{
    stopTimer();
    googleDeadlineMs = 0;
    pendingVerifier.clear();
    pendingState.clear();
    googleWaiting = false;
    changed();
}

//==============================================================================
void SignInController::resetScreen()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Requests still running are forgotten: their answers are dropped when they arrive.
    ++screenGeneration;
    busyAction = BusyAction::none;
    exchanging = false;

    rememberedEmail.clear();
    emailText.clear();
    codeText.clear();
    resetGoogleFlow();
    // The consent reset clears the fetch flags, so the setStage call below fetches the legal
    // versions again.
    consent.reset();
    setStage (SignInStage::email);
}

void SignInController::showMessage (const juce::String& message)
{
    JUCE_ASSERT_MESSAGE_THREAD

    errorText = message;
    changed();
}

void SignInController::openTermsLink()
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::Logger::writeToLog ("[Consent] terms link opened");
    openInBrowser (consent.legal.termsUrl);
}

void SignInController::openPrivacyLink()
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::Logger::writeToLog ("[Consent] privacy link opened");
    openInBrowser (consent.legal.privacyUrl);
}

//==============================================================================
void SignInController::setStage (SignInStage newStage)
{
    stage = newStage;
    errorText.clear();
    // This fetches only when no fetch was requested or is in flight.
    ensureLegalVersions();

    if (! googleProbeStarted)
        startGoogleProbe();

    changed();
}

void SignInController::ensureLegalVersions()
{
    if (consent.fetchRequested || consent.fetchInFlight)
        return;

    consent.fetchRequested = true;
    consent.fetchInFlight = true;

    // Without a worker the versions count as unreadable, as when the fetch fails.
    runThenDeliver<LegalVersions> (
        alive.handle(), [] { return fetchLegalVersions(); },
        [this] (LegalVersions versions)
        {
            // A failed fetch leaves fetchRequested set, so no new fetch starts until a send press,
            // a consent block or a screen reset clears it.
            consent.fetchInFlight = false;
            consent.legal = versions;
            logRedacted (describeLegalVersions (versions));
            changed();
        },
        LegalVersions{});
}

void SignInController::startGoogleProbe()
{
    googleProbeStarted = true;

    runThenDeliver<bool> (
        alive.handle(), [] { return probeGoogle(); },
        [this] (bool drawn)
        {
            googleState = drawn ? GoogleButtonState::drawn : GoogleButtonState::hidden;
            logRedacted (juce::String ("[Google] button: ") +
                         (drawn ? "drawn" : "hidden (google_not_configured)"));
            changed();
        });
}

void SignInController::completeSignInAndHandOver (const juce::String& email, const juce::String& token)
{
    // The storing result is ignored: onSignedIn is called even when the session could not be
    // stored.
    completeSignIn (email, token, options.sessionFile);
    codeText.clear();
    changed();

    if (onSignedIn != nullptr)
        onSignedIn (email);
}

void SignInController::backToEmailForConsent (const juce::String& message)
{
    consent.consentAccepted = false;
    // Clearing the request flag lets the setStage call below fetch the legal versions again.
    consent.fetchRequested = false;
    setStage (SignInStage::email);
    // Set after setStage, which clears the error line.
    errorText = message;
    changed();
}

juce::String SignInController::stampForRequest() const
{
    // Sends the stamp whenever one is loaded; acceptance travels as its own field, unlike
    // stampToSend, which also needs consent.
    return consent.legalLoaded() ? consent.legal.stamp : juce::String();
}

juce::String SignInController::consentPayloadDescription() const
{
    const auto stamp = consent.stampToSend();
    return juce::String ("client=") + signInClientName +
           " client_version=" + cutClientVersion (options.appVersion) +
           " accept_terms_version=" + (stamp.isNotEmpty() ? stamp : juce::String ("<omitted>")) +
           " newsletter_opt_in=" + (consent.newsletterOptIn() ? "1" : "0");
}

void SignInController::changed()
{
    if (onChanged != nullptr)
        onChanged();
}

//==============================================================================
SignInView SignInController::view() const
{
    const auto sending = busyAction == BusyAction::sending;
    const auto verifying = busyAction == BusyAction::verifying;
    const auto busy = isBusy();

    SignInView v;
    v.stage = stage;
    v.errorText = errorText;

    v.emailWidgetsVisible = stage == SignInStage::email;
    v.codeWidgetsVisible = stage == SignInStage::code;
    // The Google button is also shown while the probe has not answered; only a hidden answer
    // removes it.
    v.googleVisible = stage == SignInStage::email && googleState != GoogleButtonState::hidden;

    v.sendText = sending ? sendingLabel : sendLabel;
    v.sendEnabled = ! busy;
    // Sending and the Google exchange lock the e-mail field; a verify request does not.
    v.emailFieldEnabled = ! sending && ! exchanging;
    v.newsletterEnabled = ! sending && ! exchanging;

    v.verifyText = verifying ? verifyingLabel : verifyLabel;
    // Example: five digits keep VERIFY CODE disabled; six enable it when nothing is busy.
    v.verifyEnabled = ! busy && codeText.length() == codeLength;
    v.codeFieldEnabled = ! verifying;
    v.resendEnabled = ! busy;
    v.useDifferentEmailEnabled = ! busy;

    v.googleText = googleWaiting ? googleWaitingLabel : googleLabel;
    v.googleEnabled = ! busy && ! googleWaiting;

    v.focusCodeField = stage == SignInStage::code;
    return v;
}
} // namespace hub
