#pragma once

#include "account/SignInController.h"
#include "account/components/GoogleDoorButton.h"
#include "account/components/SignInCardLayout.h"
#include "ui/HubButtons.h"
#include "ui/OmbrixCheckbox.h"
#include "ui/SpanLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <future>
#include <optional>

/** The sign-in screen: a centred card on the window's backdrop carrying the e-mail code flow, the Google
    door and the consent line. It draws what its SignInController's view() says and forwards presses and
    edits to it. Message thread.
*/
class SignInScreen final : public juce::Component
{
public:
    static constexpr const char* emailPlaceholder = "you@example.com";
    static constexpr const char* tagline =
        "Manage your Ombrix products, downloads and updates from one place.";
    static constexpr const char* consentSentence = "By continuing you agree to the Terms and Privacy Policy.";

    explicit SignInScreen (hub::SignInController::Options options = {});
    ~SignInScreen() override;

    /** Called once the service accepted a sign-in (the session store has been written, or failed to be). */
    std::function<void (const juce::String& email)> onSignedIn;

    hub::SignInController& getController() noexcept { return controller; }

    /** Back to a fresh e-mail stage: no remembered address, empty fields, no flow, no consent. */
    void reset();

    /** Shows a sentence in the error line. */
    void showMessage (const juce::String& message);

    /** Gives the keyboard focus to the code field in the code stage and the e-mail field otherwise, when the
        screen is showing. */
    void focusCurrentField();

    //==============================================================================
    /** The intro's progress (0..1): the opacity of the card and every child. */
    void setIntroProgress (float progress);
    /** The intro's vertical offset of the card, in pixels. */
    void setIntroOffset (float offset);
    /** While the intro draws the mark itself the card leaves its place empty. */
    void setMarkDrawnByIntro (bool drawnByIntro);
    /** Where the card's mark sits, in this component's coordinates. */
    juce::Rectangle<int> getMarkBounds() const { return currentLayout().mark; }

    SignInCardLayout currentLayout() const;

    //==============================================================================
    juce::TextEditor& getEmailField() noexcept { return emailField; }
    juce::TextEditor& getCodeField() noexcept { return codeField; }
    HubActionButton& getSendButton() noexcept { return sendButton; }
    HubActionButton& getVerifyButton() noexcept { return verifyButton; }
    HubMutedTextButton& getUseDifferentButton() noexcept { return useDifferentButton; }
    HubMutedTextButton& getResendButton() noexcept { return resendButton; }
    GoogleDoorButton& getGoogleButton() noexcept { return googleButton; }
    OmbrixCheckbox& getNewsletterSwitch() noexcept { return newsletterSwitch; }
    SpanLink& getTermsLink() noexcept { return termsLink; }
    SpanLink& getPrivacyLink() noexcept { return privacyLink; }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void refresh();
    void syncFields();
    void paintCard (juce::Graphics&, const SignInCardLayout&, const hub::SignInView&);
    void paintConsent (juce::Graphics&, juce::Rectangle<int> line);
    const juce::Image& backdropFor (int width, int height);
    void prepareFirstBackdrop();

    hub::SignInController controller;

    HubActionButton sendButton{"SEND LOGIN CODE"};
    HubActionButton verifyButton{"VERIFY CODE"};
    HubMutedTextButton useDifferentButton{"USE DIFFERENT EMAIL"};
    HubMutedTextButton resendButton{"RESEND CODE"};
    GoogleDoorButton googleButton{"CONTINUE WITH GOOGLE"};
    OmbrixCheckbox newsletterSwitch{"SEND ME NEW RELEASES AND SUBSCRIBER-ONLY OFFERS"};
    juce::TextEditor emailField{"email"};
    juce::TextEditor codeField{"code"};
    SpanLink termsLink{"Terms"};
    SpanLink privacyLink{"Privacy Policy"};

    std::optional<hub::SignInStage> shownStage; ///< none before the first view
    juce::String shownError;
    bool shownFieldEnabled = true;
    float introProgress = 1.0f;
    float introOffset = 0.0f;
    bool markDrawnByIntro = false;
    juce::Image backdrop;
    std::future<juce::Image> firstBackdrop; ///< drawn on a worker while the window comes up
    juce::Rectangle<int> firstBackdropSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignInScreen)
};
