/*
 * Checks performArchiveGet against a remote test service: byte ranges, wire-byte accounting,
 * bodies cut short or trickling, streaming to a receiver, a cap on bodies kept in memory, and
 * redirects. The fixture's armFault makes the service misbehave on one path, and uniquePath keeps
 * each test's faults apart. requestFor points a request at the service's base URL with a 5 s
 * connection timeout and a 20 s total timeout, which tests then adjust.
 */
#include "samples/ArchiveHttp.h"
#include "support/RemoteService.h"

namespace hub::samples
{
namespace
{
class WindowsArchiveHttp : public test::RemoteServiceTest
{
protected:
    ArchiveHttpRequest requestFor (const juce::String& path) const
    {
        ArchiveHttpRequest request;
        request.url = base + path;
        request.connectionTimeoutMs = 5000;
        request.totalTimeoutMs = 20000;
        return request;
    }
};
} // namespace

TEST_F (WindowsArchiveHttp, aRangeComesBackAsTheFilesOwnBytes)
{
    const auto whole = wholeBody (test::servedArchivePath);
    ASSERT_GT (whole.size(), 200u);

    auto request = requestFor (test::servedArchivePath);
    // HTTP ranges include both ends, so 100 to 199 is 100 bytes starting at offset 100.
    request.headers.add ("Range: bytes=100-199");
    // archiveWireBytes is a running total, so the difference across the call must cover at least
    // this reply's own count.
    const auto wireBefore = archiveWireBytes();
    const auto reply = performArchiveGet (request);

    EXPECT_TRUE (reply.responded);
    EXPECT_TRUE (reply.complete);
    EXPECT_EQ (reply.status, 206);
    EXPECT_EQ (reply.body, whole.substr (100, 100));
    EXPECT_EQ (reply.header ("content-range"), "bytes 100-199/" + std::to_string (whole.size()));
    EXPECT_EQ (reply.header ("content-length"), "100");
    // Headers both ways count, so the wire holds more than the body.
    EXPECT_GT (reply.wireBytes, 100);
    EXPECT_GE (archiveWireBytes() - wireBefore, reply.wireBytes);
    // The first byte cannot arrive after the last one.
    EXPECT_LE (reply.firstByteMs, reply.lastByteMs);
}

TEST_F (WindowsArchiveHttp, aBrokenBodyIsNotComplete)
{
    const auto path = uniquePath ("broken");

    // One case drops the connection after 10 bytes. The other announces a length of 100 that the
    // body does not match.
    const struct
    {
        const char* kind;
        int bytes;
    } cases[] = {{"drop_after_bytes", 10}, {"wrong_content_length", 100}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        armFault (path, c.kind, {{"bytes", c.bytes}});
        auto request = requestFor (path);
        request.connectionTimeoutMs = 2000; // also the silence allowed, should the server hold on
        const auto reply = performArchiveGet (request);

        EXPECT_TRUE (reply.responded);
        EXPECT_FALSE (reply.complete);
        // The reply still counts as responded with a status, yet it must not be marked complete.
        EXPECT_EQ (reply.status, 404);
    }
}

TEST_F (WindowsArchiveHttp, theTotalTimeOutEndsATrickle)
{
    const auto path = uniquePath ("trickle");
    // At 5 bytes a second the body would take far longer than the 1200 ms total allowed.
    armFault (path, "slow_body", {{"bytesPerSecond", 5}});
    auto request = requestFor (path);
    request.totalTimeoutMs = 1200;

    const auto started = juce::Time::getMillisecondCounter();
    const auto reply = performArchiveGet (request);

    // The 4000 ms bound leaves room above the 1200 ms timeout for connecting and slow machines.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 4000u);
    EXPECT_TRUE (reply.responded);
    EXPECT_FALSE (reply.complete);
}

TEST_F (WindowsArchiveHttp, theReceiverSeesEveryPieceInOrderAndMayStopIt)
{
    const auto whole = wholeBody (test::servedArchivePath);
    ASSERT_GT (whole.size(), 1000u);

    std::string seen;
    auto request = requestFor (test::servedArchivePath);
    // The receiver returns true to keep going. When a receiver is set, the body is handed over
    // piece by piece and reply.body stays empty.
    request.onBytes = [&seen] (const char* data, size_t size)
    {
        seen.append (data, size);
        return true;
    };
    const auto streamed = performArchiveGet (request);
    EXPECT_TRUE (streamed.complete);
    EXPECT_TRUE (streamed.body.empty());
    EXPECT_EQ (seen, whole);

    // A receiver that returns false at its first piece stops the transfer, so the reply is
    // incomplete.
    request.onBytes = [] (const char*, size_t) { return false; };
    EXPECT_FALSE (performArchiveGet (request).complete);

    // Kept in memory, a body past its limit fails rather than growing without end.
    auto bounded = requestFor (test::servedArchivePath);
    // The body is over 1000 bytes (checked above), so a cap of 1000 must fail the get.
    bounded.maxBodyBytes = 1000;
    EXPECT_FALSE (performArchiveGet (bounded).complete);
}

TEST_F (WindowsArchiveHttp, redirectsFollowOnlyWhenAsked)
{
    const auto whole = wholeBody (test::servedArchivePath);

    const auto hop = uniquePath ("hop");
    // The fault answers with a 302 whose location is the served archive's path.
    armFault (hop, "redirect", {{"status", 302}, {"body", test::servedArchivePath}});
    const auto kept = performArchiveGet (requestFor (hop));
    EXPECT_EQ (kept.status, 302);
    EXPECT_EQ (kept.header ("location"), test::servedArchivePath);

    // Armed again so that the second request meets the same redirect.
    armFault (hop, "redirect", {{"status", 302}, {"body", test::servedArchivePath}});
    auto request = requestFor (hop);
    // Up to three hops are followed. Here one hop reaches the real file.
    request.redirectsToFollow = 3;
    const auto followed = performArchiveGet (request);
    EXPECT_EQ (followed.status, 200);
    EXPECT_EQ (followed.body, whole);
    // Only the final answer's headers count.
    EXPECT_EQ (followed.header ("location"), "");
}
} // namespace hub::samples
