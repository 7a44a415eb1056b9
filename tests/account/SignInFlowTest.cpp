/*
 * Drives SignInController end to end against a local test service, through both the e-mail code
 * flow and the Google browser flow that returns by deep link. The fixture builds a controller with
 * a clock the test owns and a session file. Its settle helper pumps messages until the legal
 * fetch, the Google probe and any request have finished. Tests read the result from the view, the
 * stored session, the captured log and the service's request counts. The last test feeds malformed
 * bodies straight to the reply readers, without a controller.
 */
#include "account/GoogleSignIn.h"
#include "account/SessionStore.h"
#include "account/SignInController.h"
#include "core/AppRules.h"
#include "core/JsonGuard.h"
#include "platform/SingleInstance.h"
#include "service/HttpTransport.h"
#include "support/LocalService.h"

namespace hub
{
namespace
{
constexpr const char* stamp = "2026-03-01"; // what the local service publishes and insists on

/** The sign-in screen's controller against the local service, with a clock the test moves. */
struct SignInFlowTest : test::LocalServiceTest
{
    // Each test starts with a controller whose legal versions and Google probe have already been
    // answered.
    void SetUp() override
    {
        LocalServiceTest::SetUp();
        makeController();
    }

    void TearDown() override
    {
        // Waiting before destruction ensures no request the test started is still running when the
        // controller goes away.
        settle();
        controller.reset();
    }

    void makeController()
    {
        // The old controller's requests must finish before it is replaced and destroyed.
        if (controller != nullptr)
            settle();

        SignInController::Options options;
        // The clock reads nowMs, so a test can move time, as the six-minute wait test does,
        // without really waiting.
        options.clockMillis = [this] { return nowMs; };
        options.sessionFile = sessionFile();
        // The logged payloads show client_version=0.13.9, so only the first three parts of this
        // value are sent.
        options.appVersion = "0.13.9.14";
        controller = std::make_unique<SignInController> (options);
        controller->onSignedIn = [this] (const juce::String& email) { signedIn.add (email); };
        // A new controller starts a legal-versions fetch and a Google probe at once; this waits
        // for both.
        settle();
    }

    /** Waits for every request the controller started (legal versions, probe, sign-in step). */
    void settle()
    {
        // The predicate needs all three together: no consent fetch, a decided Google button state,
        // and no busy request. A timeout fails the test here.
        ASSERT_TRUE (test::pumpUntil (
            [this]
            {
                return ! controller->getConsent().fetchInFlight &&
                       controller->getGoogleState() != GoogleButtonState::unknown && ! controller->isBusy();
            }));
    }

    void sendCodeTo (const juce::String& email)
    {
        controller->setEmailText (email);
        controller->sendCodePressed();
        settle();
    }

    void verify (const juce::String& code)
    {
        controller->setCodeText (code);
        controller->verifyPressed();
        settle();
    }

    // Returns a six-digit code that is always different from the real one.
    static juce::String wrongCodeFor (const juce::String& code)
    {
        return code == "000000" ? "111111" : "000000";
    }

    /** Presses the Google button and returns the state the browser was sent with. */
    juce::String startGoogle()
    {
        // The browser address has the form ...?challenge=C&state=S, so parameter 1 of the last
        // opened URL is the state. If nothing was opened, the result is empty.
        controller->googlePressed();
        const auto opened = openedUrls();
        return opened.isEmpty() ? juce::String()
                                : juce::URL (opened[opened.size() - 1]).getParameterValues()[1];
    }

    /** Plays the browser: opens the start page, which issues a code for the state; returns the link back. */
    juce::String browserReturnLink (const juce::String& state)
    {
        const auto opened = openedUrls();
        // The service can issue a code for the state only after the start page has been fetched,
        // so this request must come before googleCodeForState.
        const auto page = performHttp (HttpRequest (opened[opened.size() - 1]));
        EXPECT_EQ (page.status, 200);
        // The state is escaped because it is passed back as a URL parameter.
        return "ombrixhub://auth?code=" + service.googleCodeForState (state) +
               "&state=" + juce::URL::addEscapeChars (state, true);
    }

