/*
 * Exercises the HTTP transport against the fixture's remote service. Each test builds an
 * HttpRequest from the fixture's base address, sends it through performHttp, and checks the
 * answer's responded flag, status, body text and raw bytes. Several tests first arm a fault on a
 * fresh path, so the service answers with a chosen status, redirect, dropped connection or slow
 * body. They then count how many requests reached a landing path. The helpers fix the time-out
 * and, for POSTs, the JSON headers, so each test states only what differs.
 */
#include "service/HttpTransport.h"
#include "support/RemoteService.h"

namespace hub
{
namespace
{
class WindowsHttpTransport : public test::RemoteServiceTest
{
protected:
    // Twenty seconds is the default limit on the whole exchange; the slow-body tests pass a
    // shorter limit to see it end an exchange.
    HttpAnswer get (const juce::String& path, int totalTimeoutMs = 20000) const
    {
        return performHttp (HttpRequest (base + path).withTotalTimeoutMs (totalTimeoutMs));
    }

    // The true flag makes juce::JSON::toString write the body in its compact one-line form, and it
    // is sent with JSON content and accept headers.
    HttpAnswer postJson (const juce::String& path, const juce::var& body) const
    {
        return performHttp (HttpRequest (base + path)
                                .withMethod ("POST")
                                .withHeader ("Content-Type: application/json")
                                .withHeader ("Accept: application/json")
                                .withBody (juce::JSON::toString (body, true))
                                .withTotalTimeoutMs (20000));
    }

    static juce::String uniqueEmail()
    {
        // A random 64-bit hex part gives each call an address of its own, so runs do not share
        // one.
        return "winhttp-" + juce::String::toHexString (juce::Random().nextInt64()) + "@example.com";
    }
};

juce::var reasonOf (const HttpAnswer& answer)
{
    // Void when the body is not JSON or has no reason field; toString then gives an empty string,
    // so the comparisons fail cleanly.
    return juce::JSON::parse (answer.body).getProperty ("reason", {});
}
} // namespace

TEST_F (WindowsHttpTransport, aGetBringsBackTheJsonDocument)
{
    const auto answer = get ("/api/legalVersions");

    ASSERT_TRUE (answer.responded);
    EXPECT_EQ (answer.status, 200);
    const auto json = juce::JSON::parse (answer.body);
    EXPECT_TRUE ((bool) json.getProperty ("ok", false));
    EXPECT_TRUE (json.getProperty ("data", {}).hasProperty ("terms_privacy_version"));
    // bytes holds the raw body and body its text; for this ASCII JSON the two must match byte for
    // byte.
    EXPECT_EQ (answer.bytes, answer.body.toStdString());
}

TEST_F (WindowsHttpTransport, aPostCarriesItsJsonBody)
{
    const auto email = uniqueEmail();
    const auto accepted = postJson ("/api/sendHubLoginCode", test::jsonObject ({{"email", email}}));

    // The body is streamed into the failure message so an unexpected status shows what the service
    // said.
    ASSERT_EQ (accepted.status, 200) << accepted.body;
    EXPECT_EQ (
        juce::JSON::parse (accepted.body).getProperty ("data", {}).getProperty ("email", {}).toString(),
        email);

    // The service reads the body: a bad address in it is refused as such.
    const auto refused = postJson ("/api/sendHubLoginCode", test::jsonObject ({{"email", "not an address"}}));
    EXPECT_EQ (refused.status, 400);
    EXPECT_EQ (reasonOf (refused).toString(), "invalid_email");
}

TEST_F (WindowsHttpTransport, sendsExactlyTheMethodAskedFor)
{
    // The service answers a known path asked with a method it does not take with 405, so any method sent
    // as another one shows up as the wrong status.
    const struct
    {
        const char* method;
        const char* path;
        int status;
    } cases[] = {
        {"GET", "/api/legalVersions", 200},    {"POST", "/api/legalVersions", 405},
        {"DELETE", "/api/legalVersions", 405}, {"PUT", "/api/legalVersions", 405},
        {"GET", "/api/sendHubLoginCode", 405}, {"DELETE", "/api/sendHubLoginCode", 405},
    };

    // SCOPED_TRACE tags each failure with its method and path, and ASSERT_TRUE ends the whole test
    // at the first request that got no answer.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.method) + " " + c.path);
        const auto answer =
            performHttp (HttpRequest (base + c.path).withMethod (c.method).withTotalTimeoutMs (20000));
        ASSERT_TRUE (answer.responded);
        EXPECT_EQ (answer.status, c.status);
    }
}

TEST_F (WindowsHttpTransport, errorAnswersKeepTheirStatusAndBody)
{
    const auto path = uniquePath ("errors");
    armFault (path, "status_json", {{"status", 500}, {"reason", "server_error"}});
    const auto failing = get (path);
    EXPECT_TRUE (failing.responded);
    EXPECT_EQ (failing.status, 500);
    EXPECT_EQ (reasonOf (failing).toString(), "server_error");

    // The fault is expected to serve only once: the second get on the same path finds nothing
    // armed, and the service's own 404 with not_found must come through.
    const auto missing = get (path);
    EXPECT_TRUE (missing.responded);
    EXPECT_EQ (missing.status, 404);
    EXPECT_EQ (reasonOf (missing).toString(), "not_found");

    // An HTML error page must also reach the caller as the body with its status, not be dropped
    // for not being JSON.
    armFault (path, "status_html", {{"status", 502}});
    const auto proxy = get (path);
    EXPECT_EQ (proxy.status, 502);
    EXPECT_TRUE (proxy.body.containsIgnoreCase ("<html")) << proxy.body;
}

