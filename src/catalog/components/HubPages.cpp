/*
 * Implements the page frame. The constructor adds the sibling chips, an optional REFRESH button
 * and a viewport over the content component, then listens to the model. A model change updates
 * REFRESH at once and posts one refreshFromModel, which takes a new pass over the model and
 * compares the page signature with the one the stack was built for. A different signature rebuilds
 * the stack through the subclass's build(); the same one refreshes only the blocks in view and
 * marks the rest stale until scrolling brings them in. The header is painted directly, and blocks
 * are sized with heightFor at the viewport width.
 */
#include "catalog/components/HubPages.h"

#include "catalog/PageFacts.h"
#include "ui/DisplayWords.h"
#include "ui/OmbrixFontCache.h"
#include "ui/OmbrixLookAndFeel.h"

using namespace PageDrawing;

namespace
{
constexpr float titleSize = 110.0f;
constexpr int chipHeight = 27;
constexpr int chipGap = 12;
constexpr int refreshHeight = 40;
constexpr int scrollBarThickness = 8;
constexpr int stackBottomPadding = 24;

// Downloads and Updates, and Settings and Support, show each other as chips; every other page has
// none.
std::vector<hub::Page> siblingsOf (hub::Page page)
{
    using hub::Page;

    if (page == Page::Downloads || page == Page::Updates)
        return {Page::Downloads, Page::Updates};

    if (page == Page::Settings || page == Page::Support)
        return {Page::Settings, Page::Support};

    return {};
}
} // namespace

PageBase::PageBase (hub::HubModel& modelToUse, hub::Page pageToShow, bool withRefresh)
    : model (modelToUse)
    , page (pageToShow)
{
    for (auto sibling : siblingsOf (page))
    {
        auto chip = std::make_unique<ChipButton> (hub::pageWord (sibling));
        chip->setSelected (sibling == page);
        chip->onClick = [this, sibling]
        {
            // Clicking the chip of the page already shown does nothing.
            if (sibling != page)
                navigate (sibling);
        };
        addAndMakeVisible (*chip);
        chips.emplace_back (sibling, std::move (chip));
    }

    if (withRefresh)
    {
        refreshButton = std::make_unique<CanonButton> ("REFRESH", CanonButton::Kind::primary);
        refreshButton->onClick = [this] { model.refresh(); };
        addAndMakeVisible (*refreshButton);
        // The word and enabled state are set before the first layout.
        updateRefreshButton();
    }

    // Scrolling brings blocks that were left stale up to date.
    viewport.onVisibleAreaChanged = [this] { refreshStaleVisibleBlocks(); };
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    // false: content is a member of the page, so the viewport must not delete it.
    viewport.setViewedComponent (&content, false);
    addAndMakeVisible (viewport);

    model.addListener (this);
}

PageBase::~PageBase()
{
    model.removeListener (this);
    cancelPendingUpdate();
    // content is declared after the viewport and is destroyed before it; detaching it here leaves
    // the viewport no pointer to a dead component.
    viewport.setViewedComponent (nullptr, false);
}

juce::String PageBase::emptyText() const
{
    return hub::defaultEmptyText (hub::pageLoading (model));
}

juce::String PageBase::signature() const
{
    return hub::defaultPageSignature (model, pass);
}

juce::String PageBase::notice() const
{
    return hub::pageNotice (model.catalogMessage(), model.uninstallNotice(), model.notice(),
                            model.cacheNotice())
        .text;
}

bool PageBase::noticeIsAmber() const
{
    const auto shown = notice();
    // Amber only when the shown text equals the catalog message; an empty notice never counts.
    return shown.isNotEmpty() && shown == model.catalogMessage();
}

ChipButton* PageBase::findChip (hub::Page target)
{
    for (auto& [chipPage, chip] : chips)
        if (chipPage == target)
            return chip.get();

    return nullptr;
}

//==============================================================================
void PageBase::rebuild()
{
    // The pass is taken before signature() so the stored signature reads this pass. The placement
    // list is cleared before the children are removed and the owned blocks deleted, so no placed
    // pointer outlives its block.
    pass.take (model);
    pass.forgetFileStates(); // a page built afresh reads the disk afresh
    builtSignature = signature();
    blocks.clear();
    content.removeAllChildren();
    ownedBlocks.clear();

    build();
    ++rebuilds;
    juce::Logger::writeToLog ("[Page] " + juce::String (hub::pageWord (page)) + " built (" +
                              juce::String (getNumBlocks()) + " blocks)");
    // Layout runs after build() so the heights come from the new blocks.
    layoutBlocks();
    repaint();
}

