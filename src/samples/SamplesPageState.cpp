/*
 * Turns the browsing state and the sample catalogue into a ready-to-draw page description, and
 * turns the page's clicks, keys, drags and menu choices back into browse, player, favourites and
 * download calls. The pagerules functions are pure geometry and text helpers that take numbers and
 * rows and return rectangles, columns or strings. SamplesPageState::rebuild is the single path
 * that refreshes `shown`: it runs on every browse change and after each action that changes what
 * rows show, then fills the view's header, chips, rail, cards, stats and empty-state text in a
 * fixed order. The selection survives a rebuild through a pack/id key rather than a row index.
 * Downloads go through injected `files` callbacks that rebuild again when a file arrives.
 */
#include "samples/SamplesPageState.h"

#include "core/TextMarks.h"
#include "samples/Player.h"
#include "samples/SampleLibrary.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace hub::samples
{
namespace
{
// Built once at static initialisation and used as the separator in pack lines, rail details, card
// details and partial counts; the dock subtitle joins with dot() instead.
const juce::String dotJoin = wideDot();

/** Whether a tempo range is exactly one of the rail's buckets. */
bool bpmBucketMatches (const juce::String& bucket, int min, int max)
{
    // Each bucket label maps to an inclusive tempo range. Only an exact match lights a bucket:
    // with "90-119", a range of 90..119 matches, 90..120 does not, and an unknown label never
    // matches.
    static const std::map<juce::String, std::pair<int, int>> spans{{"< 90", {1, 89}},
                                                                   {"90-119", {90, 119}},
                                                                   {"120-139", {120, 139}},
                                                                   {"140-159", {140, 159}},
                                                                   {"160 +", {160, 400}}};

    const auto it = spans.find (bucket);
    return it != spans.end() && it->second.first == min && it->second.second == max;
}

// The page title when no pack is open and no browse category is chosen; a value outside the four
// tabs gives an empty title.
juce::String tabName (browse::Tab tab)
{
    switch (tab)
    {
        case browse::BROWSE:
            return "BROWSE";
        case browse::SOUNDS:
            return "SOUNDS";
        case browse::FAVORITES:
            return "FAVORITES";
        case browse::PACKS:
            return "PACKS";
    }

    return {};
}

// Zero takes the plural, as in "0 PACKS"; only exactly 1 takes the singular.
juce::String countOf (int n, const char* one, const char* many)
{
    return juce::String (n) + " " + (n == 1 ? one : many);
}

// The text after the last "/". A path with no "/" comes back whole, so "kick.wav" stays "kick.wav"
// and "drums/kick.wav" gives "kick.wav".
juce::String lastComponent (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("/", false, false);
}

// Only rows whose file kind is audio may be played, so rowClickAt, keyPressed and clickRow call
// this before anything reaches the player.
bool isAudio (const Row& row)
{
    return fileKind (row.file) == audioFile;
}
} // namespace

//==============================================================================
namespace pagerules
{
// Worked example: width 1000 with no pack open gives number 64 and GET 120, so room = 816 - 180 -
// 96 = 540. PACK (170), BPM (64), KEY (72) and LENGTH (72) all fit, leaving 162, so factsWidth is
// 378 and flexible is 438. SAMPLE gets max(180, 197) = 197 and WAVE 241. At width 600, room is
// 140, so PACK fails first and no facts show. At width 300, SAMPLE is capped at the 116 px left
// and WAVE gets 0.
std::vector<ColumnSpan> tableColumns (int width, bool packOpen)
{
    // A column the table shows only when it fits, with its fixed width and header label.
    struct Fact
    {
        Column column;
        int width;
        const char* label;
    };

    // The facts in the order they are worth their room: a narrow table drops LENGTH first.
    const Fact facts[] = {{Column::pack, 170, "PACK"},
                          {Column::bpm, 64, "BPM"},
                          {Column::key, 72, "KEY"},
                          {Column::length, 72, "LENGTH"}};
    // "#" is wider than the 42 px play cell inside it. GET holds three 36 px buttons plus 12 px of
    // slack, and rowClickAt gives that slack to the third button.
    const int number = 64, get = 3 * getButtonWidth + 12;

    // Room for facts after the fixed columns and the minimum title and waveform. It can go
    // negative on a narrow table, and then no fact fits.
    auto room = juce::jmax (0, width - number - get) - minTitleWidth - minWaveWidth;
    std::set<Column> shown;

    for (const auto& fact : facts)
    {
        if (fact.column == Column::pack && packOpen)
            continue;

        // Stopping at the first fact that does not fit, rather than skipping it, keeps the order
        // strict: a narrower later fact never shows while an earlier one is dropped.
        if (fact.width > room)
            break;

        shown.insert (fact.column);
        room -= fact.width;
    }

    // The room the shown facts take, summed in the same order as they are added below.
    int factsWidth = 0;
    for (const auto& fact : facts)
        factsWidth += shown.count (fact.column) > 0 ? fact.width : 0;

    // The title takes its share of what is left but never less than its minimum; the waveform the rest.
    const auto flexible = juce::jmax (0, width - number - get - factsWidth);
    // The title gets 45% of the flexible room but not less than its minimum, and never more than
    // the room itself, so on a cramped table the waveform can shrink to zero width.
    const auto sample = juce::jmin (flexible, juce::jmax (minTitleWidth, flexible * 45 / 100));
    const auto wave = flexible - sample;

    std::vector<ColumnSpan> columns;
    int x = 0;
    // Columns are laid end to end from x 0. When the width covers the fixed parts, GET's right
    // edge lands exactly at `width`.
    const auto add = [&] (Column c, int w, const char* label)
    {
        columns.push_back ({c, x, w, label});
        x += w;
    };

    add (Column::number, number, "#");
    add (Column::sample, sample, "SAMPLE");

    for (const auto& fact : facts)
        if (shown.count (fact.column) > 0)
            add (fact.column, fact.width, fact.label);

    add (Column::wave, wave, "WAVE");
    add (Column::get, get, "GET");
    return columns;
}

// Spans are half-open, so a pixel on the boundary belongs to the column on its right; the first
// matching span wins.
std::optional<Column> columnAt (const std::vector<ColumnSpan>& columns, int x)
{
    for (const auto& c : columns)
        if (x >= c.x && x < c.x + c.width)
            return c.column;

    return std::nullopt;
}

// PACK, WAVE and GET have no sort key, so a click on their headers returns nullopt.
std::optional<browse::SortKey> sortKeyOfColumn (Column column)
{
    switch (column)
    {
        case Column::number:
            return browse::SortKey::index;
        case Column::sample:
            return browse::SortKey::name;
        case Column::bpm:
            return browse::SortKey::bpm;
        case Column::key:
            return browse::SortKey::key;
        case Column::length:
            return browse::SortKey::length;
        case Column::pack:
        case Column::wave:
        case Column::get:
            break;
    }

    return std::nullopt;
}

// The play cell is only the first 42 px of the 64 px "#" column, so x 42..63 falls through to the
// loop and selects. On GET, (x - c.x) / 36 picks the button. For example, offset 40 gives button 1
// (heart), and offsets 108..119, the slack, give 3, which also means menu. An x outside every span
// selects.
RowClick rowClickAt (const std::vector<ColumnSpan>& columns, int x, bool audio, double& waveFraction)
{
    // Reset first so that every result other than seek hands back 0.
    waveFraction = 0.0;

    if (x < playCellWidth)
        return audio ? RowClick::toggle : RowClick::select;

    for (const auto& c : columns)
    {
        if (x < c.x || x >= c.x + c.width)
            continue;

        if (c.column == Column::wave)
        {
            if (! audio)
                return RowClick::select;

            // The divisor is at least 1, so a zero-width waveform cannot divide by zero. The
            // result is clamped to 0..1.
            waveFraction = juce::jlimit (0.0, 1.0, (double) (x - c.x) / (double) juce::jmax (1, c.width));
            return RowClick::seek;
        }

        if (c.column == Column::get)
        {
            const auto button = (x - c.x) / getButtonWidth;
            return button <= 0 ? RowClick::get : button == 1 ? RowClick::heart : RowClick::menu;
        }

        return RowClick::select;
    }

    return RowClick::select;
}

// The stored length text is used only when neither the seconds nor the duration is positive and
// that text is not empty. With no length at all and no text, the result is "0:00".
juce::String lengthText (const Row& row)
{
    if (row.durationMs <= 0 && row.seconds <= 0 && row.length.isNotEmpty())
        return row.length;

    // The same whole seconds the LENGTH sort orders by: a one-shot of 0.4 s reads 0:01, not 0:00.
    const juce::int64 whole = row.seconds > 0      ? row.seconds
                              : row.durationMs > 0 ? roundedSeconds (row.durationMs)
                                                   : 0;
    // Example: 125 whole seconds gives 2 and 5, padded to "2:05". Minutes are not capped at 59, so
    // 3725 seconds reads "62:05".
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

// Zero or a negative index has no number in its pack and reads "-".
juce::String numberText (const Row& row)
{
    return row.index > 0 ? juce::String (row.index) : juce::String ("-");
}

// Example: 1500 bytes gives (1500 + 1023) / 1024 = 2, so "2 KB". 1 byte gives "1 KB". 1048576
// bytes gives "1.0 MB". 15000000 bytes is 14.3 MB and rounds to "14 MB". Zero and negative sizes
// give empty text, which contextMenu uses to drop the size from DOWNLOAD.
juce::String sizeText (juce::int64 bytes)
{
    if (bytes <= 0)
        return {};

    // Under a megabyte a size reads in kilobytes, rounded up, so a small file never reads "0.0 MB".
    if (bytes < 1048576)
        return juce::String ((bytes + 1023) / 1024) + " KB";

    const auto mb = (double) bytes / 1048576.0;
    return (mb < 10.0 ? juce::String (mb, 1) : juce::String (juce::roundToInt (mb))) + " MB";
}

// The first part says where the pack stands and the second how much of it is local. For example,
// in-store with 3 of 40 here gives "AVAILABLE ON <store> · 3 OF 40 ON THIS PC". Redownload with
// none here gives "ON YOUR ACCOUNT · NOT ON THIS PC". Loading with none here gives "LOADING"
// alone. Any other status with none here falls back to the model's word for that status.
juce::String packLine (int status, int sounds, int here, const juce::String& storeAddress)
{
    juce::StringArray parts;

    if (status == SamplesModel::statusLoading)
        parts.add ("LOADING");
    else if (status == SamplesModel::statusInStore)
        parts.add ("AVAILABLE ON " + storeAddress);
    else if (status == SamplesModel::statusRedownload)
        parts.add ("ON YOUR ACCOUNT");

    // Some of the pack on this computer is said once, as a count; never also "NOT ON THIS PC".
    if (status == SamplesModel::statusDownloaded)
        parts.addArray ({countText (sounds, "SOUND", "SOUNDS"), juce::String (here) + " ON THIS PC"});
    else if (here > 0)
        parts.add (juce::String (here) + " OF " + juce::String (sounds) + " ON THIS PC");
    else if (status == SamplesModel::statusRedownload)
        parts.add ("NOT ON THIS PC");
    else if (status != SamplesModel::statusLoading && parts.isEmpty())
        parts.add (SamplesModel::packStatusWord (status));

    // Parts are joined with the wide dot, so a single part carries no separator.
    return parts.joinIntoString (dotJoin);
}

// Tempo is added only when it is known and positive, so a row with bpm 0 shows no tempo. An empty
// key or pack name leaves its part out.
juce::String dockSubtitle (const Row& row, bool fullQuality, const juce::String& packName)
{
    juce::StringArray parts{fullQuality ? "FULL QUALITY" : "PREVIEW"};

    if (row.bpmKnown && row.bpm > 0)
        parts.add (juce::String (row.bpm) + " BPM");

    // The key keeps its case ("Am" is A minor, "AM" would not say so); the pack's name is written as
    // every other label of the dock.
    if (row.key.isNotEmpty())
        parts.add (row.key);

    if (packName.isNotEmpty())
        parts.add (packName.toUpperCase());

    // Uses dot() rather than the file's wide dot.
    return parts.joinIntoString (dot());
}

juce::String countText (int count, const char* singular, const char* plural)
{
    return juce::String (count) + " " + (count == 1 ? singular : plural);
}

// The preview address loses its query before the last component is taken, so
// ".../clip.mp3?sig=..." copies "clip.mp3". With no file and no preview, the title is copied.
juce::String copyNameOf (const Row& row)
{
    if (row.file.isNotEmpty())
        return lastComponent (row.file);

    if (row.previewURL.isNotEmpty())
        return lastComponent (row.previewURL.upToFirstOccurrenceOf ("?", false, false));

    return row.title;
}

// Examples with 5 rows: nothing selected and Down gives 0, Up gives 4; row 4 and Down stays 4; row
// 0 and Up stays 0. A selection out of range counts as nothing selected.
int movedSelection (int selected, int count, int step)
{
    if (count <= 0)
        return -1;

    if (selected < 0 || selected >= count)
        return step > 0 ? 0 : count - 1;

    return juce::jlimit (0, count - 1, selected + step);
}

// Example: scrollY 100, view 200 and 20 rows give first = 100 / 46 = 2 and last = (100 + 200 + 45)
// / 46 = 7, so rows 2..6 show, and row 6 is cut by the bottom edge. A negative scroll counts as 0,
// and last is never below first or above rowCount.
std::pair<int, int> visibleRowRange (int scrollY, int viewHeight, int rowCount)
{
    const auto first = juce::jlimit (0, rowCount, juce::jmax (0, scrollY) / rowHeight);
    const auto last =
        juce::jlimit (first, rowCount, (juce::jmax (0, scrollY) + viewHeight + rowHeight - 1) / rowHeight);
    return {first, last};
}

// Fixed sizes at the origin; noPanel gives an empty rectangle.
juce::Rectangle<int> panelSize (browse::FilterPanelKind kind)
{
    switch (kind)
    {
        case browse::tempoPanel:
            return {300, 204};
        case browse::keyPanel:
            return {300, 223};
        case browse::typePanel:
            return {220, 141};
        case browse::categoryPanel:
            return {288, 409};
        case browse::noPanel:
            break;
    }

    return {};
}

// The panel opens 6 px below the chip, left edges aligned, inside the page less 8 px on each side.
juce::Rectangle<int> placePanel (browse::FilterPanelKind kind, juce::Rectangle<int> chip,
                                 juce::Rectangle<int> page)
{
    auto panel = panelSize (kind).withPosition (chip.getX(), chip.getBottom() + 6);
    const auto inside = page.reduced (panelMargin);

    // Right and bottom are corrected before left and top. So a panel larger than the inside area
    // keeps its left and top edges in view and overflows to the right or bottom.
    if (panel.getRight() > inside.getRight())
        panel.setX (inside.getRight() - panel.getWidth());
    if (panel.getBottom() > inside.getBottom())
        panel.setY (inside.getBottom() - panel.getHeight());
    if (panel.getX() < inside.getX())
        panel.setX (inside.getX());
    if (panel.getY() < inside.getY())
        panel.setY (inside.getY());

    return panel;
}

// An open pack's header is always 337 px. Otherwise a page narrower than 1160 px gets the taller
// 299 px header, because there pageLayout puts the horizontal tab row inside it; wide pages get
// 257 px.
int headerHeight (int pageWidth, bool packOpen)
{
    return packOpen ? 337 : pageWidth < wideWidth ? 299 : 257;
}

// Pages of exactly 760 px get the full header.
bool compactHeader (int pageHeight)
{
    return pageHeight < compactBelowHeight;
}

namespace
{
/** The compact header: title, status and notice lines, then the controls from y 134. */
int compactHeaderHeight (int pageWidth, bool packOpen)
{
    constexpr int controlsTop = 134;

    if (packOpen)
        return controlsTop + 2 * controlsHeight + 10 + 20;

    return pageWidth < wideWidth ? controlsTop + 104 : controlsTop + controlsHeight + 20;
}
} // namespace

// Example: widths {100, 100, 100} in a 250 px band, with a 40 px "+N". The full reach is 312, so
// one chip must hide. Two chips need 206 + 6 + 40 = 252, too wide, and one chip needs 146, so the
// row ends with firstHidden 1, "+N" at x 106, and chips 1 and 2 as empty rectangles. moreWidth is
// asked again for each hidden count because "+9" and "+10" differ in width.
ChipRow chipRow (const std::vector<int>& widths, int bandWidth, int bandHeight,
                 const std::function<int (int hiddenCount)>& moreWidth)
{
    const auto count = (int) widths.size();
    // Chips are centred vertically in the band. A band shorter than 30 px gives a negative y.
    const auto y = (bandHeight - chipHeight) / 2;
    ChipRow row;
    row.chips.resize (widths.size());

    // How far the first n chips reach, gaps between them included.
    const auto reach = [&] (int n)
    {
        int right = 0;
        for (int i = 0; i < n; ++i)
            right += widths[(size_t) i] + (i > 0 ? chipGap : 0);
        return right;
    };

    auto shown = count;

    if (reach (count) > bandWidth)
    {
        // Once the whole row overflows, at least one chip goes into "+N". Chips then keep hiding
        // until the rest plus the gap and "+N" fit, or none is left.
        shown = count - 1;
        while (shown > 0 && reach (shown) + chipGap + moreWidth (count - shown) > bandWidth)
            --shown;

        row.firstHidden = shown;
        // With every chip hidden, "+N" starts at x 0.
        const auto moreX = shown > 0 ? reach (shown) + chipGap : 0;
        row.more = {moreX, y, moreWidth (count - shown), chipHeight};
    }

    int x = 0;
    for (int i = 0; i < shown; ++i)
    {
        row.chips[(size_t) i] = {x, y, widths[(size_t) i], chipHeight};
        x += widths[(size_t) i] + chipGap;
    }

    return row;
}

juce::String moreChipText (int hiddenCount)
{
    return "+" + juce::String (hiddenCount);
}

bool verticalTabs (int pageWidth, bool packOpen)
{
    return packOpen || pageWidth >= wideWidth;
}

// Example: 1400 x 900 with no pack open shows vertical tabs, so leftColumn is 272, x0 is 304,
// contentW is 1064 and the header is 257. The controls go at y 197: search 266 px wide at 304,
// sort from 578 to 758, and the band from 774 to the content's right edge, 594 px wide. Rectangles
// a case does not set, such as cards when the table shows, stay empty.
PageLayout pageLayout (int width, int height, bool packOpen, bool tableShown, bool dockShown)
{
    PageLayout l;
    // Vertical tabs take a left column the width of the rail; horizontal tabs take none.
    l.leftColumn = verticalTabs (width, packOpen) ? railWidth : 0;
    l.compact = compactHeader (height);
    const auto header = l.compact ? compactHeaderHeight (width, packOpen) : headerHeight (width, packOpen);
    const auto statsH = l.compact ? 0 : statsHeight;
    // The dock takes the bottom 76 px when shown, and the table, cards and rail all end above it.
    const auto bottom = height - (dockShown ? dockHeight : 0);
    const auto x0 = l.leftColumn + pageMargin;
    const auto contentW = juce::jmax (0, width - x0 - pageMargin);

    l.header = header;
    l.actionsY = l.compact ? 28 : 48;
    l.eyebrow = {x0, l.compact ? 16 : 36, contentW, 13};
    l.subtitle = l.compact ? juce::Rectangle<int>() : juce::Rectangle<int> (x0, 118, contentW, 18);
    l.status = {x0, l.compact ? 80 : 146, contentW, 22};
    l.notice = {x0, l.status.getBottom() + 10, contentW, 14};

    l.dock = {0, bottom, width, dockShown ? dockHeight : 0};
    // The vertical menu is 24 px of heading plus four item rows. With horizontal tabs it has zero
    // width.
    l.menu = {0, menuTop, l.leftColumn, 24 + 4 * menuItemHeight};
    // The tab row exists only without a left column and sits above the controls band. Its offset
    // from the header bottom is what compactHeaderHeight's narrow case allows for.
    l.tabRow = l.leftColumn > 0
                   ? juce::Rectangle<int>()
                   : juce::Rectangle<int> (pageMargin, header - controlsHeight - 24 - tabRowHeight - 14,
                                           width - 2 * pageMargin, tabRowHeight);
    // The rail exists only with a pack open. It starts 12 px below the menu and runs to the dock,
    // and its height never goes negative.
    l.rail = packOpen && l.leftColumn > 0
                 ? juce::Rectangle<int> (0, l.menu.getBottom() + 12, l.leftColumn,
                                         juce::jmax (0, bottom - l.menu.getBottom() - 12))
                 : juce::Rectangle<int>();
    // The title leaves 300 px of the content width free to its right.
    l.title = {x0, l.compact ? 30 : 50, juce::jmax (0, contentW - 300), l.compact ? 44 : 60};

    // The last control row sits 20 px above the header's bottom.
    const auto controlsY = header - controlsHeight - 20;

    if (packOpen)
    {
        // The taller header of an open pack gives the chips a row of their own, under the search.
        const auto searchY = controlsY - controlsHeight - 10;
        l.search = {x0, searchY, juce::jmin (420, contentW / 2), controlsHeight};
        l.sort = {l.search.getRight() + 8, searchY, 180, controlsHeight};
        l.band = {x0, controlsY, contentW, controlsHeight};
    }
    else
    {
        // Without an open pack, search, sort and chips share one row. The search takes a quarter
        // of the content up to 340 px, and the band takes whatever is left after sort and a 16 px
        // gap.
        l.search = {x0, controlsY, juce::jmin (340, contentW / 4), controlsHeight};
        l.sort = {l.search.getRight() + 8, controlsY, 180, controlsHeight};
        l.band = {l.sort.getRight() + 16, controlsY, juce::jmax (0, x0 + contentW - l.sort.getRight() - 16),
                  controlsHeight};
    }
    // In a compact page the stats strip has no height, so the table header or the cards start
    // right at the header's bottom.
    l.stats = {x0, header, contentW, statsH};

    if (tableShown)
    {
        l.tableHeader = {x0, header + statsH, contentW, tableHeaderHeight};
        l.table = {x0, l.tableHeader.getBottom(), contentW,
                   juce::jmax (0, bottom - l.tableHeader.getBottom())};
    }
    else
    {
        // Cards start 8 px below the stats strip.
        l.cards = {x0, header + statsH + 8, contentW, juce::jmax (0, bottom - header - statsH - 8)};
    }

    return l;
}

// Items are inset 12 px on each side and start 24 px below the menu's top. For example, tab 2 with
// the menu at y 28 sits at y 28 + 24 + 60 = 112.
juce::Rectangle<int> PageLayout::menuItem (int tab) const
{
    return {menu.getX() + 12, menu.getY() + 24 + tab * menuItemHeight, menu.getWidth() - 24, menuItemHeight};
}

juce::Rectangle<int> PageLayout::card (int section, int indexInSection,
                                       const std::vector<int>& sectionSizes) const
{
    // The grid leaves room for its scroll bar.
    const auto width = juce::jmax (1, cards.getWidth() - 12);
    const auto columns = juce::jmax (1, (width + cardGap) / (minCardWidth + cardGap));
    const auto cardW = (width - (columns - 1) * cardGap) / columns;
    int y = 0;

    // Each earlier section adds its heading, its rows rounded up to whole lines, and 16 px after
    // it.
    for (int s = 0; s < section && s < (int) sectionSizes.size(); ++s)
        y += cardHeadingHeight + (sectionSizes[(size_t) s] + columns - 1) / columns * (cardHeight + cardGap) +
             16;

    y += cardHeadingHeight;
    const auto col = indexInSection % columns, line = indexInSection / columns;
    return {cards.getX() + col * (cardW + cardGap), cards.getY() + y + line * (cardHeight + cardGap), cardW,
            cardHeight};
}

juce::String fileUri (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    juce::String uri ("file://");
    const char* hex = "0123456789ABCDEF";

    for (const auto byte : path)
    {
        const auto c = (unsigned char) byte;

        // The c < 0x80 guard keeps the letter test from passing a high byte that the character
        // functions might count as a letter.
        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 0x80)
            uri << (char) c;
        else if (c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
            uri << (char) c;
        else
            uri << '%' << hex[c >> 4] << hex[c & 15];
    }

    return uri;
}

// `asUri` selects the percent-encoded URI; otherwise the plain full path is carried.
juce::String externalDragItem (const juce::File& file, bool asUri)
{
    return asUri ? fileUri (file) : file.getFullPathName();
}

// The distance is Euclidean and must be strictly greater than 7, so a move of exactly 7 px, or 5
// across and 5 down (about 7.07 px), is the first to count only in the second case.
bool dragExceedsThreshold (juce::Point<int> pressedAt, juce::Point<int> now)
{
    return pressedAt.getDistanceFrom (now) > (float) dragThreshold;
}
} // namespace pagerules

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
    // The label of the context menu's reveal entry.
    revealFileText = "SHOW IN FILE MANAGER";
    // Every change to the browse state rebuilds the view, so browse setters need no separate
    // rebuild call.
    browse.onChanged = [this] { rebuild(); };
}

// An injected libraryFileExists replaces the disk check. Without it, only archive files can be in
// the library, and each call checks the disk.
bool SamplesPageState::inLibrary (const Row& row) const
{
    if (files.libraryFileExists != nullptr)
        return files.libraryFileExists (row);

    return row.isArchiveFile() && library::libraryFileOf (row).existsAsFile();
}

// Across every pack, files count as available. With a pack open, they are unavailable only while
// that pack's status is statusInStore. GET, drag-to-get and DOWNLOAD all depend on this.
bool SamplesPageState::filesAvailableNow() const
{
    const auto& open = browse.state().openPack;
    return open.isEmpty() || model.packStatus (open) != SamplesModel::statusInStore;
}

// The build steps run in this order for a reason: buildStats reads the rows, candidateCount and
// the first card section, and buildEmpty reads the rows and candidateCount, so both come after the
// rows and buildCards. The steps fill `shown` in place after the fresh view is moved into it.
void SamplesPageState::rebuild()
{
    PageView v;
    const auto& s = browse.state();
    v.packOpen = s.openPack.isNotEmpty();
    v.filesAvailable = filesAvailableNow();
    // The table shows inside any open pack and on SOUNDS and FAVORITES. BROWSE and PACKS without a
    // pack show cards.
    v.tableShown = v.packOpen || s.tab == browse::SOUNDS || s.tab == browse::FAVORITES;
    v.searchPlaceholder = s.tab == browse::PACKS && ! v.packOpen ? "Search packs" : "Search samples";

    if (v.tableShown)
    {
        const auto visible = browse.visibleRows (true);
        v.rows.reserve (visible.size());

        // The disk is asked whether each row's library file exists only inside a pack (a few hundred rows);
        // across every pack the GET cell asks per painted row instead.
        for (const auto* row : visible)
            v.rows.push_back ({row, v.packOpen && inLibrary (*row)});

        // Left at its default whenever cards show.
        v.candidateCount = browse.candidateCount();
    }

    shown = std::move (v);
    buildHeader (shown);
    buildChips (shown);
    buildRail (shown);
    buildCards (shown);
    buildStats (shown);
    buildEmpty (shown);

    // The selection stays on the sample the person chose, wherever the new list puts it; gone from the
    // list, nothing is selected, so Space never plays a sample nobody chose.
    selected = -1;

    // The loop does not stop at a match, so if two rows share a key the later one ends up
    // selected.
    for (int i = 0; i < (int) shown.rows.size() && selectedKey.isNotEmpty(); ++i)
        if (selectionKeyOf (*shown.rows[(size_t) i].row) == selectedKey)
            selected = i;

    // Clearing the key means a row with the same key that comes back in a later list is not
    // reselected by itself.
    if (selected < 0)
        selectedKey.clear();

    // Observers hear of a rebuild only after the selection is settled.
    if (onRebuilt != nullptr)
        onRebuilt();
}

// Null for -1 and for any index past the current rows, so callers can pass a stale or absent
// selection.
const Row* SamplesPageState::rowAt (int index) const
{
    return index >= 0 && index < (int) shown.rows.size() ? shown.rows[(size_t) index].row : nullptr;
}

// Both the id and the pack must match exactly, case included. The first match wins, and -1 means
// the row is not shown.
int SamplesPageState::indexOfRow (const juce::String& rowId, const juce::String& packId) const
{
    for (size_t i = 0; i < shown.rows.size(); ++i)
        if (shown.rows[i].row->id == rowId && shown.rows[i].row->pack == packId)
            return (int) i;

    return -1;
}

//==============================================================================
void SamplesPageState::buildHeader (PageView& v) const
{
    const auto& s = browse.state();
    const auto* pack = v.packOpen ? model.findPack (s.openPack) : nullptr;

    v.eyebrow = v.packOpen ? "PACK" : "SAMPLES";

    if (v.packOpen)
        v.title = pack != nullptr ? pack->name.toUpperCase() : juce::String ("PACK");
    else if (s.browseCategory > 0)
        v.title = browseCategoryName (s.browseCategory).toUpperCase();
    else
        v.title = tabName (s.tab);

    v.titleMenu = ! v.packOpen && s.tab == browse::SOUNDS;

    if (pack != nullptr)
    {
        juce::StringArray upper;
        for (const auto& c : pack->categories)
            upper.add (c.toUpperCase());
        v.subtitle = upper.joinIntoString (" / ");
    }
    else if (! v.packOpen)
    {
        juce::StringArray names;
        for (const auto& p : model.packs())
            names.add (p.name.toUpperCase());
        // Without an open pack, the subtitle names every pack, joined by double-spaced slashes.
        v.subtitle = names.joinIntoString ("  /  ");
    }

    if (v.packOpen)
    {
        const auto status = model.packStatus (s.openPack);
        v.status = SamplesModel::packStatusWord (status);
        // Downloaded packs read green, packs on the account cyan, and every other status dim.
        v.statusTone = status == SamplesModel::statusDownloaded   ? Tone::green
                       : status == SamplesModel::statusRedownload ? Tone::cyan
                                                                  : Tone::dim;

        // Counts the pack's archive files and how many of them are in the library. This calls
        // inLibrary once per archive row on every rebuild with a pack open.
        const auto archiveRows = model.archiveRowsOf (s.openPack);
        const auto n = (int) archiveRows.size();
        int m = 0;
        for (const auto* row : archiveRows)
            m += inLibrary (*row) ? 1 : 0;

        v.packLine = pagerules::packLine (status, n, m, storeAddress);
    }
    else
    {
        // Until the directory has loaded, the status reads LOADING instead of a pack count.
        v.status = model.directoryState() == SamplesModel::notLoaded
                       ? juce::String ("LOADING")
                       : countOf ((int) model.packs().size(), "PACK", "PACKS");
        v.statusTone = Tone::dim;
    }

    if (notice.isNotEmpty())
        v.notice = "// " + notice.toUpperCase();

    // Busy while a refresh runs or any load is still pending.
    v.refreshBusy = model.isRefreshing() || model.pendingCount() > 0;
    // OPEN FOLDER shows only when the open pack's folder exists on disk, which openPackFolder
    // checks again before opening.
    v.openFolderShown = v.packOpen && library::packFolder (s.openPack).isDirectory();
}

// The four filter-panel chips always come first, and format chips follow only when the table
// shows. hiddenChipsMenu relies on that order to place its separator.
void SamplesPageState::buildChips (PageView& v) const
{
    const auto add = [&] (const juce::String& text, browse::FilterPanelKind kind) {
        // A chip whose text ends in " ANY" is drawn unlit; any other text lights it.
        v.chips.push_back ({text, ! text.endsWith (" ANY"), kind});
    };

    add (browse.bpmChipText(), browse::tempoPanel);
    add (browse.keyChipText(), browse::keyPanel);
    add (browse.typeChipText(), browse::typePanel);
    add (browse.categoryChipText(), browse::categoryPanel);

    if (! v.tableShown)
        return;

    // Format chips open no panel, so pressChip treats them as a format choice. A chip is lit when
    // it matches the current format, case ignored.
    for (const auto& format : candidateFormats())
        v.chips.push_back ({format, browse.state().format.equalsIgnoreCase (format), browse::noPanel});
}

// The format list is cached in members the const method may change. It is recomputed only when the
// model's rows revision or the open pack changes. The returned reference stays good until the next
// recompute.
const juce::StringArray& SamplesPageState::candidateFormats() const
{
    const auto& open = browse.state().openPack;

    if (formatsRevision != model.rowsRevision() || formatsPack != open)
    {
        formats = browse.availableFormats();
        formatsRevision = model.rowsRevision();
        formatsPack = open;
    }

    return formats;
}

// With a pack open, the rail gets the source counts, the filter groups, the categories and the
// tags. Every page gets the list of all packs and a footer.
void SamplesPageState::buildRail (PageView& v) const
{
    const auto& s = browse.state();

    if (v.packOpen)
    {
        const auto candidates = browse.candidateRows();
        // Slot 0 counts every candidate, and each other slot is filed under its source constant.
        // Item i below shows counts[i] and selects source i.
        int counts[5] = {(int) candidates.size(), 0, 0, 0, 0};
        std::map<juce::String, int> tagCounts;

        for (const auto* row : candidates)
        {
            counts[browse::PREVIEWS] += row->previewURL.isNotEmpty() ? 1 : 0;
            counts[browse::PACK_FILES] += row->file.isNotEmpty() ? 1 : 0;
            counts[browse::ON_THIS_PC] += inLibrary (*row) ? 1 : 0;
            counts[browse::FAVORITES_SOURCE] += favourites.isFavourite (row->id) ? 1 : 0;

            // Tags are trimmed, blanks are skipped, and tags already chosen as categories are left
            // out. A tag is counted once per candidate row that carries it.
            for (const auto& tag : row->tags)
                if (const auto t = tag.trim(); t.isNotEmpty() && ! s.categories.contains (t))
                    ++tagCounts[t];
        }

        RailSection show{"SHOW", {}, {}, false};
        const char* sourceNames[] = {"ALL", "PREVIEWS", "PACK FILES", "ON THIS PC", "FAVORITES"};

        for (int i = 0; i < 5; ++i)
        {
            RailItem item{sourceNames[i], juce::String (counts[i]), s.source == i};
            item.source = i;
            show.items.push_back (item);
        }

        v.rail.push_back (show);

        // Builds one rail section of filter chips. Only the BPM group carries the "FILTERS"
        // heading, so that heading appears once above the first group.
        const auto chipGroup = [&] (const juce::String& label, const juce::String& group,
                                    const juce::StringArray& texts,
                                    const std::function<bool (const juce::String&)>& isOn, bool withAny)
        {
            RailSection section{label == "BPM" ? juce::String ("FILTERS") : juce::String(), label, {}, true};
            bool anyOn = false;

            for (const auto& text : texts)
                anyOn = anyOn || isOn (text);

            if (withAny)
            {
                // "ANY" is lit only when no chip in the group is on.
                RailItem any{"ANY", {}, ! anyOn};
                any.group = group;
                section.items.push_back (any);
            }

            for (const auto& text : texts)
            {
                RailItem chip{text, {}, isOn (text)};
                chip.group = group;
                // A lit chip carries an empty value and an unlit one carries its text.
                chip.value = chip.lit ? juce::String() : text;
                section.items.push_back (chip);
            }

            v.rail.push_back (section);
        };

        const auto buckets = browse.bpmBuckets();
        chipGroup (
            "BPM", "bpm", buckets,
            [&] (const juce::String& b) { return bpmBucketMatches (b, s.bpmMin, s.bpmMax); }, true);
        chipGroup (
            "KEY", "key", browse.availableKeyRoots(),
            [&] (const juce::String& r) { return s.keyRoots.contains (r); }, true);
        // MODE shares the "key" group with KEY.
        chipGroup (
            "MODE", "key", {"MAJOR", "MINOR"},
            [&] (const juce::String& m) {
                return (m == "MAJOR" && s.keyMode == keyname::major) ||
                       (m == "MINOR" && s.keyMode == keyname::minor);
            },
            false);
        chipGroup (
            "TYPE", "type", {"LOOP", "ONE SHOT"}, [&] (const juce::String& t) { return s.typeWord == t; },
            false);

        RailSection categories{"CATEGORIES", {}, {}, false};
        // Lit when no category is chosen.
        RailItem all{"ALL SAMPLES", juce::String ((int) candidates.size()), s.categories.isEmpty()};
        all.isAllSamples = true;
        categories.items.push_back (all);

        for (const auto& [name, count] : browse.categoryCounts())
        {
            // Shown upper-case, while `category` keeps the name as counted, for matching.
            RailItem item{name.toUpperCase(), juce::String (count), s.categories.contains (name)};
            item.category = name;
            categories.items.push_back (item);
        }

        v.rail.push_back (categories);

        std::vector<std::pair<juce::String, int>> tags (tagCounts.begin(), tagCounts.end());
        // The chosen tag comes first, then higher counts, then names ignoring case. The map's
        // order keeps the result stable among full ties.
        std::stable_sort (tags.begin(), tags.end(),
                          [&] (const auto& a, const auto& b)
                          {
                              const auto aSel = a.first == s.tag, bSel = b.first == s.tag;
                              if (aSel != bSel)
                                  return aSel;
                              if (a.second != b.second)
                                  return a.second > b.second;
                              return a.first.compareIgnoreCase (b.first) < 0;
                          });

        // At most 14 tags are kept.
        if (tags.size() >= 15)
            tags.resize (14);

        RailSection tagSection{"TAGS", {}, {}, false};

        for (const auto& [tag, count] : tags)
        {
            RailItem item{tag.toUpperCase(), juce::String (count), tag == s.tag};
            item.tag = tag;
            tagSection.items.push_back (item);
        }

        // The TAGS section is left out when no candidate has a tag.
        if (! tagSection.items.empty())
            v.rail.push_back (tagSection);
    }

    RailSection packs{"ALL PACKS", {}, {}, false};

    for (const auto& pack : model.packs())
    {
        // Each pack's detail is its status word and its count of all rows, not only archive files.
        // The open pack is matched ignoring case.
        RailItem item{pack.name.toUpperCase(),
                      SamplesModel::packStatusWord (model.packStatus (pack.id)) + dotJoin +
                          juce::String ((int) model.rowsOf (pack.id).size()) + " PREVIEWS",
                      pack.id.equalsIgnoreCase (s.openPack)};
        item.packId = pack.id.toLowerCase();
        packs.items.push_back (item);
    }

    v.rail.push_back (packs);

    // LOADING takes precedence even when packs are already listed. "CATALOGUE NOT AVAILABLE"
    // appears only when the load failed and no pack is known.
    if (model.directoryState() == SamplesModel::notLoaded)
        v.railFooter = "LOADING";
    else if (model.directoryState() == SamplesModel::failed && model.packs().empty())
        v.railFooter = "CATALOGUE NOT AVAILABLE";
    else if (model.packs().empty())
        v.railFooter = "NO PACKS YET";
    else
        v.railFooter = countOf ((int) model.packs().size(), "PACK", "PACKS");
}

// Cards exist only on BROWSE and PACKS, and only with no pack open; every other view returns at
// once and keeps no cards.
void SamplesPageState::buildCards (PageView& v) const
{
    const auto& s = browse.state();

    if (v.packOpen || (s.tab != browse::BROWSE && s.tab != browse::PACKS))
        return;

    const auto directory = model.directoryState();

    if (s.tab == browse::BROWSE)
    {
        std::map<int, int> perCategory;
        // Counted as SOUNDS lists them: archive files, not the store's renders.
        for (const auto* row : browse.candidateRows())
            if (row->browseCategory > 0 && row->isArchiveFile())
                ++perCategory[row->browseCategory];

        std::vector<std::pair<int, int>> ordered (perCategory.begin(), perCategory.end());
        // Larger categories come first; ties are broken by category name, ignoring case.
        std::stable_sort (ordered.begin(), ordered.end(),
                          [] (const auto& a, const auto& b)
                          {
                              if (a.second != b.second)
                                  return a.second > b.second;
                              return browseCategoryName (a.first).compareIgnoreCase (
                                         browseCategoryName (b.first)) < 0;
                          });

        CardSection section{"CATEGORIES", {}, {}};

        for (const auto& [category, count] : ordered)
        {
            Card card;
            card.title = browseCategoryName (category).toUpperCase();
            // A failed directory reads NOT AVAILABLE, and a model not yet settled reads LOADING,
            // before any count is shown.
            card.detail = directory == SamplesModel::failed ? juce::String ("NOT AVAILABLE")
                          : ! model.allSettled()            ? juce::String ("LOADING")
                                                            : pagerules::countText (count, "SOUND", "SOUNDS");
            card.browseCategory = category;
            section.cards.push_back (card);
        }

        if (! section.cards.empty())
            v.cards.push_back (section);

        CardSection fresh{"NEW THIS WEEK", {}, {}};
        const auto now = juce::Time::getCurrentTime();

        for (const auto& pack : model.packs())
        {
            // The search narrows these packs by name, ignoring case.
            if (s.search.isNotEmpty() && ! pack.name.containsIgnoreCase (s.search))
                continue;

            const auto date = SampleBrowser::validReleaseDate (pack.releasedAt);
            if (date.isEmpty())
                continue;

            // Reads year, month and day at the fixed positions of "YYYY-MM-DD". The month is made
            // 0-based as juce::Time expects, and the date is taken as midnight UTC.
            const juce::Time released (date.substring (0, 4).getIntValue(),
                                       date.substring (5, 7).getIntValue() - 1,
                                       date.substring (8, 10).getIntValue(), 0, 0, 0, 0, false);
            const auto days = (now - released).inDays();

            // Packs released 0 to 7 days ago count as new; a future date gives negative days and
            // is skipped.
            if (days >= 0.0 && days <= 7.0)
                fresh.cards.push_back (
                    {pack.name.toUpperCase(), "NEW", 0, pack.id.toLowerCase(), pack.coverURL});
        }

        // The section shows only with at least three new packs.
        if (fresh.cards.size() >= 3)
            v.cards.push_back (fresh);
    }
    else
    {
        CardSection section{"ALL PACKS", {}, {}};

        for (const auto& pack : model.packs())
        {
            if (s.search.isNotEmpty() && ! pack.name.containsIgnoreCase (s.search))
                continue;

            Card card{pack.name.toUpperCase(), {}, 0, pack.id.toLowerCase(), pack.coverURL};
            // The card counts what the open pack lists: its archive files.
            const auto rows = model.archiveRowsOf (pack.id);

            // LOADING only while the pack has no rows and its list has not loaded; a pack with
            // rows shows counts even while reloading.
            if (model.rowsOf (pack.id).empty() && model.packListState (pack.id) == SamplesModel::notLoaded)
                card.detail = "LOADING";
            else
            {
                std::set<int> categories;
                for (const auto* row : rows)
                    if (row->browseCategory > 0)
                        categories.insert (row->browseCategory);

                // Categories are counted as distinct positive category numbers among the pack's
                // archive files.
                card.detail = pagerules::countText ((int) rows.size(), "SOUND", "SOUNDS") + dotJoin +
                              pagerules::countText ((int) categories.size(), "CATEGORY", "CATEGORIES");
            }

            section.cards.push_back (card);
        }

        section.count = countOf ((int) section.cards.size(), "PACK", "PACKS");
        v.cards.push_back (section);
    }

    // Counts as empty with no section, or with one section that holds no cards.
    const auto empty = v.cards.empty() || (v.cards.size() == 1 && v.cards.front().cards.empty());

    if (! empty)
        return;

    if (directory == SamplesModel::notLoaded)
    {
        v.cardsEmptyHeadline = "LOADING";
        v.cardsEmptyLine = "READING THE CATALOGUE.";
    }
    else if (directory == SamplesModel::failed || model.packs().empty())
    {
        v.cardsEmptyHeadline = directory == SamplesModel::failed ? "CATALOGUE NOT AVAILABLE" : "NO PACKS YET";
        v.cardsEmptyLine = "THE CATALOGUE COULD NOT BE REACHED.";
    }
    else
    {
        v.cardsEmptyHeadline = "NO PACK MATCHES THIS SEARCH";
        v.cardsEmptyLine = "CLEAR THE SEARCH TO SEE EVERY PACK.";
    }
}

// Every branch builds the strip from scratch, so no label from an earlier view survives.
void SamplesPageState::buildStats (PageView& v) const
{
    const auto& s = browse.state();
    const auto shownCount = juce::String ((int) v.rows.size());
    const auto packCount = juce::String ((int) model.packs().size());
    // The sort menu's entry 0 is its heading, so the current key's entry is at sortKey + 1.
    // Cutting at the three spaces drops the mark after the label.
    const auto sortLabel =
        sortMenu()[(size_t) s.sortKey + 1].text.upToFirstOccurrenceOf ("   ", false, false);

    if (v.packOpen)
    {
        const auto listState = model.packListState (s.openPack);
        const auto archiveRows = model.archiveRowsOf (s.openPack);
        const auto n = (int) archiveRows.size();
        int m = 0;
        for (const auto* row : archiveRows)
            m += inLibrary (*row) ? 1 : 0;

        juce::String sounds;
        // A failed list with rows in hand reads "n · PARTIAL", and with none it reads "-". An
        // empty list still loading or pending reads LOADING.
        if (listState == SamplesModel::failed)
            sounds = n > 0 ? juce::String (n) + dotJoin + "PARTIAL" : juce::String ("-");
        else if (n == 0 && (listState == SamplesModel::notLoaded || model.isPending (s.openPack)))
            sounds = "LOADING";
        else
            sounds = juce::String (n);

        const auto* pack = model.findPack (s.openPack);
        v.stats = {
            {"SOUNDS", sounds},
            {"ON THIS PC", juce::String (m) + "  OF  " + juce::String (n)},
            {"CATEGORIES", juce::String ((int) browse.categoryCounts().size())},
            {"FORMAT", pack != nullptr && pack->format.isNotEmpty() ? pack->format.toUpperCase() : "-"},
            {"LICENCE", pack != nullptr && pack->licence.isNotEmpty() ? pack->licence.toUpperCase() : "-"},
            {"SHOWN", shownCount},
            {"FILTER", s.tag.isNotEmpty() ? s.tag.toUpperCase() : juce::String (s.categories.size())}};
    }
    else if (s.tab == browse::FAVORITES)
        v.stats = {{"PACKS", packCount},
                   {"FAVORITES", juce::String (v.candidateCount)},
                   {"SHOWN", shownCount},
                   {"SORT", sortLabel}};
    else if (s.tab == browse::SOUNDS)
        v.stats = {
            {"PACKS", packCount},
            {"SOUNDS", model.allSettled() ? juce::String (v.candidateCount) : juce::String ("LOADING")},
            {"SHOWN", shownCount},
            {"SORT", sortLabel}};
    else if (s.tab == browse::PACKS)
    {
        // Walks every pack to count the packs on the account, the downloaded packs, and the
        // archive files across the catalogue.
        int owned = 0, downloaded = 0, sounds = 0;
        for (const auto& pack : model.packs())
        {
            owned += model.isOnAccount (pack.id) ? 1 : 0;
            downloaded += model.packStatus (pack.id) == SamplesModel::statusDownloaded ? 1 : 0;
            sounds += (int) model.archiveRowsOf (pack.id).size();
        }
        v.stats = {{"PACKS", packCount},
                   {"OWNED", juce::String (owned)},
                   {"SOUNDS", juce::String (sounds)},
                   {"DOWNLOADED", juce::String (downloaded)}};
    }
    else
    {
        int sounds = 0;
        for (const auto& pack : model.packs())
            sounds += (int) model.archiveRowsOf (pack.id).size();
        // The category count is the size of the first card section, which is why buildCards runs
        // before this.
        v.stats = {{"PACKS", packCount},
                   {"SOUNDS", juce::String (sounds)},
                   {"CATEGORIES", juce::String (v.cards.empty() ? 0 : (int) v.cards.front().cards.size())}};
    }
}

// Only a table with no rows gets an empty message.
void SamplesPageState::buildEmpty (PageView& v) const
{
    if (! v.tableShown || ! v.rows.empty())
        return;

    const auto& s = browse.state();
    // With a pack open, loading means it has no rows yet and its list is unloaded or pending;
    // across packs, it means the directory has not loaded.
    const auto listState = v.packOpen ? model.packListState (s.openPack) : 0;
    const auto packRows = v.packOpen ? model.rowsOf (s.openPack).size() : 0;
    const auto loading =
        v.packOpen ? packRows == 0 && (listState == SamplesModel::notLoaded || model.isPending (s.openPack))
                   : model.directoryState() == SamplesModel::notLoaded;

    const auto set = [&] (const char* headline, const char* line)
    {
        v.emptyHeadline = headline;
        v.emptyLine = line;
    };

    // The checks run in order and the first that holds wins. So an empty favourites view says
    // "nothing favorited" even while loading, and the filter message is the last resort.
    if ((! v.packOpen && s.tab == browse::FAVORITES) || (v.packOpen && s.source == browse::FAVORITES_SOURCE))
        set ("NOTHING IS FAVORITED YET", "THE HEART ON ANY ROW PUTS IT HERE. FAVORITES ARE KEPT ON THIS PC.");
    else if (loading)
        set ("LOADING", "READING THE CATALOGUE.");
    else if (v.packOpen && s.source == browse::ON_THIS_PC)
        set ("NOTHING FROM THIS PACK IS ON THIS PC YET", "");
    else if (v.packOpen && listState == SamplesModel::failed)
        set ("THE SAMPLE LIST COULD NOT BE REACHED",
             "THE LAST LIST IN HAND IS STILL SHOWN WHERE THERE IS ONE.");
    else if (! v.packOpen && model.directoryState() == SamplesModel::failed && v.candidateCount == 0)
        set ("CATALOGUE NOT AVAILABLE", "THE CATALOGUE COULD NOT BE REACHED.");
    else if (! v.packOpen && s.tab == browse::SOUNDS && model.packs().empty())
        set ("NO PACKS YET", "");
    else
        set ("NO SAMPLE MATCHES THIS FILTER", "CLEAR A FILTER TO WIDEN THE LIST.");
}

//==============================================================================
juce::String SamplesPageState::selectionKeyOf (const Row& row)
{
    // A pack/id key, so the selection follows the same sample through re-sorting and refiltering.
    return row.pack + "/" + row.id;
}

// An index with no row clears both the index and the key.
void SamplesPageState::select (int index)
{
    const auto* row = rowAt (index);
    selected = row != nullptr ? index : -1;
    selectedKey = row != nullptr ? selectionKeyOf (*row) : juce::String();
}

void SamplesPageState::selectRow (int index)
{
    select (index);
}

// Space plays or pauses the selected row if it is audio, and reports the key as handled whenever a
// row is selected, audio or not.
bool SamplesPageState::keyPressed (PageKey key)
{
    if (key == PageKey::space)
    {
        if (const auto* row = rowAt (selected); row != nullptr && isAudio (*row))
            player.toggle (*row);

        return selected >= 0;
    }


    // Every key other than space moves the selection: up by one for up, down by one for anything
    // else.
    const auto next =
        pagerules::movedSelection (selected, (int) shown.rows.size(), key == PageKey::up ? -1 : 1);

    // No rows means the key is not handled. At either end of the list the key is handled but
    // nothing moves or plays again.
    if (next < 0 || next == selected)
        return next >= 0;

    select (next);

    // Each move hands the newly selected row to the player, so arrowing through audio rows
    // auditions them.
    if (const auto* row = rowAt (selected); row != nullptr && isAudio (*row))
        player.toggle (*row);

    return true;
}

// The row is selected before the click is acted on, so even a GET, heart or menu click moves the
// selection there.
void SamplesPageState::clickRow (int index, int x, const std::vector<pagerules::ColumnSpan>& columns)
{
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
        // menu and select end with only the selection made.
        case pagerules::RowClick::menu:
        case pagerules::RowClick::select:
            break;
    }
}

