#pragma once

#include <juce_core/juce_core.h>

namespace hub
{
/** The hub's pages, in display order. */
enum class Page
{
    MyProducts,
    AllProducts,
    Downloads,
    Updates,
    Settings,
    Support,
    Samples
};

/** The chrome bar's navigation words, left to right. */
enum class Nav
{
    library,
    store,
    samples,
    manage,
    system
};

inline constexpr Nav allNavs[] = {Nav::library, Nav::store, Nav::samples, Nav::manage, Nav::system};

/** "MY PRODUCTS", "ALL PRODUCTS", ... as the log names pages. Pure. */
const char* pageWord (Page page);

/** "LIBRARY", "STORE", ... as the chrome bar draws them. Pure. */
const char* navWord (Nav nav);

/** The page a word opens. Pure. */
Page pageForNav (Nav nav);

/** The word highlighted while a page shows (MANAGE for Downloads and Updates, SYSTEM for Settings and
    Support). Pure. */
Nav navForPage (Page page);

/** The log line of a page change: "[Shell] page -> <word>". Pure. */
juce::String pageLogLine (Page page);

/** Where the chrome bar's first word starts for a bar width and the width reserved on its right:
    centred over the bar, pulled left of the reserved width, never left of 145. Pure. */
int navWordsStart (int barWidth, int reservedRight);

/** The x offsets of the five words from the start, in Nav order. */
inline constexpr int navWordOffsets[] = {0, 104, 188, 288, 380};

//==============================================================================
/** The easing of every face animation: a cubic Bézier with control points (0.294, 0.7) and (0.913, 1.0),
    solved for x by Newton's method. Takes and gives 0..1 (input clamped). Pure. */
double faceCurve (double progress);

/** A value that eases from where it is toward a target. Driven by a caller's clock; any thread that owns
    it. */
struct AnimatedValue
{
    double current = 0.0, from = 0.0, target = 0.0;
    double elapsedMs = 0.0, durationMs = 0.0;

    /** Starts easing toward a target over a duration (0 jumps). A target equal to the current target
        changes nothing. */
    void setTarget (double newTarget, double duration);

    /** Moves on by some milliseconds; returns true while still moving. */
    bool advance (double ms);

    bool isMoving() const noexcept { return current != target; }
};

/** Face animations' durations: the given one, or 0 when the desktop asks for reduced motion. */
double animationMs (double durationMs);
} // namespace hub
