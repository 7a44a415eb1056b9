/*
 * Runs one catalog refresh and the helpers around it. runCatalogRefresh can first hand out entries
 * built from the on-disk cache, then fetches the manifest and writes its raw answer back to the
 * cache. When a token is given, it fetches owned products and the subscription in parallel.
 * buildEntries merges all of it into labelled, scanned ProductEntry values. Cache writes are
 * serialised by one lock, and subscriptionStatusOf and formatPeriodEnd turn subscription data into
 * display text.
 */
#include "catalog/CatalogRefresh.h"

#include "catalog/CatalogJson.h"
#include "catalog/InstalledProducts.h"
#include "catalog/ProductContent.h"
#include "core/HubConfig.h"
#include "core/TextMarks.h"
#include "core/Utf8Text.h"
#include "platform/DurableFile.h"
#include "service/ServiceClient.h"

#include <future>
#include <mutex>

namespace hub
{
namespace
{
using namespace catalogjson;

constexpr const char* cacheFileName = "catalog-cache.json";

/** A cache larger than this is not a products manifest; it is left unread. */
constexpr juce::int64 maxCacheBytes = 32 * 1024 * 1024;

constexpr const char* monthWords[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

/** Label words and whether each is drawn highlighted. */
struct LabelWord
{
    const char* text;
    bool highlighted;
};

constexpr LabelWord freeLabel{"FREE", true};
constexpr LabelWord includedLabel{"INCLUDED", true};
constexpr LabelWord ownedLabel{"OWNED", false};
constexpr LabelWord notOwnedLabel{"NOT OWNED", false};
constexpr LabelWord noLabel{"", false};

// Order matters: FREE beats every other label. Boot entries, built with no owned ids or
// subscription, show nothing else. Signed-in entries then prefer INCLUDED over the two ownership
// words.
LabelWord labelFor (const ProductEntry& entry, LabelRules rules)
{
    if (entry.free)
        return freeLabel;

    if (rules == LabelRules::boot)
        return noLabel;

    if (entry.included)
        return includedLabel;

    return entry.owned ? ownedLabel : notOwnedLabel;
}

// Either a 401 status or the reason "unauthorized" counts as a refused session.
bool refusesSession (const ApiResult& result)
{
    return result.status == 401 || result.reason == "unauthorized";
}

/** True when the text starts with an ISO 8601 calendar date whose month and day are in range; JUCE's
    reader would roll "2026-13-40" over into another date rather than refuse it. */
bool startsWithPlausibleDate (const juce::String& text)
{
    // Takes the first ten characters and drops dashes, so a dashed date or a compact eight-digit
    // prefix both leave the date digits in front; digits five and six are the month, seven and
    // eight the day.
    const auto digits = text.substring (0, 10).removeCharacters ("-");

    if (digits.length() < 8 || ! digits.substring (0, 8).containsOnly ("0123456789"))
        return false;

    const auto month = digits.substring (4, 6).getIntValue();
    const auto day = digits.substring (6, 8).getIntValue();
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}
} // namespace

//==============================================================================
OwnedProductsFetch fetchOwnedProducts (const juce::String& email, const juce::String& token)
{
    OwnedProductsFetch fetch;
    // The email is escaped as a query parameter value, so characters such as "+" reach the service
    // as themselves.
    const auto url = HubConfig::apiBaseUrl() +
                     "/api/getOwnedProducts?email=" + juce::URL::addEscapeChars (email, true, true);
    fetch.result = apiCall (url, "GET", {}, token);

    if (fetch.result.ok)
    {
        if (auto* rows = property (unwrapData (fetch.result.json), "owned_products").getArray())
            for (const auto& row : *rows)
            {
                if (! isJsonObject (row))
                    continue;

                const auto status = text (row, "status");

                // A row with no status is taken as active; any other status, such as "expired",
                // leaves the id out.
                if (status.isEmpty() || status.equalsIgnoreCase ("active"))
                    fetch.ids.add (text (row, "product_id").toLowerCase());
            }

        juce::Logger::writeToLog ("[Catalog] ownedProducts -> " + juce::String (fetch.ids.size()) +
                                  " item(s)");
    }

    return fetch;
}

SubscriptionFetch fetchSubscription (const juce::String& token)
{
    SubscriptionFetch fetch;
    fetch.result = apiCall (HubConfig::apiBaseUrl() + "/api/getSubscription", "GET", {}, token);

    if (fetch.result.ok)
    {
        const auto data = unwrapData (fetch.result.json);
        fetch.info.allAccess = truth (property (data, "all_access"));
        fetch.info.status = text (data, "status");
        fetch.info.renewing = truth (property (data, "renewing"));
        fetch.info.currentPeriodEnd = text (data, "current_period_end");

        juce::Logger::writeToLog (
            "[Catalog] subscription -> all_access=" + juce::String (fetch.info.allAccess ? 1 : 0) +
            " status=" + fetch.info.status);
    }

    return fetch;
}

//==============================================================================
void scanEntry (ProductEntry& entry, const juce::Array<juce::File>& vst3Folders)
{
    const auto& product = entry.product;
    const auto scan = scanInstalled (product.id, product.name, vst3Folders);
    entry.installed = scan.installed();
    entry.installedVersion = scan.installedVersion();
    entry.probedCount = scan.probedCount;

    juce::Logger::writeToLog (
        "[Scan] " + product.id + ": probed=" + juce::String (scan.probedCount) +
        " found=" + juce::String ((int) scan.found.size()) +
        " version=" + (entry.installedVersion.isEmpty() ? juce::String ("-") : entry.installedVersion));
}

std::vector<ProductEntry> buildEntries (const std::vector<CatalogProduct>& products,
                                        const juce::StringArray& ownedIds,
                                        const SubscriptionInfo& subscription, LabelRules rules,
                                        const juce::String& token, const juce::Array<juce::File>& vst3Folders)
{
    std::vector<ProductEntry> entries;
    entries.reserve (products.size());

    for (const auto& product : products)
    {
        // Trimmed and lower-cased here so that both the hidden check and the owned-ids lookup
        // ignore spacing the manifest id kept.
        const auto id = product.id.trim().toLowerCase();

        if (isHiddenByPolicy (id))
        {
            juce::Logger::writeToLog ("[Catalog] " + id +
                                      " is hidden by product policy - not shown anywhere");
            continue;
        }

        ProductEntry entry;
        entry.product = product;
        entry.free = isFreeProduct (product);
        // Either the manifest's own flag or the account's owned list is enough.
        entry.owned = product.owned || ownedIds.contains (id);
        // Included only for all-access subscribers, on products the plan covers, and never for
        // free ones.
        entry.included = subscription.allAccess && product.allAccessIncluded && ! entry.free;

        const auto label = labelFor (entry, rules);
        entry.label = label.text;
        entry.labelHighlighted = label.highlighted;

        scanEntry (entry, vst3Folders);
        prepareContent (entry, token);
        entries.push_back (std::move (entry));
    }

    return entries;
}

//==============================================================================
CatalogResult runCatalogRefresh (const RefreshRequest& request,
                                 const std::function<void (std::vector<ProductEntry>)>& deliverBootEntries)
{
    // Cached entries are built with no owned ids, an empty subscription, boot labels and no token,
    // and are delivered before any network call.
    if (request.bootFromCache && deliverBootEntries != nullptr)
    {
        const auto cached = readCatalogCache (request.cacheFile);

        if (! cached.empty())
            deliverBootEntries (buildEntries (cached, {}, {}, LabelRules::boot, {}, request.vst3Folders));
    }

    CatalogResult result;
    const auto manifest = fetchProductsManifest();

    if (! manifest.result.ok || manifest.products.empty())
    {
        // A nonzero status picks catalogNotLoaded and zero picks catalogUnreachable; an ok answer
        // with no products also ends here, and the cache is then left untouched.
        result.message = manifest.result.status != 0 ? CatalogMessages::catalogNotLoaded
                                                     : CatalogMessages::catalogUnreachable;
        return result;
    }

    result.catalogOk = true;
    // The raw answer, envelope included, is cached, so readCatalogCache reads it back through the
    // same parseProductList.
    writeCatalogCache (request.cacheFile, manifest.result.json);

    juce::StringArray ownedIds;

    if (request.token.isNotEmpty())
    {
        // The two account requests wait on the network, not on each other.
        auto owned = std::async (std::launch::async, [email = request.email, token = request.token]
                                 { return fetchOwnedProducts (email, token); });
        auto subscription =
            std::async (std::launch::async, [token = request.token] { return fetchSubscription (token); });

        // owned.get() blocks until that request ends, and subscription.get() then returns at once
        // if it has already finished.
        const auto ownedFetch = owned.get();
        const auto subscriptionFetch = subscription.get();

        // One good answer is enough for accountOk; an unauthorized answer from either call sets
        // the session message, which takes precedence over productsNotLoaded.
        result.accountOk = ownedFetch.result.ok || subscriptionFetch.result.ok;
        result.unauthorized = refusesSession (ownedFetch.result) || refusesSession (subscriptionFetch.result);

        if (ownedFetch.result.ok)
            ownedIds = ownedFetch.ids;

        if (subscriptionFetch.result.ok)
            result.subscription = subscriptionFetch.info;

        if (result.unauthorized)
            result.message = CatalogMessages::sessionRenewed;
        else if (! result.accountOk)
            result.message = CatalogMessages::productsNotLoaded;
    }

    // Built even when the account calls failed; ownership then comes only from the manifest, and
    // the subscription stays default.
    result.entries = buildEntries (manifest.products, ownedIds, result.subscription, LabelRules::signedIn,
                                   request.token, request.vst3Folders);
    return result;
}

//==============================================================================
juce::File catalogCacheFile()
{
    return HubConfig::supportFolder().getChildFile (cacheFileName);
}

bool writeCatalogCache (const juce::File& cacheFile, const juce::var& answer)
{
    if (! answer.isObject() || cacheFile == juce::File())
        return false;

    // One line, doubles written with at most 15 decimal places.
    const auto line = juce::JSON::toString (answer, true, 15);

    if (line.isEmpty())
        return false;

    // A refresh of an ended session may still be finishing while the next one writes.
    static std::mutex writeLock;
    // The lock is static, so it serialises writes from every thread in the process, whatever the
    // target file.
    const std::lock_guard<std::mutex> guard (writeLock);

    if (! cacheFile.getParentDirectory().createDirectory())
        return false;

    if (! platform::replaceFileDurably (cacheFile, line + "\r\n"))
        return false;

    juce::Logger::writeToLog ("[Catalog] cache written: " +
                              juce::File::descriptionOfSizeInBytes (cacheFile.getSize()));
    return true;
}

std::vector<CatalogProduct> readCatalogCache (const juce::File& cacheFile)
{
    // A missing file, or one over 32 MiB, gives no products without being read.
    if (! cacheFile.existsAsFile() || cacheFile.getSize() > maxCacheBytes)
        return {};

    const auto answer = parseJsonGuarded (loadTextFile (cacheFile));

    if (answer.isVoid())
        return {};

    auto products = parseProductList (answer);

    if (products.empty())
    {
        juce::Logger::writeToLog ("[Catalog] cache is here but decoded 0 product(s) - ignored");
        return {};
    }

    // Whole seconds since the file was last modified, used for the log only.
    const auto age = (juce::Time::getCurrentTime() - cacheFile.getLastModificationTime()).inSeconds();
    juce::Logger::writeToLog ("[Catalog] cache read: " + juce::String ((int) products.size()) +
                              " product(s), " + juce::String ((juce::int64) age) + " sn onceki tur");
    return products;
}

//==============================================================================
SubscriptionStatus subscriptionStatusOf (const SubscriptionInfo& subscription)
{
    // With no known period end the text is "ACTIVE" alone; otherwise it is "ACTIVE", the dot()
    // separator, "RENEWS" or "UNTIL", then the formatted end, and the second part stays empty.
    if (subscription.allAccess)
    {
        if (subscription.currentPeriodEnd.isEmpty())
            return {"ACTIVE", {}};

        return {juce::String ("ACTIVE") + dot() + (subscription.renewing ? "RENEWS " : "UNTIL ") +
                    formatPeriodEnd (subscription.currentPeriodEnd),
                {}};
    }

    // Any-case "cancelled" gives CANCELLED, anything else NOT SUBSCRIBED, and both come with
    // SUBSCRIBE as the second part.
    return {subscription.status.equalsIgnoreCase ("cancelled") ? "CANCELLED" : "NOT SUBSCRIBED", "SUBSCRIBE"};
}

juce::String formatPeriodEnd (const juce::String& isoTime)
{
    const auto trimmed = isoTime.trim();

    if (startsWithPlausibleDate (trimmed))
    {
        const auto time = juce::Time::fromISO8601 (trimmed);

        // A default Time means the reader failed. getMonth is zero-based, so it indexes monthWords
        // directly: a month part of 03 prints MAR between day and year.
        if (time != juce::Time())
            return juce::String (time.getDayOfMonth()) + " " + monthWords[time.getMonth()] + " " +
                   juce::String (time.getYear());
    }

    // Unreadable input is shown as given, only upper-cased and not trimmed.
    return isoTime.toUpperCase();
}
} // namespace hub
