// Pictures in the hub's window: the launch intro landing on the sign-in card, and the signed-in stage with
// product artwork, scene pictures and news from the local service. The real binary under the test command's
// X server, real X input, checks on the log and the pixels, and screenshots to look at.

#include "HubWindowFixture.h"
#include "downloads/PictureGuard.h"

#include <DevData.h>
#include <DevService.h>
#include <gtest/gtest.h>

#include <set>

using namespace hub::test;

namespace
{
constexpr int limitMs = 30000;
constexpr const char* subscriber = "pictures.user@example.com";

const juce::Colour accent{0xff81e3ff};
const juce::Colour veil{0xff17181b};

/** How many distinct colours (in steps of 2^shift) an area holds: a picture has many, a flat fill few. */
int distinctColours (const juce::Image& image, juce::Rectangle<int> area, int shift = 4)
{
    std::set<int> seen;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
        {
            const auto c = image.getPixelAt (x, y);
            seen.insert ((c.getRed() >> shift) << 16 | (c.getGreen() >> shift) << 8 | (c.getBlue() >> shift));
        }

    return (int) seen.size();
}

class PicturesWindow : public HubWindowFixture
{
protected:
    PicturesWindow()
        : HubWindowFixture ("pictures-")
        , cacheHome ("XDG_CACHE_HOME", home.path().getChildFile ("cache").getFullPathName().toStdString())
    {
    }

    void SetUp() override
    {
        HubWindowFixture::SetUp();

        if (! HasFatalFailure())
            feed.emplace ("BLOG_FEED_URL", (service.baseUrl() + "/api/hub-feed.json").toStdString());
    }

    juce::File cacheFolder() const { return home.path().getChildFile ("cache/Ombrix/HubCache"); }

    ScopedEnvironmentVariable cacheHome;
    std::optional<ScopedEnvironmentVariable> feed, intro;
};

TEST_F (PicturesWindow, TheIntroDrawsTheMarkAndLandsItOnTheSignInCard)
{
    intro.emplace ("HUB_INTRO", "on");
    HubProcess hub;
    ASSERT_TRUE (hub.start ({HUB_APP_BINARY}));
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Intro] begin lands=1 motion="); })) << log();

    // Pictures as the intro plays, each with the time it was taken, until the statistics line says it ended.
    std::vector<std::pair<double, juce::Image>> shots;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    waitFor (
        [&]
        {
            if (const auto window = windowOf (hub))
                if (auto shot = driver.capture (window); shot.isValid())
                    shots.emplace_back ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0, shot);

            return logContains ("[Intro] frames=");
        },
        limitMs);

    ASSERT_TRUE (logContains ("[Intro] frames=")) << log();
    ASSERT_FALSE (shots.empty());

    // Mid-flight: the veil still darkens most of the window and the mark, full of accent, is no longer at
    // its own place in the middle.
    const auto size = sizeOf (hub);
    const auto card = cardLayout (hub, hub::SignInStage::email);
    const juce::Rectangle<int> ownPlace (size.getWidth() / 2 - 48, size.getHeight() / 2 - 68, 96, 96);
    const juce::Image* flight = nullptr;
    const juce::Image* drawn = nullptr;

    for (const auto& [at, shot] : shots)
    {
        const auto marked = countNear (shot, ownPlace, accent, 60);

        if (drawn == nullptr && marked > 1500)
            drawn = &shot;

        if (drawn != nullptr && flight == nullptr && marked < 1200 &&
            countNear (shot, ownPlace, veil, 12) < 9000 &&
            countNear (shot, ownPlace.getUnion (card.mark), accent, 60) > 300)
            flight = &shot;
    }

    if (drawn != nullptr)
        saveScreenshot (*drawn, "intro-filled");

    if (flight != nullptr)
        saveScreenshot (*flight, "intro-mid-flight");

    EXPECT_NE (drawn, nullptr) << "the filled mark was never seen at its own place";
    EXPECT_NE (flight, nullptr) << "the mark was never seen on its way to the card (" << shots.size()
                                << " pictures)";

    // Landed: the card's own mark square shows the mark, the veil is gone, the card answers.
    const auto landed = waitUntilDrawn (hub, [&] (const juce::Image& shot)
                                        { return countNear (shot, card.mark, accent) > 40; });
    EXPECT_GT (countNear (landed, card.mark, accent), 40);
    saveScreenshot (landed, "intro-landed");

    const auto stats = log()
                           .fromFirstOccurrenceOf ("[Intro] frames=", true, false)
                           .upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_TRUE (stats.contains (" dropped=") && stats.contains (" evaluations=")) << stats;
    EXPECT_FALSE (logContains ("[Intro] skipped by input"));
}

