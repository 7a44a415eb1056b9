/*
 * Holds the pack catalogue, each pack's sample rows and the account's download ledger, loading
 * them off the message thread and telling listeners after every change. refresh fetches the
 * directory and, with a session token, the ledger; applyDirectory then asks for every pack's
 * sample list through loadPackSamples. Answers come back on the message thread through
 * runThenDeliver with the alive handle, and each sets a notLoaded, loaded or failed state that
 * packStatus and allSettled read. Every per-pack map is keyed by the lowercased pack id.
 */
#include "samples/SamplesModel.h"
#include "samples/SampleService.h"

#include "core/HubConfig.h"
#include "samples/SampleLibrary.h"

#include <algorithm>

namespace hub::samples
{
namespace
{
// Values reported by rowSource for where a pack's rows came from; sourceNone when the pack has
// none.
const char* const sourceDirectory = "directory";
const char* const sourcePackSamples = "packSamples";
const char* const sourceNone = "-";
const char* const directorySourceLoaded = "packDirectory";
const char* const noWorkerError = "no_worker";

// Indexed by the status value packStatus returns; packStatusWord gives an empty text for anything
// out of range.
const char* const statusWords[] = {"LOADING", "IN STORE", "DOWNLOADED", "RE-DOWNLOAD", "NOT DOWNLOADED"};

void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}
} // namespace

SamplesModel::SamplesModel (SamplesAccount accountToUse, LocalArchiveQuery localArchiveToUse)
    : account (std::move (accountToUse))
    , localArchive (std::move (localArchiveToUse))
{
}

SamplesModel::~SamplesModel()
{
    // The provider handed to the service captures this, so it must be withdrawn before the model
    // goes.
    attachSampleService (nullptr);
}

void SamplesModel::attachSampleService (SampleService* service)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (fetchService != nullptr)
        fetchService->setAccessProvider ({});

    fetchService = service;

    if (fetchService != nullptr)
        fetchService->setAccessProvider ([this] (const juce::String& packId) { return packAccess (packId); });
}

void SamplesModel::addListener (Listener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD

    listeners.add (listener);
}

void SamplesModel::removeListener (Listener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD

    listeners.remove (listener);
}

void SamplesModel::notify()
{
    // The counter lets a reader tell whether anything changed since it last looked.
    ++changes;

    // ListenerList lets a listener remove itself or another while being told: one removed is not called.
    // GCC 12 takes the list's record of its running iteration for a dangling pointer; the record is
    // unlinked before the iteration ends.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
    listeners.call ([] (Listener& listener) { listener.samplesModelChanged(); });
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

//==============================================================================
void SamplesModel::refresh (bool force)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (refreshing && ! force)
        return;

    refreshing = true;

    // States go back to notLoaded only when nothing is held, so a repeat refresh keeps showing
    // what it has instead of a loading state; a signed-out ledger also stays loaded.
    if (packList.empty())
        directory = notLoaded;

    if (ledgerByProduct.empty() && ! ledgerSignedOut)
        ledger = notLoaded;

    notify();

    // The token and base address are read here and copied into the worker, which touches no
    // members; an empty token skips the ledger request.
    const auto token = account.sessionToken ? account.sessionToken() : juce::String();
    const auto apiBase = HubConfig::apiBaseUrl();

    // Prepared with the no_worker error in both parts and handed to runThenDeliver alongside the
    // work.
    RefreshOutcome notStarted;
    notStarted.directory.error = noWorkerError;
    notStarted.hadToken = token.isNotEmpty();
    notStarted.ledger.error = noWorkerError;

    runThenDeliver<RefreshOutcome> (
        alive.handle(),
        [token, apiBase]
        {
            RefreshOutcome outcome;
            outcome.directory = requestPackDirectory (apiBase);
            outcome.hadToken = token.isNotEmpty();

            if (outcome.hadToken)
                outcome.ledger = requestPackLedger (apiBase, token);

            return outcome;
        },
        [this] (RefreshOutcome outcome) { applyRefresh (std::move (outcome)); }, notStarted);
}

void SamplesModel::applyRefresh (RefreshOutcome outcome)
{
    // Cleared before applying, so listeners notified during the apply already see the refresh as
    // finished.
    refreshing = false;
    applyDirectory (std::move (outcome.directory));
    applyLedger (outcome);
}

