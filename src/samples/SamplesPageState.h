#pragma once

#include "samples/SampleBrowser.h"
#include "samples/SampleService.h"
#include "samples/SamplesPageRules.h"
#include "samples/SyncRules.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>
#include <vector>

namespace hub::samples
{
class Player;

//==============================================================================
/** What the samples page needs of the fetch layer; the app wires it to the SampleService, tests to
    recorders. All on the message thread. */
struct PageFiles
{
    std::function<void (const Row& row, SampleService::Completion done)> getSample;
    std::function<std::optional<FetchState> (const Row& row)> fetchState;
    std::function<void (const Row& row)> clearFailure;
    std::function<bool (const Row& row)> libraryFileExists;
    std::function<juce::File (const Row& row)> libraryFileOf;
    /** Whether a heard copy of the row is in the previews cache (the dock's FULL QUALITY). */
    std::function<bool (const Row& row)> heardCopyExists;
    /** The synced copy of a library file when it is already in the synced-copies cache, else an invalid
        File. */
    std::function<juce::File (const juce::File& source, const sync::Adjustment& adjustment)> findSyncedCopy;
    /** Renders the synced copy of a library file on a worker; done comes on the message thread with the copy,
        or an invalid File and why. */
    std::function<void (const juce::File& source, const sync::Adjustment& adjustment,
                        std::function<void (const juce::File& copy, const juce::String& error)> done)>
        makeSyncedCopy;
};

/** What the page does with the desktop; the app wires the platform launcher and the clipboard. */
struct PageDesktop
{
    std::function<void (const juce::File& file)> revealFile;
    std::function<void (const juce::File& folder)> openFolder;
    std::function<void (const juce::String& text)> copyText;
    /** Hands a library file to an external drag (copy, never move). */
    std::function<void (const juce::File& file)> startExternalDrag;
    /** Asks the person where to save a copy of the file, under its own name, and copies it there. */
    std::function<void (const juce::File& file)> saveCopyAs;
};

/** The tone of a status word. */
enum class Tone
{
    normal,
    dim,
    green,
    cyan,
    amber
};

/** The keys the page's list answers. */
enum class PageKey
{
    space,
    up,
    down
};

struct TableRow
{
    const Row* row = nullptr;
    bool inLibrary = false;
};

struct Chip
{
    juce::String text;
    bool lit = false;
    browse::FilterPanelKind panel = browse::noPanel; ///< noPanel for a format chip
};

struct RailItem
{
    juce::String text;
    juce::String count; ///< right-aligned text, may be empty
    bool lit = false;
    int source = -1;           ///< a SHOW item
    juce::String group, value; ///< a filter chip: group and the text it sends (empty: clears)
    juce::String category;     ///< a CATEGORIES item ("" with isAllSamples)
    bool isAllSamples = false;
    juce::String tag;    ///< a TAGS item
    juce::String packId; ///< a pack item
};

struct RailSection
{
    juce::String heading;
    juce::String label; ///< a chip group's label ("BPM", "KEY", ...); empty for list sections
    std::vector<RailItem> items;
    bool chips = false;
};

struct Card
{
    juce::String title, detail;
    int browseCategory = 0; ///< BROWSE category cards
    juce::String packId;    ///< pack cards
    juce::String coverURL;
};

struct CardSection
{
    juce::String heading, count;
    std::vector<Card> cards;
};

struct MenuEntry
{
    int id = 0; ///< 0: a separator
    juce::String text;
    bool ticked = false;
};

/** Everything the page draws, worked out from the model, the browse state, the player and the fetch
    layer. Plain value. */
struct PageView
{
    juce::String eyebrow, title, subtitle, status, packLine, notice;
    Tone statusTone = Tone::dim;
    bool titleMenu = false; ///< the SOUNDS chevron
    bool refreshBusy = false;
    bool openFolderShown = false;
    bool filesAvailable = true;
    bool packOpen = false;
    bool tableShown = false;
    std::vector<TableRow> rows;
    int candidateCount = 0;
    std::vector<Chip> chips;
    std::vector<RailSection> rail;
    juce::String railFooter; ///< "<n> PACKS", "LOADING", ...
    std::vector<CardSection> cards;
    juce::String cardsEmptyHeadline, cardsEmptyLine;
    std::vector<std::pair<juce::String, juce::String>> stats;
    juce::String emptyHeadline, emptyLine;
    juce::String searchPlaceholder;
};

//==============================================================================
/** The samples page without pixels: its browse state, the view it draws, the selected row, the open
    filter panel, the keyboard and mouse rules, the context menu and the drag. The component is a thin view
    over it. Message thread.
*/
class SamplesPageState final
{
public:
    /** The store address shown after "AVAILABLE ON". */
    static constexpr const char* storeAddress = "OMBRIX.AUDIO/STORE";

