/*
 * Gathers what the catalogue pages need about each product from the model, and from the disk
 * through a per-pass cache. PagePass::take runs at the start of a pass, because fileState reads
 * from the folder it stores. It drops cached file states that are old, belong to products the
 * downloads are working on, or came from another downloads folder. It also rebuilds an id-to-index
 * map when the entries vector moves or resizes. The free functions build the page signature,
 * counts and row facts from the model plus the pass. leftToDownload and queueAllUpdates feed the
 * download estimate and the UPDATE ALL action.
 */
#include "catalog/PageFacts.h"

#include "catalog/InstalledProducts.h"
#include "core/FolderJoin.h"
#include "core/HubConfig.h"
#include "core/HubHelpers.h"
#include "downloads/ContentFiles.h"
#include "downloads/Installers.h"

namespace hub
{
namespace
{
// Only plugins count, so a pack's versions never produce an update here.
bool updateAvailable (const ProductEntry& entry)
{
    return isPlugin (entry.product) &&
           isUpdateAvailable (entry.installed, entry.installedVersion, entry.product.latestVersion);
}

// Id and kind must both match, so a queued content download does not mark the installer as queued.
bool queuedAs (const HubModel& model, const juce::String& id, int kind)
{
    for (const auto& [queuedId, queuedKind] : model.queuedDownloads())
        if (queuedId == id && queuedKind == kind)
            return true;

    return false;
}

// Gives 'n' until the account has been asked, then 'k' or '?' by access, so the signature changes
// when either changes.
char ownershipLetter (const HubModel& model, const ProductEntry& entry)
{
    if (! model.hasAskedAccount())
        return 'n';

    return entry.grantsAccess() ? 'k' : '?';
}

/** What an installer or package download still has to fetch before it starts: its published size less
    the partial file already on disk. */
LeftToDownload leftOfInstaller (const ProductEntry& entry)
{
    const auto size = entry.product.installerSizeBytes;

    // An unknown size (zero or less) reports 0 bytes with known set to false.
    if (size <= 0)
        return {0, false};

    const auto partial = partialInstallerOf (HubModel::installerFile (entry));
    const auto onDisk = partial.existsAsFile() ? partial.getSize() : (juce::int64) 0;
    // For example, a 100 MB size with 30 MB already on disk leaves 70 MB. A partial file larger
    // than the size clamps to 0.
    return {juce::jmax ((juce::int64) 0, size - onDisk), true};
}

LeftToDownload leftOfContent (const ProductEntry& entry)
{
    // The amount counts as known only once the content list has loaded and its sizes are known.
    return {entry.contentMissingBytes, entry.contentLoaded && entry.contentSizesKnown};
}

LeftToDownload leftOf (const HubModel& model, const juce::String& id, int kind)
{
    const auto* entry = model.findEntry (id);

    if (entry == nullptr)
        return {0, false};

    // Any kind other than contentKind is treated as an installer or package.
    return kind == HubModel::contentKind ? leftOfContent (*entry) : leftOfInstaller (*entry);
}
} // namespace

void PagePass::take (const HubModel& model)
{
    const auto now = juce::Time::getMillisecondCounter();
    const auto newFolder = HubModel::downloadsFolder();

    // Only while a download runs do passes come ten times a second; otherwise every pass reads the disk.
    if (newFolder != folder || ! model.isDownloading())
        states.clear();

    folder = newFolder;

    // The queue's products change their files while it works on them.
    auto hot = model.queuedIds();
    hot.add (model.activeId());
    hot.add (model.pausedId());

    // Old states are read again a batch a pass, so that a long catalogue never costs one long pass.
    int expired = 0;

    for (auto it = states.begin(); it != states.end();)
    {
        // A state counts as old only while this pass's batch has room. Past maxExpiredPerPass,
        // stale states wait for later passes.
        const auto old = now - it->second.readAt > stateLifetimeMs && expired < maxExpiredPerPass;

        // Hot ids are dropped whatever their age and do not use up the batch.
        if (old || hot.contains (it->first))
        {
            expired += old ? 1 : 0;
            it = states.erase (it);
        }
        else
        {
            ++it;
        }
    }

    // A catalogue that was replaced lives elsewhere; one changed in place keeps its ids at their places.
    const auto& entries = model.entries();

    // The data pointer and size together detect a replaced or resized vector. After an in-place
    // change the map is kept, and find checks the id anyway.
    if (entries.data() != placesOf || entries.size() != placesCount)
    {
        places.clear();

        for (size_t i = 0; i < entries.size(); ++i)
            places.emplace (entries[i].product.id, i); // the first entry with an id wins, as in findEntry

        placesOf = entries.data();
        placesCount = entries.size();
    }
}

const ProductEntry* PagePass::find (const HubModel& model, const juce::String& id) const
{
    const auto& entries = model.entries();
    const auto place = places.find (id);

    // The index is rechecked against the size and the id at that place, because entries may have
    // changed since take. On a mismatch, find falls back to the model's own lookup.
    if (place != places.end() && place->second < entries.size() && entries[place->second].product.id == id)
        return &entries[place->second];

    return model.findEntry (id);
}

PagePass::FileState PagePass::fileState (const ProductEntry& entry) const
{
    const auto& id = entry.product.id;

    // A cached state is returned without touching the disk until take drops it.
    if (const auto known = states.find (id); known != states.end())
        return known->second.state;

    FileState state;
    const auto address = HubModel::downloadAddress (entry);
    state.usableAddress = hasUsableUrl (address);

    if (state.usableAddress)
    {
        // The file name is cached per id and recomputed only when the download address changes.
        // take never clears this cache.
        auto& named = names[id];

        if (named.fileName.isEmpty() || named.address != address)
            named = {address,
                     installerFileName (address, productFallbackName (id, isPlugin (entry.product)))};

        // The model's rule (HubModel::installerDownloaded), read from this pass's folder.
        const auto file = fileInside (folder, named.fileName);
        state.downloaded =
            quickInstallerCheck (file, publishedInstallerOf (entry.product)) == InstallerMismatch::none;
        // A missing or empty partial file has size 0, so partial is set only when some bytes are
        // on disk.
        state.partial = partialInstallerOf (file).getSize() > 0;
    }

    // Stamped after the disk reads, so the state's lifetime counts from when it was read.
    states[id] = {state, juce::Time::getMillisecondCounter()};
    return state;
}

InstallerAvailability PagePass::installerAvailability (const ProductEntry& entry) const
{
    const auto state = fileState (entry);
    // An unusable address outranks a downloaded file.
    return ! state.usableAddress ? InstallerAvailability::none
           : state.downloaded    ? InstallerAvailability::downloaded
                                 : InstallerAvailability::downloadable;
}

bool pageLoading (const HubModel& model)
{
    return model.isRefreshing();
}

juce::String defaultPageSignature (const HubModel& model, const PagePass& pass)
{
    std::vector<SignatureEntry> entries;
    entries.reserve (model.entries().size());
    const auto queue = model.queuedIds();
    const auto busy = model.isDownloading();

    for (const auto& entry : model.entries())
    {
        // The card status without its progress: a download moving on is not a reason to rebuild.
        const auto& id = entry.product.id;
        const auto files = pass.fileState (entry);
        CardFacts facts;
        // Only the active product, and only while downloading, gets an activeKind. Progress stays
        // at -1, so the status words carry no percentage.
        facts.activeKind = busy && id == model.activeId() ? model.activeKindFor (id) : 0;
        facts.queued = queue.contains (id);
        facts.partialInstaller = files.partial;
        facts.installerDownloaded = files.downloaded;
        facts.failure = model.failureFor (id);
        // The emptiness check keeps an empty uninstalling id from matching an empty product id.
        facts.uninstalling = model.uninstallingId().isNotEmpty() && model.uninstallingId() == id;
        const auto status = cardStatusFor (entry, facts);

        SignatureEntry signed_;
        signed_.id = entry.product.id;
        signed_.installed = entry.installed;
        signed_.installedVersion = entry.installedVersion;
        signed_.stateWord = cardStatusText (status, isPlugin (entry.product));
        signed_.ownership = ownershipLetter (model, entry);
        signed_.contentItems = (int) entry.contentItems.size();
        signed_.updatePending = updateAvailable (entry);
        entries.push_back (std::move (signed_));
    }

    // The signature also changes when the catalogue starts or stops refreshing.
    return pageSignature (pageLoading (model), entries);
}

std::vector<const ProductEntry*> downloadableEntries (const HubModel& model)
{
    std::vector<const ProductEntry*> entries;

    for (const auto& entry : model.entries())
        if (entry.grantsAccess())
            entries.push_back (&entry);

    return entries;
}

std::vector<const ProductEntry*> pluginsWithUpdates (const HubModel& model)
{
    std::vector<const ProductEntry*> entries;

    for (const auto& entry : model.entries())
        if (updateAvailable (entry))
            entries.push_back (&entry);

    return entries;
}

DownloadsCounts downloadsCounts (const HubModel& model, const PagePass& pass)
{
    DownloadsCounts counts;
    counts.loading = pageLoading (model);
    counts.active = model.activeCount();
    counts.installersFolder = pass.installersFolder().getFullPathName();

    for (const auto* entry : downloadableEntries (model))
    {
        ++counts.items;

        // Each accessible product counts as an item. Installed ones are never "ready", and
        // uninstalled ones are ready only with a usable download address.
        if (entry->installed)
            ++counts.installed;
        else if (hasUsableUrl (HubModel::downloadAddress (*entry)))
            ++counts.ready;
    }

    return counts;
}

UpdatesCounts updatesCounts (const HubModel& model, const juce::String& hubVersion)
{
    UpdatesCounts counts;
    counts.loading = pageLoading (model);
    counts.pending = model.updatesCount();
    counts.hubVersion = hubVersion;

    // Counts every entry, including those without access, while pending comes from the model's own
    // count.
    for (const auto& entry : model.entries())
        counts.installed += entry.installed ? 1 : 0;

    return counts;
}

FileRowFacts fileRowFacts (const HubModel& model, const PagePass& pass, const ProductEntry& entry)
{
    const auto& id = entry.product.id;
    FileRowFacts facts;
    facts.plugin = isPlugin (entry.product);
    facts.downloading = model.activeKindFor (id) == HubModel::installerKind;
    facts.queued = queuedAs (model, id, HubModel::installerKind);
    facts.failed = model.failureFor (id).isNotEmpty();
    facts.installed = entry.installed;
    facts.updateAvailable = updateAvailable (entry);
    const auto files = pass.fileState (entry);
    facts.usableAddress = files.usableAddress;
    facts.fileDownloaded = files.downloaded;
    // A partial file is reported only when the full file is absent, so a row never shows both.
    facts.partialFile = ! files.downloaded && files.partial;
    // Same rule as PagePass::installerAvailability, applied to the same file state.
    facts.installerAvailability = ! facts.usableAddress  ? InstallerAvailability::none
                                  : facts.fileDownloaded ? InstallerAvailability::downloaded
                                                         : InstallerAvailability::downloadable;
    return facts;
}

SoundsRowFacts soundsRowFacts (const HubModel& model, const ProductEntry& entry)
{
    const auto& id = entry.product.id;
    SoundsRowFacts facts;
    facts.downloading = model.activeKindFor (id) == HubModel::contentKind;
    facts.queued = queuedAs (model, id, HubModel::contentKind);
    facts.failure = model.failureFor (id);
    facts.contentMessage = entry.contentMessage;
    facts.contentLoaded = entry.contentLoaded;
    facts.itemCount = (int) entry.contentItems.size();
    facts.readyCount = entry.contentReadyCount;
    facts.totalBytes = entry.contentTotalBytes;
    facts.missingBytes = entry.contentMissingBytes;
    facts.sizesKnown = entry.contentSizesKnown;
    facts.contentFolder = contentFolderOf (id).getFullPathName();

    // Only the product whose content is downloading gets the bar's status line.
    if (facts.downloading)
        facts.statusLine = model.downloadStatusLine();

    return facts;
}

UpdateRowFacts updateRowFacts (const HubModel& model, const PagePass& pass, const ProductEntry& entry)
{
    const auto& id = entry.product.id;
    UpdateRowFacts facts;
    facts.installedVersion = entry.installedVersion;
    facts.latestVersion = entry.product.latestVersion;
    facts.downloading = model.activeKindFor (id) == HubModel::installerKind;
    facts.queued = queuedAs (model, id, HubModel::installerKind);
    // -1 when this product's installer is not the active download, matching CardStatus's unknown
    // value.
    facts.progress = facts.downloading ? model.progress() : -1.0;
    facts.installerAvailability = pass.installerAvailability (entry);
    return facts;
}

std::vector<LeftToDownload> leftToDownload (const HubModel& model)
{
    std::vector<LeftToDownload> items;
    const auto bar = model.downloadBarState();

    if (bar.busy)
    {
        const auto* entry = model.findEntry (model.activeId());
        const auto contentRuns =
            entry != nullptr && model.activeKindFor (entry->product.id) == HubModel::contentKind;

        // For content, the estimate is missing bytes less bytes done. For example, 50 MB missing
        // with 20 MB done leaves 30 MB, known only if the sizes are.
        if (contentRuns)
            items.push_back ({juce::jmax ((juce::int64) 0, entry->contentMissingBytes - bar.bytesDone),
                              entry->contentSizesKnown});
        else if (bar.totalBytes > 0)
            items.push_back ({juce::jmax ((juce::int64) 0, bar.totalBytes - bar.bytesDone), true});
        else if (entry != nullptr && entry->product.installerSizeBytes > 0) // the server sent no length
            items.push_back (
                {juce::jmax ((juce::int64) 0, entry->product.installerSizeBytes - bar.bytesDone), true});
        else
            items.push_back ({0, false});
    }
    else if (model.pausedKind() != 0)
    {
        // When nothing runs but a download is paused, its remainder is estimated like a queued
        // one, from the partial file or the content sizes.
        items.push_back (leftOf (model, model.pausedId(), model.pausedKind()));
    }

    // Queued downloads follow in queue order, after the active or paused one.
    for (const auto& [id, kind] : model.queuedDownloads())
        items.push_back (leftOf (model, id, kind));

    return items;
}

juce::StringArray queueAllUpdates (HubModel& model)
{
    std::vector<PendingUpdate> pending;

    for (const auto* entry : pluginsWithUpdates (model))
    {
        const auto& id = entry->product.id;
        pending.push_back ({id, model.installerAvailability (id),
                            model.activeKindFor (id) == HubModel::installerKind,
                            queuedAs (model, id, HubModel::installerKind)});
    }

    // updateAllDownloads picks which ids to queue from each update's availability, active and
    // queued flags.
    const auto ids = updateAllDownloads (pending);
    juce::Logger::writeToLog ("[Updates] UPDATE ALL: " + (ids.isEmpty() ? juce::String ("nothing to queue")
                                                                        : ids.joinIntoString (", ")));

    // Starts an installer download for each returned id, in the returned order.
    for (const auto& id : ids)
        model.startInstallerDownload (id);

    return ids;
}

juce::File installersFolder()
{
    return HubModel::downloadsFolder();
}

juce::File contentRootFolder()
{
    return HubConfig::supportFolder();
}

juce::File contentFolderOf (const juce::String& productId)
{
    // The content folder of a product is its bank folder.
    return bankFolder (productId);
}
} // namespace hub
