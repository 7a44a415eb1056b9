// The manage and system pages' rules without a display: version text, header facts, notice choice,
// signature, table columns, and the status and action words of every row class.

#include "catalog/PageRows.h"
#include "platform/DisplayPaths.h"
#include "platform/PlatformTexts.h"

#include <gtest/gtest.h>

using namespace hub;

namespace
{
// Non-ASCII expected texts are built through fromUTF8 rather than the plain char-pointer
// constructor.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::String factOf (const PageHeaderTexts& header, const juce::String& key)
{
    for (const auto& [k, v] : header.facts)
        if (k == key)
            return v;

    return "<none>";
}
} // namespace

TEST (PageRules, TheHubVersionShowsItsBuildNumberInParentheses)
{
    // Only an all-digit, non-zero fourth part becomes the build number in parentheses, and any
    // fifth part is dropped. Fewer than four parts, a zero, non-numeric or negative fourth part,
    // or an empty string pass through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"0.13.9.14", "0.13.9 (14)"}, {"1.2.3", "1.2.3"}, {"1.2.3.0", "1.2.3.0"}, {"1.2.3.x", "1.2.3.x"},
        {"1.2.3.4.5", "1.2.3 (4)"},   {"", ""},           {"2.0", "2.0"},         {"1.2.3.-4", "1.2.3.-4"},
    };

    for (const auto& [version, shown] : cases)
        EXPECT_EQ (hubVersionText (version), shown) << version;
}

TEST (PageRules, HeadersSayWhatEachPageCounts)
{
    DownloadsCounts counts;
    counts.items = 7;
    counts.active = 2;
    counts.installed = 1;
    counts.ready = 5;
    counts.installersFolder = "/home/user/Downloads";
    auto downloads = downloadsHeader (counts);
    // The status word counts active downloads and is green while any are running.
    EXPECT_EQ (downloads.statusWord, "2 ACTIVE");
    EXPECT_EQ (downloads.statusColour, PageColour::green);
    // Capitals would name another folder where file names are case-sensitive.
    EXPECT_EQ (downloads.subtitle,
               "INSTALLERS SAVED TO " + platform::pathForDisplay ("/home/user/Downloads"));
    EXPECT_EQ (downloads.sectionTabs, "PLUGINS / PACKS / CONTENT");
    // Items and ready come straight from the counts as plain numbers.
    EXPECT_EQ (factOf (downloads, "ITEMS"), "7");
    EXPECT_EQ (factOf (downloads, "READY"), "5");
    EXPECT_EQ (factOf (downloads, "DELIVERY"), "OMBRIX HUB");
    EXPECT_EQ (downloads.emptyText, "NO DOWNLOADS");

    // With none active the status dims, and loading replaces the empty-list text.
    counts.active = 0;
    counts.loading = true;
    downloads = downloadsHeader (counts);
    EXPECT_EQ (downloads.statusWord, "NONE ACTIVE");
    EXPECT_EQ (downloads.statusColour, PageColour::dim);
    EXPECT_EQ (downloads.emptyText, "LOADING...");

    UpdatesCounts updates;
    updates.installed = 3;
    updates.hubVersion = "0.13.9 (14)";
    auto current = updatesHeader (updates);
    // With no pending updates the status reads as current, in green, with no subtitle. The tabs
    // count the installed plugins and the hub itself as one.
    EXPECT_EQ (current.statusWord, "SYSTEM CURRENT");
    EXPECT_EQ (current.statusColour, PageColour::green);
    EXPECT_EQ (current.subtitle, "");
    EXPECT_EQ (current.sectionTabs, "PLUGINS 3 / HUB 1");
    EXPECT_EQ (factOf (current, "HUB"), "0.13.9 (14)");

    updates.pending = 1;
    // One pending update takes the singular. More take the plural and the accent colour, and their
    // count also fills the subtitle and the PENDING fact.
    EXPECT_EQ (updatesHeader (updates).statusWord, "1 UPDATE PENDING");
    updates.pending = 4;
    const auto pending = updatesHeader (updates);
    EXPECT_EQ (pending.statusWord, "4 UPDATES PENDING");
    EXPECT_EQ (pending.subtitle, "4 UPDATES PENDING");
    EXPECT_EQ (pending.statusColour, PageColour::accent);
    EXPECT_EQ (factOf (pending, "PENDING"), "4");

    const auto settings = settingsHeader ("0.13.9 (14)", "Someone@Example.com");
    EXPECT_EQ (settings.eyebrow, "SYSTEM");
    EXPECT_EQ (settings.statusWord, "SETTINGS");
    EXPECT_EQ (settings.sectionTabs, "ACCOUNT / HUB / DATA");
    // The account fact is shown upper-cased, whatever case it was given in.
    EXPECT_EQ (factOf (settings, "ACCOUNT"), "SOMEONE@EXAMPLE.COM");
    // Architecture and requirement come from the platform texts, so these checks hold on each
    // platform the tests build for.
    EXPECT_EQ (factOf (settings, "ARCHITECTURE"), platform::platformTexts().architecture);
    EXPECT_EQ (factOf (settings, "REQUIRES"), platform::platformTexts().systemRequirement);

    const auto support = supportHeader ("1.2.3");
    // The support page's status, tabs and contact facts are fixed texts.
    EXPECT_EQ (support.statusWord, "SUPPORT");
    EXPECT_EQ (support.sectionTabs, "DOCS / EMAIL");
    EXPECT_EQ (factOf (support, "EMAIL"), "SUPPORT@OMBRIX.AUDIO");
    EXPECT_EQ (factOf (support, "DOCS"), "HTTPS://WWW.OMBRIX.COM/SUPPORT");
}

