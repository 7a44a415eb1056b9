// The launch intro's timeline, landing and statistics: pure functions of time.

#include "account/IntroTimeline.h"

#include <gtest/gtest.h>

using namespace hub;
namespace T = hub::IntroTimeline;

namespace
{
TEST (IntroTimeline, TheBeginLineNamesLandingMotionLengthAndRate)
{
    // Landing adds 0.3 s to the total (3.88 s against 3.58 s). The two flags read as lands and
    // full motion, and the last argument is the display rate.
    EXPECT_EQ (T::beginLine (true, true, 60), "[Intro] begin lands=1 motion=full total=3.88s display=60Hz");
    EXPECT_EQ (T::beginLine (false, false, 144),
               "[Intro] begin lands=0 motion=reduced total=3.58s display=144Hz");
}

TEST (IntroTimeline, FullMotionDrawsTheOutlineThenFillsAndEnds)
{
    // frameAt takes the time in seconds, whether the mark lands, whether motion is full, and the
    // skip time, where -1 means no skip.
    const auto early = T::frameAt (0.1f, false, true, -1.0f);
    EXPECT_EQ (early.strokeDrawn, 0.0f);
    EXPECT_EQ (early.strokeStrength, 0.0f);

    // At 0.95 s the outline is about half drawn at full strength, while the fill has not started.
    const auto drawing = T::frameAt (0.95f, false, true, -1.0f);
    EXPECT_NEAR (drawing.strokeDrawn, 0.5f, 0.01f);
    EXPECT_EQ (drawing.fillStrength, 0.0f);
    EXPECT_EQ (drawing.strokeStrength, 1.0f);

    // By 2.6 s the fill has replaced the outline and the caption is mostly in, with the veil still
    // fully opaque.
    const auto filled = T::frameAt (2.6f, false, true, -1.0f);
    EXPECT_EQ (filled.fillStrength, 1.0f);
    EXPECT_EQ (filled.strokeStrength, 0.0f);
    EXPECT_GT (filled.captionStrength, 0.5f);
    EXPECT_EQ (filled.veilAlpha, 1.0f);

    // The frame ends exactly at the total printed by beginLine: 3.58 s without landing and 3.88 s
    // with it.
    EXPECT_FALSE (T::frameAt (3.57f, false, true, -1.0f).ended);
    EXPECT_TRUE (T::frameAt (3.58f, false, true, -1.0f).ended);
    EXPECT_FALSE (T::frameAt (3.87f, true, true, -1.0f).ended);
    EXPECT_TRUE (T::frameAt (3.88f, true, true, -1.0f).ended);
}

TEST (IntroTimeline, ReducedMotionShowsTheWholeMarkThatOnlyFades)
{
    // With reduced motion the outline is complete from the start and never shown as a stroke; only
    // the fill fades in.
    const auto frame = T::frameAt (0.5f, true, false, -1.0f);
    EXPECT_EQ (frame.strokeDrawn, 1.0f);
    EXPECT_EQ (frame.strokeStrength, 0.0f);
    EXPECT_GT (frame.fillStrength, 0.0f);

    const auto leaving = T::frameAt (3.5f, true, false, -1.0f);
    EXPECT_GT (leaving.landing, 0.0f);
    EXPECT_NEAR (leaving.overallAlpha, leaving.veilAlpha, 1e-6f) << "the mark fades with the veil";
}

TEST (IntroTimeline, ASkipFadesEverythingOutIn150ms)
{
    // A skip at 1.0 s ends the intro at 1.15 s. At 1.075 s, halfway through the 150 ms fade, the
    // veil alpha is 0.5.
    EXPECT_FALSE (T::frameAt (1.14f, false, true, 1.0f).ended);
    EXPECT_TRUE (T::frameAt (1.15f, false, true, 1.0f).ended);
    EXPECT_NEAR (T::frameAt (1.075f, false, true, 1.0f).veilAlpha, 0.5f, 0.01f);
}

TEST (IntroTimeline, TheMarkLandsOnTheCardsMarkSquare)
{
    const juce::Rectangle<float> window (0, 0, 1280, 800);
    const juce::Rectangle<float> target (560, 180, 40, 40);

    const auto near = [] (juce::Rectangle<float> a, juce::Rectangle<float> b)
    {
        return std::abs (a.getX() - b.getX()) < 0.01f && std::abs (a.getY() - b.getY()) < 0.01f &&
               std::abs (a.getWidth() - b.getWidth()) < 0.01f &&
               std::abs (a.getHeight() - b.getHeight()) < 0.01f;
    };

    // At progress 0 the mark is a 96-pixel square centred horizontally ((1280 - 96) / 2 = 592). At
    // progress 1 it is exactly the target square.
    EXPECT_TRUE (near (T::markBounds (window, target, 0.0f), {592, 332, 96, 96}));
    EXPECT_TRUE (near (T::markBounds (window, target, 1.0f), target));
    // Halfway, the width is 68, the mean of 96 and 40.
    EXPECT_NEAR (T::markBounds (window, target, 0.5f).getWidth(), 68.0f, 0.01f);

    // The curves meet their ends and are continuous at their knees.
    EXPECT_FLOAT_EQ (T::landingCurve (1.0f), 1.0f);
    EXPECT_NEAR (T::landingCurve (0.3f - 1e-4f), T::landingCurve (0.3f + 1e-4f), 1e-3f);
    EXPECT_NEAR (T::inOut (0.15f - 1e-4f, 0.15f), T::inOut (0.15f + 1e-4f, 0.15f), 1e-3f);
    EXPECT_FLOAT_EQ (T::easeInOutCubic (0.5f), 0.5f);
}

TEST (IntroTimeline, TheStatisticsLineCountsDroppedFramesAndHitches)
{
    std::vector<double> ticks;

    // These are 145 ticks spaced 1/144 s apart over one second, so every expected frame is
    // present. The fps figure is 145 ticks over 1.0 s, and the worst frame is one period, 1000 /
    // 144 ≈ 6.9 ms.
    for (int i = 0; i <= 144; ++i)
        ticks.push_back (i / 144.0);

    // Expected frames are the rate times the seconds plus one (145). The last argument is the
    // evaluation count, which is printed at the end of the line.
    EXPECT_TRUE (T::statisticsLine (ticks, 1.0, 144, 145)
                     .startsWith ("[Intro] frames=145/145 (100%) fps=145.0 display=144Hz seconds=1.000 "
                                  "longFrames=0 dropped=0 hitches25ms=0 worstFrame=6.9ms@"));
    EXPECT_TRUE (T::statisticsLine (ticks, 1.0, 144, 145).endsWith ("s evaluations=145"));

    // At 60 Hz: one gap of three periods (two frames dropped) at 0.5 s.
    std::vector<double> sixty;

    for (int i = 0; i <= 60; ++i)
        if (i != 30 && i != 31)
            sixty.push_back (i / 60.0);

    // Ticks 30 and 31 are missing, so one gap runs from 29/60 to 32/60 s. That is 50 ms: one long
    // frame holding two dropped frames, above the 25 ms hitch limit. It is reported at its end,
    // 32/60 ≈ 0.53 s. The frame count is 59 of 61 expected, rounded to 97%.
    const auto line = T::statisticsLine (sixty, 1.0, 60, 59);
    EXPECT_TRUE (line.contains (" frames=59/61 (97%)")) << line;
    EXPECT_TRUE (line.contains (" longFrames=1 dropped=2 hitches25ms=1 worstFrame=50.0ms@0.53s")) << line;
}
} // namespace
