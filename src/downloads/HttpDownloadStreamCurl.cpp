#include "downloads/HttpDownloadStream.h"

#include "service/CurlEasySetup.h"

#include <curl/curl.h>

#include <cstring>
#include <string>
#include <vector>

namespace hub
{
namespace
{
// The size of curl's receive buffer: as large as the reader's pieces, so a piece is mostly filled by one
// callback while the bytes are still in the processor's cache.
constexpr long receiveBufferBytes = 64 * 1024;
constexpr int pollMs = 100;
constexpr int partialReadMs = 250;
} // namespace

struct HttpDownloadStream::Impl
{
    explicit Impl (Options o)
        : options (std::move (o))
    {
    }

    ~Impl()
    {
        if (multi != nullptr && easy != nullptr)
            curl_multi_remove_handle (multi, easy);

        if (easy != nullptr)
            curl_easy_cleanup (easy);

        if (multi != nullptr)
            curl_multi_cleanup (multi);

        curl_slist_free_all (headerList);
    }

    static size_t onHeader (char* data, size_t size, size_t count, void* self)
    {
        auto& impl = *static_cast<Impl*> (self);
        const auto bytes = size * count;
        const auto line = juce::String::fromUTF8 (data, (int) bytes).trimEnd();

        // Every answer of a redirect chain starts with its own status line; only the last one's headers
        // count.
        if (line.startsWith ("HTTP/"))
            impl.headers.clear();
        else if (const auto colon = line.indexOfChar (':'); colon > 0)
            impl.headers.set (line.substring (0, colon).trim(), line.substring (colon + 1).trim());

        return bytes;
    }

    static size_t onBody (char* data, size_t size, size_t count, void* self)
    {
        auto& impl = *static_cast<Impl*> (self);
        const auto bytes = size * count;
        impl.bodyStarted = true;

        const auto room = impl.destination != nullptr ? (size_t) (impl.wanted - impl.filled) : 0;

        // Nobody to take the bytes yet: curl keeps them until the next read unpauses the transfer.
        if (room == 0)
        {
            impl.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }

        const auto direct = std::min (room, bytes);
        std::memcpy (impl.destination + impl.filled, data, direct);
        impl.filled += (juce::int64) direct;
        impl.held.insert (impl.held.end(), data + direct, data + bytes);
        return bytes;
    }

