#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <future>

class HubLiteWindow;
class HubLookAndFeel;
class TrayIcon;

/** The hub's application object: brings the logger, the look and feel and the window up in a fixed order
    at start-up, takes them down in reverse at shutdown, and routes later launches. Message thread only.
*/
class HubLiteApplication final : public juce::JUCEApplication
{
public:
    static constexpr const char* applicationName = "Ombrix Hub";
    static constexpr const char* applicationVersion =
        HUB_APPLICATION_VERSION; // the project version, "0.13.9.14"

    HubLiteApplication();
    ~HubLiteApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void memoryWarningReceived() override;
    bool backButtonPressed() override;

    /** Brings the main window back (from the notification area or a relaunch) and logs why. */
    void reopenWindow (const juce::String& reason);

private:
    void logConfiguration();
    void deliverLaunchArgument (const juce::String& argument);
    void tearDown();
    void endBackgroundWork();
    void createTrayIcon();

    bool loggerAttached = false;
    std::future<void> fontsReady;
    std::unique_ptr<HubLookAndFeel> lookAndFeel;
    std::unique_ptr<HubLiteWindow> mainWindow;
    std::unique_ptr<TrayIcon> trayIcon;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HubLiteApplication)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubLiteApplication)
};
