#include "catalog/HubModel.h"

#include "catalog/DownloadSpeedLimit.h"
#include "catalog/InstalledProducts.h"
#include "core/HubConfig.h"
#include "core/HubHelpers.h"
#include "downloads/ContentFiles.h"
#include "platform/Platform.h"
#include "platform/PluginFolders.h"

namespace hub
{
namespace
{
HubModel::Options withDefaults (HubModel::Options options)
{
    if (options.vst3Folders == nullptr)
        options.vst3Folders = [] { return platform::vst3Folders(); };

    return options;
}

bool openInBrowser (const juce::String& address)
{
    if (! hasUsableUrl (address))
        return false;

    auto launcher = platform::services().launcher;
    return launcher != nullptr && launcher->openUrl (address.trim());
}
} // namespace

HubModel::HubModel()
    : HubModel (Options())
{
}

HubModel::HubModel (Options opts)
    : options (withDefaults (std::move (opts)))
    , downloader (std::make_unique<ContentDownloader> (options.downloadTimeouts))
    , artworkCache (std::make_unique<ArtworkCache> (options.artworkFolder))
{
    // Delayed steps (clearing a notice, watching an installer) wait in the model's own list, so the ones
    // still waiting go with the model.
    if (options.schedule == nullptr)
        options.schedule = [calls = &delayedCalls] (int delayMs, std::function<void()> callback)
        { calls->schedule (delayMs, std::move (callback)); };

    // The downloader delivers its events on the message thread and never after its own destruction,
    // which happens in this destructor.
    downloader->setCallbacks ([this] (const juce::String& productId, const juce::String& itemId)
                              { onFileFinished (productId, itemId); },
                              [this] (const juce::String& message) { onBatchFailed (message); },
                              [this] { onBatchFinished(); });

    speedLimit = storedDownloadSpeedLimit();
    downloader->setSpeedLimit (speedLimit);
}

HubModel::~HubModel()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer();
    masterReference.clear();
    downloader.reset();
    artworkCache.reset();
}

void HubModel::addListener (Listener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (listener != nullptr)
        listeners.add (listener);
}

void HubModel::removeListener (Listener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD

    listeners.remove (listener);
}

void HubModel::notify()
{
    // The queue is saved right after the change that is being told, not inside it: a burst of changes
    // (a start and the ones queued behind it) costs one durable write, and the caller's next step does not
    // wait for the disk.
    if (queueSaving && ! queueSavePending)
    {
        queueSavePending = true;
        juce::MessageManager::callAsync (
            [weak = juce::WeakReference<HubModel> (this)]
            {
                if (auto* model = weak.get())
                {
                    model->queueSavePending = false;
                    model->saveQueueIfChanged();
                }
            });
    }

    // ListenerList lets a listener remove itself or another while being told: one removed is not called.
    // GCC 12 takes the list's record of its running iteration for a dangling pointer; the record is
    // unlinked before the iteration ends.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
    listeners.call ([] (Listener& listener) { listener.hubModelChanged(); });
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

int HubModel::nextAuthVersion (const char* reason)
{
    const auto version = ++authVersionCounter;
    juce::Logger::writeToLog ("[Session] auth state version " + juce::String (version) + " (" + reason + ")");
    return version;
}

juce::Array<juce::File> HubModel::vst3Folders() const
{
    return options.vst3Folders();
}

//==============================================================================
void HubModel::signIn (const juce::String& newEmail, const juce::String& newToken)
{
    JUCE_ASSERT_MESSAGE_THREAD
    nextAuthVersion ("sign in");
    email = newEmail;
    token = newToken;
    productEntries.clear();
    subscriptionInfo = {};
    catalogText = {};
    catalogLoadFailed = false;
    accountAsked = false;

    // A refresh of an earlier session may still be running; its result carries that session's auth
    // version and is dropped, so it must not hold this session's refresh back.
    refreshing = false;

    // The queue this account left is read now and taken up when the catalog says which of its products
    // still exist; an empty one has nothing to wait for, so changes are saved at once.
    queueFile = savedQueueFile (HubConfig::supportFolder(), newEmail);
    auto reading = readSavedQueue (queueFile);

    for (const auto& reason : reading.dropped)
        juce::Logger::writeToLog ("[Queue] saved queue: " + reason);

    queueToTakeUp.reset();
    queueSaving = reading.queue.isEmpty();
    resumedCount = 0;

    // A file with a damaged tail is written again once the queue changes; a sound one only then.
    lastSavedQueueText = reading.dropped.isEmpty() ? hub::savedQueueText (reading.queue) : juce::String();

    if (! reading.queue.isEmpty())
        queueToTakeUp = std::move (reading.queue);

    notify();
    refresh();
}

void HubModel::prepareSignOut()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // What the account had queued stays in its file for its next session; stopping the transfer below is
    // the end of this session, not a change the person asked for.
    queueSaving = false;
    queueToTakeUp.reset();
    resumedCount = 0;

    if (downloader->snapshot().busy)
        juce::Logger::writeToLog (
            "[Content] sign-out while downloading - cancelling (the .part stays for a resume)");

    downloader->requestStop (false);
    stopTimer();
    activeDownloadKind = 0;
    pausedDownloadKind = 0;

    // What waits was asked for by this account: the queue must not move on into the next one's session.
    if (! queue.empty())
        juce::Logger::writeToLog ("[Queue] sign-out - " + juce::String ((int) queue.size()) +
                                  " waiting download(s) dropped");

    queue.clear();
    notify();
}

