// The artwork cache against the local service: pictures arrive, stay on disk for the next start, and
// anything hostile (oversize answers, decompression bombs, corrupt files, odd addresses) ends as "failed"
// without a file left behind.

#include "downloads/ArtworkCache.h"
#include "PictureFixture.h"
#include "catalog/HubModel.h"
#include "downloads/PictureGuard.h"

using namespace hub;
using namespace hub::test;

namespace
{
class ArtworkCacheTest : public PictureServiceTest
{
protected:
    juce::File folder() const { return cacheRoot.path().getChildFile ("images"); }

    /** Asks for the picture and waits until it arrived or failed. */
    static juce::Image fetch (ArtworkCache& cache, const juce::String& url,
                              PictureSize drawnAtMost = PictureSize::whole())
    {
        cache.image (url, drawnAtMost);
        EXPECT_TRUE (pumpUntil ([&] { return ! cache.isLoading (url); }));
        return cache.image (url, drawnAtMost);
    }
};

TEST_F (ArtworkCacheTest, APictureIsFetchedOnceAndShownFromDiskOnTheNextStart)
{
    const auto url = serve ("wide.png", encodedPicture (1920, 1080, juce::Colours::teal)) + "?w=640";

    {
        ArtworkCache cache (folder());
        int changes = 0;
        cache.onChange = [&] { ++changes; };

        EXPECT_FALSE (cache.image (url, PictureSize::whole()).isValid());
        EXPECT_TRUE (cache.isLoading (url));
        const auto picture = fetch (cache, url);
        ASSERT_TRUE (picture.isValid());
        EXPECT_EQ (picture.getWidth(), 1920);
        EXPECT_EQ (changes, 1);
        EXPECT_FALSE (cache.backdrop (url).isValid()) << "a 16:9 picture needs no backdrop";
        EXPECT_TRUE (folder().getChildFile (PictureGuard::cacheFileName (url)).existsAsFile());
    }

    EXPECT_TRUE (log.text().contains ("[Artwork] " + url.upToFirstOccurrenceOf ("?", false, false) +
                                      "?<redacted> -> cached "))
        << log.text();

    ArtworkCache nextStart (folder());
    EXPECT_TRUE (nextStart.image (url, PictureSize::whole()).isValid()) << "shown at once from the disk";
    EXPECT_EQ (service.requestCount (pathOf ("wide.png")), 1);
}

TEST_F (ArtworkCacheTest, OnlyPicturesFarFrom16by9GetABackdrop)
{
    ArtworkCache cache (folder());
    const auto square = serve ("square.jpg", encodedPicture (400, 400, juce::Colours::red, true));
    const auto nearly = serve ("nearly.png", encodedPicture (1920, 1120, juce::Colours::blue));

    ASSERT_TRUE (fetch (cache, square).isValid());
    ASSERT_TRUE (fetch (cache, nearly).isValid());

    const auto backdrop = cache.backdrop (square);
    ASSERT_TRUE (backdrop.isValid());
    EXPECT_EQ (backdrop.getBounds(), juce::Rectangle<int> (0, 0, 64, 36));
    EXPECT_FALSE (cache.backdrop (nearly).isValid());
}

TEST_F (ArtworkCacheTest, HostileAnswersFailAndLeaveNoFile)
{
    // A PNG signature followed by noise: fine in its header, but more than the cache takes.
    juce::MemoryBlock oversize (ArtworkCache::maximumBytes + 1, true);
    oversize.copyFrom (encodedPicture (8, 8, juce::Colours::green).getData(), 0, 33);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* logged;
    };

    const Case cases[] = {
        {"oversize.png", oversize, "FAILED http=200 larger than 8 MiB"},
        {"bomb.png", pngDeclaring (60000, 60000), "FAILED http=200 declares 60000 x 60000"},
        {"page.png", juce::MemoryBlock ("<html>gone</html>", 17),
         "FAILED http=200 not a PNG or JPEG picture"},
        // Cut bodies pass the header check, then fail to decode (and must not take the process with them).
        {"cut.png", juce::MemoryBlock (encodedPicture (64, 64, juce::Colours::red).getData(), 40), "cached"},
        {"cut.jpg", juce::MemoryBlock (encodedPicture (64, 64, juce::Colours::red, true).getData(), 300),
         "cached"},
    };

    const auto peakBefore = peakResidentKiB();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ArtworkCache cache (folder());
        const auto url = serve (c.name, c.bytes);

        EXPECT_FALSE (fetch (cache, url).isValid());
        EXPECT_TRUE (cache.hasFailed (url));
        EXPECT_FALSE (cache.fileFor (url).existsAsFile());
        EXPECT_TRUE (log.text().contains (url + " -> " + c.logged)) << log.text();

