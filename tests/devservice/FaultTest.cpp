/*
 * Tests the service's fault injection and control endpoint by talking to it over plain HTTP. A
 * fault is armed for a path prefix with a use count. One request triggers it, and the next request
 * to the same path must be answered normally again. Other tests cover prefix matching,
 * newest-first order, a count of zero that never runs out, and clearing. Control requests work
 * only when the endpoint is enabled, the marker header is sent and the Host names this machine and
 * port. A reset test changes every probed state, checks each probe really moved, resets, and
 * expects every probe to read as it did at the start.
 */
#include "ServiceFixture.h"

#include <DevData.h>

namespace
{
using devservice::Fault;
using devservice_tests::jsonObject;

/** What one request saw: the status and headers (when they came) and every body byte that arrived. */
struct Seen
{
    // Set from the client's result, so it is false whenever the transfer failed, including a body
    // that ended before its declared length.
    bool completed = false;
    int status = 0;
    httplib::Headers headers;
    std::string body;

    // Returns an empty string for an absent header, so the checks compare against "" to prove a
    // header was not sent.
    std::string header (const char* name) const
    {
        const auto found = headers.find (name);
        return found != headers.end() ? found->second : std::string();
    }
};

class DevServiceFaults : public devservice_tests::ServiceFixture
{
protected:
    // Built from the same archive path as archiveSize, so the URL and the file measured on disk
    // are the same file.
    const std::string archive = "/files/" + devservice::packArchivePath ("drum-forge").toStdString();
    const std::string api = "/api/legalVersions";

    // Uses the streaming callbacks so the status, headers and every byte received are kept even
    // when the transfer fails. A plain Get would give back no response at all in that case.
    Seen fetch (const std::string& path, const httplib::Headers& headers = {})
    {
        Seen seen;
        const auto result = client->Get (
            path.c_str(), headers,
            [&] (const httplib::Response& response)
            {
                seen.status = response.status;
                seen.headers = response.headers;
                // Returning true from either callback lets the transfer go on.
                return true;
            },
            [&] (const char* data, size_t length)
            {
                seen.body.append (data, length);
                return true;
            });
        seen.completed = (bool) result;
        return seen;
    }

