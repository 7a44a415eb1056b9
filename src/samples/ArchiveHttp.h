#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <string>

namespace hub::samples
{
/** One GET of the archive layer, where the status, the response headers and exact bytes all matter. */
struct ArchiveHttpRequest
{
    juce::String url;
    juce::StringArray headers;
    int connectionTimeoutMs = 25000;
    int redirectsToFollow = 0;
    int totalTimeoutMs = 300000; ///< the whole exchange
    /** Told of each piece of the body as it arrives; returning false stops the transfer. May be empty. */
    std::function<bool (const char* data, size_t size)> onBytes;
    /** When onBytes is empty the body is kept, up to this many bytes (past it the transfer fails). */
    size_t maxBodyBytes = 32 * 1024 * 1024;
};

struct ArchiveHttpReply
{
    bool responded = false; ///< a status line arrived
    bool complete = false;  ///< the transfer ended without an error
    int status = 0;
    std::map<std::string, std::string> headers; ///< of the last answer, names lower-cased
    std::string body;
    int connectMs = 0, firstByteMs = 0, lastByteMs = 0;
    juce::int64 wireBytes = 0; ///< request and answer headers plus the body bytes received

    std::string header (const std::string& lowerName) const
    {
        const auto found = headers.find (lowerName);
        return found == headers.end() ? std::string() : found->second;
    }
};

/** Performs one GET (libcurl on Linux, WinHTTP on Windows). The same rules as the service client: http and
   https only, redirects from an https address only to https, a connection time-out, a total time-out and a
   low-speed limit. Blocks; thread-safe. */
ArchiveHttpReply performArchiveGet (const ArchiveHttpRequest& request);

/** The bytes of every request made with performArchiveGet so far (as wireBytes counts them), for the
    benchmarks. Thread-safe. */
juce::int64 archiveWireBytes();
} // namespace hub::samples
