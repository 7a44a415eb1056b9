// The sign-in screen against the local service: what the card shows, where, and when it is usable.

#include "account/components/SignInScreen.h"
#include "account/GoogleSignIn.h"
#include "account/SessionStore.h"
#include "support/LocalService.h"
#include "ui/HubLookAndFeel.h"

namespace
{
using hub::test::pumpUntil;

// The error line as the card draws it: the controller's error text uppercased behind a "// "
// prefix, compared in full against this string.
constexpr const char* incorrectCodeLine = "// THE LOGIN CODE IS INCORRECT. CHECK THE CODE AND TRY AGAIN.";

struct SignInScreenTest : hub::test::LocalServiceTest
{
    // The fixture's look and feel becomes the default before any screen exists, so every widget
    // the screen builds picks it up.
    SignInScreenTest() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }

    // The screen is destroyed before the default is cleared, so no component still refers to the
    // fixture's look and feel when the default goes to null and the member is destroyed.
    ~SignInScreenTest() override
    {
        screen.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Each call replaces any earlier screen with a new one bound to the fixture's session file.
    // onSignedIn records every signed-in email in signedIn, and settle blocks until the first
    // requests have finished.
    void makeScreen()
    {
        hub::SignInController::Options options;
        options.sessionFile = sessionFile();
        options.appVersion = "0.13.9.14";
        screen = std::make_unique<SignInScreen> (options);
        screen->setSize (1200, 852);
        screen->onSignedIn = [this] (const juce::String& email) { signedIn.add (email); };
        settle();
    }

    hub::SignInController& controller() { return screen->getController(); }

    // Idle means three things: the consent fetch is done, the Google button state has left
    // unknown, and no request is busy. The ASSERT fails the test if pumpUntil gives up first.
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

    /** Puts text in a field as typing does; the field tells its listeners through a posted message. */
    void typeInto (juce::TextEditor& field, const juce::String& text)
    {
        // Passing true makes the editor post its change message, so the controller learns of the
        // text only after the message loop runs.
        field.setText (text, true);
        // The code field keeps at most six digits. For "12a" the controller's code text becomes
        // "12", so the wait compares against that filtered value rather than the raw text.
        const auto expected =
            &field == &screen->getCodeField() ? text.retainCharacters ("0123456789").substring (0, 6) : text;
        ASSERT_TRUE (pumpUntil (
            [&]
            {
                return (&field == &screen->getCodeField() ? controller().getCodeText()
                                                          : controller().getEmailText()) == expected;
            }));
    }

    void sendCodeTo (const juce::String& email)
    {
        typeInto (screen->getEmailField(), email);
        screen->getSendButton().triggerClick();
        // A fast local reply, such as rejecting a malformed address at once, can finish before the
        // pump ever sees busy. Reaching the code stage or an error therefore also counts as the
        // request having run.
        ASSERT_TRUE (pumpUntil ([this] { return controller().isBusy(); }, 2000) ||
                     controller().getStage() == hub::SignInStage::code ||
                     controller().getErrorText().isNotEmpty());
        settle();
    }

    int cardHeight() { return screen->currentLayout().card.getHeight(); }

    /** Writes the screen as it is drawn at 100 %, and the card at a scale of 2, for a person to look at. */
    void saveScreenshot (const juce::String& name)
    {
        // HUB_SCREENSHOT_DIR comes from the build. createDirectory succeeds when the folder
        // already exists.
        const auto folder = juce::File (HUB_SCREENSHOT_DIR);
        folder.createDirectory();

        for (const auto scale : {1.0f, 2.0f})
        {
            // At a scale of 2 the card alone, so that it can be looked at pixel for pixel.
            const auto area =
                scale > 1.0f ? screen->currentLayout().card.expanded (24) : screen->getLocalBounds();
            const auto image = screen->createComponentSnapshot (area, true, scale);
            const auto file =
                folder.getChildFile ("signin-" + name + "@" + juce::String ((int) scale) + "x.png");
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
    }

    HubLookAndFeel lookAndFeel;
    std::unique_ptr<SignInScreen> screen;
    juce::StringArray signedIn;
};

TEST (SignInCardLayout, GeometryFollowsStageErrorAndGoogle)
{
    struct Case
    {
        hub::SignInStage stage;
        bool google;
        int errorLines;
        int height;
    };

    constexpr auto email = hub::SignInStage::email;
    constexpr auto code = hub::SignInStage::code;
    // Heights implied by the table: Google adds 102 (525 against 423), one error line adds 37 and
    // two add 50 (562 and 575 against 525). The code stage drops to 408.
    const Case cases[] = {
        {email, true, 0, 525},  {email, true, 1, 562}, {email, true, 2, 575}, {email, false, 0, 423},
        {email, false, 2, 473}, {code, true, 0, 408},  {code, false, 1, 445},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.stage) + " " + (c.google ? "google" : "no google") + " " +
                      juce::String (c.errorLines));
        SignInCardLayout::Inputs in;
        in.stage = c.stage;
        in.googleShown = c.google;
        in.errorLines = c.errorLines;
        in.useDifferentWidth = 150;
        in.resendWidth = 90;
        const auto l = SignInCardLayout::compute (1200, 900, in);

        // The 520-wide card is centred in integer steps: x = (1200 - 520) / 2 = 340. For height
        // 525, y = (900 - 525) / 2 = 187.
        EXPECT_EQ (l.card, juce::Rectangle<int> (340, (900 - c.height) / 2, 520, c.height));
        const auto top = l.card.getY() + 40;
        // Content starts 40 px inside the card (380 = 340 + 40), and every field is 440 wide,
        // which is 520 minus 40 on each side.
        EXPECT_EQ (l.mark, juce::Rectangle<int> (380, top, 22, 22));
        EXPECT_EQ (l.formStart, top + 157 + SignInCardLayout::errorBlockFor (c.errorLines));
        // The email form moves down by 102 only on the email stage with Google shown, matching the
        // height difference in the table.
        EXPECT_EQ (l.emailForm, l.formStart + (c.stage == email && c.google ? 102 : 0));
        EXPECT_EQ (l.emailField, juce::Rectangle<int> (380, l.emailForm + 25, 440, 40));
        EXPECT_EQ (l.sendButton, juce::Rectangle<int> (380, l.emailForm + 77, 440, 32));
        EXPECT_EQ (l.newsletter, juce::Rectangle<int> (380, l.sendButton.getBottom() + 37, 14, 15));
        EXPECT_EQ (l.codeField, juce::Rectangle<int> (380, l.formStart + 44, 440, 56));
        EXPECT_EQ (l.verifyButton, juce::Rectangle<int> (380, l.formStart + 112, 440, 32));
        EXPECT_EQ (l.useDifferent, juce::Rectangle<int> (380, l.formStart + 156, 150, 15));
        // The resend link follows the use-different link's measured width plus a 16 px gap, so
        // both widths come from the inputs rather than from text measured here.
        EXPECT_EQ (l.resend, juce::Rectangle<int> (380 + 150 + 16, l.formStart + 156, 90, 15));
        EXPECT_EQ (l.googleShown, c.stage == email && c.google);
        // Whichever element ends the current stage must stay at least 30 px above the card's
        // bottom edge.
        if (c.stage == email)
            EXPECT_LE (l.consentLine.getBottom(), l.card.getBottom() - 30);
        else
            EXPECT_LE (l.useDifferent.getBottom(), l.card.getBottom() - 30);
    }

