// The intro overlay's input rules and log lines, without a display refresh driving it.

#include "account/components/HubIntroOverlay.h"
#include "support/LocalService.h"

#include <gtest/gtest.h>

using namespace hub::test;

namespace
{
// The overlay reads time only through the injected lambda, which captures nowMs by reference. Each
// step moves the clock by hand: clicks at 0 ms and 199 ms after begin must not skip. At 250 ms a
// Ctrl+C press must still not skip, while a plain space key does.
TEST (HubIntroOverlay, SkipsOnlyAfterTheFirstFifthOfASecondAndNeverForShortcuts)
{
    CapturingLogger log;
    double nowMs = 70000.0; // the intro's clock, moved by hand
    HubIntroOverlay intro ([&nowMs] { return nowMs; });
    intro.setSize (1280, 800);

    std::vector<std::pair<float, bool>> landing;
    HubIntroOverlay::Callbacks callbacks;
    callbacks.onLandProgress = [&] (float u, bool full) { landing.emplace_back (u, full); };
    intro.begin (true, false, callbacks);

    EXPECT_TRUE (log.contains ("[Intro] begin lands=1 motion=reduced total=3.88s display=60Hz"))
        << log.text();
    // onLandProgress fires synchronously inside begin, so the vector already holds one entry
    // before any time passes.
    ASSERT_EQ (landing.size(), 1u) << "the initial landing state is reported at once";
    EXPECT_EQ (landing[0], std::make_pair (0.0f, false));
    EXPECT_TRUE (intro.isActive());

    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, &intro, &intro, juce::Time::getCurrentTime(), {},
                                  juce::Time::getCurrentTime(), 1, false);
    intro.mouseDown (click);
    EXPECT_FALSE (log.text().contains ("skipped")) << "too early";

    nowMs += 199.0;
    intro.mouseDown (click);
    EXPECT_FALSE (log.text().contains ("skipped")) << "still too early";

    nowMs += 51.0;
    // Returning false leaves the shortcut unconsumed, so JUCE offers the key to other listeners
    // instead of the overlay swallowing it.
    EXPECT_FALSE (intro.keyPressed (juce::KeyPress ('c', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (log.text().contains ("skipped"));

    EXPECT_TRUE (intro.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (log.contains ("[Intro] skipped by input: key keyCode 32")) << log.text();

    intro.mouseDown (click);
    // indexOf equal to lastIndexOf means "skipped" occurs exactly once, so a click after the skip
    // adds no second skip line.
    EXPECT_EQ (log.text().indexOf ("skipped"), log.text().lastIndexOf ("skipped")) << "one skip at most";
}

TEST (HubIntroOverlay, EndsEvenWhenNoVerticalBlankEverArrives)
{
    // Off screen, the display sends the overlay no vertical blank at all, as some window systems never do.
    CapturingLogger log;
    // With no clock given, the overlay runs on its own time. pumpUntil allows up to 30000 ms for
    // onFinished, and the log must show that the timer fallback started after 100 ms without a
    // vertical blank.
    HubIntroOverlay intro;
    intro.setSize (1280, 800);
    bool finished = false;
    HubIntroOverlay::Callbacks callbacks;
    callbacks.onFinished = [&finished] { finished = true; };
    intro.begin (false, false, callbacks);

    ASSERT_TRUE (pumpUntil ([&] { return finished; }, 30000)) << log.text();
    EXPECT_FALSE (intro.isActive());
    EXPECT_TRUE (log.contains ("[Intro] no vertical blank for 100 ms - a timer draws the frames"))
        << log.text();
    EXPECT_TRUE (log.text().contains ("[Intro] frames=")) << log.text();
}
} // namespace
