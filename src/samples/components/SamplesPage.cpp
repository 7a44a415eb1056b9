/*
 * Builds the samples page's widgets around a SamplesPageState and keeps them in step with it.
 * Search text, chips, sort, title menu, table rows and keys are handed to the state, and the
 * state's onRebuilt callback runs viewRebuilt, which copies the new view into the widgets and lays
 * them out again. The constructor wires the state's file access to the SamplesHub's service and
 * synced copies, and its desktop actions to the platform launcher, the clipboard, external drag
 * and a save dialog. Player and hub-model notices are merged into one async update, while
 * samples-model changes rebuild at once. One timer repaints visible rows while the state asks for
 * it; the other requests waveform peaks once scrolling or layout has settled.
 */
#include "samples/components/SamplesPage.h"

#include "core/FolderJoin.h"
#include "platform/Platform.h"
#include "platform/PlatformTexts.h"
#include "samples/SampleLibrary.h"
#include "samples/components/SamplesPageDrawing.h"
#include "ui/DisplayWords.h"
#include "ui/OmbrixFontCache.h"
#include "ui/OmbrixLookAndFeel.h"

#include <utility>

namespace hub::samples
{
using namespace pagedraw;

//==============================================================================
SamplesPage::SamplesPage (hub::HubModel& hubModelToUse, SamplesHub& samples)
    : hubModel (hubModelToUse)
    , shownCatalogueNotice (hubModelToUse.catalogMessage())
    , hub (samples)
    , state (samples.model(), samples.favourites(), samples.player(),
             PageFiles{[&samples] (const Row& row, SampleService::Completion done)
                       { samples.service().getSample (row, std::move (done)); },
                       [&samples] (const Row& row)
                       { return samples.service().fetchState (row.pack, row.file); },
                       [&samples] (const Row& row) { samples.service().clearFailure (row.pack, row.file); },
                       {},
                       {},
                       [&samples] (const Row& row)
                       {
                           // Reports true only for an archive file whose heard copy already exists
                           // as a file in the service's previews folder; every other row reports
                           // false.
                           return row.isArchiveFile() &&
                                  hub::fileInside (samples.service().previewsFolder(),
                                                   SampleService::heardCopyName (row.pack, row.file))
                                      .existsAsFile();
                       },
                       [&samples] (const juce::File& source, const sync::Adjustment& adjustment)
                       { return samples.syncedCopies().findCopy (source, adjustment); },
                       [&samples] (const juce::File& source, const sync::Adjustment& adjustment,
                                   SyncedCopies::Completion done)
                       { samples.syncedCopies().requestCopy (source, adjustment, std::move (done)); }},
             PageDesktop{}, hubModelToUse.catalogMessage())
    , dock (state, samples)
{
    // Opaque because paint fills the whole page with the background colour before drawing anything
    // else.
    setOpaque (true);
    // The page takes focus so that space, the arrow keys, Escape and 't' reach keyPressed.
    setWantsKeyboardFocus (true);
    // The page listens to its own keys through its KeyListener side, so both keyPressed overloads
    // lead to the same handler.
    addKeyListener (this);

    state.revealFileText = hub::platform::platformTexts().revealFileItem;
    // The state was built with an empty desktop; the real one is set here, after construction,
    // because two of its actions call back into this page.
    PageDesktop desktop;
    desktop.revealFile = [] (const juce::File& file)
    {
        // When the platform offers no launcher, revealing a file does nothing.
        if (auto launcher = hub::platform::services().launcher)
            launcher->revealFile (file);
    };
    desktop.openFolder = [] (const juce::File& folder)
    {
        // As with reveal, a missing launcher makes this a no-op.
        if (auto launcher = hub::platform::services().launcher)
            launcher->openFolder (folder);
    };
    desktop.copyText = [] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); };
    // External drags go through dragLibraryFile, which ignores a file that no longer exists.
    desktop.startExternalDrag = [this] (const juce::File& file) { dragLibraryFile (file); };
    desktop.saveCopyAs = [this] (const juce::File& file) { saveCopyAs (file); };
    state.setDesktop (std::move (desktop));

    // The cast selects the SampleTable::Owner base; it is a private base, so the conversion is
    // only possible inside this class.
    table = std::make_unique<SampleTable> (static_cast<SampleTable::Owner&> (*this), state, hub);
    // The viewport does not own the table; the unique_ptr does. Because tableView is declared
    // after table, it is destroyed first and never holds a dangling pointer. The rail and card
    // viewports follow the same order.
    tableView.setViewedComponent (table.get(), false);
    // Only a vertical scroll bar is shown, since layoutTable sizes the table to the viewport
    // width.
    tableView.setScrollBarsShown (true, false);
    tableView.setScrollBarThickness (8);
    tableView.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId,
                                                palette().outline.brighter (0.3f));
    // Each scroll or resize restarts the one-shot peaks timer, so peaks are requested only after
    // the view has been still for peaksDelayMs.
    tableView.onVisibleAreaChanged = [this] { peaksTimer.startTimer (pagerules::peaksDelayMs); };
    addAndMakeVisible (tableView);

    search = std::make_unique<SearchField>();
    // Every edit goes straight to the browser's search; viewRebuilt later writes the text back
    // only when the two differ.
    search->editor.onTextChange = [this] { state.browser().setSearch (search->editor.getText()); };
    search->editor.onEscape = [this] { return state.escape(); };
    // The editor's keys also reach this page's KeyListener overload with the editor as origin, so
    // Escape is handled there while other keys stay with the editor.
    search->editor.addKeyListener (this);
    addAndMakeVisible (*search);

    sort = std::make_unique<SortControl>();
    sort->onClick = [this] { showSortMenu(); };
    addAndMakeVisible (*sort);

    band = std::make_unique<FilterBand>();
    // Chip bounds arrive in the band's coordinates; shifting them by the band's position gives
    // page coordinates, which placePanel uses with getLocalBounds.
    band->onChip = [this] (int index, juce::Rectangle<int> chipBounds)
    { state.pressChip (index, chipBounds.translated (band->getX(), band->getY())); };
    band->onMore = [this] (int firstHidden, juce::Rectangle<int> moreBounds)
    { showHiddenChips (firstHidden, moreBounds.translated (band->getX(), band->getY())); };
    addAndMakeVisible (*band);

    rail = std::make_unique<SamplesRail> (state);
    // Opening a pack switches the browser and also asks the model to load that pack's samples.
    rail->onOpenPack = [this] (const juce::String& id)
    {
        state.browser().openPack (id);
        hub.model().loadPackSamples (id);
    };
    railView.setViewedComponent (rail.get(), false);
    railView.setScrollBarsShown (true, false);
    railView.setScrollBarThickness (6);
    railView.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, palette().outline);
    // Added hidden; resized shows it only when the layout gives the rail a non-empty area.
    addChildComponent (railView);

    cards = std::make_unique<CardGrid> (state, hubModel.artwork());
    // A card with a pack id opens that pack; otherwise a positive browseCategory chooses a
    // category; a card with neither does nothing.
    cards->onCard = [this] (const Card& card)
    {
        if (card.packId.isNotEmpty())
        {
            state.browser().openPack (card.packId);
            hub.model().loadPackSamples (card.packId);
        }
        else if (card.browseCategory > 0)
            state.browser().chooseCategory (card.browseCategory);
    };
    cardView.setViewedComponent (cards.get(), false);
    cardView.setScrollBarsShown (true, false);
    cardView.setScrollBarThickness (8);
    cardView.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId,
                                               palette().outline.brighter (0.3f));
    addChildComponent (cardView);

    tabs = std::make_unique<SampleTabList> (state);
    addAndMakeVisible (*tabs);

    refreshButton.onClick = [this] { state.refresh(); };
    folderButton.onClick = [this] { state.openPackFolder(); };
    addAndMakeVisible (refreshButton);
    // Stays hidden until a rebuilt view sets openFolderShown.
    addChildComponent (folderButton);
    addChildComponent (dock);

    repaintTimer.tick = [this] { repaintTick(); };
    peaksTimer.tick = [this]
    {
        // Stopped first, so each burst of scrolling leads to exactly one request.
        peaksTimer.stopTimer();
        requestVisiblePeaks();
    };

    // Set before the first rebuild so that rebuild already fills the widgets.
    state.onRebuilt = [this] { viewRebuilt(); };
    // Listeners are registered only after every widget exists, because their callbacks touch the
    // table, dock and search field.
    hub.model().addListener (this);
    hub.player().addListener (this);
    hubModel.addListener (this);

    state.rebuild();
    hub.model().refresh (false);
}

