// Scene pictures against the local service: conditional refreshes, validation by the side file, the
// built-in pictures, and answers that must never replace a good picture.

#include "downloads/SceneCache.h"
#include "PictureFixture.h"
#include "core/JsonGuard.h"
#include "platform/Crypto.h"

using namespace hub;
using namespace hub::test;

namespace
{
// Adds the scene folder, a factory, and readers for what the cache and the service recorded. Every
// cache made here shares the same folder, so a new cache stands for the program's next run.
class SceneCacheTest : public PictureServiceTest
{
protected:
    juce::File folder() const { return cacheRoot.path().getChildFile ("scenes"); }

    // builtIns switches on the bundled pictures. Most tests leave it off, so a missing or invalid
    // file shows as no picture at all.
    std::unique_ptr<SceneCache> makeCache (bool builtIns = false)
    {
        return std::make_unique<SceneCache> (SceneCache::Options{folder(), builtIns});
    }

    // Only id and sceneURL are filled in, as a one-product list, which is the form
    // registerAddresses takes.
    static std::vector<CatalogProduct> products (const juce::String& id, const juce::String& url)
    {
        CatalogProduct product;
        product.id = id;
        product.sceneURL = url;
        return {product};
    }

    /** Registers the address and waits for the fetch to end. */
    static void refresh (SceneCache& cache, const juce::String& id, const juce::String& url)
    {
        // The fetch ends asynchronously, so pumpUntil keeps waiting until the cache reports idle,
        // and the test fails if it never does.
        cache.registerAddresses (products (id, url));
        EXPECT_TRUE (pumpUntil ([&] { return cache.isIdle(); }));
    }

    // The side file holds the picture's address, size, digest, entity tag and modification date as
    // JSON.
    juce::var side (SceneCache& cache, const juce::String& id) const
    {
        return parseJsonGuarded (cache.sideFile (id).loadFileAsString());
    }

    juce::String headersOf (const juce::String& name) const
    {
        // Lower-cased so that header names such as if-none-match are found however the client
        // capitalised them.
        return service.lastRequestHeaders (pathOf (name)).toLowerCase();
    }
};

TEST_F (SceneCacheTest, APictureIsWrittenWithItsSideFileAndAnnounced)
{
    // The last argument makes encodedPicture write a JPEG.
    const auto url = serve ("drosk-scene.jpg", encodedPicture (1280, 548, juce::Colours::darkred, true));
    auto cache = makeCache();
    int announced = 0;
    // Counts change broadcasts so the test can wait for exactly one announcement. It is removed
    // again before it goes out of scope.
    struct Counter final : juce::ChangeListener
    {
        int& n;
        explicit Counter (int& count)
            : n (count)
        {
        }
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++n; }
    } counter (announced);
    cache->changes.addChangeListener (&counter);

    refresh (*cache, "drosk", url);
    EXPECT_TRUE (pumpUntil ([&] { return announced == 1; }));
    cache->changes.removeChangeListener (&counter);

    const auto file = cache->pictureFile ("drosk");
    const auto written = side (*cache, "drosk");
    EXPECT_EQ (written["url"].toString(), url);
    EXPECT_EQ ((juce::int64) written["bytes"], file.getSize());
    // value_or("?") makes an unreadable picture fail the comparison instead of matching an absent
    // digest.
    EXPECT_EQ (written["sha256"].toString(), platform::sha256HexOfFile (file).value_or ("?"));
    EXPECT_TRUE (written["etag"].toString().isNotEmpty());
    EXPECT_TRUE (written["lastModified"].toString().isNotEmpty());
    // The first fetch has nothing to validate against, so it sends no if-none-match.
    EXPECT_FALSE (headersOf ("drosk-scene.jpg").contains ("if-none-match"));

    // The id is looked up regardless of case.
    EXPECT_TRUE (cache->hasPicture ("DROSK"));
    EXPECT_EQ (cache->picture ("drosk", PictureSize::whole()).getWidth(), 1280);
    EXPECT_TRUE (cache->sourceDescription ("drosk").startsWith ("remote drosk-scene.jpg sha256 "));
    // The blurred picture is an eighth of the width: 1280 gives 160, as 960 gives 120 in the
    // budget test.
    EXPECT_EQ (cache->blurredPicture ("drosk", PictureSize::whole()).getWidth(), 160);
    EXPECT_TRUE (log.text().contains ("[Scene] drosk drosk-scene.jpg HTTP 200 ")) << log.text();
    EXPECT_TRUE (cache->recentLogTexts()[0].endsWith (" - written"));
}

