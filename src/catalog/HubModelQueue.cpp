// The hub model's download queue: one download at a time, the rest waiting in order.

#include "catalog/HubModel.h"

#include "core/FolderJoin.h"
#include "core/HubHelpers.h"
#include "core/LogRedaction.h"
#include "downloads/ContentFiles.h"

namespace hub
{
namespace
{
constexpr int pollIntervalMs = 100;

void log (const juce::String& line)
{
    logRedacted (line);
}
} // namespace

bool HubModel::isDownloading() const
{
    return downloader->snapshot().busy;
}

int HubModel::activeKindFor (const juce::String& id) const
{
    return activeDownloadKind != 0 && id == activeProductId && isDownloading() ? activeDownloadKind : 0;
}

bool HubModel::isQueued (const juce::String& id) const
{
    return std::any_of (queue.begin(), queue.end(), [&id] (const auto& item) { return item.first == id; });
}

juce::String HubModel::failureFor (const juce::String& id) const
{
    return failedProductId == id ? failedText : juce::String();
}

int HubModel::activeCount() const
{
    return (isDownloading() ? 1 : 0) + (int) queue.size();
}

double HubModel::progress() const
{
    const auto status = downloader->snapshot();

    if (status.totalBytes <= 0)
        return -1.0;

    return juce::jlimit (0.0, 1.0, (double) status.bytesDone / (double) status.totalBytes);
}

juce::StringArray HubModel::queuedIds() const
{
    juce::StringArray ids;

    for (const auto& item : queue)
        ids.add (item.first);

    return ids;
}

//==============================================================================
bool HubModel::admit (const juce::String& id, int kind)
{
    if (! isDownloading())
        return true;

    if (id == activeProductId)
    {
        log ("[Queue] " + id + " is already downloading - ignored");
    }
    else if (isQueued (id))
    {
        log ("[Queue] " + id + " is already queued - ignored");
    }
    else
    {
        queue.emplace_back (id, kind);
        log ("[Queue] " + id + " queued behind " + activeProductId + " (" +
             juce::String ((int) queue.size()) + " waiting)");
        notify();
    }

    return false;
}

void HubModel::startInstallerDownload (const juce::String& id)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! admit (id, installerKind))
        return;

    const auto* entry = findEntry (id);

    if (entry == nullptr || ! hasUsableUrl (downloadAddress (*entry)))
        return;

    const auto file = installerFile (*entry);

    if (file == juce::File())
    {
        log ("[Download] " + id + ": the Downloads folder is no absolute path - not downloaded");
        return;
    }

    // A file under the installer's name that cannot stand for the published one would be taken for the
    // finished download (or be replaced unseen): it is set aside first, and a download that cannot make
    // room does not start.
    if (file.existsAsFile())
    {
        const auto mismatch = installerCheck (file, publishedInstallerOf (entry->product));

        if (mismatch != InstallerMismatch::none && ! setAsideInstaller (id, file, mismatch))
            return;
    }

    DownloadJob job;
    job.productId = id;
    job.itemId = "package";
    job.label = entry->product.name.toUpperCase();
    job.targetDir = file.getParentDirectory();
    job.fileName = file.getFileName();
    job.url = downloadAddress (*entry).trim();

    // The file is code the user will run: when the store publishes its digest and size, the download
    // is verified against them before it is moved into place.
    job.sha256 = entry->product.installerSha256;
    job.sizeBytes = entry->product.installerSizeBytes;

    forgetPauseOf (id);
    activeDownloadKind = installerKind;
    activeProductId = id;
    installerVersionToRecord = InstallerRecord{id, entry->product.latestVersion};
    log ("[Download] " + id + " -> " + file.getFullPathName());

    downloader->start ({job});
    startTimer (pollIntervalMs);
    notify();
}

void HubModel::startContentDownloads (const juce::String& id)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! admit (id, contentKind))
        return;

    auto* entry = findLastEntry (id);

    if (entry == nullptr || ! entry->hasContent)
        return;

    if (! entry->contentLoaded)
    {
        refresh();
        return;
    }

    auto missing = missingItems (*entry);

    if (missing.empty())
    {
        recomputeContent (*entry);
        notify();
        return;
    }

    recomputeContent (*entry);
    forgetPauseOf (id);
    activeDownloadKind = contentKind;
    activeProductId = id;
    log ("[Content] " + id + ": starting " + juce::String ((int) missing.size()) + " download(s), " +
         formatStatusSize (entry->contentMissingBytes));

    downloader->start (std::move (missing));
    startTimer (pollIntervalMs);
    notify();
}

