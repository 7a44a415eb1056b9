/*
 * Computes the launch intro as pure functions of elapsed time. frameAt turns seconds since the
 * start into an IntroFrame using the easing curves defined here, and markBounds places the mark as
 * it moves onto a target square. The mark's outline is drawn and then filled, and a caption rises
 * in. The intro ends either by landing on the sign-in card or by fading the veil, and an optional
 * skip fades everything out over skipFadeSeconds. The logging helpers summarise a run from its
 * tick times.
 */
#include "account/IntroTimeline.h"

#include <cmath>

namespace hub::IntroTimeline
{
namespace
{
float cube (float x)
{
    return x * x * x;
}
} // namespace

float clamp01 (float x)
{
    return juce::jlimit (0.0f, 1.0f, x);
}

float inOut (float x, float k)
{
    x = clamp01 (x);
    k = juce::jlimit (0.001f, 0.499f, k);

    // Quadratic knees are joined by a straight middle, and dividing by 1 - k makes the curve reach
    // 1 at x = 1. With k = 0.15, x = 0.5 gives (0.5 - 0.075) / 0.85 = 0.5.
    if (x < k)
        return x * x / (2.0f * k) / (1.0f - k);

    if (x > 1.0f - k)
        return ((1.0f - k) - (1.0f - x) * (1.0f - x) / (2.0f * k)) / (1.0f - k);

    return (x - k / 2.0f) / (1.0f - k);
}

float landingCurve (float x)
{
    x = clamp01 (x);

    // This is inOut with k = 0.3 written out. At x = 0.3 both the knee and the middle give 0.15 /
    // 0.7 ≈ 0.214, so the pieces join.
    if (x < 0.3f)
        return x * x / 0.6f / 0.7f;

    if (x > 0.7f)
        return (0.7f - (1.0f - x) * (1.0f - x) / 0.6f) / 0.7f;

    return (x - 0.15f) / 0.7f;
}

float easeInOutCubic (float x)
{
    x = clamp01 (x);
    // Both branches give 0.5 at x = 0.5.
    return x < 0.5f ? 4.0f * cube (x) : 1.0f - cube (2.0f - 2.0f * x) / 2.0f;
}

float plannedSeconds (bool lands)
{
    return lands ? landingSeconds : fadingSeconds;
}

IntroFrame frameAt (float t, bool lands, bool fullMotion, float skipAt)
{
    IntroFrame f;

    if (fullMotion)
    {
        // The outline draws from 0.15 s to 1.75 s. The fill then rises by smoothstep (3 - 2r)r²
        // from 1.75 s to 2.4 s, while the stroke fades as the fill grows; the stroke stays hidden
        // before 0.15 s.
        f.strokeDrawn = inOut ((t - 0.15f) / 1.6f, 0.15f);
        const auto r = clamp01 ((t - 1.75f) / 0.65f);
        f.fillStrength = (3.0f - 2.0f * r) * r * r;
        f.strokeStrength = t >= 0.15f ? 1.0f - f.fillStrength : 0.0f;
    }
    else
    {
        f.strokeDrawn = 1.0f;
        // Reduced motion shows the whole outline at once and eases only the fill in, with a cubic
        // ease-out from 0.15 s to 2.4 s.
        f.fillStrength = 1.0f - cube (1.0f - clamp01 ((t - 0.15f) / 2.25f));
        f.strokeStrength = 0.0f;
    }

    // The caption fades in from 2.4 s to 2.85 s, starting 6 pixels low and rising as it appears.
    const auto captionIn = 1.0f - cube (1.0f - clamp01 ((t - 2.4f) / 0.45f));
    f.captionRise = 6.0f * cube (1.0f - clamp01 ((t - 2.4f) / 0.45f));

    if (lands)
    {
        // Landing runs from 3.13 s to 3.88 s, ending at landingSeconds. The fading branch runs
        // from 3.13 s to 3.58 s, ending at fadingSeconds.
        f.landing = landingCurve ((t - 3.13f) / 0.75f);
        f.veilAlpha = 1.0f - f.landing;
        // With full motion the mark flies onto the card and stays whole; otherwise it fades with the veil.
        f.overallAlpha = fullMotion ? 1.0f : f.veilAlpha;
        f.ended = t >= landingSeconds;
    }
    else
    {
        f.veilAlpha = 1.0f - easeInOutCubic ((t - 3.13f) / 0.45f);
        f.overallAlpha = f.veilAlpha;
        f.ended = t >= fadingSeconds;
    }

    // The caption is gone once landing reaches 0.4 (2.5 × 0.4 = 1), well before the mark arrives.
    f.captionStrength = (1.0f - juce::jmin (1.0f, 2.5f * f.landing)) * captionIn;

    if (skipAt >= 0.0f)
    {
        // A skip at 1.0 s scales the veil and the mark down to 0 by 1.15 s and ends the intro
        // then, unless the planned end comes first.
        const auto left = 1.0f - clamp01 ((t - skipAt) / skipFadeSeconds);
        f.veilAlpha *= left;
        f.overallAlpha *= left;
        f.ended = f.ended || t >= skipAt + skipFadeSeconds;
    }

    return f;
}

juce::Rectangle<float> markBounds (juce::Rectangle<float> component, juce::Rectangle<float> target, float u)
{
    // Placing the top at centreY - 68 puts the 96-pixel square's centre 20 pixels above the
    // component's centre.
    const juce::Rectangle<float> own (component.getCentreX() - markSide / 2.0f,
                                      component.getCentreY() - 68.0f, markSide, markSide);

    if (target.isEmpty())
        return own;

    u = clamp01 (u);
    // The side moves linearly from markSide to the target's width: a 48-wide target at u = 0.5
    // gives 72.
    const auto side = ((target.getWidth() / markSide - 1.0f) * u + 1.0f) * markSide;
    const auto centre = own.getCentre() + (target.getCentre() - own.getCentre()) * u;
    return juce::Rectangle<float> (side, side).withCentre (centre);
}

juce::String beginLine (bool lands, bool fullMotion, int refreshHz)
{
    return juce::String ("[Intro] begin lands=") + (lands ? "1" : "0") +
           " motion=" + (fullMotion ? "full" : "reduced") +
           " total=" + juce::String (plannedSeconds (lands), 2) + "s display=" + juce::String (refreshHz) +
           "Hz";
}

int droppedFrames (const std::vector<double>& tickTimes, int refreshHz)
{
    const auto period = 1.0 / juce::jmax (1, refreshHz);
    int dropped = 0;

    for (size_t i = 1; i < tickTimes.size(); ++i)
    {
        // Each interval is rounded to whole periods. At 60 Hz a 50 ms gap is 3 periods and counts
        // 2 dropped frames.
        const auto n = (int) std::lround ((tickTimes[i] - tickTimes[i - 1]) / period);

        if (n >= 2)
            dropped += n - 1;
    }

    return dropped;
}

juce::String statisticsLine (const std::vector<double>& tickTimes, double seconds, int refreshHz, int paints)
{
    const auto rate = juce::jmax (1, refreshHz);
    const auto period = 1.0 / rate;
    const auto frames = (int) tickTimes.size();
    // The plus one counts the tick at the start, so 3.88 s at 60 Hz expects 233 + 1 = 234 frames.
    const auto expected = (int) std::lround (seconds * rate) + 1;
    const auto percent = (int) std::lround (frames * 100.0 / expected);
    const auto fps = seconds > 0.0 ? frames / seconds : 0.0;
    int longFrames = 0, hitches = 0;
    double worst = 0.0, worstAt = 0.0;

    for (size_t i = 1; i < tickTimes.size(); ++i)
    {
        const auto interval = tickTimes[i] - tickTimes[i - 1];
        // A long frame exceeds one and a half periods, whereas a hitch exceeds a fixed 25 ms
        // whatever the display rate.
        longFrames += interval > 1.5 * period ? 1 : 0;
        hitches += interval > 0.025 ? 1 : 0;

        if (interval > worst)
        {
            worst = interval;
            worstAt = tickTimes[i];
        }
    }

    return "[Intro] frames=" + juce::String (frames) + "/" + juce::String (expected) + " (" +
           juce::String (percent) + "%) fps=" + juce::String (fps, 1) + " display=" + juce::String (rate) +
           "Hz seconds=" + juce::String (seconds, 3) + " longFrames=" + juce::String (longFrames) +
           " dropped=" + juce::String (droppedFrames (tickTimes, rate)) +
           " hitches25ms=" + juce::String (hitches) + " worstFrame=" + juce::String (worst * 1000.0, 1) +
           "ms@" + juce::String (worstAt, 2) + "s evaluations=" + juce::String (paints);
}
} // namespace hub::IntroTimeline