    // The size comes from the file on disk, not from any answer, so the expectations cannot be
    // skewed by the fault under test.
    size_t archiveSize() const
    {
        return (size_t) service->dataFolder()
            .getChildFile ("files")
            .getChildFile (devservice::packArchivePath ("drum-forge"))
            .getSize();
    }
};

TEST_F (DevServiceFaults, EachFaultChangesTheAnswerAsNamed)
{
    // Captured by value in each check, so each lambda carries its own copy.
    const auto size = archiveSize();

    struct Case
    {
        const char* name;
        std::string path;
        Fault fault;
        httplib::Headers headers;
        std::function<void (const Seen&)> check;
    };

    // Each case names the request path, the fault to arm, any extra request headers and the check
    // for the faulted answer.
    const Case cases[] = {
        {"json status",
         api,
         Fault::statusWithJson (503, "maintenance"),
         {},
         [] (const Seen& s)
         {
             EXPECT_EQ (s.status, 503);
             EXPECT_EQ (hub::parseJsonGuarded (juce::String (s.body))["reason"].toString(), "maintenance");
         }},
        {"html status",
         api,
         Fault::statusWithHtml (502),
         {},
         [] (const Seen& s)
         {
             EXPECT_EQ (s.status, 502);
             // rfind with position 0 only looks at the start, so comparing it with 0 tests for a
             // prefix.
             EXPECT_EQ (s.body.rfind ("<!DOCTYPE html>", 0), 0u);
             EXPECT_EQ (s.header ("Content-Type").rfind ("text/html", 0), 0u);
         }},
        {"not json",
         api,
         Fault::nonJsonBody(),
         {},
         [] (const Seen& s)
         {
             EXPECT_EQ (s.status, 200);
             EXPECT_TRUE (hub::parseJsonGuarded (juce::String (s.body)).isVoid());
         }},
        {"deep json",
         api,
         Fault::deeplyNestedJson (5000),
         {},
         [] (const Seen& s)
         {
             EXPECT_EQ (s.status, 200);
             // A depth of 5000 gives exactly 5000 opening brackets followed by 5000 closing ones
             // and nothing else.
             EXPECT_EQ (s.body, std::string (5000, '[') + std::string (5000, ']'));
         }},
        {"dropped",
         archive,
         Fault::dropAfter (1000),
         {},
         [size] (const Seen& s)
         {
             // The true length is announced but the connection stops after 1000 bytes, so the
             // client reports failure with a partial body.
             EXPECT_FALSE (s.completed);
             EXPECT_EQ (s.header ("Content-Length"), std::to_string (size));
             EXPECT_EQ (s.body.size(), 1000u);
         }},
        {"length too long",
         archive,
         Fault::wrongLength (500),
         {},
         [size] (const Seen& s)
         {
             // The header claims 500 bytes more than are sent. The whole file arrives, yet the
             // read falls short of the claim and fails.
             EXPECT_FALSE (s.completed);
             EXPECT_EQ (s.header ("Content-Length"), std::to_string (size + 500));
             EXPECT_EQ (s.body.size(), size);
         }},
        {"length too short",
         archive,
         Fault::wrongLength (-100),
         {},
         [size] (const Seen& s)
         {
             // The header claims 100 bytes fewer than the file. The client stops at the claimed
             // length and counts the transfer as complete.
             EXPECT_TRUE (s.completed);
             EXPECT_EQ (s.body.size(), size - 100);
         }},
        {"range ignored",
         archive,
         Fault::rangeIgnored(),
         {{"Range", "bytes=0-9"}},
         [size] (const Seen& s)
         {
             // A range was asked for, but this fault answers with the whole file and status 200.
             EXPECT_EQ (s.status, 200);
             EXPECT_EQ (s.body.size(), size);
         }},
        {"slow body",
         api,
         Fault::slow (1 << 20),
         {},
         [] (const Seen& s)
         {
             // 1 << 20 is 1,048,576 bytes per second, so a small JSON body still arrives whole
             // within the read timeout.
             EXPECT_TRUE (s.completed);
             EXPECT_EQ (hub::parseJsonGuarded (juce::String (s.body))["ok"], juce::var (true));
         }},
        {"delayed headers",
         api,
         Fault::delayBeforeHeaders (20),
         {},
         [] (const Seen& s) { EXPECT_EQ (s.status, 200); }},
        {"changed file",
         archive,
         Fault::fileChanged(),
         {},
         [size] (const Seen& s)
         {
             EXPECT_EQ (s.status, 200);
             EXPECT_EQ (s.body.size(), size);
             // The changed file keeps its length but must not begin with the "PK" that starts the
             // zip on disk.
             EXPECT_NE (s.body.rfind ("PK", 0), 0u) << "the bytes differ";
         }},
        {"resized file without validators",
         archive,
         Fault::resized ((juce::int64) size + 5000).withoutValidators(),
         {{"Range", "bytes=10-"}},
         [size] (const Seen& s)
         {
             // Worked example: if the file is 1000 bytes, it is resized to 6000, bytes=10- gives
             // "bytes 10-5999/6000", and the body is 5990 bytes. The resized file also carries no
             // ETag or Last-Modified.
             EXPECT_EQ (s.status, 206);
             EXPECT_EQ (s.header ("Content-Range"),
                        "bytes 10-" + std::to_string (size + 4999) + "/" + std::to_string (size + 5000));
             EXPECT_EQ (s.body.size(), size + 4990);
             EXPECT_EQ (s.header ("ETag"), "");
             EXPECT_EQ (s.header ("Last-Modified"), "");
         }},
        {"runaway body",
         archive,
         Fault::runawayBody (3 * (juce::int64) size + 7),
         {},
         [size] (const Seen& s)
         {
             // No Content-Length is sent, and the body runs for three copies of the file plus 7
             // bytes before the connection ends. Offset 2 * size is therefore the first byte of
             // the third copy.
             EXPECT_TRUE (s.completed);
             EXPECT_EQ (s.header ("Content-Length"), "");
             EXPECT_EQ (s.body.size(), 3 * size + 7);
             EXPECT_EQ (s.body.substr (2 * size, 2), "PK") << "the file again, from its first byte";
         }},
    };

    // Baseline taken before any fault is armed. Every case later compares the next request against
    // it.
    const auto normal = fetch (archive);
    ASSERT_EQ (normal.body.size(), size);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The fault is armed for everything up to and including the last "/", so
        // "/api/legalVersions" arms "/api/". The count of 1 covers only the next request.
        service->injectFault (juce::String (c.path).upToLastOccurrenceOf ("/", true, false), c.fault, 1);
        c.check (fetch (c.path, c.headers));

        const auto after = fetch (c.path);
        EXPECT_EQ (after.status, 200) << "a fault armed for one request is spent";
        // normal holds the archive's body, so an unfaulted repeat equals it exactly when the case
        // fetched the archive. For the API path the bodies must differ.
        EXPECT_EQ (after.body == normal.body, c.path == archive);
    }
}

