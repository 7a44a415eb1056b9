/*
 * Plays a timed intro over the window. begin resets the run's state and starts two frame drivers:
 * a vertical-blank attachment, and a timer at the display's refresh interval that only ticks after
 * 100 ms without a vertical blank. Both lead to tick, which reads the elapsed clock time, asks
 * hub::IntroTimeline for the frame, reports landing progress and repaints. A click or key records
 * a skip time that the timeline reads on every later frame. When a frame says it has ended, finish
 * stops both drivers, logs statistics, reports full landing, hides the overlay and calls
 * onFinished.
 */
#include "account/components/HubIntroOverlay.h"

#include "platform/Platform.h"
#include "platform/SystemInfo.h"
#include "ui/OmbrixColours.h"
#include "ui/OmbrixFontCache.h"

namespace
{
// How long the frames may wait for a vertical blank before a timer draws them.
constexpr int verticalBlankSilenceMs = 100;

const juce::Colour veil = OmbrixPalette::hub().background;
const juce::Colour accent = OmbrixPalette::hubAccent;
const juce::Colour textDim = OmbrixPalette::hub().textDim;

/** The hub's mark in a unit square: a ring around a dot, as drawHubMark paints it. */
void buildMark (juce::Path& outline, juce::Path& fill)
{
    constexpr float ring = 0.14f, dot = 0.32f;
    outline.clear();
    outline.addEllipse (0.0f, 0.0f, 1.0f, 1.0f);
    outline.addEllipse (ring, ring, 1.0f - 2.0f * ring, 1.0f - 2.0f * ring);
    outline.addEllipse (0.5f - dot / 2.0f, 0.5f - dot / 2.0f, dot, dot);

    fill = outline;
    // Filled with the even-odd rule, the three ellipses give the ring between the outer and inner
    // circles plus the dot, while the stroke traces all three circles.
    fill.setUsingNonZeroWinding (false);
}

/** The first fraction of a path's length, as open sub-paths. */
juce::Path partOfPath (const juce::Path& path, const juce::AffineTransform& transform, float fraction)
{
    juce::Path part;

    if (fraction <= 0.0f)
        return part;

    const auto total = path.getLength (transform);
    // A fraction above 1 is clamped to 1. For a 200-pixel outline and a fraction of 0.25, 50
    // pixels of flattened segments are copied, and the last segment is cut at the leftover length.
    auto remaining = total * juce::jmin (1.0f, fraction);
    juce::PathFlatteningIterator it (path, transform);
    bool started = false;

    while (remaining > 0.0f && it.next())
    {
        const juce::Line<float> segment (it.x1, it.y1, it.x2, it.y2);

        // The iterator's sub-path index is 0 on the first segment of each sub-path, so each circle
        // starts its own piece instead of being joined to the previous one by a line.
        if (! started || it.subPathIndex == 0)
        {
            part.startNewSubPath (segment.getStart());
            started = true;
        }

        const auto length = segment.getLength();

        if (length >= remaining)
        {
            part.lineTo (segment.getPointAlongLine (remaining));
            break;
        }

        part.lineTo (segment.getEnd());
        remaining -= length;
    }

    return part;
}

int displayRefreshHz (const juce::Component& component)
{
    const auto* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect (component.getScreenBounds());
    // The rate is rounded, so 59.94 Hz gives 60; a display missing from the desktop list, or one
    // reporting no rate, gives 0.
    const auto rate = display != nullptr ? juce::roundToInt (display->verticalFrequencyHz.value_or (0.0)) : 0;

    // A display that reports nothing (or 1 Hz) keeps the common 60.
    return rate > 1 ? rate : 60;
}
} // namespace

HubIntroOverlay::HubIntroOverlay (Clock clockToUse)
    : clock (std::move (clockToUse))
{
    setVisible (false);
    setWantsKeyboardFocus (true);
    buildMark (markOutline, markFill);
}

HubIntroOverlay::~HubIntroOverlay()
{
    // Both drivers are stopped before the members go, so neither can call tick on an overlay being
    // torn down.
    stopTimer();
    vblank.reset();
}

double HubIntroOverlay::secondsNow() const
{
    // Elapsed seconds since begin, read from the injected clock, so a test's clock alone decides
    // which frames appear.
    return (clock() - startMs) / 1000.0;
}

void HubIntroOverlay::begin (bool shouldLand, bool motionFull, Callbacks newCallbacks)
{
    lands = shouldLand;
    fullMotion = motionFull;
    callbacks = std::move (newCallbacks);
    playing = true;
    skipAt = -1.0f;
    tickTimes.clear();
    paints = 0;
    refreshHz = displayRefreshHz (*this);
    startMs = clock();
    // The last vertical blank is set to the start time, so the timer waits a full 100 ms of
    // silence before it takes over.
    lastVerticalBlankMs = startMs;
    timerDrives = false;
    frame = hub::IntroTimeline::frameAt (0.0f, lands, fullMotion, skipAt);

    juce::Logger::writeToLog (hub::IntroTimeline::beginLine (lands, fullMotion, refreshHz));

    setVisible (true);
    toFront (true);

    // Focus is taken only when the overlay is on screen; with focus, keys reach keyPressed and can
    // skip.
    if (isShowing())
        grabKeyboardFocus();

    if (lands)
        reportLanding (0.0f);

    // A fresh attachment replaces any earlier one. The timer interval is 1000 / Hz, 16 ms at 60
    // Hz, and never below 1 ms for rates above 1000.
    vblank = std::make_unique<juce::VBlankAttachment> (this, [this] { onVerticalBlank(); });
    startTimer (juce::jmax (1, 1000 / refreshHz));
    repaint();
}