void PageBase::addBlockOwned (std::unique_ptr<Block> block, int gap)
{
    // blocks keeps a pointer that does not own, with the gap; ownership moves to ownedBlocks once
    // the block is in content.
    blocks.push_back ({block.get(), gap});
    content.addAndMakeVisible (*block);
    ownedBlocks.add (block.release());
}

void PageBase::hubModelChanged()
{
    // Notifications come on the message thread; the REFRESH button follows at once, the rest is coalesced
    // into one posted update.
    if (juce::MessageManager::existsAndIsCurrentThread())
        updateRefreshButton();

    // Off the message thread the button waits for this posted update, which updates it as well.
    triggerAsyncUpdate();
}

void PageBase::handleAsyncUpdate()
{
    refreshFromModel();
}

void PageBase::refreshFromModel()
{
    updateRefreshButton();
    pass.take (model);

    if (signature() != builtSignature)
    {
        rebuild();
    }
    else
    {
        // Blocks out of sight are refreshed when they scroll into view: a long list costs what shows.
        for (auto& placed : blocks)
        {
            // Every stale flag is worked out again: a block in sight is refreshed now, and one out
            // of sight waits for refreshStaleVisibleBlocks.
            placed.stale = ! isInSight (*placed.block);

            if (! placed.stale)
                placed.block->refresh();
        }

        ++refreshes; // the blocks keep their heights: no layout needed
    }

    // A changed notice or subtitle moves stackTop, so the frame is laid out again; only the header
    // band above the stack is repainted here.
    resized();
    repaint (0, 0, getWidth(), stackTop());
}

bool PageBase::isInSight (const Block& block) const
{
    // Block bounds and the view area are both in content coordinates, so they compare directly.
    return block.getBounds().intersects (viewport.getViewArea());
}

void PageBase::refreshStaleVisibleBlocks()
{
    for (auto& placed : blocks)
    {
        if (placed.stale && isInSight (*placed.block))
        {
            placed.stale = false;
            placed.block->refresh();
        }
    }
}

void PageBase::updateRefreshButton()
{
    if (refreshButton == nullptr)
        return;

    const auto loading = hub::pageLoading (model);
    const juce::String text = loading ? "REFRESHING..." : "REFRESH";

    // REFRESHING... is wider than REFRESH and the button is right-aligned at its preferred width,
    // so the page lays out again only when the word changes.
    if (refreshButton->getButtonText() != text)
    {
        refreshButton->setButtonText (text);
        resized();
    }

    refreshButton->setEnabled (! loading);
}

//==============================================================================
int PageBase::stackHeightAt (int width) const
{
    int height = 0;

    // The gaps plus each block's height at that width.
    for (const auto& placed : blocks)
        height += placed.gap + placed.block->heightFor (width);

    return height;
}

void PageBase::layoutBlocks()
{
    const auto viewHeight = viewport.getHeight();
    auto width = viewport.getWidth();

    // With more blocks than fit, the scroll bar takes its thickness from the blocks' width.
    if (stackHeightAt (width) + stackBottomPadding > viewHeight)
        width = juce::jmax (0, width - scrollBarThickness);

    int y = 0;

    for (const auto& placed : blocks)
    {
        y += placed.gap;
        const auto height = placed.block->heightFor (width);
        placed.block->setBounds (0, y, width, height);
        y += height;
    }

    // content is never shorter than the viewport.
    content.setSize (width, juce::jmax (y + stackBottomPadding, viewHeight));
}

void PageBase::resized()
{
    auto x = margin;

    for (auto& [chipPage, chip] : chips)
    {
        // Chips run left to right from the margin, 12 apart, moved down by a subtitle.
        chip->setBounds (x, chipsY + headerShift(), chip->preferredWidth(), chipHeight);
        x += chip->getWidth() + chipGap;
    }

    if (refreshButton != nullptr)
    {
        const auto width = refreshButton->preferredWidth();
        refreshButton->setBounds (getWidth() - margin - width, refreshY + headerShift(), width,
                                  refreshHeight);
    }

    const auto top = stackTop();
    const juce::Rectangle<int> stack (margin, top, juce::jmax (0, getWidth() - 2 * margin),
                                      juce::jmax (0, getHeight() - top));

    // The stack is laid out again only when its bounds change, so a refresh that leaves the header
    // alone does not measure every block again.
    if (viewport.getBounds() != stack)
    {
        viewport.setBounds (stack);
        layoutBlocks();
    }
}

