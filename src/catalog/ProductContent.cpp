/*
 * Sets an entry's content fields for the two products that have content. brel always gets one
 * model item from the local manifest and folder. koppa gets bank items only after it passes the
 * access check, the token check and a successful manifest fetch; otherwise only contentMessage is
 * set, with hasContent true and contentLoaded false. recomputeContent runs only after the item
 * list is filled.
 */
#include "catalog/ProductContent.h"

#include "downloads/ContentFiles.h"

namespace hub
{
void prepareContent (ProductEntry& entry, const juce::String& token)
{
    const auto& id = entry.product.id;

    // brel needs no access check or token; its item comes from local files.
    if (id == "brel")
    {
        entry.hasContent = true;
        entry.contentLoaded = true;
        entry.contentItems.push_back (modelItem (readModelManifest(), modelFolder()));
        recomputeContent (entry);
        return;
    }

    if (id != "koppa")
    {
        entry.hasContent = false;
        return;
    }

    entry.hasContent = true;

    if (! entry.grantsAccess())
    {
        entry.contentMessage = "Included with All-Access.";
        return;
    }

    if (token.isEmpty())
    {
        entry.contentMessage = "Sign in to download the sound banks.";
        return;
    }

    // The fetch happens only after access and token checks, so accounts without access never ask
    // the service for a manifest.
    const auto manifest = fetchBankManifest (id, token);

    if (! manifest.result.ok)
    {
        entry.contentMessage = contentFailureText (manifest.result);
        return;
    }

    entry.contentItems = bankItems (id, manifest.banks, bankFolder (id));
    entry.contentLoaded = true;
    recomputeContent (entry);
}
} // namespace hub
