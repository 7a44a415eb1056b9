/*
 * Builds the requests the hub sends to its service, sends each one through performHttp and turns
 * the answer into the result type each caller expects. apiCall is the full path: it sets the
 * headers, logs a redacted request line, parses the raw answer bytes through the guarded parse and
 * then applies the success rule in readParsedApiAnswer. readApiAnswer applies the same rule to an
 * answer held as text. authPost and probeGet skip that rule and hand back the status and parsed
 * JSON. A transport failure gives a default-constructed result.
 */
#include "service/ServiceClient.h"

#include "core/HubConfig.h"
#include "core/JsonGuard.h"
#include "core/LogRedaction.h"
#include "service/HttpTransport.h"

namespace hub
{
namespace
{
// Redirect limit set on apiCall's requests only; authPost sets none here, and probeGet takes its
// limit from its caller.
constexpr int maxRedirects = 5;
// Only the first 300 characters of a body reach the log. Those are cut from the first 16 KiB once
// it has been redacted.
constexpr int loggedBodyChars = 300;
constexpr int redactedBodyChars = 16 * 1024;

bool isSuccessStatus (int status)
{
    // Inclusive 2xx range: 200 and 204 count as success, while 199 and 304 do not.
    return status >= 200 && status <= 299;
}
} // namespace

ApiResult readApiAnswer (int status, const juce::String& body)
{
    return readParsedApiAnswer (status, parseJsonGuarded (body));
}

ApiResult readParsedApiAnswer (int status, const juce::var& json)
{
    ApiResult result;
    result.status = status;
    result.json = json;
    // The status decides first, and an "ok" property can only lower the result. Status 200 with
    // {"ok": false} gives false; status 500 with {"ok": true} stays false.
    result.ok = isSuccessStatus (status);

    // Arrays, plain values and void have no dynamic object, so they leave reason empty and ok
    // decided by the status alone.
    if (auto* object = result.json.getDynamicObject())
    {
        if (object->hasProperty ("reason"))
            result.reason = jsonScalarText (object->getProperty ("reason"));

        if (object->hasProperty ("ok"))
            result.ok = result.ok && static_cast<bool> (object->getProperty ("ok"));
    }

    return result;
}

ApiResult apiCall (const juce::String& url, const juce::String& method, const juce::var& body,
                   const juce::String& bearerToken)
{
    auto http = HttpRequest (url)
                    .withMethod (method)
                    .withHeader ("Accept: application/json")
                    .withConnectionTimeoutMs (serviceTimeoutMs)
                    .withTotalTimeoutMs (serviceTotalTimeoutMs)
                    .withRedirectsToFollow (maxRedirects);

    // A void body sends neither a body nor a Content-Type header. Any other value goes out as JSON
    // on one line.
    if (! body.isVoid())
        http =
            http.withBody (juce::JSON::toString (body, true)).withHeader ("Content-Type: application/json");

    // An empty token sends no Authorization header at all.
    if (bearerToken.isNotEmpty())
        http = http.withHeader ("Authorization: Bearer " + bearerToken);

    const auto request = "[API] " + method + " " + url;
    // Logged before the call blocks, so a request that hangs until its time-out still leaves its
    // line in the log.
    logRedacted (request);

    const auto answer = performHttp (http);

    if (! answer.responded)
    {
        logRedacted (request + " -> transport failure (no stream)");
        // No status line, a refused redirect or a status of zero or below all end here.
        return {};
    }

    const auto result =
        readParsedApiAnswer (answer.status, parseJsonGuarded (answer.bytes.data(), answer.bytes.size()));

    auto line = request + " -> " + juce::String (result.status);

    if (result.reason.isNotEmpty())
        line << " reason=" << result.reason;

    // The body is redacted before it is cut to its logged length: a secret value running across that cut
    // would have no closing quote left. Only a generous head is redacted, not a catalog of megabytes; a
    // secret still open at the end of the head is masked to its end.
    line << " body: "
         << redactForLog (answer.body.substring (0, redactedBodyChars)).substring (0, loggedBodyChars);
    logRedacted (line);
    return result;
}

AuthReply authPost (const juce::String& path, const juce::var& body)
{
    const auto http = HttpRequest (HubConfig::apiBaseUrl() + path)
                          .withMethod ("POST")
                          .withBody (juce::JSON::toString (body, true))
                          .withHeader ("Content-Type: application/json")
                          .withHeader ("Accept: application/json")
                          .withConnectionTimeoutMs (serviceTimeoutMs)
                          .withTotalTimeoutMs (serviceTotalTimeoutMs);

    // Only the path is logged: the body of a sign-in request carries the e-mail, the code or the verifier.
    logRedacted ("[Auth] POST " + path);

    const auto answer = performHttp (http);

    if (! answer.responded)
    {
        logRedacted ("[Auth] " + path + " -> transport failure (no stream)");
        return {};
    }

    // Only the status is logged; the answer may carry tokens.
    logRedacted ("[Auth] " + path + " -> " + juce::String (answer.status));

    AuthReply reply;
    reply.responded = true;
    reply.status = answer.status;
    // ok and reason are left for the caller; only the status and the parsed JSON are filled here.
    reply.json = parseJsonGuarded (answer.bytes.data(), answer.bytes.size());
    return reply;
}

ProbeReply probeGet (const juce::String& url, int redirectsToFollow)
{
    const auto answer = performHttp (HttpRequest (url)
                                         .withHeader ("Accept: application/json")
                                         .withConnectionTimeoutMs (probeTimeoutMs)
                                         .withTotalTimeoutMs (probeTotalTimeoutMs)
                                         .withRedirectsToFollow (redirectsToFollow));
    // Hands back both the decoded text and its parse, so a probe can log or inspect an answer that
    // is not JSON.
    return {answer.responded, answer.status, answer.body,
            parseJsonGuarded (answer.bytes.data(), answer.bytes.size())};
}
} // namespace hub