void HubModel::signOut()
{
    JUCE_ASSERT_MESSAGE_THREAD
    nextAuthVersion ("sign out");
    token = {};
    refreshing = false;
}

void HubModel::refresh()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (refreshing)
        return;

    refreshing = true;

    RefreshRequest request;
    request.email = email;
    request.token = token;
    request.bootFromCache = ! accountAsked && productEntries.empty();
    request.cacheFile = options.cacheFile;
    request.vst3Folders = vst3Folders();

    const auto forAuthVersion = authVersion();
    notify();

    auto weak = juce::WeakReference<HubModel> (this);
    auto liveness = alive.handle();

    const auto deliverBoot = [liveness, weak, forAuthVersion] (std::vector<ProductEntry> boot)
    {
        juce::MessageManager::callAsync (
            [liveness, weak, forAuthVersion, boot = std::move (boot)]() mutable
            {
                if (liveness.lock() != nullptr)
                    if (auto* model = weak.get())
                        model->applyBootEntries (forAuthVersion, std::move (boot));
            });
    };

    const auto started = runThenDeliver<CatalogResult> (
        liveness, [request, deliverBoot] { return runCatalogRefresh (request, deliverBoot); },
        [this, forAuthVersion] (CatalogResult result)
        { applyRefreshResult (forAuthVersion, std::move (result)); });

    if (! started)
    {
        refreshing = false;
        notify();
    }
}

void HubModel::applyBootEntries (int forAuthVersion, std::vector<ProductEntry> boot)
{
    if (forAuthVersion != authVersion() || accountAsked || ! productEntries.empty() || boot.empty())
        return;

    productEntries = std::move (boot);
    juce::Logger::writeToLog ("[Catalog] boot drew " + juce::String ((int) productEntries.size()) +
                              " card(s) from the cache; the account has not been asked yet");
    notify();
}

void HubModel::applyRefreshResult (int forAuthVersion, CatalogResult result)
{
    // A result of a session that has ended belongs to another account.
    if (forAuthVersion != authVersion())
        return;

    refreshing = false;

    if (result.unauthorized)
    {
        juce::Logger::writeToLog ("[Session] server refused the stored session (401) - signing out");
        notify();

        if (sessionRefused != nullptr)
            sessionRefused();

        return;
    }

    accountAsked = true;
    productEntries = std::move (result.entries);
    subscriptionInfo = result.subscription;
    catalogText = result.message;
    catalogLoadFailed = ! result.catalogOk;

    // Without a catalog nothing tells a product gone from one not loaded: the saved queue waits for the
    // next refresh that brings one.
    if (queueToTakeUp.has_value() && result.catalogOk)
        takeUpSavedQueue();

    notify();
}

void HubModel::rescanInstalled()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto folders = vst3Folders();

    for (auto& entry : productEntries)
        scanEntry (entry, folders);

    recomputeAllContent();
    notify();
}

//==============================================================================
const ProductEntry* HubModel::findEntry (const juce::String& id) const
{
    for (const auto& entry : productEntries)
        if (entry.product.id == id)
            return &entry;

    return nullptr;
}

ProductEntry* HubModel::findMutableEntry (const juce::String& id)
{
    for (auto& entry : productEntries)
        if (entry.product.id == id)
            return &entry;

    return nullptr;
}

ProductEntry* HubModel::findLastEntry (const juce::String& id)
{
    for (auto it = productEntries.rbegin(); it != productEntries.rend(); ++it)
        if (it->product.id == id)
            return &*it;

    return nullptr;
}

void HubModel::recomputeAllContent()
{
    for (auto& entry : productEntries)
        if (entry.hasContent)
            recomputeContent (entry);
}

std::vector<ProductEntry> HubModel::myProducts() const
{
    std::vector<ProductEntry> mine;

    for (const auto& entry : productEntries)
        if (entry.grantsAccess())
            mine.push_back (entry);

    return mine;
}

SubscriptionStatus HubModel::subscriptionStatus() const
{
    return subscriptionStatusOf (subscriptionInfo);
}

int HubModel::updatesCount() const
{
    int count = 0;

    for (const auto& entry : productEntries)
        if (isPlugin (entry.product) &&
            isUpdateAvailable (entry.installed, entry.installedVersion, entry.product.latestVersion))
            ++count;

    return count;
}