TEST (PageRules, TheNoticeLineTakesTheFirstNoticeAndIsAmberOnlyForTheCatalogueMessage)
{
    // Four empty notices give empty text.
    EXPECT_EQ (pageNotice ("", "", "", "").text, "");

    // The first non-empty argument wins, and only one in the first, catalogue position turns the
    // line amber.
    const auto catalogue = pageNotice ("catalog not loaded", "removing", "opened", "cleared");
    EXPECT_EQ (catalogue.text, "catalog not loaded");
    EXPECT_TRUE (catalogue.amber);

    const auto uninstall = pageNotice ("", "removing", "opened", "cleared");
    EXPECT_EQ (uninstall.text, "removing");
    EXPECT_FALSE (uninstall.amber);
    EXPECT_EQ (pageNotice ("", "", "opened", "cleared").text, "opened");
    EXPECT_EQ (pageNotice ("", "", "", "cleared").text, "cleared");
}

TEST (PageRules, TheSignatureChangesWithRowsButNotWithADownloadMovingOn)
{
    // The test varies installed, the update flag and the ownership character one at a time, and
    // expects each change to alter the signature. Equal inputs must give equal text.
    SignatureEntry koppa{"koppa", false, "", "DOWNLOADING", 'k', 3, false};
    SignatureEntry drosk{"drosk", true, "2.3.1", "INSTALLED", 'k', 0, false};
    const auto shown = pageSignature (false, {koppa, drosk});
    // The expected text pins the exact encoding, so any change to the format fails here first.
    EXPECT_EQ (shown, "-2|koppa-DOWNLOADINGk3r|drosk+2.3.1INSTALLEDk0r//");
    EXPECT_EQ (pageSignature (false, {koppa, drosk}), shown);

    auto installed = koppa;
    installed.installed = true;
    EXPECT_NE (pageSignature (false, {installed, drosk}), shown);

    auto update = drosk;
    update.updatePending = true;
    EXPECT_NE (pageSignature (false, {koppa, update}), shown);

    auto unknownOwner = drosk;
    unknownOwner.ownership = 'n';
    EXPECT_NE (pageSignature (false, {koppa, unknownOwner}), shown);

    // Loading swaps the leading marker to L. Groups are appended after the closing // as a name, a
    // count and their ids.
    EXPECT_TRUE (pageSignature (true, {koppa, drosk}).startsWith ("L2|"));
    EXPECT_TRUE (pageSignature (false, {koppa}, {{"SYNTHS", {"koppa", "drosk"}}})
                     .endsWith ("//|SYNTHS:2,koppa,drosk"));
}

