/*
 * Checks that product JSON is read into CatalogProduct correctly. Fields are accepted under either
 * key spelling, flags are resolved by which key is present, formats are normalised and logged, and
 * note and chip lists are flattened. List parsing is checked against malformed shapes. Each
 * single-product case passes through productFrom, so the depth guard in parseJsonGuarded and the
 * field rules in parseProduct are exercised together. The ManifestFetchTest cases call
 * fetchProductsManifest against the local service, checking the count it logs, that no
 * authorization header is sent, and that PRODUCTS_MANIFEST_URL overrides the default address.
 */
#include "catalog/CatalogProduct.h"
#include "core/JsonGuard.h"
#include "support/LocalService.h"

#include <gtest/gtest.h>

using namespace hub;

namespace
{
CatalogProduct productFrom (const char* json)
{
    // EXPECT_FALSE is non-fatal, so JSON that fails to parse is still passed to parseProduct and
    // the case reports its field mismatch as well.
    const auto value = parseJsonGuarded (json);
    EXPECT_FALSE (value.isVoid()) << json;
    return parseProduct (value);
}
} // namespace

TEST (CatalogProduct, ReadsEachFieldUnderEitherSpelling)
{
    struct Case
    {
        const char* json;
        // A pointer to a string member lets one table check any text field through the same loop.
        juce::String CatalogProduct::*field;
        const char* expected;
    };

    // Rules shown by these rows: id and type are lowercased but not trimmed ("KoPPa " gives "koppa
    // "). An empty value under the first spelling falls through to the other, while a non-empty
    // one wins ("2.0" over "1.0"). URLs keep their case and query. A number becomes its text (3
    // gives "3"), and objects and arrays count as absent.
    const Case cases[] = {
        {R"({"id":"KoPPa "})", &CatalogProduct::id, "koppa "},
        {R"({"type":"","product_type":"Pack"})", &CatalogProduct::type, "pack"},
        {R"({"type":"PLUGIN","product_type":"pack"})", &CatalogProduct::type, "plugin"},
        {R"({"latest_version":"1.8.0"})", &CatalogProduct::latestVersion, "1.8.0"},
        {R"({"latestVersion":"2.0","latest_version":"1.0"})", &CatalogProduct::latestVersion, "2.0"},
        {R"({"windowsInstallerURL":"","windows_installer_url":"https://a/x.exe"})",
         &CatalogProduct::windowsInstallerURL, "https://a/x.exe"},
        {R"({"download_url":"https://a/p.zip"})", &CatalogProduct::downloadURL, "https://a/p.zip"},
        {R"({"purchase_url":"https://s/k"})", &CatalogProduct::purchaseURL, "https://s/k"},
        {R"({"imageURL":"","thumbnail_url":"https://a/t.png?w=640"})", &CatalogProduct::imageURL,
         "https://a/t.png?w=640"},
        {R"({"image_url":"https://a/i.png","thumbnailURL":"https://a/t.png"})", &CatalogProduct::imageURL,
         "https://a/i.png"},
        {R"({"scene_url":"https://a/s.jpg"})", &CatalogProduct::sceneURL, "https://a/s.jpg"},
        {R"({"released_at":"2023-10-02"})", &CatalogProduct::releasedAt, "2023-10-02"},
        // Objects and arrays are never taken for text, whatever the key.
        {R"({"name":{"en":"X"},"latestVersion":[1,2],"latest_version":"1.2"})",
         &CatalogProduct::latestVersion, "1.2"},
        {R"({"name":{"en":"X"}})", &CatalogProduct::name, ""},
        {R"({"latestVersion":3})", &CatalogProduct::latestVersion, "3"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        // The member pointer is applied to the parsed product, so the row decides which field is
        // compared.
        EXPECT_EQ (productFrom (c.json).*(c.field), c.expected);
    }
}

TEST (CatalogProduct, BooleanKeysWinByPresenceAndFreeIsTriState)
{
    struct Case
    {
        const char* json;
        bool allAccessIncluded;
        int freeProduct;
        bool owned;
    };

    // Presence decides which key is used, even when its value is null. allAccessIncluded reads
    // true when absent or null and false for a present object. freeProduct is 0 when unset, 1 for
    // false and 2 for true, so a null camel-case key hides a true snake-case one. owned is true
    // only for a literal true.
    const Case cases[] = {
        {R"({})", true, 0, false},
        {R"({"allAccessIncluded":null,"all_access_included":false})", true, 0, false},
        {R"({"allAccessIncluded":false,"all_access_included":true})", false, 0, false},
        {R"({"all_access_included":false})", false, 0, false},
        {R"({"all_access_included":{}})", false, 0, false},
        {R"({"freeProduct":true})", true, 2, false},
        {R"({"free_product":false})", true, 1, false},
        {R"({"freeProduct":null,"free_product":true})", true, 0, false},
        {R"({"owned":true})", true, 0, true},
        {R"({"owned":null})", true, 0, false},
        {R"({"owned":{"yes":1}})", true, 0, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        const auto p = productFrom (c.json);
        EXPECT_EQ (p.allAccessIncluded, c.allAccessIncluded);
        EXPECT_EQ (p.freeProduct, c.freeProduct);
        EXPECT_EQ (p.owned, c.owned);
    }
}

TEST (CatalogProduct, FreeRuleFallsBackToTheFreeIdsOnlyWhenTheManifestIsSilent)
{
    struct Case
    {
        const char* json;
        bool free;
    };

    // The built-in free ids are consulted only while freeProduct is 0. "Lunet-Free" matches
    // because parsing lowercases the id, and an explicit flag in either direction overrides the id
    // list.
    const Case cases[] = {
        {R"({"id":"varnel"})", true},
        {R"({"id":"Lunet-Free"})", true},
        {R"({"id":"koppa"})", false},
        {R"({"id":"varnel","free_product":false})", false},
        {R"({"id":"koppa","freeProduct":true})", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        EXPECT_EQ (isFreeProduct (productFrom (c.json)), c.free);
    }

    // Leading space and case are ignored, but the whole id must match: "tambere" is not hidden.
    EXPECT_TRUE (isHiddenByPolicy (" Tamber"));
    EXPECT_FALSE (isHiddenByPolicy ("tambere"));
}

TEST (CatalogProduct, FormatsAreNormalisedLoggedAndShown)
{
    struct Case
    {
        const char* json;
        juce::StringArray formats;
        const char* display;
        const char* logLine; ///< empty: no line at all
    };

    // A comma string is split, trimmed, lowercased, de-duplicated and sorted, with blank items
    // dropped. The log line lists the whole manifest set, but au is left out of formats on the
    // platform these tests run on. Unknown names such as "clap" and "7" stay in formats, yet only
    // recognised ones reach the display text. A null or numeric camel-case value yields nothing
    // and logs no line.
    const Case cases[] = {
        {R"({"id":"drosk","compatibleWith":"VST3, AU ,vst3,,AAX"})",
         {"aax", "vst3"},
         "AAX / VST3",
         "[Formats] drosk: manifest aax,au,vst3 -> AAX / VST3"},
        {R"({"id":"halden","compatible_with":["au"]})",
         {},
         "",
         "[Formats] halden: manifest au -> (none on this platform)"},
        {R"({"id":"k","compatibleWith":["VST","vst3",{"a":1},7,"clap"]})",
         {"7", "clap", "vst", "vst3"},
         "VST / VST3",
         "[Formats] k: manifest 7,clap,vst,vst3 -> VST / VST3"},
        {R"({"id":"n","compatibleWith":null,"compatible_with":"vst3"})", {}, "", ""},
        {R"({"id":"m","compatibleWith":12})", {}, "", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        // The logger is created before parsing so it captures the line that parseProduct writes.
        hub::test::CapturingLogger log;
        const auto p = productFrom (c.json);
        EXPECT_EQ (p.formats, c.formats);
        EXPECT_EQ (formatsDisplayText (p.formats), c.display);

        // An empty expected line means no "[Formats]" entry may appear at all, not merely a
        // different one.
        if (juce::String (c.logLine).isEmpty())
            EXPECT_FALSE (log.text().contains ("[Formats]")) << log.text();
        else
            EXPECT_TRUE (log.contains (c.logLine)) << log.text();
    }
}

TEST (CatalogProduct, ReleaseNotesAndStoreChipsAreFlattened)
{
    // For an object entry, its version is trimmed and uppercased (" v1.2 " gives "V1.2"), followed
    // by its string notes with blanks and non-strings dropped. A bare string is trimmed. Numbers,
    // null and an object whose notes are not a list add nothing. releaseNotes, being present,
    // hides release_notes.
    const auto p = productFrom (R"({"releaseNotes":[
        {"version":" v1.2 ","notes":["first fix"," ","second fix",{"x":1}]},
        "  plain line  ", 7, null, {"notes":"not a list"}],
        "release_notes":["ignored"],
        "store_chips":["A",{"b":1}," ","C"]})");

    EXPECT_EQ (p.releaseNotes, juce::StringArray ({"V1.2", "first fix", "second fix", "plain line"}));
    EXPECT_EQ (p.storeChips, juce::StringArray ({"A", "C"}));

    // release_notes is read when the camel-case key is absent. A storeChips string is not split on
    // commas, so it gives no chips.
    EXPECT_EQ (productFrom (R"({"release_notes":["a"],"storeChips":"A,B"})").releaseNotes,
               juce::StringArray ({"a"}));
    EXPECT_TRUE (productFrom (R"({"storeChips":"A,B"})").storeChips.isEmpty());
}

TEST (CatalogProduct, PluginIsAnEmptyOrPluginType)
{
    // A plugin is a product whose type is empty or lowercases to "plugin".
    EXPECT_TRUE (isPlugin (productFrom (R"({"type":""})")));
    EXPECT_TRUE (isPlugin (productFrom (R"({"product_type":"Plugin"})")));
    EXPECT_FALSE (isPlugin (productFrom (R"({"type":"pack"})")));
}

TEST (CatalogProduct, ListsParseWrappedOrBareAndSurviveBadShapes)
{
    struct Case
    {
        const char* json;
        int count;
    };

    // Products are taken from data.products or, when there is no data key, from a top-level
    // products key. A null data still blocks the fallback. A top-level array or a non-array
    // products value gives nothing. Every array element becomes a product, even 1, "two", null and
    // [], hence 6.
    const Case cases[] = {
        {R"({"ok":true,"data":{"products":[{"id":"a"},{"id":"b"}]}})", 2},
        {R"({"products":[{"id":"a"},{"id":"b"}]})", 2},
        {R"({"data":{"items":[]}})", 0},
        {R"({"products":{"id":"a"}})", 0},
        {R"({"data":null,"products":[{"id":"a"}]})", 0},
        {R"([{"id":"a"}])", 0},
        {R"("products")", 0},
        {R"({"products":[1,"two",null,[],{"id":""},{"id":"x"}]})", 6},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        EXPECT_EQ ((int) parseProductList (parseJsonGuarded (c.json)).size(), c.count);
    }

    // A non-object element yields a default product: empty id, allAccessIncluded true. The second
    // element's id is lowercased like any other.
    const auto odd = parseProductList (parseJsonGuarded (R"({"products":[1,{"id":"X"}]})"));
    ASSERT_EQ (odd.size(), 2u);
    EXPECT_EQ (odd[0].id, "");
    EXPECT_TRUE (odd[0].allAccessIncluded);
    EXPECT_EQ (odd[1].id, "x");

    // Nesting beyond the guard's limit is refused as a whole, never recursed into.
    juce::String deep ("{\"products\":[");
    // 100000 unmatched levels of brackets must come back as an empty list, without the parser
    // recursing into them.
    deep << juce::String::repeatedString ("[", 100000) << juce::String::repeatedString ("]", 100000) << "]}";
    EXPECT_TRUE (parseProductList (parseJsonGuarded (deep)).empty());
}

//==============================================================================
using ManifestFetchTest = hub::test::LocalServiceTest;

TEST_F (ManifestFetchTest, FetchesTheLocalServiceCatalogWithoutAToken)
{
    // Called without a token; the local service serves the manifest anonymously.
    const auto fetch = fetchProductsManifest();

    ASSERT_TRUE (fetch.result.ok);
    ASSERT_GE (fetch.products.size(), 8u);
    // The logged count must equal the number of parsed products, so the line is written after
    // parsing.
    EXPECT_TRUE (log.contains ("[Catalog] productsManifest -> " + juce::String ((int) fetch.products.size()) +
                               " product(s)"));
    EXPECT_FALSE (service.lastRequestHeaders ("/api/productsManifest").containsIgnoreCase ("authorization"));

    const auto koppa = std::find_if (fetch.products.begin(), fetch.products.end(),
                                     [] (const CatalogProduct& p) { return p.id == "koppa"; });
    ASSERT_NE (koppa, fetch.products.end());
    EXPECT_EQ (koppa->type, "plugin");
    EXPECT_EQ (koppa->latestVersion, "1.8.0");
    EXPECT_TRUE (koppa->imageURL.endsWith ("?w=640"));
    EXPECT_EQ (koppa->formats, juce::StringArray ({"aax", "vst3"}));
}

TEST_F (ManifestFetchTest, AConfiguredManifestAddressWinsAndFailuresParseNothing)
{
    // The variable is restored when manifest goes out of scope, so later tests use the default
    // address again.
    hub::test::ScopedEnvironmentVariable manifest ("PRODUCTS_MANIFEST_URL",
                                                   (service.baseUrl() + "/api/nowhere").toStdString());
    const auto fetch = fetchProductsManifest();
    EXPECT_FALSE (fetch.result.ok);
    EXPECT_EQ (fetch.result.status, 404);
    EXPECT_TRUE (fetch.products.empty());
    // A 404 answer is not parsed, so the count line never appears.
    EXPECT_FALSE (log.text().contains ("productsManifest ->"));
}
