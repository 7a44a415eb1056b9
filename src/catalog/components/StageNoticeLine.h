#pragma once

#include "catalog/PageRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The product stage's notice line under the plate's buttons: "// " and the notice, in the accent, or in
    amber for the catalog message, as the pages' header draws it. A notice too long for one line takes a
    second, cut with "…". Draws nothing for an empty notice. Message thread. */
class StageNoticeLine final : public juce::Component
{
public:
    static constexpr int lineHeight = 15;
    static constexpr int height = 2 * lineHeight;

    StageNoticeLine();

    void setNotice (const hub::PageNotice& notice);
    const hub::PageNotice& getNotice() const noexcept { return notice; }

    void paint (juce::Graphics&) override;

private:
    hub::PageNotice notice;
};
