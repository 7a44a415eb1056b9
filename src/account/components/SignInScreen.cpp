/*
 * Shows the sign-in card over a stretched backdrop and wires its fields, buttons and links to a
 * sign-in controller it owns. Input reaches the controller through the children's callbacks. The
 * controller's onChanged calls refresh, which reads the controller's view to set visibility,
 * enablement and texts, copies the controller's text back into the fields, lays out again and
 * decides where keyboard focus goes. resized, mouseUp and paint all recompute SignInCardLayout
 * from the same inputs, so painted text and placed children agree. The intro drives the fade, the
 * vertical offset and whether the card draws its own mark. The first backdrop is drawn on a worker
 * thread and collected on the first paint.
 */
#include "account/components/SignInScreen.h"

#include "ui/HubAssetCache.h"
#include "ui/OmbrixFontCache.h"
#include "ui/OmbrixLookAndFeel.h"

namespace
{
constexpr const char* eyebrowText = "// SIGN IN";
constexpr const char* titleText = "OMBRIX HUB";
constexpr const char* emailLabelText = "EMAIL";
constexpr const char* codeLabelText = "VERIFICATION CODE";
constexpr const char* sendHintText = "We'll email you a six-digit code. No password needed.";
constexpr const char* googleHintText = "Opens your browser. Ombrix only reads your email address.";
constexpr const char* googleWaitingHintText = "Finish in the browser, then come back here.";
constexpr const char* dividerText = "OR";

// There are six digit slots 25 pixels apart. Each placeholder dash is 15 pixels wide, the first
// starting 14 pixels into the field, so the sixth ends at 14 + 5 × 25 + 15 = 154.
constexpr int codeLength = 6;
constexpr float codeDigitPitch = 25.0f;
constexpr float dashWidth = 15.0f;
constexpr int dashLeft = 14;

const juce::Colour errorAmber = OmbrixPalette::amber;
const juce::Colour newsletterOffColour = OmbrixPalette::silver;
const juce::Colour titleColour = OmbrixPalette::white;

OmbrixFontCache& fonts()
{
    return *OmbrixFontCache::getInstance();
}

juce::Font smallFace()
{
    return fonts().monoWithSpacing (10.0f, 0.8f);
}

juce::Font sentenceFace()
{
    return fonts().font (0, 10.0f);
}

juce::Font hintFace()
{
    return fonts().font (0, 11.0f);
}

juce::Font codeFont()
{
    // Each digit takes one 25-pixel step, so the digits land where the placeholder dashes were.
    const auto plain = fonts().font (0, 26.0f);
    const auto advance = plain.getStringWidthFloat ("0");
    // The spacing comes from the plain face's "0" width. With an advance of 15 pixels, (25 − 15) /
    // 26 ≈ 0.385; as a share of the 26-pixel height, that adds the 10 pixels that make a 25-pixel
    // step.
    return fonts().font (0, 26.0f, (codeDigitPitch - advance) / 26.0f);
}

// Makes a plain single-line field: no border, text centred vertically after the given left indent,
// Return adds no line, no scrollbars, and the right-click menu kept.
void styleField (juce::TextEditor& field, const juce::Font& font, int leftIndent)
{
    field.setFont (font);
    field.setBorder ({});
    field.setIndents (leftIndent, 0);
    field.setJustification (juce::Justification::centredLeft);
    field.setMultiLine (false);
    field.setReturnKeyStartsNewLine (false);
    field.setScrollbarsShown (false);
    field.setPopupMenuEnabled (true);
}
} // namespace

