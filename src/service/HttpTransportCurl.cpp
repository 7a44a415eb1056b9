#include "core/Utf8Text.h"
#include "service/BackgroundWork.h"
#include "service/CurlEasySetup.h"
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

// Ends a transfer at its next step once the application is shutting down, so its worker can finish.
int abortWhenShuttingDown (void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return BackgroundWork::shuttingDown() ? 1 : 0;
}
} // namespace

HttpAnswer performHttp (const HttpRequest& request)
{
    // juce::URL's curl stream sleeps 100 ms before the first transfer step of every request, so the client
    // drives libcurl itself; the behaviour (headers, time-outs, redirects, status codes) stays the same.
    std::unique_ptr<CURL, curlsetup::Deleter> curl (curl_easy_init());

    if (curl == nullptr)
        return {};

    std::unique_ptr<curl_slist, curlsetup::Deleter> headerList (
        curlsetup::appendHeaders (nullptr, request.headers));

    // An empty Expect stops curl from waiting for "100 Continue" before larger bodies.
    headerList.reset (curl_slist_append (headerList.release(), "Expect:"));

    const std::string method = request.method.toStdString();
    const std::string body = request.body.toStdString();
    const auto redirects = redirectPolicyFor (request);
    std::string received;

    auto* handle = curl.get();
    curlsetup::applyCommonOptions (handle,
                                   curlsetup::optionsForRequest (request, headerList.get(), redirects));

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
