/*
 * Computes every rectangle of the sign-in card from the screen size and a few inputs, with no side
 * effects except the font measurement in errorLinesFor. The card is centred and shifted by the
 * intro offset. Its height grows with the error block, the e-mail stage and the Google block.
 * Everything below the error line hangs from formStart. Both stages' rectangles are filled on
 * every call.
 */
#include "account/components/SignInCardLayout.h"

#include "ui/OmbrixFontCache.h"

#include <cmath>

namespace
{
constexpr int errorWrapWidth = 440;
constexpr int errorTop = 157;
constexpr int textRow = 13;
} // namespace

int SignInCardLayout::errorLinesFor (const juce::String& errorText)
{
    if (errorText.isEmpty())
        return 0;

    const auto font = OmbrixFontCache::getInstance()->monoWithSpacing (10.0f, 0.8f);
    // Measures the text as it will be drawn, prefix and upper-casing included; anything wider than
    // 440 pixels counts as two lines, however long it is.
    const auto width = font.getStringWidthFloat ("// " + errorText.toUpperCase());
    return width <= (float) errorWrapWidth ? 1 : 2;
}

SignInCardLayout SignInCardLayout::compute (int width, int height, const Inputs& in)
{
    SignInCardLayout l;
    // Error lines are clamped to 0..2; one line gives an error block of 13 + 24 = 37 pixels.
    l.errorLines = juce::jlimit (0, 2, in.errorLines);
    l.errorBlock = errorBlockFor (l.errorLines);
    l.googleShown = in.stage == hub::SignInStage::email && in.googleShown;

    // Example: the e-mail stage with Google and no error gives 0 + 15 + 510 = 525. In a 760 × 584
    // window the card sits at x = (760 − 520) / 2 = 120 and y = (584 − 525) / 2 = 29.
    const auto cardHeight =
        l.errorBlock + (in.stage == hub::SignInStage::email ? 15 : 0) + (l.googleShown ? 510 : 408);
    const auto x = (width - cardWidth) / 2;
    const auto y = (height - cardHeight) / 2 + juce::roundToInt (in.introOffset);
    l.card = {x, y, cardWidth, cardHeight};

    const auto cx = x + padding;
    const auto top = y + padding;
    l.columnTop = top;
    l.column = {cx, top, columnWidth, cardHeight - 2 * padding};

    l.mark = {cx, top, 22, 22};
    l.eyebrow = {cx, top + 30, columnWidth, textRow};
    l.title = {cx, top + 51, columnWidth, 29};
    l.rule = {cx, top + 88, 34, 1};
    l.tagline = {cx, top + 101, columnWidth, 34};
    // The error line keeps one row even without an error, but formStart moves only by errorBlock,
    // which is then 0.
    l.errorLine = {cx, top + errorTop, columnWidth, textRow * juce::jmax (1, l.errorLines)};

    l.formStart = top + errorTop + l.errorBlock;
    // With Google shown, the e-mail form starts 102 pixels lower, below the button, its hint and
    // the divider.
    l.emailForm = l.googleShown ? l.formStart + googleBlock : l.formStart;

    if (l.googleShown)
    {
        l.googleButton = {cx, l.formStart, columnWidth, 32};
        l.googleHint = {cx, l.googleButton.getBottom() + 12, columnWidth, textRow};
        l.divider = {cx, l.formStart + 78, columnWidth, textRow};
    }

    const auto form = l.emailForm;
    l.emailLabel = {cx, form, columnWidth, textRow};
    l.emailField = {cx, form + 25, columnWidth, 40};
    l.sendButton = {cx, form + 77, columnWidth, 32};
    l.sendHint = {cx, l.sendButton.getBottom() + 12, columnWidth, textRow};
    l.newsletter = {cx, l.sendButton.getBottom() + 37, 14, 15};
    l.newsletterLabel = {l.newsletter.getRight() + 10, l.newsletter.getY(), columnWidth - 24, 15};
    l.consentLine = {cx, l.newsletter.getBottom() + 11, columnWidth, textRow};

    // The code stage starts straight at formStart, since Google is never shown in that stage.
    const auto start = l.formStart;
    l.codeLabel = {cx, start, columnWidth, textRow};
    l.codeEmail = {cx, start + 17, columnWidth, 15};
    l.codeField = {cx, start + 44, columnWidth, 56};
    l.verifyButton = {cx, start + 112, columnWidth, 32};
    l.useDifferent = {cx, start + 156, in.useDifferentWidth, 15};
    l.resend = {l.useDifferent.getRight() + 16, start + 156, in.resendWidth, 15};
    return l;
}