    juce::int64 nowMs = 1000000;
    std::unique_ptr<SignInController> controller;
    juce::StringArray signedIn;
};
} // namespace

//==============================================================================
TEST_F (SignInFlowTest, emailCodeSignsInAndStoresTheSession)
{
    EXPECT_EQ (controller->getConsent().legal.stamp, stamp);
    EXPECT_EQ (controller->getGoogleState(), GoogleButtonState::drawn);

    // Surrounding spaces and mixed case test normalisation. The remembered address is trimmed but
    // keeps its case, while the service and the stored session use the lower-case form.
    controller->setEmailText (" Person@Example.com ");
    controller->sendCodePressed();
    auto view = controller->view();
    EXPECT_EQ (view.sendText, "SENDING CODE...");
    // While the send request runs, every input on the e-mail stage is disabled.
    EXPECT_FALSE (view.sendEnabled || view.emailFieldEnabled || view.newsletterEnabled || view.googleEnabled);
    settle();

    view = controller->view();
    EXPECT_EQ (view.stage, SignInStage::code);
    EXPECT_TRUE (view.codeWidgetsVisible && view.focusCodeField);
    EXPECT_FALSE (view.emailWidgetsVisible || view.googleVisible);
    EXPECT_EQ (view.sendText, "SEND LOGIN CODE");
    EXPECT_EQ (controller->getRememberedEmail(), "Person@Example.com");

    const auto code = service.lastLoginCode ("person@example.com");
    ASSERT_EQ (code.length(), 6);

    // Five digits leave verify disabled, and pressing it anyway starts nothing.
    controller->setCodeText (code.substring (0, 5));
    EXPECT_FALSE (controller->view().verifyEnabled);
    controller->verifyPressed();
    EXPECT_FALSE (controller->isBusy()) << "five digits do not start a request";

    // The field drops non-digits and cuts at six, so "x" + code + "9" becomes exactly the code.
    controller->setCodeText ("x" + code + "9");
    EXPECT_EQ (controller->getCodeText(), code) << "only digits, at most six";
    EXPECT_TRUE (controller->view().verifyEnabled);
    controller->verifyPressed();
    EXPECT_EQ (controller->view().verifyText, "VERIFYING...");
    EXPECT_FALSE (controller->view().verifyEnabled || controller->view().codeFieldEnabled);
    settle();

    EXPECT_EQ (signedIn, juce::StringArray ("person@example.com"));
    EXPECT_TRUE (controller->getCodeText().isEmpty());

    const auto session = loadSession (sessionFile());
    EXPECT_EQ (session.email, "person@example.com");
    EXPECT_EQ (service.emailOfValidToken (session.token), "person@example.com");
    // The stored expiry is the exp claim of the token the service issued.
    EXPECT_EQ (session.expiresAt, tokenExpiry (session.token));
    EXPECT_GT (session.expiresAt, service.now());
    EXPECT_TRUE (log.contains ("[Session] token stored at " + sessionFile().getFullPathName()));
    // The newsletter was never set, so the verify payload carries newsletter_opt_in=0.
    EXPECT_TRUE (log.contains ("[Consent] verify payload: client=hub-windows client_version=0.13.9 "
                               "accept_terms_version=2026-03-01 newsletter_opt_in=0"));
}

TEST_F (SignInFlowTest, refusedCodesShowTheirSentence)
{
    // Each case gets the real code and returns the code to enter, after changing the service as
    // the case needs.
    const struct
    {
        const char* name;
        std::function<juce::String (const juce::String& code)> prepare; // returns the code to enter
        const char* message;
        SignInStage stageAfter;
    } cases[] = {
        {"wrong code", [] (const juce::String& code) { return wrongCodeFor (code); },
         SignInText::incorrectCode, SignInStage::code},
        {"expired",
         [this] (const juce::String& code)
         {
             // Moves the service clock far enough ahead that the code counts as expired.
             service.advanceClock (601);
             return code;
         },
         SignInText::expiredCode, SignInStage::code},
        {"locked",
         [this] (const juce::String& code)
         {
             // Five wrong attempts lock the code, after which the right code gets the expired
             // sentence.
             for (int i = 0; i < 5; ++i)
                 verify (wrongCodeFor (code));
             return code;
         },
         SignInText::expiredCode, SignInStage::code},
        {"consent required",
         [this] (const juce::String& code)
         {
             // Publishing a new stamp after the code was sent makes the accepted one stale.
             // Verification is then refused as consent required, and the flow goes back to the
             // e-mail stage.
             service.setLegalStamp ("2026-09-01");
             return code;
         },
         SignInText::consentRequired, SignInStage::email},
    };

    int caseNumber = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The stamp is reset and the controller rebuilt for each case, so the consent case does
        // not leak into earlier ones or itself.
        service.setLegalStamp (stamp);
        makeController();

        // A distinct address per case keeps codes and locks from carrying over between cases.
        const auto email = "refused" + juce::String (++caseNumber) + "@example.com";
        sendCodeTo (email);
        ASSERT_EQ (controller->getStage(), SignInStage::code);

        verify (c.prepare (service.lastLoginCode (email)));

        EXPECT_EQ (controller->getErrorText(), c.message);
        EXPECT_EQ (controller->getStage(), c.stageAfter);
        EXPECT_TRUE (signedIn.isEmpty());
        EXPECT_FALSE (sessionFile().exists());
    }

