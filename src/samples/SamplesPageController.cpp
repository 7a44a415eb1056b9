/*
 * SamplesPageState turns the page's input (keys, row clicks, drags, context, sort, title and chip
 * menus) into calls on the model, the browse state, the player and the favourites, and calls
 * rebuild after each change that alters what is shown. File and desktop work goes through the
 * optional PageFiles and PageDesktop callbacks; where one is null the action does nothing or falls
 * back to the sample library's own rules. Callbacks that arrive later hold a weak handle from
 * alive and return at once if the state is gone by then. SYNC renders are tracked by row key in
 * syncing, so each row renders at most once at a time, and the song lives in the player and is
 * written to the sync preferences whenever it changes.
 */
#include "samples/SamplesPageState.h"

#include "samples/Player.h"
#include "samples/SampleLibrary.h"
#include "samples/SamplesPageText.h"
#include "samples/SyncPrefs.h"

#include <algorithm>

namespace hub::samples
{
using namespace pagetext;

namespace
{
// Only rows whose file is classed as audio can be toggled, seeked or given a synced copy; the
// class comes from the row's file path alone.
bool isAudio (const Row& row)
{
    return fileKind (row.file) == audioFile;
}
} // namespace

//==============================================================================
SamplesPageState::SamplesPageState (SamplesModel& modelToUse, Favourites& favouritesToUse,
                                    Player& playerToUse, PageFiles filesToUse, PageDesktop desktopToUse,
                                    juce::String catalogueNotice)
    : model (modelToUse)
    , favourites (favouritesToUse)
    , player (playerToUse)
    , files (std::move (filesToUse))
    , desktop (std::move (desktopToUse))
    , notice (std::move (catalogueNotice))
    , browse (modelToUse, favouritesToUse, [this] (const Row& row) { return inLibrary (row); })
{
    revealFileText = "SHOW IN FILE MANAGER";
    // Any change to filters, sort or open pack rebuilds the view; the player starts with the song
    // last written to the sync preferences.
    browse.onChanged = [this] { rebuild(); };
    player.setSong (sync::readSong());
}

// An injected libraryFileExists decides on its own; otherwise only a row that belongs to the
// archive and whose library file exists counts, so a row outside the archive is never in the
// library.
bool SamplesPageState::inLibrary (const Row& row) const
{
    if (files.libraryFileExists != nullptr)
        return files.libraryFileExists (row);

    return row.isArchiveFile() && library::libraryFileOf (row).existsAsFile();
}

// Files can be fetched when no pack is open, or when the open pack has any status other than IN
// STORE.
bool SamplesPageState::filesAvailableNow() const
{
    const auto& open = browse.state().openPack;
    return open.isEmpty() || model.packStatus (open) != SamplesModel::statusInStore;
}

//==============================================================================
juce::String SamplesPageState::selectionKeyOf (const Row& row)
{
    // Pack and id joined by a slash name a row across rebuilds: pack "drums" with row "k1" gives
    // "drums/k1".
    return row.pack + "/" + row.id;
}

// An index with no row sets the index to -1 and the key to empty together, so a key never outlives
// its row.
void SamplesPageState::select (int index)
{
    const auto* row = rowAt (index);
    selected = row != nullptr ? index : -1;
    selectedKey = row != nullptr ? selectionKeyOf (*row) : juce::String();
}

void SamplesPageState::selectRow (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    select (index);
}

// Space toggles the selected audio row and counts as handled only when a row is selected. Any
// other key moves up for PageKey::up and down otherwise; a move onto an audio row toggles the
// player for that row.
bool SamplesPageState::keyPressed (PageKey key)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (key == PageKey::space)
    {
        if (const auto* row = rowAt (selected); row != nullptr && isAudio (*row))
            player.toggle (*row);

        return selected >= 0;
    }


    const auto next =
        pagerules::movedSelection (selected, (int) shown.rows.size(), key == PageKey::up ? -1 : 1);

    // -1 means an empty list, not handled; an unchanged index means the selection is already at
    // that end, handled without toggling the player again.
    if (next < 0 || next == selected)
        return next >= 0;

    select (next);

    if (const auto* row = rowAt (selected); row != nullptr && isAudio (*row))
        player.toggle (*row);

    return true;
}

