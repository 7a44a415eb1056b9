// The download dock's state table: what it shows for each snapshot of the model, without pixels.

#include "catalog/DockState.h"
#include "support/LocalService.h"

#include <gtest/gtest.h>

using namespace hub;

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// The baseline snapshot: 5 MiB of 20 MiB gives progress 0.25. 921600 B/s is 0.879 MiB/s, shown as
// "0.9 MB/S", and 309 s is shown as "05:09".
DownloadBarState running()
{
    DownloadBarState s;
    s.busy = true;
    s.name = "Ombrix Drosk";
    s.kindLabel = "PLUGIN INSTALLER";
    s.bytesDone = 5 * 1024 * 1024;
    s.totalBytes = 20 * 1024 * 1024;
    s.speed = 921600.0;
    s.secondsLeft = 309;
    return s;
}

// One table row: a name for the trace, a change applied to the baseline snapshot, and the expected
// phase, texts, progress and whether the bar and its controls show. A null detail skips the detail
// check.
struct Row
{
    const char* name;
    std::function<void (DownloadBarState&)> shape;
    DockPhase phase;
    const char* title;
    const char* line;
    const char* detail;
    double progress;
    bool controls;
};

// A resolver that knows no failure text at all.
juce::String noReason (const juce::String&)
{
    return {};
}
} // namespace

TEST (DockState, EachSnapshotGivesItsPhaseTextsProgressAndControls)
{
    // With 1 of 3 files done the line reads "2/3": the current file is the next one, capped at the
    // total, so 3 of 3 still reads "3/3". One byte per second below the baseline, the speed shows
    // in KB/S (921599 / 1024 rounds to 900). An empty kind label reads DOWNLOAD. Remaining time is
    // capped at "5999:59". Zero total bytes gives progress -1.
    const Row rows[] = {
        {"an installer on its way", [] (DownloadBarState&) {}, DockPhase::downloading, "OMBRIX DROSK",
         "PLUGIN INSTALLER", "0.9 MB/S \xc2\xb7 05:09 LEFT \xc2\xb7 5.0 MB OF 20.0 MB", 0.25, true},
        {"the second of three content files, one product waiting",
         [] (DownloadBarState& s)
         {
             s.kindLabel = "CONTENT";
             s.filesDone = 1;
             s.filesTotal = 3;
             s.queueLength = 1;
         },
         DockPhase::downloading, "OMBRIX DROSK", "2/3 FILES \xc2\xb7 1 QUEUED", nullptr, 0.25, true},
        {"the last file of a batch counts no further than the batch",
         [] (DownloadBarState& s)
         {
             s.filesDone = 3;
             s.filesTotal = 3;
         },
         DockPhase::downloading, "OMBRIX DROSK", "3/3 FILES", nullptr, 0.25, true},
        {"no length from the server",
         [] (DownloadBarState& s)
         {
             s.totalBytes = 0;
             s.speed = 921599.0;
             s.secondsLeft = -1;
             s.kindLabel = {};
         },
         DockPhase::downloading, "OMBRIX DROSK", "DOWNLOAD",
         "900 KB/S \xc2\xb7 ESTIMATING... \xc2\xb7 5.0 MB DOWNLOADED", -1.0, true},
        {"nothing received yet, time capped",
         [] (DownloadBarState& s)
         {
             s.bytesDone = 0;
             s.totalBytes = 0;
             s.speed = 0.5;
             s.secondsLeft = 400000;
         },
         DockPhase::downloading, "OMBRIX DROSK", "PLUGIN INSTALLER", "5999:59 LEFT", -1.0, true},
        {"paused with its partial file",
         [] (DownloadBarState& s)
         {
             s.busy = false;
             s.paused = true;
             s.queueLength = 2;
         },
         DockPhase::paused, "OMBRIX DROSK", "PAUSED \xc2\xb7 2 QUEUED", "5.0 MB OF 20.0 MB", 0.25, true},
        {"paused before anything arrived",
         [] (DownloadBarState& s)
         {
             s.busy = false;
             s.paused = true;
             s.bytesDone = s.totalBytes = 0;
         },
         DockPhase::paused, "OMBRIX DROSK", "PAUSED", "PAUSED", -1.0, true},
        {"downloads taken up from the last session, under a speed limit",
         [] (DownloadBarState& s)
         {
             // Resuming replaces the kind label and hides the queued count. The limit of 1048576
             // B/s leads the detail as "LIMIT 1.0 MB/S".
             s.resumingCount = 2;
             s.queueLength = 1;
             s.speedLimit = 1024 * 1024;
         },
         DockPhase::downloading, "OMBRIX DROSK", "RESUMING 2 DOWNLOADS",
         "LIMIT 1.0 MB/S \xc2\xb7 0.9 MB/S \xc2\xb7 05:09 LEFT \xc2\xb7 5.0 MB OF 20.0 MB", 0.25, true},
        {"the last download taken up", [] (DownloadBarState& s) { s.resumingCount = 1; },
         DockPhase::downloading, "OMBRIX DROSK", "RESUMING 1 DOWNLOAD", nullptr, 0.25, true},
        {"waiting while another program writes the same file",
         [] (DownloadBarState& s)
         {
             // Waiting for another program takes precedence over the resuming text.
             s.waitingForOtherProgram = true;
             s.resumingCount = 1;
             s.queueLength = 1;
         },
         DockPhase::downloading, "OMBRIX DROSK", "WAITING FOR ANOTHER PROGRAM", nullptr, 0.25, true},
        {"a limited download before anything arrived",
         [] (DownloadBarState& s)
         {
             s.bytesDone = s.totalBytes = 0;
             s.speed = 0.0;
             s.secondsLeft = -1;
             s.speedLimit = 256 * 1024;
         },
         DockPhase::downloading, "OMBRIX DROSK", "PLUGIN INSTALLER", "LIMIT 256 KB/S \xc2\xb7 ESTIMATING...",
         -1.0, true},
        {"paused with a limit set",
         [] (DownloadBarState& s)
         {
             s.busy = false;
             s.paused = true;
             s.resumingCount = 2;
             s.bytesDone = s.totalBytes = 0;
             // While paused, the resuming count is not shown, and with no bytes received the
             // detail holds only the limit.
             s.speedLimit = 256 * 1024;
         },
         DockPhase::paused, "OMBRIX DROSK", "PAUSED", "LIMIT 256 KB/S", -1.0, true},
        {"a failure the table knows",
         [] (DownloadBarState& s)
         {
             // Assigning {} clears the baseline. The failed name, uppercased, wins over the
             // finished label as the title, and the bar and its controls are hidden.
             s = {};
             s.failedMessage = "Couldn't reach the download server. Check your connection.";
             s.failedName = "Ombrix Koppa";
             s.finishedLabel = "Ombrix Brel";
         },
         DockPhase::failed, "OMBRIX KOPPA", "DOWNLOAD FAILED",
         "DOWNLOAD FAILED \xc2\xb7 OMBRIX SERVICES COULD NOT BE REACHED", -1.0, false},
        {"a cancellation is no failure: the finished product shows",
         [] (DownloadBarState& s)
         {
             s = {};
             // This message does not produce the failed phase; the finished product is shown as
             // complete instead.
             s.failedMessage = "Download cancelled.";
             s.finishedLabel = "Ombrix Brel";
         },
         DockPhase::completed, "OMBRIX BREL", "DOWNLOAD COMPLETE", "", -1.0, false},
        {"nothing to show", [] (DownloadBarState& s) { s = {}; }, DockPhase::hidden, "", "", "", -1.0, false},
    };

    // One resolver shared by every row, as a dock would keep it.
    DockFailureReasons reasons;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto snapshot = running();
        row.shape (snapshot);
        // The callback passes each failure text to reasons.reasonFor, which turns it into the
        // reason shown in the detail.
        const auto state = dockStateFrom (snapshot, [&reasons] (const juce::String& text)
                                          { return reasons.reasonFor (text); });

        EXPECT_EQ (state.phase, row.phase);
        EXPECT_EQ (state.visible, row.phase != DockPhase::hidden);
        EXPECT_EQ (state.title, row.title);
        // Expected texts contain UTF-8 byte sequences, so they go through utf8 before comparison.
        EXPECT_EQ (state.line, utf8 (row.line));

        if (row.detail != nullptr)
        {
            EXPECT_EQ (state.detail, utf8 (row.detail));
        }

        EXPECT_DOUBLE_EQ (state.progress, row.progress);
        // One flag covers all three, since these rows show or hide the bar, pause and cancel
        // together.
        EXPECT_EQ (state.showBar, row.controls);
        EXPECT_EQ (state.canPause, row.controls);
        EXPECT_EQ (state.canCancel, row.controls);
    }
}

