#pragma once

#include "catalog/CatalogProduct.h"
#include "downloads/DownloadJob.h"

#include <vector>

namespace hub
{
/** One content file of a product (a sound bank, a model file): exactly a download job. */
using ContentItem = DownloadJob;

/** The hub model's record of one product (a card): the product, what the account may do with it, what is
    installed and what content it has. A plain value; any thread. */
struct ProductEntry
{
    CatalogProduct product;
    bool free = false;
    bool included = false; ///< covered by the account's active all-access subscription
    bool owned = false;
    juce::String label; ///< "FREE", "INCLUDED", "OWNED", "NOT OWNED" or empty
    bool labelHighlighted = false;
    bool installed = false;
    juce::String installedVersion;
    int probedCount = 0;

    // Downloadable content (sound banks, model files), prepared while entries are built.
    bool hasContent = false;
    bool contentLoaded = false; ///< the content list is known
    juce::String contentMessage;
    std::vector<ContentItem> contentItems;
    juce::int64 contentTotalBytes = 0;
    juce::int64 contentMissingBytes = 0;
    int contentReadyCount = 0;
    bool contentSizesKnown = true;

    /** Free, included or owned: the account may download and use it (My Products). */
    bool grantsAccess() const { return free || included || owned; }
};

/** The account's all-access subscription. */
struct SubscriptionInfo
{
    bool allAccess = false;
    juce::String status{"none"};
    bool renewing = false;
    juce::String currentPeriodEnd; ///< ISO 8601 as sent, or empty
};
} // namespace hub