// The row is selected before the action, so a get, heart or seek also selects it; fraction is
// filled only for a seek.
void SamplesPageState::clickRow (int index, int x, const std::vector<pagerules::ColumnSpan>& columns)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto* row = rowAt (index);

    if (row == nullptr)
        return;

    selectRow (index);
    double fraction = 0.0;

    switch (pagerules::rowClickAt (columns, x, isAudio (*row), fraction))
    {
        case pagerules::RowClick::toggle:
            player.toggle (*row);
            break;
        case pagerules::RowClick::seek:
            player.play (*row, fraction);
            break;
        case pagerules::RowClick::get:
            getRow (index);
            break;
        case pagerules::RowClick::heart:
            toggleFavourite (index);
            break;
        case pagerules::RowClick::menu:
        case pagerules::RowClick::select:
            break;
    }
}

void SamplesPageState::armDrag (int index, juce::Point<int> at)
{
    JUCE_ASSERT_MESSAGE_THREAD

    dragArmed = rowAt (index) != nullptr;
    dragRow = index;
    dragFrom = at;
}

void SamplesPageState::dragTo (juce::Point<int> at)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! dragArmed || ! pagerules::dragExceedsThreshold (dragFrom, at))
        return;

    // Disarmed first, so one press starts at most one external drag or fetch however many moves
    // follow.
    dragArmed = false;
    const auto* row = rowAt (dragRow);

    // Only rows that belong to the archive have a file that can be dragged or fetched.
    if (row == nullptr || ! row->isArchiveFile())
        return;

    if (inLibrary (*row))
    {
        // With SYNC on the song's copy is dragged. The first drag of a row renders it; a drag after the
        // render carries it, as a drag after a download carries the downloaded file.
        if (const auto adjustment = syncedAdjustment (*row))
        {
            const auto copy = files.findSyncedCopy != nullptr
                                  ? files.findSyncedCopy (libraryFile (*row), *adjustment)
                                  : juce::File();

            if (copy.existsAsFile())
            {
                if (desktop.startExternalDrag != nullptr)
                    desktop.startExternalDrag (copy);
            }
            else
                withSyncedCopy (*row, *adjustment, nullptr);

            return;
        }

        if (desktop.startExternalDrag != nullptr)
            desktop.startExternalDrag (libraryFile (*row));
        return;
    }

    // A row not yet in the library cannot be dragged out; the drag starts its fetch instead, when
    // files are available.
    if (filesAvailableNow())
        startGet (*row);
}

juce::File SamplesPageState::libraryFile (const Row& row) const
{
    return files.libraryFileOf != nullptr ? files.libraryFileOf (row) : library::libraryFileOf (row);
}

// Gives an adjustment only when SYNC would change how an audio row sounds; nullopt tells callers
// to use the library file as it is.
std::optional<sync::Adjustment> SamplesPageState::syncedAdjustment (const Row& row) const
{
    const auto adjustment = sync::adjustmentFor (row, player.song());

    if (! adjustment.changesSound() || ! isAudio (row))
        return std::nullopt;

    return adjustment;
}

// Uses an existing synced copy at once. Otherwise it starts one render per row key, marked in
// syncing until the render answers; a call for a row already rendering does nothing and its use is
// dropped. Rebuilds at start and finish so the row's syncing state shows.
void SamplesPageState::withSyncedCopy (const Row& row, const sync::Adjustment& adjustment,
                                       std::function<void (const juce::File& copy)> use)
{
    const auto source = libraryFile (row);

    if (files.findSyncedCopy != nullptr)
        if (const auto copy = files.findSyncedCopy (source, adjustment); copy.existsAsFile())
        {
            if (use != nullptr)
                use (copy);

            return;
        }

    const auto key = selectionKeyOf (row);

    if (files.makeSyncedCopy == nullptr || syncing.contains (key))
        return;

    syncing.add (key);
    files.makeSyncedCopy (source, adjustment,
                          [weak = std::weak_ptr<const void> (alive->handle()), this, key,
                           use = std::move (use)] (const juce::File& copy, const juce::String&)
                          {
                              // The render may finish after this state is destroyed; the expired
                              // handle then leaves everything untouched, including syncing.
                              if (weak.lock() == nullptr)
                                  return;

                              syncing.removeString (key);

                              // A failed render still clears the key and rebuilds, so the row can
                              // be rendered again; use runs only when a file arrived.
                              if (copy.existsAsFile() && use != nullptr)
                                  use (copy);

                              rebuild();
                          });
    rebuild();
}

