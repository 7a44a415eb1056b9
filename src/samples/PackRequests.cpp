/*
 * Builds the three catalogue requests on one GET helper and turns their JSON answers into outcome
 * records. Each request calls apiCall, reads the answer through dataOf, and leaves per-item
 * parsing to parsePack, parseRows and parsePackDownload, counting or dropping what those reject.
 * Only requestPackSamples loops: it follows the "next" page number, carries a running row position
 * across pages, and stops at the request cap. A failed answer becomes an error text through
 * errorTextOf, and the ledger request also flags an unauthorized session.
 */
#include "samples/PackRequests.h"

#include "core/LogRedaction.h"
#include "service/ServiceClient.h"

#include <limits>

namespace hub::samples
{
namespace
{
const char* const directoryPath = "/api/packDirectory";
const char* const packSamplesPath = "/api/packSamples?product=";
const char* const ledgerPath = "/api/getPackDownloads";
const char* const unauthorizedReason = "unauthorized";

// Always sends an empty body; the directory and pack-list requests pass an empty token.
ApiResult get (const juce::String& apiBase, const juce::String& pathAndQuery, const juce::String& token)
{
    return apiCall (apiBase + pathAndQuery, "GET", {}, token);
}

void log (const juce::String& line)
{
    logRedacted (line);
}
} // namespace

juce::String errorTextOf (const juce::String& reason, int status)
{
    // For example, an empty reason with status 503 gives "503".
    return reason.isNotEmpty() ? reason : juce::String (status);
}

DirectoryOutcome requestPackDirectory (const juce::String& apiBase)
{
    DirectoryOutcome outcome;
    const auto result = get (apiBase, directoryPath, {});

    // On failure ok stays false and packs stays empty.
    if (! result.ok)
    {
        outcome.error = errorTextOf (result.reason, result.status);
        return outcome;
    }

    // Counts as success even when "packs" is missing or not an array; the outcome then holds no
    // packs.
    outcome.ok = true;
    int skipped = 0;
    juce::StringArray ids;

    if (const auto* members = dataOf (result.json).getProperty ("packs", {}).getArray())
    {
        for (const auto& item : *members)
        {
            Pack pack;
            int failedRows = 0;

            // A pack that parsePack rejects is left out and counted; one it accepts with some
            // rejected rows is kept, and only its rejected-row count is logged.
            if (! parsePack (item, pack, failedRows))
            {
                ++skipped;
                continue;
            }

            if (failedRows > 0)
                log ("[PackDirectory] " + juce::String (failedRows) +
                     " ornek satiri COZULEMEDI ve atlandi (pack " + pack.id + ")");

            ids.add (pack.id);
            outcome.packs.push_back (std::move (pack));
        }
    }

    if (skipped > 0)
        log ("[PackDirectory] " + juce::String (skipped) + " pack COZULEMEDI ve atlandi; " +
             juce::String (ids.size()) + " pack geldi");

    log ("[PackDirectory] " + juce::String (ids.size()) + " pack: " + ids.joinIntoString (", "));
    return outcome;
}

PackListOutcome requestPackSamples (const juce::String& apiBase, const juce::String& packId)
{
    PackListOutcome outcome;
    // The pack id is escaped as a query parameter value; later pages append "&page=N" to this
    // address.
    const auto firstAddress = packSamplesPath + juce::URL::addEscapeChars (packId, true);
    int page = 1;
    int nextPosition = 1; // the running position over every member of every page, skipped ones included

    while (outcome.requests < maxPackListRequests)
    {
        ++outcome.requests;
        const auto result =
            get (apiBase, page > 1 ? firstAddress + "&page=" + juce::String (page) : firstAddress, {});
        // Status and error are overwritten by every answer, so they describe the last page asked
        // for.
        outcome.status = result.status;
        outcome.error = errorTextOf (result.reason, result.status);

        if (! result.ok)
        {
            // A failed page discards every row gathered from earlier pages.
            outcome.rows.clear();
            return outcome;
        }

        const auto data = dataOf (result.json);
        int failed = 0;
        auto rows = parseRows (data.getProperty ("samples", {}), packId, nextPosition, failed);

        // Advanced by the whole member count, rejected rows included, so positions stay tied to
        // the server's order: if page 1 has 50 members of which 2 fail, page 2 still starts at 51.
        if (const auto* members = data.getProperty ("samples", {}).getArray())
            nextPosition += members->size();

        if (failed > 0)
            log ("[PackSamples] " + juce::String (failed) + " ornek satiri COZULEMEDI ve atlandi (" + packId +
                 " sayfa " + juce::String (page) + ")");

        outcome.rows.insert (outcome.rows.end(), std::make_move_iterator (rows.begin()),
                             std::make_move_iterator (rows.end()));

        const auto next = data.getProperty ("next", {});

        // A missing "next", or one that is neither a number nor text, ends the list as a success.
        if (next.isVoid() || ! (next.isInt() || next.isInt64() || next.isDouble() || next.isString()))
            break;

        // A page number beyond int is no page this list can reach; it ends the list like a smaller one.
        const double nextPage = next.isString() ? next.toString().getDoubleValue() : (double) next;

        // The list goes on only while "next" is above the current page: on page 3, a "next" of 3
        // stops and 4 continues. Non-numeric text reads as 0 and NaN fails the comparison, so both
        // stop.
        if (! (nextPage > page) || nextPage > (double) std::numeric_limits<int>::max())
            break;

        page = (int) nextPage;
    }

    // Also reached when the request cap is used up, so a capped list counts as complete with the
    // rows it has.
    outcome.ok = true;
    log ("[PackSamples] " + packId + ": " + juce::String ((int) outcome.rows.size()) + " satir");
    return outcome;
}

LedgerOutcome requestPackLedger (const juce::String& apiBase, const juce::String& sessionToken)
{
    LedgerOutcome outcome;
    const auto result = get (apiBase, ledgerPath, sessionToken);

    if (! result.ok)
    {
        // Either a 401 status or the reason word marks the session as rejected, apart from other
        // failures.
        outcome.unauthorized = result.status == 401 || result.reason == unauthorizedReason;
        outcome.error = errorTextOf (result.reason, result.status);
        return outcome;
    }

    outcome.ok = true;

    if (const auto* members = dataOf (result.json).getProperty ("downloads", {}).getArray())
    {
        for (const auto& item : *members)
        {
            PackDownload line;

            // Entries that parsePackDownload rejects are dropped without a count; the log reports
            // only the kept lines.
            if (parsePackDownload (item, line))
                outcome.lines.push_back (std::move (line));
        }
    }

    log ("[PackLedger] " + juce::String ((int) outcome.lines.size()) + " satir");
    return outcome;
}
} // namespace hub::samples
