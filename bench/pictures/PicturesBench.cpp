// Pictures against time, under a virtual X server (bench/run-pictures):
// - Intro: the launch intro at the display's rate while the artwork of 20 products arrives and decodes on
//   the message thread. Budget: at most 1 dropped frame in 100 (the intro's own statistics line).
// - Warm start: a signed-in view whose artwork cache holds 50 pictures, until the stage has drawn its first
//   picture, against the same view started without any pictures (the reference, measured in the same run).
//   Budget: 1.5 times the reference.

#include "account/components/HubIntroOverlay.h"
#include "app/HubMainView.h"
#include "catalog/components/HubStageScreen.h"
#include "downloads/ArtworkCache.h"
#include "downloads/PictureGuard.h"

#include <DevData.h>
#include <DevService.h>

#include <cstdlib>
#include <iostream>

#include <X11/Xlib.h>

namespace
{
class LineCatcher final : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        lines.add (message);
    }

    juce::String find (const juce::String& start) const
    {
        const juce::ScopedLock sl (lock);

        for (const auto& line : lines)
            if (line.startsWith (start))
                return line;

        return {};
    }

private:
    juce::CriticalSection lock;
    juce::StringArray lines;
};

int numberAfter (const juce::String& line, const juce::String& key)
{
    return line.fromFirstOccurrenceOf (key, false, false).getIntValue();
}

bool pump (const std::function<bool()>& done, int limitMs)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > giveUp)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}

void setEnvironment (const char* name, const juce::String& value)
{
    ::setenv (name, value.toRawUTF8(), 1);
}

//==============================================================================
/** One intro over a window while 20 products' pictures arrive; the dropped frames and the frames expected. */
std::pair<int, int> introRound (devservice::DevService& service, const juce::File& scratch, int round)
{
    LineCatcher log;
    juce::Logger::setCurrentLogger (&log);

    HubIntroOverlay intro;
    intro.setSize (1280, 800);
    juce::DocumentWindow window ("Intro bench", juce::Colours::black, 0);
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (&intro, true);
    window.setVisible (true);

    hub::ArtworkCache artwork (scratch.getChildFile ("intro-" + juce::String (round)));
    const auto& seeds = devservice::productSeeds();

    bool finished = false;
    HubIntroOverlay::Callbacks callbacks;
    callbacks.onFinished = [&] { finished = true; };
    intro.begin (false, true, callbacks);

    // Scenes are the largest pictures the service has: 20 different addresses of them, asked for at the
    // stage face's largest size, as the stage asks for card art.
    const hub::PictureSize faceSize{430, 387};

    for (int i = 0; i < 20; ++i)
        artwork.image (service.fileUrl (devservice::scenePath (seeds[(size_t) i % seeds.size()].id)) +
                           "?copy=" + juce::String (round * 100 + i),
                       faceSize);

    pump ([&] { return finished; }, 20000);
    juce::Logger::setCurrentLogger (nullptr);

    const auto line = log.find ("[Intro] frames=");
    std::cout << "  " << line << "\n";
    return {numberAfter (line, " dropped="), numberAfter (line, "/")};
}

//==============================================================================
/** Seconds from a new signed-in view until `shown` holds after a paint. */
double signedInStart (const juce::String& email, const juce::String& token,
                      const std::function<bool (HubMainView&)>& shown)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    SignedInSession session;
    HubMainView view (session);
    view.setSize (1440, 900);
    view.start (email, token);

    pump (
        [&]
        {
            view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
            return shown (view);
        },
        20000);

    return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
}

bool stageHasEntries (HubMainView& view)
{
    auto* stage = view.getStage();
    return stage != nullptr && ! view.getModel().entries().empty() && ! stage->getRail().getRows().empty();
}

bool stageShowsPicture (HubMainView& view)
{
    auto* stage = view.getStage();
    return stageHasEntries (view) && stage->getFace().showsArtwork();
}

/** Fills the artwork folder up to 50 pictures: the catalog's own, then copies under other addresses. */
void seedArtwork (const juce::File& folder, devservice::DevService& service)
{
    folder.createDirectory();
    const auto sample = juce::File (service.dataFolder().getChildFile ("files").getChildFile (
        devservice::cardImagePath (devservice::productSeeds().front().id)));

    for (int i = 0; folder.getNumberOfChildFiles (juce::File::findFiles) < 50; ++i)
        sample.copyFileTo (folder.getChildFile (
            hub::PictureGuard::cacheFileName ("https://cdn.ombrix.test/extra-" + juce::String (i) + ".png")));
}
} // namespace

int main (int argc, char* argv[])
{
    // Without a window manager some window properties do not exist; JUCE installs a forgiving error
    // handler only inside an application, so this program brings its own.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    juce::ScopedJuceInitialiser_GUI gui;
    const auto rounds = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 5;

    juce::TemporaryFile scratchName;
    const auto scratch = scratchName.getFile();
    scratch.createDirectory();
    setEnvironment ("XDG_CONFIG_HOME", scratch.getChildFile ("config").getFullPathName());
    setEnvironment ("HUB_INTRO", "off");

    devservice::DevService::Options options;
    devservice::DevService service (options);

    if (! service.start())
        return 1;

    setEnvironment ("API_BASE_URL", service.baseUrl());
    setEnvironment ("BLOG_FEED_URL", service.baseUrl() + "/api/hub-feed.json");

    std::cout << "Intro with 20 products' artwork loading (" << rounds << " rounds)\n";
    int dropped = 0, expected = 0;

    for (int round = 0; round < rounds; ++round)
    {
        const auto [d, e] = introRound (service, scratch, round);
        dropped += d;
        expected += e;
    }

    const auto perHundred = expected > 0 ? 100.0 * dropped / expected : 100.0;
    std::cout << "  dropped " << dropped << " of " << expected << " frames = " << perHundred
              << " per 100 (budget 1)\n";

    // Warm start against the start without pictures, alternating so both see the same machine load.
    const auto email = juce::String ("bench.user@example.com");
    service.setSubscription (email, true, "active");
    const auto token = service.signToken (email);
    const auto warmCache = scratch.getChildFile ("warm-cache");
    const auto coldCache = scratch.getChildFile ("no-pictures-cache");

    setEnvironment ("XDG_CACHE_HOME", warmCache.getFullPathName());
    signedInStart (email, token, stageShowsPicture); // fills the catalog cache and the artwork folder
    seedArtwork (warmCache.getChildFile ("Ombrix/HubCache/images"), service);

    std::vector<double> warm, bare;

    for (int round = 0; round < rounds; ++round)
    {
        setEnvironment ("XDG_CACHE_HOME", coldCache.getFullPathName());
        service.injectFault ("/files/images/", devservice::Fault::statusWithJson (404, "not_found"), 0);
        bare.push_back (signedInStart (email, token, stageHasEntries));
        service.clearFaults();

        setEnvironment ("XDG_CACHE_HOME", warmCache.getFullPathName());
        warm.push_back (signedInStart (email, token, stageShowsPicture));
    }

    std::sort (warm.begin(), warm.end());
    std::sort (bare.begin(), bare.end());
    const auto warmMedian = warm[warm.size() / 2], bareMedian = bare[bare.size() / 2];
    std::cout << "Warm start with 50 cached pictures: first picture after " << warmMedian * 1000.0
              << " ms (median); signed-in start without pictures " << bareMedian * 1000.0 << " ms; ratio "
              << warmMedian / bareMedian << " (budget 1.5)\n";

    service.stop();
    scratch.deleteRecursively();
    return perHundred <= 1.0 && warmMedian <= 1.5 * bareMedian ? 0 : 2;
}
