// The hub's status-area icon on a private session bus, with a desktop written for the test (a
// StatusNotifierWatcher and a notification server that record what they are told).

#include "GuiWait.h"
#include "HubProcess.h"
#include "PixelChecks.h"
#include "WindowDriver.h"
#include "X11Probe.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <X11/Xlib.h>

using namespace hub::test;

namespace
{
constexpr int timeoutMs = 30000;

// An absolute folder from the build: __FILE__ may be relative (ccache rewrites paths below its base folder).
const juce::File desktopScript{juce::File (HUB_GUI_TEST_TOOLS_DIR).getChildFile ("test_desktop_bus.py")};

class TrayOnPrivateBus : public ::testing::Test
{
protected:
    TrayOnPrivateBus()
        : configHome ("XDG_CONFIG_HOME", home.path().getChildFile ("config").getFullPathName().toStdString())
        , runtimeDir ("XDG_RUNTIME_DIR", home.path().getChildFile ("run").getFullPathName().toStdString())
        , apiBase ("API_BASE_URL", "http://127.0.0.1:9/")
        , busAddress ("DBUS_SESSION_BUS_ADDRESS",
                      ("unix:path=" + home.path().getChildFile ("bus").getFullPathName()).toStdString())
    {
        home.path().getChildFile ("run").createDirectory();
        ::chmod (home.path().getChildFile ("run").getFullPathName().toRawUTF8(), 0700);
    }

    ~TrayOnPrivateBus() override
    {
        hub.kill();
        desktop.kill();
        bus.kill();
    }

    /** Polls every 50 ms, this test's own pace (a member, so it is found before GuiWait's). */
    template <typename Condition>
    static bool waitFor (Condition condition, int timeout = timeoutMs)
    {
        return hub::test::waitFor (condition, timeout, 50);
    }

    bool startBus()
    {
        if (! juce::File ("/usr/bin/dbus-daemon").existsAsFile() ||
            ! juce::File ("/usr/bin/gdbus").existsAsFile())
            return false;

        const auto socket = home.path().getChildFile ("bus");
        return bus.start ({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                           "--address=unix:path=" + socket.getFullPathName()}) &&
               waitFor ([&] { return socket.exists(); }, 10000);
    }

    bool startDesktop (const juce::StringArray& roles)
    {
        juce::StringArray arguments{"/usr/bin/python3", desktopScript.getFullPathName(),
                                    events.getFullPathName()};
        arguments.addArray (roles);
        return desktop.start (arguments) && waitFor ([&] { return eventLog().contains ("ready"); }, 15000);
    }

    bool startHub()
    {
        return hub.start ({HUB_APP_BINARY, "--no-intro"}) &&
               waitFor ([&] { return x11.findViewableWindow ("OMBRIX HUB", (long) hub.pid()).has_value(); });
    }

    std::optional<unsigned long> window() { return x11.findViewableWindow ("OMBRIX HUB", (long) hub.pid()); }

    juce::String itemName() const { return "org.kde.StatusNotifierItem-" + juce::String (hub.pid()) + "-1"; }

    /** Calls the hub's item as a desktop does, through gdbus. */
    bool callItem (const juce::String& path, const juce::String& method, const juce::StringArray& arguments)
    {
        juce::StringArray command{"/usr/bin/gdbus", "call", "--session", "--dest", itemName(),
                                  "--object-path",  path,   "--method",  method};
        command.addArray (arguments);
        HubProcess call;
        return call.start (command) && call.waitForExit (10000) == 0;
    }

    /** Presses the window's close button (repeated, see AppSmokeTest) until the condition holds. */
    template <typename Condition>
    bool closeUntil (Condition condition)
    {
        for (int waited = 0; waited < timeoutMs; waited += 2000)
        {
            if (auto shown = window())
                x11.requestClose (*shown);

            if (waitFor (condition, 2000))
                return true;
        }

        return false;
    }

    juce::String log() const
    {
        return home.path().getChildFile ("config/Ombrix/hub-lite.log").loadFileAsString();
    }
    juce::String prefs() const
    {
        return home.path().getChildFile ("config/Ombrix/hub-prefs.json").loadFileAsString();
    }
    juce::String eventLog() const { return events.loadFileAsString(); }

