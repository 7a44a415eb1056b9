// The time limits of a picture's transfer, on both systems' transports: a host that sends too slowly, or
// not within the overall limit, is given up with a reason that says which.

#include "downloads/PictureTransfer.h"
#include "PictureFixture.h"

using namespace hub;
using namespace hub::test;

namespace
{
// Gives these tests their own suite name over the fixture's local service and its served files.
class PictureTransferTest : public PictureServiceTest
{
};

TEST_F (PictureTransferTest, ASlowOrLongTransferIsGivenUpAndSaysWhy)
{
    struct Case
    {
        const char* name;
        juce::int64 bytesPerSecond;
        PictureTransferLimits limits;
        const char* failure;
    };

    // The limits read as overall milliseconds, minimum bytes per second, and seconds allowed below
    // that minimum. At 50 bytes/s the first case stays under 1000 for over a second. At 4000
    // bytes/s the second case stays above 1 but needs about 16 s for the 64 KiB body, far past
    // 1500 ms.
    const Case cases[] = {
        {"slower than the minimum", 50, {20000, 1000, 1}, "slower than 1000 bytes/s for 1 s"},
        {"fast enough, but not done in time", 4000, {1500, 1, 10}, "not done within 1500 ms"},
    };

    juce::MemoryBlock body (64 * 1024);
    juce::Random().fillBitsRandomly (body.getData(), body.getSize());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case serves its own path, named by its rate, so each slow fault applies only to
        // that case's file.
        const auto url = serve (juce::String (c.bytesPerSecond) + ".bin", body);
        service.injectFault (pathOf (juce::String (c.bytesPerSecond) + ".bin"),
                             devservice::Fault::slow (c.bytesPerSecond));

        HttpDownloadStream::Options options;
        options.url = url;
        c.limits.applyTo (options);
        HttpDownloadStream stream (options);
        ASSERT_TRUE (stream.open());

        const auto started = juce::Time::getMillisecondCounter();
        juce::HeapBlock<char> buffer (4096);
        juce::int64 got = 0, total = 0;

        while ((got = stream.read (buffer.get(), 4096)) > 0)
            total += got;

        // A give-up ends reading with -1, not 0, and comes before the whole body has arrived.
        EXPECT_EQ (got, -1);
        EXPECT_LT (total, (juce::int64) body.getSize());
        EXPECT_EQ (stream.failureText(), c.failure);
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u) << "given up long before the end";
    }
}
} // namespace