SignInScreen::SignInScreen (hub::SignInController::Options options)
    : controller (std::move (options))
{
    setOpaque (true);
    // The screen starts at 760 × 584; the card is centred in whatever size the parent gives later.
    setSize (760, 584);

    // Children in creation order: the buttons, the switch, the fields, the two links.
    for (auto* child : std::initializer_list<juce::Component*>{
             &sendButton, &verifyButton, &useDifferentButton, &resendButton, &googleButton, &newsletterSwitch,
             &emailField, &codeField, &termsLink, &privacyLink})
        addAndMakeVisible (child);

    const auto palette = OmbrixLookAndFeel::currentPalette();
    useDifferentButton.setColours (palette.textMuted, palette.textDim);
    resendButton.setColours (palette.textMuted, palette.textDim);
    newsletterSwitch.setLabelColours (palette.text, newsletterOffColour, palette.textDim);

    styleField (emailField, fonts().font (0, 14.0f), 14);
    // The e-mail field takes at most 254 characters.
    emailField.setInputRestrictions (254);
    emailField.setTitle ("Email");

    const auto digits = codeFont();
    const auto digitWidth = fonts().font (0, 26.0f).getStringWidthFloat ("0");
    // The indent centres the first digit on the first dash. A 13-pixel digit gives 14 + round((15
    // − 13) × 0.5) = 15.
    styleField (codeField, digits, dashLeft + juce::roundToInt ((dashWidth - digitWidth) * 0.5f));
    // The code field accepts at most six characters, digits only.
    codeField.setInputRestrictions (codeLength, "0123456789");
    codeField.setTitle ("Verification code");

    // Every keystroke goes to the controller at once; syncFields later writes text back only where
    // it differs.
    emailField.onTextChange = [this] { controller.setEmailText (emailField.getText()); };
    emailField.onReturnKey = [this] { controller.sendCodePressed(); };
    codeField.onTextChange = [this] { controller.setCodeText (codeField.getText()); };
    codeField.onReturnKey = [this] { controller.verifyPressed(); };

    sendButton.onClick = [this] { controller.sendCodePressed(); };
    verifyButton.onClick = [this] { controller.verifyPressed(); };
    // RESEND asks for a new code through the same call as SEND.
    resendButton.onClick = [this] { controller.sendCodePressed(); };
    useDifferentButton.onClick = [this] { controller.useDifferentEmailPressed(); };
    googleButton.onClick = [this] { controller.googlePressed(); };
    // The switch's toggle state is read inside onClick, after the click has flipped it.
    newsletterSwitch.onClick = [this] { controller.setNewsletter (newsletterSwitch.getToggleState()); };
    termsLink.onClick = [this] { controller.openTermsLink(); };
    privacyLink.onClick = [this] { controller.openPrivacyLink(); };

    // Followed at once, not posted: a stage change moves the keyboard focus to the new stage's field, and
    // keys typed in between would land in the field that just left. The controller changes only on a
    // press or an answer, never in bursts, so there is nothing to coalesce.
    controller.onChanged = [this] { refresh(); };
    controller.onSignedIn = [this] (const juce::String& email)
    {
        if (onSignedIn != nullptr)
            onSignedIn (email);
    };

    // One refresh at the end sets visibility, texts and focus for the controller's first state.
    refresh();
}

SignInScreen::~SignInScreen()
{
    // The controller is a member and is destroyed only after this body, so its callbacks are
    // cleared to keep it from calling into a screen being torn down.
    controller.onChanged = nullptr;
    controller.onSignedIn = nullptr;
}

void SignInScreen::reset()
{
    controller.resetScreen();
}

void SignInScreen::showMessage (const juce::String& message)
{
    controller.showMessage (message);
}

void SignInScreen::focusCurrentField()
{
    // Focus goes to the code field in the code stage, otherwise to the e-mail field, and only when
    // that field is showing and enabled.
    if (! isShowing())
        return;

    auto& field = controller.getStage() == hub::SignInStage::code ? codeField : emailField;

    if (field.isShowing() && field.isEnabled())
        field.grabKeyboardFocus();
}

//==============================================================================
void SignInScreen::setIntroProgress (float progress)
{
    // Progress is clamped to 0..1, and every child's alpha follows it, since the children paint
    // themselves outside the card's transparency layer.
    introProgress = juce::jlimit (0.0f, 1.0f, progress);

    for (auto* child : getChildren())
        child->setAlpha (introProgress);

    resized();
    repaint();
}

void SignInScreen::setIntroOffset (float offset)
{
    introOffset = offset;
    // The offset feeds the layout's introOffset, so resized moves every child along with the
    // painted card.
    resized();
    repaint();
}

void SignInScreen::setMarkDrawnByIntro (bool drawnByIntro)
{
    // While the intro draws the mark itself, paintCard leaves out its own copy so the two do not
    // overlap.
    markDrawnByIntro = drawnByIntro;
    repaint();
}

