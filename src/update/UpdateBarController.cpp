/*
 * Drives the hub's own update bar and launch overlay as a state machine whose every change passes
 * through setState, which stops the progress timer outside downloading and notifies both
 * listeners. A version row fetched on a worker decides whether the bar shows; bar and overlay
 * buttons then move it through download, verification and opening. The installer comes through the
 * private downloader, polled every 100 ms; before it is opened, the digest and signature gates run
 * on a worker, and their result counts only if it is the latest run and the file on disk is still
 * the one checked. Each path into the failed state releases a mandatory overlay.
 */
#include "update/UpdateBarController.h"

#include "core/FolderJoin.h"
#include "core/HubHelpers.h"
#include "core/HubPrefs.h"
#include "core/LogRedaction.h"
#include "core/TextMarks.h"
#include "downloads/DownloadFailureLabel.h"
#include "downloads/DownloadJob.h"
#include "downloads/Installers.h"
#include "platform/KnownFolders.h"
#include "platform/Platform.h"
#include "platform/PlatformTexts.h"
#include "update/UpdateSigningKeys.h"

#include <cmath>

namespace hub
{
namespace
{
// Period of the progress poll; each tick also lets the overlay refresh its progress.
constexpr int progressIntervalMs = 100;

// The failure text shown on the bar, and a longer sentence written only to the log.
struct Refusal
{
    const char* failureText;
    const char* sentence;
};

// Indexed by gate kind - 1.
const Refusal refusals[] = {
    {"UPDATE NOT OPENED: THE SERVER PUBLISHED NO CHECKSUM",
     "The server published no checksum to check this update against, so the installer was not opened."},
    {"UPDATE NOT OPENED: THE FILE COULD NOT BE CHECKED",
     "The downloaded update could not be read for checking, so the installer was not opened."},
    {"UPDATE NOT OPENED: THE FILE DOES NOT MATCH THE SERVER",
     "The downloaded update does not match what the server published, so the installer was not opened."},
    {"UPDATE NOT OPENED: THE FILE IS NOT CORRECTLY SIGNED",
     "The downloaded update is damaged or not correctly signed, so the installer was not opened."},
    {"UPDATE NOT OPENED: THE FILE IS NOT SIGNED BY OMBRIX",
     "The downloaded update is not signed by Ombrix, so the installer was not opened."},
};

// Each log line passes through redactForLog before it is written.
void log (const juce::String& line)
{
    juce::Logger::writeToLog (redactForLog (line));
}

juce::String orNone (const juce::String& text)
{
    return text.isEmpty() ? juce::String ("<none>") : text;
}

// A build number of zero or below is treated as absent.
juce::String orNone (int number)
{
    return number > 0 ? juce::String (number) : juce::String ("<none>");
}
} // namespace

//==============================================================================
juce::String progressText (juce::int64 bytesDone, juce::int64 totalBytes, double bytesPerSecond)
{
    // Nothing received and no known size, e.g. 0 bytes of an unknown total of -1, shows
    // STARTING...; a known total with zero bytes still shows 0 of that total.
    if (bytesDone <= 0 && totalBytes <= 0)
        return "STARTING...";

    auto text = describeSize (bytesDone);

    if (totalBytes > 0)
        text << " OF " << describeSize (totalBytes);

    // Speeds under 1 byte/s are left out; below 900 KB/s (921600 = 900 × 1024) the rate is whole
    // KB/S, above it MB/S with one decimal, e.g. 512000 B/s shows 500 KB/S and 2097152 B/s shows
    // 2.0 MB/S.
    if (bytesPerSecond >= 1.0)
    {
        text << dot();

        if (bytesPerSecond < 921600.0)
            text << juce::String (juce::roundToInt (bytesPerSecond / 1024.0)) << " KB/S";
        else
            text << juce::String (bytesPerSecond / 1048576.0, 1) << " MB/S";
    }

    return text;
}

juce::String hubInstallerFallbackName (const juce::String& latestVersion)
{
    // A blank or whitespace-only version becomes the word latest; the joined name is made a legal
    // file name before the plain-name check below.
    const auto version = latestVersion.trim().isNotEmpty() ? latestVersion.trim() : juce::String ("latest");
    const auto name = juce::File::createLegalFileName ("Ombrix_Hub_" + version +
                                                       platform::platformTexts().installerExtension);

    // The version is the service's text: one that leaves no plain name gives way to the fixed one.
    return isPlainFileName (name)
               ? name
               : "Ombrix_Hub_latest" + juce::String (platform::platformTexts().installerExtension);
}

//==============================================================================
namespace
{
// The downloader gets the configured timeouts with the extra trusted certificate folded in.
ContentDownloader::Timeouts downloaderSettings (const UpdateBarController::Options& options)
{
    auto settings = options.timeouts;
    settings.trustedCertificate = options.trustedCertificate;
    return settings;
}
} // namespace

UpdateBarController::UpdateBarController (const juce::String& installedStamp, Options o)
    : installedVersion (InstalledVersion::fromStamp (installedStamp))
    , options (std::move (o))
    , downloader (downloaderSettings (options))
{
    // The first callback is ignored; failures go to downloadFailed and completion to
    // downloadFinished.
    downloader.setCallbacks ([] (const juce::String&, const juce::String&) {},
                             [this] (const juce::String& error) { downloadFailed (error); },
                             [this] { downloadFinished(); });
}

UpdateBarController::UpdateBarController (const juce::String& installedStamp)
    : UpdateBarController (installedStamp, Options{})
{
}

UpdateBarController::~UpdateBarController()
{
    // Stops the progress poll so no tick reaches an object being destroyed.
    stopTimer();
}

juce::int64 UpdateBarController::now() const
{
    // An injected clock replaces the system time, which is milliseconds divided down to whole
    // seconds.
    return options.nowSeconds ? options.nowSeconds() : juce::Time::currentTimeMillis() / 1000;
}

void UpdateBarController::launchCheck()
{
    JUCE_ASSERT_MESSAGE_THREAD

    log ("[Update] launch check: installed=" + installedVersion.cut +
         " build=" + orNone (installedVersion.build) + " stamp=" + installedVersion.full + " product=hub");

    // The fetch runs off the message thread; alive.handle() ties the delivery of its row to this
    // object's lifetime.
    runThenDeliver<VersionRow> (
        alive.handle(), [] { return fetchVersionRow ("hub"); },
        [this] (VersionRow fetched) { applyRow (fetched); });
}

void UpdateBarController::applyRow (const VersionRow& row)
{
    JUCE_ASSERT_MESSAGE_THREAD

    versionRow = row;
    // remindAfter is read again from prefs on every row, so a reminder written in an earlier
    // session still counts in the overlay decision.
    const auto word = verdictWord (verdict (installedVersion, row));
    const auto showBar = barDecision (installedVersion, row, silenced);
    remindAfter = (juce::int64) HubPrefs::readPref (remindAfterPref);
    const auto overlay = overlayDecision (installedVersion, row, silenced, remindAfter, now());

    // requiredFlag is only logged; whether the bar shows follows barDecision alone.
    log ("[Update] verdict=" + word + " installed=" + installedVersion.cut +
         " installed_build=" + orNone (installedVersion.build) + " latest=" + orNone (row.latestVersion) +
         " latest_build=" + orNone (row.installerBuild) + " bar=" + (showBar ? "SHOWN" : "hidden") +
         " overlay=" + (showBar && overlay.show ? "SHOWN" : "hidden") + " floor=" + orNone (row.floor) +
         " mandatory=" + (overlay.mandatory ? "1" : "0") + " remind_after=" + juce::String (remindAfter) +
         (row.requiredFlag ? " (server says required - NOT enforced)" : ""));

    // Both outcomes go through setState, so the listeners are called even when the bar stays
    // hidden.
    setState (showBar ? State::available : State::hidden);
}

//==============================================================================
void UpdateBarController::startDownload()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! hasUsableUrl (versionRow.installerUrl))
        return;

    if (! isAllowedInstallerAddress (versionRow.installerUrl))
    {
        log ("[Update] installer address refused (not https) -> no usable installer address");
        openWhenReady = false;
        failUpdate ("DOWNLOAD FAILED" + dot() + "NO USABLE INSTALLER ADDRESS");
        return;
    }

    // The folder is created if missing; an empty File from fileInside below stops the download.
    auto folder = options.downloadsFolder ? options.downloadsFolder() : platform::downloadsFolder();
    folder.createDirectory();

    // The name comes from the address, or the versioned fallback when the address gives none.
    const auto name =
        installerFileName (versionRow.installerUrl, hubInstallerFallbackName (versionRow.latestVersion));
    installer = fileInside (folder, name);

    if (installer == juce::File())
    {
        log ("[Update] no file name inside the Downloads folder for " + name + " -> not downloaded");
        openWhenReady = false;
        failUpdate ("DOWNLOAD FAILED" + dot() + "COULD NOT WRITE TO YOUR DOWNLOADS FOLDER");
        return;
    }

    log ("[Update] downloading " + versionRow.latestVersion + " -> " + installer.getFullPathName());

    DownloadJob job;
    job.productId = "hub";
    job.itemId = "installer";
    job.label = "OMBRIX HUB " + versionRow.latestVersion.toUpperCase();
    job.targetDir = folder;
    job.fileName = name;
    job.url = versionRow.installerUrl;
    job.maxBytes = options.maxInstallerBytes;
    // One job is started; from here the timer polls the downloader's snapshot until it goes idle.
    downloader.start ({job});

    setState (State::downloading);
    startTimer (progressIntervalMs);
}

