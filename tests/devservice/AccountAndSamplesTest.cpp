/*
 * Drives the development service over HTTP through the fixture's client and service. On the
 * account side it checks bearer token checks, ownership, bank manifests, download addresses, the
 * model and hub version rows, and 405 and 404 answers. On the sample side it checks paging, pack
 * downloads, row and peak shapes and archive contents. Several tests gather the forms of data they
 * meet into a set and compare it at the end, so the seeded data must keep offering every form.
 * getWith and bankManifest add the bearer header, and the free helpers read responses and archives
 * as the tests need.
 */
#include "ServiceFixture.h"

#include <DevCrypto.h>
#include <DevData.h>

namespace
{
using devservice_tests::jsonObject;
const juce::String demo{"demo@ombrix.test"};

class DevServiceAccount : public devservice_tests::ServiceFixture
{
protected:
    // The header is added only for a non-empty token, so the empty token case sends no
    // Authorization header at all.
    httplib::Result getWith (const std::string& path, const juce::String& token)
    {
        httplib::Headers headers;

        if (token.isNotEmpty())
            headers.emplace ("Authorization", ("Bearer " + token).toStdString());

        return client->Get (path.c_str(), headers);
    }

    // Unlike getWith, the bearer header is always sent, and the product goes in a JSON body.
    httplib::Result bankManifest (const juce::String& token, const juce::String& product = "koppa")
    {
        return client->Post ("/api/getBankManifest", {{"Authorization", ("Bearer " + token).toStdString()}},
                             juce::JSON::toString (jsonObject ({{"product", product}}), true).toStdString(),
                             "application/json");
    }
};

TEST_F (DevServiceAccount, BearerEndpointsRefuseMissingForgedAndExpiredTokens)
{
    const auto good = service->signToken (demo);
    const auto expired = service->signToken (demo, service->now());
    // Signed with another secret but with an expiry an hour ahead, so only the signature can make
    // it fail.
    const auto forged = devservice::signHs256Token ("not-the-secret", demo, 0, service->now() + 3600);
    // The good token's header and payload are kept for the last bad case, which pairs them with
    // the made-up signature x.
    const auto parts = juce::StringArray::fromTokens (good, ".", "");

    const std::string paths[] = {"/api/getOwnedProducts?email=demo%40ombrix.test", "/api/getSubscription",
                                 "/api/getPackDownloads",
                                 "/api/downloadPack?product=drum-forge&intent=preview"};

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path);

        // Each endpoint must refuse no token, a non-token, the expired, the forged and the
        // tampered token alike with 401 and reason unauthorized.
        for (const auto& bad :
             {juce::String(), juce::String ("garbage"), expired, forged, parts[0] + "." + parts[1] + ".x"})
        {
            const auto answer = getWith (path, bad);
            ASSERT_TRUE (answer);
            EXPECT_EQ (answer->status, 401);
            EXPECT_EQ (reasonOf (answer), "unauthorized");
        }

        const auto accepted = getWith (path, good);
        ASSERT_TRUE (accepted);
        // Any status below 400 counts, since the download endpoint answers with a redirect.
        EXPECT_LT (accepted->status, 400);
    }

    EXPECT_EQ (bankManifest (expired)->status, 401);
}