TEST_F (SceneCacheTest, TheSameAddressIsAskedOncePerRunAndConditionallyOnTheNext)
{
    const auto url = serve ("koppa-scene.jpg", encodedPicture (960, 410, juce::Colours::teal, true));

    {
        auto cache = makeCache();
        refresh (*cache, "koppa", url);
        refresh (*cache, "koppa", url);
        // Within one cache's life, a registered address is fetched only once.
        EXPECT_EQ (service.requestCount (pathOf ("koppa-scene.jpg")), 1) << "no second request in a run";
    }

    // The picture is stored as scene_ plus the id, with the .jpg extension.
    const auto before = folder().getChildFile ("scene_koppa.jpg").getLastModificationTime();
    auto nextRun = makeCache();
    refresh (*nextRun, "koppa", url);

    // The next run validates with the entity tag and date from the side file. The 304 answer
    // leaves the file's modification time untouched.
    EXPECT_EQ (service.requestCount (pathOf ("koppa-scene.jpg")), 2);
    EXPECT_TRUE (headersOf ("koppa-scene.jpg").contains ("if-none-match: "));
    EXPECT_TRUE (headersOf ("koppa-scene.jpg").contains ("if-modified-since: "));
    EXPECT_TRUE (nextRun->recentLogTexts().contains ("koppa koppa-scene.jpg HTTP 304 not modified"));
    EXPECT_EQ (folder().getChildFile ("scene_koppa.jpg").getLastModificationTime(), before);
    EXPECT_TRUE (nextRun->hasPicture ("koppa"));
}

TEST_F (SceneCacheTest, ANewPictureUnderTheSameAddressReplacesTheOld)
{
    const auto url = serve ("lunet-scene.jpg", encodedPicture (960, 410, juce::Colours::blue, true));
    {
        auto cache = makeCache();
        refresh (*cache, "lunet", url);
    }

    // A fresh cache only reads the side file here; nothing is registered.
    const auto oldDigest = side (*makeCache(), "lunet")["sha256"].toString();
    // serve moves the modification time 10 s ahead, so the entity tag changes and the conditional
    // request brings the new picture.
    serve ("lunet-scene.jpg", encodedPicture (960, 410, juce::Colours::yellow, true));

    auto cache = makeCache();
    refresh (*cache, "lunet", url);

    EXPECT_NE (side (*cache, "lunet")["sha256"].toString(), oldDigest);
    // Yellow has green 255 and blue has green 0, so a green above 200 shows the file was replaced.
    EXPECT_GT (cache->picture ("lunet", PictureSize::whole()).getPixelAt (10, 10).getGreen(), 200)
        << "the yellow one";
}

