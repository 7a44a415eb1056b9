#pragma once

#include "service/ApiResult.h"

namespace hub
{
/** Connection time-out of apiCall and authPost. */
constexpr int serviceTimeoutMs = 25000;

/** Connection time-out of the unauthenticated probes (Google availability, legal versions). */
constexpr int probeTimeoutMs = 8000;

/** The longest a whole exchange of apiCall or authPost may take, and of a probe. Generous for the largest
    real answers (a catalog of a few megabytes on a slow line), but finite: a server trickling a few bytes a
    second must not keep a sign-in busy for ever. */
constexpr int serviceTotalTimeoutMs = 120000;
constexpr int probeTotalTimeoutMs = 30000;

/** Makes one authenticated call to the service and waits for its answer.

    url is a complete address (normally apiBaseUrl() + path + query); method ("GET", "POST", ...) is sent
    as given, with or without a body; a body that is not void is sent as one-line JSON. The Authorization
   header is sent only when bearerToken is not empty. ok is true when the status is 2xx and the answer, if it
   is an object with an "ok" property, says true. No answer gives ok false and status 0. The request and its
   answer are logged redacted. Blocks up to the time-out: call from a worker thread, never from the message
   thread.
*/
ApiResult apiCall (const juce::String& url, const juce::String& method, const juce::var& body,
                   const juce::String& bearerToken);

/** Reads an answer that arrived for apiCall: status, parsed body, reason and the success rule. A body that
    is not a JSON object (or nests too deeply to be read) leaves ok decided by the status alone. Pure.
*/
ApiResult readApiAnswer (int status, const juce::String& body);

/** The same for an answer already parsed through the guarded parse. Pure. */
ApiResult readParsedApiAnswer (int status, const juce::var& json);

/** POSTs one JSON body to apiBaseUrl() + path without authorisation (the sign-in requests).

    Logs only the path and the status, never the body. The caller interprets ok, data and reason.
    Blocks: call from a worker thread.
*/
AuthReply authPost (const juce::String& path, const juce::var& body);

/** A plain GET with "Accept: application/json", the probe time-out and the given number of redirects;
    nothing is logged here (each probe writes its own lines). Blocks: call from a worker thread.
*/
ProbeReply probeGet (const juce::String& url, int redirectsToFollow);
} // namespace hub