    bool setUp()
    {
        easy = curl_easy_init();
        multi = curl_multi_init();

        if (easy == nullptr || multi == nullptr)
            return false;

        headerList = curlsetup::appendHeaders (headerList, options.headers);
        const auto secureStart = options.url.trimStart().startsWithIgnoreCase ("https:");

        curlsetup::EasyOptions common;
        common.url = options.url.toStdString();
        common.headers = headerList;
        // Once on https, a redirect may not drop the transfer to plain http.
        common.redirectProtocols = secureStart ? "https" : "http,https";
        common.redirectsToFollow = options.maxRedirects;
        common.connectionTimeoutMs = options.connectionTimeoutMs;
        common.lowSpeedLimit = (long) juce::jmax (1, options.minimumBytesPerSecond);
        common.lowSpeedSeconds = (long) juce::jmax (1, options.stallSeconds);
        common.totalTimeoutMs = options.totalTimeoutMs;
        curlsetup::applyCommonOptions (easy, common);

        curl_easy_setopt (easy, CURLOPT_BUFFERSIZE, receiveBufferBytes);

        if (options.trustedCertificate != juce::File())
        {
            caPath = options.trustedCertificate.getFullPathName().toStdString();
            curl_easy_setopt (easy, CURLOPT_CAINFO, caPath.c_str());
        }

        curl_easy_setopt (easy, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt (easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt (easy, CURLOPT_WRITEDATA, this);
        applySpeedLimit();

        return curl_multi_add_handle (multi, easy) == CURLM_OK;
    }

    bool stopRequested() const { return options.shouldStop != nullptr && options.shouldStop(); }

    // libcurl paces the receiving itself; it reads the limit as it goes, so a change reaches a transfer
    // under way.
    void applySpeedLimit()
    {
        const auto limit = options.maxBytesPerSecond != nullptr
                               ? juce::jmax ((juce::int64) 0, options.maxBytesPerSecond())
                               : (juce::int64) 0;

        if (limit != appliedLimit)
        {
            appliedLimit = limit;
            curl_easy_setopt (easy, CURLOPT_MAX_RECV_SPEED_LARGE, (curl_off_t) limit);
        }
    }

    /** Which of the time limits ended the transfer, in the words both systems use; empty when curl timed
        out for another reason (no connection in time) or only for silence, which curl's own text says. */
    juce::String timeLimitText() const
    {
        curl_off_t totalUs = 0, connectUs = 0;
        curl_easy_getinfo (easy, CURLINFO_TOTAL_TIME_T, &totalUs);
        curl_easy_getinfo (easy, CURLINFO_CONNECT_TIME_T, &connectUs);

        // curl's clock and ours tick apart by a little; a few milliseconds short still is the limit.
        if (options.totalTimeoutMs > 0 && totalUs / 1000 + 50 >= options.totalTimeoutMs)
            return tooLongText (options);

        if (options.minimumBytesPerSecond > 1 && connectUs > 0)
            return tooSlowText (options);

        return {};
    }

    // Drives the transfer until `enough` holds, the transfer ends or a stop is requested.
    template <typename Condition>
    void pump (Condition enough)
    {
        while (! enough() && ! done)
        {
            if (stopRequested())
            {
                stopped = true;
                return;
            }

            int running = 0;

            if (curl_multi_perform (multi, &running) != CURLM_OK)
            {
                done = true;
                result = CURLE_FAILED_INIT;
                return;
            }

            int queued = 0;

            while (auto* message = curl_multi_info_read (multi, &queued))
            {
                if (message->msg == CURLMSG_DONE)
                {
                    done = true;
                    result = message->data.result;
                }
            }

            if (enough() || done)
                return;

            curl_multi_poll (multi, nullptr, 0, pollMs, nullptr);
        }
    }

    Options options;
    std::string caPath;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headerList = nullptr;
    juce::StringPairArray headers{false};

    bool opened = false, bodyStarted = false, paused = false, done = false, stopped = false;
    CURLcode result = CURLE_OK;
    int status = 0;
    juce::int64 length = -1;
    juce::int64 appliedLimit = 0;

    char* destination = nullptr;
    juce::int64 wanted = 0, filled = 0;
    std::vector<char> held; ///< bytes of the last piece that did not fit the reader's buffer
    size_t heldOffset = 0;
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

    if (! impl->setUp())
        return false;

    impl->pump ([this] { return impl->bodyStarted; });

    if (impl->stopped)
        return false;

    long code = 0;
    curl_easy_getinfo (impl->easy, CURLINFO_RESPONSE_CODE, &code);
    curl_off_t declared = -1;
    curl_easy_getinfo (impl->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);

    impl->status = (int) code;
    impl->length = declared >= 0 ? (juce::int64) declared : -1;
    return impl->status > 0;
}

bool HttpDownloadStream::wasStopped() const
{
    return impl->stopped;
}

int HttpDownloadStream::statusCode() const
{
    return impl->status;
}

juce::int64 HttpDownloadStream::contentLength() const
{
    return impl->length;
}

juce::String HttpDownloadStream::header (const juce::String& name) const
{
    return impl->headers.getValue (name, {});
}

juce::int64 HttpDownloadStream::read (char* destination, juce::int64 maxBytes)
{
    auto& s = *impl;

    if (s.status <= 0 || s.stopped || maxBytes <= 0)
        return s.status <= 0 || s.stopped ? -1 : 0;

    s.applySpeedLimit();
    s.destination = destination;
    s.wanted = maxBytes;
    s.filled = 0;

    if (s.heldOffset < s.held.size())
    {
        const auto take = std::min ((size_t) maxBytes, s.held.size() - s.heldOffset);
        std::memcpy (destination, s.held.data() + s.heldOffset, take);
        s.filled = (juce::int64) take;
        s.heldOffset += take;
    }

    if (s.heldOffset >= s.held.size())
    {
        s.held.clear();
        s.heldOffset = 0;
    }

    if (s.paused && s.filled < s.wanted)
    {
        // Unpausing hands over the piece curl kept back, through onBody, right away.
        s.paused = false;
        curl_easy_pause (s.easy, CURLPAUSE_CONT);
    }

    // On a slow connection a whole buffer can take long; what has arrived is handed over after a moment
    // so that progress and a stop are seen.
    const auto giveBackAt = juce::Time::getMillisecondCounter() + (juce::uint32) partialReadMs;
    s.pump (
        [&s, giveBackAt]
        {
            return s.filled >= s.wanted || s.paused ||
                   (s.filled > 0 && juce::Time::getMillisecondCounter() >= giveBackAt);
        });

    const auto got = s.filled;
    s.destination = nullptr;
    s.wanted = s.filled = 0;

    if (got > 0)
        return got;

    if (s.stopped || (s.done && s.result != CURLE_OK))
        return -1;

    return 0;
}

bool HttpDownloadStream::redirectRefused() const
{
    // Only http and https are ever asked for, so an unsupported protocol can only come from a redirect; a
    // redirect answer that is the final one was not followed because its scheme is not allowed.
    return impl->result == CURLE_UNSUPPORTED_PROTOCOL ||
           (impl->status >= 300 && impl->status < 400 && impl->status != 304 &&
            impl->headers.getValue ("location", {}).isNotEmpty());
}

juce::String HttpDownloadStream::failureText() const
{
    if (impl->stopped)
        return "stopped";

    if (impl->result == CURLE_OPERATION_TIMEDOUT)
        if (const auto limit = impl->timeLimitText(); limit.isNotEmpty())
            return limit;

    return impl->result != CURLE_OK ? juce::String (curl_easy_strerror (impl->result)) : juce::String();
}
} // namespace hub
