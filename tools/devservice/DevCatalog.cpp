/*
 * Registers the local dev service's catalogue and account routes: a products manifest, owned
 * products, subscription state, a sample-bank manifest, the hub's version row and installer
 * signature, a subscribe page and a news feed. Replies mix key spellings, letter case, blanks,
 * nulls and odd entries, so the hub's readers meet these shapes. State set from outside is read
 * under the Impl's lock: published versions, released installers, the hub version row and the
 * extra-product count. The manifest route applies published versions only after every product,
 * generated extras included, has been built.
 */
#include "DevCrypto.h"
#include "DevData.h"
#include "DevHttp.h"
#include "DevServiceImpl.h"
#include "core/JsonGuard.h"
#include "core/Utf8Text.h"

namespace devservice
{
namespace
{
/** Builds the JSON object of one product. Keys come in both spellings on purpose: the store's old
    products use snake_case, its newer ones camelCase, and some carry both. */
struct ProductBuilder final
{
    // The object the chained set calls fill; build wraps this same reference-counted object in a
    // var rather than copying it.
    juce::DynamicObject::Ptr o = new juce::DynamicObject();

    // Returns the builder so calls chain; setting a key twice keeps the last value.
    ProductBuilder& set (const char* key, const juce::var& value)
    {
        o->setProperty (key, value);
        return *this;
    }

    juce::var build() const { return juce::var (o.get()); }
};

// Packs the entries into a var array; entries may be plain texts or versionNotes objects, and the
// lists below mix both.
juce::var notes (std::initializer_list<juce::var> entries)
{
    juce::Array<juce::var> list;

    for (const auto& entry : entries)
        list.add (entry);

    return list;
}

// One release-notes entry: a version text with its lines.
juce::var versionNotes (const char* version, const juce::StringArray& lines)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("version", version);
    o->setProperty ("notes", lines);
    return juce::var (o);
}
} // namespace

void DevService::Impl::applyPublishedVersions (juce::Array<juce::var>& products)
{
    // The whole pass runs under the lock. An entry that is not an object, or whose trimmed,
    // lower-cased id has no published version, is left as it is, so "Lunet-Free" is matched as
    // "lunet-free".
    std::lock_guard<std::mutex> guard (lock);

    for (auto& product : products)
    {
        auto* fields = product.getDynamicObject();
        const auto found = publishedVersions.find (product["id"].toString().trim().toLowerCase());

        if (fields == nullptr || found == publishedVersions.end())
            continue;

        // The product keeps its own spelling of the key, so the hub reads the new version where it read the
        // old one.
        fields->setProperty (fields->hasProperty ("latest_version") ? "latest_version" : "latestVersion",
                             found->second);

        // A plugin with an installer gets the new version's installer, under the keys it already uses; its
        // digest and size are published only where the old ones were.
        const auto installer = releasedInstallers.find (found->first);

        // A product with a published version but no released installer keeps its old installer
        // fields.
        if (installer == releasedInstallers.end())
            continue;

        // Only an address starting with "http" is replaced, so "#" or a missing key stays as it
        // was; both spellings are checked because a product may carry either or both.
        for (const auto* key : {"windowsInstallerURL", "windows_installer_url"})
            if (fields->getProperty (key).toString().startsWith ("http"))
                fields->setProperty (key, fileUrl (installer->second.path));

        // Unlike the address, the digest and size are written whatever their old value, as long as
        // the key exists.
        for (const auto* key : {"installerSha256", "installer_sha256"})
            if (fields->hasProperty (key))
                fields->setProperty (key, installer->second.sha256);

        for (const auto* key : {"installerSizeBytes", "installer_size_bytes"})
            if (fields->hasProperty (key))
                fields->setProperty (key, installer->second.size);
    }
}

void DevService::Impl::addExtraProducts (juce::Array<juce::var>& products)
{
    // The count is copied under the lock, which is released before the products are built.
    int count = 0;
    {
        std::lock_guard<std::mutex> guard (lock);
        count = extraProducts;
    }

    for (int n = 0; n < count; ++n)
    {
        const auto id = "extra-" + juce::String (n);
        // Every fifth generated product is a pack (n = 4, 9, 14, ...); packs get a zip under
        // downloadURL, plugins a .run under windowsInstallerURL.
        const auto pack = n % 5 == 4;
        ProductBuilder product;
        // The version's middle part is n modulo 10, so n = 12 gives "1.2.0".
        product.set ("id", id)
            .set ("name", "EXTRA " + juce::String (n))
            .set ("description", "A generated product of a large catalogue.")
            .set ("type", pack ? "pack" : "plugin")
            .set ("latestVersion", "1." + juce::String (n % 10) + ".0")
            .set (pack ? "downloadURL" : "windowsInstallerURL",
                  fileUrl ("generated/" + id + (pack ? ".zip" : ".run")))
            .set ("freeProduct", true)
            .set ("compatibleWith", "VST3");
        products.add (product.build());
    }
}