TEST (DockState, AnUnknownErrorShowsTheGenericReasonAndIsLoggedOnce)
{
    hub::test::CapturingLogger log;
    DockFailureReasons reasons;
    DownloadBarState failed;
    failed.failedMessage = "Download failed (server said 404).";
    failed.failedName = "drosk";

    DockState state;

    // Five evaluations stand in for five model changes; the unrecognised text must still be logged
    // only once.
    for (int change = 0; change < 5; ++change) // the dock works its state out at every model change
        state = dockStateFrom (failed,
                               [&reasons] (const juce::String& text) { return reasons.reasonFor (text); });

    EXPECT_EQ (state.phase, DockPhase::failed);
    EXPECT_EQ (state.title, "DROSK");
    // An unrecognised message falls back to the generic reason.
    EXPECT_EQ (state.detail, utf8 ("DOWNLOAD FAILED \xc2\xb7 TRY AGAIN IN A MOMENT"));

    int lines = 0;

    for (const auto& line : log.snapshot())
        lines += line.contains ("[Update] unrecognised download error 'Download failed (server said 404).'")
                     ? 1
                     : 0;

    EXPECT_EQ (lines, 1);
    // A failure whose text resolves to no reason is not shown at all.
    EXPECT_EQ (dockStateFrom (failed, noReason).phase, DockPhase::hidden);
}

TEST (DockState, PercentAndPhaseLogLine)
{
    // A negative value means unknown progress. Other values are rounded to whole percent, so 0.426
    // gives 43%.
    EXPECT_EQ (dockPercentText (-1.0), "...");
    EXPECT_EQ (dockPercentText (0.0), "0%");
    EXPECT_EQ (dockPercentText (0.426), "43%");
    EXPECT_EQ (dockPercentText (1.0), "100%");

    auto snapshot = running();
    snapshot.queueLength = 1;
    const auto state = dockStateFrom (snapshot, noReason);
    EXPECT_EQ (dockPhaseLogLine (state, snapshot),
               "[DownloadBar] phase=downloading bar=shown product=OMBRIX DROSK "
               "done=5242880 total=20971520 queued=1");
    EXPECT_EQ (dockPhaseLogLine (DockState{}, DownloadBarState{}),
               "[DownloadBar] phase=hidden bar=hidden product=<none> done=0 total=0 queued=0");
}