    // Back at the e-mail stage, consent is asked again and the new stamp has been read.
    EXPECT_TRUE (log.contains ("[Consent] login blocked: consent required, back to the email screen"));
    EXPECT_FALSE (controller->getConsent().consentAccepted);
    EXPECT_TRUE (controller->getCodeText().isEmpty());
    // The consent refusal starts a new legal fetch; settle waits for it, so the new stamp is read.
    settle();
    EXPECT_EQ (controller->getConsent().legal.stamp, "2026-09-01");

    // A fresh send accepts consent again under the new stamp, so verification now signs in.
    sendCodeTo ("refused4@example.com");
    verify (service.lastLoginCode ("refused4@example.com"));
    EXPECT_EQ (signedIn, juce::StringArray ("refused4@example.com"));
}

TEST_F (SignInFlowTest, resetForgetsTheAccountTheConsentAndTheFlow)
{
    controller->openTermsLink();
    controller->openPrivacyLink();
    // Both links open on the service's base address, in the order pressed.
    EXPECT_EQ (openedUrls(), juce::StringArray (service.baseUrl() + "/legal/terms",
                                                service.baseUrl() + "/legal/privacy-policy"));
    EXPECT_TRUE (log.contains ("[Consent] terms link opened"));

    // This builds state in every part of the screen before the reset: newsletter, code stage, a
    // partial code, a pending Google flow and a message.
    controller->setNewsletter (true);
    sendCodeTo ("reset@example.com");
    controller->setCodeText ("123");
    startGoogle();
    controller->showMessage (sessionRenewedMessage);

    // resetScreen clears the account, consent and both flows at once, and starts a new legal
    // fetch.
    controller->resetScreen();

    EXPECT_EQ (controller->getStage(), SignInStage::email);
    EXPECT_TRUE (controller->getRememberedEmail().isEmpty());
    EXPECT_TRUE (controller->getEmailText().isEmpty() && controller->getCodeText().isEmpty());
    EXPECT_FALSE (controller->hasPendingGoogleFlow());
    EXPECT_FALSE (controller->getConsent().consentAccepted || controller->getConsent().newsletter);
    EXPECT_TRUE (controller->getErrorText().isEmpty());
    EXPECT_EQ (controller->view().googleText, "CONTINUE WITH GOOGLE");

    settle();
    EXPECT_EQ (controller->getConsent().legal.stamp, stamp) << "the legal versions are read again";
}

TEST_F (SignInFlowTest, anAnswerArrivingAfterAResetIsDropped)
{
    sendCodeTo ("late@example.com");
    // The verify answer is held back so the reset happens while the request is still running.
    service.injectFault ("/api/verifyHubLoginCode", devservice::Fault::delayBeforeHeaders (100));
    controller->setCodeText (service.lastLoginCode ("late@example.com"));
    controller->verifyPressed();
    ASSERT_TRUE (controller->isBusy());

    // The reset clears the busy state at once rather than waiting for the answer.
    controller->resetScreen();
    EXPECT_FALSE (controller->isBusy());
    EXPECT_EQ (controller->getStage(), SignInStage::email);

    // Let the accepted answer come back and be delivered; it must not sign the forgotten account in.
    ASSERT_TRUE (test::pumpUntil ([this] { return service.requestCount ("/api/verifyHubLoginCode") == 1; }));
    test::pumpUntil ([] { return false; }, 600);

    EXPECT_TRUE (signedIn.isEmpty());
    EXPECT_FALSE (sessionFile().exists());
    EXPECT_EQ (controller->getStage(), SignInStage::email);
    EXPECT_TRUE (controller->view().sendEnabled);
}