TEST (PageRules, TableColumnsShareTheSpareWidthByWeightWithinTheirLimits)
{
    // A is fixed at 210. B has a minimum of 140 and no maximum, and C has 128 to 170. The last
    // number, 2 for B and 1 for C, is the share weight the test name refers to.
    const std::vector<TableColumn> columns{
        {"A", 210, 0, 0, 0, true}, {"B", 0, 140, 0, 2}, {"C", 0, 128, 170, 1}};

    // Two gaps of 8 take 16, leaving 584, and A's fixed 210 leaves 374. The 106 beyond B's and C's
    // minima is shared 2 to 1, so B ends wider and C stays under 170.
    const auto at600 = columnWidths (columns, 600, 8);
    ASSERT_EQ (at600.size(), 3u);
    EXPECT_EQ (at600[0], 210);
    EXPECT_GT (at600[1], at600[2]);
    EXPECT_LE (at600[2], 170);
    EXPECT_EQ (at600[0] + at600[1] + at600[2] + 16, 600);

    // Wider: C stops at its maximum and the leftover lands on the column that still has room.
    const auto at900 = columnWidths (columns, 900, 8);
    EXPECT_EQ (at900[2], 170);
    EXPECT_EQ (at900[0] + at900[1] + at900[2] + 16, 900);

    // Narrower than the minima: every column keeps its start width.
    EXPECT_EQ (columnWidths (columns, 300, 8), (std::vector<int>{210, 140, 128}));

    // The Downloads table at a common width: no column passes its maximum, the row is filled.
    const auto downloads = columnWidths (downloadsColumns(), 1100, 12);
    // The total starts with four gaps of 12, so adding each column's width must reach exactly
    // 1100.
    int total = 12 * 4;

    for (size_t i = 0; i < downloads.size(); ++i)
    {
        const auto& column = downloadsColumns()[i];
        // Each column is at least its fixed width when it has one, otherwise at least its minimum.
        EXPECT_GE (downloads[i], column.fixed > 0 ? column.fixed : column.minimum) << column.title;

        if (column.maximum > 0)
        {
            EXPECT_LE (downloads[i], column.maximum) << column.title;
        }

        total += downloads[i];
    }

    EXPECT_EQ (total, 1100);

    // Ranges leave tableInset on both sides, and the last updates column keeps its 210.
    const auto ranges = columnRanges (updatesColumns(), 1000, tableGap);
    EXPECT_EQ (ranges.front().getStart(), tableInset);
    EXPECT_EQ (ranges.back().getEnd(), 1000 - tableInset);
    EXPECT_EQ (ranges.back().getLength(), 210);
}

TEST (PageRules, FactColumnsAreAtMost150UnlessTheirTextNeedsTheRoomThereIs)
{
    // Natural widths under 150 are raised to 150 when there is room. At 300, the three 100s
    // already fill the room and stay as they are. A wider text keeps its own 400. Texts wider than
    // the room share it evenly: 700 / 2 = 350.
    EXPECT_EQ (factColumnWidths ({100, 100, 100}, 1000), (std::vector<int>{150, 150, 150}));
    EXPECT_EQ (factColumnWidths ({100, 100, 100}, 300), (std::vector<int>{100, 100, 100}));
    EXPECT_EQ (factColumnWidths ({100, 400, 100}, 1000), (std::vector<int>{150, 400, 150}));
    EXPECT_EQ (factColumnWidths ({900, 900}, 700), (std::vector<int>{350, 350}));
}

