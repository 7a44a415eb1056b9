#pragma once

#include "catalog/CatalogProduct.h"

namespace hub
{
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

    // Downloadable content (sound banks, model files). The list of content files joins these fields
    // with the downloads machinery; until then prepareContent leaves hasContent false.
    bool hasContent = false;
    bool contentLoaded = false;
    juce::String contentMessage;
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