    TemporaryFolder home;
    ScopedEnvironmentVariable configHome, runtimeDir, apiBase, busAddress;
    juce::File events{home.path().getChildFile ("desktop-events.txt")};
    X11Probe x11;
    HubProcess bus, desktop, hub;
};
} // namespace

TEST_F (TrayOnPrivateBus, StatusNotifierItemOpensQuitsAndHidesWithOneNotice)
{
    ASSERT_TRUE (x11.connected());
    if (! startBus())
        GTEST_SKIP() << "dbus-daemon and gdbus are needed (scripts/setup installs them)";
    ASSERT_TRUE (startDesktop ({"--watcher", "--notifications"})) << eventLog();
    ASSERT_TRUE (startHub()) << log();

    // The desktop sees the item, its picture and its menu.
    ASSERT_TRUE (waitFor (
        [&] { return log().contains ("[Tray] icon added via StatusNotifierItem id=1 icon=resource"); }))
        << log();
    ASSERT_TRUE (waitFor ([&] { return eventLog().contains ("menu 1:OPEN,2:QUIT"); })) << eventLog();
    EXPECT_TRUE (eventLog().contains ("registered " + itemName()));
    EXPECT_TRUE (eventLog().contains ("item title=Ombrix Hub status=Active menu=/MenuBar pixmap=32x32"));

    // The first close hides the window and says so once; the flag is written.
    ASSERT_TRUE (
        closeUntil ([&] { return log().contains ("[Tray] close -> window hidden, process stays"); }));
    ASSERT_TRUE (
        waitFor ([&] { return log().contains ("[Tray] first close notice shown, flag written to "); }))
        << log();
    EXPECT_TRUE (log().contains ("hub-prefs.json"));
    EXPECT_TRUE (prefs().contains ("\"tray_notice_shown\": true")) << prefs();
    EXPECT_TRUE (
        eventLog().contains ("notify app=Ombrix Hub summary=OMBRIX HUB body=Ombrix Hub is still running"));
    EXPECT_TRUE (waitFor ([&] { return ! window().has_value(); }));
    EXPECT_TRUE (hub.isRunning());

    // Activation (the desktop's double click) brings it back.
    ASSERT_TRUE (callItem ("/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", {"0", "0"}));
    EXPECT_TRUE (waitFor ([&] { return log().contains ("[Tray] double click"); })) << log();
    EXPECT_TRUE (waitFor ([&] { return log().contains ("[Tray] open (tray) -> window back"); }));
    EXPECT_TRUE (waitFor ([&] { return window().has_value(); }));

    // The next close says nothing.
    ASSERT_TRUE (
        closeUntil ([&] { return log().contains ("[Tray] notice already spent - saying nothing"); }));
    EXPECT_EQ (eventLog().indexOf ("notify "), eventLog().lastIndexOf ("notify "));

    // OPEN and QUIT from the menu.
    ASSERT_TRUE (callItem ("/MenuBar", "com.canonical.dbusmenu.Event", {"1", "clicked", "<0>", "0"}));
    EXPECT_TRUE (waitFor ([&] { return log().contains ("[Tray] menu -> OPEN"); })) << log();
    EXPECT_TRUE (waitFor ([&] { return window().has_value(); }));

    ASSERT_TRUE (callItem ("/MenuBar", "com.canonical.dbusmenu.Event", {"2", "clicked", "<0>", "0"}));
    EXPECT_EQ (hub.waitForExit (timeoutMs), 0);
    EXPECT_TRUE (log().contains ("[Tray] menu -> QUIT"));
    EXPECT_TRUE (log().contains ("[Tray] QUIT -> real exit"));
}