void UpdateBarController::pollProgress()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (current != State::downloading)
        return;

    // Called each tick so the overlay's progress moves while the state itself stays the same.
    if (onOverlayMayChange)
        onOverlayMayChange();

    // If the downloader went idle without a callback having changed the state, e.g. after a
    // cancel, the file's presence decides between downloaded and available.
    if (! downloader.snapshot().busy)
    {
        stopTimer();
        setState (installer.existsAsFile() ? State::downloaded : State::available);
    }
}

void UpdateBarController::downloadFinished()
{
    log ("[Update] installer downloaded -> " + installer.getFullPathName());
    // A finished download clears any earlier failure text; openWhenReady, set by the overlay's
    // UPDATE, goes straight on to verification.
    failure.clear();
    setState (State::downloaded);

    if (openWhenReady)
        openInstaller();
}

void UpdateBarController::downloadFailed (const juce::String& error)
{
    log ("[Update] download FAILED: " + error);
    // failureLabel decides which errors are shown; an empty label leaves no failure and simply
    // offers the download again.
    const auto label = failureLabel (error);
    openWhenReady = false;

    if (label.isEmpty())
    {
        failure = {};
        setState (State::available);
        return;
    }

    failUpdate ("DOWNLOAD FAILED" + dot() + label);
}