SignInCardLayout SignInScreen::currentLayout() const
{
    // The inputs come from the controller's current view, plus the measured error text and the two
    // text buttons' ideal widths, so each call reflects the latest state.
    const auto v = controller.view();
    SignInCardLayout::Inputs inputs;
    inputs.stage = v.stage;
    inputs.googleShown = v.googleVisible;
    inputs.errorLines = SignInCardLayout::errorLinesFor (v.errorText);
    inputs.introOffset = introOffset;
    inputs.useDifferentWidth = useDifferentButton.getIdealWidth();
    inputs.resendWidth = resendButton.getIdealWidth();
    return SignInCardLayout::compute (getWidth(), getHeight(), inputs);
}

//==============================================================================
void SignInScreen::refresh()
{
    const auto v = controller.view();

    // Each group is shown or hidden as a whole from the view; the Google button has its own flag.
    for (auto* c : std::initializer_list<juce::Component*>{&emailField, &sendButton, &newsletterSwitch,
                                                           &termsLink, &privacyLink})
        c->setVisible (v.emailWidgetsVisible);

    for (auto* c : std::initializer_list<juce::Component*>{&codeField, &verifyButton, &useDifferentButton,
                                                           &resendButton})
        c->setVisible (v.codeWidgetsVisible);

    googleButton.setVisible (v.googleVisible);

    sendButton.setButtonText (v.sendText);
    sendButton.setEnabled (v.sendEnabled);
    emailField.setEnabled (v.emailFieldEnabled);
    newsletterSwitch.setEnabled (v.newsletterEnabled);
    verifyButton.setButtonText (v.verifyText);
    verifyButton.setEnabled (v.verifyEnabled);
    codeField.setEnabled (v.codeFieldEnabled);
    resendButton.setEnabled (v.resendEnabled);
    useDifferentButton.setEnabled (v.useDifferentEmailEnabled);
    googleButton.setButtonText (v.googleText);
    googleButton.setEnabled (v.googleEnabled);

    // Texts and enablement come first, then the fields' text, then layout, which depends on the
    // error lines and button widths, then a repaint.
    syncFields();
    resized();
    repaint();

    // The keys go to the field the card asks for whenever it comes back: a new stage, an error after a
    // press of SEND or VERIFY (the press took the focus, and the field was disabled while the request ran).
    const auto fieldEnabled = v.stage == hub::SignInStage::code ? v.codeFieldEnabled : v.emailFieldEnabled;
    // Example: pressing SEND disables the e-mail field. When an error answer enables it again,
    // fieldCameBack is true and the field takes the keys back.
    const auto errorChanged = v.errorText != shownError;
    const auto fieldCameBack = fieldEnabled && ! shownFieldEnabled;
    shownError = v.errorText;
    shownFieldEnabled = fieldEnabled;

    // A stage change always refocuses. Otherwise only a new non-empty error, or the field becoming
    // enabled again, does, so other changes never pull focus while typing.
    if (v.stage != shownStage)
    {
        shownStage = v.stage;
        focusCurrentField();
    }
    else if ((errorChanged && v.errorText.isNotEmpty()) || fieldCameBack)
    {
        focusCurrentField();
    }
}

// The fields own what is typed; the controller can only clear them (reset, a new stage) or drop characters.
void SignInScreen::syncFields()
{
    // Text is set only where it differs, which leaves the caret alone when a keystroke echoes
    // back. dontSendNotification keeps onTextChange from sending the same text back to the
    // controller.
    if (emailField.getText() != controller.getEmailText())
        emailField.setText (controller.getEmailText(), juce::dontSendNotification);

    if (codeField.getText() != controller.getCodeText())
        codeField.setText (controller.getCodeText(), juce::dontSendNotification);

    newsletterSwitch.setToggleState (controller.getConsent().newsletter, juce::dontSendNotification);
}

