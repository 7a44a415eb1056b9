/*
 * Performs one archive GET through the WinHTTP exchange: the request is translated, the body is
 * drained into the caller's consumer or the reply's buffer, and the head, timings and byte counts
 * are copied out once the drain returns.
 */
#include "samples/ArchiveHttp.h"

#include "service/HttpTransport.h"
#include "service/WinHttpExchange.h"

#include <atomic>

namespace hub::samples
{
namespace
{
std::atomic<juce::int64> wireBytesSoFar{0};

winhttp::ExchangeRequest exchangeFor (const ArchiveHttpRequest& request)
{
    winhttp::ExchangeRequest what;
    what.url = request.url;
    what.headers = request.headers;
    what.connectionTimeoutMs = request.connectionTimeoutMs;
    // The silence limit is at least one second: 25000 stays 25000, while 500 becomes 1000.
    what.silenceTimeoutMs = juce::jmax (1000, request.connectionTimeoutMs);
    // WinHTTP never decodes a transfer encoding unless asked, so ranges arrive as the file's own bytes.
    what.redirectsToFollow =
        redirectPolicyFor (HttpRequest (request.url).withRedirectsToFollow (request.redirectsToFollow))
            .redirectsToFollow;
    return what;
}
} // namespace

ArchiveHttpReply performArchiveGet (const ArchiveHttpRequest& request)
{
    ArchiveHttpReply reply;
    // The redirect count comes from the same redirectPolicyFor the libcurl build calls, so both
    // follow the same redirects.
    winhttp::Exchange exchange (exchangeFor (request));

    winhttp::drain (exchange, request.totalTimeoutMs,
                    [&request, &reply] (const char* data, size_t size)
                    {
                        if (request.onBytes)
                            return request.onBytes (data, size);

                        // Returning false ends the drain, so a body past maxBodyBytes leaves the
                        // reply not complete.
                        if (reply.body.size() + size > request.maxBodyBytes)
                            return false;

                        reply.body.append (data, size);
                        return true;
                    });

    auto head = exchange.head();
    const auto wire = head.headerBytes + exchange.bodyBytesReceived();
    // Added before the checks below, so failed exchanges count toward the total too.
    wireBytesSoFar += wire;

    // Any of these gives an all-default reply: responded false and wireBytes 0.
    if (! exchange.headArrived() || exchange.redirectRefused() || head.status <= 0)
        return {};

    reply.responded = true;
    reply.complete = exchange.ended();
    reply.status = head.status;
    reply.headers = std::move (head.headers);
    reply.connectMs = exchange.connectMs();
    reply.firstByteMs = exchange.firstByteMs();
    reply.lastByteMs = exchange.lastByteMs();
    reply.wireBytes = wire;
    return reply;
}

juce::int64 archiveWireBytes()
{
    return wireBytesSoFar.load();
}
} // namespace hub::samples