void UpdateBarController::failUpdate (const juce::String& reason)
{
    // A failed update never keeps a mandatory overlay up: the person can go on with the hub as it is.
    failure = reason;
    // Lets the overlay decision drop a mandatory overlay; refuse sets it the same way, so every
    // path into State::failed does.
    silenced.overlayReleased = true;
    log ("[Update] update failed, overlay released: " + failure);
    setState (State::failed);
}

void UpdateBarController::cancelDownload()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (current != State::downloading)
        return;

    log ("[Update] download cancelled by the user (the .part stays for a resume)");
    // Only a stop request; the state changes later, when pollProgress sees the downloader idle.
    downloader.requestStop (false);
}

void UpdateBarController::later()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (current == State::downloading || current == State::verifying)
        return;

    // Silences the bar for this process only; nothing is written to prefs.
    silenced.silencedForProcess = true;

    // Stops any download still running before the bar hides.
    if (downloader.snapshot().busy)
        downloader.requestStop (false);

    log ("[Update] LATER - silenced for THIS session; the question returns on the next launch");
    setState (State::hidden);
}

void UpdateBarController::openInstaller()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! installer.existsAsFile())
    {
        log ("[Update] installer is gone from disk - offering the download again");
        openWhenReady = false;
        setState (State::available);
        return;
    }

    setState (State::verifying);
    // Each run gets a new generation; applyGateRun drops any result whose generation is no longer
    // the latest.
    const auto generation = ++gateGeneration;
    // These values are copied into the worker lambda so the worker never reads this object's
    // members.
    const auto file = installer;
    const auto expected = versionRow.sha256;
    const auto address = versionRow.installerUrl;
    const auto certificate = options.trustedCertificate;

    // Its outcome 2 maps in refuse to the could-not-be-checked refusal.
    GateRun notStarted;
    notStarted.results.push_back ({GateResult::Gate::digest, true, 2, "the check could not be started"});
    notStarted.outcome = 2;

    runThenDeliver<GateRun> (
        alive.handle(),
        [file, expected, address, certificate]
        {
            return runUpdateGates (
                file, expected,
                [address, certificate] { return fetchDetachedSignature (address, certificate); },
                pinnedUpdateKeys());
        },
        [this, generation] (GateRun run) { applyGateRun (run, generation); }, notStarted);
}

