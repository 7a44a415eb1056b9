/*
 * Tests the client side of the local service's HTTP API, with the LocalServiceTest fixture's
 * service and captured log shared by each fixture test. readApiAnswer turns a status and body into
 * ok, reason and parsed JSON, and apiCall and authPost run a real request through it. Faults are
 * injected per path before the call, so each case sets up the path first and then calls. Further
 * tests cover header building, log redaction, redirect policy, the total timeout, and
 * runThenDeliver with the BackgroundWork count.
 */
#include "service/ServiceClient.h"
#include "service/AsyncCall.h"
#include "service/BackgroundWork.h"
#include "service/HttpTransport.h"
#include "support/LocalService.h"

namespace hub
{
using test::LocalServiceTest;

// The rule the table pins down: ok follows the status (2xx passes) unless a JSON object says
// "ok":false, and "ok":true cannot rescue a 5xx. A reason is read only when it is a string or a
// number (42 becomes "42"); objects and arrays give an empty reason. A body that fails to parse
// leaves the JSON void without changing ok.
TEST (ApiAnswer, successRule)
{
    const struct
    {
        const char* name;
        int status;
        const char* body;
        bool ok;
        const char* reason;
        // True when the body is expected to yield no parsed value at all: empty, HTML or too
        // deeply nested.
        bool jsonVoid;
    } cases[] = {
        {"200 ok false", 200, R"({"ok":false,"reason":"not_allowed"})", false, "not_allowed", false},
        {"200 array", 200, "[1,2,3]", true, "", false},
        {"204 empty", 204, "", true, "", true},
        {"500 ok true", 500, R"({"ok":true})", false, "", false},
        {"200 bare payload", 200, R"({"items":[]})", true, "", false},
        {"201 ok true", 201, R"({"ok":true,"data":{}})", true, "", false},
        {"401 reason", 401, R"({"ok":false,"reason":"unauthorized"})", false, "unauthorized", false},
        {"502 html", 502, "<html>bad gateway</html>", false, "", true},
        {"200 html", 200, "<html>hello</html>", true, "", true},
        {"200 too deep", 200, nullptr, true, "", true},
        {"200 reason number", 200, R"({"reason":42})", true, "42", false},
        {"200 reason object", 200, R"({"reason":{"word":"x"}})", true, "", false},
        {"403 reason array", 403, R"({"ok":false,"reason":["unauthorized"]})", false, "", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A null body in the table means 100000 opening brackets, which must come back as void
        // JSON rather than a parsed value.
        const auto body =
            c.body != nullptr ? juce::String (c.body) : juce::String::repeatedString ("[", 100000);
        const auto result = readApiAnswer (c.status, body);
        EXPECT_EQ (result.ok, c.ok);
        EXPECT_EQ (result.status, c.status);
        EXPECT_EQ (result.reason, juce::String (c.reason));
        EXPECT_EQ (result.json.isVoid(), c.jsonVoid);
    }
}

struct ApiCallTest : LocalServiceTest
{
};

// The same success rule, now end to end over HTTP through apiCall, with faults making the service
// answer what each case needs.
TEST_F (ApiCallTest, answersOfTheService)
{
    const struct
    {
        const char* name;
        std::optional<devservice::Fault> fault;
        bool ok;
        int status;
        const char* reason;
        bool jsonVoid;
    } cases[] = {
        {"real answer", std::nullopt, true, 200, "", false},
        {"200 ok false", devservice::Fault::statusWithJson (200, "not_allowed"), false, 200, "not_allowed",
         false},
        {"204 empty", devservice::Fault::statusWithHtml (204), true, 204, "", true},
        {"200 array", devservice::Fault::answer (200, "[1,2,3]"), true, 200, "", false},
        {"500 ok true", devservice::Fault::answer (500, R"({"ok":true,"reason":"looks_fine"})"), false, 500,
         "looks_fine", false},
        {"200 truncated", devservice::Fault::answer (200, R"({"ok":true,"data":{"tok)"), true, 200, "", true},
        {"500 proxy page", devservice::Fault::statusWithHtml (500), false, 500, "", true},
        {"429 refusal", devservice::Fault::statusWithJson (429, "too_many_requests"), false, 429,
         "too_many_requests", false},
        {"200 not JSON", devservice::Fault::nonJsonBody(), true, 200, "", true},
        {"200 nested 100000 deep", devservice::Fault::deeplyNestedJson (100000), true, 200, "", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // The fault-free case is listed first, so it runs before any fault has been injected for
        // this path.
        if (c.fault.has_value())
            service.injectFault ("/api/legalVersions", *c.fault);

        const auto result = apiCall (service.baseUrl() + "/api/legalVersions", "GET", {}, {});
        EXPECT_EQ (result.ok, c.ok);
        EXPECT_EQ (result.status, c.status);
        EXPECT_EQ (result.reason, juce::String (c.reason));
        EXPECT_EQ (result.json.isVoid(), c.jsonVoid);
    }
}

// Headers depend on the arguments: Accept is always sent, Authorization only with a token, and
// Content-Type only with a body.
TEST_F (ApiCallTest, headersFollowTheTokenAndTheBody)
{
    apiCall (service.baseUrl() + "/api/legalVersions", "GET", {}, {});
    auto headers = service.lastRequestHeaders ("/api/legalVersions").toLowerCase();
    EXPECT_TRUE (headers.contains ("accept: application/json"));
    EXPECT_FALSE (headers.contains ("authorization"));
    EXPECT_FALSE (headers.contains ("content-type: application/json"));

    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty ("email", "a@b.c");
    apiCall (service.baseUrl() + "/api/sendHubLoginCode", "POST", juce::var (body.release()), "tok-123");
    headers = service.lastRequestHeaders ("/api/sendHubLoginCode").toLowerCase();
    EXPECT_TRUE (headers.contains ("authorization: bearer tok-123"));
    EXPECT_TRUE (headers.contains ("content-type: application/json"));
    // A stored login code for the address shows the service parsed the posted JSON body.
    EXPECT_FALSE (service.lastLoginCode ("a@b.c").isEmpty()) << "the JSON body arrived as sent";
}

// A token holding CR LF must not start a header line of its own, and the regular headers must
// still be sent.
TEST_F (ApiCallTest, aTokenCannotAddHeaderLines)
{
    apiCall (service.baseUrl() + "/api/legalVersions", "GET", {}, "tok\r\nX-Injected: yes");
    const auto headers = service.lastRequestHeaders ("/api/legalVersions").toLowerCase();

    EXPECT_FALSE (headers.contains ("x-injected"));
    EXPECT_TRUE (headers.contains ("accept: application/json"));
}

// About 40 MiB of padding (40 * 1024 * 1024 characters): the status still reads 200, but the body
// yields no JSON.
TEST_F (ApiCallTest, anEndlessAnswerIsCutOffAndReadAsUnparseable)
{
    const auto huge =
        "{\"ok\":true,\"pad\":\"" + juce::String::repeatedString ("x", 40 * 1024 * 1024) + "\"}";
    service.injectFault ("/api/legalVersions", devservice::Fault::answer (200, huge));

    const auto result = apiCall (service.baseUrl() + "/api/legalVersions", "GET", {}, {});
    EXPECT_EQ (result.status, 200);
    EXPECT_TRUE (result.json.isVoid());
}

// The query string of the logged URL becomes <redacted>, and neither the address in it nor the
// bearer token appears anywhere in the log.
TEST_F (ApiCallTest, theLogShowsNoQueryTokenOrBodySecret)
{
    const auto url = service.baseUrl() + "/api/legalVersions?email=someone%40example.com";
    apiCall (url, "GET", {}, "secret-token-value");

    const auto text = log.text();
    EXPECT_TRUE (log.contains ("[API] GET " + service.baseUrl() + "/api/legalVersions?<redacted>"));
    EXPECT_TRUE (
        text.contains ("[API] GET " + service.baseUrl() + "/api/legalVersions?<redacted> -> 200 body: {"));
    EXPECT_FALSE (text.contains ("someone"));
    EXPECT_FALSE (text.contains ("secret-token-value"));
}

TEST_F (ApiCallTest, aSecretCutByTheBodyLimitStaysOutOfTheLog)
{
    // The log keeps 300 characters of the body; a secret value running across that limit must not leave
    // its first part behind.
    for (const juce::String key : {"token", "access_token", "code"})
    {
        SCOPED_TRACE (key);
        const auto secret = juce::String::repeatedString ("SECRETPART", 20);
        // With "access_token" the head is 274 characters (26 of prefix, 230 pads, 3 separators, 12
        // of key, 3 more), so the 200-character secret starts inside the kept 300 and runs past
        // them.
        const auto head = "{\"ok\":true,\"data\":{\"pad\":\"" + juce::String::repeatedString ("p", 230) +
                          "\",\"" + key + "\":\"";
        ASSERT_LT (head.length(), 300);
        service.injectFault ("/api/legalVersions", devservice::Fault::answer (200, head + secret + "\"}}"));

        apiCall (service.baseUrl() + "/api/legalVersions", "GET", {}, {});

        const auto text = log.text();
        EXPECT_FALSE (text.contains ("SECRETPART")) << text;
        // The logged body keeps the head as it was and puts <redacted> where the secret value
        // begins.
        EXPECT_TRUE (text.contains (" -> 200 body: " + head + "<redacted>")) << text;
    }
}

// An unreachable address yields status 0, not ok, void JSON and a "transport failure (no stream)"
// log line.
TEST_F (ApiCallTest, transportFailureIsStatusZero)
{
    const auto url = deadAddress() + "/api/getVersion";
    const auto result = apiCall (url, "GET", {}, {});
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.status, 0);
    EXPECT_TRUE (result.json.isVoid());
    EXPECT_TRUE (log.contains ("[API] GET " + url + " -> transport failure (no stream)"));

    // With API_BASE_URL pointed at the dead address, authPost also reports no response, status 0
    // and its own log line.
    test::ScopedEnvironmentVariable deadBase ("API_BASE_URL", deadAddress().toStdString());
    const auto reply = authPost ("/api/sendHubLoginCode", juce::var());
    EXPECT_FALSE (reply.responded);
    EXPECT_EQ (reply.status, 0);
    EXPECT_TRUE (log.contains ("[Auth] /api/sendHubLoginCode -> transport failure (no stream)"));
}

// authPost logs exactly two lines, the method with the path and then the path with the status, and
// never the e-mail in the body.
TEST_F (ApiCallTest, authPostLogsThePathOnly)
{
    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty ("email", "hidden.person@example.com");
    const auto reply = authPost ("/api/sendHubLoginCode", juce::var (body.release()));

    EXPECT_TRUE (reply.responded);
    EXPECT_EQ (reply.status, 200);
    EXPECT_TRUE (static_cast<bool> (reply.json.getProperty ("ok", false)));
    EXPECT_EQ (log.snapshot(), juce::StringArray ({"[Auth] POST /api/sendHubLoginCode",
                                                   "[Auth] /api/sendHubLoginCode -> 200"}));
}

// Each method is sent as given even with no body, and the log line names it.
TEST_F (ApiCallTest, sendsTheMethodAskedForWithOrWithoutABody)
{
    for (const juce::String method : {"GET", "POST", "DELETE", "PUT"})
    {
        SCOPED_TRACE (method);
        apiCall (service.baseUrl() + "/api/legalVersions", method, {}, {});
        EXPECT_EQ (service.lastRequestMethod ("/api/legalVersions"), method);
        EXPECT_TRUE (log.contains ("[API] " + method + " " + service.baseUrl() + "/api/legalVersions"));
    }

    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty ("email", "a@b.c");
    apiCall (service.baseUrl() + "/api/sendHubLoginCode", "POST", juce::var (body.release()), {});
    EXPECT_EQ (service.lastRequestMethod ("/api/sendHubLoginCode"), "POST");
}

// A POST carrying sign-in fields gets the redirect status back as its own answer, and the target
// path sees no request.
TEST_F (ApiCallTest, aRequestWithABodyFollowsNoRedirect)
{
    // Whatever a redirect says, a sign-in body (e-mail, code, verifier) goes nowhere but where it was sent.
    const auto elsewhere = service.baseUrl() + "/api/verifyHubLoginCode";

    for (const int status : {301, 302, 303, 307, 308})
    {
        SCOPED_TRACE (status);
        service.injectFault ("/api/sendHubLoginCode", devservice::Fault::redirectTo (status, elsewhere));

        auto body = std::make_unique<juce::DynamicObject>();
        body->setProperty ("email", "a@b.c");
        body->setProperty ("code", "123456");
        const auto reply = authPost ("/api/sendHubLoginCode", juce::var (body.release()));

        EXPECT_EQ (reply.status, status);
        EXPECT_EQ (service.requestCount ("/api/verifyHubLoginCode"), 0);
    }

    // A plain GET still follows, within the same scheme.
    service.injectFault ("/api/legalVersions",
                         devservice::Fault::redirectTo (302, service.baseUrl() + "/api/productsManifest"));
    // A GET through a 302 ends at the target, which answers 200 and counts one request.
    const auto followed = apiCall (service.baseUrl() + "/api/legalVersions", "GET", {}, {});
    EXPECT_EQ (followed.status, 200);
    EXPECT_EQ (service.requestCount ("/api/productsManifest"), 1);
}

// redirectPolicyFor allows 5 redirects for GET and none for POST or DELETE. An https URL, in any
// letter case and with leading spaces, allows only https, while an http URL allows both.
TEST (HttpRedirects, neverFromHttpsToHttpNorWithABody)
{
    const struct
    {
        const char* url;
        const char* method;
        int followed;
        const char* protocols;
    } cases[] = {
        {"https://api.example.com/x", "GET", 5, "https"},
        {"HTTPS://api.example.com/x", "GET", 5, "https"},
        {"  https://api.example.com/x", "GET", 5, "https"},
        {"http://127.0.0.1:8477/x", "GET", 5, "http,https"},
        {"https://api.example.com/x", "POST", 0, "https"},
        {"http://127.0.0.1:8477/x", "POST", 0, "http,https"},
        {"http://127.0.0.1:8477/x", "DELETE", 0, "http,https"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.method) + " " + c.url);
        const auto policy = redirectPolicyFor (HttpRequest (c.url).withMethod (c.method));
        EXPECT_EQ (policy.redirectsToFollow, c.followed);
        EXPECT_STREQ (policy.protocols, c.protocols);
    }
}

// Three bytes a second against a 1500 ms total limit; the 8000 ms bound leaves room for slow
// machines while still failing on an unbounded wait.
TEST_F (ApiCallTest, aTricklingAnswerEndsAtTheTotalLimit)
{
    // Three bytes a second never trip the low-speed guard; only an overall limit ends the wait.
    service.injectFault ("/api/legalVersions", devservice::Fault::slow (3));

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto answer =
        performHttp (HttpRequest (service.baseUrl() + "/api/legalVersions").withTotalTimeoutMs (1500));
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_LT (elapsedMs, 8000.0);
    EXPECT_FALSE (readApiAnswer (answer.status, answer.body).json.isObject()) << "the answer never completed";

    // Every service request carries a finite limit that still leaves room for a large catalog.
    EXPECT_GE (serviceTotalTimeoutMs, 60000);
    EXPECT_LE (serviceTotalTimeoutMs, 300000);
    EXPECT_GT (HttpRequest ("http://x").totalTimeoutMs, 0);
}

//==============================================================================
TEST (AsyncCall, deliversOnTheMessageThreadWhileTheReceiverLives)
{
    auto alive = std::make_unique<AliveFlag>();
    std::optional<int> delivered;
    bool onMessageThread = false;

    // runThenDeliver reports true on a launched worker, and the value reaches the callback only
    // through the message loop.
    ASSERT_TRUE (runThenDeliver<int> (
        alive->handle(), [] { return 42; },
        [&] (int value)
        {
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            delivered = value;
        }));

    ASSERT_TRUE (test::pumpUntil ([&] { return delivered.has_value(); }));
    EXPECT_EQ (*delivered, 42);
    EXPECT_TRUE (onMessageThread);
}

TEST (AsyncCall, dropsTheOutcomeWhenTheReceiverIsGone)
{
    // The outcome's last owner is the posted callback, so its destruction shows the callback has run.
    struct Marker
    {
        std::shared_ptr<std::atomic<bool>> gone;
        ~Marker()
        {
            if (gone != nullptr)
                *gone = true;
        }
    };

    auto gone = std::make_shared<std::atomic<bool>> (false);
    auto alive = std::make_unique<AliveFlag>();
    juce::WaitableEvent release;
    bool delivered = false;

    runThenDeliver<std::shared_ptr<Marker>> (
        alive->handle(),
        [&release, gone]
        {
            release.wait (10000);
            auto marker = std::make_shared<Marker>();
            marker->gone = gone;
            return marker;
        },
        [&] (std::shared_ptr<Marker>) { delivered = true; });

    // The receiver goes before the job is released, so the outcome is ready only after its
    // AliveFlag is gone.
    alive.reset();
    release.signal();

    // Waiting on the Marker's destructor rather than on a flag means the posted callback has run
    // and chose not to deliver.
    ASSERT_TRUE (test::pumpUntil ([&] { return gone->load(); }));
    EXPECT_FALSE (delivered);
}

TEST (AsyncCall, aShutdownWaitsForAWorkerUntilItHasPosted)
{
    // Workers of other tests may still be ending; start from a quiet moment.
    ASSERT_TRUE (BackgroundWork::waitUntilIdle (10000));

    AliveFlag alive;
    juce::WaitableEvent release;
    bool delivered = false;

    runThenDeliver<int> (
        alive.handle(),
        [&release]
        {
            release.wait (10000);
            return 1;
        },
        [&] (int) { delivered = true; });

    // Counted from the launch on, even before the worker runs.
    EXPECT_EQ (BackgroundWork::running(), 1);
    // The worker is blocked on release, so a 50 ms wait for idle must time out.
    EXPECT_FALSE (BackgroundWork::waitUntilIdle (50));

    release.signal();
    // Idle comes only after the worker has posted its outcome, so the delivery that follows needs
    // just the message loop.
    EXPECT_TRUE (BackgroundWork::waitUntilIdle (10000));
    ASSERT_TRUE (test::pumpUntil ([&] { return delivered; }));
}
} // namespace hub
