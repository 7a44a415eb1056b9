#pragma once

#include "ui/FaceWidgets.h"

#include <optional>

/** A bare word link of the face screens: the word alone, in the accent when emphasised and textDim
    otherwise (or a colour of its own), white while hovered, faded while pressed. Message thread. */
class WordButton final : public FaceButton
{
public:
    enum class Spacing
    {
        tight, ///< 0.66 px between letters
        wide   ///< 1.6 px between letters
    };

    WordButton (const juce::String& word, float size, Spacing spacing, bool emphasised);

    /** Draws the word in this colour instead of the accent or textDim. */
    void setColour (juce::Colour colour);

    /** The width of the word, rounded up. */
    int preferredWidth() const;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::Font font() const;
    float spacingPixels() const noexcept { return spacing == Spacing::wide ? 1.6f : 0.66f; }

    float size;
    Spacing spacing;
    bool emphasised;
    std::optional<juce::Colour> colour;
};
