#pragma once

#include "downloads/ContentDownloader.h"
#include "platform/PinnedFile.h"
#include "service/AsyncCall.h"
#include "update/UpdateGates.h"
#include "update/VersionCheck.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <optional>

namespace hub
{
//==============================================================================
/** The status line while downloading: "12.5 MB OF 40 MB · 879 KB/S", or "STARTING..." before any byte. */
juce::String progressText (juce::int64 bytesDone, juce::int64 totalBytes, double bytesPerSecond);

/** The name the hub's installer takes when its address gives none (see installerFileName):
    "Ombrix_Hub_<latest>" ("latest" when the version is empty) with the platform's installer extension,
    made a legal plain name. Pure. */
juce::String hubInstallerFallbackName (const juce::String& latestVersion);

//==============================================================================
/** The hub's self-update flow behind the update bar and the update overlay: it applies the version row,
    downloads the installer with its own ContentDownloader, runs both gates on a worker and opens the
    installer through the platform launcher only when both passed on the very file that is opened.

    Everything here happens on the message thread; the components read barView() / overlayView() and forward
    presses. Destruction stops the download and drops outcomes still on their way.
*/
class UpdateBarController final : private juce::Timer
{
public:
    enum class State
    {
        hidden = 0,
        available = 1,
        downloading = 2,
        verifying = 3,
        downloaded = 4,
        opened = 5,
        failed = 6
    };

    struct Options
    {
        std::function<juce::File()> downloadsFolder; ///< empty: the platform's Downloads folder
        std::function<juce::int64()> nowSeconds;     ///< empty: the system clock, Unix seconds
        juce::int64 maxInstallerBytes = (juce::int64) 1 << 30;
        juce::File trustedCertificate; ///< a PEM certificate trusted besides the system's (tests)
        ContentDownloader::Timeouts timeouts;
    };

    /** How the status line is coloured. */
    enum class Tone
    {
        dim,
        accent,
        failure
    };

    /** What the bar shows. */
    struct BarView
    {
        State state = State::hidden;
        juce::String title;
        juce::String status;
        Tone tone = Tone::dim;
        juce::String primary;   ///< empty: no primary button
        juce::String secondary; ///< empty: no secondary button
        bool cancel = false;
        juce::int64 bytesDone = 0;
        juce::int64 totalBytes = 0;
    };

    /** What the overlay shows. */
    struct OverlayView
    {
        OverlayDecision decision;
        bool visible = false; ///< the decision says show and the bar is not hidden
        State barState = State::hidden;
        juce::String status;
        bool showUpdate = false;
        bool showRemindLater = false;
        bool showDismiss = false;
        bool showProgress = false;
        juce::int64 bytesDone = 0;
        juce::int64 totalBytes = 0;
    };

    UpdateBarController (const juce::String& installedStamp, Options options);
    explicit UpdateBarController (const juce::String& installedStamp);
    ~UpdateBarController() override;

    /** Called after every state change (the shell lays itself out again). */
    std::function<void()> onChanged;
    /** Called whenever the overlay may have changed (state changes and progress ticks). */
    std::function<void()> onOverlayMayChange;

    /** Logs the launch line and asks the service for the row on a worker; applyRow follows. */
    void launchCheck();

    /** Stores the row and decides bar and overlay. */
    void applyRow (const VersionRow& row);

    void startDownload();
    void cancelDownload();
    /** LATER / DISMISS on the bar. */
    void later();
    void openInstaller();

    /** The bar's buttons, acting for the current state. */
    void primaryPressed();
    void secondaryPressed();

    /** The overlay's buttons. */
    void overlayUpdatePressed();
    void remindMeLater();
    void overlayDismissed();

    /** One tick of the progress timer (state 2 only). */
    void pollProgress();

    State state() const { return current; }
    BarView barView() const;
    OverlayView overlayView() const;
    const VersionRow& row() const { return versionRow; }
    const InstalledVersion& installed() const { return installedVersion; }
    juce::File installerFile() const { return installer; }
    juce::String failureText() const { return failure; }
    const UpdateSilence& silence() const { return silenced; }

    /** Applies the gates' outcome (normally delivered from the worker). */
    void applyGateRun (const GateRun& run, int generation);

private:
    void timerCallback() override { pollProgress(); }
    void setState (State next);
    void downloadFinished();
    void downloadFailed (const juce::String& error);
    void failUpdate (const juce::String& reason);
    void refuse (int kind);
    juce::int64 now() const;

    const InstalledVersion installedVersion;
    const Options options;
    VersionRow versionRow;
    State current = State::hidden;
    juce::File installer;
    juce::String failure;
    UpdateSilence silenced;
    bool openWhenReady = false;
    juce::int64 remindAfter = 0; ///< update_remind_after as read when the row was applied, or as last written
    int gateGeneration = 0;
    ContentDownloader downloader;
    AliveFlag alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateBarController)
};
} // namespace hub
