#pragma once

#include "service/ApiResult.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace hub
{
/** One product of the products manifest. A plain value; any thread.

    Invariants: id and type are lower-case; formats is sorted, free of duplicates and never holds "au".
*/
struct CatalogProduct
{
    juce::String id; ///< lower-cased, not trimmed; the key of ownership, scans, downloads, artwork
    juce::String name;
    juce::String description;
    juce::String type; ///< lower-cased; empty or "plugin" for plugins, any other word otherwise
    juce::String latestVersion;
    juce::String windowsInstallerURL; ///< the download address of plugins
    juce::String downloadURL;         ///< the download address of everything that is not a plugin
    juce::String installerSha256; ///< SHA-256 of the installer or package file (64 lower-case hex), or empty
    juce::int64 installerSizeBytes = 0; ///< its exact size when published, else 0
    juce::String purchaseURL;
    juce::String imageURL; ///< the thumbnail address when the manifest gives no image
    bool allAccessIncluded = true;
    bool owned = false; ///< ownership as the manifest itself states it
    juce::String accent;
    juce::String tagline;
    juce::StringArray storeChips;
    int freeProduct = 0; ///< 0 the manifest did not say, 1 not free, 2 free
    juce::StringArray formats;
    juce::String sceneURL;
    juce::String releasedAt;
    juce::StringArray releaseNotes; ///< flat lines; a version heading is an upper-cased line of its own
};

//==============================================================================
/** The product hidden by policy: dropped when entries are built, never shown. */
inline constexpr const char* hiddenProductId = "tamber";

/** True when the id (trimmed, any case) is hidden by policy. */
bool isHiddenByPolicy (const juce::String& productId);

/** Reads one product object. Missing keys and wrong types give the defaults; a value that is not an object
    gives a record with all defaults. Logs the "[Formats]" line when the manifest listed formats. Any thread.
*/
CatalogProduct parseProduct (const juce::var& value);

/** Reads a whole manifest answer: "data" is unwrapped when the root object has it, then every element of
    its "products" array is parsed in order. Anything else gives an empty list. Any thread. */
std::vector<CatalogProduct> parseProductList (const juce::var& answer);

/** The text cards show for a formats list: the shown formats (aax, vst, vst3) upper-cased, in list order,
    joined with " / "; empty when none is shown. Pure. */
juce::String formatsDisplayText (const juce::StringArray& formats);

/** True when the product is a plugin: its type is empty or "plugin". */
bool isPlugin (const CatalogProduct& product);

/** Whether the product is free: as the manifest says, else only for the products free by default. */
bool isFreeProduct (const CatalogProduct& product);

//==============================================================================
/** The outcome of fetching the products manifest. */
struct ManifestFetch
{
    ApiResult result;                     ///< the service call as made
    std::vector<CatalogProduct> products; ///< parsed only when the call succeeded
};

/** GETs the public products manifest (no token) from HubConfig::productsManifestUrl() and parses it on
    success. Failures are left to the caller to report. Blocks: call from a worker thread. */
ManifestFetch fetchProductsManifest();
} // namespace hub
