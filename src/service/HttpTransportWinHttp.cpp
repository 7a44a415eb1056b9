#include "core/Utf8Text.h"
#include "service/HttpTransport.h"
#include "service/WinHttpExchange.h"

#include <string>

namespace hub
{
namespace
{
// The service's answers are small JSON documents; a body past this is cut off (and then fails to parse)
// rather than allowed to fill the memory.
constexpr size_t maxAnswerBytes = 32 * 1024 * 1024;

winhttp::ExchangeRequest exchangeFor (const HttpRequest& request)
{
    winhttp::ExchangeRequest what;
    what.url = request.url;
    what.method = request.method;
    what.headers = request.headers;
    what.body = request.body.toStdString();
    what.connectionTimeoutMs = request.connectionTimeoutMs;
    // A server silent for as long as a connection may take is as good as gone.
    what.silenceTimeoutMs = juce::jmax (1000, request.connectionTimeoutMs);
    what.redirectsToFollow = redirectPolicyFor (request).redirectsToFollow;
    return what;
}
} // namespace

HttpAnswer performHttp (const HttpRequest& request)
{
    // WinHTTP rather than juce::URL, which runs over WinINet on Windows: WinINet keeps a cache and cookie
    // jar shared with the user's other programs, has no bound on a whole exchange and picks its own redirect
    // rules. Here each request has its own session, time-outs and redirect policy.
    winhttp::Exchange exchange (exchangeFor (request));
    std::string received;

    winhttp::drain (exchange, request.totalTimeoutMs,
                    [&received] (const char* data, size_t size)
                    {
                        if (received.size() + size > maxAnswerBytes)
                            return false;

                        received.append (data, size);
                        return true;
                    });

    // A status line means the service answered, even when the body was cut short afterwards; a redirect
    // that may not be followed is no answer at all.
    if (! exchange.headArrived() || exchange.redirectRefused())
        return {};

    const auto status = exchange.head().status;

    if (status <= 0)
        return {};

    auto text = hub::textFromUtf8 (received.data(), received.size());
    return {true, status, std::move (text), std::move (received)};
}
} // namespace hub