// The index is kept rather than the row pointer, so dragTo reads the row afresh after any rebuild.
// An index with no row leaves the drag unarmed.
void SamplesPageState::armDrag (int index, juce::Point<int> at)
{
    dragArmed = rowAt (index) != nullptr;
    dragRow = index;
    dragFrom = at;
}

void SamplesPageState::dragTo (juce::Point<int> at)
{
    // A move within the threshold keeps the drag armed; the first move past it fires and disarms,
    // so a press starts at most one drag.
    if (! dragArmed || ! pagerules::dragExceedsThreshold (dragFrom, at))
        return;

    dragArmed = false;
    const auto* row = rowAt (dragRow);

    // Only archive files can be dragged.
    if (row == nullptr || ! row->isArchiveFile())
        return;

    if (inLibrary (*row))
    {
        // A file in the library is dragged out to other programs. An injected libraryFileOf
        // replaces the library's own path.
        if (desktop.startExternalDrag != nullptr)
            desktop.startExternalDrag (files.libraryFileOf != nullptr ? files.libraryFileOf (*row)
                                                                      : library::libraryFileOf (*row));
        return;
    }

    // Dragging a row that is not on disk starts its download instead, where files are available
    // now.
    if (filesAvailableNow())
        startGet (*row);
}

// Nothing happens without a getSample callback.
void SamplesPageState::startGet (const Row& row)
{
    if (files.getSample == nullptr)
        return;

    // Clearing the failure first lets a failed row be tried again from GET, drag or TRY AGAIN.
    if (files.clearFailure != nullptr)
        files.clearFailure (row);

    // The row is copied: the model may replace its rows before the file arrives.
    files.getSample (
        row,
        [weak = std::weak_ptr<const void> (alive->handle()), this] (const juce::File&, const juce::String&)
        {
            // The weak handle lets a callback arriving after this state is gone do nothing. The
            // file and message it carries are ignored, and the rebuild reads fresh state.
            if (weak.lock() != nullptr)
                rebuild();
        });

    // Rebuilt at once as well, so the row's new fetch state shows without waiting for the file.
    rebuild();
}

