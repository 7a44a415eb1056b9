#include "downloads/HttpDownloadStream.h"

#include "downloads/ReceiveThrottle.h"
#include "service/WinHttpExchange.h"

#include <cstring>
#include <optional>

namespace hub
{
namespace
{
// How often shouldStop is asked while waiting, and how soon a partly filled piece is handed over.
constexpr int pollMs = 100;
constexpr juce::uint32 partialReadMs = 250;
} // namespace

struct HttpDownloadStream::Impl
{
    explicit Impl (Options o)
        : options (std::move (o))
    {
    }

    bool stopRequested() const { return options.shouldStop != nullptr && options.shouldStop(); }

    /** One read as the caller asked for it, before any pacing. */
    juce::int64 readUnpaced (char* destination, juce::int64 maxBytes);

    // WinHTTP has no pacing of its own: the reader waits after each piece as long as the limit asks, in
    // short steps so that a stop is still seen at once. The exchange's buffer filling up holds the
    // connection back in turn.
    void pace (juce::int64 bytes)
    {
        const auto limit =
            options.maxBytesPerSecond != nullptr ? options.maxBytesPerSecond() : (juce::int64) 0;
        auto waitMs = throttle.waitAfter (bytes, limit, juce::Time::getMillisecondCounterHiRes());

        while (waitMs > 0 && ! stopRequested())
        {
            const auto step = juce::jmin (waitMs, pollMs);
            juce::Thread::sleep (step);
            waitMs -= step;
        }
    }

    winhttp::ExchangeRequest exchangeRequest() const
    {
        // A trusted test certificate has no per-request equivalent in WinHTTP: the system's store decides,
        // so on Windows the tests speak plain http on loopback.
        winhttp::ExchangeRequest what;
        what.url = options.url;
        what.headers = options.headers;
        what.connectionTimeoutMs = options.connectionTimeoutMs;
        what.silenceTimeoutMs = juce::jmax (1, options.stallSeconds) * 1000;
        what.redirectsToFollow = juce::jmax (0, options.maxRedirects);
        return what;
    }

    // Cancels the exchange when the caller asked to stop, the server has been silent too long, or a time
    // limit ran out; true when the wait must end.
    bool giveUpIfNeeded()
    {
        if (stopRequested())
        {
            stopped = true;
            exchange->cancel ("stopped");
            return true;
        }

        const auto silentMs = exchange->silentForMs();

        if (silentMs >= (juce::uint32) (juce::jmax (1, options.stallSeconds) * 1000))
        {
            exchange->cancel ("no data for " + juce::String (options.stallSeconds) + " s");
            return true;
        }

        if (const auto limit = timeLimitPassed(); limit.isNotEmpty())
        {
            exchange->cancel (limit);
            return true;
        }

        return false;
    }

    // WinHTTP has no overall or minimum-speed limit of its own (its timeouts are per call), so both are
    // kept here, as libcurl keeps them: the body's bytes are counted over windows of stallSeconds.
    juce::String timeLimitPassed()
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (options.totalTimeoutMs > 0 && now - startedMs >= (juce::uint32) options.totalTimeoutMs)
            return tooLongText (options);

        const auto windowMs = (juce::uint32) (juce::jmax (1, options.stallSeconds) * 1000);

        if (options.minimumBytesPerSecond <= 1 || now - windowStartMs < windowMs)
            return {};

        const auto received = exchange->bodyBytesReceived();
        const auto needed =
            (juce::int64) options.minimumBytesPerSecond * juce::jmax (1, options.stallSeconds);

        if (received - windowStartBytes < needed)
            return tooSlowText (options);

        windowStartMs = now;
        windowStartBytes = received;
        return {};
    }

    Options options;
    std::optional<winhttp::Exchange> exchange;
    winhttp::ExchangeHead head;
    bool opened = false, stopped = false, refused = false;
    juce::uint32 startedMs = 0, windowStartMs = 0;
    juce::int64 windowStartBytes = 0;
    ReceiveThrottle throttle;
};

HttpDownloadStream::HttpDownloadStream (Options options)
    : impl (std::make_unique<Impl> (std::move (options)))
{
}

HttpDownloadStream::~HttpDownloadStream() = default;

bool HttpDownloadStream::open()
{
    jassert (! impl->opened);
    impl->opened = true;
    impl->startedMs = impl->windowStartMs = juce::Time::getMillisecondCounter();
    impl->exchange.emplace (impl->exchangeRequest());
    auto& exchange = *impl->exchange;

    for (;;)
    {
        const auto seen = exchange.generation();

        if (exchange.headArrived() || exchange.failed())
            break;

        if (impl->giveUpIfNeeded())
            return false;

        exchange.waitPast (seen, pollMs);
    }

    impl->refused = exchange.redirectRefused();

    if (! exchange.headArrived() || impl->refused)
        return false;

    impl->head = exchange.head();
    return impl->head.status > 0;
}

bool HttpDownloadStream::wasStopped() const
{
    return impl->stopped;
}

int HttpDownloadStream::statusCode() const
{
    return impl->refused ? 0 : impl->head.status;
}

juce::int64 HttpDownloadStream::contentLength() const
{
    return impl->head.contentLength;
}

juce::String HttpDownloadStream::header (const juce::String& name) const
{
    return juce::String (impl->head.header (name.toLowerCase().toStdString()));
}

juce::int64 HttpDownloadStream::Impl::readUnpaced (char* destination, juce::int64 maxBytes)
{
    auto& s = *this;

    if (s.head.status <= 0 || s.refused || s.stopped || ! s.exchange.has_value())
        return -1;

    if (maxBytes <= 0)
        return 0;

    auto& exchange = *s.exchange;

    // Checked on every read too: a reader fed at once on each call never waits below, yet a transfer
    // trickling just fast enough to feed it must still meet the limits.
    if (! exchange.ended() && ! exchange.failed() && s.giveUpIfNeeded())
        return -1;

    juce::int64 filled = 0;
    // On a slow connection a whole buffer can take long; what has arrived is handed over after a moment so
    // that progress and a stop are seen.
    const auto giveBackAt = juce::Time::getMillisecondCounter() + partialReadMs;

    for (;;)
    {
        const auto seen = exchange.generation();
        const auto got = exchange.take (destination + filled, (size_t) (maxBytes - filled));

        filled += (juce::int64) got;

        if (filled >= maxBytes || (filled > 0 && juce::Time::getMillisecondCounter() >= giveBackAt))
            return filled;

        if (exchange.ended() || exchange.failed())
        {
            // Bytes that came in just before the end belong to this read.
            filled += (juce::int64) exchange.take (destination + filled, (size_t) (maxBytes - filled));

            if (filled > 0)
                return filled;

            return exchange.ended() ? 0 : -1;
        }

        if (s.giveUpIfNeeded())
            return filled > 0 ? filled : -1;

        exchange.waitPast (seen, pollMs);
    }
}

juce::int64 HttpDownloadStream::read (char* destination, juce::int64 maxBytes)
{
    const auto got = impl->readUnpaced (destination, maxBytes);

    if (got > 0)
        impl->pace (got);

    return got;
}

bool HttpDownloadStream::redirectRefused() const
{
    // A redirect answer that is the final one was not followed: too many hops, or none allowed.
    const auto status = impl->head.status;
    return impl->refused ||
           (status >= 300 && status < 400 && status != 304 && ! impl->head.header ("location").empty());
}

juce::String HttpDownloadStream::failureText() const
{
    if (impl->stopped)
        return "stopped";

    return impl->exchange.has_value() ? impl->exchange->failureText() : juce::String();
}
} // namespace hub
