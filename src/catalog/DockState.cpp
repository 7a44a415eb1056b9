/*
 * Turns the model's download snapshot into what the dock shows: one phase, chosen in a fixed
 * order, plus its title, activity line, detail line, progress and controls. dockStateFrom is the
 * entry point. Running and paused transfers share transferState, which combines activityLine,
 * dockDetailLine and progressOf. Failures go through a caller-supplied reason function, and
 * DockFailureReasons can serve as that function by remembering its last answer. The phase word
 * table feeds dockPhaseLogLine. Apart from that remembered answer, nothing here keeps state.
 */
#include "catalog/DockState.h"

#include "catalog/DownloadSpeedLimit.h"
#include "core/TextMarks.h"
#include "downloads/DownloadFailureLabel.h"

namespace hub
{
namespace
{
constexpr const char* pausedText = "PAUSED";
constexpr const char* startingText = "STARTING...";
constexpr const char* estimatingText = "ESTIMATING...";
constexpr const char* failedLine = "DOWNLOAD FAILED";
constexpr const char* completeLine = "DOWNLOAD COMPLETE";
constexpr const char* limitWord = "LIMIT ";
constexpr const char* waitingText = "WAITING FOR ANOTHER PROGRAM";

struct PhaseWord
{
    DockPhase phase;
    const char* word;
};

// dockPhaseWord searches this table and answers "hidden" for any phase it does not find.
constexpr PhaseWord phaseWords[] = {
    {DockPhase::hidden, "hidden"}, {DockPhase::downloading, "downloading"},
    {DockPhase::paused, "paused"}, {DockPhase::completed, "completed"},
    {DockPhase::failed, "failed"},
};

/** What the download is doing, then how many wait behind it. */
juce::String activityLine (const DownloadBarState& snapshot, bool paused)
{
    juce::String line;

    // The other program's download of the same file comes first; a bar that only stood at its start would
    // look stuck.
    if (! paused && snapshot.waitingForOtherProgram)
        return waitingText;

    // Downloads taken up from the last session say so until the first of them ends: the person did not
    // start them in this one.
    if (! paused && snapshot.resumingCount > 0)
        return "RESUMING " + juce::String (snapshot.resumingCount) +
               (snapshot.resumingCount == 1 ? " DOWNLOAD" : " DOWNLOADS");

    // For multi-file downloads, 1 done of 3 reads "2/3 FILES". The jmin keeps a finished set at
    // "3/3" instead of "4/3". A single file shows its kind label, or "DOWNLOAD" when there is
    // none.
    if (paused)
        line = pausedText;
    else if (snapshot.filesTotal < 2)
        line = snapshot.kindLabel.isNotEmpty() ? snapshot.kindLabel.toUpperCase() : juce::String ("DOWNLOAD");
    else
        line = juce::String (juce::jmin (snapshot.filesDone + 1, snapshot.filesTotal)) + "/" +
               juce::String (snapshot.filesTotal) + " FILES";

    // With one download waiting, the line becomes, for example, "2/3 FILES" then dot() then "1
    // QUEUED".
    if (snapshot.queueLength > 0)
        line << dot() << snapshot.queueLength << " QUEUED";

    return line;
}

// Answers -1 when the total is unknown, which dockPercentText shows as "...". The ratio is
// clamped, so 150 bytes of 100 gives 1.0.
double progressOf (const DownloadBarState& snapshot)
{
    if (snapshot.totalBytes <= 0)
        return -1.0;

    return juce::jlimit (0.0, 1.0, (double) snapshot.bytesDone / (double) snapshot.totalBytes);
}

// Used for both downloading and paused phases. The bar, pause and cancel controls are on in both,
// and `paused` changes only the texts.
DockState transferState (const DownloadBarState& snapshot, DockPhase phase, bool paused)
{
    DockState state;
    state.visible = true;
    state.phase = phase;
    state.title = snapshot.name.toUpperCase();
    state.line = activityLine (snapshot, paused);
    state.detail = dockDetailLine (snapshot, paused);
    state.progress = progressOf (snapshot);
    state.showBar = state.canPause = state.canCancel = true;
    return state;
}
} // namespace

const char* dockPhaseWord (DockPhase phase)
{
    for (const auto& entry : phaseWords)
        if (entry.phase == phase)
            return entry.word;

    return "hidden";
}

// Progress is compared within 1e-9, so doubles that differ only by rounding do not count as a
// state change.
bool DockState::operator== (const DockState& other) const
{
    return visible == other.visible && phase == other.phase && title == other.title && line == other.line &&
           detail == other.detail && std::abs (progress - other.progress) < 1e-9 &&
           showBar == other.showBar && canPause == other.canPause && canCancel == other.canCancel;
}

juce::String dockDetailLine (const DownloadBarState& snapshot, bool paused)
{
    juce::StringArray parts;

    // Speeds under 1 byte per second are left out rather than shown as a zero speed.
    if (! paused && snapshot.speed >= 1.0)
        parts.add (formatSpeed (snapshot.speed));

    // A negative secondsLeft means no estimate yet, so the part reads "ESTIMATING...".
    if (! paused)
        parts.add (snapshot.secondsLeft < 0 ? juce::String (estimatingText)
                                            : formatTimeLeft (snapshot.secondsLeft) + " LEFT");

    // Sizes are added even while paused. Without a known total, only the downloaded amount is
    // shown.
    if (snapshot.totalBytes > 0)
        parts.add (formatStatusSize (snapshot.bytesDone) + " OF " + formatStatusSize (snapshot.totalBytes));
    else if (snapshot.bytesDone > 0)
        parts.add (formatStatusSize (snapshot.bytesDone) + " DOWNLOADED");

    // Only when nothing at all is known, for example a download just queued with no limit. A limit
    // alone still yields "LIMIT <speed>".
    if (parts.isEmpty() && snapshot.speedLimit <= 0)
        return paused ? pausedText : startingText;

    // First, so that a narrow dock that cuts the line short still says why the download is slow.
    if (snapshot.speedLimit > 0)
        parts.insert (0, limitWord + downloadSpeedLimitText (snapshot.speedLimit));

    return parts.joinIntoString (dot());
}

DockState dockStateFrom (const DownloadBarState& snapshot, const DockFailureReason& reasonOf)
{
    // busy is checked before paused, so a busy download that is paused keeps the downloading phase
    // but gets paused texts.
    if (snapshot.busy)
        return transferState (snapshot, DockPhase::downloading, snapshot.paused);

    if (snapshot.paused)
        return transferState (snapshot, DockPhase::paused, true);

    // A failure shows only when a reason function is given and it returns text. An empty reason,
    // as for a cancellation, falls through to the completed or hidden state.
    if (const auto reason = reasonOf != nullptr ? reasonOf (snapshot.failedMessage) : juce::String();
        reason.isNotEmpty())
    {
        DockState state;
        state.visible = true;
        state.phase = DockPhase::failed;
        // The failed state falls back to failedName when the snapshot carries no current name. It
        // has no bar and no controls, and progress stays -1.
        state.title = (snapshot.name.isNotEmpty() ? snapshot.name : snapshot.failedName).toUpperCase();
        state.line = failedLine;
        state.detail = failedLine + dot() + reason;
        return state;
    }

    // The completed state has a title and a line but no detail and no controls.
    if (snapshot.finishedLabel.isNotEmpty())
    {
        DockState state;
        state.visible = true;
        state.phase = DockPhase::completed;
        state.title = snapshot.finishedLabel.toUpperCase();
        state.line = completeLine;
        return state;
    }

    return {};
}

juce::String dockPercentText (double progress)
{
    // A negative progress means unknown. Otherwise 0.456 rounds to "46%".
    if (progress < 0.0)
        return "...";

    return juce::String (juce::roundToInt (progress * 100.0)) + "%";
}

juce::String dockPhaseLogLine (const DockState& state, const DownloadBarState& snapshot)
{
    const auto product = state.title.isNotEmpty()     ? state.title
                         : snapshot.name.isNotEmpty() ? snapshot.name
                                                      : juce::String ("<none>");

    return juce::String ("[DownloadBar] phase=") + dockPhaseWord (state.phase) +
           " bar=" + (state.showBar ? "shown" : "hidden") + " product=" + product +
           " done=" + juce::String (snapshot.bytesDone) + " total=" + juce::String (snapshot.totalBytes) +
           " queued=" + juce::String (snapshot.queueLength);
}

juce::String DockFailureReasons::reasonFor (const juce::String& errorText)
{
    // asked makes the first call compute even when its text equals the empty default of lastText.
    // After that, the table is asked again only when the text changes.
    if (! asked || errorText != lastText)
    {
        asked = true;
        lastText = errorText;
        lastReason = failureLabel (errorText);
    }

    return lastReason;
}
} // namespace hub