TEST (PageRules, TooLongTextsAreCutWithAnEllipsis)
{
    // Ten units per character, the ellipsis counting as one character, keeps every cut easy to
    // trace.
    const auto tenPerLetter = [] (const juce::String& text) { return 10.0f * (float) text.length(); };
    EXPECT_EQ (cutToWidth ("SHORT", 50, tenPerLetter), "SHORT");
    // LONG plus the ellipsis is 5 × 10 = 50, which fits; a fifth letter would make 60.
    EXPECT_EQ (cutToWidth ("LONGER TEXT", 50, tenPerLetter), "LONG" + utf8 ("\xe2\x80\xa6"));
    // AB, a space and the ellipsis would fit in 40, but the space before the ellipsis is dropped.
    EXPECT_EQ (cutToWidth ("AB CDEF", 40, tenPerLetter), "AB" + utf8 ("\xe2\x80\xa6"));
    // When even the ellipsis is wider than the room, it is returned alone rather than an empty
    // string.
    EXPECT_EQ (cutToWidth ("ANYTHING", 5, tenPerLetter), utf8 ("\xe2\x80\xa6"));
}

//==============================================================================
TEST (PageRows, FileRowsFollowTheStatusAndActionTables)
{
    struct Case
    {
        const char* name;
        FileRowFacts facts;
        const char* status;
        PageColour colour;
        const char* action;
        bool enabled;
        const char* second;
    };

    // The base plugin has a usable address and a downloadable installer, so it shows as available
    // to install.
    FileRowFacts plugin;
    plugin.plugin = true;
    plugin.usableAddress = true;
    plugin.installerAvailability = InstallerAvailability::downloadable;

    FileRowFacts pack;
    pack.usableAddress = true;
    pack.installerAvailability = InstallerAvailability::downloadable;

    // Takes the facts by value, so each case edits its own copy and the base facts stay unchanged.
    const auto with = [] (FileRowFacts facts, auto change)
    {
        change (facts);
        return facts;
    };

    // Downloading and queued rows show no main action and offer only pause or cancel. A failed row
    // offers retry, enabled only while an address or installer exists. An update outranks plain
    // installed and opens the installer once it is downloaded.
    const Case cases[] = {
        {"plugin downloading", with (plugin, [] (auto& f) { f.downloading = true; }), "DOWNLOADING",
         PageColour::light, "", false, "PAUSE"},
        {"pack queued", with (pack, [] (auto& f) { f.queued = true; }), "QUEUED", PageColour::dim, "", false,
         "CANCEL"},
        {"plugin failed", with (plugin, [] (auto& f) { f.failed = true; }), "FAILED", PageColour::amber,
         "RETRY", true, ""},
        {"pack failed without address",
         with (pack,
               [] (auto& f) {
                   // The comma operator chains the assignments, so all three fields are set in one
                   // statement.
                   f.failed = true, f.usableAddress = false,
                   f.installerAvailability = InstallerAvailability::none;
               }),
         "FAILED", PageColour::amber, "RETRY", false, ""},
        {"installed and current, installer still on disk",
         with (plugin,
               [] (auto& f)
               {
                   f.installed = true, f.fileDownloaded = true,
                   f.installerAvailability = InstallerAvailability::downloaded;
               }),
         "INSTALLED", PageColour::accent, "REINSTALL", true, ""},
        {"update with the new installer downloaded",
         with (plugin,
               [] (auto& f)
               {
                   f.installed = f.updateAvailable = f.fileDownloaded = true,
                   f.installerAvailability = InstallerAvailability::downloaded;
               }),
         "UPDATE AVAILABLE", PageColour::accent, "OPEN INSTALLER", true, ""},
        {"update to download", with (plugin, [] (auto& f) { f.installed = f.updateAvailable = true; }),
         "UPDATE AVAILABLE", PageColour::accent, "UPDATE", true, ""},
        {"plugin installer downloaded, not installed",
         with (plugin, [] (auto& f)
               { f.fileDownloaded = true, f.installerAvailability = InstallerAvailability::downloaded; }),
         "DOWNLOADED", PageColour::accent, "OPEN INSTALLER", true, ""},
        {"pack downloaded",
         with (pack, [] (auto& f)
               { f.fileDownloaded = true, f.installerAvailability = InstallerAvailability::downloaded; }),
         "DOWNLOADED", PageColour::accent, "OPEN FOLDER", true, ""},
        {"pack stopped half-way", with (pack, [] (auto& f) { f.partialFile = true; }), "PAUSED",
         PageColour::dim, "RESUME", true, ""},
        {"plugin available", plugin, "AVAILABLE", PageColour::light, "INSTALL", true, ""},
        {"pack available", pack, "AVAILABLE", PageColour::light, "DOWNLOAD", true, ""},
        {"plugin without an installer",
         with (plugin, [] (auto& f)
               { f.usableAddress = false, f.installerAvailability = InstallerAvailability::none; }),
         "NOT AVAILABLE YET", PageColour::dim, "INSTALL", false, ""},
        {"pack without a file",
         with (pack, [] (auto& f)
               { f.usableAddress = false, f.installerAvailability = InstallerAvailability::none; }),
         "NOT AVAILABLE YET", PageColour::dim, "DOWNLOAD", false, ""},
    };

    // Each field's check carries the case name, so a failure names the row that broke.
    for (const auto& c : cases)
    {
        const auto view = fileRowView (c.facts);
        EXPECT_EQ (view.status, c.status) << c.name;
        EXPECT_EQ (view.statusColour, c.colour) << c.name;
        EXPECT_EQ (view.action, c.action) << c.name;
        EXPECT_EQ (view.actionEnabled, c.enabled) << c.name;
        EXPECT_EQ (view.second, c.second) << c.name;
    }

    // Plugins install while packs download, and a downloaded pack reveals its file. The second
    // action pauses while downloading and leaves the queue while queued.
    EXPECT_EQ (fileRowView (plugin).actionOp, RowOp::install);
    EXPECT_EQ (fileRowView (pack).actionOp, RowOp::downloadFile);
    EXPECT_EQ (fileRowView (with (pack, [] (auto& f) { f.fileDownloaded = true; })).actionOp,
               RowOp::revealFile);
    EXPECT_EQ (fileRowView (with (pack, [] (auto& f) { f.downloading = true; })).secondOp, RowOp::pause);
    EXPECT_EQ (fileRowView (with (pack, [] (auto& f) { f.queued = true; })).secondOp, RowOp::removeFromQueue);

    // Only a product that can neither be fetched nor is installed is faded.
    EXPECT_TRUE (fileRowView (with (plugin, [] (auto& f) { f.usableAddress = false; })).faded);
    EXPECT_FALSE (
        fileRowView (with (plugin, [] (auto& f) { f.usableAddress = false, f.installed = true; })).faded);
    EXPECT_FALSE (fileRowView (plugin).faded);
}