    // A window smaller than the card: the card's top may lie above the screen's; nothing special happens.
    SignInCardLayout::Inputs in;
    // A 300 px tall window is shorter than the card, so the centred y comes out negative. The
    // layout does not clamp it.
    EXPECT_LT (SignInCardLayout::compute (400, 300, in).card.getY(), 0);

    in.introOffset = 12.6f;
    // The intro offset is rounded before it shifts the card: 12.6 becomes 13, so y = 187 + 13 =
    // 200 with default inputs.
    EXPECT_EQ (SignInCardLayout::compute (1200, 900, in).card.getY(), (900 - 525) / 2 + 13);
}

TEST (SignInCardLayout, LongErrorsTakeTwoLines)
{
    // An empty message takes no lines, the short sign-in messages take one, and the
    // unverified-email text from the Google flow takes two.
    EXPECT_EQ (SignInCardLayout::errorLinesFor ({}), 0);
    EXPECT_EQ (SignInCardLayout::errorLinesFor (hub::SignInText::incorrectCode), 1);
    EXPECT_EQ (SignInCardLayout::errorLinesFor (hub::SignInText::invalidEmail), 1);
    EXPECT_EQ (SignInCardLayout::errorLinesFor (hub::SignInText::expiredCode), 1);
    EXPECT_EQ (SignInCardLayout::errorLinesFor (hub::sessionRenewedMessage), 1);
    EXPECT_EQ (SignInCardLayout::errorLinesFor (hub::GoogleText::emailUnverified), 2);
}

