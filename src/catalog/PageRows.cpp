/*
 * Turns the facts gathered about a product into the words, colours and button operations of its
 * row, without touching the model. Each file or content row is built in fixed steps: status word,
 * then main action, then the waiting controls. The waiting controls must come last because they
 * replace the main button of a product that is downloading or queued. Content rows also get a
 * detail line. Update rows get their own smaller view, and updateAllDownloads picks the pending
 * updates that UPDATE ALL hands to the queue.
 */
#include "catalog/PageRows.h"

#include "core/HubHelpers.h"
#include "platform/DisplayPaths.h"

namespace hub
{
namespace
{
/** The status word of a file row, first match wins. */
void setFileStatus (const FileRowFacts& facts, RowView& view)
{
    // Sets status, colour and lit together so that every branch leaves all three consistent; only
    // the accent states pass lit as true.
    const auto set = [&view] (const char* word, PageColour colour, bool lit = false)
    {
        view.status = word;
        view.statusColour = colour;
        view.lit = lit;
    };

    // Queue states come first, so a failed product that has been queued again shows QUEUED, not
    // FAILED; an installed plugin shows INSTALLED or UPDATE AVAILABLE even when its file is also
    // on disk.
    if (facts.downloading)
        set ("DOWNLOADING", PageColour::light);
    else if (facts.queued)
        set ("QUEUED", PageColour::dim);
    else if (facts.failed)
        set ("FAILED", PageColour::amber);
    else if (facts.plugin && facts.installed)
        set (facts.updateAvailable ? "UPDATE AVAILABLE" : "INSTALLED", PageColour::accent, true);
    else if (facts.fileDownloaded)
        set ("DOWNLOADED", PageColour::accent, true);
    else if (facts.partialFile)
        set ("PAUSED", PageColour::dim);
    else if (facts.usableAddress)
        set ("AVAILABLE", PageColour::light);
    else
        set ("NOT AVAILABLE YET", PageColour::dim);
}

/** The main button of a file row, first match wins. */
void setFileAction (const FileRowFacts& facts, RowView& view)
{
    const auto set = [&view] (const juce::String& word, RowOp op, bool enabled)
    {
        view.action = word;
        view.actionOp = op;
        view.actionEnabled = enabled;
    };

    // RETRY on a plugin goes through install, which may open an installer already on disk; for
    // packs it is a plain file download.
    const auto fetch = facts.plugin ? RowOp::install : RowOp::downloadFile;

    // A failure outranks every other action, and it is enabled only by a usable address, even for
    // plugins whose installer availability says otherwise.
    if (facts.failed)
    {
        set ("RETRY", fetch, facts.usableAddress);
    }
    else if (facts.plugin)
    {
        // Example: an installed plugin with an update and its installer downloaded starts as
        // REINSTALL and becomes OPEN INSTALLER; with no update it stays REINSTALL; with the
        // installer not yet downloaded it becomes UPDATE.
        juce::String word = facts.installed ? "REINSTALL" : "INSTALL";

        if (facts.installerAvailability != InstallerAvailability::downloaded && facts.updateAvailable)
            word = "UPDATE";
        else if (facts.installerAvailability == InstallerAvailability::downloaded &&
                 ! (facts.installed && ! facts.updateAvailable))
            word = "OPEN INSTALLER";

        // The button stays visible but disabled only when the installer has no usable address.
        set (word, RowOp::install, facts.installerAvailability != InstallerAvailability::none);
    }
    else if (facts.fileDownloaded)
    {
        set ("OPEN FOLDER", RowOp::revealFile, true);
    }
    else if (facts.partialFile)
    {
        set ("RESUME", RowOp::downloadFile, facts.usableAddress);
    }
    else
    {
        set ("DOWNLOAD", RowOp::downloadFile, facts.usableAddress);
    }
}

/** While a product downloads or waits, its main button gives way to PAUSE or CANCEL. */
void setWaitingControls (bool downloading, bool queued, RowView& view)
{
    // Both row builders call this after choosing their main action, so it overrides that choice;
    // the status word and colour are left as they were.
    if (! downloading && ! queued)
        return;

    view.action = {};
    view.actionOp = RowOp::none;
    view.actionEnabled = false;
    view.second = downloading ? "PAUSE" : "CANCEL";
    view.secondOp = downloading ? RowOp::pause : RowOp::removeFromQueue;
}

juce::String sizeText (juce::int64 bytes, bool known)
{
    // The tilde marks an estimate when some sizes are not known.
    return (known ? "" : "~") + describeSize (bytes);
}

// The first match wins: a failure or the running download's line hides every content count.
juce::String soundsDetail (const SoundsRowFacts& facts)
{
    if (facts.failure.isNotEmpty())
        return facts.failure;

    if (facts.downloading)
        return facts.statusLine;

    if (facts.contentMessage.isNotEmpty())
        return facts.contentMessage.toUpperCase();

    if (! facts.contentLoaded)
        return "CONTENT UNKNOWN";

    if (facts.itemCount == 0)
        return "NO EXTRA CONTENT";

    // Example: 3 items with 1 ready gives "1/3 READY - <size> TO DOWNLOAD", with a tilde before
    // the size when sizes are not all known.
    if (facts.readyCount < facts.itemCount)
        return juce::String (facts.readyCount) + "/" + juce::String (facts.itemCount) + " READY - " +
               sizeText (facts.missingBytes, facts.sizesKnown) + " TO DOWNLOAD";

    return juce::String (facts.itemCount) + (facts.itemCount == 1 ? " FILE " : " FILES ") +
           sizeText (facts.totalBytes, facts.sizesKnown) + " IN " +
           platform::pathForDisplay (facts.contentFolder);
}
} // namespace

RowView fileRowView (const FileRowFacts& facts)
{
    RowView view;
    setFileStatus (facts, view);
    setFileAction (facts, view);
    setWaitingControls (facts.downloading, facts.queued, view);
    // A row fades only when it has nothing to fetch and nothing installed; an installed product
    // with no address stays at full opacity.
    view.faded = ! facts.usableAddress && ! facts.installed;
    return view;
}

RowView soundsRowView (const SoundsRowFacts& facts)
{
    RowView view;
    // With zero items, a loaded product counts as all on disk (0 >= 0), so it shows READY and OPEN
    // FOLDER instead of DOWNLOAD.
    const auto allOnDisk = facts.contentLoaded && facts.readyCount >= facts.itemCount;

    // Each branch sets several fields in one statement through the comma operator; lit stays false
    // except for READY.
    if (facts.downloading)
        view.status = "DOWNLOADING", view.statusColour = PageColour::light;
    else if (facts.queued)
        view.status = "QUEUED", view.statusColour = PageColour::dim;
    else if (facts.failure.isNotEmpty())
        view.status = "FAILED", view.statusColour = PageColour::amber;
    else if (facts.contentMessage.isNotEmpty())
        view.status = "UNAVAILABLE", view.statusColour = PageColour::dim;
    else if (! facts.contentLoaded)
        view.status = "UNKNOWN", view.statusColour = PageColour::dim;
    else if (allOnDisk)
        view.status = "READY", view.statusColour = PageColour::accent, view.lit = true;
    else
        view.status = "AVAILABLE", view.statusColour = PageColour::light;

    // A failure ranks first here but after the queue states in the status; a downloading row's
    // action is cleared afterwards by setWaitingControls anyway.
    if (facts.failure.isNotEmpty())
        view.action = "RETRY", view.actionOp = RowOp::downloadContent, view.actionEnabled = true;
    else if (facts.contentMessage.isNotEmpty())
        view.action = "DOWNLOAD", view.actionOp = RowOp::none, view.actionEnabled = false;
    else if (! facts.contentLoaded)
        view.action = "RELOAD", view.actionOp = RowOp::reloadCatalog, view.actionEnabled = true;
    else if (allOnDisk)
        view.action = "OPEN FOLDER", view.actionOp = RowOp::openContentFolder, view.actionEnabled = true;
    else
        view.action = "DOWNLOAD", view.actionOp = RowOp::downloadContent, view.actionEnabled = true;

    view.detail = soundsDetail (facts);
    setWaitingControls (facts.downloading, facts.queued, view);
    return view;
}

UpdateRowView updateRowView (const UpdateRowFacts& facts)
{
    UpdateRowView view;
    view.installed = facts.installedVersion.isNotEmpty() ? facts.installedVersion : juce::String ("-");
    view.latest = facts.latestVersion;

    if (facts.downloading)
    {
        // A negative progress means it is not known yet; 0.423 shows as "DOWNLOADING 42%".
        view.state = facts.progress < 0.0
                         ? juce::String ("DOWNLOADING")
                         : "DOWNLOADING " + juce::String (juce::roundToInt (facts.progress * 100.0)) + "%";
    }
    else if (facts.queued)
    {
        view.state = "QUEUED";
    }
    else
    {
        // The action stays empty while downloading or queued, so the state text takes its place;
        // size keeps its "-" default.
        view.action =
            facts.installerAvailability == InstallerAvailability::downloaded ? "OPEN INSTALLER" : "UPDATE";
        view.actionEnabled = facts.installerAvailability != InstallerAvailability::none;
    }

    return view;
}

juce::StringArray updateAllDownloads (const std::vector<PendingUpdate>& pending)
{
    juce::StringArray ids;

    // Rows that are unavailable, already downloaded, running or waiting are all skipped, so
    // calling this twice never queues an update twice.
    for (const auto& update : pending)
        if (update.installerAvailability == InstallerAvailability::downloadable && ! update.downloading &&
            ! update.queued)
            ids.add (update.id);

    return ids;
}
} // namespace hub