TEST_F (SignInFlowTest, aCodeThatCannotBeSentForWantOfAWorkerSaysNetworkError)
{
    controller->setEmailText ("busy@example.com");

    {
        // Worker launches are refused only inside this block, so the press fails before any
        // request is made.
        ScopedWorkerLaunchRefusal refused;
        controller->sendCodePressed();
    }

    settle();
    EXPECT_EQ (controller->getErrorText(), SignInText::networkError);
    EXPECT_EQ (controller->getStage(), SignInStage::email);
    EXPECT_EQ (service.requestCount ("/api/sendHubLoginCode"), 0);
}

TEST_F (SignInFlowTest, anInvalidAddressMakesNoRequest)
{
    // The addresses lack a local part, start the domain with a dot, have no dot in the domain,
    // contain a space, or are empty.
    for (const auto* address : {"@b.c", "a@.c", "a@bc", "a b@c.d", ""})
    {
        SCOPED_TRACE (address);
        sendCodeTo (address);
        EXPECT_EQ (controller->getErrorText(), SignInText::invalidEmail);
        EXPECT_EQ (controller->getStage(), SignInStage::email);
    }

    EXPECT_EQ (service.requestCount ("/api/sendHubLoginCode"), 0);
}

TEST_F (SignInFlowTest, resendGoesToTheRememberedAddressAndConsentIsRecordedOnce)
{
    sendCodeTo ("first@example.com");
    sendCodeTo ("first@example.com"); // pressing in stage 1 is RESEND CODE
    const auto firstCode = service.lastLoginCode ("first@example.com");

    // In the code stage the send button resends to the remembered address and ignores the new
    // text. That makes three requests, and no code is issued for the second address.
    controller->setEmailText ("second@example.com");
    controller->sendCodePressed();
    settle();

    EXPECT_EQ (service.requestCount ("/api/sendHubLoginCode"), 3);
    EXPECT_TRUE (service.lastLoginCode ("second@example.com").isEmpty());
    EXPECT_EQ (controller->getStage(), SignInStage::code);
    int acceptances = 0;

    // Consent is logged as accepted only for the first of the three sends.
    for (const auto& line : log.snapshot())
        acceptances += line.startsWith ("[Consent] accepted by pressing a door") ? 1 : 0;

    EXPECT_EQ (acceptances, 1);

    controller->setCodeText ("12");
    // Going back to the e-mail stage clears the partial code and shows the Google button again.
    controller->useDifferentEmailPressed();
    EXPECT_EQ (controller->getStage(), SignInStage::email);
    EXPECT_TRUE (controller->getCodeText().isEmpty());
    EXPECT_TRUE (controller->view().googleVisible);
    juce::ignoreUnused (firstCode);
}

TEST_F (SignInFlowTest, serviceFailuresBecomeSentences)
{
    // Each case either injects a fault on the send endpoint or points the service address at a
    // dead one.
    const struct
    {
        const char* name;
        std::optional<devservice::Fault> fault;
        bool deadService;
        const char* message;
    } cases[] = {
        {"no answer", std::nullopt, true, SignInText::networkError},
        {"429 without reason", devservice::Fault::statusWithHtml (429), false, SignInText::tooManyAttempts},
        {"proxy page", devservice::Fault::statusWithHtml (502), false, SignInText::notVerified},
        {"200 not JSON", devservice::Fault::nonJsonBody(), false, SignInText::notVerified},
        {"200 nested 100000 deep", devservice::Fault::deeplyNestedJson (100000), false,
         SignInText::notVerified},
        {"200 cut after 12 bytes", devservice::Fault::dropAfter (12), false, SignInText::notVerified},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The optional environment variable lives only for this iteration, so the dead address is
        // restored before the next case.
        std::optional<test::ScopedEnvironmentVariable> dead;

        if (c.deadService)
            dead.emplace ("API_BASE_URL", deadAddress().toStdString());

        if (c.fault.has_value())
            service.injectFault ("/api/sendHubLoginCode", *c.fault);

        sendCodeTo ("failure@example.com");
        EXPECT_EQ (controller->getErrorText(), c.message);
        EXPECT_EQ (controller->getStage(), SignInStage::email);
        EXPECT_TRUE (controller->view().sendEnabled);
    }
}

