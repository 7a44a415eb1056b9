/*
 * Checks the pure helpers that turn a product entry and its download facts into card text and
 * download-bar text. Card cases build an entry with entryOfType and pair it with CardFacts, then
 * pass both through cardStatusFor and cardStatusText. This covers both which fact wins and how
 * each product type words the result. The download cases cover speed, time left, the joined status
 * line and the kind label.
 */
#include "catalog/HubStatus.h"
#include "core/JsonGuard.h"

#include <gtest/gtest.h>

using namespace hub;

namespace
{
// Builds a minimal entry with a fixed id and a latest version of 2.0 by default, so an installed
// 1.0 reads as behind and an installed 2.0 as current.
ProductEntry entryOfType (const char* type, bool installed = false, const char* installedVersion = "",
                          const char* latest = "2.0")
{
    ProductEntry entry;
    entry.product.id = "x";
    entry.product.type = type;
    entry.product.latestVersion = latest;
    entry.installed = installed;
    entry.installedVersion = installedVersion;
    return entry;
}
} // namespace

TEST (CardStatus, PrecedenceTable)
{
    CardFacts none;
    // Active also sets every other fact to show that a running download outranks queued,
    // downloaded and failed; its progress of 0.424 prints as 42%.
    CardFacts active;
    active.activeKind = 2;
    active.progress = 0.424;
    active.queued = true;
    active.installerDownloaded = true;
    active.failure = "Download interrupted. Check your connection.";
    // Queued also has a partial file and still shows QUEUED, so queued outranks paused.
    CardFacts queued;
    queued.queued = true;
    queued.partialInstaller = true;
    // Partial also marks the installer as downloaded, yet the partial file wins and gives PAUSED.
    CardFacts partial;
    partial.partialInstaller = true;
    partial.installerDownloaded = true;
    // Downloaded also carries a failure, and the finished file outranks the failure for both
    // product types.
    CardFacts downloaded;
    downloaded.installerDownloaded = true;
    downloaded.failure = "Download interrupted. Check your connection.";
    CardFacts failed;
    failed.failure = "Download interrupted. Check your connection.";
    CardFacts uninstalling;
    uninstalling.uninstalling = true;

    struct Case
    {
        const char* what;
        ProductEntry entry;
        CardFacts facts;
        const char* text;
    };

    // Installation outranks file facts only when the installed version is current or empty; an
    // older version gives UPDATE AVAILABLE, or QUEUED when queued. Uninstalling reads
    // INSTALLING... for a plugin and is ignored for a pack. A waiting installer reads
    // INSTALLING... for a plugin but DOWNLOADED for a pack, and a failure reads INSTALL FAILED or
    // DOWNLOAD FAILED.
    const Case cases[] = {
        {"active download wins", entryOfType ("plugin", true, "1.0"), active, "DOWNLOADING 42%"},
        {"queued update", entryOfType ("plugin", true, "1.0"), queued, "QUEUED"},
        {"idle update", entryOfType ("plugin", true, "1.0"), none, "UPDATE AVAILABLE"},
        {"installed current", entryOfType ("", true, "2.0"), none, "INSTALLED"},
        {"installed without version", entryOfType ("plugin", true, ""), none, "INSTALLED"},
        {"installed beats a partial file", entryOfType ("plugin", true, "2.0"), partial, "INSTALLED"},
        {"uninstalling", entryOfType ("plugin", true, "2.0"), uninstalling, "INSTALLING..."},
        {"plugin partial", entryOfType ("plugin"), partial, "PAUSED"},
        {"plugin installer waiting", entryOfType ("plugin"), downloaded, "INSTALLING..."},
        {"plugin failed", entryOfType ("plugin"), failed, "INSTALL FAILED"},
        {"plugin idle", entryOfType ("plugin"), none, "READY TO INSTALL"},
        {"pack partial", entryOfType ("pack"), partial, "PAUSED"},
        {"pack complete beats the failure", entryOfType ("pack"), downloaded, "DOWNLOADED"},
        {"pack failed", entryOfType ("pack"), failed, "DOWNLOAD FAILED"},
        {"pack idle", entryOfType ("pack"), none, "NOT DOWNLOADED"},
        {"pack ignores the uninstall", entryOfType ("pack"), uninstalling, "NOT DOWNLOADED"},
        {"pack queued", entryOfType ("pack"), queued, "QUEUED"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto status = cardStatusFor (c.entry, c.facts);
        EXPECT_EQ (cardStatusText (status, isPlugin (c.entry.product)), c.text);
    }

    // A negative progress drops the percentage, zero prints 0%, and 0.995 rounds up to 100%.
    EXPECT_EQ (cardStatusText ({CardKind::downloading, -1.0}, true), "DOWNLOADING");
    EXPECT_EQ (cardStatusText ({CardKind::downloading, 0.0}, false), "DOWNLOADING 0%");
    EXPECT_EQ (cardStatusText ({CardKind::downloading, 0.995}, false), "DOWNLOADING 100%");
}

TEST (DownloadFormats, SpeedTimeAndStatusLine)
{
    struct SpeedCase
    {
        double speed;
        const char* text;
    };

    // Below one byte per second prints dashes. Under 921600 bytes a speed prints in whole
    // kilobytes, so 1536 / 1024 = 1.5 rounds to 2. From 921600 up it prints megabytes with one
    // decimal, so 921600 / 1048576 ≈ 0.88 shows 0.9.
    const SpeedCase speeds[] = {{0.0, "--"},
                                {0.99, "--"},
                                {-5.0, "--"},
                                {1.0, "0 KB/S"},
                                {1536.0, "2 KB/S"},
                                {921599.0, "900 KB/S"},
                                {921600.0, "0.9 MB/S"},
                                {1048576.0, "1.0 MB/S"},
                                {12.5 * 1048576.0, "12.5 MB/S"}};

    for (const auto& c : speeds)
    {
        SCOPED_TRACE (c.speed);
        EXPECT_EQ (formatSpeed (c.speed), c.text);
    }

    struct TimeCase
    {
        juce::int64 seconds;
        const char* text;
    };

    // Minutes never roll into hours, so 6000 s prints 100:00. Anything above 359999 s (5999 min 59
    // s) is capped there, and a negative time prints --:--.
    const TimeCase times[] = {{-1, "--:--"},    {0, "00:00"},        {7, "00:07"},       {307, "05:07"},
                              {6000, "100:00"}, {359999, "5999:59"}, {400000, "5999:59"}};

    for (const auto& c : times)
    {
        SCOPED_TRACE (c.seconds);
        EXPECT_EQ (formatTimeLeft (c.seconds), c.text);
    }

    // The separator is built from UTF-8 bytes so the expected strings match the helper's output
    // exactly.
    const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    // With a zero total the size reads -, zero speed reads -- and a negative time reads --:--.
    // With 1024 of 2048 bytes, 921600 B/s and 65 s, the line reads 1.0 KB / 2.0 KB, 0.9 MB/S and
    // 01:05 LEFT.
    EXPECT_EQ (downloadStatusLine ("DROSK", 0, 0, 0.0, -1), "DROSK -" + dot + "--" + dot + "--:-- LEFT");
    EXPECT_EQ (downloadStatusLine ("DROSK", 1024, 2048, 921600.0, 65),
               "DROSK 1.0 KB / 2.0 KB" + dot + "0.9 MB/S" + dot + "01:05 LEFT");

    ProductEntry plugin = entryOfType ("plugin");
    ProductEntry pack = entryOfType ("pack");
    // The first argument picks the kind. With 2, the entry's type chooses between installer and
    // pack, and a null entry falls back to DOWNLOAD.
    EXPECT_EQ (downloadKindLabel (1, &plugin), "CONTENT");
    EXPECT_EQ (downloadKindLabel (2, &plugin), "PLUGIN INSTALLER");
    EXPECT_EQ (downloadKindLabel (2, &pack), "PACK");
    EXPECT_EQ (downloadKindLabel (2, nullptr), "DOWNLOAD");
}
