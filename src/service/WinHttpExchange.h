#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace hub::winhttp
{
/** What one exchange sends. */
struct ExchangeRequest
{
    juce::String url;
    juce::String method{"GET"};
    juce::StringArray headers; ///< "Name: value"; a line holding CR or LF is left out
    std::string body;          ///< sent with its length when the method is not GET
    int connectionTimeoutMs = 25000;
    int silenceTimeoutMs = 25000; ///< how long the server may send nothing before the exchange is given up
    int redirectsToFollow = 0;    ///< 0: a redirect answer is the final answer
};

/** The status line and headers of the final answer. */
struct ExchangeHead
{
    int status = 0;
    std::map<std::string, std::string> headers; ///< names lower-cased; a repeated header keeps its last value
    juce::int64 contentLength = -1;             ///< -1 when the answer declared none
    juce::int64 headerBytes = 0;                ///< the request's and the answer's header bytes

    std::string header (const std::string& lowerName) const
    {
        const auto found = headers.find (lowerName);
        return found == headers.end() ? std::string() : found->second;
    }
};

/** One HTTP exchange over WinHTTP, run in synchronous mode on a worker thread of its own so that the caller
    can keep its own time: it waits in short slices, looks at a stop flag or a deadline between them and
    cancels when it has to. Cancelling closes the request handle, which ends a blocked WinHTTP call; the
    worker keeps only shared state, so a cancelled exchange never holds its owner up.

    The body is buffered ahead of the reader up to a bounded amount. Each exchange has its own WinHTTP
    session: no cookie jar, cache or credentials are shared between requests.

    The owning thread calls every member; the worker only ever touches the shared state.
*/
class Exchange final
{
public:
    /** Starts the exchange at once. Only http and https addresses are spoken; any other fails. */
    explicit Exchange (ExchangeRequest request);

    /** Cancels the exchange when it is still running. */
    ~Exchange();

    /** A counter that moves whenever something arrives or the exchange ends; read it before looking at
        the state, then waitPast() it. */
    juce::uint32 generation() const;

    /** Waits until the generation moves past seen, or maxWaitMs pass. */
    void waitPast (juce::uint32 seen, int maxWaitMs) const;

    bool headArrived() const;
    bool ended() const;  ///< the whole body arrived
    bool failed() const; ///< the exchange stopped early: no answer, a broken or short body, or a cancel

    /** The final answer's head; meaningful once headArrived(). */
    ExchangeHead head() const;

    /** Moves up to maxBytes of the buffered body into destination; returns the count (0 when none is
        buffered). Never blocks. */
    size_t take (char* destination, size_t maxBytes);

    /** Body bytes received so far (taken or not). */
    juce::int64 bodyBytesReceived() const;

    /** Milliseconds since the last sign of progress: the start, the head, body bytes arriving or taken. A
       reader that fell behind is no reason to count the server silent. */
    juce::uint32 silentForMs() const;

    /** Milliseconds from the start: the request sent (connected), the head, the end of the exchange. */
    int connectMs() const;
    int firstByteMs() const;
    int lastByteMs() const;

    /** Ends the exchange; why becomes the failure text unless it had already ended. Thread-safe. */
    void cancel (const juce::String& why);

    /** True when the exchange failed because a redirect led from https to plain http, or to a scheme that
        is not spoken. */
    bool redirectRefused() const;

    /** What went wrong, for a log line; empty when nothing did. */
    juce::String failureText() const;

    struct State;

private:
    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (Exchange)
};

/** Hands the body to sink piece by piece until the exchange ends or fails. Gives up (cancels) once
    totalTimeoutMs pass from now (0 or less: no limit), when the application is shutting down, or when sink
    returns false. Blocks: call from a worker thread. */
void drain (Exchange& exchange, int totalTimeoutMs, const std::function<bool (const char*, size_t)>& sink);

/** True when an answer to this method with this status carries no body, whatever its Content-Length says. */
bool answerHasNoBody (const juce::String& method, int status);

/** True for a header line that may go out: one line, with a name. */
bool isSendableHeader (const juce::String& header);

/** True when a redirect answer at an https address pointing at location must not be followed: a scheme other
    than http or https, or plain http from https. A relative location keeps the scheme. */
bool isRefusedRedirect (bool fromHttps, const juce::String& location);

/** The head of an answer from its raw header block (status line first, lines split by CR LF). */
ExchangeHead parseHead (const juce::String& rawHeaders);
} // namespace hub::winhttp