TEST_F (DevServiceFaults, CountsPrefixesAndOrder)
{
    // Two uses for the whole /api/ prefix.
    service->injectFault ("/api/", Fault::statusWithJson (500, "first"), 2);
    // Armed later and for a longer prefix, with one use.
    service->injectFault ("/api/legal", Fault::statusWithJson (500, "newest"), 1);
    // A count of zero on a path no request touches, so it must never answer.
    service->injectFault ("/nowhere", Fault::statusWithJson (500, "unrelated"), 0);

    // The newest fault matching the path answers first. The next two requests, on two different
    // /api/ paths, use up the two uses of the prefix fault, and the fourth request is answered
    // normally.
    EXPECT_EQ (reasonOf (client->Get ("/api/legalVersions")), "newest");
    EXPECT_EQ (reasonOf (client->Get ("/api/legalVersions")), "first");
    EXPECT_EQ (reasonOf (client->Get ("/api/packDirectory")), "first");
    EXPECT_EQ (client->Get ("/api/legalVersions")->status, 200);

    // A count of zero keeps answering however many requests arrive, as the loop below checks three
    // times.
    service->injectFault ("/api/", Fault::statusWithJson (500, "forever"), 0);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (reasonOf (client->Get ("/api/packDirectory")), "forever");

    // Clearing removes faults with no limit too, so the next request is normal.
    service->clearFaults();
    EXPECT_EQ (client->Get ("/api/packDirectory")->status, 200);
}

//==============================================================================
class DevServiceControl : public devservice_tests::ServiceFixture
{
protected:
    // Every control request sends the marker header and a JSON body.
    httplib::Result control (const std::string& path, const juce::var& body)
    {
        return client->Post (path.c_str(), {{"X-Devservice-Control", "1"}},
                             juce::JSON::toString (body, true).toStdString(), "application/json");
    }
};

