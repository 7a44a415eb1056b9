#pragma once

#include "catalog/ProductEntry.h"

namespace hub
{
/** Prepares an entry's downloadable content while entries are built (sound banks listed per account,
    model files). This is where content banks and model manifests plug in; until they do, no product has
    content and hasContent stays false. Runs on the catalog refresh's worker thread.
*/
void prepareContent (ProductEntry& entry, const juce::String& token);
} // namespace hub