SamplesPage::~SamplesPage()
{
    // A queued handleAsyncUpdate must not run on a half-destroyed page, and the state must no
    // longer call viewRebuilt. Listeners are then removed in the reverse order they were added.
    cancelPendingUpdate();
    state.onRebuilt = nullptr;
    hubModel.removeListener (this);
    hub.player().removeListener (this);
    hub.model().removeListener (this);

    // Leaving the page ends the sound and releases the audio device until the next play.
    hub.player().close();
}

juce::TextEditor& SamplesPage::getSearchEditor()
{
    // The search field is created in the constructor, so this reference is valid for the page's
    // lifetime.
    return search->editor;
}

juce::Component* SamplesPage::getPanel()
{
    // Null while no filter panel is open.
    return panel.get();
}

ChipButton* SamplesPage::getChip (int index)
{
    return band->chip (index);
}

ChipButton& SamplesPage::getMoreChip()
{
    return band->moreChip();
}

juce::Rectangle<int> SamplesPage::rowBounds (int index) const
{
    // Rows have a fixed height, so row i starts at i * rowHeight inside the table; with rowHeight
    // 30, row 3 spans y 90 to 120.
    const auto inTable =
        juce::Rectangle<int> (0, index * pagerules::rowHeight, table->getWidth(), pagerules::rowHeight);
    // The viewport's origin is added and its vertical scroll subtracted, so a scrolled-away row
    // can come out with a y above the viewport.
    return inTable.translated (tableView.getX() - tableView.getViewPositionY() * 0,
                               tableView.getY() - tableView.getViewPositionY());
}

