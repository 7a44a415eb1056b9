#include "service/ServiceClient.h"

#include "core/HubConfig.h"
#include "core/JsonGuard.h"
#include "core/LogRedaction.h"

namespace hub
{
namespace
{
constexpr int maxRedirects = 5;
constexpr int loggedBodyChars = 300;

void logRedacted (const juce::String& line)
{
    juce::Logger::writeToLog (redactForLog (line));
}

juce::String joinHeaders (const juce::StringArray& headers)
{
    return headers.joinIntoString ("\r\n");
}

struct RawAnswer
{
    bool responded = false;
    int status = 0;
    juce::String body;
};

RawAnswer fetch (const juce::URL& url, const juce::URL::InputStreamOptions& options)
{
    int status = 0;
    auto stream = url.createInputStream (juce::URL::InputStreamOptions (options).withStatusCode (&status));

    if (stream == nullptr)
        return {};

    RawAnswer answer;
    answer.responded = true;
    answer.body = stream->readEntireStreamAsString();
    answer.status = status;
    return answer;
}

bool isSuccessStatus (int status)
{
    return status >= 200 && status <= 299;
}
} // namespace

ApiResult apiCall (const juce::String& url, const juce::String& method, const juce::var& body,
                   const juce::String& bearerToken)
{
    const auto hasBody = !body.isVoid();
    // Unparsed, so that a query stays in the address as given instead of moving into a POST body.
    auto address = juce::URL::createWithoutParsing (url);

    juce::StringArray headers{"Accept: application/json"};

    if (hasBody)
    {
        address = address.withPOSTData (juce::JSON::toString (body, true));
        headers.add ("Content-Type: application/json");
    }

    if (bearerToken.isNotEmpty())
        headers.add ("Authorization: Bearer " + bearerToken);

    const auto options = juce::URL::InputStreamOptions (hasBody ? juce::URL::ParameterHandling::inPostData
                                                                : juce::URL::ParameterHandling::inAddress)
                             .withExtraHeaders (joinHeaders (headers))
                             .withConnectionTimeoutMs (serviceTimeoutMs)
                             .withNumRedirectsToFollow (maxRedirects)
                             .withHttpRequestCmd (hasBody ? method : juce::String ("GET"));

    const auto request = "[API] " + method + " " + url;
    logRedacted (request);

    const auto answer = fetch (address, options);

    if (!answer.responded)
    {
        logRedacted (request + " -> transport failure (no stream)");
        return {};
    }

    ApiResult result;
    result.status = answer.status;
    result.json = parseJsonGuarded (answer.body);
    result.ok = isSuccessStatus (answer.status);

    if (auto* object = result.json.getDynamicObject())
    {
        if (object->hasProperty ("reason"))
            result.reason = object->getProperty ("reason").toString();

        if (object->hasProperty ("ok"))
            result.ok = result.ok && static_cast<bool> (object->getProperty ("ok"));
    }

    auto line = request + " -> " + juce::String (result.status);

    if (result.reason.isNotEmpty())
        line << " reason=" << result.reason;

    line << " body: " << answer.body.substring (0, loggedBodyChars);
    logRedacted (line);
    return result;
}

AuthReply authPost (const juce::String& path, const juce::var& body)
{
    const auto address = juce::URL::createWithoutParsing (HubConfig::apiBaseUrl() + path)
                             .withPOSTData (juce::JSON::toString (body, true));
    const auto options =
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
            .withExtraHeaders (joinHeaders ({"Content-Type: application/json", "Accept: application/json"}))
            .withConnectionTimeoutMs (serviceTimeoutMs);

    // Only the path is logged: the body of a sign-in request carries the e-mail, the code or the verifier.
    logRedacted ("[Auth] POST " + path);

    const auto answer = fetch (address, options);

    if (!answer.responded)
    {
        logRedacted ("[Auth] " + path + " -> transport failure (no stream)");
        return {};
    }

    logRedacted ("[Auth] " + path + " -> " + juce::String (answer.status));

    AuthReply reply;
    reply.responded = true;
    reply.status = answer.status;
    reply.json = parseJsonGuarded (answer.body);
    return reply;
}

ProbeReply probeGet (const juce::String& url, int redirectsToFollow)
{
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withExtraHeaders ("Accept: application/json")
                             .withConnectionTimeoutMs (probeTimeoutMs)
                             .withNumRedirectsToFollow (redirectsToFollow);

    const auto answer = fetch (juce::URL::createWithoutParsing (url), options);
    return {answer.responded, answer.status, answer.body};
}
} // namespace hub