TEST (PageRows, ContentRowsFollowTheirTable)
{
    // The loaded content has 3 items with 1 ready, 3 MiB in all and 2 MiB still missing.
    SoundsRowFacts loaded;
    loaded.contentLoaded = true;
    loaded.itemCount = 3;
    loaded.readyCount = 1;
    loaded.totalBytes = 3 * 1024 * 1024;
    loaded.missingBytes = 2 * 1024 * 1024;
    loaded.contentFolder = "/home/user/.config/Ombrix/KOPPA";

    const auto with = [] (SoundsRowFacts facts, auto change)
    {
        change (facts);
        return facts;
    };

    struct Case
    {
        const char* name;
        SoundsRowFacts facts;
        const char* status;
        juce::String detail;
        const char* action;
        bool enabled;
        const char* second;
    };

    // The detail joins ready and item counts with the missing size, so 1/3 READY and 2 MiB is
    // shown as 2.0 MB. Unknown sizes put a ~ before the size, and a content message is upper-cased
    // and disables download. When everything is on disk, the detail gives the file count, with
    // FILE for one, the total and the display path.
    const Case cases[] = {
        {"downloading", with (loaded, [] (auto& f) { f.downloading = true, f.statusLine = "KOPPA 1 MB"; }),
         "DOWNLOADING", "KOPPA 1 MB", "", false, "PAUSE"},
        {"queued", with (loaded, [] (auto& f) { f.queued = true; }), "QUEUED",
         "1/3 READY - 2.0 MB TO DOWNLOAD", "", false, "CANCEL"},
        {"failed", with (loaded, [] (auto& f) { f.failure = "CHECKSUM MISMATCH"; }), "FAILED",
         "CHECKSUM MISMATCH", "RETRY", true, ""},
        {"content message", with (loaded, [] (auto& f) { f.contentMessage = "no entitlement"; }),
         "UNAVAILABLE", "NO ENTITLEMENT", "DOWNLOAD", false, ""},
        {"not loaded", with (loaded, [] (auto& f) { f.contentLoaded = false; }), "UNKNOWN", "CONTENT UNKNOWN",
         "RELOAD", true, ""},
        {"empty list", with (loaded, [] (auto& f) { f.itemCount = f.readyCount = 0; }), "READY",
         "NO EXTRA CONTENT", "OPEN FOLDER", true, ""},
        {"sizes unknown", with (loaded, [] (auto& f) { f.sizesKnown = false; }), "AVAILABLE",
         "1/3 READY - ~2.0 MB TO DOWNLOAD", "DOWNLOAD", true, ""},
        {"all on disk", with (loaded, [] (auto& f) { f.readyCount = 3, f.missingBytes = 0; }), "READY",
         "3 FILES 3.0 MB IN " + platform::pathForDisplay (loaded.contentFolder), "OPEN FOLDER", true, ""},
        {"one file on disk",
         with (loaded, [] (auto& f) { f.readyCount = f.itemCount = 1, f.totalBytes = 1024 * 1024; }), "READY",
         "1 FILE 1.0 MB IN " + platform::pathForDisplay (loaded.contentFolder), "OPEN FOLDER", true, ""},
    };

    for (const auto& c : cases)
    {
        const auto view = soundsRowView (c.facts);
        EXPECT_EQ (view.status, c.status) << c.name;
        EXPECT_EQ (view.detail, c.detail) << c.name;
        EXPECT_EQ (view.action, c.action) << c.name;
        EXPECT_EQ (view.actionEnabled, c.enabled) << c.name;
        EXPECT_EQ (view.second, c.second) << c.name;
    }

    EXPECT_EQ (soundsRowView (loaded).actionOp, RowOp::downloadContent);
    EXPECT_EQ (soundsRowView (with (loaded, [] (auto& f) { f.failure = "X"; })).actionOp,
               RowOp::downloadContent);
    EXPECT_EQ (soundsRowView (with (loaded, [] (auto& f) { f.contentLoaded = false; })).actionOp,
               RowOp::reloadCatalog);
    // Opening the folder follows from the ready count alone: missingBytes is still 2 MiB here.
    EXPECT_EQ (soundsRowView (with (loaded, [] (auto& f) { f.readyCount = 3; })).actionOp,
               RowOp::openContentFolder);
}