//==============================================================================
TEST_F (SignInFlowTest, googleSignInCompletesThroughTheLink)
{
    // With the newsletter set, the finish payload must carry newsletter_opt_in=1.
    controller->setNewsletter (true);
    const auto state = startGoogle();
    ASSERT_TRUE (isPkceText (state));
    EXPECT_TRUE (controller->hasPendingGoogleFlow());

    const auto address = openedUrls()[0];
    EXPECT_TRUE (address.startsWith (service.googleStartUrl() + "?challenge="));
    // Parameter 0 is the challenge, 43 characters long like the verifier and state.
    EXPECT_EQ (juce::URL (address).getParameterValues()[0].length(), 43);

    auto view = controller->view();
    EXPECT_EQ (view.googleText, "WAITING FOR BROWSER...");
    EXPECT_FALSE (view.googleEnabled);

    // A second press while the browser is awaited opens nothing.
    controller->googlePressed();
    EXPECT_EQ (openedUrls().size(), 1) << "a second press while waiting does nothing";

    const auto link = browserReturnLink (state);
    // A matching link is handled and starts the exchange. The button keeps its waiting text until
    // the exchange ends.
    EXPECT_TRUE (controller->handleDeepLink (link));
    EXPECT_TRUE (controller->isBusy());
    EXPECT_EQ (controller->view().googleText, "WAITING FOR BROWSER...");
    settle();

    EXPECT_EQ (signedIn, juce::StringArray ("google.user@example.com"));
    EXPECT_EQ (controller->view().googleText, "CONTINUE WITH GOOGLE");
    EXPECT_EQ (service.emailOfValidToken (loadSession (sessionFile()).token), "google.user@example.com");
    EXPECT_TRUE (log.contains ("[Google] signed in"));
    EXPECT_TRUE (log.contains ("[Google] finish: client=hub-windows client_version=0.13.9 "
                               "accept_terms_version=2026-03-01 newsletter_opt_in=1"));

    // The same link again finds no flow: a state is used once.
    EXPECT_TRUE (controller->handleDeepLink (link));
    // The link is still reported as handled, but the used state leaves no flow to match, so no
    // request starts.
    EXPECT_FALSE (controller->isBusy());
    EXPECT_TRUE (log.contains ("[Google] deep link dropped: no flow in the air"));
    EXPECT_EQ (signedIn.size(), 1);
}

TEST_F (SignInFlowTest, aSecondLaunchWithTheLinkCompletesThePendingFlow)
{
    // A unique id keeps this claim from meeting another running hub or test.
    const auto applicationId = "ombrix-hub-test-" + juce::Uuid().toString();
    juce::StringArray broughtToFront;

    // The running hub's side of the hand-over: forwarded command lines move to the message thread and go to
    // the sign-in screen's link handling, as the application does.
    auto claim = platform::SingleInstance::claim (applicationId,
                                                  [this, &broughtToFront] (const juce::String& commandLine)
                                                  {
                                                      // The forwarded command line arrives off the message
                                                      // thread, so handling is moved onto it before the
                                                      // controller is touched.
                                                      juce::MessageManager::callAsync (
                                                          [this, &broughtToFront, commandLine]
                                                          {
                                                              // The sender wraps the link in quotes, so the
                                                              // argument is trimmed before link handling.
                                                              const auto argument =
                                                                  AppRules::trimLaunchArgument (commandLine);

                                                              if (controller->handleDeepLink (argument))
                                                                  broughtToFront.add (argument);
                                                          });
                                                      return true;
                                                  })
                     .instance;
    ASSERT_NE (claim, nullptr);

    const auto state = startGoogle();
    const auto link = browserReturnLink (state);

    ASSERT_TRUE (platform::SingleInstance::sendToRunningInstance (applicationId, "\"" + link + "\""));
    ASSERT_TRUE (test::pumpUntil ([this] { return signedIn.size() == 1; }));

    EXPECT_EQ (signedIn[0], "google.user@example.com");
    EXPECT_EQ (broughtToFront, juce::StringArray (link));
    // Releasing the claim lets later tests claim the same kind of id.
    claim.reset();
}