TEST_F (SceneCacheTest, ASideFileThatDoesNotMatchThePictureMakesTheNextFetchUnconditional)
{
    const auto url = serve ("brel-scene.jpg", encodedPicture (960, 410, juce::Colours::purple, true));
    refresh (*makeCache(), "brel", url);

    struct Case
    {
        const char* name;
        std::function<void (SceneCache&)> spoil;
    };

    // Each case spoils what the first fetch left behind: a digest mismatch, a missing side file,
    // or unparsable JSON must each void the cached validators.
    const Case cases[] = {
        {"picture changed on disk", [] (SceneCache& c) { c.pictureFile ("brel").appendText ("tampered"); }},
        {"side file deleted", [] (SceneCache& c) { c.sideFile ("brel").deleteFile(); }},
        {"side file not JSON", [] (SceneCache& c) { c.sideFile ("brel").replaceWithText ("{\"url\":"); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto cache = makeCache();
        c.spoil (*cache);
        EXPECT_FALSE (cache->hasPicture ("brel")) << "an invalid file is not shown (no built-in here)";

        // The refetch must be unconditional, because sending the old entity tag could earn a 304
        // that keeps the spoiled file.
        refresh (*cache, "brel", url);

        EXPECT_FALSE (headersOf ("brel-scene.jpg").contains ("if-none-match"));
        EXPECT_TRUE (cache->hasPicture ("brel"));
        // The rewritten side file matches the digest of the newly fetched picture.
        EXPECT_EQ (side (*cache, "brel")["sha256"].toString(),
                   platform::sha256HexOfFile (cache->pictureFile ("brel")).value_or ("?"));
    }
}

TEST_F (SceneCacheTest, AnswersThatAreNotPicturesKeepWhatWasHere)
{
    const auto url = serve ("varnel-scene.jpg", encodedPicture (960, 410, juce::Colours::gold, true));
    refresh (*makeCache(), "varnel", url);
    // The good picture's digest, compared again after each bad answer.
    const auto digest = platform::sha256HexOfFile (folder().getChildFile ("scene_varnel.jpg"));

    struct Case
    {
        const char* name;
        juce::MemoryBlock body;
        const char* logged;
    };

    // Seventeen bytes of HTML, and a PNG whose header declares 60000 x 60000. Both arrive with
    // status 200 and both fail the picture check.
    const Case cases[] = {
        {"html", juce::MemoryBlock ("<html>busy</html>", 17),
         "varnel varnel-scene.jpg HTTP 200 17 bytes - not a picture this platform can decode, kept what was "
         "here"},
        {"bomb", pngDeclaring (60000, 60000), "not a picture this platform can decode"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The server now sends something else under the same address, so the conditional request misses.
        serve ("varnel-scene.jpg", c.body);
        auto cache = makeCache();
        refresh (*cache, "varnel", url);

        EXPECT_TRUE (cache->recentLogTexts().joinIntoString ("\n").contains (c.logged))
            << cache->recentLogTexts().joinIntoString ("\n");
        // The file on disk keeps exactly its earlier bytes.
        EXPECT_EQ (platform::sha256HexOfFile (folder().getChildFile ("scene_varnel.jpg")), digest);
        EXPECT_TRUE (cache->hasPicture ("varnel"));
    }

    // A 503 with an HTML body is logged as not fetched, and the cached picture stays.
    service.injectFault (pathOf ("varnel-scene.jpg"), devservice::Fault::statusWithHtml (503));
    auto cache = makeCache();
    refresh (*cache, "varnel", url);
    EXPECT_TRUE (cache->recentLogTexts().contains ("varnel varnel-scene.jpg HTTP 503 - not fetched"));
    EXPECT_TRUE (cache->hasPicture ("varnel"));
}

TEST_F (SceneCacheTest, BuiltInPicturesStandInAndOddIdsStayInTheFolder)
{
    auto cache = makeCache (true);

    // With built-ins on, koppa falls back to a bundled picture without any fetch, while halden has
    // none and is described as the flat ground.
    EXPECT_EQ (cache->sourceDescription ("koppa"), "bundled");
    EXPECT_GT (cache->picture ("koppa", PictureSize::whole()).getWidth(), 0);
    EXPECT_FALSE (cache->hasPicture ("halden"));
    EXPECT_EQ (cache->sourceDescription ("halden"), "(the flat ground)");

    // Separators, parent references, backslashes and spaces in ids must leave both files directly
    // inside the cache folder.
    for (const auto* id : {"../../evil", "a/b", "..", "x\\y", "UPPER case"})
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (cache->pictureFile (id).getParentDirectory(), folder());
        EXPECT_EQ (cache->sideFile (id).getParentDirectory(), folder());
    }
}

TEST (SceneCacheDimming, DarkPicturesNeedNoVeilAndBrightOnesUpTo90Percent)
{
    const auto plain = [] (juce::Colour colour)
    {
        juce::Image image (juce::Image::RGB, 1280, 548, true);
        image.clear (image.getBounds(), colour);
        return image;
    };

    // A dark tile of 0x10 grey gets no veil, white gets 1 - 60/255 (about 0.765), and an empty
    // image gets 0.
    EXPECT_EQ (SceneCache::dimmingForTile (plain (juce::Colour (0xff101010))), 0.0f);
    EXPECT_NEAR (SceneCache::dimmingForTile (plain (juce::Colours::white)), 1.0f - 60.0f / 255.0f, 0.01f);
    EXPECT_EQ (SceneCache::dimmingForTile ({}), 0.0f);
}
} // namespace

namespace
{
// Scenes are decoded for the largest size they are drawn at, only when drawn, and within the budget.
TEST_F (SceneCacheTest, ScenesAreDecodedAsLargeAsTheyAreDrawnWithinTheBudget)
{
    // A 960 x 540 scene at 4 bytes a pixel takes 2,073,600 bytes, so a budget of one and a half
    // times that holds one such scene but not two.
    constexpr juce::int64 sceneBytes = 960 * 540 * 4;
    const auto pictures = std::make_shared<DecodedPictures> (sceneBytes + sceneBytes / 2);
    SceneCache cache (SceneCache::Options{folder(), false, {}, pictures});
    const auto koppa = serve ("koppa-scene.jpg", encodedPicture (1920, 1080, juce::Colours::teal, true));
    const auto lunet = serve ("lunet-scene.jpg", encodedPicture (1920, 1080, juce::Colours::blue, true));
    refresh (cache, "koppa", koppa);
    refresh (cache, "lunet", lunet);

    EXPECT_TRUE (cache.hasPicture ("koppa") && cache.hasPicture ("lunet"));
    // hasPicture only checks the files on disk and decodes nothing.
    EXPECT_EQ (pictures->bytesHeld(), 0) << "asking whether a product has a scene decodes nothing";

    const auto half = cache.picture ("koppa", {960, 540});
    EXPECT_EQ (half.getBounds(), juce::Rectangle<int> (960, 540));
    // juce::Image equality compares the shared pixel data, so this checks that the same decode is
    // handed back.
    EXPECT_EQ (cache.picture ("koppa", {480, 270}), half) << "a smaller drawing uses the one held";
    // An eighth of the 960 width.
    EXPECT_EQ (cache.blurredPicture ("koppa", {960, 540}).getWidth(), 120);

    // Only one scene fits: the other one's decoding lets the first go, and it is decoded again when drawn.
    EXPECT_EQ (cache.picture ("lunet", {960, 540}).getBounds(), juce::Rectangle<int> (960, 540));
    // Decoding lunet has to release koppa to stay within the budget.
    EXPECT_LE (pictures->bytesHeld(), pictures->budget());
    const auto again = cache.picture ("koppa", {960, 540});
    EXPECT_EQ (again.getBounds(), juce::Rectangle<int> (960, 540));
    // half still refers to the first pixel data, so a fresh decode compares unequal.
    EXPECT_NE (again, half);

    // PictureSize::whole() asks for the full 1920 x 1080.
    EXPECT_EQ (cache.picture ("koppa", PictureSize::whole()).getBounds(), juce::Rectangle<int> (1920, 1080));
}
} // namespace

namespace
{
// A host trickling a scene would hold the scene fetches for as long as it kept on; it is given up.
TEST_F (SceneCacheTest, ATricklingSceneIsGivenUpAndSaysWhy)
{
    SceneCache::Options options{folder(), false};
    // With these limits, a host that stays under 256 bytes/s for a second is given up.
    options.limits.minimumBytesPerSecond = 256;
    options.limits.slowSeconds = 1;
    SceneCache cache (options);
    const auto url = serve ("brel-scene.jpg", encodedPicture (960, 410, juce::Colours::purple, true));
    // At 2 bytes/s the transfer stays far under the minimum, so it ends short of the body.
    service.injectFault (pathOf ("brel-scene.jpg"), devservice::Fault::slow (2));

    refresh (cache, "brel", url);

    EXPECT_TRUE (
        cache.recentLogTexts().contains ("brel brel-scene.jpg HTTP 200 - the body did not arrive whole, "
                                         "kept what was here (slower than 256 bytes/s for 1 s)"))
        << cache.recentLogTexts().joinIntoString ("\n");
    // This folder held no earlier copy of brel, so after the give-up the cache has no picture for
    // it.
    EXPECT_FALSE (cache.hasPicture ("brel"));
}
} // namespace
