#pragma once

#include "samples/SampleBrowser.h"
#include "samples/SampleService.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>
#include <vector>

namespace hub::samples
{
class Player;

/** The geometry and the small text rules of the samples page. Pure; any thread. */
namespace pagerules
{
constexpr int rowHeight = 46;
constexpr int playCellWidth = 42;
constexpr int getButtonWidth = 36;
constexpr int dragThreshold = 7;
constexpr int dockHeight = 76;
constexpr int railWidth = 272;
constexpr int menuItemHeight = 30;
constexpr int tabRowHeight = 26;
constexpr int wideWidth = 1160;
constexpr int panelMargin = 8;
constexpr int repaintIntervalMs = 20;
constexpr int peaksDelayMs = 150;

/** The columns of the sample table, left to right. */
enum class Column
{
    number,
    sample,
    pack,
    bpm,
    key,
    length,
    wave,
    get
};

struct ColumnSpan
{
    Column column;
    int x = 0, width = 0;
    juce::String label;
};

/** The narrowest the SAMPLE column gets while the table has the room, so a title reads as a name. */
constexpr int minTitleWidth = 180;
/** The narrowest the WAVE column gets: enough to see the sound's shape and to seek in it. */
constexpr int minWaveWidth = 96;

/** The table's columns for a width; PACK only when no pack is open. "#", SAMPLE, WAVE and the three
    buttons of GET are always there, GET whole at the right; the columns of facts come in while they fit
    beside the narrowest title and waveform, PACK first, then BPM, KEY and LENGTH. What is left widens the
    title and the waveform. */
std::vector<ColumnSpan> tableColumns (int width, bool packOpen);

/** The column under x; nullopt left or right of every column. */
std::optional<Column> columnAt (const std::vector<ColumnSpan>& columns, int x);

/** The sort key a header cell sets; nullopt for cells that do not sort. */
std::optional<browse::SortKey> sortKeyOfColumn (Column column);

/** What a click at x on a row does. */
enum class RowClick
{
    toggle, ///< the "#" cell with its play button
    seek,   ///< the waveform, at a fraction
    select, ///< title, pack, tempo, key, length: select and arm a drag
    get,    ///< the GET column's first button
    heart,  ///< its second
    menu    ///< its third
};

/** The action of a click at x (row-relative), with the fraction across the waveform for seek. Clicks that
    would play a row that is not audio come back as select. */
RowClick rowClickAt (const std::vector<ColumnSpan>& columns, int x, bool isAudio, double& waveFraction);

/** "m:ss" of the row's whole seconds (the nearest, at least 1 for any sound), or the row's own length text.
 */
juce::String lengthText (const Row& row);

/** The "#" column: the sample's own number in its pack (what the "#" sort orders by), not its place on
    the screen. */
juce::String numberText (const Row& row);

/** The row's size: whole KB (rounded up) below 1 MB, one decimal below 10 MB, whole MB from 10 MB on;
    empty for 0 bytes. */
juce::String sizeText (juce::int64 bytes);

/** The open pack's line under its title: where the pack stands (a pack status of SamplesModel) and how
    many of its `sounds` archive files are `here` on this computer. */
juce::String packLine (int status, int sounds, int here, const juce::String& storeAddress);

/** The player dock's line under the playing row's title: its quality, tempo, key and pack. */
juce::String dockSubtitle (const Row& row, bool fullQuality, const juce::String& packName);

/** "1 SOUND", "2 SOUNDS": a count with its word in the number it needs. */
juce::String countText (int count, const char* singular, const char* plural);

/** What COPY NAME copies: the last "/" component of `file`, else of `previewURL`, else the title. */
juce::String copyNameOf (const Row& row);

/** The selection after an arrow key: one up or down, kept inside 0..count-1; -1 when there are no rows.
    With nothing selected, Down selects the first row and Up the last. */
int movedSelection (int selected, int count, int step);

/** The first and one-past-last row index visible at a scroll position, rows at 46 px each. */
std::pair<int, int> visibleRowRange (int scrollY, int viewHeight, int rowCount);

/** The size of a filter panel. */
juce::Rectangle<int> panelSize (browse::FilterPanelKind kind);

/** Where a panel opens: under its chip, kept inside the page with an 8 px margin. */
juce::Rectangle<int> placePanel (browse::FilterPanelKind kind, juce::Rectangle<int> chip,
                                 juce::Rectangle<int> page);

/** The header band's height for the page's width and whether a pack is open (on a page of ordinary
    height; pageLayout gives the header of a short page). */
int headerHeight (int pageWidth, bool packOpen);

/** Pages shorter than this get the compact header (no subtitle, no stats strip, a smaller title), so the
    table keeps rows to show in the smallest window. */
constexpr int compactBelowHeight = 760;
bool compactHeader (int pageHeight);

//==============================================================================
/** Where the filter band's chips sit, in the band's coordinates. */
struct ChipRow
{
    std::vector<juce::Rectangle<int>> chips; ///< one per chip; empty for a chip the "+N" chip holds
    int firstHidden = -1;                    ///< the first chip the "+N" chip holds; -1 when all fit
    juce::Rectangle<int> more;               ///< the "+N" chip; empty when every chip fits

