#include "downloads/HttpDownloadStream.h"
#include "support/RemoteService.h"

#include <atomic>

namespace hub
{
namespace
{
struct ReadOutcome
{
    std::string bytes;
    juce::int64 last = 0; ///< what the final read returned: 0 clean end, -1 failure
};

ReadOutcome readAll (HttpDownloadStream& stream, size_t piece = 64 * 1024, int limitMs = 20000)
{
    ReadOutcome outcome;
    std::vector<char> buffer (piece);
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    while (juce::Time::getMillisecondCounter() < giveUpAt)
    {
        outcome.last = stream.read (buffer.data(), (juce::int64) buffer.size());

        if (outcome.last <= 0)
            break;

        outcome.bytes.append (buffer.data(), (size_t) outcome.last);
    }

    return outcome;
}

/** A server on loopback that answers one connection with a head and the start of a body, then holds the
    connection open without another byte until it is destroyed. */
class FallsSilentServer final : private juce::Thread
{
public:
    explicit FallsSilentServer (std::string firstBytesToSend)
        : juce::Thread ("falls silent server")
        , firstBytes (std::move (firstBytesToSend))
    {
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~FallsSilentServer() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (5000);
    }

    juce::String url() const
    {
        return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/file";
    }

private:
    void run() override
    {
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

        if (client == nullptr)
            return;

        char request[4096];
        client->read (request, sizeof (request), false);
        client->write (firstBytes.data(), (int) firstBytes.size());

        while (! threadShouldExit())
            wait (50);
    }

    juce::StreamingSocket listener;
    std::string firstBytes;
};

class WindowsHttpDownloadStream : public test::RemoteServiceTest
{
protected:
    HttpDownloadStream::Options optionsFor (const juce::String& path) const
    {
        HttpDownloadStream::Options options;
        options.url = base + path;
        options.connectionTimeoutMs = 5000;
        options.stallSeconds = 3;
        return options;
    }

    // Printable bytes in a pattern that does not repeat within the body, so a lost or doubled piece shows.
    static juce::String patternBody (size_t size)
    {
        std::string text;

        for (int i = 0; text.size() < size; ++i)
            text += std::to_string (i) + ',';

        text.resize (size);
        return juce::String (text);
    }
};
} // namespace

TEST_F (WindowsHttpDownloadStream, readsTheWholeBodyWithItsHeaders)
{
    const auto body = patternBody (300 * 1000);
    const auto path = uniquePath ("raw");
    armFault (path, "raw_answer",
              {{"status", 200}, {"body", body}, {"contentType", "application/x-test-bytes"}});

    HttpDownloadStream stream (optionsFor (path));
    ASSERT_TRUE (stream.open());
    EXPECT_EQ (stream.statusCode(), 200);
    EXPECT_EQ (stream.contentLength(), (juce::int64) body.getNumBytesAsUTF8());
    EXPECT_EQ (stream.header ("Content-Type"), "application/x-test-bytes");
    EXPECT_EQ (stream.header ("CONTENT-TYPE"), "application/x-test-bytes");
    EXPECT_EQ (stream.header ("X-Not-Sent"), "");

    // Odd-sized pieces cross the transport's own piece boundaries.
    const auto outcome = readAll (stream, 7001);
    EXPECT_EQ (outcome.last, 0);
    EXPECT_EQ (outcome.bytes, body.toStdString());
    EXPECT_EQ (stream.failureText(), "");
}

TEST_F (WindowsHttpDownloadStream, aRangeRequestResumesWhereAsked)
{
    const auto whole = wholeBody (test::servedArchivePath);
    ASSERT_GT (whole.size(), 1000u);

    auto options = optionsFor (test::servedArchivePath);
    options.headers.add ("Range: bytes=1000-");
    HttpDownloadStream stream (options);

    ASSERT_TRUE (stream.open());
    EXPECT_EQ (stream.statusCode(), 206);
    EXPECT_EQ (stream.contentLength(), (juce::int64) whole.size() - 1000);
    EXPECT_EQ (stream.header ("content-range"), "bytes 1000-" +
                                                    juce::String ((juce::int64) whole.size() - 1) + "/" +
                                                    juce::String ((juce::int64) whole.size()));
    EXPECT_FALSE (stream.header ("etag").isEmpty());

    const auto outcome = readAll (stream);
    EXPECT_EQ (outcome.last, 0);
    EXPECT_EQ (outcome.bytes, whole.substr (1000));
}

TEST_F (WindowsHttpDownloadStream, aBodyCutShortOfItsLengthFails)
{
    const auto path = uniquePath ("short");
    const auto whole = performHttp (HttpRequest (base + path)).bytes;
    ASSERT_GT (whole.size(), 20u);

    const struct
    {
        const char* kind;
        int bytes;
        size_t delivered;
    } cases[] = {
        {"drop_after_bytes", 10, 10},
        {"wrong_content_length", 777, whole.size()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        armFault (path, c.kind, {{"bytes", c.bytes}});

        HttpDownloadStream stream (optionsFor (path));
        ASSERT_TRUE (stream.open());
        EXPECT_EQ (stream.statusCode(), 404);

        const auto outcome = readAll (stream);
        EXPECT_EQ (outcome.last, -1);
        EXPECT_EQ (outcome.bytes, whole.substr (0, c.delivered));
        EXPECT_FALSE (stream.failureText().isEmpty());
    }
}

TEST_F (WindowsHttpDownloadStream, shouldStopEndsAWaitWithinAFewPolls)
{
    // While waiting for the answer. The answer would come after 20 s and the stall limit is longer still:
    // only the stop can end the wait within the guard, which is wide for a loaded machine under Wine.
    const auto path = uniquePath ("stop");
    armFault (path, "delay_headers", {{"delayMs", 20000}});
    auto options = optionsFor (path);
    options.stallSeconds = 30;
    const auto openedAt = juce::Time::getMillisecondCounter();
    options.shouldStop = [openedAt] { return juce::Time::getMillisecondCounter() - openedAt > 300; };
    {
        HttpDownloadStream stream (options);
        EXPECT_FALSE (stream.open());
        EXPECT_TRUE (stream.wasStopped());
        EXPECT_LT (juce::Time::getMillisecondCounter() - openedAt, 10000u);
    }

    // While waiting for body bytes.
    armFault (path, "slow_body", {{"bytesPerSecond", 2}});
    std::atomic<bool> stop{false};
    options.shouldStop = [&stop] { return stop.load(); };
    HttpDownloadStream stream (options);
    ASSERT_TRUE (stream.open());

    char buffer[1024];
    EXPECT_GT (stream.read (buffer, sizeof (buffer)), 0);

    // Unstopped, the read would hand over the next byte; the guard only catches a read that hangs.
    stop = true;
    const auto stoppedAt = juce::Time::getMillisecondCounter();
    EXPECT_EQ (stream.read (buffer, sizeof (buffer)), -1);
    EXPECT_LT (juce::Time::getMillisecondCounter() - stoppedAt, 10000u);
    EXPECT_TRUE (stream.wasStopped());
}

TEST_F (WindowsHttpDownloadStream, aSilentServerIsGivenUp)
{
    // Headers late by more than the stall limit: no answer.
    const auto path = uniquePath ("silent");
    armFault (path, "delay_headers", {{"delayMs", 6000}});
    auto options = optionsFor (path);
    options.stallSeconds = 1;
    const auto started = juce::Time::getMillisecondCounter();
    HttpDownloadStream stream (options);
    EXPECT_FALSE (stream.open());
    EXPECT_FALSE (stream.wasStopped());
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 4500u);
}

TEST (WindowsHttpDownloadStreamStall, aServerSilentMidBodyIsGivenUpAfterTheStallLimit)
{
    FallsSilentServer server ("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nfirst ten.");
    HttpDownloadStream::Options options;
    options.url = server.url();
    options.stallSeconds = 1;
    HttpDownloadStream stream (options);
    ASSERT_TRUE (stream.open());

    const auto started = juce::Time::getMillisecondCounter();
    const auto outcome = readAll (stream, 4096, 10000);
    EXPECT_EQ (outcome.bytes, "first ten.");
    EXPECT_EQ (outcome.last, -1);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 3500u);
    EXPECT_FALSE (stream.wasStopped());
}

