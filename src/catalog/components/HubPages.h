#pragma once

#include "catalog/HubModel.h"
#include "catalog/PageFacts.h"
#include "catalog/PageRules.h"
#include "catalog/components/PageBlocks.h"
#include "core/HubNavigation.h"
#include "ui/FaceWidgets.h"
#include "ui/HubPageComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The frame of the manage and system pages: a fixed header (eyebrow and status word, a large title, a row
    of facts, a rule, the sibling chips, REFRESH and a notice line) over a scrolling stack of blocks.

    A page overrides the header texts and build(), which fills the stack. On every model change the page
    compares its signature with the one it was built for: a different one builds the stack again, the same
    one only refreshes the blocks in place, so rows and their buttons (and their hover) stay alive while a
    download moves on. Concrete pages call rebuild() at the end of their constructor. Message thread.
*/
class PageBase : public HubPageComponent, private hub::HubModel::Listener, private juce::AsyncUpdater
{
public:
    // Header geometry, in page coordinates.
    static constexpr int margin = 24;
    static constexpr int eyebrowY = 24;
    static constexpr int titleY = 48;
    static constexpr int subtitleY = 146;
    static constexpr int factsY = 168;
    static constexpr int ruleY = 224;
    static constexpr int chipsY = 253;
    static constexpr int refreshY = 247;
    static constexpr int noticeY = 295;
    static constexpr int stackY = 307;
    static constexpr int noticeShift = 31;
    /** What a subtitle moves the rows under the title down by: it takes a row of its own, clear of the title
        as the facts are on a page without one. */
    static constexpr int subtitleRoom = 24;

    PageBase (hub::HubModel& model, hub::Page page, bool withRefresh);
    ~PageBase() override;

    //==============================================================================
    // What a page overrides, with the defaults of the frame.

    /** Text under the title; empty for none. */
    virtual juce::String subtitle() const { return {}; }

    /** Drawn when the stack is empty. */
    virtual juce::String emptyText() const;

    /** Changes whenever the stack must be built again. */
    virtual juce::String signature() const;

    /** The word after "// " in the eyebrow line. */
    virtual juce::String eyebrow() const { return hub::pageWord (page); }

    /** The word after the eyebrow, and its colour. */
    virtual juce::String statusWord() const { return {}; }
    virtual juce::Colour statusColour() const { return PageDrawing::green; }

    /** The right-aligned overview of the page's sections ("ACCOUNT / HUB / DATA"). */
    virtual juce::String sectionTabs() const { return {}; }

    virtual juce::String title() const { return hub::pageWord (page); }

    /** (key, value) pairs under the title; pairs with an empty value are left out. */
    virtual std::vector<hub::PageFact> facts() const { return {}; }

    /** The notice line; the model's catalogue message, uninstall notice, notice or cache notice. */
    virtual juce::String notice() const;

    //==============================================================================
    /** Removes every block, fills the stack again through build(), lays it out and repaints. */
    void rebuild();

    /** What a model change does, at once: builds the stack again when the signature changed, otherwise
        refreshes every block in place. */
    void refreshFromModel();

    hub::Page getPage() const noexcept { return page; }
    ChipButton* findChip (hub::Page target);
    CanonButton* getRefreshButton() noexcept { return refreshButton.get(); }
    juce::Viewport& getViewport() noexcept { return viewport; }

    /** The stack, top to bottom. */
    int getNumBlocks() const noexcept { return (int) blocks.size(); }
    Block* getBlock (int index) const
    {
        return index >= 0 && index < getNumBlocks() ? blocks[(size_t) index].block : nullptr;
    }

    /** The first block of a type for which a test holds; nullptr when none. */
    template <typename BlockType, typename Test>
    BlockType* findBlock (Test test) const
    {
        for (const auto& placed : blocks)
            if (auto* typed = dynamic_cast<BlockType*> (placed.block))
                if (test (*typed))
                    return typed;

        return nullptr;
    }

    /** How often the stack was built, and how often it was refreshed in place. */
    int rebuildCount() const noexcept { return rebuilds; }
    int refreshCount() const noexcept { return refreshes; }

    /** Whether the notice line shows, and whether it is the amber catalogue message. */
    bool noticeShows() const { return notice().isNotEmpty(); }
    bool noticeIsAmber() const;

    /** How far the rows under the title sit below their places: subtitleRoom with a subtitle, else 0. */
    int headerShift() const { return subtitle().isNotEmpty() ? subtitleRoom : 0; }

    /** Where the stack's viewport starts. */
    int stackTop() const { return stackY + headerShift() + (noticeShows() ? noticeShift : 0); }

    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    /** Fills the stack (with addBlock). */
    virtual void build() {}

    /** Appends a block after a gap; the page owns it. Returns it for the caller's convenience. */
    template <typename BlockType>
    BlockType& addBlock (std::unique_ptr<BlockType> block, int gap = 0)
    {
        auto& added = *block;
        addBlockOwned (std::move (block), gap);
        return added;
    }

    hub::HubModel& model;

    /** What this pass over the model read once (see hub::PagePass); blocks may keep a reference. */
    const hub::PagePass& currentPass() const noexcept { return pass; }

private:
    struct PlacedBlock
    {
        Block* block = nullptr;
        int gap = 0;
        bool stale = false; ///< not refreshed while out of sight; refreshed when it scrolls into view
    };

    /** Tells the page when the visible part of the stack moves. */
    class StackViewport final : public juce::Viewport
    {
    public:
        std::function<void()> onVisibleAreaChanged;

        void visibleAreaChanged (const juce::Rectangle<int>&) override
        {
            if (onVisibleAreaChanged != nullptr)
                onVisibleAreaChanged();
        }
    };

    void refreshStaleVisibleBlocks();
    bool isInSight (const Block& block) const;

    void addBlockOwned (std::unique_ptr<Block> block, int gap);
    void hubModelChanged() override;
    void handleAsyncUpdate() override;
    void updateRefreshButton();
    void layoutBlocks();
    int stackHeightAt (int width) const;
    void paintHeader (juce::Graphics&);
    void paintFacts (juce::Graphics&, int contentWidth, int top);

    hub::Page page;
    juce::String builtSignature;
    std::vector<std::pair<hub::Page, std::unique_ptr<ChipButton>>> chips;
    std::unique_ptr<CanonButton> refreshButton;
    hub::PagePass pass;
    StackViewport viewport;
    juce::Component content;
    juce::OwnedArray<Block> ownedBlocks;
    std::vector<PlacedBlock> blocks;
    int rebuilds = 0, refreshes = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageBase)
};

/** Stands in for a page that is not part of this build: the frame, saying so. */
class UpcomingPage final : public PageBase
{
public:
    UpcomingPage (hub::HubModel& model, hub::Page page);
    juce::String subtitle() const override;
    juce::String emptyText() const override { return "ARRIVES WITH THE NEXT HUB UPDATE"; }
};
