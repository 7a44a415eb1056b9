#pragma once

#include "core/HubNavigation.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A button of the face screens whose hover eases in and out along the face curve. Message thread. */
class FaceButton : public juce::Button, private juce::Timer
{
public:
    explicit FaceButton (const juce::String& text);

    /** The eased hover amount, 0..1. */
    float hoverAmount() const noexcept { return (float) hover.current; }

protected:
    void buttonStateChanged() override;
    void ease (hub::AnimatedValue& value, double target);

private:
    void timerCallback() override;

    hub::AnimatedValue hover;
    std::vector<hub::AnimatedValue*> easing{&hover};
    juce::uint32 lastTick = 0;
};

/** The action button of the stage and the pages, in four kinds. */
class CanonButton final : public FaceButton
{
public:
    enum class Kind
    {
        primary,
        secondary,
        danger,
        accent
    };

    CanonButton (const juce::String& text, Kind kind);

    Kind getKind() const noexcept { return kind; }

    /** The width the text needs with the button's padding. */
    int preferredWidth() const;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    Kind kind;
};

/** A filter chip with an outline. */
class ChipButton final : public FaceButton
{
public:
    explicit ChipButton (const juce::String& text);

    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }
    int preferredWidth() const;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    bool selected = false;
};

/** A word of the chrome bar with its underline. */
class NavWord final : public FaceButton
{
public:
    explicit NavWord (hub::Nav nav);

    hub::Nav getNav() const noexcept { return nav; }
    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }
    float underlineAmount() const noexcept { return (float) underline.current; }

    static juce::Font font();
    int textWidth() const;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    hub::Nav nav;
    bool active = false;
    hub::AnimatedValue underline;
};

/** Letter-spaced JetBrains Mono text width, without the spacing after the last letter. */
int spacedTextWidth (const juce::Font& font, const juce::String& text, float spacing);