TEST (PageRows, UpdateRowsShowTheVersionStepAndTheirAction)
{
    UpdateRowFacts facts;
    facts.installedVersion = "1.0.0";
    facts.latestVersion = "2.3.1";
    facts.installerAvailability = InstallerAvailability::downloadable;
    // The row shows both versions and - for the size; a downloadable installer offers UPDATE.
    auto view = updateRowView (facts);
    EXPECT_EQ (view.installed, "1.0.0");
    EXPECT_EQ (view.latest, "2.3.1");
    EXPECT_EQ (view.size, "-");
    EXPECT_EQ (view.action, "UPDATE");
    EXPECT_TRUE (view.actionEnabled);

    // An empty installed version shows as -, and a downloaded installer changes the action to
    // opening it.
    facts.installedVersion = {};
    facts.installerAvailability = InstallerAvailability::downloaded;
    view = updateRowView (facts);
    EXPECT_EQ (view.installed, "-");
    EXPECT_EQ (view.action, "OPEN INSTALLER");

    facts.installerAvailability = InstallerAvailability::none;
    // Without any installer the action is disabled.
    EXPECT_FALSE (updateRowView (facts).actionEnabled);

    // Queued clears the action text.
    facts.queued = true;
    EXPECT_EQ (updateRowView (facts).state, "QUEUED");
    EXPECT_EQ (updateRowView (facts).action, "");

    // With both flags set, downloading outranks queued. Progress 0.424 shows as 42%, and a
    // negative progress drops the percentage.
    facts.downloading = true;
    facts.progress = 0.424;
    EXPECT_EQ (updateRowView (facts).state, "DOWNLOADING 42%");
    facts.progress = -1.0;
    EXPECT_EQ (updateRowView (facts).state, "DOWNLOADING");
}

