#include "service/BackgroundWork.h"
#include "service/WinHttpExchange.h"

#include "platform/windows/WindowsApi.h"
#include <winhttp.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace hub::winhttp
{
namespace
{
// The size of one read: as large as the readers' own pieces.
constexpr DWORD readPieceBytes = 64 * 1024;

// How far the worker reads ahead of a slow reader before it waits; the server then sees TCP back-pressure.
constexpr size_t readAheadLimitBytes = 1024 * 1024;

struct HandleCloser
{
    void operator() (void* handle) const { WinHttpCloseHandle (handle); }
};

using Handle = std::unique_ptr<void, HandleCloser>;

struct Target
{
    bool secure = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring pathAndQuery;
};

// Splits an address with WinHTTP's own parser, so that the host, port and path are what WinHTTP itself
// would make of it; anything but http and https is refused here.
bool crack (const juce::String& url, Target& target)
{
    const std::wstring address (url.trim().toWideCharPointer());
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof (parts);
    parts.dwSchemeLength = (DWORD) -1;
    parts.dwHostNameLength = (DWORD) -1;
    parts.dwUrlPathLength = (DWORD) -1;
    parts.dwExtraInfoLength = (DWORD) -1;

    if (! WinHttpCrackUrl (address.c_str(), (DWORD) address.size(), 0, &parts))
        return false;

    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
        return false;

    if (parts.dwHostNameLength == 0)
        return false;

    target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    target.host.assign (parts.lpszHostName, parts.dwHostNameLength);
    target.port = parts.nPort;
    target.pathAndQuery.assign (parts.lpszUrlPath, parts.dwUrlPathLength);
    target.pathAndQuery.append (parts.lpszExtraInfo, parts.dwExtraInfoLength);

    // The fragment belongs to the reader of the page, never to the request.
    if (const auto hash = target.pathAndQuery.find (L'#'); hash != std::wstring::npos)
        target.pathAndQuery.erase (hash);

    if (target.pathAndQuery.empty())
        target.pathAndQuery = L"/";

    return true;
}

juce::String errorText (DWORD code)
{
    switch (code)
    {
        case ERROR_WINHTTP_TIMEOUT:
            return "timed out";
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            return "could not resolve the host name";
        case ERROR_WINHTTP_CANNOT_CONNECT:
            return "could not connect";
        case ERROR_WINHTTP_CONNECTION_ERROR:
            return "the connection was reset";
        case ERROR_WINHTTP_SECURE_FAILURE:
            return "the secure connection failed";
        case ERROR_WINHTTP_REDIRECT_FAILED:
            return "a redirect could not be followed";
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
            return "the server's answer was not HTTP";
        case ERROR_WINHTTP_OPERATION_CANCELLED:
            return "cancelled";
        default:
            return "WinHTTP error " + juce::String ((int) code);
    }
}

juce::String queryHeaderBlock (HINTERNET request, DWORD which)
{
    DWORD bytes = 0;
    WinHttpQueryHeaders (request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &bytes,
                         WINHTTP_NO_HEADER_INDEX);

    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0)
        return {};

    std::vector<wchar_t> text (bytes / sizeof (wchar_t) + 1, 0);

    if (! WinHttpQueryHeaders (request, which, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &bytes,
                               WINHTTP_NO_HEADER_INDEX))
        return {};

    return juce::String (text.data(), bytes / sizeof (wchar_t));
}

bool setNumber (HINTERNET handle, DWORD option, DWORD value)
{
    return WinHttpSetOption (handle, option, &value, sizeof (value)) != FALSE;
}

std::wstring sendableHeaders (const juce::StringArray& headers)
{
    juce::StringArray lines;

    for (const auto& header : headers)
        if (isSendableHeader (header))
            lines.add (header);

    return std::wstring (lines.joinIntoString ("\r\n").toWideCharPointer());
}

std::wstring userAgent()
{
    return std::wstring (juce::String ("OmbrixHub/" HUB_APPLICATION_VERSION).toWideCharPointer());
}

// A session of its own for each exchange: nothing (cookies, credentials, connections) carries over.
Handle openSession()
{
    // The user's own proxy settings where Windows can follow them (8.1 and later), else WinHTTP's.
    Handle session (WinHttpOpen (userAgent().c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));

    if (session == nullptr)
        session.reset (WinHttpOpen (userAgent().c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));

    if (session == nullptr)
        return session;

    // Older Windows leave TLS 1.2 off unless asked; TLS 1.3 is taken where the system knows it.
    if (! setNumber (session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS,
                     WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3))
        setNumber (session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2);

    return session;
}
} // namespace

