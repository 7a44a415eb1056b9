#pragma once

#include "account/SignInController.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Where everything of the sign-in card sits, for a screen of a given size. Recomputed on every layout and
    paint; pure apart from errorLinesFor, which measures text. */
struct SignInCardLayout
{
    static constexpr int cardWidth = 520;
    static constexpr int padding = 40;
    static constexpr int columnWidth = 440;
    static constexpr int googleBlock = 102;
    static constexpr int errorLineHeight = 13;

    /** What the layout depends on besides the screen size. */
    struct Inputs
    {
        hub::SignInStage stage = hub::SignInStage::email;
        bool googleShown = true; ///< the e-mail stage, and the probe did not hide Google
        int errorLines = 0;      ///< 0 without an error, else 1 or 2
        float introOffset = 0.0f;
        int useDifferentWidth = 0; ///< the widths of the two text buttons' words
        int resendWidth = 0;
    };

    static SignInCardLayout compute (int width, int height, const Inputs& inputs);

    /** The lines the error line takes: 0 for no text, 1 when "// " + the upper-cased text is at most 440
        pixels wide in the 10-pixel face with 0.8 spacing, else 2. */
    static int errorLinesFor (const juce::String& errorText);

    /** The error block's height: 13 per line + 24, or 0 without an error. */
    static int errorBlockFor (int lines) noexcept { return lines > 0 ? errorLineHeight * lines + 24 : 0; }

    int errorLines = 0, errorBlock = 0;
    bool googleShown = false;
    int columnTop = 0, formStart = 0, emailForm = 0;

    juce::Rectangle<int> card, column;
    juce::Rectangle<int> mark, eyebrow, title, rule, tagline, errorLine;
    juce::Rectangle<int> googleButton, googleHint, divider;
    juce::Rectangle<int> emailLabel, emailField, sendButton, sendHint, newsletter, newsletterLabel,
        consentLine;
    juce::Rectangle<int> codeLabel, codeEmail, codeField, verifyButton, useDifferent, resend;
};