        // Failed addresses are not asked again until the cache is cleared.
        cache.image (url, PictureSize::whole());
        EXPECT_FALSE (cache.isLoading (url));
    }

    // The bomb declared 60000 x 60000 (about 14 GB of pixels); nothing near that was ever allocated.
    EXPECT_LT (peakResidentKiB() - peakBefore, 200 * 1024);
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (ArtworkCacheTest, AMissingPictureLogsItsStatus)
{
    ArtworkCache cache (folder());
    const auto url = service.fileUrl ("images/no-such-card.png");

    EXPECT_FALSE (fetch (cache, url).isValid());
    EXPECT_TRUE (cache.hasFailed (url));
    EXPECT_TRUE (log.contains ("[Artwork] " + url + " -> FAILED http=404")) << log.text();
    EXPECT_FALSE (cache.fileFor (url).existsAsFile());
}

TEST_F (ArtworkCacheTest, SecretsInAnAddressNeverReachTheLog)
{
    ArtworkCache cache (folder());
    const auto url = service.fileUrl ("images/no-such-card.png").replace ("http://", "http://user:hunter2@") +
                     "?sig=SECRET";

    fetch (cache, url);
    EXPECT_TRUE (log.text().contains ("[Artwork] http://<redacted>@127.0.0.1:")) << log.text();
    EXPECT_FALSE (log.text().contains ("hunter2")) << log.text();
    EXPECT_FALSE (log.text().contains ("SECRET")) << log.text();
}

TEST_F (ArtworkCacheTest, ACorruptCachedFileIsDeletedAndFetchedAgain)
{
    const auto url = serve ("card.png", encodedPicture (320, 180, juce::Colours::orange));
    ArtworkCache cache (folder());
    folder().createDirectory();
    ASSERT_TRUE (cache.fileFor (url).replaceWithText ("\x89PNG broken beyond repair"));

    EXPECT_FALSE (cache.image (url, PictureSize::whole()).isValid());
    EXPECT_TRUE (cache.isLoading (url)) << "the broken file was thrown away and the picture asked for";
    EXPECT_TRUE (fetch (cache, url).isValid());
    EXPECT_EQ (service.requestCount (pathOf ("card.png")), 1);
}

TEST_F (ArtworkCacheTest, NoAddressNamesAFileOutsideTheFolder)
{
    ArtworkCache cache (folder());

    for (const auto* url : {"http://x/../../../etc/passwd", "https://x/a/..%2F..%2Fb.png?x=/../../c",
                            "http://x/card.p/ng", "http://x/\\..\\..\\evil.exe", "http://x/.."})
    {
        SCOPED_TRACE (url);
        const auto file = cache.fileFor (url);
        EXPECT_EQ (file.getParentDirectory(), folder());
        EXPECT_TRUE (file.getFileName().matchesWildcard ("????????????????????????????????.*", false));
    }

    for (const auto* notAddress : {"", "   ", "ftp://x/a.png", "file:///etc/passwd", "/etc/passwd"})
        EXPECT_FALSE (cache.image (notAddress, PictureSize::whole()).isValid() ||
                      cache.isLoading (notAddress))
            << notAddress;
}

TEST_F (ArtworkCacheTest, ClearingCountsTheFilesAndTheModelSaysSo)
{
    HubModel::Options options;
    options.artworkFolder = folder();
    options.schedule = [] (int, std::function<void()>) {};
    HubModel model (options);

    EXPECT_EQ (model.clearArtworkCache(), 0);
    EXPECT_EQ (model.cacheNotice(), "ARTWORK CACHE CLEARED");

    auto& cache = model.artwork();
    ASSERT_TRUE (fetch (cache, serve ("one.png", encodedPicture (32, 18, juce::Colours::red))).isValid());
    ASSERT_TRUE (fetch (cache, serve ("two.png", encodedPicture (32, 32, juce::Colours::blue))).isValid());
    ASSERT_TRUE (folder().getChildFile ("left-over.part").replaceWithText ("x"));
    EXPECT_GT (cache.sizeOnDisk(), 0);

    EXPECT_EQ (model.clearArtworkCache(), 3);
    EXPECT_EQ (model.cacheNotice(), "ARTWORK CACHE CLEARED (3 FILES)");
    EXPECT_TRUE (log.contains ("[Artwork] cache cleared - 3 file(s)"));
    EXPECT_EQ (cache.sizeOnDisk(), 0);
}

TEST_F (ArtworkCacheTest, AnAnswerAfterTheCacheIsGoneIsDropped)
{
    // The answer is held back well past the cache's life: the fetch is under way when the cache goes.
    service.injectFault (pathOf ("slow.png"), devservice::Fault::delayBeforeHeaders (10000));
    const auto url = serve ("slow.png", encodedPicture (16, 9, juce::Colours::red));
    bool told = false, nextTold = false;
    auto cache = std::make_unique<ArtworkCache> (folder());
    cache->onChange = [&told] { told = true; };
    cache->image (url, PictureSize::whole());
    ASSERT_TRUE (pumpUntil ([&] { return service.requestCount (pathOf ("slow.png")) == 1; }));
    cache.reset();

    // The cache ended its worker on the way out; the worker's outcome, posted to the message thread, finds
    // no cache there, nor is it taken by the cache made next.
    auto next = std::make_unique<ArtworkCache> (folder());
    next->onChange = [&nextTold] { nextTold = true; };
    EXPECT_TRUE (log.text().contains ("[Artwork] " + url + " -> ")) << log.text();
    ASSERT_TRUE (runPostedMessages());
    EXPECT_FALSE (told) << "an outcome reached the cache after it was gone";
    EXPECT_FALSE (nextTold) << "the outcome of the cache that was gone reached the next one";
}
} // namespace