//==============================================================================
void SamplesPage::samplesModelChanged()
{
    // Rebuilt at once, not posted: the table holds pointers into the model's rows, which a change may
    // have replaced.
    state.rebuild();
}

void SamplesPage::playerChanged()
{
    // Told on every tick while playing; the dock and the playing row follow once per burst.
    playerMoved = true;
    // Only the flag is set here; handleAsyncUpdate reads it, so many player ticks before the
    // message loop runs turn into one dock refresh.
    triggerAsyncUpdate();
}

void SamplesPage::showPlayerState()
{
    dock.refresh();
    startRepaintTimerIfNeeded();

    // The layout depends on whether the dock is shown, so a full resized runs only when its
    // visibility has to change.
    const auto shouldShow = state.dockShown();
    if (dock.isVisible() != shouldShow)
        resized();

    // Only the visible part of the table is repainted, so the playing row's marker follows without
    // redrawing off-screen rows.
    table->repaint (tableView.getViewArea());
}

void SamplesPage::hubModelChanged()
{
    // May arrive from a worker, and arrives ten times a second while any download runs: the notices are
    // coalesced into one look on the message thread.
    triggerAsyncUpdate();
}

void SamplesPage::handleAsyncUpdate()
{
    // std::exchange reads and clears the flag in one step, so an update caused only by the hub
    // model skips the player work.
    if (std::exchange (playerMoved, false))
        showPlayerState();

    // Runs on every update; it returns at once while the catalogue message is unchanged.
    showCatalogueNotice();
}

void SamplesPage::showCatalogueNotice()
{
    // Of the hub model this page shows only the catalogue message; anything else is no reason to rebuild
    // a view of a hundred thousand rows.
    const auto notice = hubModel.catalogMessage();

    if (notice == shownCatalogueNotice)
        return;

    // Stored before the rebuild, so a later notice with the same text is ignored.
    shownCatalogueNotice = notice;
    state.setCatalogueNotice (notice);
    state.rebuild();
}

void SamplesPage::viewRebuilt()
{
    const auto& view = state.view();

    // The text is written back only when it differs, and with notification off, so onTextChange
    // does not feed the same search back into the browser.
    if (search->editor.getText() != state.browser().state().search)
        search->editor.setText (state.browser().state().search, false);

    search->setPlaceholder (view.searchPlaceholder);
    const auto sorts = state.sortMenu();
    // The label is taken from the entry one place after the sort key, so key 0 reads entry 1 of
    // the sort menu.
    sort->label = sorts[(size_t) state.browser().state().sortKey + 1].text;
    sort->repaint();
    band->setChips (view.chips);

    // While a refresh is running the button shows the busy text and cannot be pressed again.
    refreshButton.setButtonText (view.refreshBusy ? "REFRESHING..." : "REFRESH");
    refreshButton.setEnabled (! view.refreshBusy);
    folderButton.setVisible (view.openFolderShown);

    // The panel is updated before resized, so resized places the panel that is current now.
    updatePanel();
    resized();
    dock.refresh();
    startRepaintTimerIfNeeded();
    repaint();
}