//==============================================================================
void PageBase::paint (juce::Graphics& g)
{
    paintHeader (g);

    if (blocks.empty())
    {
        // With no blocks, the empty text is centred 32 pixels below the top of the stack.
        const auto y = stackTop() + 32;
        drawLine (g, emptyText(), mono (11.0f, 0.8f), OmbrixLookAndFeel::currentPalette().textDim,
                  {margin, y, juce::jmax (0, getWidth() - 2 * margin), 20}, juce::Justification::centred);
    }
}

void PageBase::paintHeader (juce::Graphics& g)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();
    const auto width = juce::jmax (0, getWidth() - 2 * margin);

    // The eyebrow line: "// WORD", the status word after it, the section tabs at the right.
    const auto eyebrowFont = mono (10.0f, 2.0f);
    const auto eyebrowText = "// " + eyebrow();
    const auto eyebrowWidth = textWidth (eyebrowFont, eyebrowText);
    drawLine (g, eyebrowText, eyebrowFont, palette.accent, {margin, eyebrowY, width, 13});

    const auto tabs = sectionTabs();
    const auto tabsFont = mono (9.0f, 1.44f);
    // The tabs take their measured width plus 2, at most half the width; the status word gets what
    // is left between the eyebrow and 24 pixels before the tabs.
    const auto tabsWidth = tabs.isEmpty() ? 0 : juce::jmin (width / 2, textWidth (tabsFont, tabs) + 2);
    const auto statusX = margin + eyebrowWidth + 12;
    drawLine (g, statusWord(), eyebrowFont, statusColour(),
              {statusX, eyebrowY, juce::jmax (0, margin + width - tabsWidth - 24 - statusX), 13});
    drawLine (g, tabs, tabsFont, palette.textDim, {margin + width - tabsWidth, eyebrowY, tabsWidth, 13},
              juce::Justification::centredRight);

    // The display title, fitted to the width, never below the large-heading floor.
    const auto heading = title();
    const auto size = DisplayWords::fitSize (heading, titleSize, (float) width, true);
    g.setColour (juce::Colours::white);
    DisplayWords::draw (
        g, heading,
        {(float) margin, (float) titleY, (float) width, OmbrixFontCache::displayLineHeight (size)}, size);

    const auto shift = headerShift();
    // The subtitle moves down by half the shift while the facts, rule and notice move by all of
    // it, so it gets a row of its own.
    drawLine (g, subtitle(), mono (10.0f, 1.2f), palette.textDim, {margin, subtitleY + shift / 2, width, 14});

    paintFacts (g, width, factsY + shift);

    g.setColour (palette.raised);
    g.fillRect (margin, ruleY + shift, width, 1);

    const auto line = notice();

    if (line.isNotEmpty())
        drawLine (g, "// " + line.toUpperCase(), mono (10.0f, 0.8f), noticeIsAmber() ? amber : palette.accent,
                  {margin, noticeY + shift, width, 15});
}

void PageBase::paintFacts (juce::Graphics& g, int contentWidth, int top)
{
    std::vector<hub::PageFact> shown;

    // Facts with empty values are dropped before measuring, so they take no column.
    for (const auto& fact : facts())
        if (fact.second.isNotEmpty())
            shown.push_back (fact);

    if (shown.empty())
        return;

    const auto keyFont = mono (9.0f, 1.44f);
    const auto valueFont = mono (13.0f, 0.26f);
    constexpr int columnPadding = 24;
    std::vector<int> needs;

    for (const auto& [key, value] : shown)
        needs.push_back (juce::jmax (textWidth (keyFont, key), textWidth (valueFont, value)) + columnPadding);

    const auto widths = hub::factColumnWidths (needs, contentWidth);
    const auto palette = OmbrixLookAndFeel::currentPalette();
    auto x = margin;

    for (size_t i = 0; i < shown.size(); ++i)
    {
        const auto textArea = juce::jmax (0, widths[i] - columnPadding);
        drawLine (g, shown[i].first, keyFont, palette.textDim, {x, top, textArea, 11});
        // The value sits 19 pixels below the top of the key (11 high plus an 8 gap).
        drawLine (g, shown[i].second, valueFont, factValue, {x, top + 11 + 8, textArea, 16});
        x += widths[i];
    }
}

//==============================================================================
UpcomingPage::UpcomingPage (hub::HubModel& modelToUse, hub::Page pageToShow)
    : PageBase (modelToUse, pageToShow, true)
{
    // This class has no build(), so the stack stays empty and paint draws emptyText; calling
    // rebuild here, after PageBase is built, makes the overrides dispatch to this class.
    rebuild();
}

juce::String UpcomingPage::subtitle() const
{
    // Only the Samples page gets a subtitle, which moves its header rows down by subtitleRoom.
    return getPage() == hub::Page::Samples ? "YOUR SAMPLE PACKS WILL BE BROWSABLE HERE" : "";
}
