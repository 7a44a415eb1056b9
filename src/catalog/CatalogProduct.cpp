/*
 * Turns products-manifest JSON into CatalogProduct records and answers small questions about them.
 * fetchProductsManifest calls the service, and parseProductList unwraps an optional "data"
 * envelope and passes each element of "products" to parseProduct. parseProduct reads every field
 * through the catalogjson helpers, so missing or wrongly typed values fall back to defaults, and
 * many keys are read in either camel or snake case. Nothing here keeps state between calls.
 */
#include "catalog/CatalogProduct.h"

#include "catalog/CatalogJson.h"
#include "core/HubConfig.h"
#include "service/ServiceClient.h"

namespace hub
{
namespace
{
using namespace catalogjson;

/** Products free when the manifest gives no free flag. */
constexpr const char* freeByDefaultIds[] = {"varnel", "lunet-free"};

/** Plugin formats the hub shows; every other format is left off cards and pages. */
constexpr const char* shownFormats[] = {"aax", "vst", "vst3"};

constexpr const char* noFormatsHere = "(none on this platform)";

// Accepts two shapes in one array: strings become trimmed lines, and objects give an upper-cased
// version line followed by their trimmed notes. Empty lines and other element types are dropped,
// so [{"version":"v2","notes":["Faster"]}] gives "V2" then "Faster".
juce::StringArray releaseNotesFrom (const juce::var& value)
{
    juce::StringArray lines;

    if (auto* list = value.getArray())
    {
        for (const auto& item : *list)
        {
            if (item.isString())
            {
                const auto line = item.toString().trim();

                if (line.isNotEmpty())
                    lines.add (line);
            }
            else if (isJsonObject (item))
            {
                const auto version = text (item, "version").trim();

                if (version.isNotEmpty())
                    lines.add (version.toUpperCase());

                if (auto* notes = property (item, "notes").getArray())
                    for (const auto& note : *notes)
                    {
                        const auto line = jsonScalarText (note).trim();

                        if (line.isNotEmpty())
                            lines.add (line);
                    }
            }
        }
    }

    return lines;
}

juce::StringArray storeChipsFrom (const juce::var& value)
{
    juce::StringArray chips;

    if (auto* list = value.getArray())
        for (const auto& item : *list)
        {
            const auto chip = jsonScalarText (item).trim();

            if (chip.isNotEmpty())
                chips.add (chip);
        }

    return chips;
}

/** The manifest's formats, trimmed, lower-cased, without empties or repeats, sorted. */
juce::StringArray manifestFormats (const juce::var& value)
{
    juce::StringArray source;

    if (auto* list = value.getArray())
    {
        for (const auto& item : *list)
            source.add (jsonScalarText (item));
    }
    else if (value.isString())
    {
        // A single string is split on commas, so "VST3, vst ,AU" yields the same entries as an
        // array of those three.
        source.addTokens (value.toString(), ",", {});
    }

    juce::StringArray formats;

    for (const auto& entry : source)
    {
        const auto format = entry.trim().toLowerCase();

        if (format.isNotEmpty())
            formats.addIfNotAlreadyThere (format);
    }

    formats.sort (false);
    return formats;
}
} // namespace

bool isHiddenByPolicy (const juce::String& productId)
{
    return productId.trim().equalsIgnoreCase (hiddenProductId);
}

CatalogProduct parseProduct (const juce::var& value)
{
    CatalogProduct p;

    if (! isJsonObject (value))
        return p;

    p.id = text (value, "id").toLowerCase();
    p.name = text (value, "name");
    p.description = text (value, "description");
    p.type = text (value, "type", "product_type").toLowerCase();
    p.latestVersion = text (value, "latestVersion", "latest_version");
    p.windowsInstallerURL = text (value, "windowsInstallerURL", "windows_installer_url");
    p.downloadURL = text (value, "downloadURL", "download_url");

    // Where the store publishes the file's digest and size, a download is checked against them before
    // anyone can run it; a malformed digest counts as none.
    const auto digest = text (value, "installerSha256", "installer_sha256").trim().toLowerCase();
    // Kept only when exactly 64 characters, all hex after trimming and lowering; a 63-character
    // value or one holding a "g" becomes empty, the same as no digest.
    p.installerSha256 =
        digest.length() == 64 && digest.containsOnly ("0123456789abcdef") ? digest : juce::String();
    // getLargeIntValue gives 0 for text without a leading number, and jmax turns a negative size
    // into 0, so both read as no published size.
    p.installerSizeBytes = juce::jmax (
        (juce::int64) 0, text (value, "installerSizeBytes", "installer_size_bytes").getLargeIntValue());
    p.purchaseURL = text (value, "purchaseURL", "purchase_url");
    p.owned = truth (property (value, "owned"));

    p.imageURL = text (value, "imageURL", "image_url");

    if (p.imageURL.isEmpty())
        p.imageURL = text (value, "thumbnailURL", "thumbnail_url");

    // The camel-case key wins by being present, even when it holds null.
    const auto allAccess = byPresence (value, "allAccessIncluded", "all_access_included");
    // Void, meaning neither key was found, counts as included; a present value includes the
    // product only when truth() holds, so "false", 0 or an object exclude it.
    p.allAccessIncluded = allAccess.isVoid() || truth (allAccess);

    p.accent = text (value, "accent");
    p.tagline = text (value, "tagline");
    p.sceneURL = text (value, "sceneURL", "scene_url");
    p.releasedAt = text (value, "releasedAt", "released_at");
    p.releaseNotes = releaseNotesFrom (byPresence (value, "releaseNotes", "release_notes"));
    p.storeChips = storeChipsFrom (byPresence (value, "storeChips", "store_chips"));

    const auto listed = manifestFormats (byPresence (value, "compatibleWith", "compatible_with"));
    p.formats = listed;
    // Removed after the manifest list was captured, so the log shows both sides: listed
    // "au,vst,vst3" logs "au,vst,vst3 -> VST / VST3".
    p.formats.removeString ("au");

    if (! listed.isEmpty())
    {
        const auto shown = formatsDisplayText (p.formats);
        juce::Logger::writeToLog ("[Formats] " + p.id + ": manifest " + listed.joinIntoString (",") + " -> " +
                                  (p.formats.isEmpty() ? juce::String (noFormatsHere) : shown));
    }

    const auto free = byPresence (value, "freeProduct", "free_product");

    // Absent under both keys leaves 0, which sends isFreeProduct to its default list; a present
    // value maps to 2 when truthy, else 1.
    if (! free.isVoid())
        p.freeProduct = truth (free) ? 2 : 1;

    return p;
}

std::vector<CatalogProduct> parseProductList (const juce::var& answer)
{
    std::vector<CatalogProduct> products;

    if (auto* list = property (unwrapData (answer), "products").getArray())
    {
        // One record per element in manifest order; a non-object element becomes an all-default
        // record rather than being skipped.
        products.reserve ((size_t) list->size());

        for (const auto& item : *list)
            products.push_back (parseProduct (item));
    }

    return products;
}

juce::String formatsDisplayText (const juce::StringArray& formats)
{
    juce::StringArray shown;

    // Each entry is lowered and compared with every shown format, and a match adds it upper-cased
    // in list order, so ["vst3","aax","au"] gives "VST3 / AAX".
    for (const auto& format : formats)
        for (const auto* known : shownFormats)
            if (format.toLowerCase() == known)
                shown.add (format.toUpperCase());

    return shown.joinIntoString (" / ");
}

bool isPlugin (const CatalogProduct& product)
{
    return product.type.isEmpty() || product.type == "plugin";
}

bool isFreeProduct (const CatalogProduct& product)
{
    // An explicit manifest answer wins even for the default-free ids; only 0 falls through to the
    // id list, matched ignoring case.
    if (product.freeProduct != 0)
        return product.freeProduct == 2;

    for (const auto* id : freeByDefaultIds)
        if (product.id.equalsIgnoreCase (id))
            return true;

    return false;
}

ManifestFetch fetchProductsManifest()
{
    ManifestFetch fetch;
    fetch.result = apiCall (HubConfig::productsManifestUrl(), "GET", {}, {});

    // Products are parsed only on success, so a failed call leaves the list empty and the caller
    // reads result for the reason.
    if (fetch.result.ok)
    {
        fetch.products = parseProductList (fetch.result.json);
        juce::Logger::writeToLog ("[Catalog] productsManifest -> " +
                                  juce::String ((int) fetch.products.size()) + " product(s)");
    }

    return fetch;
}
} // namespace hub