// The same gates as the menu's DOWNLOAD, except that presence, busy and failed states do not stop
// it here.
void SamplesPageState::getRow (int index)
{
    const auto* row = rowAt (index);

    if (row != nullptr && row->isArchiveFile() && filesAvailableNow())
        startGet (*row);
}

void SamplesPageState::toggleFavourite (int index)
{
    if (const auto* row = rowAt (index))
    {
        // Toggled by both id and pack; the rebuild refreshes the favourites counts, the FAVORITES
        // tab and the heart.
        favourites.toggle (row->id, row->pack);
        rebuild();
    }
}

// Entry ids map to performMenu's cases, and 0 is a separator. A missing row gives an empty menu.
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

    // DOWNLOAD shows only for an archive file that can be fetched now, is not on disk, and is
    // neither busy nor failed. A failed file gets TRY AGAIN instead.
    if (row->isArchiveFile() && filesAvailableNow() && ! present && ! busy && ! failed)
    {
        const auto size = pagerules::sizeText (row->bytes);
        // The size is appended when known; a row of 0 bytes reads just "DOWNLOAD".
        items.push_back ({1, size.isEmpty() ? juce::String ("DOWNLOAD") : "DOWNLOAD" + dotJoin + size});
    }

    if (failed)
        items.push_back ({2, "TRY AGAIN"});

    if (present)
        items.push_back ({3, revealFileText});

    // The label asks by id alone, while toggleFavourite passes the id and the pack.
    items.push_back ({4, favourites.isFavourite (row->id) ? "REMOVE FROM FAVORITES" : "ADD TO FAVORITES"});
    items.push_back ({0, {}});
    items.push_back ({5, "COPY NAME"});

    if (row->isArchiveFile())
        items.push_back ({6, "COPY PATH IN PACK"});

    return items;
}