void SignInScreen::resized()
{
    // Each layout pass may start the first backdrop on a worker; prepareFirstBackdrop does so only
    // once, and only once the screen is sized, visible and parented.
    prepareFirstBackdrop();
    const auto l = currentLayout();

    googleButton.setBounds (l.googleButton);
    emailField.setBounds (l.emailField);
    sendButton.setBounds (l.sendButton);
    newsletterSwitch.setBounds (l.newsletter);
    codeField.setBounds (l.codeField);
    verifyButton.setBounds (l.verifyButton);
    useDifferentButton.setBounds (l.useDifferent);
    resendButton.setBounds (l.resend);

    const auto font = sentenceFace();
    const juce::String sentence (consentSentence);

    for (auto* link : {&termsLink, &privacyLink})
    {
        // A link's left edge is the consent line's left plus the width of the sentence before its
        // word. If that text measures 120.4 pixels on a line at x 160, the link starts at 280 and
        // is as wide as its word.
        const auto at = sentence.indexOf (link->getWord());
        const auto x =
            l.consentLine.getX() + juce::roundToInt (font.getStringWidthFloat (sentence.substring (0, at)));
        const auto w = juce::roundToInt (font.getStringWidthFloat (link->getWord()));
        link->setBounds (x, l.consentLine.getY(), w, 13);
    }
}

void SignInScreen::visibilityChanged()
{
    // Coming into view puts the keyboard focus in the current stage's field.
    if (isVisible())
        focusCurrentField();
}

// A click released inside the newsletter label's rectangle, while the switch is visible and
// enabled, triggers the switch's click, so its onClick runs as it would for a press on the switch.
void SignInScreen::mouseUp (const juce::MouseEvent& event)
{
    // The newsletter sentence beside the switch toggles it too.
    if (newsletterSwitch.isVisible() && newsletterSwitch.isEnabled() && event.mouseWasClicked() &&
        currentLayout().newsletterLabel.contains (event.getPosition()))
        newsletterSwitch.triggerClick();
}

//==============================================================================
namespace
{
/** The backdrop for a screen size: the texture, with its 45 % cover of background laid over it before it is
    stretched (the same picture, without blending every pixel of the window), drawn over the whole screen.
    Uses only its arguments, so any thread may run it. */
juce::Image drawBackdrop (juce::Image texture, juce::Colour background, int width, int height)
{
    // An RGB image has no alpha, so the whole picture is filled with the background first; an
    // invalid texture leaves just that fill.
    juce::Image picture (juce::Image::RGB, width, height, false);
    juce::Graphics g (picture);
    g.fillAll (background);

    if (texture.isValid())
    {
        {
            // The cover is painted in its own scope, so that Graphics has finished with the
            // texture before the texture is drawn.
            juce::Graphics cover (texture);
            cover.fillAll (background.withAlpha (0.45f));
        }

        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (texture, picture.getBounds().toFloat());
    }

    return picture;
}
} // namespace

// The first backdrop is drawn on a worker while the window is still being shown, so the first frame does not
// wait for it; later sizes are drawn when painted.
void SignInScreen::prepareFirstBackdrop()
{
    if (backdrop.isValid() || firstBackdrop.valid() || getWidth() <= 0 || getHeight() <= 0 || ! isVisible() ||
        getParentComponent() == nullptr)
        return;

    firstBackdropSize = getLocalBounds();
    // The cached texture is copied because drawBackdrop paints its cover onto the texture it
    // receives. The worker gets that copy, the palette colour and the size, and nothing of the
    // screen.
    firstBackdrop = std::async (std::launch::async, drawBackdrop,
                                HubAssetCache::getInstance()->signInBackdrop().createCopy(),
                                OmbrixLookAndFeel::currentPalette().background, getWidth(), getHeight());
}

const juce::Image& SignInScreen::backdropFor (int width, int height)
{
    if (firstBackdrop.valid())
    {
        // get() waits for the worker if it is still drawing, and leaves the future invalid, so the
        // result is taken only once. It is kept only if the screen still has the size it was drawn
        // for; otherwise it is dropped and drawn again below.
        auto picture = firstBackdrop.get();

        if (firstBackdropSize == juce::Rectangle<int> (width, height))
            backdrop = picture;
    }

    if (backdrop.isValid() && backdrop.getWidth() == width && backdrop.getHeight() == height)
        return backdrop;

    // A size change, or a dropped first picture, is redrawn here on the message thread. At zero
    // width or height the backdrop stays empty, and paint fills plain background.
    backdrop = {};

    if (width > 0 && height > 0)
        backdrop = drawBackdrop (HubAssetCache::getInstance()->signInBackdrop().createCopy(),
                                 OmbrixLookAndFeel::currentPalette().background, width, height);

    return backdrop;
}