void SamplesPage::updatePanel()
{
    const auto kind = state.openPanel();

    // With no panel wanted, any existing one is removed and destroyed.
    if (kind == browse::noPanel)
    {
        if (panel != nullptr)
        {
            removeChildComponent (panel.get());
            panel.reset();
        }
        return;
    }

    // A panel is recreated only when its kind changes; the same kind keeps its widget and is just
    // placed and refreshed again.
    if (panel == nullptr || panel->getKind() != kind)
    {
        if (panel != nullptr)
            removeChildComponent (panel.get());

        panel = makeFilterPanel (state, kind);
        addAndMakeVisible (*panel);
    }

    panel->setBounds (pagerules::placePanel (kind, state.panelChip(), getLocalBounds()));
    panel->refresh();
    // Brought to the front so the panel stays above the table and cards it overlaps.
    panel->toFront (false);
}

int SamplesPage::leftColumnWidth() const
{
    // The rail width is used only when verticalTabs allows it for this width and pack state;
    // otherwise the left column is 0 wide.
    return pagerules::verticalTabs (getWidth(), state.view().packOpen) ? pagerules::railWidth : 0;
}

juce::Rectangle<int> SamplesPage::titleArea() const
{
    // Computed with the dock hidden, matching the layout paint uses for the title.
    return pagerules::pageLayout (getWidth(), getHeight(), state.view().packOpen, state.view().tableShown,
                                  false)
        .title;
}

juce::Rectangle<int> SamplesPage::tableHeaderArea() const
{
    // Always computed as if the table were shown, so mouseDown must check tableShown before
    // trusting this area.
    return pagerules::pageLayout (getWidth(), getHeight(), state.view().packOpen, true, false).tableHeader;
}

void SamplesPage::resized()
{
    const auto& view = state.view();
    const auto w = getWidth();
    const auto dockShown = state.dockShown();
    // This is the only layout that includes the dock; paint and the area helpers compute theirs
    // with it hidden.
    const auto l = pagerules::pageLayout (w, getHeight(), view.packOpen, view.tableShown, dockShown);

    dock.setVisible (dockShown);
    // The dock always gets dockHeight, whatever height the layout slot has.
    dock.setBounds (l.dock.withHeight (pagerules::dockHeight));

    // With a left column the tabs are its menu; without one, a row above the title.
    const auto tabsInColumn = l.leftColumn > 0;
    // The tabs follow the layout: vertical in the left menu when the layout gives a left column,
    // otherwise a horizontal row.
    tabs->setOrientation (tabsInColumn ? SampleTabList::Orientation::vertical
                                       : SampleTabList::Orientation::horizontal);
    tabs->setBounds (tabsInColumn ? l.menu : l.tabRow);

    railView.setVisible (! l.rail.isEmpty());
    railView.setBounds (l.rail);
    // Sized in two steps: first the width with a placeholder height of 10, so layoutHeight can
    // measure at that width, then the real height. A 200 px rail gives the content 192 px.
    rail->setSize (juce::jmax (1, l.rail.getWidth() - 8), 10);
    rail->setSize (rail->getWidth(), rail->layoutHeight());

    // Buttons are placed right to left from the right margin, skipping hidden ones, with 8 px
    // between them; a 100 px refresh button ends at w - margin and the folder button ends 8 px to
    // its left.
    auto buttonX = w - margin;
    for (auto* b : {&refreshButton, &folderButton})
    {
        if (! b->isVisible())
            continue;
        const auto bw = b->preferredWidth();
        buttonX -= bw;
        b->setBounds (buttonX, l.actionsY, bw, controlsHeight);
        buttonX -= 8;
    }

    search->setBounds (l.search);
    sort->setBounds (l.sort);
    band->setBounds (l.band);
    band->setVisible (view.tableShown);
    sort->setVisible (view.tableShown);

    tableView.setVisible (view.tableShown);
    cardView.setVisible (! view.tableShown);

    // Only one of the table and the card grid is laid out, matching the visibility set just above.
    if (view.tableShown)
    {
        tableView.setBounds (l.table);
        layoutTable();
    }
    else
    {
        cardView.setBounds (l.cards);
        // The same two-step sizing as the rail, measured at the card width.
        cards->setSize (juce::jmax (1, l.cards.getWidth() - 12), 10);
        cards->setSize (cards->getWidth(), cards->layoutHeight (cards->getWidth()));
        cards->repaint();
    }

    // An open panel is placed again on every resize so it stays against its chip.
    if (panel != nullptr)
        panel->setBounds (pagerules::placePanel (panel->getKind(), state.panelChip(), getLocalBounds()));

    rail->repaint();
}

