/*
 * Maps pages and navigation words to each other and to their display and log text, and places the
 * chrome bar's words. It also supplies the easing curve that face animations follow. AnimatedValue
 * keeps its own start, target and elapsed time and moves only through advance. animationMs makes
 * durations 0 under reduced motion, so setTarget then jumps straight to the target.
 */
#include "core/HubNavigation.h"

#include "platform/Motion.h"

#include <cmath>

namespace hub
{
const char* pageWord (Page page)
{
    switch (page)
    {
        case Page::MyProducts:
            return "MY PRODUCTS";
        case Page::AllProducts:
            return "ALL PRODUCTS";
        case Page::Downloads:
            return "DOWNLOADS";
        case Page::Updates:
            return "UPDATES";
        case Page::Settings:
            return "SETTINGS";
        case Page::Support:
            return "SUPPORT";
        case Page::Samples:
            return "SAMPLES";
    }

    // This line is reached only for a value outside the enum; without it, such a value would fall
    // off the end of the function.
    return "";
}

const char* navWord (Nav nav)
{
    switch (nav)
    {
        case Nav::library:
            return "LIBRARY";
        case Nav::store:
            return "STORE";
        case Nav::samples:
            return "SAMPLES";
        case Nav::manage:
            return "MANAGE";
        case Nav::system:
            return "SYSTEM";
    }

    return "";
}

Page pageForNav (Nav nav)
{
    switch (nav)
    {
        case Nav::library:
            return Page::MyProducts;
        case Nav::store:
            return Page::AllProducts;
        case Nav::samples:
            return Page::Samples;
        case Nav::manage:
            return Page::Downloads;
        case Nav::system:
            return Page::Settings;
    }

    return Page::MyProducts;
}

Nav navForPage (Page page)
{
    switch (page)
    {
        case Page::MyProducts:
            return Nav::library;
        case Page::AllProducts:
            return Nav::store;
        case Page::Samples:
            return Nav::samples;
        case Page::Downloads:
        case Page::Updates:
            return Nav::manage;
        case Page::Settings:
        case Page::Support:
            return Nav::system;
    }

    return Nav::library;
}

juce::String pageLogLine (Page page)
{
    return juce::String ("[Shell] page -> ") + pageWord (page);
}

int navWordsStart (int barWidth, int reservedRight)
{
    constexpr double wordsWidth = 428.0;
    // Example: a 1200-wide bar with 200 reserved gives pulledLeft = max(145, 512) = 512 and
    // centred = 386, so the words start at 386. At 800 wide, pulledLeft is 145 and wins over 186.
    const auto pulledLeft = juce::jmax (145.0, barWidth - 24.0 - reservedRight - 36.0 - wordsWidth);
    const auto centred = (barWidth - wordsWidth) / 2.0;
    return (int) std::lround (juce::jmin (pulledLeft, centred));
}

//==============================================================================
namespace
{
constexpr double x1 = 0.294, x2 = 0.913, y1 = 0.7, y2 = 1.0;

double bezier (double t, double a, double b)
{
    const auto u = 1.0 - t;
    // One coordinate of a cubic Bézier from 0 to 1 with inner control values a and b; the 0 start
    // point contributes no term.
    return 3.0 * u * u * t * a + 3.0 * u * t * t * b + t * t * t;
}

double bezierSlope (double t, double a, double b)
{
    const auto u = 1.0 - t;
    return 3.0 * u * u * a + 6.0 * u * t * (b - a) + 3.0 * t * t * (1.0 - b);
}
} // namespace

double faceCurve (double progress)
{
    const auto p = juce::jlimit (0.0, 1.0, progress);
    auto t = p;

    // Newton's method searches for the t whose x equals progress, starting from t = progress. It
    // stops after eight steps, below a 1e-6 error, or on a near-flat slope, which avoids dividing
    // by almost zero.
    for (int step = 0; step < 8; ++step)
    {
        const auto error = bezier (t, x1, x2) - p;

        if (std::abs (error) < 1e-6)
            break;

        const auto slope = bezierSlope (t, x1, x2);

        if (slope <= 1e-6)
            break;

        t = juce::jlimit (0.0, 1.0, t - error / slope);
    }

    return bezier (t, y1, y2);
}

void AnimatedValue::setTarget (double newTarget, double duration)
{
    if (std::abs (newTarget - target) < 1e-6)
        return;

    // Re-targeting mid-flight starts from the current eased value, so the motion never jumps back.
    from = current;
    target = newTarget;
    elapsedMs = 0.0;
    durationMs = juce::jmax (0.0, duration);

    if (durationMs <= 0.0)
        current = target;
}

bool AnimatedValue::advance (double ms)
{
    if (current == target)
        return false;

    // Each tick counts as at least 1 ms, so a zero or negative clock step still lets the animation
    // finish.
    elapsedMs += juce::jmax (1.0, ms);

    if (durationMs <= 0.0 || elapsedMs >= durationMs)
    {
        current = target;
        return false;
    }

    current = from + (target - from) * faceCurve (elapsedMs / durationMs);
    return true;
}

double animationMs (double durationMs)
{
    return platform::animationsEnabled() ? durationMs : 0.0;
}
} // namespace hub