void UpdateBarController::applyGateRun (const GateRun& run, int generation)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (generation != gateGeneration || current != State::verifying)
        return;

    for (const auto& result : run.results)
        log (juce::String ("[Update] gate=") +
             (result.gate == GateResult::Gate::digest ? "digest" : "signature") + " " +
             (result.refused ? "REFUSED" : "PASS") + " -- " + result.detail);

    // openWhenReady is spent whatever the outcome.
    openWhenReady = false;

    // A non-zero outcome is a refusal kind that refuse looks up in the refusals table.
    if (run.outcome != 0)
    {
        refuse (run.outcome);
        return;
    }

    // Only the file that was checked may be opened: the path must still name the same file, unchanged.
    const auto onDisk = platform::identityOfPath (installer);

    if (! run.identity || ! onDisk || *onDisk != *run.identity)
    {
        log ("[Update] the installer changed on disk after it was checked - not opened");
        refuse (2);
        return;
    }

    log ("[Update] user opened the installer: " + installer.getFullPathName());

    // A launch that will not start is a failure, not a refusal, so the checked installer is not
    // moved aside.
    if (! platform::services().launcher->startInstaller (installer))
    {
        log ("[Update] the installer could not be started: " + installer.getFullPathName());
        failUpdate ("UPDATE NOT OPENED: THE INSTALLER COULD NOT BE STARTED");
        return;
    }

    setState (State::opened);
}

void UpdateBarController::refuse (int kind)
{
    // Kinds outside 1..5 are clamped: 0 would show the first text and 9 the fifth.
    const auto& refusal = refusals[juce::jlimit (1, 5, kind) - 1];
    failure = refusal.failureText;

    // A refused file is moved aside (never deleted), so RETRY fetches a fresh copy instead of finding the
    // refused one complete on disk, and the name the user knows never holds an unchecked installer.
    if (! setInstallerAside (installer))
        log ("[Update] the refused installer could not be moved aside: " + installer.getFullPathName());

    silenced.overlayReleased = true;
    log (juce::String ("[Update] update failed, overlay released: ") + refusal.sentence);
    setState (State::failed);
}

//==============================================================================
void UpdateBarController::primaryPressed()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (current == State::available || current == State::failed)
        startDownload();
    else if (current == State::downloaded)
        openInstaller();
}

void UpdateBarController::secondaryPressed()
{
    JUCE_ASSERT_MESSAGE_THREAD

    later();
}

void UpdateBarController::overlayUpdatePressed()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (current == State::downloading || current == State::verifying)
        return;

    log ("[Update] UPDATE pressed on the launch overlay");
    // Asks for the installer to be opened as soon as the download finishes.
    openWhenReady = true;

    if (current == State::downloaded)
        openInstaller();
    else
        startDownload();
}