void SamplesPage::layoutTable()
{
    // The width leaves room for the scroll bar and is never below 1.
    const auto width = juce::jmax (1, tableView.getWidth() - tableView.getScrollBarThickness());
    table->setColumns (pagerules::tableColumns (width, state.view().packOpen));
    // The table is as tall as all its rows; 1000 rows at rowHeight 30 make it 30000 px, and the
    // viewport scrolls over it.
    table->setSize (width, (int) state.view().rows.size() * pagerules::rowHeight);
    table->repaint();
    // A new layout changes the visible rows, so the peaks request is rescheduled.
    peaksTimer.startTimer (pagerules::peaksDelayMs);
}

std::pair<int, int> SamplesPage::visibleRange() const
{
    // The range is half-open, as the loop in requestVisiblePeaks uses it.
    return pagerules::visibleRowRange (tableView.getViewPositionY(), tableView.getHeight(),
                                       (int) state.view().rows.size());
}

void SamplesPage::requestVisiblePeaks()
{
    const auto range = visibleRange();
    // Peak results come back later, so each callback checks through a SafePointer that the page
    // still exists.
    juce::Component::SafePointer<SamplesPage> safe (this);

    // An index with no row is skipped.
    for (int i = range.first; i < range.second; ++i)
        if (const auto* row = state.rowAt (i))
            hub.peaks().requestPeaks (*row,
                                      [safe]
                                      {
                                          if (safe != nullptr)
                                          {
                                              safe->table->repaint();
                                              safe->dock.refresh();
                                          }
                                      });
}

void SamplesPage::startRepaintTimerIfNeeded()
{
    // A running timer is left alone, and a new one starts only when the state says visible rows
    // need repainting.
    if (! repaintTimer.isTimerRunning() && state.needsRepaint (visibleRange()))
        repaintTimer.startTimer (pagerules::repaintIntervalMs);
}

void SamplesPage::repaintTick()
{
    table->repaint (tableView.getViewArea());
    dock.refresh();

    // The timer stops itself once no visible row needs it; startRepaintTimerIfNeeded starts it
    // again.
    if (! state.needsRepaint (visibleRange()))
        repaintTimer.stopTimer();
}

//==============================================================================
void SamplesPage::paint (juce::Graphics& g)
{
    const auto& view = state.view();
    g.fillAll (palette().background);

    const auto l = pagerules::pageLayout (getWidth(), getHeight(), view.packOpen, view.tableShown, false);

    // Drawn first so the title and status paint over the tinted column.
    paintLeftColumn (g);
    paintTitle (g, view, l);
    paintStatus (g, view, l);

    if (view.notice.isNotEmpty())
    {
        g.setColour (amber);
        drawSpaced (g, view.notice, l.notice, 10.0f, 1.2f);
    }

    g.setColour (palette().outline);
    // A 1 px rule just above the header, as wide as the eyebrow.
    g.fillRect (l.eyebrow.getX(), l.header - 1, l.eyebrow.getWidth(), 1);
    paintStats (g, view, l);

    // The card grid paints itself; the page adds the column header and the empty message only for
    // the table.
    if (! view.tableShown)
        return;

    paintTableHeader (g);

    // With no rows, a headline and a line are drawn where the rows would be.
    if (view.rows.empty())
        paintEmptyTable (g, view);
}

void SamplesPage::paintLeftColumn (juce::Graphics& g)
{
    const auto left = leftColumnWidth();

    if (left <= 0)
        return;

    // The column is tinted with a 1 px outline on its right edge.
    g.setColour (palette().sunken.withAlpha (0.6f));
    g.fillRect (0, 0, left, getHeight());
    g.setColour (palette().outline);
    g.fillRect (left - 1, 0, 1, getHeight());
}

void SamplesPage::paintTitle (juce::Graphics& g, const PageView& view, const pagerules::PageLayout& l)
{
    g.setColour (cyan);
    drawSpaced (g, "// " + view.eyebrow, l.eyebrow, 10.0f, 2.0f);

    const auto titleBox = l.title;
    // The title is fitted up to 38 px when compact or 52 px otherwise, into its box minus 30 px,
    // which leaves room for the chevron.
    const auto size = DisplayWords::fitSize (view.title, l.compact ? 38.0f : 52.0f,
                                             (float) titleBox.getWidth() - 30.0f, false);
    g.setColour (juce::Colours::white);
    DisplayWords::draw (g, view.title, titleBox.toFloat(), size);

    if (view.titleMenu)
    {
        const auto tw = DisplayWords::measure (view.title, size);
        // The chevron sits 16 px past the end of the title text, at 0.4 of the font size down, as
        // a V 12 px wide and 6 px tall.
        const auto cx = (float) titleBox.getX() + tw + 16.0f, cy = (float) titleBox.getY() + size * 0.4f;
        juce::Path chevron;
        chevron.startNewSubPath (cx - 6.0f, cy - 3.0f);
        chevron.lineTo (cx, cy + 3.0f);
        chevron.lineTo (cx + 6.0f, cy - 3.0f);
        g.setColour (cyan);
        g.strokePath (chevron, juce::PathStrokeType (2.0f));
    }

    // A short page leaves the subtitle out: the pack's categories are in the rail, the packs on BROWSE.
    if (! l.subtitle.isEmpty())
    {
        g.setColour (palette().textDim);
        g.setFont (OmbrixFontCache::getInstance()->font (0, 12.5f));
        g.drawText (view.subtitle, l.subtitle, juce::Justification::centredLeft, true);
    }
}

