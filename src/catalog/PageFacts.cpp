#include "catalog/PageFacts.h"

#include "catalog/InstalledProducts.h"
#include "core/HubConfig.h"
#include "core/HubHelpers.h"
#include "downloads/ContentFiles.h"

namespace hub
{
namespace
{
bool updateAvailable (const ProductEntry& entry)
{
    return isPlugin (entry.product) &&
           isUpdateAvailable (entry.installed, entry.installedVersion, entry.product.latestVersion);
}

bool queuedAs (const HubModel& model, const juce::String& id, int kind)
{
    for (const auto& [queuedId, queuedKind] : model.queuedDownloads())
        if (queuedId == id && queuedKind == kind)
            return true;

    return false;
}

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

    if (size <= 0)
        return {0, false};

    const juce::File partial (HubModel::installerFile (entry).getFullPathName() + ".part");
    const auto onDisk = partial.existsAsFile() ? partial.getSize() : (juce::int64) 0;
    return {juce::jmax ((juce::int64) 0, size - onDisk), true};
}

LeftToDownload leftOfContent (const ProductEntry& entry)
{
    return {entry.contentMissingBytes, entry.contentLoaded && entry.contentSizesKnown};
}

LeftToDownload leftOf (const HubModel& model, const juce::String& id, int kind)
{
    const auto* entry = model.findEntry (id);

    if (entry == nullptr)
        return {0, false};

    return kind == HubModel::contentKind ? leftOfContent (*entry) : leftOfInstaller (*entry);
}
} // namespace

bool pageLoading (const HubModel& model)
{
    return model.isRefreshing();
}

juce::String defaultPageSignature (const HubModel& model)
{
    std::vector<SignatureEntry> entries;
    entries.reserve (model.entries().size());

    for (const auto& entry : model.entries())
    {
        auto status = model.cardStatus (entry);
        status.progress = -1.0; // a download moving on is not a reason to rebuild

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

DownloadsCounts downloadsCounts (const HubModel& model)
{
    DownloadsCounts counts;
    counts.loading = pageLoading (model);
    counts.active = model.activeCount();
    counts.installersFolder = installersFolder().getFullPathName();

    for (const auto* entry : downloadableEntries (model))
    {
        ++counts.items;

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

    for (const auto& entry : model.entries())
        counts.installed += entry.installed ? 1 : 0;

    return counts;
}

FileRowFacts fileRowFacts (const HubModel& model, const ProductEntry& entry)
{
    const auto& id = entry.product.id;
    FileRowFacts facts;
    facts.plugin = isPlugin (entry.product);
    facts.downloading = model.activeKindFor (id) == HubModel::installerKind;
    facts.queued = queuedAs (model, id, HubModel::installerKind);
    facts.failed = model.failureFor (id).isNotEmpty();
    facts.installed = entry.installed;
    facts.updateAvailable = updateAvailable (entry);
    facts.usableAddress = hasUsableUrl (HubModel::downloadAddress (entry));
    facts.fileDownloaded = HubModel::installerDownloaded (entry);
    facts.partialFile = ! facts.fileDownloaded && HubModel::hasPartialInstaller (entry);
    facts.installerAvailability = ! facts.usableAddress ? 0 : (facts.fileDownloaded ? 2 : 1);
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

    if (facts.downloading)
        facts.statusLine = model.downloadStatusLine();

    return facts;
}

UpdateRowFacts updateRowFacts (const HubModel& model, const ProductEntry& entry)
{
    const auto& id = entry.product.id;
    UpdateRowFacts facts;
    facts.installedVersion = entry.installedVersion;
    facts.latestVersion = entry.product.latestVersion;
    facts.downloading = model.activeKindFor (id) == HubModel::installerKind;
    facts.queued = queuedAs (model, id, HubModel::installerKind);
    facts.progress = facts.downloading ? model.progress() : -1.0;
    facts.installerAvailability = model.installerAvailability (id);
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

        if (contentRuns)
            items.push_back ({juce::jmax ((juce::int64) 0, entry->contentMissingBytes - bar.bytesDone),
                              entry->contentSizesKnown});
        else if (bar.totalBytes > 0)
            items.push_back ({juce::jmax ((juce::int64) 0, bar.totalBytes - bar.bytesDone), true});
        else
            items.push_back ({0, false});
    }
    else if (model.pausedKind() != 0)
    {
        items.push_back (leftOf (model, model.pausedId(), model.pausedKind()));
    }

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

    const auto ids = updateAllDownloads (pending);
    juce::Logger::writeToLog ("[Updates] UPDATE ALL: " + (ids.isEmpty() ? juce::String ("nothing to queue")
                                                                        : ids.joinIntoString (", ")));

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
    return bankFolder (productId);
}
} // namespace hub