void SamplesPageState::performMenu (int index, int id)
{
    const auto* row = rowAt (index);

    if (row == nullptr)
        return;

    // Ids 1 and 2 both start the fetch. Ids with no case, including separators, do nothing.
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
            // Copies the row's path inside its pack as stored, not a path on this computer.
            if (desktop.copyText != nullptr)
                desktop.copyText (row->file);
            break;
        default:
            break;
    }
}

// Entry 0 is a heading with id -1. Ids run from 1 to 6, one above the sort key's value, which
// chooseSort undoes. The cast assumes the six SortKey values are 0..5 in the label order.
std::vector<MenuEntry> SamplesPageState::sortMenu() const
{
    const auto& s = browse.state();
    const char* labels[] = {"POPULAR", "PACK ORDER", "SAMPLE", "BPM", "KEY", "LENGTH"};
    std::vector<MenuEntry> items{{-1, "SORT BY"}};

    for (int number = 0; number < 6; ++number)
    {
        const auto key = static_cast<browse::SortKey> (number);
        juce::String text (labels[number]);

        // The current key gets one fixed mark for popular and, for the others, one of two marks by
        // direction. The three spaces before the mark are where buildStats cuts the label.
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
    // Ids outside 1..6, such as the heading, are ignored.
    if (id >= 1 && id <= 6)
        browse.setSort (static_cast<browse::SortKey> (id - 1));
}

std::vector<MenuEntry> SamplesPageState::titleMenu() const
{
    const auto chosen = browse.state().browseCategory;
    // Id 100 means category 0, all sounds, and 100 + c means category c, each lit when chosen.
    std::vector<MenuEntry> items{{100, "ALL SOUNDS", chosen == 0}, {0, {}}};

    for (int c = 1; c <= browseCategoryCount; ++c)
        items.push_back ({100 + c, browseCategoryName (c).toUpperCase(), chosen == c});

    return items;
}

void SamplesPageState::chooseTitleMenu (int id)
{
    // Ids outside the range, including separators, are ignored.
    if (id >= 100 && id <= 100 + browseCategoryCount)
        browse.chooseCategory (id - 100);
}

//==============================================================================
void SamplesPageState::pressChip (int index, juce::Rectangle<int> chipBounds)
{
    // An index outside the current chips does nothing.
    if (index < 0 || index >= (int) shown.chips.size())
        return;

    // Copied: choosing a format rebuilds the view and its chips.
    const auto chip = shown.chips[(size_t) index];

    // Panel chips open or close their panel at the given bounds; format chips choose their format.
    if (chip.panel != browse::noPanel)
        togglePanel (chip.panel, chipBounds);
    else
        browse.chooseFormat (chip.text);
}

std::vector<MenuEntry> SamplesPageState::hiddenChipsMenu (int firstHidden) const
{
    std::vector<MenuEntry> items;

    // A negative firstHidden lists every chip.
    for (int i = juce::jmax (0, firstHidden); i < (int) shown.chips.size(); ++i)
    {
        const auto& chip = shown.chips[(size_t) i];
        // One separator goes between the last panel chip and the first format chip, and only when
        // entries already precede it.
        const auto afterPanels = ! items.empty() && chip.panel == browse::noPanel &&
                                 shown.chips[(size_t) i - 1].panel != browse::noPanel;

        if (afterPanels)
            items.push_back ({0, {}});

        // Ids are offset by hiddenChipIdBase so chooseHiddenChip can map a choice back to its chip
        // index.
        items.push_back ({hiddenChipIdBase + i, chip.text, chip.lit});
    }

    return items;
}

void SamplesPageState::chooseHiddenChip (int id, juce::Rectangle<int> moreChipBounds)
{
    // The "+N" chip's bounds are passed on, so a panel chosen from this menu opens under "+N".
    pressChip (id - hiddenChipIdBase, moreChipBounds);
}

void SamplesPageState::togglePanel (browse::FilterPanelKind kind, juce::Rectangle<int> chipBounds)
{
    // Pressing the open panel's chip closes it, and pressing another chip switches panels. The
    // bounds are kept either way.
    panel = panel == kind ? browse::noPanel : kind;
    panelChipBounds = chipBounds;
    rebuild();
}

void SamplesPageState::closePanel()
{
    // Already closed means no rebuild.
    if (panel == browse::noPanel)
        return;

    panel = browse::noPanel;
    rebuild();
}

// Escape first closes a panel, then clears filters. It returns false when there is neither, so the
// key can go elsewhere.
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

    // The open pack's sample list is reloaded along with the catalogue; across packs only the
    // catalogue is refreshed.
    if (const auto& open = browse.state().openPack; open.isNotEmpty())
        model.loadPackSamples (open, true);
}

