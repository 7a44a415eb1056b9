/*
 * Watches vertical blanks and stands in for them when they stop. A VBlankAttachment stamps the
 * time of each vertical blank, and a timer looks at that stamp every silenceMs. Once the stamp is
 * that old, the timer restarts at standInIntervalMs and flushes the peer's held repaints. The next
 * vertical blank puts the timer back to the slow check.
 */
#include "app/WindowRepaintWatch.h"

#include <utility>

namespace
{
constexpr int standInIntervalMs = 16;

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

WindowRepaintWatch::WindowRepaintWatch (juce::Component& topLevelWindow)
    : window (topLevelWindow)
    , lastVerticalBlankMs (nowMs())
{
    vblank = std::make_unique<juce::VBlankAttachment> (&window, [this] { onVerticalBlank(); });
    startTimer (silenceMs);
}

WindowRepaintWatch::~WindowRepaintWatch()
{
    stopTimer();
}

void WindowRepaintWatch::onVerticalBlank()
{
    lastVerticalBlankMs = nowMs();

    if (standingIn)
    {
        standingIn = false;
        // Back to the slow check, so the timer only looks for silence again.
        startTimer (silenceMs);
    }
}

void WindowRepaintWatch::timerCallback()
{
    if (nowMs() - lastVerticalBlankMs < silenceMs)
        return;

    if (! standingIn)
    {
        standingIn = true;
        startTimer (standInIntervalMs);

        // Logs once for the whole life of the watch, however often it stands in.
        if (! std::exchange (saidSo, true))
            juce::Logger::writeToLog ("[Window] no vertical blank for " + juce::String (silenceMs) +
                                      " ms - a timer hands the repaints to the window");
    }

    // Draws whatever the window holds back for its vertical blank; with nothing held, it costs a look.
    if (auto* peer = window.getPeer(); peer != nullptr && window.isShowing())
        peer->performAnyPendingRepaintsNow();
}