TEST_F (DevServiceAccount, OwnershipSubscriptionAndBanks)
{
    const auto token = service->signToken (demo);
    const auto owned =
        parse (getWith ("/api/getOwnedProducts?email=demo%40ombrix.test", token))["data"]["owned_products"];
    juce::StringArray activeIds;

    // A row with no status counts as active, as does any status equal to active in any case; ids
    // are lowercased before comparing.
    for (const auto& row : *owned.getArray())
        if (row["status"].toString().isEmpty() || row["status"].toString().equalsIgnoreCase ("active"))
            activeIds.add (row["product_id"].toString().toLowerCase());

    EXPECT_EQ (activeIds, juce::StringArray ({"koppa", "drum-forge", "velvet-keys-pack", "tamber"}))
        << "the demo account owns the product hidden by policy too";
    // The demo token asking about another email is forbidden, not unauthorized.
    EXPECT_EQ (getWith ("/api/getOwnedProducts?email=someone%40else.test", token)->status, 403);

    const auto banks = parse (bankManifest (token));
    ASSERT_TRUE ((bool) banks["valid"]);
    ASSERT_EQ (banks["banks"].size(), 4);
    int published = 0;

    for (const auto& bank : *banks["banks"].getArray())
    {
        SCOPED_TRACE (bank["file"].toString());

        if (bank["url"].toString().isEmpty())
            continue; // announced, not published: the hub drops it

        ++published;
        const auto path = "banks/koppa/" + bank["file"].toString();
        const auto file = service->dataFolder().getChildFile ("files").getChildFile (path);
        // Each published bank must match its file under files/banks/koppa in size, lowercase
        // SHA-256 digest and the URL the service gives for that path.
        EXPECT_EQ ((juce::int64) bank["size_bytes"], file.getSize());
        EXPECT_EQ (bank["sha256"].toString().toLowerCase(), devservice::sha256HexOfFile (file));
        EXPECT_EQ (bank["url"].toString(), service->fileUrl (path));
    }

    EXPECT_EQ (published, 3);

    // A valid token for an account without entitlement gets 403 with reason no_entitlement, until
    // an active subscription is set for it below.
    const auto refused = bankManifest (service->signToken ("nobody@example.com"));
    EXPECT_EQ (refused->status, 403);
    EXPECT_EQ (reasonOf (refused), "no_entitlement");

    service->setSubscription ("nobody@example.com", true, "active");
    EXPECT_TRUE ((bool) parse (bankManifest (service->signToken ("nobody@example.com")))["valid"])
        << "all-access covers koppa";
}

/** A version-row field as the hub reads it: the snake_case key unless it is empty or the text "null",
    then the camelCase key. */
juce::String versionField (const juce::var& row, const char* snake, const char* camel)
{
    // For example, a snake value of "null" falls through to the camel key, and a missing camel key
    // then gives an empty string.
    const auto first = row[snake].toString().trim();
    return first.isNotEmpty() && first != "null" ? first : row[camel].toString().trim();
}

/** The first non-empty text of two keys, as the hub reads a product's addresses. */
juce::String eitherKey (const juce::var& o, const char* camel, const char* snake)
{
    // Unlike versionField, the text "null" counts as a value here.
    const auto first = o[camel].toString().trim();
    return first.isNotEmpty() ? first : o[snake].toString().trim();
}

TEST_F (DevServiceAccount, EveryDownloadAddressOfTheManifestIsServedUnderItsFileName)
{
    const auto products = parse (client->Get ("/api/productsManifest"))["data"]["products"];
    ASSERT_GT (products.size(), 0);
    std::set<std::string> shapes;

    for (const auto& product : *products.getArray())
    {
        // An empty type counts as a plugin, which reads the Windows installer key; other products
        // read the download key.
        const auto type = eitherKey (product, "type", "product_type").toLowerCase();
        const auto plugin = type.isEmpty() || type == "plugin";
        const auto url = plugin ? eitherKey (product, "windowsInstallerURL", "windows_installer_url")
                                : eitherKey (product, "downloadURL", "download_url");
        SCOPED_TRACE (url);

        // Addresses not starting with http are only recorded as unusable, never fetched.
        if (! url.startsWithIgnoreCase ("http"))
        {
            shapes.insert ("unusable");
            continue;
        }

        // The client takes paths, so the service's base address is cut off first.
        const auto answer =
            client->Get (url.fromFirstOccurrenceOf (service->baseUrl(), false, false).toRawUTF8());
        ASSERT_TRUE (answer);
        EXPECT_EQ (answer->status, 200);
        EXPECT_GT (answer->body.size(), 0u);

        // The hub names the downloaded file after the address: cut at "?", last part, escapes decoded.
        const auto name = juce::URL::removeEscapeChars (
            url.upToFirstOccurrenceOf ("?", false, false).fromLastOccurrenceOf ("/", false, false));
        EXPECT_TRUE (name.endsWith (plugin ? ".run" : ".zip")) << name;

        // Plugins come with the maker's Linux installer, a shell script the user runs.
        if (plugin)
        {
            // rfind from position 0 returns 0 only when the body begins with the shell script
            // line.
            EXPECT_EQ (answer->body.rfind ("#!/bin/sh\n", 0), 0u);
        }

        shapes.insert (plugin ? "installer" : "package");
        if (url.containsChar ('?'))
            shapes.insert ("query");
        if (url.containsChar ('%'))
            shapes.insert ("escapes");
    }

    // Every form must occur, so the seeded manifest must keep at least one query address, one
    // escaped address and one unusable address.
    EXPECT_EQ (shapes, (std::set<std::string>{"installer", "package", "query", "escapes", "unusable"}));
}

