/*
 * An invisible, unfocusable hit area over a word its parent paints: hover changes ask the parent
 * to redraw the word's patch, and a finished click calls onClick.
 */
#include "ui/SpanLink.h"

SpanLink::SpanLink (const juce::String& wordToCover)
    : juce::Component (wordToCover)
    , word (wordToCover)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
    setTitle (wordToCover);
}

void SpanLink::mouseEnter (const juce::MouseEvent&)
{
    repaintParent();
}

void SpanLink::mouseExit (const juce::MouseEvent&)
{
    repaintParent();
}

void SpanLink::mouseUp (const juce::MouseEvent& event)
{
    // Needs a real click, not a drag, released inside the area; pressing here and releasing
    // outside does nothing.
    if (event.mouseWasClicked() && getLocalBounds().contains (event.getPosition()) && onClick != nullptr)
        onClick();
}

void SpanLink::repaintParent()
{
    // Repaints two pixels beyond the bounds so drawing just past the area is refreshed too; does
    // nothing while the link has no parent.
    if (auto* parent = getParentComponent())
        parent->repaint (getBounds().expanded (2));
}
