/*
 * Computes the samples page's layout and text as functions of widths, heights and rows, keeping no
 * state. tableColumns produces the column spans that columnAt and rowClickAt read back to turn an
 * x into a column or an action, while the text helpers format lengths, sizes, pack status lines,
 * dock subtitles and copied names. chipRow decides how many filter chips fit before a "+n" chip,
 * pageLayout and dockLayout place every region of the page and dock, and fileUri and
 * externalDragItem give a file the form an external drag carries.
 */
#include "samples/SamplesPageRules.h"

#include "samples/SamplesPageText.h"

#include <algorithm>
#include <cmath>

namespace hub::samples
{
using namespace pagetext;

namespace
{
// The text after the last slash; a path with no slash comes back whole.
juce::String lastComponent (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("/", false, false);
}
} // namespace

namespace pagerules
{
// Facts are taken in order while each fits the room left after the fixed and minimum widths; the
// first that does not fit ends the loop, so later facts are dropped even if they would fit. With a
// room of 200 and no pack open, PACK takes 170 and leaves 30, BPM needs 64 and stops the loop, so
// only PACK shows. PACK is skipped when a pack is open.
std::vector<ColumnSpan> tableColumns (int width, bool packOpen)
{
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
    // The GET cell holds three buttons, which rowClickAt reads as get, heart and menu, plus 12 of
    // padding.
    const int number = 64, get = 3 * getButtonWidth + 12;

    auto room = juce::jmax (0, width - number - get) - minTitleWidth - minWaveWidth;
    std::set<Column> shown;

    for (const auto& fact : facts)
    {
        if (fact.column == Column::pack && packOpen)
            continue;

        if (fact.width > room)
            break;

        shown.insert (fact.column);
        room -= fact.width;
    }

    int factsWidth = 0;
    for (const auto& fact : facts)
        factsWidth += shown.count (fact.column) > 0 ? fact.width : 0;

    // The title takes its share of what is left but never less than its minimum; the waveform the rest.
    const auto flexible = juce::jmax (0, width - number - get - factsWidth);
    // The title gets 45 percent of the flexible width but at least minTitleWidth, and never more
    // than all of it. With 1000 flexible and a smaller minimum the title takes 450 and the
    // waveform 550; below the minimum the title takes everything and the waveform nothing.
    const auto sample = juce::jmin (flexible, juce::jmax (minTitleWidth, flexible * 45 / 100));
    const auto wave = flexible - sample;

    std::vector<ColumnSpan> columns;
    int x = 0;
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

// Spans are half-open, [x, x + width); an x past every column gives nullopt.
std::optional<Column> columnAt (const std::vector<ColumnSpan>& columns, int x)
{
    for (const auto& c : columns)
        if (x >= c.x && x < c.x + c.width)
            return c.column;

    return std::nullopt;
}

// PACK, WAVE and GET have no sort key and give nullopt.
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

// The play cell at the left edge is checked before any column, so it wins over the number column
// beneath it. waveFraction is reset to 0 and set only for a seek: a click 50 into a 200-wide
// waveform gives 0.25. In GET, the offset divided by the button width picks get, then heart, and
// anything further, padding included, opens the menu.
RowClick rowClickAt (const std::vector<ColumnSpan>& columns, int x, bool audio, double& waveFraction)
{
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

juce::String lengthText (const Row& row)
{
    // The text length is used only when neither seconds nor durationMs gives a number.
    if (row.durationMs <= 0 && row.seconds <= 0 && row.length.isNotEmpty())
        return row.length;

    // The same whole seconds the LENGTH sort orders by: a one-shot of 0.4 s reads 0:01, not 0:00.
    const juce::int64 whole = row.seconds > 0      ? row.seconds
                              : row.durationMs > 0 ? roundedSeconds (row.durationMs)
                                                   : 0;
    // 75 whole seconds read 1:15, and 5 read 0:05.
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

juce::String numberText (const Row& row)
{
    return row.index > 0 ? juce::String (row.index) : juce::String ("-");
}

// Zero or negative sizes give empty text, so callers can leave the size out.
juce::String sizeText (juce::int64 bytes)
{
    if (bytes <= 0)
        return {};

    // Under a megabyte a size reads in kilobytes, rounded up, so a small file never reads "0.0 MB".
    if (bytes < 1048576)
        return juce::String ((bytes + 1023) / 1024) + " KB";

    const auto mb = (double) bytes / 1048576.0;
    // Under 10 MB one decimal shows (5242880 bytes read 5.0 MB); from 10 MB the size is rounded to
    // whole megabytes.
    return (mb < 10.0 ? juce::String (mb, 1) : juce::String (juce::roundToInt (mb))) + " MB";
}

// Builds at most three parts joined by dotJoin. A re-download pack with none here reads "ON YOUR
// ACCOUNT" then "NOT ON THIS PC"; an in-store pack with 3 of 10 here reads the store line then "3
// OF 10 ON THIS PC"; a downloaded pack gives its sound count and how many are here. The plain
// status word is used only when nothing else was added and the status is not loading.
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

    return parts.joinIntoString (dotJoin);
}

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

    return parts.joinIntoString (dot());
}

// 1 gives "1 SOUND"; 0 and every other count take the plural.
juce::String countText (int count, const char* singular, const char* plural)
{
    return juce::String (count) + " " + (count == 1 ? singular : plural);
}

// The file's name in the pack comes first, then the last part of the preview address with any
// query removed, then the title.
juce::String copyNameOf (const Row& row)
{
    if (row.file.isNotEmpty())
        return lastComponent (row.file);

    if (row.previewURL.isNotEmpty())
        return lastComponent (row.previewURL.upToFirstOccurrenceOf ("?", false, false));

    return row.title;
}

// An out-of-range selection jumps to the first row for a step down and to the last for a step up;
// a valid one moves and clamps. With 5 rows, -1 stepping up gives 4, and 4 stepping down stays 4.
int movedSelection (int selected, int count, int step)
{
    if (count <= 0)
        return -1;

    if (selected < 0 || selected >= count)
        return step > 0 ? 0 : count - 1;

    return juce::jlimit (0, count - 1, selected + step);
}

// Half-open range; last rounds up so a partly visible bottom row counts. For a row height of 30,
// scrollY 45 and height 100 give rows 1 to 5, as 174 / 30 is 5.
std::pair<int, int> visibleRowRange (int scrollY, int viewHeight, int rowCount)
{
    const auto first = juce::jlimit (0, rowCount, juce::jmax (0, scrollY) / rowHeight);
    const auto last =
        juce::jlimit (first, rowCount, (juce::jmax (0, scrollY) + viewHeight + rowHeight - 1) / rowHeight);
    return {first, last};
}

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

    // noPanel, or any kind without a size, gives an empty rectangle.
    return {};
}

// Opens 6 below the chip, aligned to its left edge, then pushes it inside the page less
// panelMargin; right and bottom are pulled in before left and top, so a panel larger than the
// space keeps its top-left edge inside.
juce::Rectangle<int> placePanel (browse::FilterPanelKind kind, juce::Rectangle<int> chip,
                                 juce::Rectangle<int> page)
{
    auto panel = panelSize (kind).withPosition (chip.getX(), chip.getBottom() + 6);
    const auto inside = page.reduced (panelMargin);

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

int headerHeight (int pageWidth, bool packOpen)
{
    return packOpen ? 337 : pageWidth < wideWidth ? 299 : 257;
}

bool compactHeader (int pageHeight)
{
    return pageHeight < compactBelowHeight;
}

namespace
{
/** The compact header: title, status and notice lines, then the controls from y 134. */
int compactHeaderHeight (int pageWidth, bool packOpen)
{
    // Controls start at 134. An open pack fits two control rows, search over chips, 10 apart with
    // 20 below; a narrow page reserves 104 below.
    constexpr int controlsTop = 134;

    if (packOpen)
        return controlsTop + 2 * controlsHeight + 10 + 20;

    return pageWidth < wideWidth ? controlsTop + 104 : controlsTop + controlsHeight + 20;
}
} // namespace

// When every chip fits, all are shown and more stays empty. Otherwise chips are dropped from the
// end until the shown ones, a gap and the more chip, whose width depends on how many are hidden,
// fit; shown may reach 0, putting the more chip at x 0. Hidden chips keep empty rectangles. With
// three 50-wide chips, a gap of 8 and a band of 150, all three reach 166, and two reach 108 + 8 +
// a 30-wide more chip = 146, so firstHidden is 2.
ChipRow chipRow (const std::vector<int>& widths, int bandWidth, int bandHeight,
                 const std::function<int (int hiddenCount)>& moreWidth)
{
    const auto count = (int) widths.size();
    // Chips are centred vertically in the band.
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
        shown = count - 1;
        while (shown > 0 && reach (shown) + chipGap + moreWidth (count - shown) > bandWidth)
            --shown;

        row.firstHidden = shown;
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

// The rail column exists only with vertical tabs, and the rail itself only when a pack is also
// open; without a rail the tab row sits above the controls. The compact header has no subtitle or
// stats. The table or the card grid fills down to the top of the dock, which is zero high when
// hidden.
PageLayout pageLayout (int width, int height, bool packOpen, bool tableShown, bool dockShown)
{
    PageLayout l;
    l.leftColumn = verticalTabs (width, packOpen) ? railWidth : 0;
    l.compact = compactHeader (height);
    const auto header = l.compact ? compactHeaderHeight (width, packOpen) : headerHeight (width, packOpen);
    const auto statsH = l.compact ? 0 : statsHeight;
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
    l.menu = {0, menuTop, l.leftColumn, 24 + 4 * menuItemHeight};
    l.tabRow = l.leftColumn > 0
                   ? juce::Rectangle<int>()
                   : juce::Rectangle<int> (pageMargin, header - controlsHeight - 24 - tabRowHeight - 14,
                                           width - 2 * pageMargin, tabRowHeight);
    l.rail = packOpen && l.leftColumn > 0
                 ? juce::Rectangle<int> (0, l.menu.getBottom() + 12, l.leftColumn,
                                         juce::jmax (0, bottom - l.menu.getBottom() - 12))
                 : juce::Rectangle<int>();
    l.title = {x0, l.compact ? 30 : 50, juce::jmax (0, contentW - 300), l.compact ? 44 : 60};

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
        l.search = {x0, controlsY, juce::jmin (340, contentW / 4), controlsHeight};
        l.sort = {l.search.getRight() + 8, controlsY, 180, controlsHeight};
        l.band = {l.sort.getRight() + 16, controlsY, juce::jmax (0, x0 + contentW - l.sort.getRight() - 16),
                  controlsHeight};
    }
    l.stats = {x0, header, contentW, statsH};

    if (tableShown)
    {
        l.tableHeader = {x0, header + statsH, contentW, tableHeaderHeight};
        l.table = {x0, l.tableHeader.getBottom(), contentW,
                   juce::jmax (0, bottom - l.tableHeader.getBottom())};
    }
    else
    {
        l.cards = {x0, header + statsH + 8, contentW, juce::jmax (0, bottom - header - statsH - 8)};
    }

    return l;
}

// Tabs stack 24 below the menu top, inset 12 on each side.
juce::Rectangle<int> PageLayout::menuItem (int tab) const
{
    return {menu.getX() + 12, menu.getY() + 24 + tab * menuItemHeight, menu.getWidth() - 24, menuItemHeight};
}

// As many columns fit as minimum card widths plus gaps allow, at least one. Each earlier section
// takes its heading, its rows rounded up and 16 more. With 600 usable, a minimum of 180 and a gap
// of 12, (600 + 12) / 192 gives 3 columns, and a section of 7 cards takes 3 rows.
juce::Rectangle<int> PageLayout::card (int section, int indexInSection,
                                       const std::vector<int>& sectionSizes) const
{
    // The grid leaves room for its scroll bar.
    const auto width = juce::jmax (1, cards.getWidth() - 12);
    const auto columns = juce::jmax (1, (width + cardGap) / (minCardWidth + cardGap));
    const auto cardW = (width - (columns - 1) * cardGap) / columns;
    int y = 0;

    for (int s = 0; s < section && s < (int) sectionSizes.size(); ++s)
        y += cardHeadingHeight + (sectionSizes[(size_t) s] + columns - 1) / columns * (cardHeight + cardGap) +
             16;

    y += cardHeadingHeight;
    const auto col = indexInSection % columns, line = indexInSection / columns;
    return {cards.getX() + col * (cardW + cardGap), cards.getY() + y + line * (cardHeight + cardGap), cardW,
            cardHeight};
}

// Percent-encodes each UTF-8 byte of the path except ASCII letters and digits and / - . _ ~, so a
// space becomes %20; letters outside ASCII are encoded byte by byte.
juce::String fileUri (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    juce::String uri ("file://");
    const char* hex = "0123456789ABCDEF";

    for (const auto byte : path)
    {
        const auto c = (unsigned char) byte;

        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 0x80)
            uri << (char) c;
        else if (c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
            uri << (char) c;
        else
            uri << '%' << hex[c >> 4] << hex[c & 15];
    }

    return uri;
}

juce::String externalDragItem (const juce::File& file, bool asUri)
{
    return asUri ? fileUri (file) : file.getFullPathName();
}

bool dragExceedsThreshold (juce::Point<int> pressedAt, juce::Point<int> now)
{
    // Strictly greater: a move of exactly dragThreshold does not start a drag.
    return pressedAt.getDistanceFrom (now) > (float) dragThreshold;
}
// The buttons go restart, play/pause (40 wide) and stop (32), each centred vertically after the
// title. The loop chip sits at the right edge with the SYNC group to its left in two rows, SYNC,
// BPM and TAP over KEY and ONE-SHOTS. The waveform fills the space between the buttons and the
// time, at least 40 wide.
DockLayout dockLayout (int width, int height)
{
    constexpr int loopW = 60, chipH = 30, rowH = 26, gap = 6;
    constexpr int syncW = 60, bpmW = 52, tapW = 48, keyW = 96, oneShotsW = 118;
    constexpr int groupW = keyW + gap + oneShotsW;
    constexpr int buttonsW = 32 + 10 + 40 + 10 + 32 + 10, smallestWaveW = 60;

    DockLayout l;
    const auto left = pageMargin, right = width - pageMargin;
    const auto timeW = width < 1100 ? 100 : 130;

    // The title gives way first on a narrow window, so the waveform keeps room to be seen and clicked.
    const auto roomForTitle =
        (right - left) - (16 + buttonsW + 12 + smallestWaveW + timeW + 12 + 16 + groupW + 16 + loopW);
    // The title takes at most 320 or a quarter of the width, shrinks to what the fixed parts
    // leave, and never goes below 100; past that floor the waveform shrinks instead.
    const auto titleW = juce::jmax (100, juce::jmin (juce::jmin (320, (right - left) / 4), roomForTitle));
    l.title = {left, 18, titleW, 36};

    auto x = left + titleW + 16;

    for (auto* button : {&l.restart, &l.playPause, &l.stop})
    {
        const auto w = button == &l.playPause ? 40 : 32;
        *button = {x, (height - w) / 2, w, w};
        x += w + 10;
    }

    l.loop = {right - loopW, (height - chipH) / 2, loopW, chipH};

    const auto top = (height - 2 * rowH - gap) / 2;
    const auto groupX = l.loop.getX() - 16 - groupW;
    l.sync = {groupX, top, syncW, rowH};
    l.bpm = {l.sync.getRight() + gap, top, bpmW, rowH};
    l.tap = {l.bpm.getRight() + gap, top, tapW, rowH};
    l.key = {groupX, top + rowH + gap, keyW, rowH};
    l.oneShots = {l.key.getRight() + gap, top + rowH + gap, oneShotsW, rowH};

    l.waveform = {x + 12, 14, juce::jmax (40, groupX - timeW - x - 24), height - 28};
    l.time = {l.waveform.getRight() + 8, 0, groupX - l.waveform.getRight() - 16, height};
    return l;
}
} // namespace pagerules
} // namespace hub::samples