void SamplesPageState::openPackFolder()
{
    const auto folder = library::packFolder (browse.state().openPack);

    // Opens nothing when the folder does not exist or no desktop callback is given.
    if (folder.isDirectory() && desktop.openFolder != nullptr)
        desktop.openFolder (folder);
}

// Playing or loading audio always needs a repaint. Otherwise a repaint is needed only while a
// visible row is being fetched, and rows past the list are skipped through rowAt.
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
    // An open pack keeps the dock up even with nothing playing; it reads the pack state from the
    // last rebuild.
    return shown.packOpen || player.current().id.isNotEmpty();
}

SamplesPageState::DockText SamplesPageState::dockText() const
{
    const auto& row = player.current();

    // An empty current id means nothing has been loaded into the player.
    if (row.id.isEmpty())
        return {"NOTHING PLAYING", {}, false};

    DockText text{row.title, {}, false};

    // Loading comes first, then an error shown upper-case and flagged, then the ordinary subtitle.
    if (player.isLoading())
        text.subtitle = "LOADING";
    else if (player.error().isNotEmpty())
    {
        text.subtitle = player.error().toUpperCase();
        text.error = true;
    }
    else
    {
        // Full quality when the playing row's archive file is in the library, or when an injected
        // check says a heard copy exists.
        const auto full = (row.isArchiveFile() && inLibrary (row)) ||
                          (files.heardCopyExists != nullptr && files.heardCopyExists (row));
        const auto* pack = model.findPack (row.pack);
        text.subtitle = pagerules::dockSubtitle (row, full, pack != nullptr ? pack->name : juce::String());
    }

    return text;
}
} // namespace hub::samples