void SamplesPage::paintStatus (juce::Graphics& g, const PageView& view, const pagerules::PageLayout& l)
{
    const auto x0 = l.eyebrow.getX();
    const auto width = l.eyebrow.getWidth();
    const auto y = l.status.getY();
    // The pill is as wide as the measured status text plus 20 px and 22 px tall, with the text
    // inset 10 px.
    const auto statusW = spacedTextWidth (mono (10.0f, 1.6f), view.status, 1.6f);

    g.setColour (toneColour (view.statusTone).withAlpha (0.14f));
    g.fillRect ((float) x0, (float) y, (float) statusW + 20.0f, 22.0f);
    g.setColour (toneColour (view.statusTone));
    drawSpaced (g, view.status, {x0 + 10, y, statusW + 4, 22}, 10.0f, 1.6f);

    // The pack line is left out when it repeats the status. It starts 34 px past the text width,
    // 14 px beyond the pill's right edge.
    if (view.packLine.isNotEmpty() && view.packLine != view.status)
    {
        g.setColour (palette().textDim);
        drawSpaced (g, view.packLine, {x0 + statusW + 34, y, width - statusW - 34, 22}, 10.0f, 1.4f);
    }
}

void SamplesPage::paintStats (juce::Graphics& g, const PageView& view, const pagerules::PageLayout& l)
{
    // The stats strip, where the page is tall enough to give it room.
    if (l.stats.isEmpty())
        return;

    const auto x0 = l.eyebrow.getX();
    const auto right = x0 + l.eyebrow.getWidth();
    int sx = x0;

    for (const auto& [label, value] : view.stats)
    {
        // Each stat is as wide as the wider of its label and its value.
        const auto vw = juce::jmax (spacedTextWidth (mono (9.0f, 1.6f), label, 1.6f),
                                    spacedTextWidth (mono (13.0f, 1.0f), value, 1.0f));

        // A stat is shown whole or not at all.
        if (sx + vw > right)
            break;

        g.setColour (palette().textMuted);
        drawSpaced (g, label, {sx, l.header + 10, vw + 4, 12}, 9.0f, 1.6f);
        g.setColour (palette().text);
        drawSpaced (g, value, {sx, l.header + 26, vw + 4, 18}, 13.0f, 1.0f);
        // Stats are 40 px apart.
        sx += vw + 40;
    }
}

void SamplesPage::paintTableHeader (juce::Graphics& g)
{
    const auto headerArea = tableHeaderArea();
    g.setColour (palette().outline);
    g.fillRect (headerArea.getX(), headerArea.getBottom() - 1, headerArea.getWidth(), 1);
    const auto& b = state.browser().state();

    for (const auto& c : table->getColumns())
    {
        auto label = c.label;
        const auto key = pagerules::sortKeyOfColumn (c.column);
        // A column with no sort key is never marked as sorted.
        const auto sorted = key.has_value() && *key == b.sortKey;

        // A direction marker, chosen by b.ascending, is appended to the sorted column's label.
        if (sorted)
            label += utf8 (b.ascending ? "  \xe2\x86\x91" : "  \xe2\x86\x93");

        g.setColour (sorted ? cyan : palette().textMuted);
        drawSpaced (g, label,
                    {headerArea.getX() + c.x + 10, headerArea.getY(), c.width - 10, headerArea.getHeight()},
                    9.0f, 1.6f);
    }
}

void SamplesPage::paintEmptyTable (juce::Graphics& g, const PageView& view)
{
    const auto area = tableView.getBounds().withHeight (juce::jmin (tableView.getHeight(), 200));
    g.setColour (palette().text);
    drawSpaced (g, view.emptyHeadline, area.withTrimmedTop (60).withHeight (20), 13.0f, 2.0f,
                juce::Justification::centred);
    g.setColour (palette().textDim);
    drawSpaced (g, view.emptyLine, area.withTrimmedTop (88).withHeight (16), 10.0f, 1.4f,
                juce::Justification::centred);
}