TEST_F (DevServiceAccount, ModelManifestNamesAServedModelThatCountsAsComplete)
{
    const auto manifest = hub::parseJsonGuarded (service->modelManifestJson());
    const auto url = manifest["url"].toString();
    const auto answer =
        client->Get (url.fromFirstOccurrenceOf (service->baseUrl(), false, false).toRawUTF8());
    ASSERT_TRUE (answer);
    ASSERT_EQ (answer->status, 200);

    // The hub counts a model of unknown exact size as complete from 90 % of the announced megabytes.
    const auto announced = (juce::int64) (int) manifest["size_mb"] * 1048576;
    // For example, a size_mb of 10 announces 10485760 bytes, so the body needs at least 9437184.
    EXPECT_GE ((juce::int64) answer->body.size(), announced * 9 / 10);
    // The filename must be the URL's last path segment, and the digest must match the bytes
    // actually served.
    EXPECT_EQ (manifest["filename"].toString(), url.fromLastOccurrenceOf ("/", false, false));
    EXPECT_EQ (manifest["sha256"].toString(),
               devservice::sha256Hex (answer->body.data(), answer->body.size()));
}

TEST_F (DevServiceAccount, HubVersionRowIsConfigurableAndMixesBothSpellings)
{
    devservice::HubVersionRow row;
    row.latest = "0.14.0";
    row.build = "3";
    row.floor = "0.13.9";
    row.installerUrl = "http://127.0.0.1:1/setup.exe";
    row.sha256 = "ab";
    service->setHubVersion (row);

    // Fields come back under snake_case or camelCase keys, and versionField reads either.
    const auto data = parse (client->Get ("/api/getVersion?product=hub"))["data"];

    struct Field
    {
        const char *snake, *camel;
        juce::String expected;
    };

    const Field fields[] = {
        {"windows_latest_version", "windowsLatestVersion", "0.14.0"},
        {"windows_download_url", "windowsDownloadURL", row.installerUrl},
        {"windows_min_supported_version", "windowsMinSupportedVersion", "0.13.9"},
        {"windows_sha256", "windowsSha256", "ab"},
        {"windows_build_number", "windowsBuildNumber", "3"},
        {"mac_build_number", "macBuildNumber", "3"},
        {"mac_download_url", "macDownloadURL", "https://downloads.ombrix.test/hub/OmbrixHub-0.14.0.dmg"},
    };
    juce::StringArray spellings;

    for (const auto& f : fields)
    {
        SCOPED_TRACE (f.snake);
        EXPECT_EQ (versionField (data, f.snake, f.camel), f.expected);
        // Records which spelling each field used, so the check below shows that both occur.
        spellings.addIfNotAlreadyThere (data.hasProperty (f.camel) ? "camel" : "snake");
    }

    EXPECT_EQ (spellings.size(), 2) << "both spellings are exercised";
    EXPECT_TRUE (data["windows_build_number"].isInt()) << "the build is a number";

    // An empty row makes the service publish values of its own, whose digest must be that of the
    // installer file under files.
    service->setHubVersion ({});
    const auto published = parse (client->Get ("/api/getVersion?product=hub"))["data"];
    const auto installer =
        service->dataFolder().getChildFile ("files").getChildFile (devservice::hubInstallerPath());
    EXPECT_EQ (versionField (published, "windows_sha256", "windowsSha256"),
               devservice::sha256HexOfFile (installer));

    // With publishSha256 off, neither key may carry a digest, and the latest version reads 0.13.9.
    devservice::HubVersionRow withoutDigest;
    withoutDigest.publishSha256 = false;
    service->setHubVersion (withoutDigest);
    const auto bare = parse (client->Get ("/api/getVersion?product=hub"))["data"];
    EXPECT_EQ (versionField (bare, "windows_sha256", "windowsSha256"), "") << "no digest under either key";
    EXPECT_EQ (versionField (bare, "windows_latest_version", "windowsLatestVersion"), "0.13.9");
}