TEST_F (DevServiceControl, ArmsEveryFaultKindByName)
{
    service->enableControlEndpoint (true);

    // Kinds that send their own status answer with the 418 from the body. All the others ignore it
    // and let the normal 200 answer through.
    const std::pair<const char*, int> kinds[] = {{"status_json", 418},
                                                 {"status_html", 418},
                                                 {"drop_after_bytes", 200},
                                                 {"ignore_range", 200},
                                                 {"wrong_content_length", 200},
                                                 {"slow_body", 200},
                                                 {"delay_headers", 200},
                                                 {"not_json", 200},
                                                 {"deep_json", 200},
                                                 {"changed_file", 200},
                                                 {"resized_file", 200},
                                                 {"runaway_body", 200},
                                                 {"raw_answer", 418},
                                                 {"redirect", 418}};

    for (const auto& [kind, status] : kinds)
    {
        SCOPED_TRACE (kind);
        // One body carries every parameter any kind might read, so the same request can arm each
        // kind in turn.
        const auto armed = control ("/control/fault", jsonObject ({{"path", "/api/legalVersions"},
                                                                   {"kind", kind},
                                                                   {"status", 418},
                                                                   {"bytes", 10},
                                                                   {"bytesPerSecond", 1 << 20},
                                                                   {"delayMs", 1},
                                                                   {"depth", 10}}));
        ASSERT_TRUE (armed);
        EXPECT_EQ (armed->status, 200);
        const auto hit = client->Get ("/api/legalVersions");

        // Some kinds break the transfer, so a failed request is allowed and the status is checked
        // only when an answer came.
        if (hit)
        {
            EXPECT_EQ (hit->status, status);
        }
    }

    // An unknown kind is refused with 400.
    EXPECT_EQ (control ("/control/fault", jsonObject ({{"path", "/api"}, {"kind", "no_such_fault"}}))->status,
               400);
}

TEST_F (DevServiceControl, IsClosedUnlessEnabledAndAskedWithTheHeader)
{
    // Kept for the POST below that omits the marker header.
    const auto body =
        juce::JSON::toString (jsonObject ({{"path", "/api/"}, {"kind", "not_json"}}), true).toStdString();
    // Before the endpoint is enabled, even a request with the header gets 404.
    EXPECT_EQ (control ("/control/fault", jsonObject ({{"path", "/api/"}, {"kind", "not_json"}}))->status,
               404);

    service->enableControlEndpoint (true);
    EXPECT_EQ (client->Post ("/control/fault", body, "application/json")->status, 404);
    EXPECT_EQ (client->Get ("/api/legalVersions")->status, 200) << "nothing was armed";

    // With both conditions met the endpoint works. The token it returns must be one the service
    // itself accepts for the same address.
    const auto token = control ("/control/token", jsonObject ({{"email", "a@b.co"}}));
    ASSERT_TRUE (token);
    EXPECT_EQ (token->status, 200);
    EXPECT_EQ (service->emailOfValidToken (parse (token)["data"]["token"].toString()), "a@b.co");
}
TEST_F (DevServiceControl, AnswersOnlyRequestsAddressedToThisMachine)
{
    // A web page that rebinds its own host name to 127.0.0.1 sends its own name as Host.
    service->enableControlEndpoint (true);
    // Accepted hosts must carry exactly this service's port.
    const auto port = juce::String (service->port());

    // An accepted request reaches the handler, which has no code for this address ("no_code"); a refused
    // one is answered as if the endpoint did not exist ("not_found").
    const std::pair<juce::String, const char*> hosts[] = {
        {"127.0.0.1:" + port, "no_code"},
        {"localhost:" + port, "no_code"},
        {"LOCALHOST:" + port, "no_code"},
        {"attacker.example:" + port, "not_found"},
        {"127.0.0.1", "not_found"},
        {"127.0.0.1:1", "not_found"},
        {"localhost.attacker.example:" + port, "not_found"}};

    // The loopback address or the name localhost in any case is accepted. A missing port, a
    // different port, an unknown name, or a name that only starts with localhost is refused.
    for (const auto& [host, reason] : hosts)
    {
        SCOPED_TRACE (host);
        const auto answer = client->Get ("/control/loginCode?email=nobody@example.com",
                                         {{"X-Devservice-Control", "1"}, {"Host", host.toStdString()}});
        ASSERT_TRUE (answer);
        // Both outcomes are 404, so only the reason text tells an accepted request from a refused
        // one.
        EXPECT_EQ (answer->status, 404);
        EXPECT_EQ (parse (answer)["reason"].toString(), juce::String (reason));
    }
}
TEST_F (DevServiceControl, PublishesANewerProductVersionUnderTheProductsOwnKey)
{
    // Reports which key held the version, "snake" for latest_version and "camel" for
    // latestVersion, so the test can check the key as well as the value. An id not in the manifest
    // gives "<missing>".
    const auto latestOf = [this] (const char* id)
    {
        const auto products = parse (client->Get ("/api/productsManifest"))["data"]["products"];

        for (const auto& product : *products.getArray())
            if (product["id"].toString() == id)
                return product.hasProperty ("latest_version")
                           ? "snake " + product["latest_version"].toString()
                           : "camel " + product["latestVersion"].toString();

        return juce::String ("<missing>");
    };

    // The id is given in upper case. The lower-case lookup below still finds 2.4.0, so id matching
    // ignores case.
    service->publishProductVersion ("DROSK", "2.4.0");
    service->enableControlEndpoint (true);
    // Publishing through the control endpoint writes under the product's own key, which for this
    // product is the snake-case one.
    ASSERT_EQ (
        control ("/control/productVersion", jsonObject ({{"id", "koppa"}, {"latest", "1.9.0"}}))->status,
        200);
    // Without an id the request is refused with 400.
    EXPECT_EQ (control ("/control/productVersion", jsonObject ({{"latest", "1.9.0"}}))->status, 400);

    EXPECT_EQ (latestOf ("drosk"), "camel 2.4.0");
    EXPECT_EQ (latestOf ("koppa"), "snake 1.9.0");
    // A product nobody published for keeps its value and key.
    EXPECT_EQ (latestOf ("varnel"), "camel 1.2.0");

    // An empty version drops the published value, and the product shows its earlier version again.
    service->publishProductVersion ("drosk", "");
    EXPECT_EQ (latestOf ("drosk"), "camel 2.3.1");
}
} // namespace

