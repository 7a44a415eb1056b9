#pragma once

#include "catalog/StageRules.h"
#include "ui/FaceWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** One row of the stage's product rail. Message thread. */
class RailRow final : public FaceButton
{
public:
    explicit RailRow (const hub::RailRowData& data);

    const hub::RailRowData& getData() const noexcept { return data; }
    void setData (const hub::RailRowData& newData);
    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    hub::RailRowData data;
    bool selected = false;
};

/** The rail of groups and rows at the stage's left. A group without rows says why in their place, and
    offers RETRY when its rules ask for it (the catalog could not be loaded). */
class StageRail final : public juce::Component
{
public:
    // Where the parts of a group without rows sit, from the top of that space.
    static constexpr int emptyTextY = 8;
    static constexpr int detailY = 27;
    static constexpr int retryY = 67;
    static constexpr int retryHeight = 40;

    StageRail();

    void setGroups (const std::vector<hub::RailGroupData>& groups, const juce::String& selected);
    int preferredHeight() const;

    std::function<void (const juce::String&)> onSelect;

    /** Called when RETRY is pressed. */
    std::function<void()> onRetry;
    CanonButton& getRetryButton() noexcept { return retryButton; }

    RailRow* findRow (const juce::String& id);

    /** The product whose blurred scene shows through the rail. */
    void setSceneProduct (const juce::String& id);

    int rebuildCount() const noexcept { return rebuilds; }
    int refreshInPlaceCount() const noexcept { return refreshesInPlace; }
    const std::vector<std::unique_ptr<RailRow>>& getRows() const noexcept { return rows; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    static int emptyHeight (const hub::RailGroupData& group);

    std::vector<hub::RailGroupData> groups;
    std::vector<std::unique_ptr<RailRow>> rows;
    CanonButton retryButton{"RETRY", CanonButton::Kind::primary};
    juce::String sceneProduct;
    juce::String lastSignature;
    int rebuilds = 0, refreshesInPlace = 0;
};