void SamplesPage::mouseDown (const juce::MouseEvent& e)
{
    // A click anywhere on the page first closes an open filter panel.
    if (state.openPanel() != browse::noPanel)
    {
        // The click is used up closing the panel and does nothing else.
        state.closePanel();
        return;
    }

    const auto pos = e.getEventRelativeTo (this).getPosition();

    if (state.view().titleMenu && titleArea().contains (pos))
    {
        showTitleMenu();
        return;
    }

    const auto headerArea = tableHeaderArea();
    if (state.view().tableShown && headerArea.contains (pos))
    {
        // The x position is measured from the header's left edge; a click on a column with no sort
        // key changes nothing.
        if (const auto column = pagerules::columnAt (table->getColumns(), pos.x - headerArea.getX()))
            if (const auto key = pagerules::sortKeyOfColumn (*column))
                state.browser().setSort (*key);
    }

    // Focus is taken so later keys reach keyPressed.
    grabKeyboardFocus();
}

bool SamplesPage::keyPressed (const juce::KeyPress& key)
{
    // Both overrides share one handler; here the origin is the page itself.
    return keyPressed (key, this);
}

bool SamplesPage::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    // Escape is handled from any origin, the search editor included.
    if (key == juce::KeyPress::escapeKey)
        return state.escape();

    // The search box keeps its own keys (a space is typed, not a play).
    if (origin == &search->editor)
        return false;

    // The old selection is kept so the view scrolls only when the selection really moved.
    const auto before = state.selectedRow();
    bool used = false;

    if (key == juce::KeyPress::spaceKey)
        used = state.keyPressed (PageKey::space);
    else if (key == juce::KeyPress::upKey)
        used = state.keyPressed (PageKey::up);
    else if (key == juce::KeyPress::downKey)
        used = state.keyPressed (PageKey::down);
    else if (key.getTextCharacter() == 't' || key.getTextCharacter() == 'T')
    {
        // Each press of 't' adds a tap at the high-resolution millisecond time, and the key is
        // always consumed.
        state.tapTempo (juce::Time::getMillisecondCounterHiRes());
        return true;
    }

    // Scrolls as little as needed to bring the selected row fully into view. With rowHeight 30,
    // view top 300 and height 600, row 30 (top 900, bottom 930) moves the view to 330.
    if (used && state.selectedRow() != before && state.selectedRow() >= 0)
    {
        const auto rowTop = state.selectedRow() * pagerules::rowHeight;
        const auto viewTop = tableView.getViewPositionY();

        if (rowTop < viewTop)
            tableView.setViewPosition (0, rowTop);
        else if (rowTop + pagerules::rowHeight > viewTop + tableView.getHeight())
            tableView.setViewPosition (0, rowTop + pagerules::rowHeight - tableView.getHeight());
    }

    // Repainted even when the key was not used, so the selection shown stays current.
    table->repaint();
    return used;
}

//==============================================================================
void SamplesPage::rowPressed (int index, const juce::MouseEvent& e)
{
    // A press on a row while a panel is open only closes the panel.
    if (state.openPanel() != browse::noPanel)
    {
        state.closePanel();
        return;
    }

    grabKeyboardFocus();
    // The state gets the column list so it can tell which part of the row the x position hits.
    state.clickRow (index, e.x, table->getColumns());

    double fraction = 0.0;
    const auto* row = state.rowAt (index);
    // A drag is armed only when the press lands on the select part of the row; any other part, or
    // a missing row, ends a pending drag.
    if (row != nullptr && pagerules::rowClickAt (table->getColumns(), e.x, isAudioRow (*row), fraction) ==
                              pagerules::RowClick::select)
        state.armDrag (index, e.getPosition());
    else
        state.endDrag();

    table->repaint();
}

void SamplesPage::rowDragged (const juce::MouseEvent& e)
{
    state.dragTo (e.getPosition());
}

void SamplesPage::rowReleased()
{
    state.endDrag();
}