void SignInScreen::paint (juce::Graphics& g)
{
    const auto& picture = backdropFor (getWidth(), getHeight());

    if (picture.isValid())
        g.drawImageAt (picture, 0, 0);
    else
        g.fillAll (OmbrixLookAndFeel::currentPalette().background);

    // At progress 0 only the backdrop shows; the children are at alpha 0 as well.
    if (introProgress <= 0.0f)
        return;

    const auto layout = currentLayout();
    const auto view = controller.view();

    if (introProgress < 1.0f)
    {
        // Between 0 and 1 the card goes into one transparency layer, so the overlapping shadow,
        // fill and text fade as a single picture instead of showing through each other.
        g.beginTransparencyLayer (introProgress);
        paintCard (g, layout, view);
        g.endTransparencyLayer();
        return;
    }

    paintCard (g, layout, view);
}

void SignInScreen::paintCard (juce::Graphics& g, const SignInCardLayout& l, const hub::SignInView& v)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();
    const auto small = smallFace();

    // A 45 % black shadow with radius 28, shifted 10 pixels down, is drawn first; the card's fill
    // then covers its inner part.
    juce::DropShadow (juce::Colours::black.withAlpha (0.45f), 28, {0, 10}).drawForRectangle (g, l.card);
    g.setColour (palette.background);
    g.fillRect (l.card);
    g.setColour (palette.raised);
    g.drawRect (l.card, 1);

    if (! markDrawnByIntro)
        drawHubMark (g, l.mark.toFloat(), palette.accent);

    g.setFont (small);
    g.setColour (palette.accent);
    g.drawText (eyebrowText, l.eyebrow, juce::Justification::centredLeft, false);

    // The kerning factor is relative to the 22-pixel height, so −1.1 / 22 takes 1.1 pixels from
    // each letter's step.
    g.setFont (OmbrixFontCache::displayFont (22.0f).withExtraKerningFactor (-1.1f / 22.0f));
    g.setColour (titleColour);
    g.drawText (titleText, l.title, juce::Justification::centredLeft, false);

    g.setColour (palette.textDim);
    g.fillRect (l.rule);

    g.setFont (fonts().font (0, 12.0f));
    g.drawFittedText (tagline, l.tagline, juce::Justification::topLeft, 2, 1.0f);

    if (v.errorText.isNotEmpty())
    {
        g.setFont (small);
        g.setColour (errorAmber);
        // The error is drawn with the same prefix and upper-casing that errorLinesFor measured,
        // over at most two lines, so it fits the block the layout reserved.
        g.drawFittedText ("// " + v.errorText.toUpperCase(), l.errorLine, juce::Justification::topLeft, 2,
                          1.0f);
    }

    // The code stage shows its label and the remembered address, then returns; the Google, e-mail
    // and consent texts belong only to the e-mail stage.
    if (v.stage == hub::SignInStage::code)
    {
        g.setFont (small);
        g.setColour (palette.textDim);
        g.drawText (codeLabelText, l.codeLabel, juce::Justification::centredLeft, false);
        g.setFont (fonts().font (0, 11.0f));
        g.setColour (palette.textMuted);
        g.drawText (controller.getRememberedEmail(), l.codeEmail, juce::Justification::centredLeft, true);

        return;
    }

    if (v.googleVisible)
    {
        g.setFont (hintFace());
        g.setColour (palette.textMuted);
        g.drawText (controller.isGoogleWaiting() ? googleWaitingHintText : googleHintText, l.googleHint,
                    juce::Justification::centredLeft, true);

        // The divider word gets a 24-pixel gap. For a 440-pixel line and a 40-pixel gap, the left
        // rule is (440 − 40) / 2 = 200 wide, and the right rule starts at 240.
        const auto word = juce::roundToInt (small.getStringWidthFloat (dividerText)) + 24;
        const auto line = l.divider.withHeight (1).withY (l.divider.getCentreY());
        g.setColour (palette.raised);
        g.fillRect (line.withWidth ((line.getWidth() - word) / 2));
        g.fillRect (line.withTrimmedLeft ((line.getWidth() + word) / 2));
        g.setFont (small);
        g.setColour (palette.textMuted);
        g.drawText (dividerText, l.divider, juce::Justification::centred, false);
    }

    g.setFont (small);
    g.setColour (palette.textDim);
    g.drawText (emailLabelText, l.emailLabel, juce::Justification::centredLeft, false);

    g.setFont (hintFace());
    g.setColour (palette.textMuted);
    g.drawText (sendHintText, l.sendHint, juce::Justification::centredLeft, true);

    g.setFont (OmbrixLookAndFeel::buttonFont());
    // The label takes the colour the switch reports for its state; its rectangle is also the click
    // area that mouseUp uses.
    g.setColour (newsletterSwitch.currentLabelColour());
    g.drawText (newsletterSwitch.getButtonText(), l.newsletterLabel, juce::Justification::centredLeft, true);

    paintConsent (g, l.consentLine);
}

