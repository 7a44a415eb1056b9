/*
 * Performs one archive GET through libcurl. The shared set-up applies the request's time-outs,
 * headers and redirect policy, and the body and header callbacks fill the reply through a Transfer
 * pointing at both. Afterwards the status, timings and byte counts are read back from the handle,
 * and the bytes join a process-wide total whether or not a usable reply results.
 */
#include "samples/ArchiveHttp.h"

#include "service/CurlEasySetup.h"
#include "service/HttpTransport.h"

#include <curl/curl.h>

#include <atomic>
#include <memory>

namespace hub::samples
{
namespace
{
// Added to by every call on any thread; read by archiveWireBytes.
std::atomic<juce::int64> wireBytesSoFar{0};

struct Transfer
{
    const ArchiveHttpRequest* request = nullptr;
    ArchiveHttpReply* reply = nullptr;
};

size_t onBody (char* data, size_t size, size_t count, void* context)
{
    auto& transfer = *static_cast<Transfer*> (context);
    const auto bytes = size * count;

    // With a consumer given, the body is handed on and never stored; returning 0 instead of the
    // byte count makes libcurl abort the transfer.
    if (transfer.request->onBytes)
        return transfer.request->onBytes (data, bytes) ? bytes : 0;

    // A stored body that would pass maxBodyBytes aborts the transfer the same way, so the reply
    // ends responded but not complete.
    if (transfer.reply->body.size() + bytes > transfer.request->maxBodyBytes)
        return 0;

    transfer.reply->body.append (data, bytes);
    return bytes;
}

size_t onHeader (char* data, size_t size, size_t count, void* context)
{
    auto& reply = *static_cast<Transfer*> (context)->reply;
    const auto bytes = size * count;
    const std::string line (data, bytes);

    // Each answer of a redirect chain starts with its status line; only the last answer's headers count.
    if (line.rfind ("HTTP/", 0) == 0)
    {
        reply.headers.clear();
        return bytes;
    }

    const auto colon = line.find (':');

    // The blank line that ends each header block has no colon and is skipped.
    if (colon == std::string::npos)
        return bytes;

    auto name = line.substr (0, colon);

    for (auto& c : name)
        c = (char) std::tolower ((unsigned char) c);

    auto value = juce::String (line.substr (colon + 1)).trim().toStdString();
    // The value is trimmed of spaces and the line's CRLF; a name that appears twice keeps its last
    // value.
    reply.headers[name] = value;
    return bytes;
}

int millisecondsOf (CURL* handle, CURLINFO info)
{
    curl_off_t micros = 0;
    curl_easy_getinfo (handle, info, &micros);
    // The *_TIME_T values are microseconds, so 1234567 becomes 1234 ms; a failed query leaves 0.
    return (int) (micros / 1000);
}
} // namespace

ArchiveHttpReply performArchiveGet (const ArchiveHttpRequest& request)
{
    ArchiveHttpReply reply;
    std::unique_ptr<CURL, curlsetup::Deleter> curl (curl_easy_init());

    if (curl == nullptr)
        return reply;

    std::unique_ptr<curl_slist, curlsetup::Deleter> headerList (
        curlsetup::appendHeaders (nullptr, request.headers));

    const auto policy =
        redirectPolicyFor (HttpRequest (request.url).withRedirectsToFollow (request.redirectsToFollow));
    Transfer transfer{&request, &reply};

    auto* handle = curl.get();
    curlsetup::applyCommonOptions (handle, curlsetup::optionsForRequest (request, headerList.get(), policy));

    // Ranges must arrive as the bytes of the file, never decoded from a transfer encoding.
    curl_easy_setopt (handle, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt (handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt (handle, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt (handle, CURLOPT_HEADERDATA, &transfer);

    const auto outcome = curl_easy_perform (handle);

    long status = 0;
    curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);
    reply.connectMs = millisecondsOf (handle, CURLINFO_CONNECT_TIME_T);
    reply.firstByteMs = millisecondsOf (handle, CURLINFO_STARTTRANSFER_TIME_T);
    reply.lastByteMs = millisecondsOf (handle, CURLINFO_TOTAL_TIME_T);
    long headerBytes = 0, requestBytes = 0;
    curl_off_t bodyBytes = 0;
    curl_easy_getinfo (handle, CURLINFO_HEADER_SIZE, &headerBytes);
    curl_easy_getinfo (handle, CURLINFO_REQUEST_SIZE, &requestBytes);
    curl_easy_getinfo (handle, CURLINFO_SIZE_DOWNLOAD_T, &bodyBytes);
    // Counted even for a reply that is thrown away below, so the running total includes failed
    // attempts.
    const auto wire = (juce::int64) headerBytes + (juce::int64) requestBytes + (juce::int64) bodyBytes;
    wireBytesSoFar += wire;

    // No status line, or an unsupported scheme, yields an all-default reply: responded false and
    // wireBytes 0.
    if (outcome == CURLE_UNSUPPORTED_PROTOCOL || status <= 0)
    {
        reply = {};
        return reply;
    }

    reply.wireBytes = wire;
    reply.responded = true;
    // A transfer stopped by onBytes or the size limit, or cut off by a time-out, keeps its status
    // but is not complete.
    reply.complete = outcome == CURLE_OK;
    reply.status = (int) status;
    return reply;
}

juce::int64 archiveWireBytes()
{
    return wireBytesSoFar.load();
}
} // namespace hub::samples