void DevService::Impl::registerCatalogRoutes()
{
    getRoutes["/api/productsManifest"] = [this] (const httplib::Request&)
    {
        const auto file = [this] (const juce::String& path) { return fileUrl (path); };
        const auto store = juce::String ("https://store.ombrix.test/products/");
        juce::Array<juce::var> products;

        // A product with only basic camelCase fields: no digest, size or store address.
        products.add (ProductBuilder()
                          .set ("id", "tamber")
                          .set ("name", "TAMBER")
                          .set ("description", "A retired tape-echo plugin, kept for existing owners.")
                          .set ("type", "plugin")
                          .set ("latestVersion", "1.0.4")
                          .set ("windowsInstallerURL", file (installerPath ("tamber")))
                          .set ("imageURL", file (cardImagePath ("tamber")))
                          .set ("compatibleWith", "VST3")
                          .build());

        // The fullest camelCase product. It has its installer's digest and size, and a chip list
        // ending in a blank. Its compatibility text has uneven spacing, a repeated format and an
        // empty item. Its release notes mix versioned entries, a blank line and a plain text.
        products.add (
            ProductBuilder()
                .set ("id", "drosk")
                .set ("name", "DROSK")
                .set ("description",
                      "A drum synthesiser with eight voices, a step sequencer and a saturating bus.")
                .set ("type", "plugin")
                .set ("latestVersion", "2.3.1")
                .set ("windowsInstallerURL", file (installerPath ("drosk")))
                .set ("installerSha256", digestOf (installerPath ("drosk")))
                .set ("installerSizeBytes", sizeOf (installerPath ("drosk")))
                .set ("purchaseURL", store + "drosk")
                .set ("imageURL", file (cardImagePath ("drosk")))
                .set ("owned", false)
                .set ("allAccessIncluded", true)
                .set ("accent", "#d0574f")
                .set ("tagline", "Eight voices of hand-built drums.")
                .set ("storeChips", juce::StringArray{"DRUMS", "SYNTH", " "})
                .set ("freeProduct", false)
                .set ("compatibleWith", "VST3, AU ,vst3,,AAX")
                .set ("sceneURL", file (scenePath ("drosk")))
                .set ("releasedAt", "2024-04-18")
                .set ("releaseNotes", notes ({versionNotes ("v2.3.1", {"Fixed a click on voice retrigger",
                                                                       " ", "Lower CPU use in the bus"}),
                                              versionNotes ("v2.3.0", {"New swing control"}),
                                              " Initial release notes archived online "}))
                .build());

        // A snake_case product: product_type instead of type, an empty image_url beside a
        // thumbnail_url with a query, owned as null and compatible_with as a list.
        products.add (ProductBuilder()
                          .set ("id", "koppa")
                          .set ("name", "KOPPA")
                          .set ("description", "A sampler instrument that streams its sound banks from disk.")
                          .set ("product_type", "plugin")
                          .set ("latest_version", "1.8.0")
                          .set ("windows_installer_url", file (installerPath ("koppa")))
                          .set ("installer_sha256", digestOf (installerPath ("koppa")))
                          .set ("purchase_url", store + "koppa")
                          .set ("image_url", "")
                          .set ("thumbnail_url", file (cardImagePath ("koppa")) + "?w=640")
                          .set ("all_access_included", true)
                          .set ("owned", juce::var())
                          .set ("accent", "#2fa58c")
                          .set ("tagline", "Every bank, one sampler.")
                          .set ("store_chips", juce::StringArray{"SAMPLER", "BANKS"})
                          .set ("free_product", false)
                          .set ("compatible_with", juce::StringArray{"vst3", "au", "aax"})
                          .set ("scene_url", file (scenePath ("koppa")))
                          .set ("released_at", "2023-10-02")
                          .set ("release_notes",
                                notes ({versionNotes ("1.8.0", {"Three new banks", "Faster bank loading"})}))
                          .build());

        // type is empty while product_type names it in another case, and the installer address
        // carries a query.
        products.add (ProductBuilder()
                          .set ("id", "varnel")
                          .set ("name", "VARNEL")
                          .set ("description", "A free varnish-smooth saturator.")
                          .set ("type", "")
                          .set ("product_type", "Plugin")
                          .set ("latestVersion", "1.2.0")
                          .set ("windowsInstallerURL", file (installerPath ("varnel")) + "?channel=free")
                          .set ("imageURL", file (cardImagePath ("varnel")))
                          .set ("tagline", "Warmth, for free.")
                          .set ("compatibleWith", juce::StringArray{"VST3", "VST"})
                          .set ("sceneURL", file (scenePath ("varnel")))
                          .set ("releasedAt", "2022-06-30")
                          .build());

        // Both spellings of the all-access flag, with opposite values.
        products.add (
            ProductBuilder()
                .set ("id", "brel")
                .set ("name", "BREL")
                .set ("description", "De-reverb and de-echo powered by a machine-learning model.")
                .set ("type", "PLUGIN")
                .set ("latestVersion", "1.0.2")
                .set ("windowsInstallerURL", file (installerPath ("brel")))
                .set ("purchaseURL", store + "brel")
                .set ("imageURL", file (cardImagePath ("brel")))
                .set ("allAccessIncluded", false)
                .set ("all_access_included", true)
                .set ("accent", "#4f8ad0")
                .set ("tagline", "Take the room out of the recording.")
                .set ("storeChips", juce::StringArray{"RESTORATION", "AI"})
                .set ("compatibleWith", "vst3,aax")
                .set ("sceneURL", file (scenePath ("brel")))
                .set ("releasedAt", "2025-08-14")
                .set ("releaseNotes", notes ({"Model loading is now resumable", "Lower latency mode"}))
                .build());

        // The installer address is "#" and all-access is null.
        products.add (ProductBuilder()
                          .set ("id", "halden")
                          .set ("name", "HALDEN")
                          .set ("description", "A plate reverb for the Mac only, for now.")
                          .set ("type", "plugin")
                          .set ("latestVersion", "0.9.0")
                          .set ("windowsInstallerURL", "#")
                          .set ("purchaseURL", store + "halden")
                          .set ("imageURL", file (cardImagePath ("halden")))
                          .set ("allAccessIncluded", juce::var())
                          .set ("compatible_with", juce::StringArray{"au"})
                          .set ("scene_url", file (scenePath ("halden")))
                          .build());

        // The id has upper-case letters, which applyPublishedVersions matches lower-cased, and the
        // version has a leading v.
        products.add (ProductBuilder()
                          .set ("id", "Lunet-Free")
                          .set ("name", "LUNET FREE")
                          .set ("description", "The free edition of the LUNET chorus.")
                          .set ("type", "plugin")
                          .set ("latestVersion", "v3.0")
                          .set ("windowsInstallerURL", file (installerPath ("lunet-free")))
                          .set ("imageURL", file (cardImagePath ("lunet-free")))
                          .set ("compatibleWith", "VST3")
                          .set ("sceneURL", file (scenePath ("lunet-free")))
                          .build());

        // Four packs with the same fields, except that night-textures uses the product_type key
        // with "Pack", velvet-keys-pack uses download_url, and only odd-corners is marked free.
        const std::pair<const char*, const char*> packs[] = {{"drum-forge", "DRUM FORGE"},
                                                             {"velvet-keys-pack", "VELVET KEYS"},
                                                             {"night-textures", "NIGHT TEXTURES"},
                                                             {"odd-corners", "ODD CORNERS"}};

        for (const auto& [id, name] : packs)
        {
            const juce::String packId (id);
            ProductBuilder pack;
            pack.set ("id", packId)
                .set ("name", name)
                .set ("description", "A sample pack of " + juce::String (name).toLowerCase() +
                                         " sounds, loops and one-shots.")
                .set (packId == "night-textures" ? "product_type" : "type",
                      packId == "night-textures" ? "Pack" : "pack")
                .set ("latest_version", "1.0")
                .set (packId == "velvet-keys-pack" ? "download_url" : "downloadURL",
                      file (packArchivePath (packId)))
                .set ("packageSha256", digestOf (packArchivePath (packId)))
                .set ("packageSizeBytes", sizeOf (packArchivePath (packId)))
                .set ("purchaseURL", store + packId)
                .set ("imageURL", file (cardImagePath (packId)))
                .set ("sceneURL", file (scenePath (packId)))
                .set ("owned", false)
                .set ("storeChips", juce::StringArray{"SAMPLES", "WAV"});

            if (packId == "odd-corners")
                pack.set ("free_product", true);

            products.add (pack.build());
        }

        // Extras are added before published versions are applied, so those versions reach
        // generated products too.
        addExtraProducts (products);
        applyPublishedVersions (products);
        return okReply (object ({{"products", products}, {"generatedAt", isoTime (now())}}));
    };

    getRoutes["/api/getOwnedProducts"] = withAccount (
        [this] (const httplib::Request& request, const juce::String& email)
        {
            // An email parameter, if given, must equal the signed-in account after trimming and
            // lower-casing, otherwise the reply is 403.
            const juce::String asked (request.get_param_value ("email"));

            if (asked.isNotEmpty() && asked.trim().toLowerCase() != email)
                return refusal (403, "forbidden");

            juce::Array<juce::var> rows;
            const auto account = accountFor (email);
            // n is incremented before it is read, so the first owned id is row 1. Even rows
            // upper-case the id and spell the status ACTIVE, odd rows keep the id with active, and
            // every third row has an empty status. So the third id keeps its spelling with no
            // status, and the sixth is upper case with no status. Braced list elements are
            // evaluated in order, so the status sees the same n as the id.
            int n = 0;

            for (const auto& id : account.owned)
                rows.add (
                    object ({{"product_id", ++n % 2 == 0 ? id.toUpperCase() : id},
                             {"status", n % 3 == 0 ? juce::String() : (n % 2 == 0 ? "ACTIVE" : "active")}}));

            // The demo account also gets an expired row for halden, beyond its owned list.
            if (email == "demo@ombrix.test")
                rows.add (object ({{"product_id", "halden"}, {"status", "expired"}}));

            return okReply (object ({{"email", email}, {"owned_products", rows}}));
        });

    getRoutes["/api/getSubscription"] = withAccount (
        [this] (const httplib::Request&, const juce::String& email)
        {
            const auto account = accountFor (email);
            // For all-access accounts the period ends 20 × 86400 seconds, 20 days, from now; other
            // accounts get an empty text.
            const auto periodEnd =
                account.allAccess ? isoTime (now() + (juce::int64) 20 * 86400) : juce::String();
            return okReply (
                object ({{"all_access", account.allAccess},
                         {"status", account.subscriptionStatus},
                         {"renewing", account.allAccess && account.subscriptionStatus == "active"},
                         {"current_period_end", periodEnd}}));
        });

    postRoutes["/api/getBankManifest"] = withAccount (
        [this] (const httplib::Request& request, const juce::String& email)
        {
            // The body is decoded as UTF-8 and parsed by the guarded parser; a missing product
            // reads as empty and gets 404 below.
            const auto body =
                hub::parseJsonGuarded (hub::textFromUtf8 (request.body.data(), request.body.size()));
            const auto product = body.getProperty ("product", {}).toString().trim().toLowerCase();

            // Only koppa has banks: other products get 404 and an account without entitlement gets
            // 403, each with ok and valid false and a reason.
            if (product != "koppa")
                return jsonReply (object ({{"ok", false}, {"valid", false}, {"reason", "unknown_product"}}),
                                  404);

            if (! entitled (email, product))
                return jsonReply (object ({{"ok", false}, {"valid", false}, {"reason", "no_entitlement"}}),
                                  403);

            juce::Array<juce::var> banks;

            // Three published banks with upper-case digests; the third has an empty bank_id.
            for (int bank = 1; bank <= 3; ++bank)
            {
                const auto name = "koppa_bank_0" + juce::String (bank) + ".okb";
                const auto path = "banks/koppa/" + name;
                banks.add (
                    object ({{"bank_id", bank == 3 ? juce::String() : "KOPPA CORE " + juce::String (bank)},
                             {"file", name},
                             {"url", fileUrl (path)},
                             {"size_bytes", sizeOf (path)},
                             {"sha256", digestOf (path).toUpperCase()}}));
            }

            // An announced bank whose file is not published yet: listed without an address.
            banks.add (object ({{"bank_id", "KOPPA EXPANSION"},
                                {"file", "koppa_bank_04.okb"},
                                {"url", ""},
                                {"size_bytes", 0},
                                {"sha256", ""}}));

            return jsonReply (
                object ({{"ok", true}, {"valid", true}, {"product", product}, {"banks", banks}}));
        });

    getRoutes["/api/getVersion"] = [this] (const httplib::Request& request)
    {
        // Only the hub has a version row; any other product, after trimming and lower-casing, gets
        // 404.
        const auto product = juce::String (request.get_param_value ("product")).trim().toLowerCase();

        if (product != "hub")
            return refusal (404, "unknown_product");

        HubVersionRow row;
        {
            std::lock_guard<std::mutex> guard (lock);
            // The row is copied under the lock so the reply is built from one consistent copy.
            row = hubVersion;
        }

        // An empty address or digest in the row falls back to the served hub installer and its
        // file's digest.
        const auto url = row.installerUrl.isNotEmpty() ? row.installerUrl : fileUrl (hubInstallerPath());
        const auto digest = row.sha256.isNotEmpty() ? row.sha256 : digestOf (hubInstallerPath());

        // The row mixes the two spellings the way the service grew: the older snake_case keys, newer
        // camelCase ones, and a snake_case key left at the text "null" beside its camelCase successor.
        auto answer = object (
            {{"product", "hub"},
             {"windows_latest_version", row.latest},
             {"latest_version", row.latest},
             {"windows_download_url", url},
             {"mac_download_url", "null"},
             {"macDownloadURL", "https://downloads.ombrix.test/hub/OmbrixHub-" + row.latest + ".dmg"},
             {"windowsMinSupportedVersion", row.floor},
             {"windows_build_number", row.build.getIntValue()},
             {"macBuildNumber", row.build},
             {"is_required_update", false},
             {"release_notes", "Faster catalog start-up.\nSample previews resume where they stopped."}});

        // The Linux hub reads its own row, spelt in the same mix.
        auto* fields = answer.getDynamicObject();
        // The Linux keys are added to the same object the reply sends.
        fields->setProperty ("linux_latest_version", row.latest);
        fields->setProperty ("linux_download_url", url);
        fields->setProperty ("linuxMinSupportedVersion", row.floor);
        // The row's build is text: the windows and linux keys get it as a number through
        // getIntValue, where non-numeric text becomes 0, while macBuildNumber keeps the text.
        fields->setProperty ("linux_build_number", row.build.getIntValue());

        // Digests are published only when the row asks for them; otherwise the body has no sha256
        // key at all.
        if (row.publishSha256)
        {
            fields->setProperty ("windowsSha256", digest);
            fields->setProperty ("linuxSha256", digest);
        }

        return okReply (answer);
    };

    // The hub installer's detached signature, made with the test key over the served file's digest.
    getRoutes["/files/" + hubInstallerPath().toStdString() + ".sig"] = [this] (const httplib::Request&)
    {
        Reply r;
        r.contentType = "text/plain";
        // The signature is made at each request from digestOf the installer path and sent as plain
        // text.
        r.body = hubInstallerSignature (hubUpdateTestKeySeed(), digestOf (hubInstallerPath())).toStdString();
        return r;
    };

    getRoutes["/account/subscribe"] = [] (const httplib::Request&)
    {
        // A fixed HTML page answering the subscribe link.
        return htmlReply (
            200,
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>All-Access</title></head><body>"
            "<h1>Ombrix All-Access</h1><p>Every plugin and every pack, one plan. (Local stand-in page.)</p>"
            "</body></html>");
    };

    getRoutes["/api/hub-feed.json"] = [this] (const httplib::Request&)
    {
        // The feed mixes key spellings and leaves fields out: an empty coverURL beside a
        // cover_url, a post with only a title and an ftp address, one with no cover or date, and a
        // last entry that is a plain text instead of an object.
        const auto site = juce::String ("https://www.ombrix.test/blog/");
        juce::Array<juce::var> posts;
        posts.add (object ({{"title", "Inside DROSK 2.3: the new swing engine"},
                            {"url", site + "drosk-2-3-swing"},
                            {"coverURL", fileUrl (newsCoverPath (0))},
                            {"publishedAt", "2026-02-20T09:00:00Z"},
                            {"readingMinutes", 6}}));
        posts.add (object ({{"title", "Five ways to use Night Textures in film cues"},
                            {"url", site + "night-textures-film"},
                            {"coverURL", ""},
                            {"cover_url", fileUrl (newsCoverPath (1))},
                            {"published_at", "2026-02-02"},
                            {"reading_minutes", 4}}));
        posts.add (object ({{"title", "Studio notes: de-reverbing a church choir with BREL"},
                            {"url", site + "brel-choir"},
                            {"coverURL", fileUrl (newsCoverPath (2))},
                            {"publishedAt", "2026-01-15"}}));
        posts.add (object ({{"title", "Archive: our old FTP mirror"}, {"url", "ftp://ftp.ombrix.test/pub"}}));
        posts.add (object ({{"title", "KOPPA banks now download twice as fast"},
                            {"url", site + "koppa-faster-banks"},
                            {"readingMinutes", 3}}));
        posts.add (juce::var ("not a post"));
        return jsonReply (object ({{"posts", posts}}));
    };
}
} // namespace devservice