TEST_F (SignInScreenTest, SignsInThroughTheWidgetsAndShowsEachStage)
{
    makeScreen();
    EXPECT_TRUE (screen->getGoogleButton().isVisible());
    EXPECT_TRUE (screen->getEmailField().isVisible());
    EXPECT_FALSE (screen->getCodeField().isVisible());
    EXPECT_EQ (cardHeight(), 525);
    EXPECT_EQ (screen->getEmailField().getBounds(), screen->currentLayout().emailField);
    saveScreenshot ("email");

    // A wrong address: the error line grows the card by its block and clearing it shrinks the card again.
    sendCodeTo ("not-an-address");
    EXPECT_EQ (controller().getErrorText(), hub::SignInText::invalidEmail);
    // One error line grows the card by the same 37 px block as in the layout table. The send
    // button follows the shifted email form.
    EXPECT_EQ (cardHeight(), 525 + 37);
    EXPECT_EQ (screen->getSendButton().getY(), screen->currentLayout().emailForm + 77);

    sendCodeTo ("listener@example.com");
    ASSERT_EQ (controller().getStage(), hub::SignInStage::code);
    // The code stage drops the Google block and the email form, and reaching it clears the earlier
    // error, so the card is 408 tall.
    EXPECT_EQ (cardHeight(), 408);
    EXPECT_TRUE (screen->getCodeField().isVisible());
    EXPECT_TRUE (screen->getVerifyButton().isVisible());
    EXPECT_FALSE (screen->getVerifyButton().isEnabled());
    EXPECT_FALSE (screen->getGoogleButton().isVisible());
    EXPECT_FALSE (screen->getEmailField().isVisible());
    saveScreenshot ("code");

    // The code field keeps six digits only, and VERIFY CODE is usable once six are there.
    const auto code = service.lastLoginCode ("listener@example.com");
    ASSERT_EQ (code.length(), 6);
    typeInto (screen->getCodeField(), "12a");
    EXPECT_EQ (controller().getCodeText(), "12");
    EXPECT_FALSE (screen->getVerifyButton().isEnabled());

    // Any six digits other than the issued code make a wrong code. The choice between two fixed
    // values keeps the wrong code from ever matching the real one.
    typeInto (screen->getCodeField(), code == "000000" ? "111111" : "000000");
    EXPECT_TRUE (screen->getVerifyButton().isEnabled());
    screen->getVerifyButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return controller().getErrorText().isNotEmpty(); }));
    settle();
    EXPECT_EQ ("// " + controller().getErrorText().toUpperCase(), incorrectCodeLine);
    EXPECT_EQ (cardHeight(), 408 + 37);
    saveScreenshot ("error");

    typeInto (screen->getCodeField(), code);
    screen->getVerifyButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return ! signedIn.isEmpty(); }));
    EXPECT_EQ (signedIn, juce::StringArray ("listener@example.com"));
    // Success also writes the session file, which must load as usable at the current time.
    EXPECT_TRUE (hub::loadSession (sessionFile()).isUsable (hub::unixNowSeconds()));
}

TEST_F (SignInScreenTest, BusyRequestsDisableWhatMustWait)
{
    makeScreen();
    // Delaying the reply by 1500 ms keeps the request in flight long enough to check every widget
    // that busy disables.
    service.injectFault ("/api/sendHubLoginCode", devservice::Fault::delayBeforeHeaders (1500));
    typeInto (screen->getEmailField(), "busy@example.com");
    screen->getSendButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return controller().isBusy(); }));

    EXPECT_EQ (screen->getSendButton().getButtonText(), "SENDING CODE...");
    EXPECT_FALSE (screen->getSendButton().isEnabled());
    EXPECT_FALSE (screen->getEmailField().isEnabled());
    EXPECT_FALSE (screen->getNewsletterSwitch().isEnabled());
    EXPECT_FALSE (screen->getGoogleButton().isEnabled());

    settle();
    EXPECT_EQ (controller().getStage(), hub::SignInStage::code);
    EXPECT_TRUE (screen->getCodeField().isEnabled());
    EXPECT_TRUE (screen->getResendButton().isEnabled());

    // USE DIFFERENT EMAIL goes back with the code field cleared.
    typeInto (screen->getCodeField(), "123");
    // USE DIFFERENT EMAIL drops the partly typed "123", so the code field is empty when the email
    // stage returns.
    screen->getUseDifferentButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return controller().getStage() == hub::SignInStage::email; }));
    EXPECT_TRUE (screen->getCodeField().isEmpty());
    EXPECT_TRUE (screen->getEmailField().isVisible());
}