void SamplesPage::rowMenuRequested (int index, juce::Rectangle<int> button)
{
    const auto entries = state.contextMenu (index);
    juce::PopupMenu popup;

    for (const auto& entry : entries)
    {
        // An entry with id 0 becomes a separator.
        if (entry.id == 0)
            popup.addSeparator();
        else
            popup.addItem (entry.id, entry.text);
    }

    const auto* row = state.rowAt (index);

    // For an index with no row, no menu is shown.
    if (row == nullptr)
        return;

    // The menu answers later; by then the list may have changed, so the row is found again by its id.
    const auto screen = table->localAreaToGlobal (button);
    // Taking focus first keeps the popup from closing itself at once.
    holdFocusForMenu();
    popup.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (screen),
                         [safe = juce::Component::SafePointer<SamplesPage> (this), rowId = row->id,
                          packId = row->pack] (int id)
                         {
                             // An id of 0 or below means the menu was dismissed without a choice.
                             if (safe == nullptr || id <= 0)
                                 return;

                             // If the row is no longer in the list, the choice is dropped.
                             if (const auto now = safe->state.indexOfRow (rowId, packId); now >= 0)
                                 safe->state.performMenu (now, id);
                         });
}

void SamplesPage::holdFocusForMenu()
{
    // A popup menu closes itself at once when no component of the program holds the keyboard focus
    // and the desktop has not told the program it is in front; taking the focus first, which also
    // asks the window system for it, keeps every click's menu open.
    grabKeyboardFocus();
}

void SamplesPage::showSortMenu()
{
    juce::PopupMenu popup;

    for (const auto& entry : state.sortMenu())
    {
        // Entries with negative ids become section headers.
        if (entry.id < 0)
            popup.addSectionHeader (entry.text);
        else
            popup.addItem (entry.id, entry.text);
    }

    holdFocusForMenu();
    popup.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (sort.get()),
                         [safe = juce::Component::SafePointer<SamplesPage> (this)] (int id)
                         {
                             // Only a real choice changes the sort, and only while the page still
                             // exists.
                             if (safe != nullptr && id > 0)
                                 safe->state.chooseSort (id);
                         });
}

void SamplesPage::showHiddenChips (int firstHidden, juce::Rectangle<int> moreBounds)
{
    juce::PopupMenu popup;

    for (const auto& entry : state.hiddenChipsMenu (firstHidden))
    {
        if (entry.id == 0)
            popup.addSeparator();
        else
            popup.addItem (entry.id, entry.text, true, entry.ticked);
    }

    // The bounds are converted to screen coordinates for the popup; the page-relative bounds go
    // back to the state with the choice.
    popup.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (moreBounds)),
                         [safe = juce::Component::SafePointer<SamplesPage> (this), moreBounds] (int id)
                         {
                             if (safe != nullptr && id > 0)
                                 safe->state.chooseHiddenChip (id, moreBounds);
                         });
}

void SamplesPage::showTitleMenu()
{
    juce::PopupMenu popup;

    for (const auto& entry : state.titleMenu())
    {
        if (entry.id == 0)
            popup.addSeparator();
        else
            popup.addItem (entry.id, entry.text, true, entry.ticked);
    }

    holdFocusForMenu();
    // The menu opens over the title area, converted to screen coordinates.
    popup.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (titleArea())),
                         [safe = juce::Component::SafePointer<SamplesPage> (this)] (int id)
                         {
                             if (safe != nullptr && id > 0)
                                 safe->state.chooseTitleMenu (id);
                         });
}

void SamplesPage::dragLibraryFile (const juce::File& file)
{
    // A file that is gone starts no drag.
    if (! file.existsAsFile())
        return;

    // A copy, never a move: the library keeps its file whatever the drop target does.
    juce::DragAndDropContainer::performExternalDragDropOfFiles (
        {pagerules::externalDragItem (file, platform::platformTexts().dragsFilesAsUris)}, false, table.get());
}

void SamplesPage::saveCopyAs (const juce::File& copy)
{
    // The chooser stays alive while it is open; a second save replaces the first.
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    // The suggested name is placed in the user's music folder; if that gives an empty File, the
    // chooser starts at the music folder itself.
    const auto suggested = hub::fileInside (music, SyncedCopies::savedName (copy));
    // The member keeps the asynchronous chooser alive; assigning a new one ends any earlier
    // dialog.
    saveChooser = std::make_unique<juce::FileChooser> (
        "Save synced copy", suggested != juce::File() ? suggested : music, "*.wav");
    saveChooser->launchAsync (
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
            juce::FileBrowserComponent::warnAboutOverwriting,
        [copy] (const juce::FileChooser& chooser)
        {
            const auto target = chooser.getResult();

            // A cancelled dialog gives an empty File and does nothing; a failed copy is only
            // logged.
            if (target != juce::File() && ! copy.copyFileTo (target))
                juce::Logger::writeToLog ("[Synced] kopya kaydedilemedi: " + target.getFullPathName());
        });
}
} // namespace hub::samples
