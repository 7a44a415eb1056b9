/*
 * Builds curl's request-header list and puts the options every libcurl transfer shares on an easy
 * handle; callers add their own callbacks and any transport-specific settings afterwards.
 */
#include "service/CurlEasySetup.h"

namespace hub::curlsetup
{
curl_slist* appendHeaders (curl_slist* list, const juce::StringArray& headers)
{
    // A null list is fine: the first append starts a new one. Lines holding CR or LF are dropped
    // without notice.
    for (const auto& header : headers)
        if (! header.containsAnyOf ("\r\n"))
            list = curl_slist_append (list, header.toRawUTF8());

    return list;
}

void applyCommonOptions (CURL* handle, const EasyOptions& options)
{
    // libcurl copies string options, so the url need not outlive this call; the header list must.
    curl_easy_setopt (handle, CURLOPT_URL, options.url.c_str());
    // This limits even the first request to http and https, whatever scheme the url carries.
    curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt (handle, CURLOPT_REDIR_PROTOCOLS_STR, options.redirectProtocols);
    // With redirectsToFollow at 0, following is off; at 5 it is on, and the chain is capped at
    // five hops.
    curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, options.redirectsToFollow > 0 ? 1L : 0L);
    curl_easy_setopt (handle, CURLOPT_MAXREDIRS, (long) options.redirectsToFollow);
    curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (handle, CURLOPT_HTTPHEADER, options.headers);
    curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT_MS, (long) options.connectionTimeoutMs);
    curl_easy_setopt (handle, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedLimit);
    curl_easy_setopt (handle, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);

    // At zero or below, curl keeps its default of no limit on the whole transfer.
    if (options.totalTimeoutMs > 0)
        curl_easy_setopt (handle, CURLOPT_TIMEOUT_MS, (long) options.totalTimeoutMs);
}
} // namespace hub::curlsetup