void HubModel::forgetPauseOf (const juce::String& id)
{
    // Only a start or the end of the paused product itself ends its pause: the queue moving on to the
    // next product while one is paused must leave that one resumable.
    if (id == pausedProductId)
        pausedDownloadKind = 0;
}

void HubModel::startNext()
{
    while (! queue.empty())
    {
        const auto [id, kind] = queue.front();
        queue.erase (queue.begin());
        log ("[Queue] starting " + id + " from the queue (" + juce::String ((int) queue.size()) +
             " still waiting)");

        if (kind == contentKind)
            startContentDownloads (id);
        else
            startInstallerDownload (id);

        if (isDownloading())
            return;

        log ("[Queue] " + id + " had nothing to download - moving on");
    }
}

void HubModel::timerCallback()
{
    notify();

    if (isDownloading())
        return;

    stopTimer();

    // The thread posts its last event before it reads as idle; handling the idle state behind that event
    // lets batchFinished and batchFailed see the download they belong to, not the next one. A sign-out in
    // between ends the session the idle state belongs to: the queue then stays still.
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<HubModel> (this), session = authVersion()]
        {
            if (auto* model = weak.get(); model != nullptr && model->authVersion() == session)
                model->downloaderWentIdle();
        });
}

void HubModel::downloaderWentIdle()
{
    if (isDownloading())
        return;

    activeDownloadKind = 0;
    resumedCount = 0;
    recomputeAllContent();
    startNext();
    notify();
}

void HubModel::pause()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! isDownloading())
        return;

    pausedProductId = activeProductId;
    pausedDownloadKind = activeDownloadKind;
    resumedCount = 0;
    log ("[Download] paused " + pausedProductId + " (the .part stays on disk for a resume)");
    downloader->requestStop (false);
    notify();
}

void HubModel::resume()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (pausedDownloadKind == 0)
        return;

    const auto id = pausedProductId;
    const auto kind = pausedDownloadKind;

    if (isDownloading())
    {
        pausedDownloadKind = 0;
        admit (id, kind);
        notify();
        return;
    }

    log ("[Download] resuming " + id + " from the .part on disk");
    pausedDownloadKind = 0;

    if (kind == contentKind)
        startContentDownloads (id);
    else
        startInstallerDownload (id);

    notify();
}

void HubModel::deletePausedPartials()
{
    const auto* entry = findEntry (pausedProductId);

    if (entry == nullptr)
        return;

    if (pausedDownloadKind == installerKind)
    {
        const auto partial = partialInstallerOf (installerFile (*entry));

        if (partial.existsAsFile())
        {
            const auto deleted = partial.deleteFile();
            fileInside (partial.getParentDirectory(), partial.getFileName() + ".validator").deleteFile();
            log (juce::String ("[Download] cancelled - partial file ") +
                 (deleted ? "deleted" : "could NOT be deleted"));
        }

        return;
    }

    for (const auto& item : entry->contentItems)
    {
        if (! isPlainFileName (item.fileName))
            continue;

        const auto partial = partialFileOf (item);

        if (partial.existsAsFile())
        {
            const auto deleted = partial.deleteFile();
            validatorFileOf (item).deleteFile();
            log ("[Content] cancelled - partial " + item.fileName + " " +
                 (deleted ? "deleted" : "could NOT be deleted"));
        }
    }
}

void HubModel::cancel()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto busy = isDownloading();
    const auto id = busy ? activeProductId : pausedProductId;

    if (! busy && pausedDownloadKind != 0)
        deletePausedPartials();

    pausedDownloadKind = 0;
    resumedCount = 0;
    log ("[Download] cancelled " + (id.isEmpty() ? juce::String ("<none>") : id) +
         " (the partial file is discarded)");
    downloader->requestStop (true);

    if (! busy)
        startNext();

    notify();
}

void HubModel::removeFromQueue (const juce::String& id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto it =
        std::find_if (queue.begin(), queue.end(), [&id] (const auto& item) { return item.first == id; });

    if (it == queue.end())
        return;

    queue.erase (it);
    log ("[Queue] " + id + " removed from the queue by the user");
    notify();
}

