#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace hub
{
/** One GET of a file, read as a stream in the caller's own pieces (libcurl on Linux, WinHTTP on
    Windows, underneath).

    Only http and https are spoken; redirects are followed up to maxRedirects, and a transfer that began
    on https never follows a redirect to plain http. A connection that delivers less than
    minimumBytesPerSecond (by default: nothing) for stallSeconds is given up (the read then fails), so a
    stalled server cannot hang the reader; with totalTimeoutMs, so is a transfer not done within it. Small
    transfers (pictures) use both, so that a host trickling a few bytes a second cannot hold a worker for
    long. shouldStop is asked about ten times a second while waiting; once it says yes, open() and read()
    give up.

    Not thread-safe: one thread uses an instance from open() to destruction.
*/
class HttpDownloadStream final
{
public:
    struct Options
    {
        juce::String url;
        juce::StringArray headers; ///< extra request headers, "Name: value"; lines with CR or LF are left out
        int connectionTimeoutMs = 15000;
        int maxRedirects = 5;
        int stallSeconds = 15;
        int minimumBytesPerSecond = 1; ///< averaged over stallSeconds; 1: only silence is given up
        int totalTimeoutMs = 0;        ///< from open() to the end of the body; 0: no limit
        std::function<bool()> shouldStop;
        /** The most bytes per second the body may arrive at, asked again at every read so that a change
            applies to a transfer under way; 0 or less (or no function): no limit. */
        std::function<juce::int64()> maxBytesPerSecond;
        /** When set, a PEM certificate trusted besides the system's (tests). Linux only: WinHTTP trusts the
            system's store alone, so Windows tests speak plain http on loopback. */
        juce::File trustedCertificate;
    };

    explicit HttpDownloadStream (Options options);
    ~HttpDownloadStream();

    /** Sends the request and waits for the final answer's status line and headers. Returns false when no
        answer came (no connection, DNS or TLS failure, silence, a refused redirect) or the wait was
        stopped. */
    bool open();

    /** True when open() or read() gave up because shouldStop said so. */
    bool wasStopped() const;

    /** The final answer's HTTP status; 0 before open() or when none came. */
    int statusCode() const;

    /** The answer's declared body length; -1 when it declared none. */
    juce::int64 contentLength() const;

    /** A header of the final answer (name compared without regard to case); empty when absent. */
    juce::String header (const juce::String& name) const;

    /** Reads up to maxBytes of the body, waiting until that many arrived, the body ended, or some bytes
        arrived and a quarter of a second passed (so a slow connection still shows progress). Returns the
        count; 0 at the clean end of the body; -1 when the connection failed, stalled, was cut short of its
        declared length, or shouldStop said stop. */
    juce::int64 read (char* destination, juce::int64 maxBytes);

    /** True when open() failed because a redirect led to a scheme that may not be followed (https to http).
     */
    bool redirectRefused() const;

    /** What went wrong, for a log line; empty when nothing did. A transfer given up for its time limits
        says so in the same words on every system (tooSlowText, tooLongText). */
    juce::String failureText() const;

    /** "slower than 1024 bytes/s for 10 s" */
    static juce::String tooSlowText (const Options& options)
    {
        return "slower than " + juce::String (options.minimumBytesPerSecond) + " bytes/s for " +
               juce::String (juce::jmax (1, options.stallSeconds)) + " s";
    }

    /** "not done within 30 s" (milliseconds when the limit is not whole seconds) */
    static juce::String tooLongText (const Options& options)
    {
        const auto ms = options.totalTimeoutMs;
        return "not done within " +
               (ms % 1000 == 0 ? juce::String (ms / 1000) + " s" : juce::String (ms) + " ms");
    }

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HttpDownloadStream)
};
} // namespace hub