    /** The wording of the menu entry that shows a file in the file manager. */
    juce::String revealFileText;

    SamplesPageState (SamplesModel& model, Favourites& favourites, Player& player, PageFiles files,
                      PageDesktop desktop, juce::String catalogueNotice = {});

    SampleBrowser& browser() { return browse; }
    const PageView& view() const { return shown; }

    /** Works the view out again (after any model, player, favourite or browse-state change). */
    void rebuild();

    /** Called after every rebuild. */
    std::function<void()> onRebuilt;

    void setCatalogueNotice (const juce::String& text) { notice = text; }
    void setDesktop (PageDesktop newDesktop) { desktop = std::move (newDesktop); }

    //==============================================================================
    int selectedRow() const { return selected; }
    void selectRow (int index);

    /** Space toggles the selected row; Up and Down move the selection and toggle the new row. Returns
        true when the key was used. */
    bool keyPressed (PageKey key);

    /** A click on a row at x (row-relative) with the table's columns. */
    void clickRow (int index, int x, const std::vector<pagerules::ColumnSpan>& columns);

    /** Mouse down on a row's text cells arms a drag from that point; elsewhere it disarms. */
    void armDrag (int index, juce::Point<int> at);

    /** The pointer moved with the button held: past 7 px an armed drag hands the library file to an
        external drag, or starts getting the file (the next drag delivers it). Fires once per press. */
    void dragTo (juce::Point<int> at);
    void endDrag() { dragArmed = false; }

    /** The GET button: clears a failure, then gets the file (rows with a file, files available). */
    void getRow (int index);
    void toggleFavourite (int index);

    /** The context menu of a row, and its actions. */
    std::vector<MenuEntry> contextMenu (int index) const;
    void performMenu (int index, int id);

    /** The sort menu, and its choice. */
    std::vector<MenuEntry> sortMenu() const;
    void chooseSort (int id);

    /** The SOUNDS title menu: "ALL SOUNDS", a separator, and the seven browse categories (ids 100 + n). */
    std::vector<MenuEntry> titleMenu() const;
    void chooseTitleMenu (int id);

    //==============================================================================
    /** A chip of the filter band (by its index in the view's chips): a panel chip opens or closes its
        panel under `chipBounds` (page coordinates), a format chip chooses or clears its format. */
    void pressChip (int index, juce::Rectangle<int> chipBounds);

    /** The menu of the "+N" chip: the chips from `firstHidden` on, by their text, the lit ones ticked,
        the panel chips apart from the formats. Ids are 200 + the chip's index. */
    std::vector<MenuEntry> hiddenChipsMenu (int firstHidden) const;

    /** A choice of that menu does what a press of its chip does; a panel opens under the "+N" chip. */
    void chooseHiddenChip (int id, juce::Rectangle<int> moreChipBounds);

    static constexpr int hiddenChipIdBase = 200;

    browse::FilterPanelKind openPanel() const { return panel; }
    juce::Rectangle<int> panelChip() const { return panelChipBounds; }
    /** A panel chip: opens its panel under the chip, or closes it when it is the open one. */
    void togglePanel (browse::FilterPanelKind kind, juce::Rectangle<int> chipBounds);
    void closePanel();