TEST_F (WindowsHttpTransport, aGetFollowsARedirectButARequestWithABodyNever)
{
    const auto hop = uniquePath ("hop");
    const auto landing = uniquePath ("landing");

    // The fault's body field names the redirect target; the landing path is not served, so a
    // followed hop ends in 404 and the count shows one request reached it.
    armFault (hop, "redirect", {{"status", 302}, {"body", landing}});
    const auto followed = get (hop);
    EXPECT_EQ (followed.status, 404);
    EXPECT_EQ (reasonOf (followed).toString(), "not_found");
    EXPECT_EQ (requestCount (landing), 1);

    // A 307 would make a following client send the body again to wherever it points.
    armFault (hop, "redirect", {{"status", 307}, {"body", landing}});
    // The POST must stop at the 307 and hand it back, so the landing count stays at one.
    const auto posted = postJson (hop, test::jsonObject ({{"code", "secret"}}));
    EXPECT_TRUE (posted.responded);
    EXPECT_EQ (posted.status, 307);
    EXPECT_EQ (requestCount (landing), 1);

    armFault (hop, "redirect", {{"status", 302}, {"body", landing}});
    // With zero redirects to follow even a GET gets the 302 itself, and the count is still one.
    const auto notAllowed = performHttp (HttpRequest (base + hop).withRedirectsToFollow (0));
    EXPECT_EQ (notAllowed.status, 302);
    EXPECT_EQ (requestCount (landing), 1);
}

TEST_F (WindowsHttpTransport, aRedirectToAnotherSchemeIsNoAnswer)
{
    const auto hop = uniquePath ("hop");
    // Unlike the zero-follow case, a redirect to an ftp address must end with no answer at all
    // rather than the 302.
    armFault (hop, "redirect", {{"status", 302}, {"body", "ftp://127.0.0.1" + uniquePath ("landing")}});
    const auto answer = get (hop);
    EXPECT_FALSE (answer.responded) << answer.status << " " << answer.body;
}

TEST_F (WindowsHttpTransport, onlyHttpAndHttpsAreSpoken)
{
    // A foreign scheme, a file address, an address with no scheme and an empty one; each must fail
    // before any exchange, leaving status 0.
    for (const auto* address : {"ftp://127.0.0.1/x", "file:///C:/windows/win.ini", "127.0.0.1/x", ""})
    {
        SCOPED_TRACE (address);
        const auto answer = performHttp (HttpRequest (address).withTotalTimeoutMs (5000));
        EXPECT_FALSE (answer.responded);
        EXPECT_EQ (answer.status, 0);
    }
}

TEST_F (WindowsHttpTransport, aRefusedConnectionIsNoAnswer)
{
    const auto started = juce::Time::getMillisecondCounter();
    // Port 1 on loopback is expected to refuse; the 8-second bound sits below the 10-second total,
    // so a refusal that waits out the total limit fails the test.
    const auto answer = performHttp (HttpRequest ("http://127.0.0.1:1/api/legalVersions")
                                         .withConnectionTimeoutMs (3000)
                                         .withTotalTimeoutMs (10000));
    EXPECT_FALSE (answer.responded);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 8000u);
}

TEST_F (WindowsHttpTransport, aDroppedConnectionKeepsTheStatusButNotAWholeBody)
{
    const auto path = uniquePath ("dropped");
    const auto whole = get (path);
    // An unarmed path gives the service's 404 body as the full reference; it must exceed 20 bytes
    // so a cut at 10 is a real truncation.
    ASSERT_GT (whole.bytes.size(), 20u);

    armFault (path, "drop_after_bytes", {{"bytes", 10}});
    const auto cut = get (path);

    EXPECT_TRUE (cut.responded);
    EXPECT_EQ (cut.status, 404);
    // The status line and first 10 bytes arrive before the drop, so the answer counts as responded
    // with exactly those bytes, and the partial JSON must not parse.
    EXPECT_EQ (cut.bytes, whole.bytes.substr (0, 10));
    EXPECT_TRUE (juce::JSON::parse (cut.body).isVoid());
}

TEST_F (WindowsHttpTransport, theTotalTimeOutEndsASlowExchange)
{
    // Three bytes a second keep the connection alive; only the limit on the whole exchange ends it.
    const auto path = uniquePath ("slow");
    armFault (path, "slow_body", {{"bytesPerSecond", 3}});
    auto started = juce::Time::getMillisecondCounter();
    // At 3 bytes a second, a 1.5-second limit lets through only about 4 or 5 bytes, so fewer than
    // 20 shows the cut; the 5-second bound checks it ended near the limit.
    const auto trickled = get (path, 1500);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);
    EXPECT_TRUE (trickled.responded);
    EXPECT_LT (trickled.bytes.size(), 20u);

    // Silent until after the limit: not even a status line came, so there is no answer.
    armFault (path, "delay_headers", {{"delayMs", 6000}});
    started = juce::Time::getMillisecondCounter();
    // Headers are held for 6 seconds against a 1-second limit; finishing under 4 seconds shows the
    // transport did not wait for them.
    const auto silent = get (path, 1000);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 4000u);
    EXPECT_FALSE (silent.responded);
    EXPECT_EQ (silent.status, 0);
}

TEST_F (WindowsHttpTransport, aRangeRequestBringsBackThePart)
{
    const auto whole = wholeBody (test::servedArchivePath);
    ASSERT_GT (whole.size(), 100u);

    const auto part =
        performHttp (HttpRequest (base + test::servedArchivePath).withHeader ("Range: bytes=10-59"));
    EXPECT_EQ (part.status, 206);
    EXPECT_EQ (part.bytes, whole.substr (10, 50));
}
} // namespace hub