TEST_F (DevServiceAccount, AKnownPathAskedWithTheWrongMethodAnswers405)
{
    struct Case
    {
        bool post;
        const char* path;
        int status;
        const char* allow;
    };

    // Each known path is sent with the method it does not accept, expecting 405 and an Allow
    // header naming the right one; unknown paths get 404 and no Allow header, which reads back as
    // an empty string.
    const Case cases[] = {
        {false, "/api/sendHubLoginCode", 405, "POST"},
        {false, "/api/verifyHubLoginCode", 405, "POST"},
        {false, "/api/googleFinish", 405, "POST"},
        {false, "/api/getBankManifest", 405, "POST"},
        {true, "/api/productsManifest", 405, "GET"},
        {true, "/api/getVersion", 405, "GET"},
        {true, "/api/packDirectory", 405, "GET"},
        {true, "/files/packs/drum-forge.zip", 405, "GET"},
        {false, "/api/noSuchEndpoint", 404, ""},
        {true, "/api/noSuchEndpoint", 404, ""},
        {false, "/control/fault", 404, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto answer = c.post ? client->Post (c.path, "{}", "application/json") : client->Get (c.path);
        ASSERT_TRUE (answer);
        EXPECT_EQ (answer->status, c.status);
        EXPECT_EQ (reasonOf (answer), c.status == 405 ? "method_not_allowed" : "not_found");
        EXPECT_EQ (answer->get_header_value ("Allow"), c.allow);
    }
}

//==============================================================================
class DevServiceSamples : public DevServiceAccount
{
};

TEST_F (DevServiceSamples, PagingVisitsEveryRowOnceAndEnds)
{
    const auto packs = parse (client->Get ("/api/packDirectory"))["data"]["packs"];
    ASSERT_EQ (packs.size(), 4);

    for (const auto& pack : *packs.getArray())
    {
        const auto id = pack["id"].toString();
        SCOPED_TRACE (id);
        juce::StringArray ids;
        int page = 1;

        // At most 40 requests per pack, so paging that never ends fails instead of hanging.
        for (int requests = 0; requests < 40; ++requests)
        {
            const auto path = "/api/packSamples?product=" + id +
                              (page > 1 ? "&page=" + juce::String (page) : juce::String());
            const auto data = parse (client->Get (path.toRawUTF8()))["data"];

            for (const auto& row : *data["samples"].getArray())
                ids.add (row["id"].toString());

            // Paging stops when next is missing or does not move past the current page, which also
            // stops a loop on a repeated page.
            if (data["next"].isVoid() || (int) data["next"] <= page)
                break;

            page = (int) data["next"];
        }

        // Each sample is seen exactly once: the total matches sampleCount and no id repeats.
        EXPECT_EQ (ids.size(), (int) pack["sampleCount"]);
        auto unique = ids;
        unique.removeDuplicates (false);
        EXPECT_EQ (unique.size(), ids.size());

        // The page after the last must be empty and carry no next.
        const auto past = parse (client->Get (
            ("/api/packSamples?product=" + id + "&page=" + juce::String (page + 1)).toRawUTF8()))["data"];
        EXPECT_EQ (past["samples"].size(), 0);
        EXPECT_TRUE (past["next"].isVoid());
    }

    EXPECT_EQ (client->Get ("/api/packSamples?product=no-such-pack")->status, 404);
}

TEST_F (DevServiceSamples, DownloadEndpointRedirectsOnlyWhereThePackIsOnTheAccount)
{
    const auto token = service->signToken (demo);

    struct Case
    {
        const char* query;
        int status;
    };

    // Per the cases, the download intent needs the pack on the account (night-textures gets 403)
    // while preview does not, and a missing intent is a bad request.
    const Case cases[] = {
        {"product=drum-forge&intent=download", 302},    {"product=night-textures&intent=download", 403},
        {"product=night-textures&intent=preview", 302}, {"product=odd-corners&intent=download", 302},
        {"product=no-such-pack&intent=preview", 404},   {"product=drum-forge", 400},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.query);
        const auto answer = getWith (std::string ("/api/downloadPack?") + c.query, token);
        ASSERT_TRUE (answer);
        EXPECT_EQ (answer->status, c.status);

        if (c.status == 302)
        {
            // A redirect must point under the service's files/packs/, and that target must itself
            // be served.
            const juce::String location (answer->get_header_value ("Location"));
            EXPECT_TRUE (location.startsWith (service->baseUrl() + "/files/packs/"));
            EXPECT_EQ (
                client->Get (location.fromFirstOccurrenceOf (service->baseUrl(), false, false).toRawUTF8())
                    ->status,
                200);
        }
    }

    const auto downloads = parse (getWith ("/api/getPackDownloads", token))["data"]["downloads"];
    int packLines = 0;

    for (const auto& line : *downloads.getArray())
    {
        // Only the line for odd-corners with no sampleId is counted; the download above must have
        // left exactly one.
        if (line["product"] == juce::var ("odd-corners") && line["sampleId"].toString().isEmpty())
            ++packLines;

        for (const auto* field : {"firstDownloadedAt", "lastDownloadedAt"})
        {
            // One form for every time, whether seeded or recorded just now: 2026-02-11T09:03:44Z.
            const auto when = line[field].toString();
            // A length of 20 with a final Z rules out fractional seconds and zone offsets.
            EXPECT_EQ (when.length(), 20) << when;
            EXPECT_TRUE (when.endsWithChar ('Z')) << when;
        }
    }

    EXPECT_EQ (packLines, 1) << "a download is recorded in the ledger";
}