struct Exchange::State
{
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    juce::uint32 generation = 0;
    juce::uint32 startMs = juce::Time::getMillisecondCounter();

    HINTERNET request = nullptr; ///< owned here once adopted; closed exactly once, by cancel() or finish
    bool onHttps = false;        ///< the scheme of the hop in progress, as redirects move it
    bool cancelled = false, headArrived = false, ended = false, failed = false, redirectRefused = false;
    juce::String failure;
    ExchangeHead head;
    std::vector<char> buffer;
    size_t bufferOffset = 0;
    juce::int64 received = 0;
    juce::uint32 lastArrivalMs = 0;
    int connectMs = 0, firstByteMs = 0, lastByteMs = 0;

    juce::uint32 sinceStart() const { return juce::Time::getMillisecondCounter() - startMs; }

    void touch()
    {
        ++generation;
        changed.notify_all();
    }

    void closeRequest()
    {
        if (request != nullptr)
            WinHttpCloseHandle (std::exchange (request, nullptr));
    }

    // Takes the request handle over, unless the exchange was cancelled while it was being opened.
    bool adopt (HINTERNET handle)
    {
        std::lock_guard<std::mutex> guard (lock);

        if (cancelled)
        {
            WinHttpCloseHandle (handle);
            return false;
        }

        request = handle;
        return true;
    }

    void fail (const juce::String& why, bool refused = false)
    {
        std::lock_guard<std::mutex> guard (lock);

        if (! failed && ! ended)
        {
            failed = true;
            failure = why;
            redirectRefused = redirectRefused || refused;
            lastByteMs = (int) sinceStart();
        }

        closeRequest();
        touch();
    }

    void cancel (const juce::String& why)
    {
        std::lock_guard<std::mutex> guard (lock);

        if (ended || failed)
            return;

        cancelled = true;
        failed = true;
        failure = why;
        lastByteMs = (int) sinceStart();
        // Closing the handle is how WinHTTP is told to give up a call that is blocked on it.
        closeRequest();
        touch();
    }

    // Ends the exchange before WinHTTP follows a redirect to newUrl (absolute) that it must not.
    void checkRedirectTo (const juce::String& newUrl)
    {
        std::lock_guard<std::mutex> guard (lock);

        if (! isRefusedRedirect (onHttps, newUrl))
        {
            onHttps = newUrl.trim().startsWithIgnoreCase ("https:");
            return;
        }

        if (! failed && ! ended)
        {
            failed = true;
            redirectRefused = true;
            failure =
                "a redirect to " + newUrl.upToFirstOccurrenceOf (":", false, false) + " was not followed";
            lastByteMs = (int) sinceStart();
        }

        closeRequest();
        touch();
    }

    void markSent()
    {
        std::lock_guard<std::mutex> guard (lock);
        connectMs = (int) sinceStart();
    }

    void arriveHead (ExchangeHead newHead, bool refused)
    {
        std::lock_guard<std::mutex> guard (lock);
        head = std::move (newHead);
        headArrived = true;
        redirectRefused = refused;
        firstByteMs = (int) sinceStart();
        lastArrivalMs = (juce::uint32) firstByteMs;
        touch();
    }

    // Waits while the reader is far behind; false once the exchange was cancelled.
    bool waitForRoom()
    {
        std::unique_lock<std::mutex> guard (lock);
        changed.wait (guard,
                      [this] { return cancelled || buffer.size() - bufferOffset < readAheadLimitBytes; });
        return ! cancelled;
    }

    void append (const char* data, size_t size)
    {
        std::lock_guard<std::mutex> guard (lock);

        if (bufferOffset > 0 && bufferOffset >= buffer.size() / 2)
        {
            buffer.erase (buffer.begin(), buffer.begin() + (std::ptrdiff_t) bufferOffset);
            bufferOffset = 0;
        }

        buffer.insert (buffer.end(), data, data + size);
        received += (juce::int64) size;
        lastArrivalMs = sinceStart();
        touch();
    }

    void finish (const juce::String& method)
    {
        std::lock_guard<std::mutex> guard (lock);

        if (failed)
            return;

        lastByteMs = (int) sinceStart();
        closeRequest();

        // A connection closed before the declared length is a broken body, not a short file.
        if (head.contentLength >= 0 && received < head.contentLength &&
            ! answerHasNoBody (method, head.status))
        {
            failed = true;
            failure = "the body ended after " + juce::String (received) + " of " +
                      juce::String (head.contentLength) + " bytes";
        }
        else
        {
            ended = true;
        }

        touch();
    }
};

