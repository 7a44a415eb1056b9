#include "downloads/DownloadFixture.h"

namespace hub
{
using devservice::Fault;
using test::DownloadFixture;

namespace
{
bool longRun()
{
    return juce::SystemStats::getEnvironmentVariable ("HUB_LONG_TESTS", {}) == "1";
}
} // namespace

struct DownloadSoakTest : DownloadFixture
{
};

// Many downloads of one file through a service that breaks connections at random offsets, ignores ranges,
// declares wrong lengths and swaps the file for another version; each download is retried (resuming from
// its partial file) until it completes. A final file must always hold exactly the published bytes.
TEST_F (DownloadSoakTest, everyFinalFileIsThePublishedFileWhateverTheFaults)
{
    const auto downloads = longRun() ? 2000 : 200;
    const juce::int64 size = longRun() ? 6 * 1048576 + 4321 : 2 * 1048576 + 4321;
    publish ("soak.bin", size, 7);
    const auto digest = digestOf ("soak.bin");
    juce::Random random (20261213);
    makeDownloader();

    int attempts = 0, restarts = 0;

    for (int n = 0; n < downloads; ++n)
    {
        SCOPED_TRACE ("download " + juce::String (n));
        auto job = jobFor ("soak.bin", random.nextBool(), true);
        job.fileName = "soak-" + juce::String (n) + ".bin";
        const auto faults = random.nextInt (5);
        bool complete = false;

        for (int attempt = 0; attempt < faults + 4 && ! complete; ++attempt)
        {
            ++attempts;

            if (attempt < faults)
            {
                const auto offset = (juce::int64) (random.nextDouble() * (double) size);
                const auto kind = random.nextInt (10);

                if (kind < 6)
                    service.injectFault (pathOf ("soak.bin"), Fault::dropAfter (offset));
                else if (kind == 6)
                    service.injectFault (pathOf ("soak.bin"), Fault::rangeIgnored());
                else if (kind == 7)
                    service.injectFault (pathOf ("soak.bin"),
                                         Fault::wrongLength (-1 - random.nextInt (5000)));
                else if (kind == 8)
                    service.injectFault (pathOf ("soak.bin"), Fault::fileChanged());
                else
                    service.injectFault (pathOf ("soak.bin"), Fault::statusWithHtml (503));
            }

            const auto status = runBatch ({job});
            service.clearFaults();
            restarts += status.failed ? 1 : 0;
            complete = ! status.failed && status.filesDone == 1;

            const auto final = finalFileOf (job);

            if (final.exists())
            {
                ASSERT_TRUE (complete) << "a final file exists after a failed attempt";
                ASSERT_EQ (platform::sha256HexOfFile (final).value_or (juce::String()), digest);
            }
        }

        ASSERT_TRUE (complete) << "not complete after " << faults + 4 << " attempts";
        EXPECT_FALSE (partialFileOf (job).exists());
        finalFileOf (job).deleteFile();
    }

    EXPECT_GT (restarts, downloads); // the faults did bite
    RecordProperty ("attempts", attempts);
}
} // namespace hub