TEST_F (DevServiceSamples, EveryPackDownloadEndpointRedirectsToItsArchive)
{
    const auto token = service->signToken (demo);
    const auto packs = parse (client->Get ("/api/packDirectory"))["data"]["packs"];
    std::set<std::string> forms;

    for (const auto& pack : *packs.getArray())
    {
        // The address the hub builds: a path gets the service's base in front, then the intent.
        auto endpoint = pack["downloadEndpoint"].toString().trim();
        // Records whether the endpoint is a path or an absolute address and whether it already has
        // a query, so the final set proves all four forms occur.
        forms.insert (endpoint.startsWithChar ('/') ? "path" : "absolute");
        forms.insert (endpoint.containsChar ('?') ? "with query" : "without query");

        if (endpoint.startsWithChar ('/'))
            endpoint = service->baseUrl() + endpoint;

        // intent is appended with & when a query is already there and with ? otherwise.
        endpoint << (endpoint.containsChar ('?') ? "&" : "?") << "intent=preview";
        SCOPED_TRACE (endpoint);
        // An absolute endpoint must point at this service too, or cutting off the base address
        // below would not leave a path.
        ASSERT_TRUE (endpoint.startsWith (service->baseUrl()));

        const auto answer =
            getWith (endpoint.fromFirstOccurrenceOf (service->baseUrl(), false, false).toStdString(), token);
        ASSERT_TRUE (answer);
        EXPECT_EQ (answer->status, 302);

        const juce::String location (answer->get_header_value ("Location"));
        // The redirect must end at the archive path the service derives from the pack id.
        EXPECT_TRUE (location.endsWith ("/files/" + devservice::packArchivePath (pack["id"].toString())));
        const auto archive =
            client->Get (location.fromFirstOccurrenceOf (service->baseUrl(), false, false).toRawUTF8());
        ASSERT_TRUE (archive);
        EXPECT_EQ (archive->status, 200);
    }

    EXPECT_EQ (forms, (std::set<std::string>{"path", "absolute", "with query", "without query"}));
}

