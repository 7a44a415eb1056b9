#pragma once

#include "GuiWait.h"
#include "HubProcess.h"
#include "PixelChecks.h"
#include "WindowDriver.h"
#include "X11Probe.h"
#include "account/components/SignInCardLayout.h"
#include "support/TestEnvironment.h"

#include <DevService.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace hub::test
{
/** Presses a window's close button every two seconds until the program ends (the .cpp says why); its exit
    code, or nothing when it ended through a signal or still runs after `timeoutMs`. `windowOf` names the
    window each round (0: none to close this round). */
std::optional<int> closeAndWaitForExit (HubProcess& process, X11Probe& x11,
                                        const std::function<unsigned long()>& windowOf, int timeoutMs);

/** What the tests of the hub's window share: a private home for the hub's settings, the local service the
    hub talks to, the X server, and the steps a person takes at the window. Every step looks the window up
    again instead of keeping its id, as the toolkit may replace the first window it maps. */
class HubWindowFixture : public ::testing::Test
{
protected:
    /** Screenshots are saved as `screenshotPrefix` + name + ".png". The hub's Google sign-in starts at the
        local service unless `googleStartAtService` is false. */
    explicit HubWindowFixture (const juce::String& screenshotPrefix,
                               devservice::DevService::Options serviceOptions = serviceWithoutLargeFile(),
                               bool googleStartAtService = true);

    /** Needs the X server, starts the service and points the hub at it. */
    void SetUp() override;

    /** The service's options without its large download file, which these tests never fetch. */
    static devservice::DevService::Options serviceWithoutLargeFile();

    /** The program line that starts the hub (before its own arguments). */
    virtual juce::StringArray hubCommand() const { return {HUB_APP_BINARY}; }

    /** Where the hub keeps its settings and log. */
    virtual juce::File supportFolder() const { return home.path().getChildFile ("config/Ombrix"); }
    juce::String log() const { return supportFolder().getChildFile ("hub-lite.log").loadFileAsString(); }
    bool logContains (const juce::String& text) const { return log().contains (text); }

    /** How many lines of the log contain the text. */
    int countLines (const juce::String& text) const;

    /** The hub's window as it is now; 0 when there is none. */
    unsigned long windowOf (HubProcess& process);

    /** Starts the hub and waits for its window to settle: now and then the toolkit replaces the first
        window it maps, and input sent to the replaced one is lost. */
    bool launch (HubProcess& process, const juce::StringArray& extraArguments = {});

    /** Clicks a point of the hub's window. */
    bool click (HubProcess& process, juce::Point<int> point);

    /** Clicks a point until `done` holds, at most `attempts` times, giving each click `attemptMs` to show
        its effect: a click lost to a replaced window, or to a page being built under it, is repeated as a
        person would. */
    bool clickUntil (HubProcess& process, juce::Point<int> point, const std::function<bool()>& done,
                     int attempts, int attemptMs);

    /** Types text into a field and presses a button until `done` holds: on a virtual server without a
        window manager an input event now and then reaches a window before it has the keyboard, and a
        person would simply type again. At most three tries. */
    bool fillAndPress (HubProcess& process, juce::Rectangle<int> field, const juce::String& text,
                       juce::Rectangle<int> button, const std::function<bool()>& done);

    juce::Rectangle<int> sizeOf (HubProcess& process);
    juce::Image capture (HubProcess& process) { return driver.capture (windowOf (process)); }

    /** The window once its picture shows something. When it never does, the test fails here, the last
        picture is saved as "never-drawn-N" and returned, so the caller's own checks explain the rest. */
    juce::Image waitUntilDrawn (HubProcess& process, const std::function<bool (const juce::Image&)>& shows,
                                int timeoutMs = 30000);

    /** The window once its picture shows something; nothing when it does not within the time, for a
        caller that tries again (a click lost to a window being replaced). */
    std::optional<juce::Image> pictureOnceDrawn (HubProcess& process,
                                                 const std::function<bool (const juce::Image&)>& shows,
                                                 int timeoutMs);

    void saveScreenshot (const juce::Image& image, const juce::String& name);

    /** Closes the window with its close button and waits for the hub to end. */
    std::optional<int> closeAndWaitForExit (HubProcess& process);

    /** Where the sign-in card puts its parts in the hub's window now. */
    SignInCardLayout cardLayout (HubProcess& process, hub::SignInStage stage, int errorLines = 0);

    /** Signs in through the card with a code the service mails to the address, as a person does: each
        stage is waited for before it is typed into. */
    bool signInWithCode (HubProcess& process, const juce::String& address);

    TemporaryFolder home;
    ScopedEnvironmentVariable configHome, runtimeDir;
    devservice::DevService service;
    std::optional<ScopedEnvironmentVariable> apiBase, googleStart;
    X11Probe x11;
    WindowDriver driver;

private:
    const juce::String screenshotNamePrefix;
    const bool pointGoogleAtService;
};
} // namespace hub::test