TEST_F (SignInScreenTest, GoogleNotConfiguredHidesTheDoorAndShrinksTheCard)
{
    makeScreen();
    const auto withGoogle = cardHeight();

    // The screen is rebuilt after the change. Its settle waits until the Google state is known
    // again, now hidden.
    service.setGoogleAvailable (false);
    makeScreen();
    EXPECT_EQ (controller().getGoogleState(), hub::GoogleButtonState::hidden);
    EXPECT_FALSE (screen->getGoogleButton().isVisible());
    EXPECT_EQ (withGoogle - cardHeight(), 102);
    // With no Google block the email form starts at formStart, so the field sits 25 px below it.
    EXPECT_EQ (screen->getEmailField().getY(), screen->currentLayout().formStart + 25);
    saveScreenshot ("no-google");
}

TEST_F (SignInScreenTest, GoogleWaitShowsItsHintAndTheLinksOpenThroughTheLauncher)
{
    makeScreen();
    screen->getGoogleButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return controller().isGoogleWaiting(); }));
    EXPECT_EQ (screen->getGoogleButton().getButtonText(), "WAITING FOR BROWSER...");
    EXPECT_FALSE (screen->getGoogleButton().isEnabled());
    saveScreenshot ("google-waiting");

    // The consent words sit where the sentence draws them and open through the platform's launcher.
    const auto line = screen->currentLayout().consentLine;
    EXPECT_EQ (screen->getTermsLink().getY(), line.getY());
    EXPECT_GT (screen->getPrivacyLink().getX(), screen->getTermsLink().getRight());
    // The links are fired through their onClick handlers directly. The Google click already opened
    // one URL, so terms and privacy are entries 1 and 2 of three.
    screen->getTermsLink().onClick();
    screen->getPrivacyLink().onClick();
    const auto opened = openedUrls();
    ASSERT_EQ (opened.size(), 3);
    EXPECT_TRUE (opened[1].endsWith ("/legal/terms") || opened[1].contains ("terms")) << opened[1];
    EXPECT_TRUE (opened[2].contains ("privacy")) << opened[2];

    // A reset drops the flow and clears every field.
    typeInto (screen->getEmailField(), "someone@example.com");
    // Reset also cancels the pending Google wait, which puts the button's normal label back.
    screen->reset();
    EXPECT_TRUE (screen->getEmailField().isEmpty());
    EXPECT_FALSE (controller().isGoogleWaiting());
    EXPECT_EQ (screen->getGoogleButton().getButtonText(), "CONTINUE WITH GOOGLE");
}
} // namespace

#include "account/components/GoogleDoorButton.h"

namespace
{
TEST (GoogleDoor, ItsBorderIsOneCrispPixelAtFullStrength)
{
    HubLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        // The inner scope destroys the button before the default look and feel is cleared and the
        // local one goes away.
        GoogleDoorButton door ("CONTINUE WITH GOOGLE");
        door.setBounds (0, 0, 440, 32);
        // At scale 1 one image pixel is one component pixel. The checks read the left edge at
        // mid-height and the top edge at x = 200, each against the pixel one step inward, so a
        // blurred or translucent border would fail.
        const auto image = door.createComponentSnapshot (door.getLocalBounds(), true, 1.0f);
        // The palette's outline on the edge, the door's raised fill one pixel in.
        EXPECT_EQ (image.getPixelAt (0, 16).getARGB(), 0xff2e3138u);
        EXPECT_EQ (image.getPixelAt (1, 16).getARGB(), 0xff26282eu);
        EXPECT_EQ (image.getPixelAt (200, 0).getARGB(), 0xff2e3138u);
        EXPECT_EQ (image.getPixelAt (200, 1).getARGB(), 0xff26282eu);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
} // namespace
