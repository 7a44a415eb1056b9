#pragma once

#include <juce_core/juce_core.h>

#include <string>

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
    HttpRequest withTotalTimeoutMs (int ms) const { return with (&HttpRequest::totalTimeoutMs, ms); }

    juce::String url;
    juce::String method{"GET"};
    juce::StringArray headers;
    juce::String body; ///< sent as the request body when the method is not GET
    int connectionTimeoutMs = 25000;
    int redirectsToFollow = 5;   ///< honoured for GET only: a request with a body never follows a redirect
    int totalTimeoutMs = 120000; ///< the whole exchange, so a server that trickles bytes cannot hold it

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
    juce::String body;      ///< the body as UTF-8 text (invalid sequences replaced)
    std::string bytes;      ///< the body exactly as it arrived, for parsers that must see every byte
};

/** How a request may follow redirects. */
struct RedirectPolicy
{
    int redirectsToFollow = 0;
    const char* protocols = "http,https"; ///< schemes a redirect may lead to
};

/** The redirects a request may follow: none for anything but GET (an HTTP stack would repeat a POST body to
    wherever a 307 or 308 points, and sign-in bodies carry codes and verifiers), and from an https address
    only to https. Pure. */
RedirectPolicy redirectPolicyFor (const HttpRequest& request);

/** Performs one request (libcurl on Linux, WinHTTP on Windows) and waits for the whole answer, sending
   exactly the method asked for. Only http and https are spoken; redirects follow redirectPolicyFor. A
   connection that stays silent for the connection time-out, or an exchange that runs past the total time-out,
   is given up. No answer (DNS, connection, TLS failure, a refused redirect, time-out before the status line)
   gives responded false. Blocks: call from a worker thread. Thread-safe.
*/
HttpAnswer performHttp (const HttpRequest& request);
} // namespace hub