namespace
{
using State = Exchange::State;

// WinHTTP tells of each redirect before it follows it. Its own policy keeps https on https, but not every
// WinHTTP refuses other schemes, so each new address is checked here too; closing the handle is the
// documented way to refuse.
void CALLBACK onStatus (HINTERNET, DWORD_PTR context, DWORD status, void* information, DWORD)
{
    if (status != WINHTTP_CALLBACK_STATUS_REDIRECT || context == 0 || information == nullptr)
        return;

    reinterpret_cast<State*> (context)->checkRedirectTo (
        juce::String (static_cast<const wchar_t*> (information)));
}

void configure (HINTERNET request, const ExchangeRequest& what, State& state)
{
    // WinHTTP's receive time-out does not cover the wait for the status line everywhere.
    setNumber (request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT,
               (DWORD) juce::jmax (1, what.silenceTimeoutMs));

    // Each request stands alone: no cookies are kept or sent behind the caller's back, and its connection
    // ends with it. Every exchange has a session of its own, so Windows would close the connection with
    // the session anyway; but some WinHTTP implementations (Wine's) keep one pool for the whole process and
    // hand a later exchange a kept-alive connection the server may already be closing, on which the answer
    // never comes.
    setNumber (request, WINHTTP_OPTION_DISABLE_FEATURE, WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_KEEP_ALIVE);

    if (what.redirectsToFollow <= 0)
    {
        setNumber (request, WINHTTP_OPTION_REDIRECT_POLICY, WINHTTP_OPTION_REDIRECT_POLICY_NEVER);
        return;
    }

    // WinHTTP itself keeps a chain that reached https on https; a plain start may go on to https.
    setNumber (request, WINHTTP_OPTION_REDIRECT_POLICY,
               WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP);
    setNumber (request, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, (DWORD) what.redirectsToFollow);

    auto context = reinterpret_cast<DWORD_PTR> (&state);
    WinHttpSetOption (request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof (context));
    WinHttpSetStatusCallback (request, onStatus, WINHTTP_CALLBACK_FLAG_REDIRECT, 0);
}

// The address the final answer came from, after any redirects WinHTTP followed.
bool finalAddressIsSecure (HINTERNET request, bool startedSecure)
{
    DWORD bytes = 0;
    WinHttpQueryOption (request, WINHTTP_OPTION_URL, nullptr, &bytes);

    if (bytes == 0)
        return startedSecure;

    std::vector<wchar_t> text (bytes / sizeof (wchar_t) + 1, 0);

    if (! WinHttpQueryOption (request, WINHTTP_OPTION_URL, text.data(), &bytes))
        return startedSecure;

    return juce::String (text.data()).startsWithIgnoreCase ("https:");
}

ExchangeHead readHead (HINTERNET request)
{
    auto head = parseHead (queryHeaderBlock (request, WINHTTP_QUERY_RAW_HEADERS_CRLF));

    DWORD status = 0, size = sizeof (status);

    if (WinHttpQueryHeaders (request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        head.status = (int) status;

    const auto sent =
        queryHeaderBlock (request, WINHTTP_QUERY_RAW_HEADERS_CRLF | WINHTTP_QUERY_FLAG_REQUEST_HEADERS);
    head.headerBytes += (juce::int64) sent.getNumBytesAsUTF8();
    return head;
}

void readBody (State& state, HINTERNET request, const juce::String& method)
{
    std::vector<char> piece (readPieceBytes);

    for (;;)
    {
        if (! state.waitForRoom())
            return;

        // Asking what is available first makes the read return what a trickling server has sent so far
        // instead of waiting for a whole piece.
        DWORD available = 0;

        if (! WinHttpQueryDataAvailable (request, &available))
            return state.fail (errorText (GetLastError()));

        if (available == 0)
            break;

        DWORD got = 0;

        if (! WinHttpReadData (request, piece.data(), juce::jmin (available, readPieceBytes), &got))
            return state.fail (errorText (GetLastError()));

        if (got == 0)
            break;

        state.append (piece.data(), got);
    }

    state.finish (method);
}

void run (std::shared_ptr<State> shared, ExchangeRequest what, Target target)
{
    auto& state = *shared;
    state.onHttps = target.secure;
    Handle session (openSession());

    if (session == nullptr)
        return state.fail (errorText (GetLastError()));

    const auto connectMs = juce::jmax (1, what.connectionTimeoutMs);
    const auto silenceMs = juce::jmax (1, what.silenceTimeoutMs);
    WinHttpSetTimeouts (session.get(), connectMs, connectMs, silenceMs, silenceMs);

    Handle connection (WinHttpConnect (session.get(), target.host.c_str(), target.port, 0));

    if (connection == nullptr)
        return state.fail (errorText (GetLastError()));

    const std::wstring verb (what.method.toWideCharPointer());
    auto* request = WinHttpOpenRequest (connection.get(), verb.c_str(), target.pathAndQuery.c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        target.secure ? WINHTTP_FLAG_SECURE : 0);

    if (request == nullptr)
        return state.fail (errorText (GetLastError()));

    if (! state.adopt (request))
        return;

    configure (request, what, state);

    const auto headers = sendableHeaders (what.headers);

    if (! headers.empty())
        WinHttpAddRequestHeaders (request, headers.c_str(), (DWORD) headers.size(),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);

    const auto hasBody = what.method != "GET";
    auto* body = hasBody && ! what.body.empty() ? (void*) what.body.data() : WINHTTP_NO_REQUEST_DATA;
    const auto bodyBytes = hasBody ? (DWORD) what.body.size() : 0;

    if (! WinHttpSendRequest (request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, body, bodyBytes, bodyBytes, 0))
        return state.fail (errorText (GetLastError()));

    state.markSent();

    if (! WinHttpReceiveResponse (request, nullptr))
    {
        const auto code = GetLastError();
        // Some WinHTTP versions fail the exchange instead of handing back the redirect they would not follow.
        return state.fail (errorText (code), code == ERROR_WINHTTP_REDIRECT_FAILED && target.secure);
    }

    auto head = readHead (request);
    const auto location = juce::String (head.header ("location"));
    const auto isRedirect = head.status >= 300 && head.status < 400 && head.status != 304;
    const auto refused = what.redirectsToFollow > 0 && isRedirect && location.isNotEmpty() &&
                         isRefusedRedirect (finalAddressIsSecure (request, target.secure), location);

    if (refused)
    {
        state.arriveHead (std::move (head), true);
        return state.fail ("a redirect to " + location.upToFirstOccurrenceOf (":", false, false) +
                               " was not followed",
                           true);
    }

    state.arriveHead (std::move (head), false);
    readBody (state, request, what.method);
}
} // namespace

void drain (Exchange& exchange, int totalTimeoutMs, const std::function<bool (const char*, size_t)>& sink)
{
    // Slices short enough that a shutdown or the deadline is noticed within a tenth of a second.
    constexpr int sliceMs = 100;
    const auto started = juce::Time::getMillisecondCounter();
    std::vector<char> piece (readPieceBytes);

    for (;;)
    {
        const auto seen = exchange.generation();

        while (const auto got = exchange.take (piece.data(), piece.size()))
        {
            if (! sink (piece.data(), got))
                return exchange.cancel ("the receiver refused the body");
        }

        if (exchange.ended() || exchange.failed())
        {
            // What arrived just before the end is still the receiver's.
            while (const auto got = exchange.take (piece.data(), piece.size()))
                if (! sink (piece.data(), got))
                    return;

            return;
        }

        const auto elapsed = (int) (juce::Time::getMillisecondCounter() - started);

        if (totalTimeoutMs > 0 && elapsed >= totalTimeoutMs)
            return exchange.cancel ("the exchange ran past " + juce::String (totalTimeoutMs) + " ms");

        if (BackgroundWork::shuttingDown())
            return exchange.cancel ("shutting down");

        const auto left = totalTimeoutMs > 0 ? totalTimeoutMs - elapsed : sliceMs;
        exchange.waitPast (seen, juce::jmin (sliceMs, left));
    }
}

bool answerHasNoBody (const juce::String& method, int status)
{
    return method == "HEAD" || (status >= 100 && status < 200) || status == 204 || status == 304;
}

bool isSendableHeader (const juce::String& header)
{
    return ! header.containsAnyOf ("\r\n") && header.indexOfChar (':') > 0;
}

bool isRefusedRedirect (bool fromHttps, const juce::String& location)
{
    const auto trimmed = location.trim();
    const auto colon = trimmed.indexOfChar (':');
    const auto scheme = trimmed.substring (0, juce::jmax (0, colon)).toLowerCase();

    // Without a scheme (a letter, then letters, digits, "+", "-" or ".") before the first colon the address
    // is relative, so it stays on the scheme it came from.
    if (colon <= 0 || ! juce::CharacterFunctions::isLetter (scheme[0]) ||
        ! scheme.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789+-."))
        return false;

    if (scheme == "https")
        return false;

    return scheme != "http" || fromHttps;
}

ExchangeHead parseHead (const juce::String& rawHeaders)
{
    ExchangeHead head;
    head.headerBytes = (juce::int64) rawHeaders.getNumBytesAsUTF8();

    auto lines = juce::StringArray::fromLines (rawHeaders);

    for (int i = 1; i < lines.size(); ++i)
    {
        const auto colon = lines[i].indexOfChar (':');

        if (colon <= 0)
            continue;

        const auto name = lines[i].substring (0, colon).trim().toLowerCase();
        head.headers[name.toStdString()] = lines[i].substring (colon + 1).trim().toStdString();
    }

    if (! lines.isEmpty())
        head.status = lines[0].fromFirstOccurrenceOf (" ", false, false).getIntValue();

    const auto declared = juce::String (head.header ("content-length")).trim();
    const auto chunked = juce::String (head.header ("transfer-encoding")).containsIgnoreCase ("chunked");

    if (! chunked && declared.isNotEmpty() && declared.containsOnly ("0123456789"))
        head.contentLength = declared.getLargeIntValue();

    return head;
}

Exchange::Exchange (ExchangeRequest request)
    : state (std::make_shared<State>())
{
    Target target;

    if (! crack (request.url, target))
    {
        state->fail ("not an http or https address");
        return;
    }

    // The worker shares only the state: once cancelled, it may finish its last WinHTTP call after the
    // owner is gone.
    std::thread (run, state, std::move (request), std::move (target)).detach();
}

Exchange::~Exchange()
{
    state->cancel ("abandoned");
}

juce::uint32 Exchange::generation() const
{
    std::lock_guard<std::mutex> guard (state->lock);
    return state->generation;
}

void Exchange::waitPast (juce::uint32 seen, int maxWaitMs) const
{
    std::unique_lock<std::mutex> guard (state->lock);
    state->changed.wait_for (guard, std::chrono::milliseconds (juce::jmax (0, maxWaitMs)),
                             [this, seen] { return state->generation != seen; });
}

bool Exchange::headArrived() const
{
    std::lock_guard<std::mutex> guard (state->lock);
    return state->headArrived;
}

bool Exchange::ended() const
{
    std::lock_guard<std::mutex> guard (state->lock);
    return state->ended;
}

bool Exchange::failed() const
{
    std::lock_guard<std::mutex> guard (state->lock);
    return state->failed;
}

ExchangeHead Exchange::head() const
{
    std::lock_guard<std::mutex> guard (state->lock);
    return state->head;
}

size_t Exchange::take (char* destination, size_t maxBytes)
{
    std::lock_guard<std::mutex> guard (state->lock);
    auto& s = *state;
    const auto count = juce::jmin (maxBytes, s.buffer.size() - s.bufferOffset);

    if (count > 0)
    {
        std::memcpy (destination, s.buffer.data() + s.bufferOffset, count);
        s.bufferOffset += count;
        s.lastArrivalMs = s.sinceStart();
        // The worker may be waiting for room.
        s.changed.notify_all();
    }

    return count;
}

juce::int64 Exchange::bodyBytesReceived() const
{
    std::lock_guard<std::mutex> guard (state->lock);
    return state->received;
}

juce::uint32 Exchange::silentForMs() const
{
    std::lock_guard<std::mutex> guard (state->lock);
    return state->sinceStart() - state->lastArrivalMs;
}

int Exchange::connectMs() const
{
    std::lock_guard<std::mutex> guard (state->lock);
    return state->connectMs;
}

int Exchange::firstByteMs() const
{
    std::lock_guard<std::mutex> guard (state->lock);
    return state->firstByteMs;
}

int Exchange::lastByteMs() const
{
    std::lock_guard<std::mutex> guard (state->lock);
    return state->lastByteMs;
}

void Exchange::cancel (const juce::String& why)
{
    state->cancel (why);
}

bool Exchange::redirectRefused() const
{
    std::lock_guard<std::mutex> guard (state->lock);
    return state->redirectRefused;
}

juce::String Exchange::failureText() const
{
    std::lock_guard<std::mutex> guard (state->lock);
    return state->failed ? state->failure : juce::String();
}
} // namespace hub::winhttp
