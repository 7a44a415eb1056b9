#pragma once

#include "downloads/ContentDownloader.h"
#include "platform/Crypto.h"
#include "support/LocalService.h"

#include <map>

namespace hub::test
{
/** A local service that also serves files made for the test (under a folder of its own in the service's
    data folder, removed afterwards), a target folder for downloads, and a downloader whose events are
    recorded in order. */
class DownloadFixture : public LocalServiceTest
{
protected:
    void SetUp() override
    {
        LocalServiceTest::SetUp();
        ASSERT_TRUE (published.createDirectory().wasOk());
    }

    void TearDown() override
    {
        downloader.reset();
        published.deleteRecursively();
    }

    /** Serves `size` bytes made from `seed` as files/<area>/<name>; returns its address. */
    juce::String publish (const juce::String& name, juce::int64 size, int seed = 1)
    {
        juce::MemoryBlock bytes ((size_t) size);
        juce::Random random (seed);

        for (size_t i = 0; i < bytes.getSize(); ++i)
            static_cast<char*> (bytes.getData())[i] = (char) random.nextInt (256);

        published.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
        contents[name] = bytes;
        return service.fileUrl (areaName + "/" + name);
    }

    /** The path the service answers the published file under (for request counts and faults). */
    juce::String pathOf (const juce::String& name) const { return "/files/" + areaName + "/" + name; }

    juce::String digestOf (const juce::String& name) { return platform::sha256Hex (contents[name]); }

    /** A job for a published file with its exact size and digest. */
    DownloadJob jobFor (const juce::String& name, bool knownSize = true, bool withDigest = true)
    {
        DownloadJob job;
        job.productId = "koppa";
        job.itemId = name;
        job.label = name.toUpperCase();
        job.targetDir = target.path().getChildFile ("content");
        job.fileName = name;
        job.url = service.fileUrl (areaName + "/" + name);
        job.sizeBytes = knownSize ? (juce::int64) contents[name].getSize() : 0;
        job.sha256 = withDigest ? digestOf (name) : juce::String();
        return job;
    }

    /** Writes the first `count` bytes of the published file (or other bytes) as the job's partial file. */
    void writePartial (const DownloadJob& job, const juce::MemoryBlock& bytes)
    {
        job.targetDir.createDirectory();
        partialFileOf (job).replaceWithData (bytes.getData(), bytes.getSize());
    }

    juce::MemoryBlock prefixOf (const juce::String& name, juce::int64 count)
    {
        return juce::MemoryBlock (contents[name].getData(), (size_t) count);
    }

    /** What Fault::resized serves for a published file: its bytes flipped, repeated to `size`. */
    juce::MemoryBlock resizedVersionOf (const juce::String& name, juce::int64 size)
    {
        const auto& original = contents[name];
        juce::MemoryBlock bytes ((size_t) size);

        for (size_t i = 0; i < bytes.getSize(); ++i)
            bytes[i] = (char) (original[i % original.getSize()] ^ 0x5a);

        return bytes;
    }

    juce::MemoryBlock contentOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    ContentDownloader& makeDownloader() { return makeDownloader (ContentDownloader::Timeouts{}); }

    ContentDownloader& makeDownloader (ContentDownloader::Timeouts timeouts,
                                       juce::int64 sizeCeiling = unpublishedSizeCeiling)
    {
        downloader = std::make_unique<ContentDownloader> (timeouts, sizeCeiling);
        downloader->setCallbacks ([this] (const juce::String& product, const juce::String& item)
                                  { events.add ("file " + product + "/" + item); },
                                  [this] (const juce::String& message) { events.add ("failed " + message); },
                                  [this] { events.add ("finished"); });
        return *downloader;
    }

    /** Runs a batch until the thread has ended and its events have arrived; returns the last status. */
    ContentDownloader::Status runBatch (std::vector<DownloadJob> jobs)
    {
        if (downloader == nullptr)
            makeDownloader();

        downloader->start (std::move (jobs));
        EXPECT_TRUE (pumpUntil ([this] { return ! downloader->isThreadRunning(); }));
        flushEvents();
        return downloader->snapshot();
    }

    /** Delivers the events already posted: messages arrive in order, so once a marker posted now has
        arrived, so have they. */
    static void flushEvents()
    {
        auto arrived = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([arrived] { *arrived = true; });
        EXPECT_TRUE (pumpUntil ([arrived] { return *arrived; }));
    }

    TemporaryFolder target;
    std::unique_ptr<ContentDownloader> downloader;
    juce::StringArray events;
    std::map<juce::String, juce::MemoryBlock> contents;
    const juce::String areaName = "dltest-" + juce::Uuid().toDashedString();
    const juce::File published = service.dataFolder().getChildFile ("files").getChildFile (areaName);
};
} // namespace hub::test
