#include "catalog/ProductContent.h"

namespace hub
{
void prepareContent (ProductEntry& entry, const juce::String& token)
{
    // Content banks and model manifests fill this in; no product has downloadable content before then.
    juce::ignoreUnused (token);
    entry.hasContent = false;
}
} // namespace hub
