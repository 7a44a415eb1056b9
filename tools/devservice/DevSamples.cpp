/*
 * Registers the sample-pack routes: a directory of every pack, paged sample lists, an account's
 * download ledger, and short-lived archive addresses under two path forms. Each route reads the
 * pack index loaded at start, and publishRow rewrites cloned rows into their public form. Download
 * routes go through withAccount, so their handlers only run with a verified bearer email. A real
 * download checks entitlement and appends to the ledger under the service lock. Endless lists are
 * a switch read on each request.
 */
#include "DevData.h"
#include "DevServiceImpl.h"

namespace devservice
{
namespace
{
/** Rows the service lists per page of "/api/packSamples". */
constexpr int rowsPerPage = 4;

// Ids are matched ignoring case after trimming the request value. An index without a packs array,
// or no match, gives a void var, which callers test with isObject.
juce::var findPack (const juce::var& index, const juce::String& id)
{
    if (const auto* packs = index["packs"].getArray())
        for (const auto& pack : *packs)
            if (pack["id"].toString().equalsIgnoreCase (id.trim()))
                return pack;

    return {};
}
} // namespace

void DevService::Impl::registerSampleRoutes()
{
    // Packs publish their download endpoint in each form the store has used: a path with a query, a path
    // without one, and an absolute address.
    const auto downloadEndpointOf = [this] (const juce::String& id) -> juce::String
    {
        // Each form shows up in the directory: one pack gets the path form, one gets the absolute
        // form with the port read at request time, and the rest get the query form.
        if (id == "night-textures")
            return "/api/packs/" + id + "/download";

        if (id == "odd-corners")
            return "http://127.0.0.1:" + juce::String (boundPort.load()) + "/api/downloadPack?product=" + id;

        return "/api/downloadPack?product=" + id;
    };

    // A row as the store publishes it: generated file paths become addresses, internal keys are dropped.
    const auto publishRow = [this] (const juce::var& row)
    {
        // Cloning leaves the shared index untouched, so repeated requests publish the same rows.
        // Path keys become address keys before they are removed.
        juce::DynamicObject::Ptr o = row.getDynamicObject()->clone();

        if (o->hasProperty ("previewPath"))
            o->setProperty ("previewURL", fileUrl (o->getProperty ("previewPath").toString()));

        if (o->hasProperty ("peaksPath"))
            o->setProperty ("peaksURL", fileUrl (o->getProperty ("peaksPath").toString()));

        o->removeProperty ("previewPath");
        o->removeProperty ("peaksPath");
        return juce::var (o.get());
    };

    getRoutes["/api/packDirectory"] = [this, publishRow, downloadEndpointOf] (const httplib::Request&)
    {
        juce::Array<juce::var> packs;

        if (const auto* all = index["packs"].getArray())
        {
            for (const auto& pack : *all)
            {
                const auto id = pack["id"].toString();
                auto* o = new juce::DynamicObject();

                // Fields are copied from the index entry as they stand, so a key the pack lacks is
                // set to a void var.
                for (const auto* key : {"id", "name", "categories", "format", "licence", "license",
                                        "releasedAt", "sampleCount", "longestSeconds"})
                    o->setProperty (key, pack[key]);

                o->setProperty ("coverURL", fileUrl ("packs/" + id + "-cover.jpg"));
                o->setProperty ("bannerURL", fileUrl ("packs/" + id + "-banner.png"));
                o->setProperty ("downloadEndpoint", downloadEndpointOf (id));

                // Only packs with a positive embeddedRows carry a samples array, capped by the
                // rows present: embeddedRows 10 over 4 rows embeds 4.
                if (const auto embedded = (int) pack["embeddedRows"]; embedded > 0)
                {
                    juce::Array<juce::var> rows;

                    for (int i = 0; i < embedded && i < pack["rows"].size(); ++i)
                        rows.add (publishRow (pack["rows"][i]));

                    o->setProperty ("samples", rows);
                }

                packs.add (juce::var (o));
            }
        }

        return okReply (object ({{"packs", packs}}));
    };

    const auto isEndless = [this] (const juce::String& id)
    {
        std::lock_guard<std::mutex> guard (lock);
        return endlessPackLists.count (id.toLowerCase()) > 0;
    };

    getRoutes["/api/packSamples"] = [this, publishRow, isEndless] (const httplib::Request& request)
    {
        const auto pack = findPack (index, request.get_param_value ("product"));

        if (! pack.isObject())
            return refusal (404, "unknown_pack");

        // A missing or unreadable page parses as 0 and is raised to 1.
        const auto page = juce::jmax (1, juce::String (request.get_param_value ("page")).getIntValue());
        const auto total = pack["rows"].size();
        juce::Array<juce::var> rows;

        // An endless list returns the first rows on every page, with ids suffixed by the page: row
        // "a" on page 3 becomes "a-p3". Its next is always page + 1, so a client never reaches an
        // end.
        if (isEndless (pack["id"].toString()))
        {
            for (int i = 0; i < juce::jmin (total, rowsPerPage); ++i)
            {
                auto row = publishRow (pack["rows"][i]);
                row.getDynamicObject()->setProperty ("id", row["id"].toString() + "-p" + juce::String (page));
                rows.add (row);
            }

            return okReply (
                object ({{"product", pack["id"]}, {"page", page}, {"samples", rows}, {"next", page + 1}}));
        }

        // With 10 rows, page 2 covers indices 4 to 7 and next is 3. Page 3 covers 8 and 9, and
        // next is void because 12 is not below 10. A page past the end yields no rows.
        for (int i = (page - 1) * rowsPerPage; i < juce::jmin (total, page * rowsPerPage); ++i)
            rows.add (publishRow (pack["rows"][i]));

        const auto next = page * rowsPerPage < total ? juce::var (page + 1) : juce::var();
        return okReply (
            object ({{"product", pack["id"]}, {"page", page}, {"samples", rows}, {"next", next}}));
    };

    getRoutes["/api/getPackDownloads"] = withAccount (
        [this] (const httplib::Request&, const juce::String& email)
        {
            juce::Array<juce::var> downloads;
            // The ledger is read under the lock because recordDownload appends to it from other
            // request threads.
            std::lock_guard<std::mutex> guard (lock);

            if (const auto found = ledgers.find (email); found != ledgers.end())
                for (const auto& line : found->second)
                    downloads.add (object ({{"product", line.product},
                                            {"sampleId", line.sampleId},
                                            {"firstDownloadedAt", line.firstDownloadedAt},
                                            {"lastDownloadedAt", line.lastDownloadedAt},
                                            {"downloadCount", line.downloadCount}}));

            return okReply (object ({{"downloads", downloads}}));
        });

    // The short-lived address of a pack's archive. Listening needs a signed-in account; downloading
    // needs the pack on the account.
    const auto downloadAddress = [this] (const juce::String& packId, const juce::String& intent,
                                         const juce::String& email, const juce::String& sampleId)
    {
        const auto pack = findPack (index, packId);

        if (! pack.isObject())
            return refusal (404, "unknown_pack");

        if (intent != "preview" && intent != "download")
            return refusal (400, "invalid_intent");

        const auto id = pack["id"].toString();

        // Unknown packs and bad intents are refused before entitlement is checked. Only a
        // permitted download writes a ledger line; previews are never recorded.
        if (intent == "download" && ! entitled (email, id))
            return refusal (403, "not_owned");

        if (intent == "download")
            recordDownload (email, id, sampleId);

        const auto address = fileUrl (pack["archivePath"].toString());
        // Status 302 with a Location header and a JSON body lets a client either follow the
        // redirect or read url. Previews advertise 300 seconds, downloads 3600.
        auto reply =
            okReply (object ({{"url", address}, {"expiresIn", intent == "preview" ? 300 : 3600}}), 302);
        reply.headers.push_back ({"Location", address.toStdString()});
        return reply;
    };

    getRoutes["/api/downloadPack"] = withAccount (
        [downloadAddress] (const httplib::Request& request, const juce::String& email)
        {
            return downloadAddress (request.get_param_value ("product"), request.get_param_value ("intent"),
                                    email, request.get_param_value ("sample"));
        });

    // The store's newer per-pack address form, without a query of its own.
    if (const auto* all = index["packs"].getArray())
    {
        // These routes are built once from the index at registration, each capturing its own id,
        // so only packs indexed at that moment get this path.
        for (const auto& pack : *all)
        {
            const auto id = pack["id"].toString();
            getRoutes[("/api/packs/" + id + "/download").toStdString()] = withAccount (
                [downloadAddress, id] (const httplib::Request& request, const juce::String& email)
                {
                    return downloadAddress (id, request.get_param_value ("intent"), email,
                                            request.get_param_value ("sample"));
                });
        }
    }
}
} // namespace devservice
