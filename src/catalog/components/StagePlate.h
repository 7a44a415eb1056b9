#pragma once

#include "catalog/StageRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The texts of the selection: status line, display name, tagline, description and facts. */
class StagePlate final : public juce::Component
{
public:
    void setFace (const hub::FaceRecord& record);
    const hub::FaceRecord& getFace() const noexcept { return face; }

    /** Where the action buttons sit, in the plate's coordinates. */
    juce::Rectangle<int> actionArea() const;

    void paint (juce::Graphics&) override;

private:
    hub::FaceRecord face;
};