TEST_F (SignInFlowTest, aLinkArrivingWhileACodeIsSentKeepsBothRequestsBusy)
{
    // The Google link is ready before the code is sent, so both requests can be in the air
    // together.
    const auto link = browserReturnLink (startGoogle());

    controller->setEmailText ("both@example.com");
    controller->sendCodePressed();
    EXPECT_TRUE (controller->handleDeepLink (link));

    // Two requests run now; neither may lose its busy state to the other.
    const auto view = controller->view();
    EXPECT_EQ (view.sendText, "SENDING CODE...");
    EXPECT_EQ (view.googleText, "WAITING FOR BROWSER...");
    EXPECT_FALSE (view.sendEnabled || view.googleEnabled || view.resendEnabled);
    settle();

    EXPECT_EQ (signedIn, juce::StringArray ("google.user@example.com"));
    // The code request finished as well, leaving its address remembered alongside the Google
    // sign-in.
    EXPECT_EQ (controller->getRememberedEmail(), "both@example.com");
    EXPECT_EQ (controller->view().sendText, "SEND LOGIN CODE");
}

TEST_F (SignInFlowTest, linksThatDoNotFitThePendingFlowAreDropped)
{
    // A link to another path or another scheme is not handled at all, so false is returned.
    EXPECT_FALSE (controller->handleDeepLink ("ombrixhub://open?code=1&state=2"));
    EXPECT_FALSE (controller->handleDeepLink ("https://example.com/auth?code=1"));

    // A code the service really issued for this flow: only the state it comes with can let it through.
    const auto state = startGoogle();
    const auto genuineLink = browserReturnLink (state);
    const auto code = service.googleCodeForState (state);
    ASSERT_TRUE (code.isNotEmpty());

    // Each link is handled (true) but dropped with the given reason, and the pending flow survives
    // it. A missing or different state is caught before anything else. The escaped line break in
    // one error value must not produce an extra log line, since the last line is compared exactly.
    const struct
    {
        juce::String link;
        const char* droppedBecause;
    } cases[] = {
        {"ombrixhub://auth?code=" + code + "&state=another-state", "the state does not match"},
        {"ombrixhub://auth?error=denied&state=another-state", "the state does not match"},
        {"ombrixhub://auth?error=denied", "the state does not match"},
        {"ombrixhub://auth?error=access_denied%0D%0A%5BSession%5D%20forged", "the state does not match"},
        {"ombrixhub://auth?code=" + code, "the state does not match"},
        {"ombrixhub://auth?state=" + state, "no code"},
        {"ombrixhub://auth", "no code"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.link);
        EXPECT_TRUE (controller->handleDeepLink (c.link));
        EXPECT_TRUE (controller->hasPendingGoogleFlow());
        EXPECT_FALSE (controller->isBusy());
        // The last log line must be exactly the drop reason, which shows that nothing from the
        // link reached the log.
        EXPECT_EQ (log.snapshot()[log.snapshot().size() - 1],
                   juce::String ("[Google] deep link dropped: ") + c.droppedBecause);
    }

    // No dropped link reached the exchange endpoint.
    EXPECT_EQ (service.requestCount ("/api/googleFinish"), 0);
    EXPECT_TRUE (signedIn.isEmpty());

    // The same code with its own state signs in.
    EXPECT_TRUE (controller->handleDeepLink (genuineLink));
    settle();
    EXPECT_EQ (signedIn, juce::StringArray ("google.user@example.com"));
    EXPECT_EQ (service.requestCount ("/api/googleFinish"), 1);
}