    /** Escape: an open panel closes; else an active filter is cleared. Returns true when used. */
    bool escape();

    /** REFRESH: forces the catalogue and, with a pack open, that pack's list. */
    void refresh();

    /** OPEN FOLDER: the open pack's library folder. */
    void openPackFolder();

    /** True while the player plays or any of the rows given is busy: the 20 ms repaint runs. */
    bool needsRepaint (std::pair<int, int> visibleRange) const;

    /** The title and subtitle of the player dock, whether the subtitle is an error, and what SYNC applies
        to the sample playing ("120 BPM · +3 ST"; empty when nothing). */
    struct DockText
    {
        juce::String title, subtitle;
        bool error = false;
        juce::String synced;
    };
    DockText dockText() const;
    bool dockShown() const;

    //==============================================================================
    /** The song the samples are heard and dragged in (the dock's SYNC, BPM, KEY and 1-SHOTS). */
    const sync::Song& song() const;

    /** Changes the song: the player follows at once, the preferences remember it, the view is rebuilt. */
    void setSong (const sync::Song& newSong);

    /** A tap of the tempo (TAP, or the T key) at a time in milliseconds: with two taps or more in a run the
        song takes their tempo. */
    void tapTempo (double nowMs);

    /** What SYNC would apply to a row ("120 BPM · +3 ST"); empty when SYNC is off or nothing applies. */
    juce::String syncedText (const Row& row) const;

    /** Whether the row's synced copy is being rendered. */
    bool isSyncing (const Row& row) const;

    /** The context menu's "SAVE SYNCED COPY…". */
    static constexpr int saveSyncedCopyId = 7;

    /** The rows the table shows, for tests and the page. */
    const Row* rowAt (int index) const;

    /** Where the row with the id and pack is in the table now; -1 when it is not shown. */
    int indexOfRow (const juce::String& rowId, const juce::String& packId) const;

private:
    static juce::String selectionKeyOf (const Row& row);
    void select (int index);
    void buildHeader (PageView& v) const;
    void buildStats (PageView& v) const;
    void buildEmpty (PageView& v) const;
    void buildChips (PageView& v) const;
    void buildRail (PageView& v) const;
    void buildCards (PageView& v) const;
    bool inLibrary (const Row& row) const;
    bool filesAvailableNow() const;
    void startGet (const Row& row);

    /** The adjustment a drag or a save of the row applies: something that changes its sound, with SYNC on. */
    std::optional<sync::Adjustment> syncedAdjustment (const Row& row) const;

    /** Finds or renders the row's synced copy, then hands it to use (on the message thread). */
    void withSyncedCopy (const Row& row, const sync::Adjustment& adjustment,
                         std::function<void (const juce::File& copy)> use);
    juce::File libraryFile (const Row& row) const;

    /** The formats of the candidates change only with the rows or the open pack, not with a keystroke. */
    const juce::StringArray& candidateFormats() const;

    SamplesModel& model;
    Favourites& favourites;
    Player& player;
    mutable juce::StringArray formats;
    mutable juce::uint64 formatsRevision = 0;
    mutable juce::String formatsPack{"<none>"};
    PageFiles files;
    PageDesktop desktop;
    juce::String notice;
    SampleBrowser browse;
    PageView shown;
    int selected = -1;
    juce::String selectedKey; ///< the selected sample's pack and id, kept across rebuilds
    browse::FilterPanelKind panel = browse::noPanel;
    juce::Rectangle<int> panelChipBounds;
    bool dragArmed = false;
    int dragRow = -1;
    juce::Point<int> dragFrom;
    juce::StringArray syncing; ///< selection keys of the rows whose synced copy is being rendered
    juce::Array<double> taps;
    std::unique_ptr<AliveFlag> alive = std::make_unique<AliveFlag>();

    JUCE_DECLARE_NON_COPYABLE (SamplesPageState)
};
} // namespace hub::samples
