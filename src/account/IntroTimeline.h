#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace hub
{
/** What the launch intro draws at one moment; every value 0..1 unless noted. */
struct IntroFrame
{
    float strokeDrawn = 0.0f; ///< the fraction of the mark's outline drawn
    float strokeStrength = 0.0f;
    float fillStrength = 0.0f;
    float captionStrength = 0.0f;
    float captionRise = 0.0f; ///< pixels the caption still sits below its place
    float veilAlpha = 1.0f;
    float overallAlpha = 1.0f; ///< of the mark and caption
    float landing = 0.0f;      ///< the move progress u of the mark onto the sign-in card
    bool ended = false;
};

namespace IntroTimeline
{
constexpr float landingSeconds = 3.88f;
constexpr float fadingSeconds = 3.58f;
constexpr float skipFadeSeconds = 0.15f;
constexpr float earliestSkipSeconds = 0.2f;
constexpr float markSide = 96.0f;

float clamp01 (float x);

/** The eased in/out curve with knees at k and 1 - k (k limited to 0.001..0.499). */
float inOut (float x, float k);

/** The landing curve: knees at 0.3 and 0.7, scale 0.7. */
float landingCurve (float x);

float easeInOutCubic (float x);

/** The planned length in seconds: longer when the mark lands on the sign-in card. */
float plannedSeconds (bool lands);

/** The intro at t seconds since its start; skipAt is the skip time in seconds or negative. Pure. */
IntroFrame frameAt (float t, bool lands, bool fullMotion, float skipAt);

/** The mark's square at landing progress u: from its own place (centred at W/2, H/2 - 20) toward the
    target square, growing or shrinking to the target's width. Pure. */
juce::Rectangle<float> markBounds (juce::Rectangle<float> component, juce::Rectangle<float> target, float u);

/** "[Intro] begin lands=1 motion=full total=3.88s display=60Hz". */
juce::String beginLine (bool lands, bool fullMotion, int refreshHz);

/** The frame statistics line written when the intro ends, from the tick times (seconds since the start),
    the seconds it played, the display's rate and the number of paints. Pure. */
juce::String statisticsLine (const std::vector<double>& tickTimes, double seconds, int refreshHz, int paints);

/** The dropped frames among the ticks: for every interval of n periods (n >= 2), n - 1. Pure. */
int droppedFrames (const std::vector<double>& tickTimes, int refreshHz);
} // namespace IntroTimeline
} // namespace hub