namespace
{
class DevServiceReset : public devservice_tests::ServiceFixture
{
protected:
    // Control GET with the marker header and no body.
    httplib::Result controlGet (const std::string& path)
    {
        return client->Get (path.c_str(), {{"X-Devservice-Control", "1"}});
    }

    // The default body is an empty JSON object, for control actions that take no parameters.
    httplib::Result controlPost (const std::string& path,
                                 const juce::var& body = juce::var (new juce::DynamicObject()))
    {
        return client->Post (path.c_str(), {{"X-Devservice-Control", "1"}},
                             juce::JSON::toString (body, true).toStdString(), "application/json");
    }

    /** What a client can see of the state a test may change, one text per probe. */
    std::map<std::string, std::string> observe (const juce::String& demoToken)
    {
        // Status and body in one string, so a change to either shows up, and "no answer" when the
        // request failed.
        const auto text = [] (const httplib::Result& r)
        { return r ? std::to_string (r->status) + " " + r->body : std::string ("no answer"); };
        const httplib::Headers bearer{{"Authorization", ("Bearer " + demoToken).toStdString()}};
        // The service clock is read through the control endpoint and compared with real time.
        // Within 600 seconds it reads as "real time", which the 90-day advance below must break.
        const auto now = (juce::int64) parse (controlPost ("/control/clock"))["data"]["now"];
        const auto realNow = juce::Time::currentTimeMillis() / 1000;

        // Each probe matches one state change made in the reset test.
        return {
            {"legal", text (client->Get ("/api/legalVersions"))},
            {"google", text (client->Get ("/api/googleStart"))},
            {"owned", text (client->Get ("/api/getOwnedProducts?email=demo%40ombrix.test", bearer))},
            {"ledger", text (client->Get ("/api/getPackDownloads", bearer))},
            {"hub version", text (client->Get ("/api/getVersion?product=hub"))},
            {"products", text (client->Get ("/api/productsManifest"))},
            {"directory", text (client->Get ("/api/packDirectory"))},
            {"endless list", text (client->Get ("/api/packSamples?product=drum-forge&page=3"))},
            {"login code", text (controlGet ("/control/loginCode?email=reset%40example.com"))},
            {"feed requests", text (controlGet ("/control/requests?path=%2Fapi%2Fhub-feed.json"))},
            {"clock", std::abs (now - realNow) < 600 ? "real time" : "moved"},
        };
    }
};

TEST_F (DevServiceReset, ForgetsEverythingATestChangedButKeepsItsFiles)
{
    service->enableControlEndpoint (true);
    // Signed once and reused, so every observe call sends the same token.
    const auto token = service->signToken ("demo@ombrix.test");
    const auto fresh = observe (token);

    service->setLegalStamp ("2030-01-01");
    service->setGoogleAvailable (false);
    service->setOwnedProducts ("demo@ombrix.test", {"brel"});
    service->recordPackDownload ("demo@ombrix.test", "velvet-keys-pack", "");
    service->setHubVersion ({"9.9.9", "99", "9.0.0", {}, {}, true});
    service->publishProductVersion ("koppa", "9.0.0");
    // A count of zero, so this fault is still armed when reset runs.
    service->injectFault ("/api/packDirectory", Fault::statusWithJson (503, "maintenance"), 0);
    service->setEndlessPackList ("drum-forge", true);
    ASSERT_EQ (postJson ("/api/sendHubLoginCode", jsonObject ({{"email", "reset@example.com"}}))->status,
               200);
    ASSERT_EQ (client->Get ("/api/hub-feed.json")->status, 200);
    // 90 days is 7,776,000 seconds.
    service->advanceClock (90 * 24 * 3600);

    const auto changed = observe (token);

    // Every probe must differ after the changes. A probe that did not move would match the fresh
    // state after reset whether or not reset worked.
    for (const auto& [probe, seen] : fresh)
        EXPECT_NE (changed.at (probe), seen) << probe << " did not change, so its reset proves nothing";

    ASSERT_EQ (controlPost ("/control/reset")->status, 200);
    const auto afterReset = observe (token);

    for (const auto& [probe, seen] : fresh)
        EXPECT_EQ (afterReset.at (probe), seen) << probe;

    // Reset keeps the same port and data folder, and the files stay served.
    const auto info = parse (controlGet ("/control/info"))["data"];
    EXPECT_EQ ((int) info["port"], service->port());
    EXPECT_EQ (info["dataFolder"].toString(), service->dataFolder().getFullPathName());
    EXPECT_EQ (client->Get ("/files/packs/drum-forge.zip")->status, 200);
}

TEST_F (DevServiceReset, ReportsTheLastRequestAndTokenOwnerToAnotherProcess)
{
    service->enableControlEndpoint (true);
    // Only checks that some answer came. The request log must still record the method and the
    // extra header.
    ASSERT_TRUE (client->Delete ("/api/hub-feed.json", {{"X-Probe", "seen"}}));

    const auto record = parse (controlGet ("/control/requests?path=%2Fapi%2Fhub-feed.json"))["data"];
    EXPECT_EQ ((int) record["count"], 1);
    EXPECT_EQ (record["method"].toString(), "DELETE");
    EXPECT_TRUE (record["headers"].toString().containsIgnoreCase ("X-Probe: seen"));

    const auto email = [this] (const juce::String& token)
    {
        return parse (controlPost ("/control/tokenEmail", jsonObject ({{"token", token}})))["data"]["email"]
            .toString();
    };
    // The email is reported in lower case whatever case it was signed with.
    EXPECT_EQ (email (service->signToken ("Someone@Example.com")), "someone@example.com");
    // An expiry one second before now makes the token invalid at once, so no email comes back.
    EXPECT_EQ (email (service->signToken ("someone@example.com", service->now() - 1)), "");
    EXPECT_EQ (email ("forged.token.here"), "");

    // The path is relative to the files folder. Sixty-four characters is the hex form of a 32-byte
    // SHA-256 digest.
    const auto digest = parse (controlGet ("/control/digest?path=packs%2Fdrum-forge.zip"))["data"]["sha256"];
    EXPECT_EQ (digest.toString(), service->publishedDigest ("packs/drum-forge.zip"));
    EXPECT_EQ (digest.toString().length(), 64);
}
} // namespace