void HubIntroOverlay::onVerticalBlank()
{
    lastVerticalBlankMs = clock();
    tick();
}

void HubIntroOverlay::timerCallback()
{
    // The display's vertical blank drives the frames; the timer only stands in when none has come for a
    // while, as under some window systems none ever arrives, and the intro must end all the same.
    const auto silentMs = clock() - lastVerticalBlankMs;

    if (silentMs < verticalBlankSilenceMs)
        return;

    // Only begin resets timerDrives, so the fallback is logged once per run even if vertical
    // blanks return and stop again.
    if (! timerDrives)
    {
        timerDrives = true;
        juce::Logger::writeToLog ("[Intro] no vertical blank for " + juce::String (verticalBlankSilenceMs) +
                                  " ms - a timer draws the frames");
    }

    tick();
}

void HubIntroOverlay::reportLanding (float u)
{
    if (callbacks.onLandProgress != nullptr)
        callbacks.onLandProgress (u, fullMotion);
}

void HubIntroOverlay::tick()
{
    if (! playing)
        return;

    const auto t = secondsNow();
    tickTimes.push_back (t);
    // skipAt stays -1 until a skip is accepted, and the timeline receives it on every frame.
    frame = hub::IntroTimeline::frameAt ((float) t, lands, fullMotion, skipAt);

    if (lands)
        reportLanding (frame.landing);

    repaint();

    if (frame.ended)
        finish();
}

void HubIntroOverlay::finish()
{
    // playing drops first, so any tick or paint that still arrives returns at once.
    playing = false;
    stopTimer();
    vblank.reset();

    const auto seconds = secondsNow();
    juce::Logger::writeToLog (hub::IntroTimeline::statisticsLine (tickTimes, seconds, refreshHz, paints));

    if (lands)
        reportLanding (1.0f);

    setVisible (false);

    // onFinished runs last, after the overlay has stopped, hidden itself and reported full
    // landing, so the callback sees it inactive.
    if (callbacks.onFinished != nullptr)
        callbacks.onFinished();
}

void HubIntroOverlay::requestSkip (const juce::String& source)
{
    const auto t = (float) secondsNow();

    // A skip is accepted only once per run, and not before the timeline's earliest skip time.
    if (! playing || skipAt >= 0.0f || t < hub::IntroTimeline::earliestSkipSeconds)
        return;

    skipAt = t;
    juce::Logger::writeToLog ("[Intro] skipped by input: " + source);
}

void HubIntroOverlay::mouseDown (const juce::MouseEvent&)
{
    requestSkip ("click");
}

bool HubIntroOverlay::keyPressed (const juce::KeyPress& key)
{
    if (! playing)
        return false;

    // Shortcuts such as Ctrl+C are not a request to skip; they go on to whoever handles them.
    if (key.getModifiers().isCtrlDown() || key.getModifiers().isAltDown())
        return false;

    requestSkip ("key keyCode " + juce::String (key.getKeyCode()));
    // Any other key is consumed while playing, even when a skip was already recorded or came too
    // early.
    return true;
}

juce::Rectangle<float> HubIntroOverlay::landTarget() const
{
    // Without landing, or without a landTarget callback, the target is an empty rectangle.
    return lands && callbacks.landTarget != nullptr ? callbacks.landTarget().toFloat()
                                                    : juce::Rectangle<float>();
}

void HubIntroOverlay::paint (juce::Graphics& g)
{
    if (! playing)
        return;

    // paints counts the drawn frames for the statistics line that finish writes.
    ++paints;
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (veil.withAlpha (frame.veilAlpha));
    g.fillRect (bounds);

    const auto moving = lands && fullMotion;
    // Only a full-motion landing moves the mark toward the target. Otherwise the timeline gets an
    // empty target and progress 0. The result is what lastMarkBounds returns.
    markNow = hub::IntroTimeline::markBounds (bounds, moving ? landTarget() : juce::Rectangle<float>(),
                                              moving ? frame.landing : 0.0f);
    // Maps the unit-square mark onto markNow: the point (0.5, 0.5) lands at the square's centre.
    const auto toMark = juce::AffineTransform::scale (markNow.getWidth(), markNow.getHeight())
                            .translated (markNow.getX(), markNow.getY());

    if (frame.strokeStrength > 0.0f)
    {
        g.setColour (accent.withAlpha (frame.overallAlpha * frame.strokeStrength));
        // strokeDrawn is the share of the outline's length drawn in this frame, so the circles
        // appear stroke by stroke.
        g.strokePath (partOfPath (markOutline, toMark, frame.strokeDrawn), juce::PathStrokeType (1.5f));
    }

    if (frame.fillStrength > 0.0f)
    {
        g.setColour (accent.withAlpha (frame.overallAlpha * frame.fillStrength));
        g.fillPath (markFill, toMark);
    }

    if (frame.captionStrength > 0.0f)
    {
        g.setFont (OmbrixFontCache::getInstance()->monoWithSpacing (12.0f, 2.6f));
        g.setColour (textDim.withAlpha (frame.overallAlpha * frame.captionStrength));
        const auto y = markNow.getBottom() + 24.0f + frame.captionRise;
        g.drawText ("All Access", juce::Rectangle<float> (0.0f, y, bounds.getWidth(), 16.0f),
                    juce::Justification::centred, false);
    }
}
