// Installers and uninstallers: the hub downloads an installer and starts it when the user asks, then
// watches the disk until the product appears, changes or disappears.

#include "catalog/HubModel.h"

#include "catalog/InstalledProducts.h"
#include "core/FolderJoin.h"
#include "core/HubHelpers.h"
#include "core/LogRedaction.h"
#include "core/TextMarks.h"
#include "downloads/Installers.h"
#include "platform/Platform.h"
#include "platform/PlatformTexts.h"

#include <utility>

namespace hub
{
namespace
{
// Every log line written in this file goes through logRedacted rather than being written directly.
void log (const juce::String& line)
{
    logRedacted (line);
}

// The platform's desktop launcher can be null, and every caller in this file checks for that
// before using it.
std::shared_ptr<platform::DesktopLauncher> launcher()
{
    return platform::services().launcher;
}

/** Starts the uninstaller and names the outcome as the log shows it. */
juce::String startUninstaller (const UninstallCommand& command)
{
    using Outcome = platform::DesktopLauncher::UninstallerStart::Outcome;
    const auto desktop = launcher();

    // With no launcher there is nothing to start, so the result is "failed" and no problem text is
    // logged; uninstall then shows its could-not-start notice.
    if (desktop == nullptr)
        return "failed";

    const auto start =
        desktop->startUninstaller (juce::File (command.program), parameterWords (command.parameters));

    // uninstall compares against these exact words ("started", "cancelled-by-user", "failed"), so
    // renaming one changes which notice the user sees.
    if (start.outcome == Outcome::started)
        return "started";

    // Prefers the launcher's own explanation and falls back to a generic line naming the program.
    log ("[Uninstall] " + (start.problem.isNotEmpty()
                               ? start.problem
                               : "the uninstaller could not be started: " + command.program));
    // Any outcome other than started or cancelledByUser is reported as "failed".
    return start.outcome == Outcome::cancelledByUser ? "cancelled-by-user" : "failed";
}
} // namespace

juce::File HubModel::downloadsFolder()
{
    // Stays empty when there is no registry service or the value cannot be read, which selects the
    // home-folder fallback below.
    juce::String configured;

    if (auto registry = platform::services().registry)
        configured =
            registry
                ->readString ("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                              "Shell Folders",
                              "{374DE290-123F-4565-9164-39C4925E467B}")
                .trim();

    // A configured value is used only if it is non-empty and absolute after trimming; for example,
    // a bare "Downloads" fails isAbsolutePath and the result becomes the home directory's
    // Downloads child.
    if (configured.isNotEmpty() && juce::File::isAbsolutePath (configured))
        return juce::File (configured);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Downloads");
}

juce::File HubModel::installerFile (const ProductEntry& entry)
{
    // The name comes from the download address, with a fallback built from the product id and
    // whether it is a plugin; startInstallerDownload treats an empty File from here as a Downloads
    // folder that is not an absolute path.
    return fileInside (downloadsFolder(),
                       installerFileName (downloadAddress (entry),
                                          productFallbackName (entry.product.id, isPlugin (entry.product))));
}

bool HubModel::installerDownloaded (const ProductEntry& entry)
{
    // Without a usable URL nothing counts as downloaded, even when a matching file is on disk;
    // otherwise only the quick check deciding "no mismatch" counts.
    return hasUsableUrl (downloadAddress (entry)) &&
           quickInstallerCheck (installerFile (entry), publishedInstallerOf (entry.product)) ==
               InstallerMismatch::none;
}

bool HubModel::hasPartialInstaller (const ProductEntry& entry)
{
    if (! hasUsableUrl (downloadAddress (entry)))
        return false;

    const auto partial = partialInstallerOf (installerFile (entry));
    // An existing but zero-byte partial file does not count as a partial installer.
    return partial.existsAsFile() && partial.getSize() > 0;
}

juce::String HubModel::installerBadge (const ProductEntry& entry)
{
    return installerBadgeFor (downloadAddress (entry), isPlugin (entry.product));
}

InstallerAvailability HubModel::installerAvailability (const juce::String& id) const
{
    const auto* entry = findEntry (id);

    // An unknown id and a product without a usable URL both give none; otherwise the state of the
    // file on disk picks downloaded or downloadable.
    if (entry == nullptr || ! hasUsableUrl (downloadAddress (*entry)))
        return InstallerAvailability::none;

    return installerDownloaded (*entry) ? InstallerAvailability::downloaded
                                        : InstallerAvailability::downloadable;
}

//==============================================================================
void HubModel::install (const juce::String& id)
{
    // Picks one step: "open" needs a usable URL and a matching file, "download" needs only the
    // URL, and anything else is "unavailable". For example, a usable URL with the file missing
    // logs "step=download file=absent" and starts a download.
    JUCE_ASSERT_MESSAGE_THREAD
    const auto* entry = findEntry (id);

    if (entry == nullptr)
        return;

    // An installer of another version, or of another size than the published one, is not offered for
    // opening: downloading sets it aside and fetches the published one.
    const auto onDisk = quickInstallerCheck (installerFile (*entry), publishedInstallerOf (entry->product));
    const auto usable = hasUsableUrl (downloadAddress (*entry));
    const auto downloaded = usable && onDisk == InstallerMismatch::none;
    const juce::String step = downloaded ? "open" : (usable ? "download" : "unavailable");
    // Used only in the log line: the file is "on-disk" when it matches, "absent" when missing, or
    // otherwise the mismatch's own word.
    const juce::String fileWord = onDisk == InstallerMismatch::none      ? juce::String ("on-disk")
                                  : onDisk == InstallerMismatch::missing ? juce::String ("absent")
                                                                         : mismatchWord (onDisk);
    log ("[Install] " + id + ": step=" + step + " file=" + fileWord +
         " url=" + (usable ? "present" : "absent"));

    if (step == "download")
        startInstallerDownload (id);
    else if (step == "open")
        openInstaller (id);
    else
        setNotice (platform::platformTexts().noInstallerNotice, false, id);
}

void HubModel::openInstaller (const juce::String& id)
{
    // Unlike install, this runs the full installerCheck on the file rather than the quick one.
    JUCE_ASSERT_MESSAGE_THREAD
    const auto* entry = findEntry (id);

    if (entry == nullptr)
        return;

    const auto file = installerFile (*entry);

    // The file may have been removed after install chose to open it, so its existence is checked
    // again here.
    if (! file.existsAsFile())
    {
        log ("[Install] " + id + ": open -> file-missing " + file.getFullPathName());
        setNotice ("THE INSTALLER IS NO LONGER IN YOUR DOWNLOADS FOLDER. DOWNLOAD IT AGAIN", false, id);
        return;
    }

    // A file of that name may have been put there by something else since it was downloaded, or be an
    // older version's: only the published installer is started, and the person is never sent to run the
    // refused file by hand.
    const auto mismatch = installerCheck (file, publishedInstallerOf (entry->product));

    // A refused file is set aside before anything else; if that fails, setAsideInstaller has
    // already shown its notice, so this just stops.
    if (mismatch != InstallerMismatch::none)
    {
        log ("[Install] " + id + ": open -> " + mismatchWord (mismatch) + " " + file.getFullPathName());

        if (! setAsideInstaller (id, file, mismatch))
            return;

        // A file that has been set aside cannot be replaced without a URL, so the user gets the
        // no-installer notice instead of a download.
        if (! hasUsableUrl (downloadAddress (*entry)))
        {
            setNotice (platform::platformTexts().noInstallerNotice, false, id);
            return;
        }

        setNotice (utf8 ("THE FILE IN YOUR DOWNLOADS FOLDER WAS NOT THE PUBLISHED INSTALLER \xc2\xb7 "
                         "DOWNLOADING A FRESH COPY"),
                   true, id);
        startInstallerDownload (id);
        return;
    }

    const auto desktop = launcher();
    // Counts as not started both when there is no launcher and when the launcher reports failure.
    const auto started = desktop != nullptr && desktop->startInstaller (file);
    log ("[Install] " + id + ": open -> " + (started ? "started " : "start-failed ") +
         file.getFullPathName());

    if (! started)
    {
        setNotice ("THE INSTALLER COULD NOT BE STARTED. OPEN IT FROM YOUR DOWNLOADS FOLDER", false, id);
        return;
    }

    setNotice (entry->product.name.toUpperCase() +
                   utf8 (" INSTALLER OPENED \xc2\xb7 FINISH THE WIZARD TO INSTALL"),
               true, id);

    // The watch records the state from before the wizard runs, so later scans can tell an install
    // or a version change. pending is true when the product is absent or an update is available,
    // and only pending decides between "gave-up" and "settled" once the attempts run out.
    InstallWatch watch;
    watch.id = id;
    watch.attemptsLeft = watchAttempts;
    watch.wasInstalled = entry->installed;
    watch.versionBefore = entry->installedVersion;
    watch.pending = ! watch.wasInstalled || isUpdateAvailable (entry->installed, entry->installedVersion,
                                                               entry->product.latestVersion);
    // Only the watch whose id matches this field stays live. Opening another installer replaces
    // the id, and the older watch's next step returns without doing anything.
    installingProductId = id;
    log ("[Install] " + id + ": watching the disk (before: " +
         (watch.wasInstalled
              ? "installed " +
                    (watch.versionBefore.isNotEmpty() ? watch.versionBefore : juce::String ("<no version>"))
              : juce::String ("absent")) +
         ", pending=" + (watch.pending ? "1" : "0") + ")");
    scheduleInstallStep (std::move (watch));
}

bool HubModel::setAsideInstaller (const juce::String& id, const juce::File& file, InstallerMismatch mismatch)
{
    // On success the log shows the original file name with ".refused" appended. On failure a
    // notice is shown and false is returned, and every caller stops at that false.
    if (setInstallerAside (file))
    {
        log ("[Install] " + id + ": " + mismatchWord (mismatch) + " - set aside as " + file.getFileName() +
             ".refused");
        return true;
    }

    log ("[Install] " + id + ": " + mismatchWord (mismatch) + " - could NOT be set aside " +
         file.getFullPathName());
    setNotice ("THE FILE IN YOUR DOWNLOADS FOLDER IS NOT THE PUBLISHED INSTALLER AND COULD NOT BE MOVED. "
               "CLOSE WHAT USES IT AND TRY AGAIN",
               false, id);
    return false;
}

void HubModel::recordInstallerDownloaded (const ProductEntry& entry)
{
    // std::exchange clears the pending record whether or not it is used, so each record is
    // consumed once. A record for a different product is dropped without writing anything.
    const auto record = std::exchange (installerVersionToRecord, std::nullopt);

    if (! record.has_value() || record->productId != entry.product.id)
        return;

    const auto file = installerFile (entry);

    // A failed write is only logged and has no effect on the download's outcome.
    if (file.existsAsFile() && ! recordInstallerVersion (file, record->version))
        log ("[Install] " + entry.product.id + ": the installer's version record could not be written");
}

void HubModel::scheduleInstallStep (InstallWatch watch)
{
    // The weak reference makes a step that fires after the model is gone do nothing; the watch
    // travels by value inside the callback.
    options.schedule (watchStepMs,
                      [weak = juce::WeakReference<HubModel> (this), watch = std::move (watch)]
                      {
                          if (auto* model = weak.get())
                              model->installWatchStep (watch);
                      });
}

void HubModel::installWatchStep (InstallWatch watch)
{
    // Drops stale watches: once another installer is opened or this watch has ended, the ids no
    // longer match.
    if (installingProductId != watch.id)
        return;

    // Each step rescans the disk before comparing. A watch that starts with N attempts left scans
    // at most N+1 times, watchStepMs apart; for example, 2 gives three scans before the final
    // decision.
    rescanInstalled();
    const auto* entry = findEntry (watch.id);

    // A product that is no longer in the catalog ends the watch with no notice, only a redraw.
    if (entry == nullptr)
    {
        installingProductId = {};
        notify();
        return;
    }

    juce::String outcome;

    // A product going from installed to absent matches neither case, so the watch keeps retrying
    // until its attempts run out.
    if (entry->installed && ! watch.wasInstalled)
        outcome = "installed";
    else if (entry->installed && watch.wasInstalled && entry->installedVersion != watch.versionBefore)
        outcome = "updated";
    else if (watch.attemptsLeft > 0)
    {
        --watch.attemptsLeft;
        scheduleInstallStep (std::move (watch));
        return;
    }
    else
        outcome = watch.pending ? "gave-up" : "settled";

    // Cleared before the notice so that whatever the notice triggers already sees no install in
    // progress.
    installingProductId = {};
    const auto version = entry->installedVersion;
    log ("[Install] " + watch.id + ": watch -> " + outcome +
         (entry->installed ? " version=" + (version.isNotEmpty() ? version : juce::String ("<unknown>"))
                           : juce::String()));

    const auto name = entry->product.name.toUpperCase();

    // "settled", meaning nothing was expected to change, only redraws and shows no notice.
    if (outcome == "installed")
        setNotice (name + " INSTALLED" +
                       (version.isNotEmpty() ? " (" + version.toUpperCase() + ")" : juce::String()),
                   true, watch.id);
    else if (outcome == "updated")
        setNotice (name + " UPDATED" +
                       (version.isNotEmpty() ? " TO " + version.toUpperCase() : juce::String()),
                   true, watch.id);
    else if (outcome == "gave-up")
        setNotice (utf8 ("THE INSTALL WAS NOT SEEN ON DISK \xc2\xb7 IF THE WIZARD IS DONE, PRESS REFRESH"),
                   false, watch.id);
    else
        notify();
}

//==============================================================================
UninstallMode HubModel::uninstallMode (const juce::String& id) const
{
    const auto* entry = findEntry (id);

    // Only installed plugins can be uninstalled. A blank registered command means the plugin was
    // installed by hand and must be removed manually.
    if (entry == nullptr || ! isPlugin (entry->product) || ! entry->installed)
        return UninstallMode::none;

    return findUninstallEntry (entry->product.id, entry->product.name).uninstallCommand.trim().isNotEmpty()
               ? UninstallMode::registered
               : UninstallMode::manual;
}

void HubModel::uninstall (const juce::String& id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto* entry = findEntry (id);

    // Only one uninstall runs at a time: while any product is being removed, requests for every
    // other product are ignored too.
    if (entry == nullptr || uninstallingProductId.isNotEmpty())
        return;

    const auto registered = findUninstallEntry (entry->product.id, entry->product.name);

    if (registered.uninstallCommand.trim().isEmpty())
    {
        log ("[Uninstall] " + id + ": no uninstaller registered - manual install");
        setUninstallNotice ("INSTALLED MANUALLY. REMOVE IT FROM YOUR VST3 FOLDER", false, id);
        return;
    }

    log ("[Uninstall] " + id + ": launching " + registered.displayName + " uninstaller (" +
         registered.rootLabel + (registered.quiet ? ", quiet)" : ")"));

    const auto command = splitUninstallCommand (registered.uninstallCommand);
    // Remains "failed" when the program check below rejects the command, so the launcher is never
    // called in that case.
    juce::String result = "failed";

    // The program must be an absolute path to an existing file: a bare name would be looked up in the
    // search path, and a name starting with "-" could read as an option.
    if (command.program.isEmpty() || ! juce::File::isAbsolutePath (command.program) ||
        ! juce::File (command.program).existsAsFile())
    {
        log ("[Uninstall] uninstaller is registered but MISSING on disk: " + command.program);
    }
    else
    {
        result = startUninstaller (command);
    }

    log ("[Uninstall] " + id + ": launch -> " + result);

    // A cancel by the user is shown as a positive notice, while any other result that is not
    // "started" is shown as a failure.
    if (result == "cancelled-by-user")
    {
        setUninstallNotice ("UNINSTALL CANCELLED", true, id);
        return;
    }

    if (result != "started")
    {
        setUninstallNotice ("THE UNINSTALLER COULD NOT BE STARTED", false, id);
        return;
    }

    // Set before scheduling so the first watch step recognises this uninstall as the live one.
    uninstallingProductId = id;
    setUninstallNotice ("REMOVING " + entry->product.name.toUpperCase() + "...", false, id);
    scheduleUninstallStep (id, watchAttempts);
}

void HubModel::scheduleUninstallStep (const juce::String& id, int attemptsLeft)
{
    // As with installs, a weak reference guards the callback, and the id and attempt count are
    // copied into it.
    options.schedule (watchStepMs,
                      [weak = juce::WeakReference<HubModel> (this), id, attemptsLeft]
                      {
                          if (auto* model = weak.get())
                              model->uninstallWatchStep (id, attemptsLeft);
                      });
}

void HubModel::uninstallWatchStep (const juce::String& id, int attemptsLeft)
{
    if (uninstallingProductId != id)
        return;

    rescanInstalled();
    const auto* entry = findEntry (id);
    // Falls back to the id itself, upper-cased, when the product has left the catalog.
    const auto label = (entry != nullptr ? entry->product.name : id).toUpperCase();

    // A product missing from the catalog is treated like one that is still installed, so it keeps
    // being retried until the deadline.
    if (entry == nullptr || entry->installed)
    {
        if (attemptsLeft > 0)
        {
            scheduleUninstallStep (id, attemptsLeft - 1);
            return;
        }

        // Clearing the id lets a new uninstall be started after this one has timed out.
        uninstallingProductId = {};
        log ("[Uninstall] " + id + ": still installed after the deadline");
        setUninstallNotice (label + " IS STILL INSTALLED. FINISH THE UNINSTALLER WINDOW AND TRY AGAIN", false,
                            id);
        return;
    }

    uninstallingProductId = {};
    log ("[Uninstall] " + id + ": disk scan no longer finds it - REMOVED");
    setUninstallNotice (label + " REMOVED", true, id);
}

//==============================================================================
void HubModel::openInstallFolder (const juce::String& id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto* entry = findEntry (id);

    if (entry == nullptr)
        return;

    const auto target = findBundleForReveal (entry->product.id, entry->product.name, vst3Folders());

    // An empty file means findBundleForReveal found nothing to show, and only a log line records
    // it.
    if (target == juce::File())
    {
        log ("[Open] " + id + ": no VST3 directory on this machine");
        return;
    }

    const auto desktop = launcher();

    // A ".vst3" bundle is revealed inside its parent folder; any other target is opened as a
    // folder.
    if (target.getFileName().endsWithIgnoreCase (".vst3"))
    {
        log ("[Open] " + id + ": reveal " + target.getFullPathName());

        if (desktop != nullptr)
            desktop->revealFile (target);
    }
    else
    {
        log ("[Open] " + id + ": folder " + target.getFullPathName());

        if (desktop != nullptr)
            desktop->openFolder (target);
    }
}

void HubModel::showInstaller (const juce::String& id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto* entry = findEntry (id);

    // Reveals the installer when it exists; for an unknown id or a missing file, this falls
    // through to opening the Downloads folder.
    if (entry != nullptr)
    {
        const auto file = installerFile (*entry);

        if (file.existsAsFile())
        {
            if (auto desktop = launcher())
                desktop->revealFile (file);

            return;
        }
    }

    openDownloadsFolder();
}

void HubModel::openDownloadsFolder()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto folder = downloadsFolder();
    // The folder is created first so the launcher is given a folder that exists even before any
    // download has run.
    folder.createDirectory();

    if (auto desktop = launcher())
        desktop->openFolder (folder);
}
} // namespace hub
