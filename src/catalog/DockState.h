#pragma once

#include "catalog/HubStatus.h"

#include <functional>

namespace hub
{
/** What the download dock is showing. */
enum class DockPhase
{
    hidden,
    downloading,
    paused,
    completed,
    failed
};

/** The phase's word in the dock's log lines: "downloading", "paused", "completed", "failed", "hidden". */
const char* dockPhaseWord (DockPhase phase);

/** The dock's texts and controls, worked out from the model's download snapshot. */
struct DockState
{
    bool visible = false;
    DockPhase phase = DockPhase::hidden;
    juce::String title;     ///< the product's name in upper case
    juce::String line;      ///< what is happening ("CONTENT", "2/3 FILES · 1 QUEUED", "PAUSED",
                            ///< "RESUMING 2 DOWNLOADS", ...)
    juce::String detail;    ///< speed, time left and sizes, or the failure's reason
    double progress = -1.0; ///< 0..1; -1 when the total is unknown
    bool showBar = false, canPause = false, canCancel = false;

    bool operator== (const DockState& other) const;
    bool operator!= (const DockState& other) const { return ! operator== (other); }
};

/** The reason a failure is shown with, for a downloader's error text; empty when the text shows no failure
    (none, or a cancellation). */
using DockFailureReason = std::function<juce::String (const juce::String& errorText)>;

/** The dock's state: a running download, then a paused one, then the last failure (when its text maps to a
    reason), then the just-finished product, else hidden. Pure. */
DockState dockStateFrom (const DownloadBarState& snapshot, const DockFailureReason& reasonOf);

/** "LIMIT <speed>" when downloads are limited, then speed, time left and sizes of a running or paused
    download, joined with " · "; "PAUSED" or "STARTING..." when nothing is known yet. Pure. */
juce::String dockDetailLine (const DownloadBarState& snapshot, bool paused);

/** "<p>%" for a known progress, "..." otherwise. Pure. */
juce::String dockPercentText (double progress);

/** The log line of a phase change: "[DownloadBar] phase=<word> bar=<shown|hidden> product=<title> done=<n>
    total=<n> queued=<n>". Pure. */
juce::String dockPhaseLogLine (const DockState& state, const DownloadBarState& snapshot);

/** Maps failure texts to reasons through the hub's failure table, asking it once per new text: the
    table logs a text it does not know, and the dock works its state out again at every model change. */
class DockFailureReasons final
{
public:
    juce::String reasonFor (const juce::String& errorText);

private:
    juce::String lastText, lastReason;
    bool asked = false;
};
} // namespace hub