void SamplesModel::applyDirectory (DirectoryOutcome outcome)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! outcome.ok)
    {
        // On failure the old pack list stays, so packs already shown remain listed.
        directory = failed;
        directoryErrorText = outcome.error;
        log ("[PackDirectory] okunamadi (" + juce::String ((int) packList.size()) +
             " pack elde): " + outcome.error);
        notify();
        return;
    }

    packList = std::move (outcome.packs);
    ++rowChanges;
    directory = loaded;
    directoryErrorText.clear();
    directorySourceText = directorySourceLoaded;

    // The embedded rows move into the pack's row list rather than being kept twice; a pack that already
    // has rows keeps them, and its embedded copy is dropped.
    for (auto& pack : packList)
    {
        const auto key = pack.id.toLowerCase();

        // For example, a pack arriving with 40 embedded rows and none held gets those 40 under
        // source directory, but its list state stays notLoaded so loadPackSamples below still
        // fetches the full list.
        if (! pack.samples.empty() && rowsOf (key).empty())
        {
            rowsByPack[key] = std::move (pack.samples);
            rowSources[key] = sourceDirectory;
            listStates[key] = notLoaded;
        }

        pack.samples = {};
    }

    notify();

    // Ids are copied first: a list that answers at once must not change the vector being walked.
    juce::StringArray ids;

    for (const auto& pack : packList)
        ids.add (pack.id);

    // loadPackSamples itself skips packs whose list is pending or already loaded.
    for (const auto& id : ids)
        loadPackSamples (id);
}

void SamplesModel::applyLedger (const RefreshOutcome& outcome)
{
    const auto& answer = outcome.ledger;

    // No token, or a token the server refused, counts as signed out: an empty ledger marked
    // loaded, so packStatus can leave the loading state.
    if (! outcome.hadToken || answer.unauthorized)
    {
        ledgerByProduct.clear();
        ledgerIsKnown = false;
        ledgerSignedOut = true;
        ledger = loaded;
        notify();
        return;
    }

    // On failure the previous ledger rows and ledgerIsKnown are kept.
    if (! answer.ok)
    {
        ledger = failed;
        log ("[PackLedger] okunamadi (" + juce::String ((int) ledgerByProduct.size()) +
             " satir elde): " + answer.error);
        notify();
        return;
    }

    ledgerByProduct.clear();

    // Only whole-pack downloads make a pack count as downloaded; a single sample taken from it does not.
    for (const auto& line : answer.lines)
        if (line.sampleId.isEmpty())
            ledgerByProduct[line.product] = line;

    ledgerIsKnown = true;
    ledgerSignedOut = false;
    ledger = loaded;

    juce::StringArray products;

    for (const auto& entry : ledgerByProduct)
        products.add (entry.first);

    // Sorted only so the log line is stable.
    products.sort (true);
    log ("[PackLedger] " + juce::String (products.size()) + " satir: " + products.joinIntoString (", "));
    notify();
}

//==============================================================================
void SamplesModel::loadPackSamples (const juce::String& packId, bool force)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto key = packId.toLowerCase();

    // Empty ids are ignored, a pending request is never doubled, and a loaded list is fetched
    // again only when forced.
    if (key.isEmpty() || pendingPacks.count (key) > 0 || (! force && packListState (key) == loaded))
        return;

    pendingPacks.insert (key);

    // A pack that already has rows keeps its current state while the reload runs.
    if (rowsOf (key).empty())
        listStates[key] = notLoaded;

    notify();

    PackListOutcome notStarted;
    notStarted.error = noWorkerError;

    runThenDeliver<PackListOutcome> (
        alive.handle(),
        [packId, apiBase = HubConfig::apiBaseUrl()] { return requestPackSamples (apiBase, packId); },
        [this, key] (PackListOutcome outcome) { applyPackList (key, std::move (outcome)); }, notStarted);
}

