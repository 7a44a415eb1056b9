/*
 * Turns the service's answer to /api/getVersion into a VersionRow for this system, then decides
 * from it and the installed version what the update bar and overlay show. readVersionRow unwraps
 * the answer and reads the keys named after the platform's system word, accepting snake_case or
 * camelCase and treating the text "null" as missing. verdict compares installed and offered
 * versions and uses build numbers only when the versions are equal. barDecision and
 * overlayDecision combine that verdict with the silence flags and the remind-after time, and keep
 * no state of their own.
 */
#include "update/VersionCheck.h"

#include "core/HubConfig.h"
#include "core/HubHelpers.h"
#include "core/LogRedaction.h"
#include "platform/Platform.h"
#include "service/ServiceClient.h"
#include "update/UpdateGates.h"

#include <limits>

namespace hub
{
namespace
{
/** One system's installer keys of the row, in the snake_case and camelCase spellings the service uses. */
struct SystemKeys
{
    juce::String latest, latestAlt, url, urlAlt, floor, floorAlt, sha256, sha256Alt, build, buildAlt;
};

// For system "linux" this yields linux_latest_version and linuxLatestVersion, and likewise for
// each field.
SystemKeys keysOf (const juce::String& system)
{
    return {system + "_latest_version",
            system + "LatestVersion",
            system + "_download_url",
            system + "DownloadURL",
            system + "_min_supported_version",
            system + "MinSupportedVersion",
            system + "_sha256",
            system + "Sha256",
            system + "_build_number",
            system + "BuildNumber"};
}

juce::String thisSystem()
{
    const auto settings = platform::services().settings;
    // With no settings service the system is empty, which leaves the row unreadable in
    // readVersionRow.
    return settings != nullptr ? settings->versionRowSystem() : juce::String();
}

// Ordered to match the Verdict enum, so verdictWord can index it directly.
const char* const verdictWords[] = {"unreadable",      "no-version-field",   "no-installed-version",
                                    "up-to-date",      "installed-is-newer", "no-windows-address",
                                    "update-available"};

bool isNullText (const juce::String& text)
{
    return text.isEmpty() || text == "null";
}

// A missing or "null" primary key falls back to altName, and "null" there also reads as empty.
// Where both names are the same, as for product, the same key is simply read twice.
juce::String readText (const juce::var& row, const juce::String& name, const juce::String& altName)
{
    auto text = row.getProperty (name, {}).toString().trim();

    if (isNullText (text))
        text = row.getProperty (altName, {}).toString().trim();

    return text == "null" ? juce::String() : text;
}

bool allDigits (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

/** The value of a text of digits, or 0 when it does not fit an int. */
int digitsValue (const juce::String& digits)
{
    // Accumulated in 64 bits so the check against the int maximum happens before any overflow:
    // "2147483648" gives 0, while "007" gives 7.
    juce::int64 value = 0;

    for (auto c : digits)
    {
        value = value * 10 + (c - '0');

        if (value > std::numeric_limits<int>::max())
            return 0;
    }

    return (int) value;
}

juce::String orNone (const juce::String& text)
{
    return text.isEmpty() ? juce::String ("<none>") : text;
}

juce::String orNone (int number)
{
    return number > 0 ? juce::String (number) : juce::String ("<none>");
}
} // namespace

//==============================================================================
BuildNumber readBuildNumber (const juce::var& row, const juce::String& name, const juce::String& altName)
{
    const juce::Identifier nameId (name), altId (altName);
    auto value = row.getProperty (nameId, {});

    if (value.isVoid())
        value = row.getProperty (altId, {});

    // Void after both lookups is split by whether either key exists on the object: a property that
    // exists with a void value reports "null", a missing one "absent".
    if (value.isVoid())
    {
        const auto* object = row.getDynamicObject();
        const auto present =
            object != nullptr && (object->hasProperty (nameId) || object->hasProperty (altId));
        return {0, present ? "null" : "absent"};
    }

    if (value.isInt() || value.isInt64() || value.isDouble())
    {
        const auto number = (double) value;

        // Only whole numbers from 1 up to the int maximum are usable: 42.0 gives 42, while 0, -3
        // and 3.5 all give 0 with "number(unusable)".
        if (number >= 1.0 && number <= (double) std::numeric_limits<int>::max() &&
            std::floor (number) == number)
            return {(int) number, "number"};

        return {0, "number(unusable)"};
    }

    if (value.isString())
    {
        const auto text = value.toString().trim();

        if (isNullText (text))
            return {0, "string(null)"};

        // "  17 " is trimmed to "17" and gives 17; "0" and digit strings too large for an int give
        // 0 and fall through to "string(unusable)".
        if (allDigits (text) && digitsValue (text) > 0)
            return {digitsValue (text), "string"};

        return {0, "string(unusable)"};
    }

    return {0, "unusable"};
}

InstalledVersion InstalledVersion::fromStamp (const juce::String& stamp)
{
    InstalledVersion installed;
    installed.full = stamp.trim();

    // Empty tokens are dropped, so "1..2.3.x" yields parts 1, 2, 3, x: cut "1.2.3" and build 0
    // because x is not all digits; a stamp with fewer than four parts also gets build 0.
    auto parts = juce::StringArray::fromTokens (installed.full, ".", {});
    parts.removeEmptyStrings (false);

    juce::StringArray head;

    for (int i = 0; i < juce::jmin (3, parts.size()); ++i)
        head.add (parts[i]);

    installed.cut = head.joinIntoString (".");
    installed.build = parts.size() > 3 && allDigits (parts[3]) ? digitsValue (parts[3]) : 0;
    return installed;
}

//==============================================================================
juce::String verdictWord (int verdictIndex)
{
    if (verdictIndex >= 0 && verdictIndex < (int) std::size (verdictWords))
        return verdictWords[verdictIndex];

    return "unknown";
}

int verdict (const InstalledVersion& installed, const VersionRow& row)
{
    if (! row.readable)
        return verdictUnreadable;

    if (row.latestVersion.isEmpty())
        return verdictNoVersionField;

    if (installed.cut.isEmpty())
        return verdictNoInstalledVersion;

    // An update is offered only when the installer address passes isAllowedInstallerAddress;
    // otherwise the cases that would offer it report no-windows-address.
    const auto offered =
        isAllowedInstallerAddress (row.installerUrl) ? verdictUpdateAvailable : verdictNoInstallerAddress;
    // A positive result is treated as the installed version being newer and a negative one as
    // older.
    const auto c = compareVersions (installed.cut, row.latestVersion);

    if (c > 0)
        return verdictInstalledIsNewer;

    if (c < 0)
        return offered;

    // Equal versions fall back to builds, and an unknown build on either side counts as up to
    // date: installed 1.2.3 build 14 against row build 15 is offered, against row build 0 is
    // up-to-date, against build 9 is installed-is-newer.
    if (installed.build == 0 || row.installerBuild == 0 || installed.build == row.installerBuild)
        return verdictUpToDate;

    return row.installerBuild < installed.build ? verdictInstalledIsNewer : offered;
}

bool isMandatory (const InstalledVersion& installed, const VersionRow& row)
{
    // requiredFlag plays no part here; with floor 1.0.0 an installed 0.9.5 is mandatory, and an
    // empty floor or installed version never is.
    return row.floor.isNotEmpty() && installed.cut.isNotEmpty() &&
           compareVersions (installed.cut, row.floor) < 0;
}

juce::String latestLabel (const InstalledVersion& installed, const VersionRow& row)
{
    // The build is added only when the versions are equal, since only then does it tell the two
    // apart.
    if (row.installerBuild > 0 && installed.cut == row.latestVersion)
        return row.latestVersion + " (" + juce::String (row.installerBuild) + ")";

    return row.latestVersion;
}

juce::String installedLabel (const InstalledVersion& installed, const VersionRow& row)
{
    if (row.installerBuild > 0 && installed.cut == row.latestVersion && installed.build > 0)
        return installed.cut + " (" + juce::String (installed.build) + ")";

    return installed.cut;
}

//==============================================================================
VersionRow readVersionRow (const ApiResult& answer, const juce::String& product)
{
    VersionRow row;

    if (! answer.ok)
    {
        juce::Logger::writeToLog (
            redactForLog ("[Update] version row unreadable for '" + product + "' reason=" + answer.reason +
                          " http=" + juce::String (answer.status) + " -> nothing is claimed"));
        return row;
    }

    auto body = answer.json;

    // An optional "data" envelope is unwrapped first and then an optional "version" one, in that
    // order; whatever remains must be an object.
    if (auto* object = body.getDynamicObject(); object != nullptr && object->hasProperty ("data"))
        body = object->getProperty ("data");

    if (auto* object = body.getDynamicObject(); object != nullptr && object->hasProperty ("version"))
        body = object->getProperty ("version");

    if (body.getDynamicObject() == nullptr)
    {
        juce::Logger::writeToLog ("[Update] version row for '" + product + "' had no readable body");
        return row;
    }

    const auto system = thisSystem();

    // Without knowing which system's fields to read, none is read: another system's installer would only be
    // refused at the signature gate after its download.
    if (system.isEmpty())
    {
        juce::Logger::writeToLog ("[Update] version row for '" + product +
                                  "' not read: the platform names no system -> nothing is claimed");
        return row;
    }

    // From here the row counts as readable even when single fields turn out empty, so verdict can
    // report no-version-field instead of unreadable.
    row.readable = true;
    row.product = readText (body, "product", "product");
    const auto keys = keysOf (system);
    row.latestVersion = readText (body, keys.latest, keys.latestAlt);
    row.versionSource = keys.latest;

    // The legacy key is read only when this system's keys give no version, and versionSource
    // records which one was used, for the log.
    if (row.latestVersion.isEmpty())
    {
        row.latestVersion = readText (body, "latest_version", "latestVersion");
        row.versionSource = "latest_version (legacy fallback)";
    }

    row.installerUrl = readText (body, keys.url, keys.urlAlt);
    row.macUrl = readText (body, "mac_download_url", "macDownloadURL");
    row.releaseNotes = readText (body, "release_notes", "releaseNotes");
    row.requiredFlag = (bool) body.getProperty ("is_required_update", false);
    row.floor = readText (body, keys.floor, keys.floorAlt);
    row.sha256 = readText (body, keys.sha256, keys.sha256Alt).toLowerCase();

    const auto build = readBuildNumber (body, keys.build, keys.buildAlt);
    const auto macBuild = readBuildNumber (body, "mac_build_number", "macBuildNumber");
    row.installerBuild = build.number;
    row.macBuild = macBuild.number;

    // The address and digest are logged only as present or missing, and the line passes through
    // redactForLog.
    juce::Logger::writeToLog (redactForLog (
        "[Update] version row -> product=" + product + " latest=" + row.latestVersion + " version_source=" +
        row.versionSource + " win_url=" + (row.installerUrl.isNotEmpty() ? "present" : "MISSING") +
        " required_flag=" + (row.requiredFlag ? "1" : "0") + " floor=" + orNone (row.floor) +
        " sha256=" + (row.sha256.isNotEmpty() ? "present" : "<none>") +
        " win_build=" + orNone (row.installerBuild) + " (" + build.diagnosis + ")" +
        " mac_build=" + orNone (row.macBuild) + " (" + macBuild.diagnosis + ", diagnosis only)"));
    return row;
}

VersionRow fetchVersionRow (const juce::String& product)
{
    const auto url =
        HubConfig::apiBaseUrl() + "/api/getVersion?product=" + juce::URL::addEscapeChars (product, true);
    return readVersionRow (apiCall (url, "GET", {}, {}), product);
}

//==============================================================================
bool barDecision (const InstalledVersion& installed, const VersionRow& row, const UpdateSilence& silence)
{
    // Only the update-available verdict shows the bar; the supported floor has no effect on it.
    return verdict (installed, row) == verdictUpdateAvailable && ! silence.silencedForProcess;
}

OverlayDecision overlayDecision (const InstalledVersion& installed, const VersionRow& row,
                                 const UpdateSilence& silence, juce::int64 remindAfter,
                                 juce::int64 nowSeconds)
{
    OverlayDecision decision;
    decision.mandatory = isMandatory (installed, row);
    decision.laterAllowed = ! decision.mandatory;
    // A mandatory update ignores the remind-after time but is still hidden by either overlay flag,
    // and a remindAfter of 0 or less means no reminder is stored. With remindAfter set to some
    // moment plus remindDelaySeconds, the overlay returns once nowSeconds reaches it.
    decision.show = verdict (installed, row) == verdictUpdateAvailable && ! silence.overlaySilenced &&
                    ! silence.overlayReleased &&
                    (decision.mandatory || remindAfter <= 0 || nowSeconds >= remindAfter);
    decision.title = decision.mandatory ? "// UPDATE REQUIRED" : "// UPDATE AVAILABLE";
    decision.headline = "OMBRIX HUB " + latestLabel (installed, row).toUpperCase();
    decision.installedLine = "YOU HAVE " + installedLabel (installed, row).toUpperCase();
    decision.notes = row.releaseNotes.trim();

    if (decision.mandatory)
        decision.unsupportedLine = "THIS VERSION IS NO LONGER SUPPORTED";

    return decision;
}
} // namespace hub
