#include "core/Utf8Text.h"
#include "service/BackgroundWork.h"
#include "service/HttpTransport.h"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace hub
{
namespace
{
// The service's answers are small JSON documents; a body past this is cut off (and then fails to parse)
// rather than allowed to fill the memory.
constexpr size_t maxAnswerBytes = 32 * 1024 * 1024;

size_t appendToString (char* data, size_t size, size_t count, void* target)
{
    auto& received = *static_cast<std::string*> (target);
    const auto bytes = size * count;

    if (received.size() + bytes > maxAnswerBytes)
        return 0; // makes curl end the transfer

    received.append (data, bytes);
    return bytes;
}

// A header value from outside (a stored token) must not be able to start a header line of its own.
bool isSingleLine (const juce::String& header)
{
    return ! header.containsAnyOf ("\r\n");
}

// Ends a transfer at its next step once the application is shutting down, so its worker can finish.
int abortWhenShuttingDown (void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return BackgroundWork::shuttingDown() ? 1 : 0;
}

struct CurlDeleter
{
    void operator() (CURL* handle) const { curl_easy_cleanup (handle); }
    void operator() (curl_slist* list) const { curl_slist_free_all (list); }
};
} // namespace

HttpAnswer performHttp (const HttpRequest& request)
{
    // juce::URL's curl stream sleeps 100 ms before the first transfer step of every request, so the client
    // drives libcurl itself; the behaviour (headers, time-outs, redirects, status codes) stays the same.
    std::unique_ptr<CURL, CurlDeleter> curl (curl_easy_init());

    if (curl == nullptr)
        return {};

    std::unique_ptr<curl_slist, CurlDeleter> headerList;

    for (const auto& header : request.headers)
        if (isSingleLine (header))
            headerList.reset (curl_slist_append (headerList.release(), header.toRawUTF8()));

    // An empty Expect stops curl from waiting for "100 Continue" before larger bodies.
    headerList.reset (curl_slist_append (headerList.release(), "Expect:"));

    const std::string url = request.url.toStdString();
    const std::string method = request.method.toStdString();
    const std::string body = request.body.toStdString();
    const auto timeoutSeconds = juce::jmax (1L, (long) request.connectionTimeoutMs / 1000);
    const auto redirects = redirectPolicyFor (request);
    std::string received;

    auto* handle = curl.get();
    curl_easy_setopt (handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt (handle, CURLOPT_REDIR_PROTOCOLS_STR, redirects.protocols);
    curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (handle, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT_MS, (long) request.connectionTimeoutMs);
    curl_easy_setopt (handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt (handle, CURLOPT_LOW_SPEED_TIME, timeoutSeconds);

    if (request.totalTimeoutMs > 0)
        curl_easy_setopt (handle, CURLOPT_TIMEOUT_MS, (long) request.totalTimeoutMs);

    curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, redirects.redirectsToFollow > 0 ? 1L : 0L);
    curl_easy_setopt (handle, CURLOPT_MAXREDIRS, (long) redirects.redirectsToFollow);
    curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, appendToString);
    curl_easy_setopt (handle, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt (handle, CURLOPT_XFERINFOFUNCTION, abortWhenShuttingDown);
    curl_easy_setopt (handle, CURLOPT_NOPROGRESS, 0L);

    if (method != "GET")
    {
        // Any other method goes out under its own name, with its body, or an empty one (Content-Length: 0)
        // so that servers expecting a length get one.
        curl_easy_setopt (handle, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt (handle, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) body.size());

        if (method != "POST")
            curl_easy_setopt (handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    const auto outcome = curl_easy_perform (handle);

    // A redirect to a scheme the policy refuses (https to http) is no answer at all.
    if (outcome == CURLE_UNSUPPORTED_PROTOCOL)
        return {};

    long status = 0;
    curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);

    // A status line means the service answered, even when the body was cut short afterwards.
    if (status <= 0)
        return {};

    auto text = hub::textFromUtf8 (received.data(), received.size());
    return {true, (int) status, std::move (text), std::move (received)};
}
} // namespace hub
