/*
 * Carries out the ombrix list, install, update and uninstall commands against the account's
 * catalog, which each command loads fresh through the hub's refresh and searches by trimmed,
 * case-insensitive id. Install and update both feed installAll. For each product it runs
 * prepareInstall (checks, download, verification), waits on the previous installer's disk watch,
 * then starts this installer with its own watch on a worker thread. Uninstall starts the
 * registered uninstaller and watches until the bundle is gone. List turns entries into
 * ListedProduct rows, printed as a padded table or one JSON array, and every path returns an
 * ombrixExit status.
 */
#include "catalog/ProductCommands.h"

#include "catalog/CatalogRefresh.h"
#include "catalog/HubModel.h"
#include "catalog/InstalledProducts.h"
#include "core/HubHelpers.h"
#include "downloads/FetchCommand.h"
#include "downloads/Installers.h"
#include "platform/Platform.h"

#include <future>
#include <optional>

namespace hub
{
namespace
{
// Result of loadCatalog: entries are filled only when status stays ok, so callers check status
// first and return it unchanged otherwise.
struct Catalog
{
    std::vector<ProductEntry> entries;
    int status = ombrixExit::ok;
};

/** The account's catalog, as the hub's refresh builds it (and caches it for the hub). */
Catalog loadCatalog (const ProductCommandContext& c)
{
    RefreshRequest request;
    request.email = c.email;
    request.token = c.token;
    request.cacheFile = catalogCacheFile();
    request.vst3Folders = c.vst3Folders;

    auto result = runCatalogRefresh (request, nullptr);
    Catalog catalog;

    // The order matters: a refused token is reported before any catalog or account failure, and it
    // is the only case that calls onSessionRefused and prints nothing itself.
    if (result.unauthorized)
    {
        if (c.onSessionRefused != nullptr)
            c.onSessionRefused();

        catalog.status = ombrixExit::signInNeeded;
    }
    else if (! result.catalogOk)
    {
        c.output.print ("ombrix: " + result.message);
        // Only the exact catalogUnreachable message maps to unreachable; any other catalog failure
        // text is treated as the service refusing.
        catalog.status = result.message == CatalogMessages::catalogUnreachable ? ombrixExit::unreachable
                                                                               : ombrixExit::refused;
    }
    else if (! result.accountOk)
    {
        c.output.print ("ombrix: " + result.message);
        catalog.status = ombrixExit::unreachable;
    }
    else
        catalog.entries = std::move (result.entries);

    return catalog;
}

// Returns the first entry whose id matches after trimming both sides and ignoring case, so "
// Koppa" finds "koppa". The pointer aims into catalog.entries and is valid only while that catalog
// lives unchanged; nullptr when nothing matches.
const ProductEntry* findProduct (const Catalog& catalog, const juce::String& id)
{
    for (const auto& entry : catalog.entries)
        if (entry.product.id.trim().equalsIgnoreCase (id.trim()))
            return &entry;

    return nullptr;
}

// Only plugins can have an update waiting; other product types are never offered for update,
// whatever their versions say.
bool updateWaiting (const ProductEntry& entry)
{
    return isPlugin (entry.product) &&
           isUpdateAvailable (entry.installed, entry.installedVersion, entry.product.latestVersion);
}

juce::String versionText (const juce::String& version)
{
    return version.isNotEmpty() ? version : juce::String ("(version unknown)");
}

/** Polls the installed scan until `changed` says yes or the time is up. */
std::optional<InstallScan> watchDisk (const ProductCommandContext& c, const CatalogProduct& product,
                                      const std::function<bool (const InstallScan&)>& changed)
{
    // Both the deadline and the backoff are measured from this single start time, so slow scans
    // count against watchForMs too.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto deadline = started + c.watchForMs;

    for (;;)
    {
        // The scan is taken before the deadline is checked, so even a zero watchForMs gives
        // `changed` one look at the disk.
        const auto scan = scanInstalled (product.id, product.name, c.vst3Folders);

        if (changed (scan))
            return scan;

        // Returns nullopt both on timeout and on a stop request; callers tell the two apart by
        // asking stopRequested again.
        if (juce::Time::getMillisecondCounterHiRes() >= deadline ||
            (c.stopRequested != nullptr && c.stopRequested()))
            return std::nullopt;

        // Looked at often while an installer is likely to finish, then more calmly while a person may still
        // be clicking through a wizard.
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
        // With watchStepMs at its default 25, the disk is scanned every 25 ms for the first 10 s,
        // then every 250 ms until the deadline.
        juce::Thread::sleep (elapsed < 10000.0 ? c.watchStepMs : c.watchStepMs * 10);
    }
}

/** What was found out before an installer runs: a status to stop at, or the verified installer to run. */
struct Prepared
{
    int status = ombrixExit::ok;
    juce::File installer; ///< set when the installer is to run
};

/** An installer that was started, and the watch for its bundle, which goes on while the next product
    downloads. */
struct RunningInstall
{
    const ProductEntry* entry = nullptr;
    // A std::async future: get() blocks until watchDisk returns, and destroying an unread one also
    // waits for the watch thread to end.
    std::future<std::optional<InstallScan>> seen;
};

/** Everything before a product's installer runs: the checks, the download (or the complete file found),
    and the verification. */
Prepared prepareInstall (const ProductEntry& entry, const ProductCommandContext& c)
{
    const auto& product = entry.product;
    const auto& out = c.output;
    // Messages fall back to the id when the catalog gives no display name.
    const auto name = product.name.isNotEmpty() ? product.name : product.id;

    if (! entry.grantsAccess())
    {
        out.print ("ombrix: " + name + " is not on your account" +
                   (hasUsableUrl (product.purchaseURL) ? "; it is sold at " + product.purchaseURL.trim()
                                                       : juce::String()));
        // Stops before any download. The purchase address is added only when it is usable.
        return {ombrixExit::notOwned, {}};
    }

    const auto address = HubModel::downloadAddress (entry);

    if (! hasUsableUrl (address))
    {
        out.print ("ombrix: " + name + " has no installer for this system");
        return {ombrixExit::noInstaller, {}};
    }

    const auto plugin = isPlugin (product);

    // An installed plugin with no newer version stops here with ok and no installer, so installAll
    // starts nothing for it.
    if (plugin && entry.installed && ! updateWaiting (entry))
    {
        out.print ("ombrix: " + name + " " + versionText (entry.installedVersion) + " is already installed");
        return {ombrixExit::ok, {}};
    }

    const auto file = HubModel::installerFile (entry);

    // An empty File from installerFile signals a Downloads folder that is not absolute; nothing
    // has been written at this point.
    if (file == juce::File())
    {
        out.print ("ombrix: the Downloads folder is not an absolute path; nothing was downloaded");
        return {ombrixExit::failed, {}};
    }

    const auto published = publishedInstallerOf (product);

    // As in the hub: a file under the installer's name that is not the published installer (another
    // version, another size, another digest) is moved aside, never run and never taken as the download.
    if (file.existsAsFile() && installerCheck (file, published) != InstallerMismatch::none &&
        ! setInstallerAside (file))
    {
        out.print ("ombrix: " + file.getFullPathName() +
                   " is not the published installer and could not be moved aside");
        return {ombrixExit::failed, {}};
    }

    // Reached either because no file was there or because a mismatching one was just moved aside;
    // a file that passed the check is reused without downloading.
    if (! file.existsAsFile())
    {
        DownloadJob job;
        job.productId = product.id;
        job.itemId = "package";
        job.label = name.toUpperCase();
        job.targetDir = file.getParentDirectory();
        job.fileName = file.getFileName();
        job.url = address.trim();
        job.sha256 = product.installerSha256;
        job.sizeBytes = product.installerSizeBytes;

        out.print ("ombrix: downloading " + name + " " + product.latestVersion + " to " +
                   file.getFullPathName());
        const auto status = downloadWithProgress (job, out, c.stopRequested);

        // Not failed yet not one file done means the download was stopped, which is reported as
        // stopped rather than as an error so the partial file can resume next run.
        if (! status.failed && status.filesDone != 1)
        {
            out.print ("ombrix: stopped; the partial file stays, run the same command again to resume");
            return {ombrixExit::stopped, {}};
        }

        if (status.failed)
        {
            out.print ("ombrix: " + name + ": " + status.lastError);
            return {exitStatusFor (status.lastFailure), {}};
        }

        // A failure to write the version record is only reported; the download still counts and
        // the steps go on.
        if (! recordInstallerVersion (file, product.latestVersion))
            out.print ("ombrix: the version record beside " + file.getFileName() + " could not be written");
    }

    // Non-plugin products are only saved, never run: ok with an empty installer.
    if (! plugin)
    {
        out.print ("ombrix: saved " + file.getFullPathName());
        return {ombrixExit::ok, {}};
    }

    // Checked again right before it runs: the file is code, and it sat in a shared folder.
    if (const auto mismatch = installerCheck (file, published); mismatch != InstallerMismatch::none)
    {
        // The result of moving aside is not looked at here; the mismatch status is returned either
        // way.
        setInstallerAside (file);
        out.print ("ombrix: " + file.getFullPathName() + " is not the published installer (" +
                   mismatchWord (mismatch) + "); it was moved aside, run the command again to download it");
        return {ombrixExit::mismatch, {}};
    }

    // The one case that returns a file, which is what tells installAll to start an installer.
    return {ombrixExit::ok, file};
}

/** Starts a verified installer and the watch for what it puts on disk. */
int startInstaller (const ProductEntry& entry, const juce::File& file, const ProductCommandContext& c,
                    std::optional<RunningInstall>& running)
{
    const auto& product = entry.product;
    const auto name = product.name.isNotEmpty() ? product.name : product.id;
    // A missing launcher is handled the same as a launcher that fails to start the file.
    const auto launcher = platform::services().launcher;

    if (launcher == nullptr || ! launcher->startInstaller (file))
    {
        c.output.print ("ombrix: the installer " + file.getFullPathName() + " could not be started");
        return ombrixExit::failed;
    }

    c.output.print ("ombrix: the installer of " + name + " " + product.latestVersion + " is running");
    // The watch lambda holds references to entry and c, so both must outlive the future;
    // installAll keeps that rule by finishing every running install before it returns.
    running = RunningInstall{
        &entry, std::async (std::launch::async,
                            [&entry, &c]
                            {
                                return watchDisk (c, entry.product,
                                                  [&entry] (const InstallScan& scan) {
                                                      // Done when a bundle is seen and either nothing was
                                                      // installed before or the version differs. Example:
                                                      // with 1.2 installed, a scan still showing 1.2 keeps
                                                      // watching; 1.3 ends the watch.
                                                      return scan.installed() && (! entry.installed ||
                                                                                  scan.installedVersion() !=
                                                                                      entry.installedVersion);
                                                  });
                            })};
    return ombrixExit::ok;
}

/** Waits for the watch of a started installer and tells what it saw. */
int finishInstall (RunningInstall& running, const ProductCommandContext& c)
{
    const auto& entry = *running.entry;
    const auto& product = entry.product;
    const auto& out = c.output;
    const auto name = product.name.isNotEmpty() ? product.name : product.id;
    // Blocks until the watch ends, either by seeing the install or by timing out or being stopped.
    const auto seen = running.seen.get();

    if (! seen.has_value())
    {
        // A stop is checked first, so a watch ended by a stop reports stopped even if the deadline
        // also passed.
        if (c.stopRequested != nullptr && c.stopRequested())
        {
            out.print ("ombrix: stopped watching; the installer may still be running");
            return ombrixExit::stopped;
        }

        out.print ("ombrix: the install of " + name +
                   " was not seen on disk; if its installer is still open, finish it");
        return ombrixExit::notSeen;
    }

    const auto version = versionText (seen->installedVersion());
    // The wording depends on whether the entry was installed before this run, read from the
    // catalog state loaded at the start.
    out.print ("ombrix: " + name + (entry.installed ? " updated to " : " installed, ") + version);
    return ombrixExit::ok;
}

/** Installs the products in order. The next product downloads while the previous one's installer runs;
    installers run one at a time. A stop ends the run, other failures let the rest go on; the status is the
    first failure's. */
int installAll (const std::vector<const ProductEntry*>& entries, const ProductCommandContext& c)
{
    auto status = ombrixExit::ok;
    std::optional<RunningInstall> running;

    // Waits for any running install, clears it and returns its status, or ok when nothing runs. It
    // is safe to call when nothing is running.
    const auto finishRunning = [&]
    {
        const auto finished = running.has_value() ? finishInstall (*running, c) : ombrixExit::ok;
        running.reset();
        return finished;
    };

    for (const auto* entry : entries)
    {
        // Preparing (downloading) the next product happens before the previous installer's watch
        // is collected, which is what lets a download overlap a running installer. Example with A
        // then B: prepare A, start A; prepare B while A installs, finish A, start B; after the
        // loop, finish B.
        const auto prepared = prepareInstall (*entry, c);
        const auto previous = finishRunning();

        // A stop from either side ends the whole run at once, after the previous watch has been
        // collected, so no watch thread is left behind.
        if (previous == ombrixExit::stopped || prepared.status == ombrixExit::stopped)
            return ombrixExit::stopped;

        // Only the first non-ok status is kept; later failures are still printed but do not change
        // the result.
        if (status == ombrixExit::ok)
            status = previous;

        // Without a file, prepared.status becomes this step's result, which is ok for an already
        // installed plugin or a saved non-plugin file.
        const auto started = prepared.installer != juce::File()
                                 ? startInstaller (*entry, prepared.installer, c, running)
                                 : prepared.status;

        if (status == ombrixExit::ok)
            status = started;
    }

    // The last installer's watch is always collected here, which is what keeps the references held
    // by the watch valid until it ends.
    const auto last = finishRunning();
    // Stopped wins; otherwise an earlier failure wins over the last watch's result. Example:
    // statuses failed, then last ok gives failed; ok throughout, then last notSeen gives notSeen.
    return last == ombrixExit::stopped ? last : (status == ombrixExit::ok ? last : status);
}

int uninstallOne (const ProductEntry& entry, const ProductCommandContext& c)
{
    const auto& product = entry.product;
    const auto& out = c.output;
    const auto name = product.name.isNotEmpty() ? product.name : product.id;

    // Not installed is reported as ok, not as an error, so repeating an uninstall is harmless.
    if (! isPlugin (product) || ! entry.installed)
    {
        out.print ("ombrix: " + name + " is not installed");
        return ombrixExit::ok;
    }

    const auto registered = findUninstallEntry (product.id, product.name);

    // No registered uninstall command means the bundle was placed by hand; the command only points
    // at where the bundle was found and returns failed.
    if (registered.uninstallCommand.trim().isEmpty())
    {
        const auto bundle = findBundleForReveal (product.id, product.name, c.vst3Folders);
        out.print ("ombrix: " + name + " was installed by hand; remove " + bundle.getFullPathName() +
                   " yourself");
        return ombrixExit::failed;
    }

    const auto command = splitUninstallCommand (registered.uninstallCommand);

    // As in the hub: only an absolute path to an existing program is started, never a name looked up in the
    // search path or one that could read as an option.
    if (command.program.isEmpty() || ! juce::File::isAbsolutePath (command.program) ||
        ! juce::File (command.program).existsAsFile())
    {
        out.print ("ombrix: the uninstaller of " + name + " is registered but missing: " + command.program);
        return ombrixExit::failed;
    }

    using Outcome = platform::DesktopLauncher::UninstallerStart::Outcome;
    const auto launcher = platform::services().launcher;
    // With no launcher, a default UninstallerStart goes through the same outcome checks below.
    const auto start = launcher != nullptr ? launcher->startUninstaller (juce::File (command.program),
                                                                         parameterWords (command.parameters))
                                           : platform::DesktopLauncher::UninstallerStart{};

    // Cancelling the uninstaller's prompt maps to stopped, the same status as a stop request.
    if (start.outcome == Outcome::cancelledByUser)
    {
        out.print ("ombrix: uninstall cancelled");
        return ombrixExit::stopped;
    }

    if (start.outcome != Outcome::started)
    {
        out.print ("ombrix: the uninstaller of " + name + " could not be started" +
                   (start.problem.isNotEmpty() ? ": " + start.problem : juce::String()));
        return ombrixExit::failed;
    }

    out.print ("ombrix: removing " + name + "...");

    // The predicate waits for the bundle to disappear; timeout and stop both land on notSeen here,
    // since no stop check follows.
    if (! watchDisk (c, product, [] (const InstallScan& scan) { return ! scan.installed(); }).has_value())
    {
        out.print ("ombrix: " + name + " is still installed; finish its uninstaller and try again");
        return ombrixExit::notSeen;
    }

    out.print ("ombrix: " + name + " removed");
    return ombrixExit::ok;
}

int list (const juce::StringArray& words, const ProductCommandContext& c)
{
    // Each flag is accepted once or more; any other word, including a product id, is a usage error
    // before the catalog is loaded.
    bool installedOnly = false, updatesOnly = false, json = false;

    for (const auto& word : words)
    {
        if (word == "--installed")
            installedOnly = true;
        else if (word == "--updates")
            updatesOnly = true;
        else if (word == "--json")
            json = true;
        else
        {
            c.output.print ("ombrix: unknown option " + word +
                            "; usage: ombrix list [--installed | --updates] [--json]");
            return ombrixExit::usage;
        }
    }

    if (installedOnly && updatesOnly)
    {
        c.output.print ("ombrix: give --installed or --updates, not both");
        return ombrixExit::usage;
    }

    const auto catalog = loadCatalog (c);

    if (catalog.status != ombrixExit::ok)
        return catalog.status;

    std::vector<ListedProduct> rows;

    for (const auto& entry : catalog.entries)
    {
        const auto row = listedProductOf (entry);

        // Filtering uses the computed row, so --installed counts only installed plugins and
        // --updates only plugins with an update waiting.
        if ((installedOnly && ! row.installed) || (updatesOnly && ! row.updateAvailable))
            continue;

        rows.push_back (row);
    }

    // Rows go out through result rather than print, keeping the listing apart from status
    // messages.
    if (json)
        c.output.result (listJson (rows));
    else
        for (const auto& line : listTable (rows))
            c.output.result (line);

    return ombrixExit::ok;
}

int install (const juce::StringArray& ids, const ProductCommandContext& c)
{
    if (ids.isEmpty())
    {
        c.output.print ("ombrix: no product given; usage: ombrix install ID...");
        return ombrixExit::usage;
    }

    const auto catalog = loadCatalog (c);

    if (catalog.status != ombrixExit::ok)
        return catalog.status;

    std::vector<const ProductEntry*> chosen;

    // Every id is resolved before anything is downloaded, so one unknown id cancels the whole
    // install with a usage error.
    for (const auto& id : ids)
    {
        const auto* entry = findProduct (catalog, id);

        if (entry == nullptr)
        {
            c.output.print ("ombrix: there is no product " + id + " in the catalog; see ombrix list");
            return ombrixExit::usage;
        }

        chosen.push_back (entry);
    }

    return installAll (chosen, c);
}

int update (const juce::StringArray& words, const ProductCommandContext& c)
{
    const auto all = words.contains ("--all");
    juce::StringArray ids (words);
    ids.removeString ("--all");

    // True both when --all is given together with ids and when neither is given. Example: "update
    // --all koppa" gives true == true; an empty "update" gives false == false.
    if (all == ! ids.isEmpty())
    {
        c.output.print ("ombrix: usage: ombrix update --all, or ombrix update ID...");
        return ombrixExit::usage;
    }

    const auto catalog = loadCatalog (c);

    if (catalog.status != ombrixExit::ok)
        return catalog.status;

    std::vector<const ProductEntry*> chosen;

    if (all)
    {
        // An entry that appears to have an update but is not a plugin is never picked, since
        // updateWaiting tests isPlugin.
        for (const auto& entry : catalog.entries)
            if (updateWaiting (entry))
                chosen.push_back (&entry);
    }
    else
    {
        for (const auto& id : ids)
        {
            const auto* entry = findProduct (catalog, id);

            // An unknown id and one that is not installed both give the same usage message and
            // stop before anything runs.
            if (entry == nullptr || ! entry->installed)
            {
                c.output.print ("ombrix: " + id + " is not installed; see ombrix list --installed");
                return ombrixExit::usage;
            }

            if (updateWaiting (*entry))
                chosen.push_back (entry);
            else
                c.output.print ("ombrix: " + entry->product.name + " " +
                                versionText (entry->installedVersion) + " is up to date");
        }
    }

    // With nothing to update the command succeeds; the summary line appears only for --all, since
    // named products were already reported as up to date one by one.
    if (chosen.empty())
    {
        if (all)
            c.output.print ("ombrix: everything installed is up to date");

        return ombrixExit::ok;
    }

    return installAll (chosen, c);
}

int uninstall (const juce::StringArray& ids, const ProductCommandContext& c)
{
    // Exactly one id is accepted, so uninstalls are never batched.
    if (ids.size() != 1)
    {
        c.output.print ("ombrix: usage: ombrix uninstall ID");
        return ombrixExit::usage;
    }

    const auto catalog = loadCatalog (c);

    if (catalog.status != ombrixExit::ok)
        return catalog.status;

    const auto* entry = findProduct (catalog, ids[0]);

    if (entry == nullptr)
    {
        c.output.print ("ombrix: there is no product " + ids[0] + " in the catalog; see ombrix list");
        return ombrixExit::usage;
    }

    return uninstallOne (*entry, c);
}

juce::String cell (const juce::String& text, int width)
{
    // Pads on the right to the given width; text already that long or longer is left as it is.
    return text.paddedRight (' ', width);
}
} // namespace

bool isProductCommand (const juce::String& word)
{
    // Exactly these four words; runProductCommand routes any other word to uninstall, so callers
    // check with this first.
    return word == "list" || word == "install" || word == "update" || word == "uninstall";
}

int runProductCommand (const juce::StringArray& arguments, const ProductCommandContext& context)
{
    // list and update are handed their words unfiltered because they parse their own options;
    // install and uninstall reject any word starting with '-'.
    auto [command, rest, verbose] = CommandWords::of (arguments);
    CommandLogger logger (verbose, context.output.print);

    if (command == "list")
        return list (rest, context);

    if (command == "update")
        return update (rest, context);

    for (const auto& word : rest)
        if (word.startsWithChar ('-'))
        {
            context.output.print ("ombrix: unknown option " + word);
            return ombrixExit::usage;
        }

    return command == "install" ? install (rest, context) : uninstall (rest, context);
}

ListedProduct listedProductOf (const ProductEntry& entry)
{
    const auto& p = entry.product;
    ListedProduct row;
    row.id = p.id.trim();
    row.name = p.name;
    row.kind = isPlugin (p) ? juce::String ("plugin") : p.type;
    // Access is reported with precedence owned, then free, then included, so an owned free product
    // shows as owned.
    row.access = entry.owned ? "owned" : entry.free ? "free" : entry.included ? "included" : "not owned";
    // Non-plugins never show as installed, and their installed version is blanked, whatever the
    // entry holds.
    row.installed = isPlugin (p) && entry.installed;
    row.installedVersion = row.installed ? entry.installedVersion : juce::String();
    row.latestVersion = p.latestVersion;
    row.updateAvailable = updateWaiting (entry);
    row.installer = hasUsableUrl (HubModel::downloadAddress (entry));
    return row;
}

juce::StringArray listTable (const std::vector<ListedProduct>& rows)
{
    const juce::StringArray header{"ID", "NAME", "ACCESS", "INSTALLED", "LATEST", "STATE"};
    std::vector<juce::StringArray> lines{header};

    for (const auto& r : rows)
    {
        // State precedence: an update waiting, then installed, then no installer for this system,
        // else "-". An installed plugin therefore never shows the no-installer state.
        const auto state = r.updateAvailable ? juce::String ("update available")
                           : r.installed     ? juce::String ("up to date")
                           : ! r.installer   ? juce::String ("no installer for this system")
                                             : juce::String ("-");
        lines.push_back ({r.id, r.name, r.access, r.installed ? versionText (r.installedVersion) : "-",
                          r.latestVersion.isNotEmpty() ? r.latestVersion : "-", state});
    }

    // Each column is as wide as its longest cell, header included. Example: ids "ID" and "koppa"
    // give width 5, so ID cells are padded to 7.
    std::vector<int> widths ((size_t) header.size(), 0);

    for (const auto& line : lines)
        for (int i = 0; i < line.size(); ++i)
            widths[(size_t) i] = juce::jmax (widths[(size_t) i], line[i].length());

    juce::StringArray table;

    for (const auto& line : lines)
    {
        juce::String text;

        for (int i = 0; i < line.size(); ++i)
            text << (i + 1 < line.size() ? cell (line[i], widths[(size_t) i] + 2) : line[i]);

        // Trailing spaces are trimmed, which covers a line whose last cells are empty.
        table.add (text.trimEnd());
    }

    return table;
}

juce::String listJson (const std::vector<ListedProduct>& rows)
{
    juce::Array<juce::var> list;

    for (const auto& r : rows)
    {
        // The var takes reference-counted ownership of the object when it is added to the list.
        auto* o = new juce::DynamicObject();
        o->setProperty ("id", r.id);
        o->setProperty ("name", r.name);
        o->setProperty ("type", r.kind);
        o->setProperty ("access", r.access);
        o->setProperty ("installed", r.installed);
        // installedVersion is JSON null, not an empty string, for products that are not installed.
        o->setProperty ("installedVersion", r.installed ? juce::var (r.installedVersion) : juce::var());
        o->setProperty ("latestVersion", r.latestVersion);
        o->setProperty ("updateAvailable", r.updateAvailable);
        o->setProperty ("installer", r.installer);
        list.add (juce::var (o));
    }

    // The second argument asks for all on one line, giving the single-line array that ombrix list
    // --json prints.
    return juce::JSON::toString (juce::var (list), true);
}
} // namespace hub