TEST_F (WindowsHttpDownloadStream, aSlowServerStillShowsProgress)
{
    // A read hands over what came after a moment instead of waiting for a whole buffer. At two bytes a
    // second the whole body takes far longer than the guard below, so a read that waited for more than a
    // moment would return it whole or too late.
    const auto path = uniquePath ("trickle");
    const auto whole = performHttp (HttpRequest (base + path)).bytes;
    ASSERT_GT (whole.size(), 20u);
    armFault (path, "slow_body", {{"bytesPerSecond", 2}});
    HttpDownloadStream stream (optionsFor (path));
    ASSERT_TRUE (stream.open());

    std::vector<char> buffer (64 * 1024);
    const auto started = juce::Time::getMillisecondCounter();
    const auto got = stream.read (buffer.data(), (juce::int64) buffer.size());
    EXPECT_GT (got, 0);
    EXPECT_LT (got, (juce::int64) whole.size());
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 8000u);
}

TEST_F (WindowsHttpDownloadStream, followsRedirectsUpToItsLimit)
{
    const auto whole = wholeBody (test::servedArchivePath);

    const auto hop = uniquePath ("hop");
    armFault (hop, "redirect", {{"status", 302}, {"body", test::servedArchivePath}});
    {
        HttpDownloadStream stream (optionsFor (hop));
        ASSERT_TRUE (stream.open());
        EXPECT_EQ (stream.statusCode(), 200);
        EXPECT_EQ (stream.contentLength(), (juce::int64) whole.size());
        EXPECT_FALSE (stream.redirectRefused());
    }

    armFault (hop, "redirect", {{"status", 302}, {"body", test::servedArchivePath}});
    auto options = optionsFor (hop);
    options.maxRedirects = 0;
    HttpDownloadStream stream (options);
    ASSERT_TRUE (stream.open());
    EXPECT_EQ (stream.statusCode(), 302);
    EXPECT_TRUE (stream.redirectRefused());
}

TEST_F (WindowsHttpDownloadStream, headerLinesWithLineBreaksAreLeftOut)
{
    // A value smuggling a second line would otherwise end the headers early and turn the rest into a body.
    auto options = optionsFor (test::servedArchivePath);
    options.headers.add ("Range: bytes=0-19");
    options.headers.add ("X-Note: one\r\nRange: bytes=0-9");
    HttpDownloadStream stream (options);

    ASSERT_TRUE (stream.open());
    EXPECT_EQ (stream.statusCode(), 206);
    EXPECT_EQ (stream.contentLength(), 20);
}
} // namespace hub
