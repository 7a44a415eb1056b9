#pragma once

#include "catalog/CatalogProduct.h"
#include "catalog/ProductEntry.h"

#include <functional>
#include <vector>

namespace hub
{
/** The result of one catalog refresh, handed to the hub model on the message thread. */
struct CatalogResult
{
    std::vector<ProductEntry> entries; ///< catalog order; empty when the catalog failed
    bool catalogOk = false;
    bool accountOk = false;    ///< either account request succeeded
    bool unauthorized = false; ///< the service refused the session (401 or "unauthorized")
    SubscriptionInfo subscription;
    juce::String message; ///< shown above the catalog; empty when all went well
};

/** Which labels entries get: the signed-in ones, or the boot ones drawn from the cache before the account
    was asked (only FREE is known then). */
enum class LabelRules
{
    signedIn,
    boot
};

/** What one refresh needs; every field is copied to the worker. */
struct RefreshRequest
{
    juce::String email;
    juce::String token;
    bool bootFromCache = false;
    juce::File cacheFile;                ///< catalog-cache.json
    juce::Array<juce::File> vst3Folders; ///< where the installed scan looks
};

//==============================================================================
/** Texts of the refresh's outcomes, as users read them. */
namespace CatalogMessages
{
inline constexpr const char* catalogNotLoaded = "The product catalog could not be loaded.";
inline constexpr const char* catalogUnreachable =
    "The product catalog could not be reached. Check your connection.";
inline constexpr const char* sessionRenewed =
    "Your Ombrix connection was renewed. Sign in again to continue.";
inline constexpr const char* productsNotLoaded = "Your products could not be loaded. Check your connection.";
} // namespace CatalogMessages

//==============================================================================
/** The owned-products answer: ids of the rows that are active (or carry no status), lower-cased. */
struct OwnedProductsFetch
{
    ApiResult result;
    juce::StringArray ids;
};

/** GETs "/api/getOwnedProducts?email=<escaped e-mail>" with the token. Blocks: worker thread. */
OwnedProductsFetch fetchOwnedProducts (const juce::String& email, const juce::String& token);

struct SubscriptionFetch
{
    ApiResult result;
    SubscriptionInfo info;
};

/** GETs "/api/getSubscription" with the token. Blocks: worker thread. */
SubscriptionFetch fetchSubscription (const juce::String& token);

//==============================================================================
/** Builds one entry per product in manifest order, skipping the product hidden by policy: ownership from
    the manifest or the owned ids, inclusion from the subscription, the label by the rules, the installed
    scan over the folders, and the content seam. Logs each scan. Any thread. */
std::vector<ProductEntry> buildEntries (const std::vector<CatalogProduct>& products,
                                        const juce::StringArray& ownedIds,
                                        const SubscriptionInfo& subscription, LabelRules rules,
                                        const juce::String& token,
                                        const juce::Array<juce::File>& vst3Folders);

/** Reruns the installed scan of one entry: installed, installedVersion and probedCount. Logs the scan. */
void scanEntry (ProductEntry& entry, const juce::Array<juce::File>& vst3Folders);

/** Runs a whole refresh: the cached catalog first when asked (handed to deliverBootEntries, on this thread,
    only when it holds products), then the manifest, then the owned products and the subscription at the
    same time, then the entries. Writes the cache after a good manifest. Blocks: call from a worker thread.
*/
CatalogResult runCatalogRefresh (const RefreshRequest& request,
                                 const std::function<void (std::vector<ProductEntry>)>& deliverBootEntries);

//==============================================================================
/** catalog-cache.json in the support folder. */
juce::File catalogCacheFile();

/** Replaces the cache with the manifest answer as one line of JSON, durably (a crash leaves the previous
    cache); only an object or an array is written. Logs the size on success. Returns false on failure.
    Any thread; one writer at a time. */
bool writeCatalogCache (const juce::File& cacheFile, const juce::var& answer);

/** The products of the cache; empty (and ignored) when the file is missing, unreadable, not JSON or holds
    no products. Logs what it read. Any thread. */
std::vector<CatalogProduct> readCatalogCache (const juce::File& cacheFile);

//==============================================================================
/** The subscription line of the pages and its action ("SUBSCRIBE", or empty for none). */
struct SubscriptionStatus
{
    juce::String text;
    juce::String action;
};

SubscriptionStatus subscriptionStatusOf (const SubscriptionInfo& subscription);

/** An ISO 8601 time as "7 MAR 2026" in local time; a text that is not such a time, upper-cased. */
juce::String formatPeriodEnd (const juce::String& isoTime);
} // namespace hub
