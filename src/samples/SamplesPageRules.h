#pragma once

#include "samples/SampleBrowser.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <utility>
#include <vector>

namespace hub::samples
{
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

/** Where the player dock's controls sit in a dock of the given size (dock coordinates): the transport
    buttons after the title, LOOP at the right end, and left of it the song in two short rows (SYNC, the
    BPM field and TAP above, KEY and PITCH 1-SHOTS below); the waveform and the time take what is left. */
struct DockLayout
{
    juce::Rectangle<int> title, restart, playPause, stop, waveform, time, sync, bpm, tap, key, oneShots, loop;
};

DockLayout dockLayout (int width, int height);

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
} // namespace hub::samples