bool SamplesPageState::isSyncing (const Row& row) const
{
    return syncing.contains (selectionKeyOf (row));
}

const sync::Song& SamplesPageState::song() const
{
    return player.song();
}

void SamplesPageState::setSong (const sync::Song& newSong)
{
    JUCE_ASSERT_MESSAGE_THREAD

    player.setSong (newSong);

    // A failed write is only logged; the player keeps the new song for this session.
    if (! sync::writeSong (newSong))
        juce::Logger::writeToLog ("[Sync] tercih yazilamadi");

    juce::Logger::writeToLog (juce::String ("[Sync] sarki: ") + (newSong.on ? "SYNC" : "-") + " " +
                              sync::bpmText (newSong.bpm) + " BPM " + sync::keyName (newSong.key) +
                              (newSong.pitchOneShots ? " 1-SHOTS" : ""));
    rebuild();
}

// Keeps the latest 16 tap times: the 17th tap drops the first. A positive tapped tempo goes
// through setSong, so it is also saved, logged and rebuilt; a result of zero or less leaves the
// song unchanged.
void SamplesPageState::tapTempo (double nowMs)
{
    JUCE_ASSERT_MESSAGE_THREAD

    constexpr int tapsKept = 16;
    taps.add (nowMs);

    if (taps.size() > tapsKept)
        taps.removeRange (0, taps.size() - tapsKept);

    if (const auto bpm = sync::tappedBpm (taps); bpm > 0.0)
    {
        auto changed = song();
        changed.bpm = bpm;
        setSong (changed);
    }
}

juce::String SamplesPageState::syncedText (const Row& row) const
{
    return sync::appliedText (sync::adjustmentFor (row, player.song()));
}

// Clears any earlier failure for the row first, so a retry starts fresh. Rebuilds now to show the
// fetch, and again when the file or error arrives if the state is still alive.
void SamplesPageState::startGet (const Row& row)
{
    if (files.getSample == nullptr)
        return;

    if (files.clearFailure != nullptr)
        files.clearFailure (row);

    // The row is copied: the model may replace its rows before the file arrives.
    files.getSample (
        row,
        [weak = std::weak_ptr<const void> (alive->handle()), this] (const juce::File&, const juce::String&)
        {
            if (weak.lock() != nullptr)
                rebuild();
        });

    rebuild();
}

void SamplesPageState::getRow (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto* row = rowAt (index);

    // The same conditions as the DOWNLOAD entry of contextMenu, so a GET click never fetches what
    // the menu would not offer.
    if (row != nullptr && row->isArchiveFile() && filesAvailableNow())
        startGet (*row);
}

void SamplesPageState::toggleFavourite (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (const auto* row = rowAt (index))
    {
        favourites.toggle (row->id, row->pack);
        rebuild();
    }
}

// The ids are those performMenu handles, and an entry with id 0 and empty text is a separator.
// DOWNLOAD shows only for an archive row that is not present, not busy and not failed, while files
// are available; a failed fetch shows TRY AGAIN instead, and both start the same fetch.
std::vector<MenuEntry> SamplesPageState::contextMenu (int index) const
{
    std::vector<MenuEntry> items;
    const auto* row = rowAt (index);

    if (row == nullptr)
        return items;

    const auto state = files.fetchState != nullptr ? files.fetchState (*row) : std::nullopt;
    const auto failed = state.has_value() && state->state == FetchState::failed;
    const auto busy = state.has_value() && state->state == FetchState::busy;
    const auto present = inLibrary (*row);

    if (row->isArchiveFile() && filesAvailableNow() && ! present && ! busy && ! failed)
    {
        const auto size = pagerules::sizeText (row->bytes);
        // A 2048-byte file reads "DOWNLOAD" joined to "2 KB"; a row of unknown size reads plain
        // DOWNLOAD.
        items.push_back ({1, size.isEmpty() ? juce::String ("DOWNLOAD") : "DOWNLOAD" + dotJoin + size});
    }

    if (failed)
        items.push_back ({2, "TRY AGAIN"});

    if (present)
        items.push_back ({3, revealFileText});

    if (present && syncedAdjustment (*row).has_value())
        items.push_back ({saveSyncedCopyId, utf8 ("SAVE SYNCED COPY\xe2\x80\xa6")});

    items.push_back ({4, favourites.isFavourite (row->id) ? "REMOVE FROM FAVORITES" : "ADD TO FAVORITES"});
    items.push_back ({0, {}});
    items.push_back ({5, "COPY NAME"});

    if (row->isArchiveFile())
        items.push_back ({6, "COPY PATH IN PACK"});

    return items;
}

