#pragma once

#include "samples/PackRequests.h"
#include "service/AsyncCall.h"

#include <functional>
#include <map>
#include <set>

namespace hub::samples
{
/** What the samples catalogue needs from the signed-in account, wired by the owner (the hub model supplies
    both once it exists; tests supply stand-ins). Both are called on the message thread. */
struct SamplesAccount
{
    /** The session token; empty when signed out. */
    std::function<juce::String()> sessionToken;

    /** True when the hub model's record of the product has any of its ownership flags set. */
    std::function<bool (const juce::String& productId)> ownsProduct;
};

/** Whether a pack's whole archive lies on this computer (a ".zip" in its library folder). Message thread. */
using LocalArchiveQuery = std::function<bool (const juce::String& packId)>;

class SampleService;

/** What the fetch layer needs to ask for a pack's archive. */
struct PackAccess
{
    juce::String downloadEndpoint; ///< the pack's path or absolute address; empty for an unknown pack
    juce::String sessionToken;
};

/** The samples catalogue: the public pack directory, each pack's rows (from its own paged list, or until
    then from the directory), and the account's pack download ledger, with the loading state of each.

    Everything is read and changed on the message thread; each request runs on a worker of its own and its
    outcome is applied on the message thread, or dropped when the model is gone by then. Every change
    increments changeCount and then tells every listener once.
*/
class SamplesModel final
{
public:
    /** Told after every change, on the message thread. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void samplesModelChanged() = 0;
    };

    enum LoadState
    {
        notLoaded = 0,
        loaded = 1,
        failed = 2
    };

    /** The words packStatus gives, by value. */
    enum PackStatus
    {
        statusLoading = 0,
        statusInStore = 1,
        statusDownloaded = 2,
        statusRedownload = 3,
        statusNotDownloaded = 4
    };

    /** `account` gives the token and ownership; `localArchive` says whether a pack's archive is on this
        computer (the sample library's rule when not given). */
    explicit SamplesModel (SamplesAccount account, LocalArchiveQuery localArchive = {});
    ~SamplesModel();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    //==============================================================================
    /** Loads the directory and then the ledger, on a worker; does nothing while a refresh runs unless
        forced. After a successful directory every pack's list is requested. */
    void refresh (bool force = false);

    /** Applies a directory answer as a refresh does: on success the packs replace those in hand (embedded
        rows fill packs without rows) and every pack's list is requested; a failure keeps what is in hand.
        Refresh calls this on arrival; a benchmark or tool that parsed a directory itself may hand it in. */
    void applyDirectory (DirectoryOutcome outcome);

    /** Loads one pack's complete list on a worker; does nothing for an empty id, a pack whose list is in
        flight, or (unless forced) one whose list already loaded. */
    void loadPackSamples (const juce::String& packId, bool force = false);

    //==============================================================================
    const std::vector<Pack>& packs() const { return packList; }

    /** The pack with the id, ignoring case; nullptr when none. */
    const Pack* findPack (const juce::String& id) const;

    int directoryState() const { return directory; }
    const juce::String& directoryError() const { return directoryErrorText; }
    const juce::String& directorySource() const { return directorySourceText; }

    /** The state of a pack's own list; notLoaded for an unknown pack. */
    int packListState (const juce::String& packId) const;

    /** "directory", "packSamples", or "-" for a pack without rows. */
    juce::String rowSource (const juce::String& packId) const;

    /** A pack's rows in list order; empty for an unknown id. */
    const std::vector<Row>& rowsOf (const juce::String& packId) const;

    /** A pack's rows that are members of its archive. */
    std::vector<const Row*> archiveRowsOf (const juce::String& packId) const;

    bool isPending (const juce::String& packId) const;

    /** How many pack lists are in flight. */
    int pendingCount() const { return (int) pendingPacks.size(); }
    bool isRefreshing() const { return refreshing; }

    /** True when nothing is in flight and the directory and every pack's list have answered. */
    bool allSettled() const;

    int ledgerState() const { return ledger; }
    bool ledgerKnown() const { return ledgerIsKnown; }
    bool ledgerNoSession() const { return ledgerSignedOut; }
    const std::map<juce::String, PackDownload>& ledgerLines() const { return ledgerByProduct; }

    /** True when the ledger holds a whole-pack download of the product. */
    bool ledgerHas (const juce::String& productId) const;

    /** In the ledger, or owned according to the account. */
    bool isOnAccount (const juce::String& productId) const;

    /** A PackStatus value: LOADING, IN STORE, DOWNLOADED, RE-DOWNLOAD or NOT DOWNLOADED. */
    int packStatus (const juce::String& productId) const;

    /** The word shown for a PackStatus value. */
    static juce::String packStatusWord (int status);

    /** The endpoint and token for fetching the pack's archive. */
    PackAccess packAccess (const juce::String& packId) const;

    /** Installs packAccess as the fetch service's access provider (nullptr: removes it from the one
        attached). The model removes it again when destroyed. Message thread. */
    void attachSampleService (SampleService* service);

    /** Incremented on every change. */
    juce::uint64 changeCount() const { return changes; }

    /** Incremented only when the packs or any pack's rows change (not for loading states), so views can
        keep what they worked out from the rows until then. */
    juce::uint64 rowsRevision() const { return rowChanges; }

private:
    struct RefreshOutcome
    {
        DirectoryOutcome directory;
        bool hadToken = false;
        LedgerOutcome ledger;
    };

    void notify();
    void applyRefresh (RefreshOutcome outcome);
    void applyLedger (const RefreshOutcome& outcome);
    void applyPackList (const juce::String& key, PackListOutcome outcome);
    bool hasLocalArchive (const juce::String& packId) const;

    SamplesAccount account;
    LocalArchiveQuery localArchive;

    std::vector<Pack> packList;
    int directory = notLoaded;
    juce::String directoryErrorText;
    juce::String directorySourceText{"-"};
    std::map<juce::String, std::vector<Row>> rowsByPack;
    std::map<juce::String, int> listStates;
    std::map<juce::String, juce::String> rowSources;
    std::set<juce::String> pendingPacks;
    std::map<juce::String, PackDownload> ledgerByProduct;
    int ledger = notLoaded;
    bool ledgerIsKnown = false;
    bool ledgerSignedOut = false;
    bool refreshing = false;
    juce::uint64 changes = 0;
    juce::uint64 rowChanges = 0;
    SampleService* fetchService = nullptr;
    juce::ListenerList<Listener> listeners;

    // Last, so that it is destroyed first: outcomes still on their way are dropped from then on.
    AliveFlag alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplesModel)
};
} // namespace hub::samples