TEST_F (DevServiceSamples, RowsAndPeaksCarryEveryShapeTheBrowserReads)
{
    std::set<std::string> shapes;
    const auto packs = parse (client->Get ("/api/packDirectory"))["data"]["packs"];

    for (const auto& pack : *packs.getArray())
    {
        SCOPED_TRACE (pack["id"].toString());
        auto page = 1;

        for (int requests = 0; requests < 40; ++requests)
        {
            const auto data = parse (client->Get (
                ("/api/packSamples?product=" + pack["id"].toString() + "&page=" + juce::String (page))
                    .toRawUTF8()))["data"];

            for (const auto& row : *data["samples"].getArray())
            {
                // Each row adds the form it uses for each field, so the final set shows that the
                // data has every alternative.
                shapes.insert (row.hasProperty ("index") ? "index" : "position");
                shapes.insert (row.hasProperty ("durationMs") ? "durationMs" : "seconds and length");
                shapes.insert (row.hasProperty ("file") ? "archive file" : "store render");

                if (! row.hasProperty ("bpm"))
                    shapes.insert ("no bpm");
                if (row.hasProperty ("form"))
                    shapes.insert ("form");

                const auto key = row["key"].toString();
                // A second character of # or b makes the root two characters long; more than one
                // character after the root counts as a mode word, so C#m (3 is not above 3) does
                // not count while Cmaj (4 is above 2) does.
                const auto rootLength = key.length() > 1 && (key[1] == '#' || key[1] == 'b') ? 2 : 1;

                if (key.length() > rootLength + 1)
                    shapes.insert ("key with a mode word");
                if (key[1] == 'b')
                    shapes.insert ("flat key");

                const auto peaksUrl = row["peaksURL"].toString();

                if (peaksUrl.isEmpty())
                    continue;

                const auto peaks = parse (client->Get (
                    peaksUrl.fromFirstOccurrenceOf (service->baseUrl(), false, false).toRawUTF8()));
                ASSERT_GT (peaks["peaks"].size(), 0) << peaksUrl;
                EXPECT_GE ((int) peaks["durationMs"], 1);
                double largest = 0;

                for (const auto& value : *peaks["peaks"].getArray())
                    largest = juce::jmax (largest, (double) value);

                // Any peak above 1, with a small tolerance, marks 16-bit integer peaks; otherwise
                // the peaks are taken to lie in the unit range.
                shapes.insert (largest > 1.0001 ? "16-bit peaks" : "unit peaks");
            }

            if (data["next"].isVoid())
                break;

            page = (int) data["next"];
        }
    }

    EXPECT_EQ (shapes,
               (std::set<std::string>{"index", "position", "durationMs", "seconds and length", "archive file",
                                      "store render", "no bpm", "form", "key with a mode word", "flat key",
                                      "16-bit peaks", "unit peaks"}));
}

//==============================================================================
/** The members of a ZIP archive as its central directory lists them (enough to check what was written). */
struct Member
{
    std::string name;
    // The general purpose bit flags and the compression method of the central directory entry.
    int flags = 0, method = 0;
};