TEST_F (PicturesWindow, WithReducedMotionTheMarkOnlyFadesAndTheCardShowsItsOwn)
{
    intro.emplace ("HUB_INTRO", "on");
    ScopedEnvironmentVariable reduced ("HUB_REDUCED_MOTION", "1");
    HubProcess hub;
    ASSERT_TRUE (hub.start ({HUB_APP_BINARY}));
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Intro] begin lands=1 motion=reduced total=3.88s"); }))
        << log();

    // The whole mark appears at its own place and never travels: nothing of it lies between there and the
    // card's mark square while the intro plays.
    const auto size = sizeOf (hub);
    const auto card = cardLayout (hub, hub::SignInStage::email);
    const juce::Rectangle<int> ownPlace (size.getWidth() / 2 - 48, size.getHeight() / 2 - 68, 96, 96);
    const auto between = juce::Rectangle<int>::leftTopRightBottom (
        card.mark.getRight() + 8, card.mark.getBottom() + 8, ownPlace.getX() - 8, ownPlace.getY() - 8);
    int travelling = 0, whole = 0;

    waitFor (
        [&]
        {
            if (const auto window = windowOf (hub))
                if (auto shot = driver.capture (window); shot.isValid())
                {
                    travelling =
                        juce::jmax (travelling, countNear (shot, between, juce::Colour (0xff81e3ff), 30));
                    whole = juce::jmax (whole, countNear (shot, ownPlace, juce::Colour (0xff81e3ff), 60));
                }

            return logContains ("[Intro] frames=");
        },
        limitMs);

    EXPECT_GT (whole, 1500) << "the filled mark at its own place";
    EXPECT_LT (travelling, 20) << "the mark flew although motion is reduced";
    const auto landed = waitUntilDrawn (hub, [&] (const juce::Image& shot)
                                        { return countNear (shot, card.mark, accent) > 40; });
    EXPECT_GT (countNear (landed, card.mark, accent), 40);
}

TEST_F (PicturesWindow, TheStageShowsArtworkScenesAndNewsFromTheService)
{
    service.setSubscription (subscriber, true, "active");
    HubProcess hub;
    ASSERT_TRUE (launch (hub)) << log();
    ASSERT_TRUE (signInWithCode (hub, subscriber)) << log();

    // The scene pictures, the artwork of the selected product and the news all come from the service.
    ASSERT_TRUE (
        waitFor ([&] { return logContains ("[Blog] feed -> 200, 4 post(s) kept, 2 drawn per launch"); }))
        << log();
    ASSERT_TRUE (waitFor ([&] { return logContains (" HTTP 200 ") && logContains (" - written"); })) << log();
    ASSERT_TRUE (waitFor ([&] { return logContains (devservice::newsCoverPath (0) + " -> cached "); }))
        << log();
    EXPECT_TRUE (cacheFolder().getChildFile ("scenes").getNumberOfChildFiles (juce::File::findFiles,
                                                                              "scene_*.json") > 0);
    EXPECT_GT (cacheFolder().getChildFile ("images").getNumberOfChildFiles (juce::File::findFiles), 0);

    // The shelf's news tiles at the bottom of the stage carry cover pictures: many colours where a tile
    // without a picture is a flat surface.
    const auto size = sizeOf (hub);
    const auto stageWidth = juce::jmin (size.getWidth(), 1440);
    const auto e = (size.getWidth() - stageWidth) / 2;
    const auto pageHeight = size.getHeight() - 48;
    const auto tileHeight = pageHeight < 900 ? 88 : 176;
    const auto o = juce::jmax (0, pageHeight - (652 + 24 + tileHeight)) / 2;
    const auto tileWidth = juce::jmin ((stageWidth - 28 - 336 - 16) / 2, 530);
    const juce::Rectangle<int> firstTile (e + 336, 48 + o + 652, tileWidth, tileHeight);
    // The right quarter of the tile: inside its cover picture, clear of the texts.
    const auto cover = firstTile.withLeft (firstTile.getRight() - tileWidth / 4).reduced (4);

    const auto stage =
        waitUntilDrawn (hub, [&] (const juce::Image& shot) { return distinctColours (shot, cover) > 12; });
    saveScreenshot (stage, "stage");
    EXPECT_GT (distinctColours (stage, cover), 12) << "no cover picture on the first news tile";
    saveScreenshot (stage.getClippedImage (firstTile.withWidth (2 * tileWidth + 16).expanded (24)), "shelf");

    // The scene behind the stage: above the artwork the page shows a picture, not the flat background.
    const juce::Rectangle<int> sceneArea (e + 336, 48 + o + 40, 340, 300);
    EXPECT_GT (distinctColours (stage, sceneArea, 1), 40) << distinctColours (stage, sceneArea, 1);

    // A warm start: the cached pictures show without asking for them again.
    hub.kill();
    const auto artworkPath = "/files/" + devservice::cardImagePath ("drosk");
    const auto before = service.requestCount (artworkPath);
    ASSERT_GT (before, 0);
    HubProcess again;
    ASSERT_TRUE (launch (again)) << log();
    const auto warm =
        waitUntilDrawn (again, [&] (const juce::Image& shot) { return distinctColours (shot, cover) > 12; });
    saveScreenshot (warm, "stage-warm");
    EXPECT_GT (distinctColours (warm, cover), 12)
        << "no cover picture on the first news tile after a warm start";
    EXPECT_GT (distinctColours (warm, sceneArea, 1), 40) << "no scene behind the stage after a warm start";
    EXPECT_TRUE (waitFor ([&] { return logContains (" HTTP 304 not modified"); })) << log();
    EXPECT_EQ (service.requestCount (artworkPath), before) << "the artwork came from the disk";
}
} // namespace
