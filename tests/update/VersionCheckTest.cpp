/*
 * Tests how the hub reads the service's version row and judges it against the installed build. It
 * covers which system's keys are read, how build numbers and nested or flat bodies are parsed, and
 * the verdict and labels for each pairing of versions and builds. It also covers when the update
 * overlay and bar show, and the texts for download progress and installer file names. RowOfSystem
 * swaps in fake settings that pick the system whose keys are read, so one body carrying both
 * systems can be checked for each. Log lines are compared word for word, so their wording is part
 * of what these tests hold.
 */
#include "update/VersionCheck.h"
#include "core/HubHelpers.h"
#include "core/JsonGuard.h"
#include "downloads/Installers.h"
#include "platform/PlatformTexts.h"
#include "update/UpdateBarController.h"

#include "support/FakePlatform.h"
#include "support/LocalService.h"

#include <gtest/gtest.h>

namespace hub
{
namespace
{
// The fourth part of the stamp is the build: cut "0.13.9", build 14, shared by the verdict and
// overlay tables.
const auto installed = InstalledVersion::fromStamp ("0.13.9.14");

// A readable row with only the fields the verdict uses; the default address is https, so it counts
// as usable.
VersionRow rowOf (const juce::String& latest, int build,
                  const juce::String& url = "https://dl.ombrix.test/h.exe")
{
    VersionRow row;
    row.readable = true;
    row.latestVersion = latest;
    row.installerBuild = build;
    row.installerUrl = url;
    return row;
}

// A juce::String built from a plain char pointer is expected to hold ASCII, so texts with the
// middle dot are decoded from UTF-8.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// A successful call with status 200, no error text and the given body parsed by the guarded
// parser.
ApiResult answerOf (const juce::String& json)
{
    return {true, 200, {}, parseJsonGuarded (json)};
}

/** The platform services with settings that name `system` as the one whose keys the version row is read by.
 */
struct RowOfSystem
{
    // settings is declared before scope, so it already exists when scope's initializer puts it
    // into the copied services.
    explicit RowOfSystem (const juce::String& system) { settings->rowSystem = system; }

