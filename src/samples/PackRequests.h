#pragma once

#include "samples/SampleRecords.h"

/** The three requests of the samples catalogue: the public pack directory, one pack's paged sample list
    and the account's pack download ledger. Each blocks until its answers are in: call from a worker thread,
    never from the message thread. They share no state and write their own log lines. The API base address
    is read by the caller when the request is started (HubConfig::apiBaseUrl()), so a request in flight
    keeps to the address it began with.
*/
namespace hub::samples
{
/** The most requests one pack's list may take, however many pages the server announces. */
constexpr int maxPackListRequests = 40;

/** What the directory request gave. */
struct DirectoryOutcome
{
    bool ok = false;
    juce::String error; ///< the reason word, else the status in decimal; empty on success
    std::vector<Pack> packs;
};

/** What one pack's list gave. */
struct PackListOutcome
{
    bool ok = false;    ///< every page answered
    int status = 0;     ///< the status of the last answer
    juce::String error; ///< the reason word, else the status in decimal (also set on success)
    std::vector<Row> rows;
    int requests = 0; ///< how many pages were asked for
};

/** What the ledger request gave. */
struct LedgerOutcome
{
    bool ok = false;
    bool unauthorized = false; ///< 401, or the reason "unauthorized"
    juce::String error;
    std::vector<PackDownload> lines;
};

/** GET /api/packDirectory under the API base address, without a token; skipped packs and rows are counted
    and logged. */
DirectoryOutcome requestPackDirectory (const juce::String& apiBase);

/** GET /api/packSamples?product=<id>, then each "next" page while it grows, at most maxPackListRequests
    requests. A failed page ends the list as a failure (earlier pages are dropped by the caller). */
PackListOutcome requestPackSamples (const juce::String& apiBase, const juce::String& packId);

/** GET /api/getPackDownloads with the session token. */
LedgerOutcome requestPackLedger (const juce::String& apiBase, const juce::String& sessionToken);

/** The error text of a failed answer: its reason word when there is one, else its status in decimal. */
juce::String errorTextOf (const juce::String& reason, int status);
} // namespace hub::samples