TEST_F (TrayOnPrivateBus, AWatcherThatComesLaterBringsTheIconAndMutedNoticesKeepTheFlagUnwritten)
{
    ASSERT_TRUE (x11.connected());
    if (! startBus())
        GTEST_SKIP() << "dbus-daemon and gdbus are needed (scripts/setup installs them)";
    ASSERT_TRUE (startHub()) << log();
    ASSERT_TRUE (waitFor ([&] { return log().contains ("[Tray] no icon - X keeps its old meaning (quit)"); }))
        << log();

    // A desktop starts after the hub, without a notification service.
    ASSERT_TRUE (startDesktop ({"--watcher"})) << eventLog();
    ASSERT_TRUE (waitFor ([&] { return log().contains ("[Tray] shell restarted - icon re-added"); }))
        << log();
    EXPECT_TRUE (waitFor ([&] { return eventLog().contains ("registered " + itemName()); })) << eventLog();

    ASSERT_TRUE (
        closeUntil ([&] { return log().contains ("[Tray] close -> window hidden, process stays"); }));
    ASSERT_TRUE (waitFor (
        [&]
        { return log().contains ("[Tray] first close notice muted by this machine, flag NOT written - "); }))
        << log();
    EXPECT_FALSE (prefs().contains ("tray_notice_shown"));

    // The desktop goes away: the close button quits again.
    ASSERT_TRUE (callItem ("/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", {"0", "0"}));
    ASSERT_TRUE (waitFor ([&] { return window().has_value(); }));
    desktop.kill();
    ASSERT_TRUE (waitFor ([&] { return log().contains ("[Tray] StatusNotifierWatcher gone"); })) << log();
    ASSERT_TRUE (closeUntil ([&] { return ! hub.isRunning(); }));
    EXPECT_EQ (hub.waitForExit (timeoutMs), 0);
}

namespace
{
/** An XEmbed tray manager, as older desktops have: owns the tray selection, takes dock requests and holds
    the docked icons in its own window. */
class TestTrayManager final
{
public:
    /** A tray that does not embed owns the selection and reads the dock requests, but never takes an
        icon in (a tray that hangs, or one that refuses the icon). */
    explicit TestTrayManager (bool embedsToUse = true)
        : display (XOpenDisplay (nullptr))
        , embeds (embedsToUse)
    {
        if (display == nullptr)
            return;

        const auto screen = DefaultScreen (display);
        window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, 120, 48, 0, 0, 0);
        XMapWindow (display, window);
        opcode = XInternAtom (display, "_NET_SYSTEM_TRAY_OPCODE", False);
        const auto selection =
            XInternAtom (display, ("_NET_SYSTEM_TRAY_S" + juce::String (screen)).toRawUTF8(), False);
        XSetSelectionOwner (display, selection, window, CurrentTime);
        XSync (display, False);
    }

    ~TestTrayManager()
    {
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    /** The icon window docked so far (0 when none): reads the requests waiting and docks them. */
    unsigned long dockedIcon()
    {
        while (display != nullptr && XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);

            if (embeds && event.type == ClientMessage && event.xclient.message_type == opcode &&
                event.xclient.data.l[1] == 0)
            {
                icon = (Window) event.xclient.data.l[2];
                XReparentWindow (display, icon, window, 8, 8);
                XResizeWindow (display, icon, 32, 32);
                XMapRaised (display, icon);
                XSync (display, False);
            }
        }

        return (unsigned long) icon;
    }

private:
    ::Display* display = nullptr;
    const bool embeds;
    Window window = 0;
    Window icon = 0;
    Atom opcode = 0;
};
} // namespace

TEST_F (TrayOnPrivateBus, WithoutAWatcherTheXEmbedTrayShowsTheIconAndItsDoubleClickReopens)
{
    ASSERT_TRUE (x11.connected());
    TestTrayManager tray;
    ASSERT_TRUE (startHub()) << log();
    ASSERT_TRUE (waitFor ([&] { return log().contains ("[Tray] icon added via XEmbed tray=0x"); })) << log();
    ASSERT_TRUE (waitFor ([&] { return tray.dockedIcon() != 0; }));

    // No session bus here: the notice counts as muted and the flag stays unwritten.
    ASSERT_TRUE (
        closeUntil ([&] { return log().contains ("[Tray] close -> window hidden, process stays"); }));
    EXPECT_TRUE (
        waitFor ([&] { return log().contains ("[Tray] first close notice muted by this machine"); }));
    EXPECT_TRUE (waitFor ([&] { return ! window().has_value(); }));

    // The hub's picture in the docked window: an orange ring and dot on a near-black square.
    WindowDriver driver;
    juce::Image iconShot;
    const bool iconDrawn = waitFor (
        [&]
        {
            iconShot = driver.capture (tray.dockedIcon());
            return countNear (iconShot, iconShot.getBounds(), juce::Colour (0xfff26d3d), 60) >= 30 &&
                   countNear (iconShot, iconShot.getBounds(), juce::Colour (0xff17181c), 40) >= 30;
        },
        10000);
    WindowDriver::save (iconShot, juce::File (HUB_SCREENSHOT_DIR).getChildFile ("tray-xembed-icon.png"));
    EXPECT_TRUE (iconDrawn) << "the docked icon window does not show the hub's picture";
    const bool reopened = waitFor (
        [&]
        {
            tray.dockedIcon();
            driver.clickAt (tray.dockedIcon(), {12, 12});
            HubProcess second;
            second.start ({"/usr/bin/xdotool", "click", "1"});
            second.waitForExit (5000);
            return waitFor ([&] { return log().contains ("[Tray] double click"); }, 1000);
        },
        15000);
    ASSERT_TRUE (reopened) << log();
    EXPECT_TRUE (waitFor ([&] { return log().contains ("[Tray] open (tray) -> window back"); }));
    EXPECT_TRUE (waitFor ([&] { return window().has_value(); }));
}