    std::shared_ptr<test::FakeSystemSettings> settings = std::make_shared<test::FakeSystemSettings>();
    // Built from the current platform services with only the settings replaced.
    platform::ScopedServices scope{[this]
                                   {
                                       auto services = platform::services();
                                       services.settings = settings;
                                       return services;
                                   }()};
};

/** A row offering each system its own installer, in the service's mix of spellings. */
const char* const rowOfBothSystems =
    R"({"product":"hub","latest_version":"0.13.0",)"
    R"("linux_latest_version":"0.14.2","linux_download_url":"https://dl.ombrix.test/OmbrixHub-0.14.2.run",)"
    R"("linuxSha256":"AA11","linux_build_number":31,"linuxMinSupportedVersion":"0.12",)"
    R"("windows_latest_version":"0.14.1","windowsDownloadURL":"https://dl.ombrix.test/OmbrixHubSetup-0.14.1.exe",)"
    R"("windows_sha256":"bb22","windowsBuildNumber":"30","windows_min_supported_version":"0.11"})";

// The values expected once a system's keys are read from rowOfBothSystems. The body has "AA11" and
// the text "30", but the row holds lower-case "aa11" and the number 30, so both show the reader
// normalising.
struct SystemRow
{
    const char* system;
    const char* latest;
    const char* url;
    const char* sha256;
    int build;
    const char* floor;
    const char* versionSource;
};

const SystemRow linuxRow{"linux",
                         "0.14.2",
                         "https://dl.ombrix.test/OmbrixHub-0.14.2.run",
                         "aa11",
                         31,
                         "0.12",
                         "linux_latest_version"};
const SystemRow windowsRow{"windows",
                           "0.14.1",
                           "https://dl.ombrix.test/OmbrixHubSetup-0.14.1.exe",
                           "bb22",
                           30,
                           "0.11",
                           "windows_latest_version"};

// Checks every field a system row fills, including versionSource, the key the version was taken
// from.
void expectRow (const VersionRow& row, const SystemRow& expected)
{
    EXPECT_TRUE (row.readable);
    EXPECT_EQ (row.latestVersion, expected.latest);
    EXPECT_EQ (row.installerUrl, expected.url);
    EXPECT_EQ (row.sha256, expected.sha256);
    EXPECT_EQ (row.installerBuild, expected.build);
    EXPECT_EQ (row.floor, expected.floor);
    EXPECT_EQ (row.versionSource, expected.versionSource);
}
} // namespace

TEST (VersionCheck, eachSystemReadsItsOwnInstallerFromTheRow)
{
    // Each system picks its own keys out of the same body and ignores both the shared
    // latest_version and the other system's installer.
    for (const auto& expected : {linuxRow, windowsRow})
    {
        SCOPED_TRACE (expected.system);
        const RowOfSystem system (expected.system);
        expectRow (readVersionRow (answerOf (rowOfBothSystems), "hub"), expected);
    }

    // A platform that names no system claims nothing rather than offer another system's installer.
    test::CapturingLogger log;
    // An empty system name leaves the row unreadable with no address, and the reason is logged.
    const RowOfSystem none ("");
    const auto row = readVersionRow (answerOf (rowOfBothSystems), "hub");
    EXPECT_FALSE (row.readable);
    EXPECT_TRUE (row.installerUrl.isEmpty());
    EXPECT_TRUE (log.contains (
        "[Update] version row for 'hub' not read: the platform names no system -> nothing is claimed"));
}

TEST (VersionCheck, theSystemsOwnSettingsChooseItsRow)
{
#if JUCE_WINDOWS
    const auto& thisSystem = windowsRow;
#else
    const auto& thisSystem = linuxRow;
#endif

    // With real settings, the row read must be the one for the system this test is built for.
    expectRow (readVersionRow (answerOf (rowOfBothSystems), "hub"), thisSystem);
}

TEST (VersionCheck, installedVersionForms)
{
    // A fourth part that is not a number gives build 0; a two-part stamp keeps both parts as the
    // cut.
    EXPECT_EQ (installed.cut, "0.13.9");
    EXPECT_EQ (installed.build, 14);
    EXPECT_EQ (InstalledVersion::fromStamp ("0.13.9.x1").build, 0);
    EXPECT_EQ (InstalledVersion::fromStamp ("1.2").cut, "1.2");
}

TEST (VersionCheck, verdictTable)
{
    // Versions compare part by part as numbers, so 0.13.10 is newer than 0.13.9, and a leading v
    // does not stop the comparison. A build decides only between equal versions: 0.13.8 build 99
    // is still older. Labels show the build in brackets only when versions are equal and the row
    // names a build, so 0.13.9 build 15 reads "0.13.9 (15)" while 0.13.10 build 3 reads bare. A
    // missing, "#" or plain-http non-loopback address turns an available update into
    // no-windows-address.
    const struct
    {
        juce::String latest;
        int build;
        juce::String url;
        const char* word;
        const char* latestLabel;
        const char* installedLabel;
    } cases[] = {
        {"0.13.9", 14, "https://dl.ombrix.test/h.exe", "up-to-date", "0.13.9 (14)", "0.13.9 (14)"},
        {"0.13.9", 15, "https://dl.ombrix.test/h.exe", "update-available", "0.13.9 (15)", "0.13.9 (14)"},
        {"0.13.9", 15, "", "no-windows-address", "0.13.9 (15)", "0.13.9 (14)"},
        {"0.13.9", 15, "#", "no-windows-address", "0.13.9 (15)", "0.13.9 (14)"},
        {"0.13.9", 12, "https://dl.ombrix.test/h.exe", "installed-is-newer", "0.13.9 (12)", "0.13.9 (14)"},
        {"0.13.9", 0, "https://dl.ombrix.test/h.exe", "up-to-date", "0.13.9", "0.13.9"},
        {"v0.14", 0, "https://dl.ombrix.test/h.exe", "update-available", "v0.14", "0.13.9"},
        {"0.13.10", 3, "https://dl.ombrix.test/h.exe", "update-available", "0.13.10", "0.13.9"},
        {"0.13.8", 99, "https://dl.ombrix.test/h.exe", "installed-is-newer", "0.13.8", "0.13.9"},
        {"", 0, "https://dl.ombrix.test/h.exe", "no-version-field", "", "0.13.9"},
        // Plain http is only ever loopback (the local service); anything else is no usable address.
        {"0.14.0", 0, "http://dl.ombrix.test/h.exe", "no-windows-address", "0.14.0", "0.13.9"},
        {"0.14.0", 0, "http://127.0.0.1:9/h.exe", "update-available", "0.14.0", "0.13.9"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.latest + " build " + juce::String (c.build) + " " + c.url);
        const auto row = rowOf (c.latest, c.build, c.url);
        EXPECT_EQ (verdictWord (verdict (installed, row)), c.word);
        EXPECT_EQ (latestLabel (installed, row), c.latestLabel);
        EXPECT_EQ (installedLabel (installed, row), c.installedLabel);
    }

    // A default row is unreadable, an empty stamp has no installed version, and a value outside
    // the known verdicts reads as unknown.
    EXPECT_EQ (verdictWord (verdict (installed, VersionRow{})), "unreadable");
    EXPECT_EQ (verdictWord (verdict (InstalledVersion::fromStamp (""), rowOf ("1.0", 0))),
               "no-installed-version");
    EXPECT_EQ (verdictWord (42), "unknown");
}

TEST (VersionCheck, buildNumbers)
{
    // The camelCase key is read when the snake_case one is absent, and the diagnosis tells how the
    // value was read. A usable number is a positive whole number that fits an int: "0015" and 15.0
    // give 15, while 14.5, 0, "99999999999" and true are unusable. Null, an absent key and the
    // text " null " after trimming each give 0 with their own diagnosis.
    const struct
    {
        const char* json;
        int number;
        const char* diagnosis;
    } cases[] = {
        {R"({"linux_build_number":"0015"})", 15, "string"},
        {R"({"linux_build_number":14.5})", 0, "number(unusable)"},
        {R"({"linux_build_number":15.0})", 15, "number"},
        {R"({"linux_build_number":0})", 0, "number(unusable)"},
        {R"({"linux_build_number":null})", 0, "null"},
        {R"({"other":1})", 0, "absent"},
        {R"({"linux_build_number":"abc"})", 0, "string(unusable)"},
        {R"({"linux_build_number":" null "})", 0, "string(null)"},
        {R"({"linux_build_number":"99999999999"})", 0, "string(unusable)"},
        {R"({"linux_build_number":true})", 0, "unusable"},
        {R"({"linuxBuildNumber":16})", 16, "number"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        const auto read =
            readBuildNumber (parseJsonGuarded (c.json), "linux_build_number", "linuxBuildNumber");
        EXPECT_EQ (read.number, c.number);
        EXPECT_EQ (read.diagnosis, c.diagnosis);
    }
}

TEST (VersionCheck, rowsNestedOrFlatReadAlike)
{
    test::CapturingLogger log;
    const RowOfSystem linuxKeys ("linux");
    // The snake_case version is the text "null", so the camelCase value is taken, yet the source
    // still names the snake_case key. The address has spaces to trim, the digest is upper case and
    // the build is zero-padded text.
    const juce::String fields =
        R"({"product":"hub","linux_latest_version":"null","linuxLatestVersion":"0.14.0","linux_download_url":" https://dl.ombrix.test/a.exe ",)"
        R"("linuxSha256":"ABCDEF","linux_build_number":"0020","release_notes":"  Notes  ","linuxMinSupportedVersion":"0.12"})";

    // The same fields flat, under "data", and under "data.version" must read alike.
    for (const auto& json :
         {fields, R"({"ok":true,"data":)" + fields + "}", R"({"ok":true,"data":{"version":)" + fields + "}}"})
    {
        SCOPED_TRACE (json);
        const auto row = readVersionRow (answerOf (json), "hub");
        EXPECT_TRUE (row.readable);
        EXPECT_EQ (row.latestVersion, "0.14.0");
        EXPECT_EQ (row.versionSource, "linux_latest_version");
        EXPECT_EQ (row.installerUrl, "https://dl.ombrix.test/a.exe");
        EXPECT_EQ (row.sha256, "abcdef");
        EXPECT_EQ (row.installerBuild, 20);
        EXPECT_EQ (row.floor, "0.12");
    }

    // With no linux version key, the generic latestVersion is used and marked as a legacy
    // fallback; the windows value is ignored because these settings name linux.
    const auto legacy =
        readVersionRow (answerOf (R"({"latestVersion":"0.15","windows_latest_version":"9.9"})"), "hub");
    EXPECT_EQ (legacy.latestVersion, "0.15");
    EXPECT_EQ (legacy.versionSource, "latest_version (legacy fallback)");
    EXPECT_TRUE (
        log.contains ("[Update] version row -> product=hub latest=0.15 version_source=latest_version "
                      "(legacy fallback) win_url=MISSING required_flag=0 floor=<none> sha256=<none> "
                      "win_build=<none> (absent) mac_build=<none> (absent, diagnosis only)"));

    // A body that is an array has no row to read; a failed call is unreadable and logs its reason
    // and HTTP status.
    EXPECT_FALSE (readVersionRow (answerOf ("[1,2]"), "hub").readable);
    EXPECT_TRUE (log.contains ("[Update] version row for 'hub' had no readable body"));

    EXPECT_FALSE (readVersionRow ({false, 503, "maintenance", {}}, "hub").readable);
    EXPECT_TRUE (
        log.contains ("[Update] version row unreadable for 'hub' reason=maintenance http=503 -> nothing is "
                      "claimed"));
}

TEST (VersionCheck, overlayDecisionFollowsFloorRemindAfterAndSilence)
{
    auto row = rowOf ("0.14.0", 0);
    row.releaseNotes = "  Faster.  ";
    // A fixed clock, so each remindAfter is set relative to it.
    const juce::int64 now = 1'800'000'000;

    // Postponement hides the overlay only while remindAfter is later than now, so remindAfter
    // equal to now shows it. A floor of 0.14.0, above the installed 0.13.9, makes it mandatory and
    // overrides postponement; a floor equal to the installed version does neither. The silence
    // flags hide the overlay even when it is mandatory.
    const struct
    {
        const char* name;
        juce::String floor;
        juce::int64 remindAfter;
        UpdateSilence silence;
        bool show;
        bool mandatory;
    } cases[] = {
        {"never postponed", "", 0, {}, true, false},
        {"postponed into the future", "", now + 10, {}, false, false},
        {"postponement over", "", now, {}, true, false},
        {"mandatory ignores the postponement", "0.14.0", now + 10, {}, true, true},
        {"floor at the installed version", "0.13.9", now + 10, {}, false, false},
        {"silenced for the process", "", 0, {false, true, false}, false, false},
        {"released after a failure", "0.14.0", 0, {false, false, true}, false, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // One row is reused, with only its floor changed per case.
        row.floor = c.floor;
        const auto decision = overlayDecision (installed, row, c.silence, c.remindAfter, now);
        EXPECT_EQ (decision.show, c.show);
        EXPECT_EQ (decision.mandatory, c.mandatory);
        // Mandatory decides the title, the unsupported line and whether LATER is offered; the
        // headline, installed line and trimmed notes are the same in every case.
        EXPECT_EQ (decision.laterAllowed, ! c.mandatory);
        EXPECT_EQ (decision.title, c.mandatory ? "// UPDATE REQUIRED" : "// UPDATE AVAILABLE");
        EXPECT_EQ (decision.unsupportedLine, c.mandatory ? "THIS VERSION IS NO LONGER SUPPORTED" : "");
        EXPECT_EQ (decision.headline, "OMBRIX HUB 0.14.0");
        EXPECT_EQ (decision.installedLine, "YOU HAVE 0.13.9");
        EXPECT_EQ (decision.notes, "Faster.");
        // The bar does not care about postponement.
        EXPECT_EQ (barDecision (installed, row, c.silence), ! c.silence.silencedForProcess);
    }
}

TEST (UpdateTexts, progressAndFileNames)
{
    // Rates are shown in units of 1024: 900000 / 1024 is about 878.9, shown as 879 KB/S, and
    // 2000000 / 1048576 is about 1.91, shown as 1.9 MB/S. A total of 0 leaves out the OF part, and
    // a rate of 0.5 shows no rate.
    EXPECT_EQ (progressText (0, 0, 0.0), "STARTING...");
    EXPECT_EQ (progressText (1024 * 1024, 0, 900000.0), describeSize (1024 * 1024) + utf8 (" · 879 KB/S"));
    EXPECT_EQ (progressText (1024, 2048, 2000000.0),
               describeSize (1024) + " OF " + describeSize (2048) + utf8 (" · 1.9 MB/S"));
    EXPECT_EQ (progressText (10, 20, 0.5), describeSize (10) + " OF " + describeSize (20));

    // The fallback name ends with this platform's installer extension, so expectations are built
    // from it.
    const juce::String extension = platform::platformTexts().installerExtension;
    // Names come from the last path segment with the query dropped and escapes decoded. An
    // endpoint path like api/download, an empty last segment and a bare ".." all get the fallback
    // name. Decoded slashes are removed, so "..%2F..%2Fescape.exe" becomes "....escape.exe".
    const struct
    {
        const char* address;
        juce::String name;
    } cases[] = {
        {"https://dl.ombrix.test/hub/OmbrixHubSetup-0.14.0.exe?sig=abc", "OmbrixHubSetup-0.14.0.exe"},
        {"https://dl.ombrix.test/hub/Ombrix%20Hub%20Setup.exe", "Ombrix Hub Setup.exe"},
        // A name the hub makes itself carries this system's installer extension.
        {"https://dl.ombrix.test/api/download?product=hub", "Ombrix_Hub_0.14.0" + extension},
        {"https://dl.ombrix.test/hub/", "Ombrix_Hub_0.14.0" + extension},
        // Encoded separators never survive into the name: it stays a plain name inside the folder.
        {"https://dl.ombrix.test/hub/..%2F..%2Fescape.exe", "....escape.exe"},
        {"https://dl.ombrix.test/hub/..", "Ombrix_Hub_0.14.0" + extension},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (installerFileName (c.address, hubInstallerFallbackName ("0.14.0")), c.name);
    }

    // An empty version puts "latest" in the fallback name; slashes in a version are removed like
    // those in an address.
    EXPECT_EQ (installerFileName ("https://x.test/get", hubInstallerFallbackName ("")),
               "Ombrix_Hub_latest" + extension);
    // The version is the service's text too: it never carries the name out of the folder.
    EXPECT_EQ (installerFileName ("https://x.test/get", hubInstallerFallbackName ("0.14/../../x")),
               "Ombrix_Hub_0.14....x" + extension);
}
} // namespace hub
