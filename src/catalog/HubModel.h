#pragma once

#include "catalog/CatalogRefresh.h"
#include "catalog/HubStatus.h"
#include "catalog/InstallerStates.h"
#include "catalog/SavedQueue.h"
#include "core/DelayedCalls.h"
#include "downloads/ArtworkCache.h"
#include "downloads/ContentDownloader.h"
#include "downloads/Installers.h"
#include "service/AsyncCall.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace hub
{
/** Everything the signed-in hub knows about products: the entries of the catalog refresh, the
    subscription, the installed state, and the short notices the pages show. Pages read it through the
    queries and change it only through the operations; it tells them to redraw through its listeners.

    Lives as long as the main view; signIn starts a session, prepareSignOut and signOut end it. Create, use
    and destroy on the message thread. Refresh outcomes, idle ticks of the downloader and delayed notice
    clearing that arrive after the model was destroyed, or after the session they belong to ended, are
    dropped.
*/
class HubModel final : private juce::Timer
{
public:
    /** Told after any change a page may show; re-read what is needed. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Called on the message thread. */
        virtual void hubModelChanged() = 0;
    };

    struct Options
    {
        /** Where the catalog is cached between runs. */
        juce::File cacheFile = catalogCacheFile();

        /** The VST3 folders the installed scan looks through (asked at every scan). */
        std::function<juce::Array<juce::File>()> vst3Folders;

        /** Runs a callback on the message thread after a delay in milliseconds (notice clearing). Tests
            supply their own clock; by default a JUCE timer. */
        std::function<void (int delayMs, std::function<void()> callback)> schedule;

        /** Time limits of the downloader's requests. */
        ContentDownloader::Timeouts downloadTimeouts;

        /** Where product artwork is kept between runs. */
        juce::File artworkFolder = ArtworkPictures::cacheFolder();
    };

    /** Download kinds of the queue. */
    static constexpr int contentKind = 1;
    static constexpr int installerKind = 2;

    /** The install and uninstall watches look at the disk this often, this many times more after the
        first look. */
    static constexpr int watchStepMs = 1500;
    static constexpr int watchAttempts = 90;

    /** How long notices stay before they clear themselves. */
    static constexpr int noticeClearMs = 6000;
    static constexpr int uninstallNoticeClearMs = 4000;
    static constexpr int cacheNoticeClearMs = 2400;
    static constexpr int finishedClearMs = 1500;

    HubModel();
    explicit HubModel (Options options);
    ~HubModel();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Called on the message thread when the service refuses the session (the shell signs out). */
    std::function<void()> sessionRefused;

    //==============================================================================
    /** Starts a session: a new auth version, the account, no entries, no subscription, then a refresh.
        The queue the account left in its last session (see savedQueueFile) is taken up once the refresh
        has brought the catalog: the download that was running resumes from its partial file, the waiting
        ones wait in their order behind it, a paused one stays paused; downloads of products the catalog no
        longer has are logged and dropped. From then on every change of the queue is saved. */
    void signIn (const juce::String& email, const juce::String& token);

    /** Stops the running download (its partial file stays for a resume), forgets the paused one and drops
        the waiting ones; call before signOut. The account's saved queue keeps what it held, so that its
        next session takes the downloads up again. */
    void prepareSignOut();

    /** Ends the session; the entries stay until the next signIn. */
    void signOut();

    /** Starts a catalog refresh on a worker unless one is running. */
    void refresh();

    /** Reruns the installed scan of every entry and notifies. */
    void rescanInstalled();

    bool isRefreshing() const noexcept { return refreshing; }
    bool hasAskedAccount() const noexcept { return accountAsked; }
    int authVersion() const noexcept { return authVersionCounter.load(); }
    const juce::String& getEmail() const noexcept { return email; }

    //==============================================================================
    const std::vector<ProductEntry>& entries() const noexcept { return productEntries; }

    /** The first entry with the id; nullptr when there is none. The pointer lasts until the next change. */
    const ProductEntry* findEntry (const juce::String& id) const;

    /** The entries the account may use (free, included or owned), in catalog order. */
    std::vector<ProductEntry> myProducts() const;

    const SubscriptionInfo& subscription() const noexcept { return subscriptionInfo; }
    SubscriptionStatus subscriptionStatus() const;
    const juce::String& catalogMessage() const noexcept { return catalogText; }

    /** True when the last refresh got no catalog (no answer, an error, or no products): the entries are
        empty because nothing could be loaded, not because the account has nothing. */
    bool catalogFailed() const noexcept { return catalogLoadFailed; }

    /** Plugins with a newer published version than the installed one. */
    int updatesCount() const;

    //==============================================================================
    /** Opens the subscription page (OMBRIX_SUBSCRIBE_URL, else the maker's account page) in the browser.
        Returns false when the address is not usable or the desktop refused it. */
    bool openSubscribePage();

    /** Opens the product's store page when it has a usable one. */
    bool openPurchasePage (const juce::String& id);

    /** Opens an address from the catalog when it is usable (see hasUsableUrl). */
    bool openLink (const juce::String& address);

    //==============================================================================
    /** The download address of an entry: the installer for plugins, the package for everything else. */
    static juce::String downloadAddress (const ProductEntry& entry);

    CardStatus cardStatus (const ProductEntry& entry) const;
    DownloadBarState downloadBarState() const;

    /** "<label> <done>[ / <total>] · <speed> · <time> LEFT" of the running download. */
    juce::String downloadStatusLine() const;

    //==============================================================================
    // The download queue: one download at a time, the rest wait in order.

    /** Downloads the product's installer or package file into the Downloads folder. */
    void startInstallerDownload (const juce::String& id);

    /** Downloads the product's content files that are not complete on disk; asks the catalog again
        first when the content list is not known yet. */
    void startContentDownloads (const juce::String& id);

    /** Stops the running download, keeping its partial file for resume(). */
    void pause();

    /** Continues the paused download (behind the running one, when there is one). */
    void resume();

    /** Stops the running download and discards its partial file; with nothing running, discards the
        paused download's partial files. */
    void cancel();

    /** Takes a waiting product off the queue. */
    void removeFromQueue (const juce::String& id);

    bool isDownloading() const;
    int activeKindFor (const juce::String& id) const;
    bool isQueued (const juce::String& id) const;
    juce::String failureFor (const juce::String& id) const;
    int activeCount() const;

    /** bytesDone / totalBytes of the running file, 0..1; -1 when the total is unknown. */
    double progress() const;

    const juce::String& activeId() const noexcept { return activeProductId; }
    int pausedKind() const noexcept { return pausedDownloadKind; }
    const juce::String& pausedId() const noexcept { return pausedProductId; }
    juce::StringArray queuedIds() const;

    /** The waiting downloads, oldest first: product id and kind. */
    const std::vector<std::pair<juce::String, int>>& queuedDownloads() const noexcept { return queue; }
    const juce::String& failedId() const noexcept { return failedProductId; }

    /** How many downloads of the last session were taken up and are still on their way; 0 once the first of
        them ended. */
    int resumingCount() const noexcept { return resumedCount; }

    /** The queue as it is saved: what runs, what is paused and what waits. */
    SavedQueue savedQueue() const;

    /** Limits the speed of downloads to bytesPerSecond (0: no limit), the running one included. */
    void setDownloadSpeedLimit (juce::int64 bytesPerSecond);
    juce::int64 downloadSpeedLimit() const noexcept { return speedLimit; }
    const juce::String& failedMessage() const noexcept { return failedText; }

    //==============================================================================
    // Installers and uninstallers.

    /** The Downloads folder: the Shell Folders value of the platform registry when it is an absolute
        path, else "Downloads" in the home folder. */
    static juce::File downloadsFolder();

    /** Where the product's installer or package file is (or will be) saved; an empty File when the
        Downloads folder is no absolute path. */
    static juce::File installerFile (const ProductEntry& entry);

    /** The address is usable and the file on disk can stand for the published installer as far as can be
        told without reading it (quickInstallerCheck): opening it checks the published digest. */
    static bool installerDownloaded (const ProductEntry& entry);
    static bool hasPartialInstaller (const ProductEntry& entry);
    static juce::String installerBadge (const ProductEntry& entry);

    /** 0 no entry or no usable address, 2 the file is downloaded, else 1. */
    InstallerAvailability installerAvailability (const juce::String& id) const;

    /** Downloads the installer, or opens it when it is already downloaded. */
    void install (const juce::String& id);

    /** Starts the downloaded installer and watches the disk until the product appears or changes. A file
        that cannot stand for the published installer (installerCheck) is never started: it is set aside
        and a fresh copy is downloaded. */
    void openInstaller (const juce::String& id);

    /** How the product can be uninstalled; none for anything but an installed plugin. */
    UninstallMode uninstallMode (const juce::String& id) const;

    /** Starts the registered uninstaller and watches the disk until the product is gone. */
    void uninstall (const juce::String& id);

    void openInstallFolder (const juce::String& id);
    void showInstaller (const juce::String& id);
    void openDownloadsFolder();

    const juce::String& installingId() const noexcept { return installingProductId; }
    const juce::String& uninstallingId() const noexcept { return uninstallingProductId; }

    //==============================================================================
    /** The one-line notice; with autoClear it clears itself after noticeClearMs unless replaced. A notice
        about one product names it (productId), so that a page showing one product at a time shows it only
        beside that product. */
    void setNotice (const juce::String& text, bool autoClear, const juce::String& productId = {});
    void setUninstallNotice (const juce::String& text, bool autoClear, const juce::String& productId = {});
    void setCacheNotice (const juce::String& text);

    /** Shows the name of the product whose download just finished, briefly. */
    void flashFinished (const juce::String& id);

    /** The product artwork of every page; pictures arriving tell its broadcaster, not the listeners,
        so that a page repaints without being rebuilt. */
    ArtworkCache& artwork() noexcept { return *artworkCache; }

    /** Deletes the cached artwork and shows "ARTWORK CACHE CLEARED" (with the count of files when
        there were any) as the cache notice. Returns the number of files deleted. */
    int clearArtworkCache();

    const juce::String& notice() const noexcept { return noticeText.text; }
    const juce::String& uninstallNotice() const noexcept { return uninstallNoticeText.text; }
    const juce::String& cacheNotice() const noexcept { return cacheNoticeText.text; }
    const juce::String& finishedLabel() const noexcept { return finishedText.text; }
    int noticeGeneration() const noexcept { return noticeText.generation; }

    /** The product the notice (or the uninstall notice) is about; empty when it is about none. */
    const juce::String& noticeProductId() const noexcept { return noticeText.productId; }
    const juce::String& uninstallNoticeProductId() const noexcept { return uninstallNoticeText.productId; }

private:
    struct Notice
    {
        juce::String text;
        int generation = 0;
        juce::String productId;
    };

    void notify();
    void setTimedNotice (Notice HubModel::*notice, const juce::String& text, int clearAfterMs,
                         const juce::String& productId = {});
    int nextAuthVersion (const char* reason);
    juce::Array<juce::File> vst3Folders() const;
    CardFacts cardFactsFor (const ProductEntry& entry) const;

    ProductEntry* findMutableEntry (const juce::String& id);
    ProductEntry* findLastEntry (const juce::String& id);
    void recomputeAllContent();

    void timerCallback() override;
    void downloaderWentIdle();
    bool admit (const juce::String& id, int kind);
    void startNext();
    void forgetPauseOf (const juce::String& id);
    void onFileFinished (const juce::String& productId, const juce::String& itemId);
    void onBatchFailed (const juce::String& message);
    void onBatchFinished();
    void deletePausedPartials();
    void saveQueueIfChanged();
    void takeUpSavedQueue();

    struct InstallWatch
    {
        juce::String id;
        int attemptsLeft = 0;
        bool wasInstalled = false;
        juce::String versionBefore;
        bool pending = false;
    };

    /** The version an installer download is fetching, recorded beside the file when it is in place. */
    struct InstallerRecord
    {
        juce::String productId, version;
    };

    bool setAsideInstaller (const juce::String& id, const juce::File& file, InstallerMismatch mismatch);
    void recordInstallerDownloaded (const ProductEntry& entry);
    void scheduleInstallStep (InstallWatch watch);
    void installWatchStep (InstallWatch watch);
    void scheduleUninstallStep (const juce::String& id, int attemptsLeft);
    void uninstallWatchStep (const juce::String& id, int attemptsLeft);

    void applyBootEntries (int forAuthVersion, std::vector<ProductEntry> boot);
    void applyRefreshResult (int forAuthVersion, CatalogResult result);

    DelayedCalls delayedCalls;
    Options options;
    juce::ListenerList<Listener> listeners;

    juce::String email, token;
    std::atomic<int> authVersionCounter{0};
    std::vector<ProductEntry> productEntries;
    bool refreshing = false;
    bool accountAsked = false;
    SubscriptionInfo subscriptionInfo;
    juce::String catalogText;
    bool catalogLoadFailed = false;

    Notice noticeText, uninstallNoticeText, cacheNoticeText, finishedText;

    std::unique_ptr<ContentDownloader> downloader;
    std::unique_ptr<ArtworkCache> artworkCache;
    int activeDownloadKind = 0;
    juce::String activeProductId;
    int pausedDownloadKind = 0;
    juce::String pausedProductId;
    std::vector<std::pair<juce::String, int>> queue; // product id and kind, oldest first
    juce::String failedProductId, failedText;
    juce::String installingProductId, uninstallingProductId;
    std::optional<InstallerRecord> installerVersionToRecord;

    // The account's saved queue: read at sign-in and taken up when the catalog is known; until then the
    // file is left as it was, so a session that ends before the catalog arrives loses none of it.
    juce::File queueFile;
    std::optional<SavedQueue> queueToTakeUp;
    bool queueSaving = false, queueSavePending = false;
    juce::String lastSavedQueueText;
    int resumedCount = 0;
    juce::int64 speedLimit = 0;

    AliveFlag alive;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HubModel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubModel)
};
} // namespace hub