namespace
{
/** Reads the hub's XEmbed icon window as a tray sees it: found by the hub's process id among the windows
    that carry no title (the hub's own window is titled). */
class IconWindowProbe final
{
public:
    IconWindowProbe()
        : display (XOpenDisplay (nullptr))
    {
    }

    ~IconWindowProbe()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool trayRuns()
    {
        const auto selection = XInternAtom (
            display, ("_NET_SYSTEM_TRAY_S" + juce::String (DefaultScreen (display))).toRawUTF8(), False);
        return XGetSelectionOwner (display, selection) != None;
    }

    /** The untitled window of the process; 0 when there is none. */
    Window find (long processId) { return search (DefaultRootWindow (display), processId); }

    /** Taken in by a tray (not a window manager's frame), mapped with everything around it, and at least
        the given size each way. */
    bool shownInTray (Window icon, int smallest)
    {
        XWindowAttributes attributes;

        if (icon == 0 || XGetWindowAttributes (display, icon, &attributes) == 0)
            return false;

        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree (display, icon, &root, &parent, &children, &count);

        if (children != nullptr)
            XFree (children);

        return parent != root && property (icon, "WM_STATE").empty() && attributes.map_state == IsViewable &&
               attributes.width >= smallest && attributes.height >= smallest;
    }

    juce::String describe (Window icon)
    {
        XWindowAttributes attributes;

        if (icon == 0 || XGetWindowAttributes (display, icon, &attributes) == 0)
            return "no icon window";

        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree (display, icon, &root, &parent, &children, &count);

        if (children != nullptr)
            XFree (children);

        return juce::String (attributes.width) + "x" + juce::String (attributes.height) + " at " +
               juce::String (attributes.x) + "," + juce::String (attributes.y) +
               (parent == root ? " under the root"
                               : " inside 0x" + juce::String::toHexString ((juce::int64) parent)) +
               (attributes.map_state == IsViewable ? ", viewable" : ", not viewable");
    }

private:
    Window search (Window window, long processId)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return 0;

        Window found = 0;

        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            const auto pid = property (children[i], "_NET_WM_PID");
            const bool titled = ! property (children[i], "WM_NAME").empty() ||
                                ! property (children[i], "_NET_WM_NAME").empty();

            if (! pid.empty() && pid[0] == processId && ! titled)
                found = children[i];
            else
                found = search (children[i], processId);
        }

        if (children != nullptr)
            XFree (children);

        return found;
    }

    std::vector<long> property (Window window, const char* name)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;

        if (XGetWindowProperty (display, window, XInternAtom (display, name, False), 0, 4, False,
                                AnyPropertyType, &type, &format, &count, &remaining, &data) == Success &&
            data != nullptr)
        {
            if (format == 32)
                values.assign ((long*) data, (long*) data + count);
            else if (format == 8)
                values.assign (data, data + count);

            XFree (data);
        }

        return values;
    }

    ::Display* display = nullptr;
};

struct RealTray
{
    const char* name;
    juce::StringArray command;
};

/** Runs a program for the test's length, when it is installed. */
bool startProgram (HubProcess& process, const juce::StringArray& command)
{
    return juce::File (command[0]).existsAsFile() && process.start (command);
}
} // namespace

