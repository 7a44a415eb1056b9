#pragma once

#include <juce_core/juce_core.h>

namespace hub
{
/** One HTTP request of the service client. Immutable: configure it with the with...() builders. */
class HttpRequest final
{
public:
    explicit HttpRequest (juce::String urlToUse)
        : url (std::move (urlToUse))
    {
    }

    HttpRequest withMethod (juce::String newMethod) const
    {
        return with (&HttpRequest::method, std::move (newMethod));
    }
    HttpRequest withHeader (const juce::String& header) const
    {
        auto copy = *this;
        copy.headers.add (header);
        return copy;
    }
    HttpRequest withBody (juce::String newBody) const
    {
        return with (&HttpRequest::body, std::move (newBody));
    }
    HttpRequest withConnectionTimeoutMs (int ms) const
    {
        return with (&HttpRequest::connectionTimeoutMs, ms);
    }
    HttpRequest withRedirectsToFollow (int count) const
    {
        return with (&HttpRequest::redirectsToFollow, count);
    }

    juce::String url;
    juce::String method{"GET"};
    juce::StringArray headers;
    juce::String body; ///< sent as the request body when the method is not GET
    int connectionTimeoutMs = 25000;
    int redirectsToFollow = 5;

private:
    template <typename Member, typename Value>
    HttpRequest with (Member member, Value value) const
    {
        auto copy = *this;
        copy.*member = std::move (value);
        return copy;
    }
};

/** What came back for one request. */
struct HttpAnswer
{
    bool responded = false; ///< a status line arrived (the body may still have been cut short)
    int status = 0;         ///< 0 when nothing arrived
    juce::String body;      ///< the body as UTF-8 text
};

/** Performs one request with libcurl and waits for the whole answer. Only http and https are spoken, also
    across redirects. A connection that stays silent for the connection time-out is given up. No answer
    (DNS, connection, TLS failure, time-out before the status line) gives responded false.
    Blocks: call from a worker thread. Thread-safe.
*/
HttpAnswer performHttp (const HttpRequest& request);
} // namespace hub