void UpdateBarController::remindMeLater()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto decision = overlayDecision (installedVersion, versionRow, silenced, remindAfter, now());

    if (! decision.laterAllowed)
    {
        log ("[Update] LATER refused -- installed " + installedVersion.cut + " is below the floor " +
             versionRow.floor);
        return;
    }

    // The time is saved to prefs so the silence outlives this session, and kept in remindAfter for
    // later decisions.
    const auto until = now() + remindDelaySeconds;
    remindAfter = until;
    HubPrefs::writePref (remindAfterPref, until);
    silenced.overlaySilenced = true;
    log ("[Update] REMIND ME LATER -- overlay silenced until " +
         juce::Time (until * 1000).formatted ("%Y-%m-%d %H:%M:%S"));

    if (onOverlayMayChange)
        onOverlayMayChange();
}

void UpdateBarController::overlayDismissed()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (current != State::opened)
        return;

    silenced.overlaySilenced = true;
    log ("[Update] overlay dismissed after the wizard opened");

    if (onOverlayMayChange)
        onOverlayMayChange();
}

//==============================================================================
void UpdateBarController::setState (State next)
{
    // Leaving downloading always stops the timer, so no poll keeps running in another state.
    current = next;

    if (next != State::downloading)
        stopTimer();

    if (onChanged)
        onChanged();

    if (onOverlayMayChange)
        onOverlayMayChange();
}

UpdateBarController::BarView UpdateBarController::barView() const
{
    BarView view;
    view.state = current;

    // A hidden bar carries only its state; every other state gets the title and the installed
    // line.
    if (current == State::hidden)
        return view;

    view.title = "UPDATE AVAILABLE " + latestLabel (installedVersion, versionRow).toUpperCase();
    const auto youHave = "YOU HAVE " + installedLabel (installedVersion, versionRow).toUpperCase();

    switch (current)
    {
        case State::available:
            view.status = youHave;
            view.primary = "DOWNLOAD";
            view.secondary = "LATER";
            break;
        case State::downloading:
        {
            const auto status = downloader.snapshot();
            // Read from a fresh snapshot each time the view is built, so the status line follows
            // the live download.
            view.status = progressText (status.bytesDone, status.totalBytes, status.speed);
            view.bytesDone = status.bytesDone;
            view.totalBytes = status.totalBytes;
            view.cancel = true;
            break;
        }
        case State::verifying:
            view.status = "VERIFYING PACKAGE...";
            view.tone = Tone::accent;
            break;
        case State::downloaded:
            view.status = "DOWNLOADED TO YOUR DOWNLOADS FOLDER";
            view.primary = "OPEN INSTALLER";
            view.secondary = "LATER";
            break;
        case State::opened:
            view.status = "INSTALLER OPENED" + dot() + "QUIT HUB TO INSTALL";
            view.tone = Tone::accent;
            view.secondary = "DISMISS";
            break;
        case State::failed:
            view.status = failure;
            view.tone = Tone::failure;
            view.primary = "RETRY";
            view.secondary = "LATER";
            break;
        case State::hidden:
            break;
    }

    return view;
}

UpdateBarController::OverlayView UpdateBarController::overlayView() const
{
    OverlayView view;
    // Recomputed with the current time on every call rather than kept from applyRow.
    view.decision = overlayDecision (installedVersion, versionRow, silenced, remindAfter, now());
    view.barState = current;
    view.visible = view.decision.show && current != State::hidden;

    const auto bar = barView();
    view.status = bar.status;
    view.bytesDone = bar.bytesDone;
    view.totalBytes = bar.totalBytes;

    // UPDATE is offered in the states where the bar has a primary action; REMIND LATER also needs
    // the decision's permission.
    const auto offers =
        current == State::available || current == State::downloaded || current == State::failed;
    view.showUpdate = offers;
    view.showRemindLater = offers && view.decision.laterAllowed;
    view.showDismiss = current == State::opened;
    view.showProgress = current == State::downloading;
    return view;
}
} // namespace hub
