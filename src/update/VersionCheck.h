#pragma once

#include "service/ApiResult.h"

#include <juce_core/juce_core.h>

namespace hub
{
//==============================================================================
/** What the service says about the hub in its answer to "/api/getVersion".

    The installer fields come from this system's own keys, whose first word the platform names
    (SystemSettings::versionRowSystem): for "linux" they are linux_latest_version / linuxLatestVersion,
    linux_download_url, linux_sha256, linux_build_number and linux_min_supported_version (each also in
    camelCase), for "windows" the same with windows_; latest_version / latestVersion is the legacy fallback
    of the version. Plain value; any thread.
*/
struct VersionRow
{
    bool readable = false;      ///< an object was found in the answer
    juce::String product;       ///< informational
    juce::String latestVersion; ///< the version offered
    juce::String versionSource; ///< which key gave latestVersion, for the log
    juce::String installerUrl;  ///< installer address of this system
    juce::String macUrl;        ///< read, not used
    juce::String releaseNotes;  ///< shown in the overlay
    bool requiredFlag = false;  ///< logged only; never enforced
    juce::String floor;         ///< minimum supported version
    juce::String sha256;        ///< lower-cased; what the digest gate compares against
    int installerBuild = 0;     ///< 0 when unusable
    int macBuild = 0;           ///< diagnosis only
};

/** A build number and the word that says how it was read ("number", "string", "null", "absent",
    "number(unusable)", "string(null)", "string(unusable)", "unusable"). */
struct BuildNumber
{
    int number = 0;
    juce::String diagnosis;
};

/** Reads a build number from row[name], or row[altName] when that is void. Pure. */
BuildNumber readBuildNumber (const juce::var& row, const juce::String& name, const juce::String& altName);

/** The hub's own version: the full stamp ("0.13.9.14"), its first three parts and its build (the fourth
    part when all digits, else 0). */
struct InstalledVersion
{
    juce::String full;
    juce::String cut;
    int build = 0;

    static InstalledVersion fromStamp (const juce::String& stamp);
};

//==============================================================================
/** The verdict indexes; verdictWord gives the word the log writes. */
enum Verdict
{
    verdictUnreadable = 0,
    verdictNoVersionField = 1,
    verdictNoInstalledVersion = 2,
    verdictUpToDate = 3,
    verdictInstalledIsNewer = 4,
    verdictNoInstallerAddress = 5,
    verdictUpdateAvailable = 6
};

/** "unreadable", ..., "update-available"; "unknown" for any other index. */
juce::String verdictWord (int verdictIndex);

/** Decides what the row means for the installed version (an index of Verdict). Pure. */
int verdict (const InstalledVersion& installed, const VersionRow& row);

/** True when the installed version is below the row's supported floor. Pure. */
bool isMandatory (const InstalledVersion& installed, const VersionRow& row);

/** The latest version, with " (build)" when the installed cut version equals it and the build is known. */
juce::String latestLabel (const InstalledVersion& installed, const VersionRow& row);

/** The installed cut version, with " (build)" under the same condition as latestLabel. */
juce::String installedLabel (const InstalledVersion& installed, const VersionRow& row);

//==============================================================================
/** Reads this system's row (see VersionRow) out of one service answer and logs what it found (or why
    nothing); unreadable when the platform names no system. Pure apart from the log and asking the platform
    services for the system; any thread. */
VersionRow readVersionRow (const ApiResult& answer, const juce::String& product);

/** Asks apiBaseUrl() + "/api/getVersion?product=" for the row. Blocks: call from a worker thread. */
VersionRow fetchVersionRow (const juce::String& product);

//==============================================================================
/** Flags the update bar keeps for the rest of the process. */
struct UpdateSilence
{
    bool silencedForProcess = false; ///< LATER or DISMISS on the bar
    bool overlaySilenced = false;    ///< REMIND ME LATER, or the overlay dismissed after the installer opened
    bool overlayReleased = false;    ///< a failed update lets the user go on without the overlay
};

/** Everything the overlay shows, decided from the row, the flags, the stored remind-after moment and the
    current time (both in Unix seconds). */
struct OverlayDecision
{
    bool show = false;
    bool mandatory = false;
    bool laterAllowed = false;
    juce::String title;
    juce::String headline;
    juce::String installedLine;
    juce::String notes;
    juce::String unsupportedLine;
};

/** True when the bar offers the update. Pure. */
bool barDecision (const InstalledVersion& installed, const VersionRow& row, const UpdateSilence& silence);

/** The overlay decision. Pure. */
OverlayDecision overlayDecision (const InstalledVersion& installed, const VersionRow& row,
                                 const UpdateSilence& silence, juce::int64 remindAfter,
                                 juce::int64 nowSeconds);

/** The key of the preference that postpones the overlay (Unix seconds). */
inline constexpr const char* remindAfterPref = "update_remind_after";

/** How long REMIND ME LATER postpones the overlay. */
inline constexpr juce::int64 remindDelaySeconds = 86400;
} // namespace hub
