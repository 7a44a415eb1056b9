#pragma once

#include "catalog/HubModel.h"
#include "catalog/HubNavigation.h"
#include "ui/FaceWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The base of every page of the signed-in hub. Message thread. */
class HubPageComponent : public juce::Component
{
public:
    std::function<void()> onSignOutRequested;
    std::function<void (hub::Page)> onNavigate;

protected:
    void navigate (hub::Page page)
    {
        if (onNavigate != nullptr)
            onNavigate (page);
    }
};

/** The frame of the manage and system pages: an eyebrow, a large title, sibling chips and REFRESH over a
    scrolling stack. The pages fill it by overriding the texts. Message thread. */
class PageBase : public HubPageComponent, private hub::HubModel::Listener
{
public:
    PageBase (hub::HubModel& model, hub::Page page, bool withRefresh);
    ~PageBase() override;

    virtual juce::String subtitle() const { return {}; }
    virtual juce::String emptyText() const;
    virtual juce::String eyebrow() const { return hub::pageWord (page); }
    virtual juce::String title() const { return hub::pageWord (page); }
    virtual juce::String notice() const { return model.notice(); }

    hub::Page getPage() const noexcept { return page; }
    ChipButton* findChip (hub::Page target);
    CanonButton* getRefreshButton() noexcept { return refreshButton.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    hub::HubModel& model;

private:
    void hubModelChanged() override;
    void updateRefreshButton();

    hub::Page page;
    std::vector<std::pair<hub::Page, std::unique_ptr<ChipButton>>> chips;
    std::unique_ptr<CanonButton> refreshButton;
};

/** Stands in for the manage and system pages until they are built: the frame, saying so. */
class UpcomingPage final : public PageBase
{
public:
    UpcomingPage (hub::HubModel& model, hub::Page page);
    juce::String subtitle() const override;
    juce::String emptyText() const override { return "ARRIVES WITH THE NEXT HUB UPDATE"; }
};
