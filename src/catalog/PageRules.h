#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace hub
{
/** Colours the manage and system pages draw their words in; the views turn them into the palette's. */
enum class PageColour
{
    green,  ///< 0xFF3DDC84: a page at rest, nothing pending
    accent, ///< the hub's accent: done, lit, pending
    amber,  ///< 0xFFFFB020: failures and the catalogue message
    light,  ///< 0xFFBBBBBB: in motion or available
    dim     ///< textDim: waiting, unknown, not available
};

/** One (key, value) fact of a page header. */
using PageFact = std::pair<juce::String, juce::String>;

/** The texts of a page's fixed header. */
struct PageHeaderTexts
{
    juce::String eyebrow, statusWord;
    PageColour statusColour = PageColour::green;
    juce::String sectionTabs, title, subtitle;
    std::vector<PageFact> facts;
    juce::String emptyText;
};

/** "LOADING..." while the model loads, otherwise "NOTHING HERE". Pure. */
juce::String defaultEmptyText (bool loading);

/** The hub's version as people read it: "0.13.9.14" is "0.13.9 (14)" (four or more parts, the fourth a
    number above 0); anything else is shown as it is. Pure. */
juce::String hubVersionText (const juce::String& version);

//==============================================================================
/** What the Downloads header counts. */
struct DownloadsCounts
{
    bool loading = false;
    int items = 0;     ///< products on the page
    int active = 0;    ///< the running download and the waiting ones
    int installed = 0; ///< installed products
    int ready = 0;     ///< not installed, with a usable download address
    juce::String installersFolder;
};

struct UpdatesCounts
{
    bool loading = false;
    int pending = 0;   ///< plugins with an update
    int installed = 0; ///< installed products
    juce::String hubVersion;
};

PageHeaderTexts downloadsHeader (const DownloadsCounts& counts);
PageHeaderTexts updatesHeader (const UpdatesCounts& counts);
PageHeaderTexts settingsHeader (const juce::String& hubVersion, const juce::String& email);
PageHeaderTexts supportHeader (const juce::String& hubVersion);

/** "1 UPDATE PENDING", "<n> UPDATES PENDING"; empty for none. Pure. */
juce::String pendingUpdatesText (int pending);

//==============================================================================
/** The page's notice line: the first non-empty of the catalogue message, the uninstall notice, the notice
    and the cache notice; amber exactly when it is the catalogue message. */
struct PageNotice
{
    juce::String text;
    bool amber = false;
};

PageNotice pageNotice (const juce::String& catalogMessage, const juce::String& uninstallNotice,
                       const juce::String& notice, const juce::String& cacheNotice);

//==============================================================================
/** What the default page signature reads of one product. */
struct SignatureEntry
{
    juce::String id;
    bool installed = false;
    juce::String installedVersion;
    juce::String stateWord; ///< the card status word without its progress
    char ownership = 'n';   ///< 'k' known and owned, '?' known and not owned, 'n' not known
    int contentItems = 0;
    bool updatePending = false;
};

/** A named group of product ids (catalogue categories); part of the signature when the model has any. */
using SignatureGroup = std::pair<juce::String, juce::StringArray>;

/** The default page signature: changes whenever the rows of a product page must be made again (a product
    comes, goes, is installed, changes state or ownership), never while a download only moves on. Pure. */
juce::String pageSignature (bool loading, const std::vector<SignatureEntry>& entries,
                            const std::vector<SignatureGroup>& groups = {});

//==============================================================================
/** One column of a page table. A fixed width of 0 means the column grows from its minimum; a maximum of
    0 means it grows without bound. */
struct TableColumn
{
    juce::String title;
    int fixed = 0, minimum = 0, maximum = 0, flex = 0;
    bool rightAligned = false;
};

/** Where a table's rows start their first column, from the row's left edge. */
inline constexpr int tableInset = 14;

/** The gap between the columns of the page tables. */
inline constexpr int tableGap = 8;

/** The widths of the columns for an available width and a gap: each starts at its fixed width or its
    minimum; the spare width is handed to the growing columns in proportion to (flex + 1) in at most three
    passes, each column limited by its maximum; what is left goes to the last growing column that still has
    room. Pure. */
std::vector<int> columnWidths (const std::vector<TableColumn>& columns, int available, int gap);

/** The columns' x ranges in a row of a width: from tableInset, gap apart, over width - 2 * tableInset. */
std::vector<juce::Range<int>> columnRanges (const std::vector<TableColumn>& columns, int rowWidth, int gap);

/** PRODUCT, STATUS, VER, FILE, ACTION. */
const std::vector<TableColumn>& downloadsColumns();

/** PRODUCT, VERSION, SIZE, ACTION. */
const std::vector<TableColumn>& updatesColumns();

//==============================================================================
/** Widths of the header's fact columns: each at most 150 pixels (an even share when there is less room);
    room beyond that goes, in even shares, to the columns whose text needs more. needs: the width each
    column's widest text asks for. Pure. */
std::vector<int> factColumnWidths (const std::vector<int>& needs, int available);

/** The longest prefix of the text that fits the width with "…" after it (found by halving), or the text
    itself when it fits. measure gives a text's width. Pure. */
juce::String cutToWidth (const juce::String& text, int width,
                         const std::function<float (const juce::String&)>& measure);

//==============================================================================
/** How much the running and waiting downloads still have to fetch. */
struct LeftToDownload
{
    juce::int64 bytes = 0;
    bool sizeKnown = true; ///< false when part of it is not known (counted as 0)
};

/** The Downloads page's total line: "NOTHING LEFT TO DOWNLOAD", "<size> LEFT IN 1 DOWNLOAD",
    "~<size> LEFT IN <n> DOWNLOADS" when some sizes are not known, "<n> DOWNLOADS · SIZE NOT KNOWN YET"
    when none is. Pure. */
juce::String downloadsLeftText (const std::vector<LeftToDownload>& items);

//==============================================================================
/** The artwork cache row: the size as users read it, "-" when empty. Pure. */
juce::String artworkCacheText (juce::int64 bytes);

/** The maker's pages and mailbox the system pages open. */
namespace SupportAddresses
{
inline constexpr const char* docs = "https://www.ombrix.com/support";
inline constexpr const char* account = "https://www.ombrix.com/account";
inline constexpr const char* email = "support@ombrix.audio";
} // namespace SupportAddresses
} // namespace hub
