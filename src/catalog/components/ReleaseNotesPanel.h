#pragma once

#include "ui/FaceWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The release notes overlay. */
class ReleaseNotesPanel final : public juce::Component
{
public:
    ReleaseNotesPanel();
    void setNotes (const juce::String& productName, const juce::StringArray& notes);
    CanonButton& getCloseButton() noexcept { return closeButton; }

    /** The box itself; the rest of the panel dims the stage behind it. */
    juce::Rectangle<int> boxBounds() const;
    void mouseUp (const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::String product;
    juce::StringArray notes;
    CanonButton closeButton{"CLOSE", CanonButton::Kind::secondary};
};
