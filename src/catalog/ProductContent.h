#pragma once

#include "catalog/ProductEntry.h"

namespace hub
{
/** Prepares an entry's downloadable content while entries are built: koppa's sound banks, listed per
    account by the service's bank manifest (fetched here with the token), and brel's model file, described
    by the model manifest. Other products have no content. Runs on the catalog refresh's worker thread and
    writes only the entry.
*/
void prepareContent (ProductEntry& entry, const juce::String& token);
} // namespace hub