namespace
{
// Four addresses of one 8192 x 8192 PNG once took the hub past a gigabyte: each was decoded whole and kept
// for the session. Drawn as a card, a picture of that kind (here 4096 x 4096, 64 MB decoded whole, to keep
// the test short) is decoded to 430 x 430, and the budget lets the least recently used go (decoded again
// from its file when asked for).
TEST_F (ArtworkCacheTest, LargePicturesAreDecodedAsSmallAsTheyAreDrawnWithinTheBudget)
{
    constexpr PictureSize card{430, 387};
    constexpr juce::int64 cardBytes = 430 * 430 * 4;
    const auto pictures = std::make_shared<DecodedPictures> (2 * cardBytes + cardBytes / 2);
    ArtworkCache cache (ArtworkCache::Options{folder(), {}, pictures});

    const auto huge = serve ("huge.png", plainPng (4096, 4096, juce::Colours::teal));
    const juce::String urls[] = {huge + "?a", huge + "?b", huge + "?c", huge + "?d"};
    const auto peakBefore = peakResidentKiB();

    const auto first = fetch (cache, urls[0], card);
    const auto second = fetch (cache, urls[1], card);
    ASSERT_TRUE (first.isValid() && second.isValid());
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (430, 430));
    EXPECT_EQ (cache.image (urls[0], card), first) << "held, not decoded again";

    // The second is now the least recently used, so the third one's arrival lets it go.
    const auto third = fetch (cache, urls[2], card);
    ASSERT_TRUE (third.isValid());
    EXPECT_LE (pictures->bytesHeld(), pictures->budget());
    EXPECT_EQ (cache.image (urls[0], card), first);
    EXPECT_EQ (cache.image (urls[2], card), third);

    const auto secondAgain = cache.image (urls[1], card);
    ASSERT_TRUE (secondAgain.isValid()) << "decoded again from its file at once";
    EXPECT_NE (secondAgain, second);
    EXPECT_EQ (secondAgain.getBounds(), juce::Rectangle<int> (430, 430));
    EXPECT_FALSE (cache.isLoading (urls[1]));

    ASSERT_TRUE (fetch (cache, urls[3], card).isValid());
    EXPECT_LE (pictures->bytesHeld(), pictures->budget());

    // A caller drawing it larger gets it decoded for that size.
    EXPECT_EQ (cache.image (urls[3], {860, 774}).getBounds(), juce::Rectangle<int> (860, 860));

    // Decoded whole, each would have taken 64 MB, twice over while decoding.
    EXPECT_LT (peakResidentKiB() - peakBefore, 48 * 1024);
    EXPECT_EQ (service.requestCount (pathOf ("huge.png")), 4);
}

// Two hosts trickling two bytes a second once held both workers, and every other picture waited behind
// them for as long as they kept trickling. Now a normal picture arrives while they are still held, and the
// transfer limits end them with a line that says why.
TEST_F (ArtworkCacheTest, TricklingHostsDoNotHoldBackOtherPicturesAndAreGivenUp)
{
    ArtworkCache::Options options{folder(), {}, std::make_shared<DecodedPictures>()};
    options.limits.minimumBytesPerSecond = 256;
    options.limits.slowSeconds = 2;
    options.limits.totalTimeoutMs = 20000;
    ArtworkCache cache (options);

    const juce::String trickling[] = {
        serve ("trickle-1.png", encodedPicture (640, 360, juce::Colours::red)),
        serve ("trickle-2.png", encodedPicture (640, 360, juce::Colours::blue))};
    const auto normal = serve ("normal.png", encodedPicture (640, 360, juce::Colours::green));

    for (const auto* name : {"trickle-1.png", "trickle-2.png"})
        service.injectFault (pathOf (name), devservice::Fault::slow (2));

    for (const auto& url : trickling)
        cache.image (url, PictureSize::whole());

    ASSERT_TRUE (pumpUntil ([&] { return service.requestCount (pathOf ("trickle-2.png")) == 1; }, 5000));
    cache.image (normal, PictureSize::whole());

    ASSERT_TRUE (pumpUntil ([&] { return ! cache.isLoading (normal); }, 5000));
    EXPECT_TRUE (cache.image (normal, PictureSize::whole()).isValid());
    EXPECT_TRUE (cache.isLoading (trickling[0]) && cache.isLoading (trickling[1]))
        << "the normal picture did not have to wait for the trickling ones";

    for (const auto& url : trickling)
    {
        SCOPED_TRACE (url);
        ASSERT_TRUE (pumpUntil ([&] { return ! cache.isLoading (url); }, 15000));
        EXPECT_TRUE (cache.hasFailed (url));
        EXPECT_TRUE (log.contains ("[Artwork] " + url +
                                   " -> FAILED http=200 cut short (slower than 256 bytes/s for 2 s)"))
            << log.text();
    }
}
} // namespace
