/*
 * Derives a request's redirect rules from its method and starting scheme.
 */
#include "service/HttpTransport.h"

namespace hub
{
RedirectPolicy redirectPolicyFor (const HttpRequest& request)
{
    RedirectPolicy policy;
    // For example, a POST with 5 gets 0, and a GET with -1 gets 0.
    policy.redirectsToFollow = request.method == "GET" ? juce::jmax (0, request.redirectsToFollow) : 0;

    if (request.url.trimStart().startsWithIgnoreCase ("https:"))
        policy.protocols = "https";

    return policy;
}
} // namespace hub
