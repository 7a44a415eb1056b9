#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A transparent clickable area over a word that its parent draws inside a sentence; it shows a pointing
    hand and asks the parent to repaint when the pointer enters or leaves, so the word can change colour.
    Message thread. */
class SpanLink final : public juce::Component
{
public:
    explicit SpanLink (const juce::String& word);

    const juce::String& getWord() const noexcept { return word; }

    /** Called on a click inside the area. */
    std::function<void()> onClick;

    /** True while the pointer is over the area. */
    bool isHovered() const { return isMouseOver(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void repaintParent();

    juce::String word;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpanLink)
};
