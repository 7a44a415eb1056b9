#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A flat, square action button with a centred upper-case label in one of five kinds. Message thread. */
class HubActionButton final : public juce::Button
{
public:
    enum class Kind
    {
        primary, ///< white fill, accent while hovered or pressed, dark text
        ghost,   ///< white text in an outline; filled white with dark text while hovered
        accent,  ///< accent outline and text; filled with the accent while hovered
        danger,  ///< red outline and text; filled red with white text while hovered
        quiet    ///< raised fill with an outline, brightened while hovered
    };

    explicit HubActionButton (const juce::String& label, Kind kind = Kind::primary);

    void setKind (Kind newKind);
    Kind getKind() const noexcept { return kind; }

    /** The label's font: JetBrains Mono Regular 12 px with 0.8 px letter spacing. */
    static juce::Font labelFont();

    /** Fill, outline and text colours for a state; transparent parts are not drawn. */
    struct Look
    {
        juce::Colour fill, outline, text;
    };
    static Look lookFor (Kind kind, bool enabled, bool hovered);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    Kind kind;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubActionButton)
};

//==============================================================================
/** Borderless upper-case text that acts as a button: quiet by default, brighter while hovered, optionally
    underlined. Message thread. */
class HubMutedTextButton final : public juce::Button
{
public:
    explicit HubMutedTextButton (const juce::String& label);

    /** The normal and hovered text colours (default: textDim and text). */
    void setColours (juce::Colour normal, juce::Colour hovered);
    void setUnderlined (bool shouldUnderline);

    /** The width the text needs. */
    int getIdealWidth() const;

    static juce::Font labelFont();

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::Colour normalColour, hoverColour;
    bool underlined = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubMutedTextButton)
};

//==============================================================================
/** Upper-case link text in the accent, white while hovered. Message thread. */
class HubLinkButton final : public juce::Button
{
public:
    explicit HubLinkButton (const juce::String& label);

    int getIdealWidth() const;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubLinkButton)
};