void SamplesModel::applyPackList (const juce::String& key, PackListOutcome outcome)
{
    pendingPacks.erase (key);

    // An empty list counts as a failure, and any rows already held are kept.
    if (! outcome.ok || outcome.rows.empty())
    {
        listStates[key] = failed;
        log ("[PackSamples] " + key + ": liste okunamadi (" + juce::String ((int) rowsOf (key).size()) +
             " satir elde): " + outcome.error);
        notify();
        return;
    }

    const auto total = (int) outcome.rows.size();
    // Counted only for the log line.
    const auto archiveFiles = (int) std::count_if (outcome.rows.begin(), outcome.rows.end(),
                                                   [] (const Row& r) { return r.isArchiveFile(); });

    rowsByPack[key] = std::move (outcome.rows);
    ++rowChanges;
    rowSources[key] = sourcePackSamples;
    listStates[key] = loaded;
    log ("[PackSamples] " + key + ": " + juce::String (total) + " satir (packSamples), " +
         juce::String (archiveFiles) + " tanesi arsiv dosyasi, " + juce::String (total - archiveFiles) +
         " magaza render'i listelenmiyor");
    notify();
}

//==============================================================================
const Pack* SamplesModel::findPack (const juce::String& id) const
{
    for (const auto& pack : packList)
        if (pack.id.equalsIgnoreCase (id))
            return &pack;

    return nullptr;
}

int SamplesModel::packListState (const juce::String& packId) const
{
    const auto found = listStates.find (packId.toLowerCase());
    return found != listStates.end() ? found->second : notLoaded;
}

juce::String SamplesModel::rowSource (const juce::String& packId) const
{
    const auto found = rowSources.find (packId.toLowerCase());
    return found != rowSources.end() ? found->second : juce::String (sourceNone);
}

const std::vector<Row>& SamplesModel::rowsOf (const juce::String& packId) const
{
    // A static empty vector lets unknown packs be answered by reference.
    static const std::vector<Row> none;
    const auto found = rowsByPack.find (packId.toLowerCase());
    return found != rowsByPack.end() ? found->second : none;
}

std::vector<const Row*> SamplesModel::archiveRowsOf (const juce::String& packId) const
{
    std::vector<const Row*> rows;

    // The pointers point into the pack's stored vector and become invalid once that pack's rows
    // are replaced.
    for (const auto& row : rowsOf (packId))
        if (row.isArchiveFile())
            rows.push_back (&row);

    return rows;
}

bool SamplesModel::isPending (const juce::String& packId) const
{
    return pendingPacks.count (packId.toLowerCase()) > 0;
}

bool SamplesModel::allSettled() const
{
    // Settled means no refresh is running, the directory has answered, nothing is pending and
    // every listed pack's list is loaded or failed.
    if (refreshing || directory == notLoaded || ! pendingPacks.empty())
        return false;

    for (const auto& pack : packList)
        if (packListState (pack.id) == notLoaded)
            return false;

    return true;
}

bool SamplesModel::ledgerHas (const juce::String& productId) const
{
    return ledgerByProduct.count (productId.toLowerCase()) > 0;
}

bool SamplesModel::isOnAccount (const juce::String& productId) const
{
    // The ledger is checked first; ownsProduct is optional.
    return ledgerHas (productId) || (account.ownsProduct && account.ownsProduct (productId));
}

bool SamplesModel::hasLocalArchive (const juce::String& packId) const
{
    // A supplied local-archive query replaces the library lookup.
    return localArchive ? localArchive (packId) : library::localPackArchive (packId) != juce::File();
}

// Once both sources have answered: not on the account gives in store; on the account with a local
// archive gives downloaded; otherwise a ledger line gives re-download, and none, as for a pack
// owned only through the account callback, gives not downloaded.
int SamplesModel::packStatus (const juce::String& productId) const
{
    if (directory == notLoaded || ledger == notLoaded)
        return statusLoading;

    const auto inLedger = ledgerHas (productId);
    const auto onAccount = isOnAccount (productId);

    if (! onAccount)
        return statusInStore;

    if (hasLocalArchive (productId))
        return statusDownloaded;

    return inLedger ? statusRedownload : statusNotDownloaded;
}

juce::String SamplesModel::packStatusWord (int status)
{
    return status >= 0 && status < (int) std::size (statusWords) ? statusWords[status] : "";
}

// An unknown pack still gets the current token, with an empty endpoint; the token is read at each
// call.
PackAccess SamplesModel::packAccess (const juce::String& packId) const
{
    PackAccess access;

    if (const auto* pack = findPack (packId))
        access.downloadEndpoint = pack->downloadEndpoint;

    access.sessionToken = account.sessionToken ? account.sessionToken() : juce::String();
    return access;
}
} // namespace hub::samples
