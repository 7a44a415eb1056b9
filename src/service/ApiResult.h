#pragma once

#include <juce_core/juce_core.h>

namespace hub
{
/** The outcome of one authenticated service call (apiCall). Plain value; any thread. */
struct ApiResult
{
    bool ok = false;     ///< 2xx and the answer did not say "ok": false
    int status = 0;      ///< HTTP status; 0 when no answer arrived
    juce::String reason; ///< the answer's top-level "reason"; empty when absent or not an object
    juce::var json;      ///< the parsed answer; void when none arrived or it is not JSON
};

/** The outcome of one unauthenticated sign-in POST (authPost). Plain value; any thread. */
struct AuthReply
{
    bool responded = false; ///< an answer arrived, whatever its status
    int status = 0;         ///< HTTP status; 0 when not responded
    juce::var json;         ///< the parsed body; void when not responded or not JSON
};

/** The outcome of one unauthenticated GET probe (probeGet). Plain value; any thread. */
struct ProbeReply
{
    bool responded = false;
    int status = 0;
    juce::String body; ///< as text, for the log
    juce::var json;    ///< the body parsed as JSON from its bytes; void when it is not JSON
};
} // namespace hub
