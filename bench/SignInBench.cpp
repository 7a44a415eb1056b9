// E-mail sign-in (send the code, then verify it) against the local service over loopback: once through
// the hub's client, once as the two bare HTTP round trips made with libcurl, in the same run.

#include "BenchLogging.h"
#include "account/EmailSignIn.h"
#include "core/StampedFileLogger.h"

#include <DevService.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
constexpr const char* legalStamp = "2026-03-01";

struct LocalService
{
    LocalService()
    {
        // Gives the run its own config folder through XDG_CONFIG_HOME, then starts the local
        // service with that variable set, exports its address as API_BASE_URL for the hub's
        // client, and sends all log lines to a file in the same folder.
        folder.createDirectory();
        ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);

        devservice::DevService::Options options;
        // Every iteration of every benchmark sends a fresh code, so the service's cap on sends per
        // window is raised to the largest int.
        options.maxCodeSendsPerWindow = INT_MAX;
        // The same constant goes into each verify request below, so the service and the requests
        // carry the same terms stamp.
        options.legalStamp = legalStamp;
        service = std::make_unique<devservice::DevService> (options);

        // No benchmark here can run without the service, so a failed start ends the process.
        if (! service->start())
            std::abort();

        ::setenv ("API_BASE_URL", service->baseUrl().toRawUTF8(), 1);

        // The hub writes its log lines to a file; so does the benchmark.
        logger = std::make_unique<StampedFileLogger> (folder.getChildFile ("hub-lite.log"));
        logging.emplace (logger.get());
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("signin-bench", "", false);
    std::unique_ptr<devservice::DevService> service;
    std::unique_ptr<StampedFileLogger> logger;
    // Declared after the logger, so it is destroyed before the file logger it points at.
    std::optional<ScopedBenchLogger> logging;
};

LocalService& localService()
{
    // Built on the first call, so the first benchmark to run pays for the setup; all three then
    // share one service and folder until the process exits.
    static LocalService instance;
    return instance;
}

// libcurl write callback: appends each chunk to the std::string passed as write data and reports
// every byte as taken, since returning less would make libcurl abort the transfer.
size_t keep (char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*> (target)->append (data, size * count);
    return size * count;
}

// One POST on a fresh easy handle per call, with the body sent as JSON and the answer collected
// but discarded; returns the HTTP status, which stays 0 when no response arrives.
long rawPost (const std::string& url, const std::string& body)
{
    auto* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    headers = curl_slist_append (headers, "Content-Type: application/json");
    headers = curl_slist_append (headers, "Accept: application/json");
    std::string received;

    curl_easy_setopt (curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt (curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt (curl, CURLOPT_POSTFIELDS, body.c_str());
    // The size is given explicitly so libcurl does not measure the body with strlen.
    curl_easy_setopt (curl, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) body.size());
    curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt (curl, CURLOPT_WRITEDATA, &received);
    curl_easy_perform (curl);

    long status = 0;
    curl_easy_getinfo (curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all (headers);
    curl_easy_cleanup (curl);
    return status;
}

void emailSignInThroughClient (benchmark::State& state)
{
    auto& local = localService();
    const juce::String email = "bench.client@example.com";

    for (auto _ : state)
    {
        const auto sent = hub::sendLoginCode (email);
        // The code is taken straight from the service's record of the last one it issued for this
        // address.
        const auto verified = hub::verifyLoginCode (email, local.service->lastLoginCode (email), "0.13.9.14",
                                                    true, legalStamp, false);

        if (! sent.ok || ! verified.ok)
            state.SkipWithError ("the client's sign-in failed");
    }
}

void emailSignInRawCurl (benchmark::State& state)
{
    auto& local = localService();
    const std::string base = local.service->baseUrl().toStdString();
    // Each benchmark uses its own address, so the last code read for one is never one issued for
    // another.
    const std::string email = "bench.raw@example.com";

    for (auto _ : state)
    {
        // The bodies are built by concatenation; the address and code are inserted unescaped,
        // which works for this fixed address.
        const auto sent = rawPost (base + "/api/sendHubLoginCode", "{\"email\":\"" + email + "\"}");
        const auto code = local.service->lastLoginCode (email).toStdString();
        const auto verified = rawPost (base + "/api/verifyHubLoginCode",
                                       "{\"email\":\"" + email + "\",\"code\":\"" + code +
                                           "\",\"client\":\"hub-windows\",\"client_version\":\"0.13.9\","
                                           "\"accept_terms_version\":\"" +
                                           legalStamp + "\",\"newsletter_opt_in\":false}");

        if (sent != 200 || verified != 200)
            state.SkipWithError ("the raw sign-in failed");
    }
}
// The same two requests through juce::URL, which the client no longer uses: its Linux stream waits 100 ms
// before the first transfer step of every request.
int juceUrlPost (const juce::String& url, const juce::String& body)
{
    // Stays 0 if no stream could be opened, and that fails the 200 check below.
    int status = 0;
    auto stream = juce::URL (url).withPOSTData (body).createInputStream (
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
            .withExtraHeaders ("Content-Type: application/json\r\nAccept: application/json")
            .withConnectionTimeoutMs (25000)
            .withStatusCode (&status));

    // The answer is read to the end so the whole round trip falls inside the timing.
    if (stream != nullptr)
        stream->readEntireStreamAsString();

    return status;
}

void emailSignInThroughJuceUrl (benchmark::State& state)
{
    auto& local = localService();
    const auto base = local.service->baseUrl();
    const juce::String email = "bench.juce@example.com";

    for (auto _ : state)
    {
        const auto sent = juceUrlPost (base + "/api/sendHubLoginCode", "{\"email\":\"" + email + "\"}");
        // This verify body carries only the address, code and terms stamp, fewer fields than the
        // libcurl request sends.
        const auto verified =
            juceUrlPost (base + "/api/verifyHubLoginCode",
                         "{\"email\":\"" + email + "\",\"code\":\"" + local.service->lastLoginCode (email) +
                             "\",\"accept_terms_version\":\"" + legalStamp + "\"}");

        if (sent != 200 || verified != 200)
            state.SkipWithError ("the sign-in through juce::URL failed");
    }
}
} // namespace

// A fixed five iterations, as every request on this path pays the wait described above.
BENCHMARK (emailSignInThroughJuceUrl)->Unit (benchmark::kMillisecond)->Iterations (5);
// At least a second per repetition over ten repetitions, with only the aggregates (mean, median,
// deviation) reported.
BENCHMARK (emailSignInRawCurl)
    ->Unit (benchmark::kMillisecond)
    ->MinTime (1.0)
    ->Repetitions (10)
    ->ReportAggregatesOnly (true);
BENCHMARK (emailSignInThroughClient)
    ->Unit (benchmark::kMillisecond)
    ->MinTime (1.0)
    ->Repetitions (10)
    ->ReportAggregatesOnly (true);
