#pragma once

#include "service/HttpTransport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace hub::test
{
/** The address of a local service running outside the test process, from HUB_TEST_SERVICE_URL (e.g.
    "http://127.0.0.1:8477"): a Windows build under Wine cannot host the service itself, so it reaches the
    one running on the build machine over loopback. Empty when unset. */
inline juce::String remoteServiceUrl()
{
    return juce::SystemStats::getEnvironmentVariable ("HUB_TEST_SERVICE_URL", {})
        .trim()
        .trimCharactersAtEnd ("/");
}

/** One call to the service's control endpoint; the answer, or none. */
inline HttpAnswer controlCall (const juce::String& base, const juce::String& method, const juce::String& path,
                               const juce::var& body = {})
{
    auto request = HttpRequest (base + path)
                       .withMethod (method)
                       .withHeader ("X-Devservice-Control: 1")
                       .withHeader ("Content-Type: application/json")
                       .withConnectionTimeoutMs (5000)
                       .withTotalTimeoutMs (10000);

    if (! body.isVoid())
        request = request.withBody (juce::JSON::toString (body, true));

    return performHttp (request);
}

/** A JSON object from name and value pairs. */
inline juce::var jsonObject (std::initializer_list<std::pair<const char*, juce::var>> fields)
{
    auto object = new juce::DynamicObject();

    for (const auto& [name, value] : fields)
        object->setProperty (name, value);

    return juce::var (object);
}

/** Tests against the service named by HUB_TEST_SERVICE_URL; skipped when it is not set. The tests run in
    parallel against one service, so a test arms its faults only on paths of its own (uniquePath) and never
    disarms another's. */
class RemoteServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = remoteServiceUrl();

        if (base.isEmpty())
            GTEST_SKIP() << "HUB_TEST_SERVICE_URL names no running local service";

        ASSERT_EQ (performHttp (HttpRequest (base + "/api/legalVersions").withTotalTimeoutMs (10000)).status,
                   200)
            << "no local service answers at " << base;
    }

    /** A path no other test uses, under which the service answers 404 with a small JSON body unless a fault
        armed on it says otherwise. */
    static juce::String uniquePath (const juce::String& stem)
    {
        return "/api/winhttp-" + stem + "-" + juce::Uuid().toString();
    }

    /** Arms a fault of kind for requests whose path begins with path; fields as the control endpoint takes
        them (status, bytes, bytesPerSecond, delayMs, contentType, body). */
    void armFault (const juce::String& path, const juce::String& kind,
                   std::initializer_list<std::pair<const char*, juce::var>> fields = {}, int count = 1)
    {
        auto fault = jsonObject (fields);
        fault.getDynamicObject()->setProperty ("path", path);
        fault.getDynamicObject()->setProperty ("kind", kind);
        fault.getDynamicObject()->setProperty ("count", count);
        ASSERT_EQ (controlCall (base, "POST", "/control/fault", fault).status, 200) << kind;
    }

    /** How many requests reached path (query excluded) so far. */
    int requestCount (const juce::String& path) const
    {
        const auto answer =
            controlCall (base, "GET", "/control/requests?path=" + juce::URL::addEscapeChars (path, true));
        return juce::JSON::parse (answer.body).getProperty ("data", {}).getProperty ("count", -1);
    }

    /** The whole body of a GET, for comparing a transport's bytes against. */
    std::string wholeBody (const juce::String& path) const
    {
        const auto answer = performHttp (HttpRequest (base + path).withTotalTimeoutMs (20000));
        return answer.status == 200 ? answer.bytes : std::string();
    }

    juce::String base;
};

/** A generated archive the service serves with ranges, validators and a length. */
constexpr const char* servedArchivePath = "/files/packs/drum-forge.zip";
} // namespace hub::test