//==============================================================================
SavedQueue HubModel::savedQueue() const
{
    SavedQueue saved;
    const auto pausing = pausedDownloadKind != 0 && pausedProductId == activeProductId;

    // A download stopping for a pause is the paused one; one stopping for a cancel or a failure (the
    // downloader no longer busy) is no longer wanted.
    if (activeDownloadKind != 0 && activeProductId.isNotEmpty() && isDownloading() && ! pausing)
        saved.running = SavedDownload{activeProductId, activeDownloadKind};

    // A paused product asked for again waits in the queue: that wish replaces its pause.
    if (pausedDownloadKind != 0 && pausedProductId.isNotEmpty() && ! isQueued (pausedProductId))
        saved.paused = SavedDownload{pausedProductId, pausedDownloadKind};

    for (const auto& [id, kind] : queue)
        if (! (saved.running.has_value() && saved.running->productId == id))
            saved.waiting.push_back ({id, kind});

    return saved;
}

void HubModel::saveQueueIfChanged()
{
    if (! queueSaving || queueFile == juce::File())
        return;

    const auto saved = savedQueue();
    const auto text = savedQueueText (saved);

    if (text == lastSavedQueueText)
        return;

    // A failed write is not tried again at every tick: the next change tries again.
    lastSavedQueueText = text;

    if (! writeSavedQueue (queueFile, saved))
        log ("[Queue] the queue could not be saved to " + queueFile.getFullPathName());
}

void HubModel::takeUpSavedQueue()
{
    auto saved = std::move (*queueToTakeUp);
    queueToTakeUp.reset();
    queueSaving = true;

    const auto stillOffered = [this] (const SavedDownload& download)
    {
        // A product still in the catalog may be fetched as before (trials included); its own start checks
        // the rest, as for a download the person asks for.
        if (findEntry (download.productId) != nullptr)
            return true;

        log ("[Queue] saved queue: " + download.productId + " is no longer in the catalog - dropped");
        return false;
    };

    std::vector<SavedDownload> toRun;

    if (saved.running.has_value() && stillOffered (*saved.running))
        toRun.push_back (*saved.running);

    for (const auto& download : saved.waiting)
        if (stillOffered (download))
            toRun.push_back (download);

    if (saved.paused.has_value() && stillOffered (*saved.paused) && pausedDownloadKind == 0)
    {
        pausedProductId = saved.paused->productId;
        pausedDownloadKind = saved.paused->kind;
        log ("[Queue] " + pausedProductId + " stays paused from the last session");
    }

    if (toRun.empty())
        return;

    log ("[Queue] resuming " + juce::String ((int) toRun.size()) + " download(s) from the last session");

    // Each start queues itself behind whatever already runs, so the order holds; one with nothing left to
    // fetch lets the next one start.
    for (const auto& download : toRun)
    {
        if (download.kind == contentKind)
            startContentDownloads (download.productId);
        else
            startInstallerDownload (download.productId);
    }

    resumedCount = 0;

    for (const auto& download : toRun)
        if ((isDownloading() && download.productId == activeProductId) || isQueued (download.productId))
            ++resumedCount;
}

void HubModel::setDownloadSpeedLimit (juce::int64 bytesPerSecond)
{
    JUCE_ASSERT_MESSAGE_THREAD
    speedLimit = juce::jmax ((juce::int64) 0, bytesPerSecond);
    downloader->setSpeedLimit (speedLimit);
    log ("[Download] speed limit " +
         (speedLimit > 0 ? juce::String (speedLimit) + " bytes/s" : juce::String ("off")));
    notify();
}

//==============================================================================
void HubModel::onFileFinished (const juce::String& productId, const juce::String& itemId)
{
    log ("[Content] " + productId + "/" + itemId + " ready");
    recomputeAllContent();
    notify();
}

void HubModel::onBatchFailed (const juce::String& message)
{
    failedProductId = downloader->snapshot().currentProductId;
    failedText = message;
    activeDownloadKind = 0;
    recomputeAllContent();
    notify();
}

void HubModel::onBatchFinished()
{
    const auto id = activeProductId;
    const auto kind = activeDownloadKind;
    activeDownloadKind = 0;
    forgetPauseOf (id);
    recomputeAllContent();

    // The product's own download went through: its earlier failure no longer describes it.
    if (id.isNotEmpty() && id == failedProductId)
    {
        failedProductId = {};
        failedText = {};
    }

    if (id.isNotEmpty())
    {
        flashFinished (id);

        const auto* entry = findEntry (id);

        if (kind == installerKind && entry != nullptr)
            recordInstallerDownloaded (*entry);

        if (kind == installerKind && entry != nullptr && isPlugin (entry->product) &&
            installerDownloaded (*entry))
            setNotice (entry->product.name.toUpperCase() +
                           juce::String (juce::CharPointer_UTF8 (
                               " INSTALLER DOWNLOADED \xc2\xb7 PRESS OPEN INSTALLER TO INSTALL IT")),
                       true, id);
    }

    notify();
}
} // namespace hub