bool HubModel::openSubscribePage()
{
    JUCE_ASSERT_MESSAGE_THREAD

    return openInBrowser (HubConfig::subscribeUrl());
}

bool HubModel::openPurchasePage (const juce::String& id)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto* entry = findEntry (id);
    return entry != nullptr && openInBrowser (entry->product.purchaseURL);
}

bool HubModel::openLink (const juce::String& address)
{
    JUCE_ASSERT_MESSAGE_THREAD

    return openInBrowser (address);
}

//==============================================================================
juce::String HubModel::downloadAddress (const ProductEntry& entry)
{
    return isPlugin (entry.product) ? entry.product.windowsInstallerURL : entry.product.downloadURL;
}

CardFacts HubModel::cardFactsFor (const ProductEntry& entry) const
{
    const auto& id = entry.product.id;
    CardFacts facts;
    facts.activeKind = activeKindFor (id);
    facts.progress = facts.activeKind != 0 ? progress() : -1.0;
    facts.queued = isQueued (id);
    facts.partialInstaller = hasPartialInstaller (entry);
    facts.installerDownloaded = installerDownloaded (entry);
    facts.failure = failureFor (id);
    facts.uninstalling = uninstallingProductId.isNotEmpty() && uninstallingProductId == id;
    return facts;
}

CardStatus HubModel::cardStatus (const ProductEntry& entry) const
{
    return cardStatusFor (entry, cardFactsFor (entry));
}

DownloadBarState HubModel::downloadBarState() const
{
    const auto status = downloader->snapshot();
    DownloadBarState state;
    state.busy = status.busy;
    state.paused = ! status.busy && pausedDownloadKind != 0;

    const auto& id = state.busy ? activeProductId : pausedProductId;
    const auto kind = state.busy ? activeDownloadKind : pausedDownloadKind;
    const auto* entry = findEntry (id);

    if (state.busy || state.paused)
    {
        state.name = entry != nullptr ? entry->product.name : id;
        state.kindLabel = downloadKindLabel (kind, entry);
    }

    // A paused download's transfer figures stay in the downloader until the next one starts, so the bar
    // can say how far it got.
    if (state.busy || (state.paused && status.currentProductId == pausedProductId))
    {
        state.bytesDone = status.bytesDone;
        state.totalBytes = status.totalBytes;
        state.speed = status.speed;
        state.secondsLeft = status.secondsLeft;
        state.filesDone = status.filesDone;
        state.filesTotal = status.filesTotal;
        state.waitingForOtherProgram = state.busy && status.waitingForOtherProgram;
    }

    state.failedMessage = failedText;

    if (failedProductId.isNotEmpty())
    {
        const auto* failed = findEntry (failedProductId);
        state.failedName = failed != nullptr ? failed->product.name : failedProductId;
    }

    state.finishedLabel = finishedText.text;
    state.queueLength = (int) queue.size();
    state.resumingCount = resumedCount;
    state.speedLimit = speedLimit;
    return state;
}

juce::String HubModel::downloadStatusLine() const
{
    const auto status = downloader->snapshot();
    return hub::downloadStatusLine (status.currentLabel, status.bytesDone, status.totalBytes, status.speed,
                                    status.secondsLeft);
}

//==============================================================================
void HubModel::setTimedNotice (Notice HubModel::*which, const juce::String& text, int clearAfterMs,
                               const juce::String& productId)
{
    auto& notice = this->*which;
    notice.text = text;
    notice.productId = productId;
    const auto generation = ++notice.generation;
    notify();

    if (clearAfterMs <= 0)
        return;

    options.schedule (clearAfterMs,
                      [weak = juce::WeakReference<HubModel> (this), which, generation]
                      {
                          auto* model = weak.get();

                          if (model == nullptr || (model->*which).generation != generation)
                              return;

                          (model->*which).text = {};
                          (model->*which).productId = {};
                          model->notify();
                      });
}

void HubModel::setNotice (const juce::String& text, bool autoClear, const juce::String& productId)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setTimedNotice (&HubModel::noticeText, text, autoClear ? noticeClearMs : 0, productId);
}

void HubModel::setUninstallNotice (const juce::String& text, bool autoClear, const juce::String& productId)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setTimedNotice (&HubModel::uninstallNoticeText, text, autoClear ? uninstallNoticeClearMs : 0, productId);
}

void HubModel::setCacheNotice (const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setTimedNotice (&HubModel::cacheNoticeText, text, cacheNoticeClearMs);
}

int HubModel::clearArtworkCache()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto deleted = artworkCache->clear();
    setCacheNotice (juce::String ("ARTWORK CACHE CLEARED") +
                    (deleted > 0 ? " (" + juce::String (deleted) + " FILES)" : juce::String()));
    return deleted;
}

void HubModel::flashFinished (const juce::String& id)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto* entry = findEntry (id);
    setTimedNotice (&HubModel::finishedText, entry != nullptr ? entry->product.name : id, finishedClearMs);
}
} // namespace hub
