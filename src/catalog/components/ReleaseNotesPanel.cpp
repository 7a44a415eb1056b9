/*
 * Draws an overlay whose whole area dims what lies behind it, with a fixed 520 by 420 box in its
 * centre holding a header, the product name and the notes. setNotes stores the texts and repaints,
 * and paint word-wraps each note until the band kept for the close button is reached. The close
 * button and a mouseUp outside the box both hide the panel. boxBounds is shared by resized,
 * mouseUp and paint, so all three agree on where the box is.
 */
#include "catalog/components/ReleaseNotesPanel.h"

#include "catalog/components/StageLook.h"
#include "ui/OmbrixColours.h"

using namespace StageLook;


ReleaseNotesPanel::ReleaseNotesPanel()
{
    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { setVisible (false); };
}

void ReleaseNotesPanel::setNotes (const juce::String& productName, const juce::StringArray& newNotes)
{
    product = productName;
    notes = newNotes;
    repaint();
}

juce::Rectangle<int> ReleaseNotesPanel::boxBounds() const
{
    // The box keeps its size even when the panel is smaller, staying centred, so its edges can
    // then fall outside the panel.
    return getLocalBounds().withSizeKeepingCentre (520, 420);
}

void ReleaseNotesPanel::resized()
{
    const auto box = boxBounds();
    const auto width = closeButton.preferredWidth();
    // The button sits in the box's bottom-right corner with a 24 margin; its top at box bottom
    // minus 60 matches the limit paint keeps notes above.
    closeButton.setBounds (box.getRight() - 24 - width, box.getBottom() - 24 - 36, width, 36);
}

void ReleaseNotesPanel::mouseUp (const juce::MouseEvent& event)
{
    // A click beside the box closes it, as CLOSE does.
    if (! boxBounds().contains (event.getPosition()))
        setVisible (false);
}

void ReleaseNotesPanel::paint (juce::Graphics& g)
{
    g.fillAll (background.withAlpha (0.55f));

    const auto box = boxBounds();
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 40, {0, 16}).drawForRectangle (g, box);
    g.setColour (background);
    g.fillRect (box);
    g.setColour (outline);
    g.drawRect (box, 1);

    // From here on, coordinates are relative to the box's top-left corner, so 24 is the inner
    // margin.
    g.setOrigin (box.getPosition());
    const auto w = box.getWidth(), h = box.getHeight();

    g.setFont (mono (10.0f, 2.0f));
    g.setColour (accent);
    g.drawText ("// RELEASE NOTES", 24, 24, w - 48, 13, juce::Justification::centredLeft, false);
    g.setFont (mono (14.0f, 0.5f));
    g.setColour (juce::Colours::white);
    g.drawText (product, 24, 44, w - 48, 20, juce::Justification::centredLeft, true);

    if (notes.isEmpty())
    {
        g.setFont (mono (11.0f, 1.2f));
        g.setColour (textDim);
        g.drawText ("NO RELEASE NOTES PUBLISHED", 0, 0, w, h, juce::Justification::centred, false);
        return;
    }

    auto y = 80.0f;
    // Notes stop above the 24 margin, the 36-high button and a 12 gap; for the 420-high box that
    // is y 348.
    const auto bottom = (float) h - 24.0f - 36.0f - 12.0f;

    for (const auto& line : notes)
    {
        // A line counts as a heading only when it is already all capitals and holds a digit; any
        // other line gets a prefix and the dim colour.
        const auto heading = line == line.toUpperCase() && line.containsAnyOf ("0123456789");
        juce::AttributedString text;
        text.setWordWrap (juce::AttributedString::byWord);
        text.append (heading ? line : juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94 ")) + line,
                     mono (12.0f, heading ? 1.2f : 0.0f), heading ? light : textDim);
        juce::TextLayout layout;
        // 472 is the box's 520 width minus the 24 margin on each side.
        layout.createLayout (text, 472.0f);

        // A note that would pass the limit is dropped along with every note after it, so no note
        // is drawn partly.
        if (y + layout.getHeight() > bottom)
            break;

        // A heading gets 8 extra above it unless it is the first line drawn at 80.
        if (heading && y > 80.0f)
            y += 8.0f;

        layout.draw (g, {24.0f, y, 472.0f, layout.getHeight()});
        y += layout.getHeight() + 4.0f;
    }
}