    int hiddenCount() const { return firstHidden < 0 ? 0 : (int) chips.size() - firstHidden; }
};

constexpr int chipHeight = 30, chipGap = 6;

/** Lays chips of the given widths out left to right, in their order, across a band `bandWidth` wide and
    `bandHeight` high. When they do not all fit, the last ones give way to a "+N" chip at the end
    (`moreWidth` gives its width for a count), so every filter stays one click away and none is cut. */
ChipRow chipRow (const std::vector<int>& widths, int bandWidth, int bandHeight,
                 const std::function<int (int hiddenCount)>& moreWidth);

/** "+3": the chip that holds the filters the band has no room for. */
juce::String moreChipText (int hiddenCount);

/** The tabs are a vertical menu when a pack is open or the page is at least 1160 px wide. */
bool verticalTabs (int pageWidth, bool packOpen);

/** Where the page's parts sit, for a page size and what the view shows. The page lays itself out with it,
    and GUI tests find the parts they click with it. */
struct PageLayout
{
    int leftColumn = 0;
    int header = 0;       ///< the header band's bottom: the stats strip (or the table) starts here
    int actionsY = 0;     ///< the top of REFRESH and OPEN FOLDER
    bool compact = false; ///< a short page: no subtitle, no stats strip
    juce::Rectangle<int> menu, tabRow, rail, eyebrow, title, subtitle, status, notice, search, sort, band,
        stats, tableHeader, table, cards, dock;

    /** The vertical menu's item for a tab (0..3). */
    juce::Rectangle<int> menuItem (int tab) const;

    /** A card of the grid (cards area coordinates are the page's), sections counted by their order. */
    juce::Rectangle<int> card (int section, int indexInSection, const std::vector<int>& sectionSizes) const;
};

PageLayout pageLayout (int width, int height, bool packOpen, bool tableShown, bool dockShown);

constexpr int pageMargin = 32;
constexpr int statsHeight = 52;
constexpr int tableHeaderHeight = 30;
constexpr int controlsHeight = 40;
constexpr int cardGap = 16, minCardWidth = 220, cardHeight = 132, cardHeadingHeight = 36, menuTop = 28;

/** A file's "file://" URI with every byte of its UTF-8 path outside the unreserved set (and "/")
    percent-encoded, so a name holding "%", "#", spaces or line breaks reaches the drop target intact. */
juce::String fileUri (const juce::File& file);

/** What a drag of the file out to another program carries: the X11 toolkit puts a bare path after "file://",
    which a name holding "%" or "#" garbles, so there it is the file's URI; Windows' shell drop list takes
    plain paths and cannot open a URI. */
juce::String externalDragItem (const juce::File& file, bool asUri);

/** An armed drag moves on only once the pointer has gone more than 7 px from where it was pressed. */
bool dragExceedsThreshold (juce::Point<int> pressedAt, juce::Point<int> now);
} // namespace pagerules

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
};

/** What the page does with the desktop; the app wires the platform launcher and the clipboard. */
struct PageDesktop
{
    std::function<void (const juce::File& file)> revealFile;
    std::function<void (const juce::File& folder)> openFolder;
    std::function<void (const juce::String& text)> copyText;
    /** Hands a library file to an external drag (copy, never move). */
    std::function<void (const juce::File& file)> startExternalDrag;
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

    /** The title and subtitle of the player dock, and whether the subtitle is an error. */
    struct DockText
    {
        juce::String title, subtitle;
        bool error = false;
    };
    DockText dockText() const;
    bool dockShown() const;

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
    std::unique_ptr<AliveFlag> alive = std::make_unique<AliveFlag>();

    JUCE_DECLARE_NON_COPYABLE (SamplesPageState)
};
} // namespace hub::samples
