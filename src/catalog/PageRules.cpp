/*
 * Holds the pure rules of the manage and system pages: header texts, notice choice, the row
 * signature, table and fact column widths, text cutting and the downloads total line. The
 * functions share no state. The page code passes in counts and measurements and gets back the
 * texts and pixel widths to draw. columnRanges builds on columnWidths, and the header builders
 * share defaultEmptyText and pendingUpdatesText.
 */
#include "catalog/PageRules.h"

#include "core/HubHelpers.h"
#include "core/TextMarks.h"
#include "platform/DisplayPaths.h"
#include "platform/PlatformTexts.h"

namespace hub
{
namespace
{
// The width in pixels each fact column gets before extra room is shared out to columns whose text
// needs more.
constexpr int maxFactColumn = 150;
// The most proportional sharing rounds columnWidths runs before the leftover goes to the last
// growing column.
constexpr int columnPasses = 3;
// The ellipsis cutToWidth puts after a cut text, built from its UTF-8 bytes.
const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

// Example: countOf (1, "DOWNLOAD", "DOWNLOADS") gives "1 DOWNLOAD" and countOf (3, ...) gives "3
// DOWNLOADS".
juce::String countOf (int n, const char* one, const char* many)
{
    return juce::String (n) + " " + (n == 1 ? one : many);
}

bool isWholeNumberAbove0 (const juce::String& text)
{
    // Only plain digits count, so "-5", "1a" and "00" are rejected and "14" passes.
    return text.isNotEmpty() && text.containsOnly ("0123456789") && text.getLargeIntValue() > 0;
}
} // namespace

juce::String defaultEmptyText (bool loading)
{
    return loading ? "LOADING..." : "NOTHING HERE";
}

juce::String hubVersionText (const juce::String& version)
{
    juce::StringArray parts;
    parts.addTokens (version, ".", "");

    if (parts.size() <= 3 || ! isWholeNumberAbove0 (parts[3]))
        return version;

    // Parts after the fourth are dropped: "1.2.3.4.5" shows as "1.2.3 (4)".
    return parts[0] + "." + parts[1] + "." + parts[2] + " (" + parts[3] + ")";
}

juce::String pendingUpdatesText (int pending)
{
    // Zero or negative gives an empty text, so the updates subtitle disappears when nothing is
    // pending.
    if (pending <= 0)
        return {};

    return pending == 1 ? juce::String ("1 UPDATE PENDING") : juce::String (pending) + " UPDATES PENDING";
}

//==============================================================================
PageHeaderTexts downloadsHeader (const DownloadsCounts& counts)
{
    PageHeaderTexts header;
    header.eyebrow = "DOWNLOADS";
    header.title = "DOWNLOADS";
    // The status word and its colour both follow the same active count: green with a number when
    // something runs or waits, dim otherwise.
    header.statusWord = counts.active > 0 ? juce::String (counts.active) + " ACTIVE" : "NONE ACTIVE";
    header.statusColour = counts.active > 0 ? PageColour::green : PageColour::dim;
    header.sectionTabs = "PLUGINS / PACKS / CONTENT";
    header.subtitle = "INSTALLERS SAVED TO " + platform::pathForDisplay (counts.installersFolder);
    header.facts = {{"ITEMS", juce::String (counts.items)},
                    {"ACTIVE", juce::String (counts.active)},
                    {"INSTALLED", juce::String (counts.installed)},
                    {"READY", juce::String (counts.ready)},
                    {"DELIVERY", "OMBRIX HUB"}};
    header.emptyText = counts.loading ? "LOADING..." : "NO DOWNLOADS";
    return header;
}

PageHeaderTexts updatesHeader (const UpdatesCounts& counts)
{
    PageHeaderTexts header;
    header.eyebrow = "UPDATES";
    header.title = "UPDATES";
    header.statusWord =
        counts.pending == 0 ? juce::String ("SYSTEM CURRENT") : pendingUpdatesText (counts.pending);
    header.statusColour = counts.pending == 0 ? PageColour::green : PageColour::accent;
    // Example: 5 installed products give "PLUGINS 5 / HUB 1".
    header.sectionTabs = "PLUGINS " + juce::String (counts.installed) + " / HUB 1";
    header.subtitle = pendingUpdatesText (counts.pending);
    header.facts = {{"PENDING", juce::String (counts.pending)},
                    {"INSTALLED", juce::String (counts.installed)},
                    {"HUB", counts.hubVersion}};
    header.emptyText = defaultEmptyText (counts.loading);
    return header;
}

PageHeaderTexts settingsHeader (const juce::String& hubVersion, const juce::String& email)
{
    // The requirement and architecture facts come from the platform layer's texts, and the account
    // is upper-cased for the header.
    const auto texts = platform::platformTexts();
    PageHeaderTexts header;
    header.eyebrow = "SYSTEM";
    header.title = "SETTINGS";
    header.statusWord = "SETTINGS";
    header.sectionTabs = "ACCOUNT / HUB / DATA";
    header.facts = {{"HUB", hubVersion},
                    {"REQUIRES", texts.systemRequirement},
                    {"ARCHITECTURE", texts.architecture},
                    {"ACCOUNT", email.toUpperCase()}};
    header.emptyText = defaultEmptyText (false);
    return header;
}

PageHeaderTexts supportHeader (const juce::String& hubVersion)
{
    PageHeaderTexts header;
    header.eyebrow = "SYSTEM";
    header.title = "SUPPORT";
    header.statusWord = "SUPPORT";
    header.sectionTabs = juce::StringArray{"DOCS", "EMAIL"}.joinIntoString (" / ");
    header.facts = {{"DOCS", juce::String (SupportAddresses::docs).toUpperCase()},
                    {"EMAIL", juce::String (SupportAddresses::email).toUpperCase()},
                    {"HUB", hubVersion}};
    header.emptyText = defaultEmptyText (false);
    return header;
}

//==============================================================================
PageNotice pageNotice (const juce::String& catalogMessage, const juce::String& uninstallNotice,
                       const juce::String& notice, const juce::String& cacheNotice)
{
    // The catalogue message wins and is the only notice drawn amber; the others follow in the
    // order uninstall, general, cache.
    if (catalogMessage.isNotEmpty())
        return {catalogMessage, true};

    for (const auto* text : {&uninstallNotice, &notice, &cacheNotice})
        if (text->isNotEmpty())
            return {*text, false};

    return {};
}

//==============================================================================
juce::String pageSignature (bool loading, const std::vector<SignatureEntry>& entries,
                            const std::vector<SignatureGroup>& groups)
{
    juce::String signature;
    // Reserves about 48 bytes a product so that building the string does not grow it over and
    // over.
    signature.preallocateBytes ((size_t) entries.size() * 48 + 16);
    // Example: not loading, with one product "a" installed at "1.0", state READY, owned ('k'), 3
    // content items and no update, gives "-1|a+1.0READYk3r//".
    signature << (loading ? "L" : "-") << (int) entries.size();

    for (const auto& entry : entries)
    {
        signature << "|" << entry.id << (entry.installed ? "+" : "-") << entry.installedVersion
                  << entry.stateWord << juce::String::charToString ((juce::juce_wchar) entry.ownership)
                  << entry.contentItems << (entry.updatePending ? "m" : "r");
    }

    // The double slash separates the product part from the group part, which is empty when no
    // groups are given.
    signature << "//";

    for (const auto& [name, members] : groups)
    {
        signature << "|" << name << ":" << members.size();

        for (const auto& member : members)
            signature << "," << member;
    }

    return signature;
}

//==============================================================================
std::vector<int> columnWidths (const std::vector<TableColumn>& columns, int available, int gap)
{
    std::vector<int> widths;
    int used = 0, totalWeight = 0;

    for (const auto& column : columns)
    {
        // A fixed column keeps its width for good; a growing column starts at its minimum.
        widths.push_back (column.fixed > 0 ? column.fixed : column.minimum);
        used += widths.back();

        // Weight is flex + 1, so a column with flex 0 still grows; fixed columns add no weight.
        if (column.fixed <= 0)
            totalWeight += column.flex + 1;
    }

    used += gap * juce::jmax (0, (int) columns.size() - 1);
    // When the minimums and gaps already exceed the width, nothing is shared out and the columns
    // keep their starting widths.
    auto spare = juce::jmax (0, available - used);

    const auto roomOf = [&] (size_t i)
    {
        const auto& column = columns[i];
        // A maximum of 0 means unbounded; otherwise the room is what is left below the maximum,
        // never negative.
        return column.maximum > 0 ? juce::jmax (0, column.maximum - widths[i])
                                  : std::numeric_limits<int>::max();
    };

    for (int pass = 0; pass < columnPasses && spare > 0 && totalWeight > 0; ++pass)
    {
        auto remainingSpare = spare;
        auto remainingWeight = totalWeight;
        int handedOut = 0;

        for (size_t i = 0; i < columns.size() && remainingWeight > 0; ++i)
        {
            if (columns[i].fixed > 0)
                continue;

            const auto weight = columns[i].flex + 1;
            // Each share is taken from what is still unassigned in this pass, so rounding errors
            // fall on later columns instead of leaving pixels over. Example with downloadsColumns
            // and 800 pixels: spare is 206 and the weights are 3, 2, 1, 1, so PRODUCT gets 88 and
            // the others are capped at their maximums.
            auto share =
                juce::roundToInt ((double) weight / (double) remainingWeight * (double) remainingSpare);
            // A column at its maximum takes nothing. Its weight is still subtracted, so its part
            // of the spare passes to the next columns in this pass.
            share = juce::jlimit (0, juce::jmin (remainingSpare, roomOf (i)), share);
            widths[i] += share;
            remainingSpare -= share;
            remainingWeight -= weight;
            handedOut += share;
        }

        spare -= handedOut;

        // A pass that hands out nothing means every growing column is full or the shares rounded
        // to 0; further passes would not change anything.
        if (handedOut == 0)
            break;
    }

    // What the passes could not hand out goes to the last growing column that still has room, so that no
    // column ever passes its maximum.
    for (auto i = columns.size(); i-- > 0 && spare > 0;)
    {
        if (columns[i].fixed > 0)
            continue;

        const auto share = juce::jmin (spare, roomOf (i));
        widths[i] += share;
        spare -= share;
    }

    return widths;
}

std::vector<juce::Range<int>> columnRanges (const std::vector<TableColumn>& columns, int rowWidth, int gap)
{
    // Example: a 828-pixel row leaves 800 for the columns, and the first column starts at x = 14.
    const auto widths = columnWidths (columns, rowWidth - 2 * tableInset, gap);
    std::vector<juce::Range<int>> ranges;
    auto x = tableInset;

    for (const auto width : widths)
    {
        ranges.push_back (juce::Range<int>::withStartAndLength (x, width));
        x += width + gap;
    }

    return ranges;
}

const std::vector<TableColumn>& downloadsColumns()
{
    // Fields are title, fixed, minimum, maximum, flex, right-aligned: PRODUCT grows without bound
    // at double flex, STATUS, VER and FILE grow up to their maximums, and ACTION is a fixed 210 on
    // the right.
    static const std::vector<TableColumn> columns{{"PRODUCT", 0, 140, 0, 2, false},
                                                  {"STATUS", 0, 128, 170, 1, false},
                                                  {"VER", 0, 44, 80, 0, false},
                                                  {"FILE", 0, 40, 70, 0, false},
                                                  {"ACTION", 210, 0, 0, 0, true}};
    return columns;
}

const std::vector<TableColumn>& updatesColumns()
{
    static const std::vector<TableColumn> columns{{"PRODUCT", 0, 140, 0, 2, false},
                                                  {"VERSION", 0, 120, 180, 1, false},
                                                  {"SIZE", 0, 44, 90, 0, false},
                                                  {"ACTION", 210, 0, 0, 0, true}};
    return columns;
}

//==============================================================================
std::vector<int> factColumnWidths (const std::vector<int>& needs, int available)
{
    const auto count = (int) needs.size();

    if (count == 0)
        return {};

    // With 3 columns in 300 pixels each gets 100; with 3 in 600 each gets 150 and 150 is left as
    // spare.
    const auto base = juce::jmax (0, juce::jmin (maxFactColumn, available / count));
    std::vector<int> widths ((size_t) count, base);
    // A base column keeps its width even when its text needs less, so a short fact still gets the
    // full 150.
    auto spare = available - base * count;

    // Hand the room beyond 150 pixels to the columns whose text asks for more, evenly, until either runs
    // out; a column never takes more than its text needs.
    for (int round = 0; round < count && spare > 0; ++round)
    {
        int wanting = 0;

        for (int i = 0; i < count; ++i)
            wanting += needs[(size_t) i] > widths[(size_t) i] ? 1 : 0;

        if (wanting == 0)
            break;

        // At least one pixel per share, so a spare smaller than the number of wanting columns is
        // still handed out, first come first served.
        const auto share = juce::jmax (1, spare / wanting);

        for (int i = 0; i < count && spare > 0; ++i)
        {
            const auto want = needs[(size_t) i] - widths[(size_t) i];

            if (want <= 0)
                continue;

            // Example: needs {100, 300, 200} in 600: the spare of 150 gives 75 to the second and
            // 50 to the third, then the last 25 to the second, ending at {150, 250, 200}.
            const auto given = juce::jmin (want, share, spare);
            widths[(size_t) i] += given;
            spare -= given;
        }
    }

    return widths;
}

juce::String cutToWidth (const juce::String& text, int width,
                         const std::function<float (const juce::String&)>& measure)
{
    if (measure (text) <= (float) width)
        return text;

    // The longest prefix that fits with the ellipsis, by halving the range of candidate lengths.
    int fits = 0, tooLong = text.length();

    // Invariant: a prefix of length fits, plus the ellipsis, fits the width (or fits is 0), and
    // one of length tooLong does not (or is the whole text).
    while (tooLong - fits > 1)
    {
        const auto middle = (fits + tooLong) / 2;

        if (measure (text.substring (0, middle) + ellipsis) <= (float) width)
            fits = middle;
        else
            tooLong = middle;
    }

    // Trailing spaces are removed so the ellipsis never follows a gap; when no character fits,
    // only the ellipsis is returned.
    return text.substring (0, fits).trimEnd() + ellipsis;
}

//==============================================================================
juce::String downloadsLeftText (const std::vector<LeftToDownload>& items)
{
    if (items.empty())
        return "NOTHING LEFT TO DOWNLOAD";

    juce::int64 bytes = 0;
    bool allKnown = true, anyKnown = false;

    for (const auto& item : items)
    {
        // Negative sizes count as 0 so they never reduce the total.
        bytes += juce::jmax ((juce::int64) 0, item.bytes);
        allKnown = allKnown && item.sizeKnown;
        // A known size of 0 does not count as known here, so it does not lead to a "0 bytes" line
        // among unknown ones.
        anyKnown = anyKnown || (item.sizeKnown && item.bytes > 0);
    }

    const auto count = countOf ((int) items.size(), "DOWNLOAD", "DOWNLOADS");

    // Only when no item has a known positive size and at least one size is unknown; all known
    // sizes of 0 still show a size.
    if (! anyKnown && ! allKnown)
        return count + dot() + "SIZE NOT KNOWN YET";

    // Example: 500 known bytes plus one item of unknown size gives a tilde, the size of 500 bytes
    // and "LEFT IN 2 DOWNLOADS".
    return (allKnown ? "" : "~") + describeSize (bytes) + " LEFT IN " + count;
}

juce::String artworkCacheText (juce::int64 bytes)
{
    // A cache of 0 bytes or less shows as "-" instead of a zero size.
    return bytes > 0 ? describeSize (bytes) : juce::String ("-");
}
} // namespace hub
