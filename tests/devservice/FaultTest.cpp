#include "ServiceFixture.h"

#include <DevData.h>

namespace
{
using devservice::Fault;
using devservice_tests::jsonObject;

/** What one request saw: the status and headers (when they came) and every body byte that arrived. */
struct Seen
{
    bool completed = false;
    int status = 0;
    httplib::Headers headers;
    std::string body;

    std::string header (const char* name) const
    {
        const auto found = headers.find (name);
        return found != headers.end() ? found->second : std::string();
    }
};

class DevServiceFaults : public devservice_tests::ServiceFixture
{
protected:
    const std::string archive = "/files/" + devservice::packArchivePath ("drum-forge").toStdString();
    const std::string api = "/api/legalVersions";

    Seen fetch (const std::string& path, const httplib::Headers& headers = {})
    {
        Seen seen;
        const auto result = client->Get (
            path.c_str(), headers,
            [&] (const httplib::Response& response)
            {
                seen.status = response.status;
                seen.headers = response.headers;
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
    const auto size = archiveSize();

    struct Case
    {
        const char* name;
        std::string path;
        Fault fault;
        httplib::Headers headers;
        std::function<void (const Seen&)> check;
    };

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
             EXPECT_EQ (s.body, std::string (5000, '[') + std::string (5000, ']'));
         }},
        {"dropped",
         archive,
         Fault::dropAfter (1000),
         {},
         [size] (const Seen& s)
         {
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
             EXPECT_TRUE (s.completed);
             EXPECT_EQ (s.body.size(), size - 100);
         }},
        {"range ignored",
         archive,
         Fault::rangeIgnored(),
         {{"Range", "bytes=0-9"}},
         [size] (const Seen& s)
         {
             EXPECT_EQ (s.status, 200);
             EXPECT_EQ (s.body.size(), size);
         }},
        {"slow body",
         api,
         Fault::slow (1 << 20),
         {},
         [] (const Seen& s)
         {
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
             EXPECT_NE (s.body.rfind ("PK", 0), 0u) << "the bytes differ";
         }},
    };

    const auto normal = fetch (archive);
    ASSERT_EQ (normal.body.size(), size);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        service->injectFault (juce::String (c.path).upToLastOccurrenceOf ("/", true, false), c.fault, 1);
        c.check (fetch (c.path, c.headers));

        const auto after = fetch (c.path);
        EXPECT_EQ (after.status, 200) << "a fault armed for one request is spent";
        EXPECT_EQ (after.body == normal.body, c.path == archive);
    }
}

TEST_F (DevServiceFaults, CountsPrefixesAndOrder)
{
    service->injectFault ("/api/", Fault::statusWithJson (500, "first"), 2);
    service->injectFault ("/api/legal", Fault::statusWithJson (500, "newest"), 1);
    service->injectFault ("/nowhere", Fault::statusWithJson (500, "unrelated"), 0);

    EXPECT_EQ (reasonOf (client->Get ("/api/legalVersions")), "newest");
    EXPECT_EQ (reasonOf (client->Get ("/api/legalVersions")), "first");
    EXPECT_EQ (reasonOf (client->Get ("/api/packDirectory")), "first");
    EXPECT_EQ (client->Get ("/api/legalVersions")->status, 200);

    service->injectFault ("/api/", Fault::statusWithJson (500, "forever"), 0);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (reasonOf (client->Get ("/api/packDirectory")), "forever");

    service->clearFaults();
    EXPECT_EQ (client->Get ("/api/packDirectory")->status, 200);
}

//==============================================================================
class DevServiceControl : public devservice_tests::ServiceFixture
{
protected:
    httplib::Result control (const std::string& path, const juce::var& body)
    {
        return client->Post (path.c_str(), {{"X-Devservice-Control", "1"}},
                             juce::JSON::toString (body, true).toStdString(), "application/json");
    }
};

TEST_F (DevServiceControl, ArmsEveryFaultKindByName)
{
    service->enableControlEndpoint (true);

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
                                                 {"raw_answer", 418},
                                                 {"redirect", 418}};

    for (const auto& [kind, status] : kinds)
    {
        SCOPED_TRACE (kind);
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

        if (hit)
        {
            EXPECT_EQ (hit->status, status);
        }
    }

    EXPECT_EQ (control ("/control/fault", jsonObject ({{"path", "/api"}, {"kind", "no_such_fault"}}))->status,
               400);
}

TEST_F (DevServiceControl, IsClosedUnlessEnabledAndAskedWithTheHeader)
{
    const auto body =
        juce::JSON::toString (jsonObject ({{"path", "/api/"}, {"kind", "not_json"}}), true).toStdString();
    EXPECT_EQ (control ("/control/fault", jsonObject ({{"path", "/api/"}, {"kind", "not_json"}}))->status,
               404);

    service->enableControlEndpoint (true);
    EXPECT_EQ (client->Post ("/control/fault", body, "application/json")->status, 404);
    EXPECT_EQ (client->Get ("/api/legalVersions")->status, 200) << "nothing was armed";

    const auto token = control ("/control/token", jsonObject ({{"email", "a@b.co"}}));
    ASSERT_TRUE (token);
    EXPECT_EQ (token->status, 200);
    EXPECT_EQ (service->emailOfValidToken (parse (token)["data"]["token"].toString()), "a@b.co");
}
TEST_F (DevServiceControl, AnswersOnlyRequestsAddressedToThisMachine)
{
    // A web page that rebinds its own host name to 127.0.0.1 sends its own name as Host.
    service->enableControlEndpoint (true);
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

    for (const auto& [host, reason] : hosts)
    {
        SCOPED_TRACE (host);
        const auto answer = client->Get ("/control/loginCode?email=nobody@example.com",
                                         {{"X-Devservice-Control", "1"}, {"Host", host.toStdString()}});
        ASSERT_TRUE (answer);
        EXPECT_EQ (answer->status, 404);
        EXPECT_EQ (parse (answer)["reason"].toString(), juce::String (reason));
    }
}
TEST_F (DevServiceControl, PublishesANewerProductVersionUnderTheProductsOwnKey)
{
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

    service->publishProductVersion ("DROSK", "2.4.0");
    service->enableControlEndpoint (true);
    ASSERT_EQ (
        control ("/control/productVersion", jsonObject ({{"id", "koppa"}, {"latest", "1.9.0"}}))->status,
        200);
    EXPECT_EQ (control ("/control/productVersion", jsonObject ({{"latest", "1.9.0"}}))->status, 400);

    EXPECT_EQ (latestOf ("drosk"), "camel 2.4.0");
    EXPECT_EQ (latestOf ("koppa"), "snake 1.9.0");
    EXPECT_EQ (latestOf ("varnel"), "camel 1.2.0");

    service->publishProductVersion ("drosk", "");
    EXPECT_EQ (latestOf ("drosk"), "camel 2.3.1");
}
} // namespace