// Trays of real desktops, under a window manager that would frame any window mapped as a top-level one:
// the icon sits in the tray, drawn, and a close hides the window that a click on the icon brings back.
TEST_F (TrayOnPrivateBus, RealXEmbedTraysShowTheIconAndItBringsBackTheClosedWindow)
{
    const RealTray trays[] = {
        {"trayer",
         {"/usr/bin/trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32",
          "--SetDockType", "true"}},
        {"tint2", {"/usr/bin/tint2"}},
    };

    ASSERT_TRUE (x11.connected());

    for (const auto& tray : trays)
    {
        SCOPED_TRACE (tray.name);
        home.path().getChildFile ("config").deleteRecursively();
        HubProcess windowManager, trayProgram;

        if (! startProgram (windowManager, {"/usr/bin/openbox"}) ||
            ! startProgram (trayProgram, tray.command))
            GTEST_SKIP() << "openbox and " << tray.name << " are needed (scripts/setup installs them)";

        IconWindowProbe probe;
        ASSERT_TRUE (waitFor ([&] { return probe.trayRuns(); }));
        ASSERT_TRUE (startHub()) << log();
        ASSERT_TRUE (waitFor ([&] { return log().contains ("[Tray] icon added via XEmbed tray=0x"); }))
            << log();

        const auto shown = [&]
        {
            const auto icon = probe.find ((long) hub.pid());
            return probe.shownInTray (icon, 16);
        };
        ASSERT_TRUE (waitFor (shown)) << probe.describe (probe.find ((long) hub.pid()));
        const auto icon = probe.find ((long) hub.pid());

        // The hub's picture: an orange ring and dot on a near-black square.
        WindowDriver driver;
        juce::Image shot;
        const auto drawn = [&]
        {
            shot = driver.capture (icon);
            return countNear (shot, shot.getBounds(), juce::Colour (0xfff26d3d), 60) >= 30 &&
                   countNear (shot, shot.getBounds(), juce::Colour (0xff17181c), 40) >= 30;
        };
        const bool iconDrawn = waitFor (drawn, 10000);
        WindowDriver::save (
            shot,
            juce::File (HUB_SCREENSHOT_DIR).getChildFile (juce::String ("tray-") + tray.name + "-icon.png"));
        EXPECT_TRUE (iconDrawn) << probe.describe (icon);

        // Alt+F4, the window manager's close, as a person presses it on the focused window.
        const bool hidden = waitFor (
            [&]
            {
                if (auto main = window())
                {
                    HubProcess activate;
                    activate.start ({"/usr/bin/xdotool", "windowactivate", "--sync", juce::String (*main)});
                    activate.waitForExit (5000);
                    driver.key ("alt+F4");
                }

                return waitFor (
                    [&] { return log().contains ("[Tray] close -> window hidden, process stays"); }, 2000);
            },
            timeoutMs);
        ASSERT_TRUE (hidden) << log();
        EXPECT_TRUE (waitFor ([&] { return ! window().has_value(); }));
        EXPECT_TRUE (hub.isRunning());

        const bool reopened = waitFor (
            [&]
            {
                driver.clickAt (icon, {12, 12});
                HubProcess second;
                second.start ({"/usr/bin/xdotool", "click", "1"});
                second.waitForExit (5000);
                return waitFor ([&] { return log().contains ("[Tray] open (tray) -> window back"); }, 1000);
            },
            15000);
        EXPECT_TRUE (reopened) << log();
        EXPECT_TRUE (waitFor ([&] { return window().has_value(); }));

        hub.kill();
        trayProgram.kill();
        windowManager.kill();
    }
}

// The tray owns its selection but never shows the icon: a hidden window could not be found again, so the
// close button keeps quitting.
TEST_F (TrayOnPrivateBus, ATrayThatNeverEmbedsTheIconLeavesTheCloseButtonQuitting)
{
    ASSERT_TRUE (x11.connected());
    TestTrayManager tray (false);
    ASSERT_TRUE (startHub()) << log();
    ASSERT_TRUE (waitFor ([&] { return log().contains ("[Tray] icon added via XEmbed tray=0x"); })) << log();

    ASSERT_TRUE (closeUntil (
        [&]
        {
            tray.dockedIcon();
            return ! hub.isRunning();
        }))
        << log();
    EXPECT_EQ (hub.waitForExit (timeoutMs), 0);
    EXPECT_TRUE (log().contains ("[Tray] close -> icon not shown by the tray, quitting")) << log();
    EXPECT_FALSE (log().contains ("[Tray] close -> window hidden"));
}