void SamplesPageState::performMenu (int index, int id)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto* row = rowAt (index);

    if (row == nullptr)
        return;

    switch (id)
    {
        case 1:
        case 2:
            startGet (*row);
            break;
        case 3:
            if (desktop.revealFile != nullptr)
                desktop.revealFile (files.libraryFileOf != nullptr ? files.libraryFileOf (*row)
                                                                   : library::libraryFileOf (*row));
            break;
        case 4:
            toggleFavourite (index);
            break;
        case 5:
            if (desktop.copyText != nullptr)
                desktop.copyText (pagerules::copyNameOf (*row));
            break;
        case 6:
            if (desktop.copyText != nullptr)
                desktop.copyText (row->file);
            break;
        case saveSyncedCopyId:
            // Checked again on choosing, since SYNC or the file may have changed while the menu
            // was open.
            if (const auto adjustment = syncedAdjustment (*row); adjustment.has_value() && inLibrary (*row))
                withSyncedCopy (*row, *adjustment,
                                [this] (const juce::File& copy)
                                {
                                    if (desktop.saveCopyAs != nullptr)
                                        desktop.saveCopyAs (copy);
                                });
            break;
        default:
            break;
    }
}

// The heading has id -1 and each sort has its SortKey value plus one, the ids chooseSort undoes;
// the current sort gets a suffix that, for keys other than popular, depends on ascending.
std::vector<MenuEntry> SamplesPageState::sortMenu() const
{
    const auto& s = browse.state();
    const char* labels[] = {"POPULAR", "PACK ORDER", "SAMPLE", "BPM", "KEY", "LENGTH"};
    std::vector<MenuEntry> items{{-1, "SORT BY"}};

    // The labels are in SortKey order from 0, so number is both label index and key value.
    for (int number = 0; number < 6; ++number)
    {
        const auto key = static_cast<browse::SortKey> (number);
        juce::String text (labels[number]);

        if (key == s.sortKey)
            text += key == browse::SortKey::popular
                        ? utf8 ("   \xe2\x9c\x93")
                        : utf8 (s.ascending ? "   \xe2\x86\x91" : "   \xe2\x86\x93");

        items.push_back ({number + 1, text, key == s.sortKey});
    }

    return items;
}

void SamplesPageState::chooseSort (int id)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (id >= 1 && id <= 6)
        browse.setSort (static_cast<browse::SortKey> (id - 1));
}

std::vector<MenuEntry> SamplesPageState::titleMenu() const
{
    const auto chosen = browse.state().browseCategory;
    // Id 100 is category 0, all sounds, and 100 plus c is category c; chooseTitleMenu subtracts
    // 100 again.
    std::vector<MenuEntry> items{{100, "ALL SOUNDS", chosen == 0}, {0, {}}};

    for (int c = 1; c <= browseCategoryCount; ++c)
        items.push_back ({100 + c, browseCategoryName (c).toUpperCase(), chosen == c});

    return items;
}

void SamplesPageState::chooseTitleMenu (int id)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (id >= 100 && id <= 100 + browseCategoryCount)
        browse.chooseCategory (id - 100);
}

//==============================================================================
void SamplesPageState::pressChip (int index, juce::Rectangle<int> chipBounds)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (index < 0 || index >= (int) shown.chips.size())
        return;

    // Copied: choosing a format rebuilds the view and its chips.
    const auto chip = shown.chips[(size_t) index];

    // A chip that owns a panel opens or closes that panel anchored at chipBounds; any other chip
    // chooses the format named by its text.
    if (chip.panel != browse::noPanel)
        togglePanel (chip.panel, chipBounds);
    else
        browse.chooseFormat (chip.text);
}

