#pragma once

#include <juce_core/juce_core.h>

#include <curl/curl.h>

#include <string>

/** The set-up every libcurl transfer of the hub shares (the service client, the download stream, the
    archive reader), so that the protocols, redirect limits and time limits are chosen in one place. Only
    the *Curl.cpp transports include this; Windows speaks through WinHttpExchange.h instead.
*/
namespace hub::curlsetup
{
/** Frees curl's handles and lists, for std::unique_ptr. */
struct Deleter
{
    void operator() (CURL* handle) const { curl_easy_cleanup (handle); }
    void operator() (curl_slist* list) const { curl_slist_free_all (list); }
};

/** The request headers as curl's list, each "Name: value" line added to list (which may be null). A line
    holding CR or LF is left out: a value from outside (a stored token) must not be able to start a header
    line of its own. Returns the list's new head; the caller frees it. */
curl_slist* appendHeaders (curl_slist* list, const juce::StringArray& headers);

/** The options of one transfer that every transport sets. */
struct EasyOptions
{
    std::string url;
    curl_slist* headers = nullptr;                ///< kept alive by the caller until the transfer ends
    const char* redirectProtocols = "http,https"; ///< schemes a redirect may lead to
    int redirectsToFollow = 0;
    int connectionTimeoutMs = 0;
    long lowSpeedLimit = 1; ///< bytes per second; slower than this for lowSpeedSeconds gives up
    long lowSpeedSeconds = 1;
    int totalTimeoutMs = 0; ///< 0: no limit on the whole transfer
};

/** The options of a request to the service or an archive: its address and headers, the redirects its
    policy allows, its time limits, and silence allowed as long as the connection time-out. */
template <typename Request, typename RedirectPolicy>
EasyOptions optionsForRequest (const Request& request, curl_slist* headers, const RedirectPolicy& policy)
{
    EasyOptions options;
    options.url = request.url.toStdString();
    options.headers = headers;
    options.redirectProtocols = policy.protocols;
    options.redirectsToFollow = policy.redirectsToFollow;
    options.connectionTimeoutMs = request.connectionTimeoutMs;
    options.lowSpeedSeconds = juce::jmax (1L, (long) request.connectionTimeoutMs / 1000);
    options.totalTimeoutMs = request.totalTimeoutMs;
    return options;
}

/** Applies the shared options to an easy handle: http and https only, redirects as asked, no signals
    (transfers run on worker threads), the connection, silence and total time limits, and the headers.
    Callbacks and anything particular to one transport are left to the caller. */
void applyCommonOptions (CURL* handle, const EasyOptions& options);
} // namespace hub::curlsetup