TEST (PageRows, UpdateAllQueuesEachInstallerStillToFetchInTheOrderGiven)
{
    // Update all appears only when two or more updates are pending.
    EXPECT_FALSE (updateAllShown (0));
    EXPECT_FALSE (updateAllShown (1));
    EXPECT_TRUE (updateAllShown (2));

    constexpr auto none = InstallerAvailability::none;
    constexpr auto downloadable = InstallerAvailability::downloadable;
    constexpr auto downloaded = InstallerAvailability::downloaded;
    // Only downloadable entries with both flags false are queued, kept in input order. Downloaded
    // entries, ones with no installer and flagged ones are left out.
    const std::vector<PendingUpdate> pending{
        {"drosk", downloadable, false, false}, {"koppa", downloaded, false, false},
        {"varnel", downloadable, true, false}, {"brel", downloadable, false, true},
        {"halden", none, false, false},        {"lunet", downloadable, false, false},
    };
    EXPECT_EQ (updateAllDownloads (pending), juce::StringArray ({"drosk", "lunet"}));
    EXPECT_TRUE (updateAllDownloads ({}).isEmpty());
}

TEST (PageRows, TheTotalLineSaysHowMuchIsLeft)
{
    // 1024 * 1024 bytes reads as 1.0 MB and 1.5 MiB as 1.5 MB, and the count switches between
    // DOWNLOAD and DOWNLOADS. Any unknown size puts ~ before the known sum. When no size is known,
    // the line gives the count and says the size is not known yet.
    EXPECT_EQ (downloadsLeftText ({}), "NOTHING LEFT TO DOWNLOAD");
    EXPECT_EQ (downloadsLeftText ({{1024 * 1024, true}}), "1.0 MB LEFT IN 1 DOWNLOAD");
    EXPECT_EQ (downloadsLeftText ({{1024 * 1024, true}, {512 * 1024, true}}), "1.5 MB LEFT IN 2 DOWNLOADS");
    EXPECT_EQ (downloadsLeftText ({{1024 * 1024, true}, {0, false}}), "~1.0 MB LEFT IN 2 DOWNLOADS");
    EXPECT_EQ (downloadsLeftText ({{0, false}, {0, false}}),
               "2 DOWNLOADS" + utf8 (" \xc2\xb7 ") + "SIZE NOT KNOWN YET");
    // An empty cache reads -, and 2048 bytes reads 2.0 KB, so the units are 1024-based.
    EXPECT_EQ (artworkCacheText (0), "-");
    EXPECT_EQ (artworkCacheText (2048), "2.0 KB");
}