// The placeholder and the dashes lie over their fields, which paint their own backgrounds. Unlike the
// editor's own empty-text, the placeholder stays while the field has the keyboard focus.
void SignInScreen::paintOverChildren (juce::Graphics& g)
{
    if (introProgress <= 0.0f)
        return;

    if (emailField.isVisible() && emailField.isEmpty())
    {
        g.setFont (emailField.getFont());
        g.setColour (OmbrixLookAndFeel::currentPalette().textMuted.withMultipliedAlpha (introProgress));
        // The placeholder is drawn in the field's font, from the indent the field uses for its own
        // text, so it sits where typed text will start; it fades with the intro.
        g.drawText (emailPlaceholder, emailField.getBounds().withTrimmedLeft (emailField.getLeftIndent()),
                    juce::Justification::centredLeft, false);
    }

    // The dashes show only in the code stage with a visible, empty code field; the first digit
    // typed removes all six.
    if (controller.getStage() != hub::SignInStage::code || ! codeField.isVisible() || ! codeField.isEmpty())
        return;

    const auto field = codeField.getBounds();
    g.setColour (OmbrixLookAndFeel::currentPalette().textMuted.withMultipliedAlpha (introProgress));

    // Dash i spans from 14 + 25 i to 29 + 25 i pixels into the field, 2 pixels tall around the
    // centre line.
    for (int i = 0; i < codeLength; ++i)
        g.fillRect (juce::Rectangle<float> ((float) (field.getX() + dashLeft) + codeDigitPitch * (float) i,
                                            (float) field.getCentreY() - 1.0f, dashWidth, 2.0f));
}

void SignInScreen::paintConsent (juce::Graphics& g, juce::Rectangle<int> line)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();
    const auto font = sentenceFace();
    const juce::String sentence (consentSentence);
    g.setFont (font);

    // Drawn piece by piece at the same offsets the links were placed at.
    auto drawPiece = [&] (int from, int to, juce::Colour colour)
    {
        // Each piece starts at the measured width of all the sentence before it, the same measure
        // resized uses to place the links.
        const auto x = (float) line.getX() + font.getStringWidthFloat (sentence.substring (0, from));
        g.setColour (colour);
        g.drawText (sentence.substring (from, to),
                    juce::Rectangle<float> (x, (float) line.getY(), (float) line.getWidth(),
                                            (float) line.getHeight()),
                    juce::Justification::centredLeft, false);
    };

    int from = 0;

    for (auto* link : {&termsLink, &privacyLink})
    {
        // The search starts where the last link ended, so the pieces follow in order: plain text,
        // link word, plain text, link word, then the rest.
        const auto at = sentence.indexOf (from, link->getWord());
        drawPiece (from, at, palette.textDim);
        // A hovered link's word is drawn in the text colour, otherwise in the accent colour.
        drawPiece (at, at + link->getWord().length(), link->isHovered() ? palette.text : palette.accent);
        from = at + link->getWord().length();
    }

    drawPiece (from, sentence.length(), palette.textDim);
}