// Scans back for the end of central directory record, reads where the directory starts, from the
// zip64 record when its locator precedes the end record, then walks entries while their signature
// matches.
std::vector<Member> centralDirectory (const juce::MemoryBlock& zip, bool& zip64)
{
    const auto* bytes = static_cast<const juce::uint8*> (zip.getData());
    const auto size = (juce::int64) zip.getSize();
    const auto u16 = [bytes] (juce::int64 at)
    { return (int) juce::ByteOrder::littleEndianShort (bytes + at); };
    const auto u32 = [bytes] (juce::int64 at)
    { return (juce::int64) juce::ByteOrder::littleEndianInt (bytes + at); };
    // 22 bytes is the end record without a comment, so the scan starts at the latest place the
    // record can begin.
    auto end = size - 22;

    while (end > 0 && u32 (end) != 0x06054b50)
        --end;

    // The 20-byte zip64 locator sits right before the end record; its field at end - 12 gives the
    // zip64 end record, whose directory offset lies at byte 48.
    zip64 = u32 (end - 20) == 0x07064b50;
    auto offset = zip64
                      ? (juce::int64) juce::ByteOrder::littleEndianInt64 (
                            bytes + (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + end - 12) + 48)
                      : u32 (end + 16);
    std::vector<Member> members;

    // Each entry has 46 fixed bytes, with flags at 8, method at 10, and name, extra and comment
    // lengths at 28, 30 and 32.
    while (offset + 46 <= size && u32 (offset) == 0x02014b50)
    {
        const auto nameLength = u16 (offset + 28);
        members.push_back (
            {std::string (reinterpret_cast<const char*> (bytes + offset + 46), (size_t) nameLength),
             u16 (offset + 8), u16 (offset + 10)});
        // The next entry starts after the name, extra field and comment.
        offset += 46 + nameLength + u16 (offset + 30) + u16 (offset + 32);
    }

    return members;
}

/** Names that are not UTF-8 are Latin-1 in these archives; the rows name them in UTF-8. */
juce::String decodeName (const std::string& bytes)
{
    // Valid UTF-8 is kept as is; otherwise each byte becomes the code point of the same value.
    if (juce::CharPointer_UTF8::isValidString (bytes.c_str(), (int) bytes.size()))
        return juce::String::fromUTF8 (bytes.c_str(), (int) bytes.size());

    juce::String latin1;

    for (const auto c : bytes)
        latin1 += (juce::juce_wchar) (juce::uint8) c;

    return latin1;
}

TEST_F (DevServiceSamples, PackArchivesHoldEveryListedFileAndTheirQuirks)
{
    const auto index = devservice::loadIndex (service->dataFolder());
    std::set<std::string> quirks;

    for (const auto& pack : *index["packs"].getArray())
    {
        SCOPED_TRACE (pack["id"].toString());
        juce::MemoryBlock zip;
        ASSERT_TRUE (service->dataFolder()
                         .getChildFile ("files")
                         .getChildFile (pack["archivePath"].toString())
                         .loadFileAsData (zip));
        bool zip64 = false;
        std::set<juce::String> names;

        for (const auto& member : centralDirectory (zip, zip64))
        {
            const auto utf8 =
                juce::CharPointer_UTF8::isValidString (member.name.c_str(), (int) member.name.size());
            names.insert (decodeName (member.name));

            // Method 8 is deflate; any other method is recorded as stored.
            quirks.insert (member.method == 8 ? "deflated" : "stored");

            // Bit 0 of the flags marks an encrypted entry.
            if ((member.flags & 1) != 0)
                quirks.insert ("encrypted");
            if (! utf8)
                quirks.insert ("latin1 name");
            if (std::count (member.name.begin(), member.name.end(), '/') >= 5)
                quirks.insert ("deep folders");
        }

        if (zip64)
            quirks.insert ("zip64");

        for (const auto& row : *pack["rows"].getArray())
        {
            const auto file = row["file"].toString();
            // Each row's file, when given, must equal one decoded member name, so a Latin-1 name
            // in the archive still matches its UTF-8 row.
            EXPECT_TRUE (file.isEmpty() || names.count (file) == 1) << file;
        }
    }

    // Every quirk must occur in at least one pack archive for the test to pass.
    EXPECT_EQ (quirks, (std::set<std::string>{"deflated", "stored", "encrypted", "latin1 name",
                                              "deep folders", "zip64"}));
}
} // namespace