TEST_F (SignInFlowTest, errorWordsEndTheFlow)
{
    const struct
    {
        const char* error;
        bool withState;
        const char* message;
        const char* logLine;
    } cases[] = {
        {"DENIED%20", true, "", "[Google] failed: DENIED "},
        {"email_unverified", true, GoogleText::emailUnverified, "[Google] failed: email_unverified"},
        {"invalid_request", true, GoogleText::timedOut, "[Google] failed: invalid_request"},
        {"weird", true, GoogleText::unavailable,
         "[Google] failed: weird (unknown word, treated as server_error)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.error);
        // The previous sentence is set so that the denial case can show it being cleared.
        controller->showMessage ("previous sentence");
        const auto state = startGoogle();
        const auto link =
            juce::String ("ombrixhub://auth?error=") + c.error + (c.withState ? "&state=" + state : "");

        // Any error word with the right state ends the flow and gives the button back.
        EXPECT_TRUE (controller->handleDeepLink (link));
        EXPECT_FALSE (controller->hasPendingGoogleFlow());
        EXPECT_FALSE (controller->isGoogleWaiting());
        EXPECT_EQ (controller->getErrorText(), c.message);
        EXPECT_TRUE (log.contains (c.logLine));
        EXPECT_TRUE (controller->view().googleEnabled);
    }
}

TEST_F (SignInFlowTest, theWaitEndsAfterSixMinutes)
{
    startGoogle();
    // The flow is still pending 1 ms before googleWaitMs and ends exactly at it.
    nowMs += SignInController::googleWaitMs - 1;
    controller->checkGoogleWait();
    EXPECT_TRUE (controller->hasPendingGoogleFlow());

    nowMs += 1;
    controller->checkGoogleWait();
    EXPECT_FALSE (controller->hasPendingGoogleFlow());
    EXPECT_EQ (controller->getErrorText(), GoogleText::timedOut);
    EXPECT_TRUE (log.contains ("[Google] timed out after 6 min with no answer"));

    // A new press starts a new flow and opens a second address.
    const auto next = startGoogle();
    EXPECT_TRUE (controller->hasPendingGoogleFlow()) << "the button works again";
    EXPECT_EQ (openedUrls().size(), 2);
    EXPECT_TRUE (next.isNotEmpty());
}

TEST_F (SignInFlowTest, exchangeRefusals)
{
    // Every refusal of the exchange returns to the e-mail stage. Consent required and a 429 get
    // the sign-in sentences, while a reply that is ok false, too deeply nested or cut short is
    // 'not completed'.
    const struct
    {
        const char* name;
        std::function<void()> prepare;
        const char* message;
        SignInStage stageAfter;
    } cases[] = {
        {"consent required", [this] { service.setLegalStamp ("2026-09-01"); }, SignInText::consentRequired,
         SignInStage::email},
        {"rate limited",
         [this]
         { service.injectFault ("/api/googleFinish", devservice::Fault::statusWithJson (429, "slow_down")); },
         SignInText::tooManyAttempts, SignInStage::email},
        {"200 ok false",
         [this] { service.injectFault ("/api/googleFinish", devservice::Fault::statusWithJson (200, "")); },
         GoogleText::notCompleted, SignInStage::email},
        {"nested 100000 deep",
         [this] { service.injectFault ("/api/googleFinish", devservice::Fault::deeplyNestedJson()); },
         GoogleText::notCompleted, SignInStage::email},
        {"cut after 20 bytes",
         [this] { service.injectFault ("/api/googleFinish", devservice::Fault::dropAfter (20)); },
         GoogleText::notCompleted, SignInStage::email},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        service.setLegalStamp (stamp);
        makeController();

        const auto state = startGoogle();
        const auto link = browserReturnLink (state);
        // The fault is set after the browser step, so only the exchange request meets it.
        c.prepare();
        EXPECT_TRUE (controller->handleDeepLink (link));
        settle();

        EXPECT_EQ (controller->getErrorText(), c.message);
        EXPECT_EQ (controller->getStage(), c.stageAfter);
        EXPECT_FALSE (controller->isGoogleWaiting());
        EXPECT_TRUE (signedIn.isEmpty());
    }

    EXPECT_TRUE (log.contains ("[Google] blocked: consent required"));
}

TEST_F (SignInFlowTest, onlyA503HidesTheGoogleButton)
{
    const struct
    {
        // The button is hidden only for a 503. A 404, a 500 or no answer at all still draw it.
        const char* name;
        std::function<void()> prepare;
        GoogleButtonState googleState;
    } cases[] = {
        {"available", [] {}, GoogleButtonState::drawn},
        {"503", [this] { service.setGoogleAvailable (false); }, GoogleButtonState::hidden},
        {"404", [this] { service.injectFault ("/api/googleStart", devservice::Fault::statusWithHtml (404)); },
         GoogleButtonState::drawn},
        {"500",
         [this] { service.injectFault ("/api/googleStart", devservice::Fault::statusWithJson (500, "x")); },
         GoogleButtonState::drawn},
        {"no answer",
         [this]
         { googleStart.emplace ("GOOGLE_START_URL", (deadAddress() + "/api/googleStart").toStdString()); },
         GoogleButtonState::drawn},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.prepare();
        makeController();
        EXPECT_EQ (controller->getGoogleState(), c.googleState);
        EXPECT_EQ (controller->view().googleVisible, c.googleState == GoogleButtonState::drawn);
        // Availability is restored, so the next case starts from a working service.
        service.setGoogleAvailable (true);
    }

    EXPECT_TRUE (log.contains ("[Google] button: hidden (google_not_configured)"));
    EXPECT_TRUE (log.contains ("[Auth] googleStart probe -> transport failure (button DRAWN: only 503 is a "
                               "sentence about the server)"));
}

//==============================================================================
TEST_F (SignInFlowTest, theLogNeverHoldsTheSecrets)
{
    // This runs one e-mail sign-in and one Google sign-in, collecting every secret either flow
    // handles.
    sendCodeTo ("secret.keeper@example.com");
    const auto code = service.lastLoginCode ("secret.keeper@example.com");
    verify (code);
    const auto emailToken = loadSession (sessionFile()).token;

    controller->resetScreen();
    settle();
    const auto state = startGoogle();
    // Parameter 0 of the browser address is the challenge.
    const auto challenge = juce::URL (openedUrls()[0]).getParameterValues()[0];
    const auto link = browserReturnLink (state);
    const auto googleCode = service.googleCodeForState (state);
    controller->handleDeepLink (link);
    settle();
    const auto googleToken = loadSession (sessionFile()).token;

    ASSERT_EQ (signedIn.size(), 2);
    const auto text = log.text();

    for (const auto& secret :
         {code, emailToken, state, challenge, googleCode, googleToken, juce::String ("secret.keeper")})
    {
        SCOPED_TRACE (secret);
        ASSERT_TRUE (secret.isNotEmpty());
        EXPECT_FALSE (text.contains (secret));
    }

    // The verifier is never exposed; no line holds anything as long as a secret of the flow.
    int run = 0;

    for (auto c : text)
    {
        // Any run of 32 characters from the PKCE alphabet fails the test. Thirty-two is the
        // shortest text isPkceText accepts, so no verifier-like value of any valid length can hide
        // in the log.
        run = juce::String (pkceAlphabet).containsChar (c) ? run + 1 : 0;
        ASSERT_LT (run, 32) << text;
    }

    // The start is logged by the lengths and the host only.
    EXPECT_TRUE (log.contains ("[Google] started: state=43 chars, challenge=43 chars, host=127.0.0.1"));
}

//==============================================================================
TEST (HostileAnswers, everyMalformedBodyGivesTheUnreadableOutcome)
{
    // The corpus covers very deep nesting, cut-off documents, a bad unicode escape, an oversized
    // integer, an exponent beyond a double, a lone minus, a dangling escape, a NUL inside the
    // text, bytes that are not UTF-8, and empty text.
    const juce::String corpus[] = {
        juce::String::repeatedString ("[", 100000),
        juce::String::repeatedString ("{\"a\":", 50000),
        juce::String::repeatedString ("[{\"ok\":", 300) + "true",
        "{\"ok\":true,\"data\":{\"token\":\"abc",
        "{\"ok\":tru",
        "{\"ok\":true,\"data\":{\"token\":\"\\u12G4\",\"email\":\"a@b.c\"}",
        "123456789012345678901234567890123456789012345678901234567890",
        "1e999999",
        "-",
        "\"\\",
        juce::String ("{\"ok\":true,\0\"data\":1}", 22),
        "\xff\xfe\xfd",
        "",
    };

    for (const auto& body : corpus)
    {
        SCOPED_TRACE (body.substring (0, 60));
        // The transport flag is true and the status is 200, so only the body decides the outcome.
        const AuthReply reply{true, 200, parseJsonGuarded (body)};

        EXPECT_EQ (readSendReply (reply, "a@b.c").message, SignInText::notVerified);
        const auto verified = readVerifyReply (reply, "a@b.c");
        EXPECT_FALSE (verified.ok);
        // For verify, either sentence counts as the unreadable outcome.
        EXPECT_TRUE (verified.message == SignInText::notVerified ||
                     verified.message == SignInText::incorrectCode);
        EXPECT_EQ (readGoogleFinishReply (reply).message, GoogleText::notCompleted);
        EXPECT_FALSE (readLegalVersions (200, reply.json).valid);
    }

    // The JSON reader is lenient with unknown escapes and text after the document; such bodies are read,
    // and the hub keeps running.
    for (const juce::String body : {"{\"ok\":false,\"reason\":\"\\q\\x41\"}", "{\"ok\":false}}}}]]"})
    {
        SCOPED_TRACE (body);
        // Even when read, these bodies are not a successful verification.
        EXPECT_FALSE (readVerifyReply ({true, 200, parseJsonGuarded (body)}, "a@b.c").ok);
    }
}
} // namespace hub