// Lists the chips from firstHidden on, with ids offset by hiddenChipIdBase so chooseHiddenChip
// recovers each index; a negative firstHidden starts at 0.
std::vector<MenuEntry> SamplesPageState::hiddenChipsMenu (int firstHidden) const
{
    std::vector<MenuEntry> items;

    for (int i = juce::jmax (0, firstHidden); i < (int) shown.chips.size(); ++i)
    {
        const auto& chip = shown.chips[(size_t) i];
        // Requiring items to be non-empty keeps i - 1 at or after firstHidden, and puts a
        // separator only where panel chips give way to format chips.
        const auto afterPanels = ! items.empty() && chip.panel == browse::noPanel &&
                                 shown.chips[(size_t) i - 1].panel != browse::noPanel;

        if (afterPanels)
            items.push_back ({0, {}});

        items.push_back ({hiddenChipIdBase + i, chip.text, chip.lit});
    }

    return items;
}

void SamplesPageState::chooseHiddenChip (int id, juce::Rectangle<int> moreChipBounds)
{
    JUCE_ASSERT_MESSAGE_THREAD

    pressChip (id - hiddenChipIdBase, moreChipBounds);
}

void SamplesPageState::togglePanel (browse::FilterPanelKind kind, juce::Rectangle<int> chipBounds)
{
    JUCE_ASSERT_MESSAGE_THREAD

    panel = panel == kind ? browse::noPanel : kind;
    panelChipBounds = chipBounds;
    rebuild();
}

void SamplesPageState::closePanel()
{
    if (panel == browse::noPanel)
        return;

    panel = browse::noPanel;
    rebuild();
}

// Closes an open panel first, and only when none is open clears active filters; false means
// neither applied, leaving the key to the caller.
bool SamplesPageState::escape()
{
    if (panel != browse::noPanel)
    {
        closePanel();
        return true;
    }

    if (browse.state().anyFilterActive())
    {
        browse.clearFilters();
        return true;
    }

    return false;
}

void SamplesPageState::refresh()
{
    model.refresh (true);

    // The open pack's list is forced too, since a refresh leaves a list that already loaded alone
    // unless forced.
    if (const auto& open = browse.state().openPack; open.isNotEmpty())
        model.loadPackSamples (open, true);
}

void SamplesPageState::openPackFolder()
{
    const auto folder = library::packFolder (browse.state().openPack);

    if (folder.isDirectory() && desktop.openFolder != nullptr)
        desktop.openFolder (folder);
}

// The range is half-open, as visibleRowRange gives it. Playing or loading always needs a repaint;
// otherwise only a visible row with a busy fetch does.
bool SamplesPageState::needsRepaint (std::pair<int, int> range) const
{
    if (player.isPlaying() || player.isLoading())
        return true;

    if (files.fetchState == nullptr)
        return false;

    for (int i = range.first; i < range.second; ++i)
        if (const auto* row = rowAt (i))
            if (const auto state = files.fetchState (*row);
                state.has_value() && state->state == FetchState::busy)
                return true;

    return false;
}

bool SamplesPageState::dockShown() const
{
    // Shown while a pack is open, or while the player has a current row.
    return shown.packOpen || player.current().id.isNotEmpty();
}

// The subtitle shows LOADING first, then the player's error in capitals with error set, and only
// otherwise the row's details; full quality means the archive file is in the library or a heard
// copy exists.
SamplesPageState::DockText SamplesPageState::dockText() const
{
    const auto& row = player.current();

    if (row.id.isEmpty())
        return {"NOTHING PLAYING", {}, false};

    DockText text{row.title, {}, false};

    if (player.isLoading())
        text.subtitle = "LOADING";
    else if (player.error().isNotEmpty())
    {
        text.subtitle = player.error().toUpperCase();
        text.error = true;
    }
    else
    {
        const auto full = (row.isArchiveFile() && inLibrary (row)) ||
                          (files.heardCopyExists != nullptr && files.heardCopyExists (row));
        const auto* pack = model.findPack (row.pack);
        text.subtitle = pagerules::dockSubtitle (row, full, pack != nullptr ? pack->name : juce::String());
        text.synced = sync::appliedText (player.applied());
    }

    return text;
}
} // namespace hub::samples
