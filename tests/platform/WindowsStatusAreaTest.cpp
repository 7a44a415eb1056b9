// The notification-area icon on Windows, driven through its hidden callback window as the shell would.

#include "platform/StatusArea.h"
#include "support/FakePlatform.h"

#include <gtest/gtest.h>

#include "platform/windows/WindowsApi.h"

#include <shellapi.h>

namespace hub::platform
{
namespace
{
constexpr const char* toastKey =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\PushNotifications";

StatusIconPixels opaqueSquare()
{
    StatusIconPixels pixels;
    pixels.width = 32;
    pixels.height = 32;
    pixels.argb.assign (32 * 32, 0xff2a7fd4);
    return pixels;
}

HWND trayWindow()
{
    return FindWindowW (L"OmbrixHubTrayWindow", L"Ombrix Hub");
}

juce::String hexOf (HWND window)
{
    return juce::String::toHexString ((juce::pointer_sized_int) window);
}

/** Tells the window that Explorer built a new taskbar, as the shell's broadcast does. */
void announceNewTaskbar (HWND window)
{
    SendMessageW (window, RegisterWindowMessageW (L"TaskbarCreated"), 0, 0);
}

/** Wine without a display driver (no X server) creates no windows at all, so there is no icon to test. */
bool windowsCanBeCreated()
{
    HWND probe =
        CreateWindowExW (0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);

    if (probe == nullptr)
        return false;

    DestroyWindow (probe);
    return true;
}

/** What a shell that went away leaves behind: no icon for the window. */
void dropIconAsTheShellWould (HWND window)
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof (data);
    data.hWnd = window;
    data.uID = 1;
    Shell_NotifyIconW (NIM_DELETE, &data);
}

class WindowsStatusArea : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! windowsCanBeCreated())
            GTEST_SKIP() << "no display to create windows on (under Wine, run with an X server such as Xvfb)";
    }

    test::ScopedFakePlatform fakes;
};
} // namespace

TEST_F (WindowsStatusArea, addsTheIconOfAHiddenToolWindowAndRemovesBothAtTheEnd)
{
    auto area = createSystemStatusArea (opaqueSquare());
    const auto window = trayWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (IsWindowVisible (window));
    EXPECT_NE (GetWindowLongPtrW (window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);

    ASSERT_TRUE (area->statusWatcherPresent());
    ASSERT_TRUE (area->registerStatusItem());
    EXPECT_EQ (area->xembedTrayOwner(), 0ul);

    using Event = StatusArea::ItemEvent;
    EXPECT_EQ (area->itemLogLine (Event::added),
               "[Tray] icon added hwnd=0x" + hexOf (window) + " id=1 callback=0x8001 icon=resource");
    // Said once: a later add (after a shell restart) has the controller's own line.
    EXPECT_EQ (area->itemLogLine (Event::added), "");
    EXPECT_EQ (area->itemLogLine (Event::noIcon), "");

    area.reset();
    EXPECT_EQ (trayWindow(), nullptr);
}

TEST_F (WindowsStatusArea, withoutPixelsTheSystemIconStandsIn)
{
    auto area = createSystemStatusArea ({});
    ASSERT_TRUE (area->registerStatusItem());
    EXPECT_TRUE (area->itemLogLine (StatusArea::ItemEvent::added).endsWith (" icon=system fallback"));

    // Pixels that do not fill the stated size are not read past their end.
    StatusIconPixels short_ = opaqueSquare();
    short_.argb.resize (10);
    auto second = createSystemStatusArea (short_);
    EXPECT_TRUE (second->itemLogLine (StatusArea::ItemEvent::refused).endsWith (" icon=system fallback"));
}

TEST_F (WindowsStatusArea, theNoticeFollowsTheUsersNotificationSwitch)
{
    const struct
    {
        const char* name;
        const char* toastEnabled; // nullptr: the value does not exist
        NoticeResult expected;
    } cases[] = {
        {"switched off", "0", NoticeResult::muted},
        {"switched off, written with spaces", " 0 ", NoticeResult::muted},
        {"switched on", "1", NoticeResult::shown},
        {"never set", nullptr, NoticeResult::shown},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fakes.fakes.registry->clear();

        if (c.toastEnabled != nullptr)
            fakes.fakes.registry->setString (toastKey, "ToastEnabled", c.toastEnabled);

        auto area = createSystemStatusArea (opaqueSquare());
        ASSERT_TRUE (area->registerStatusItem());
        EXPECT_EQ (area->showNotice ("OMBRIX HUB", "Ombrix Hub is still running."), c.expected);
    }
}

TEST_F (WindowsStatusArea, aNoticeWithoutAnIconIsRefused)
{
    auto area = createSystemStatusArea (opaqueSquare());
    EXPECT_EQ (area->showNotice ("OMBRIX HUB", "text"), NoticeResult::refused);
}

TEST_F (WindowsStatusArea, aNewTaskbarGetsTheIconAgain)
{
    auto area = createSystemStatusArea (opaqueSquare());
    int announcements = 0;
    area->onStatusWatcherChanged = [&] (bool present)
    {
        EXPECT_TRUE (present);
        ++announcements;
    };
    ASSERT_TRUE (area->registerStatusItem());
    const auto window = trayWindow();

    // Explorer restarted: the old taskbar took the icon with it.
    dropIconAsTheShellWould (window);
    announceNewTaskbar (window);
    EXPECT_EQ (announcements, 1);
    EXPECT_EQ (area->showNotice ("OMBRIX HUB", "text"), NoticeResult::refused); // gone until added again
    EXPECT_TRUE (area->registerStatusItem());
    EXPECT_EQ (area->showNotice ("OMBRIX HUB", "text"), NoticeResult::shown);

    // A new taskbar that kept its icons (display scaling changed): the icon is still there and still ours.
    announceNewTaskbar (window);
    EXPECT_EQ (announcements, 2);
    EXPECT_TRUE (area->registerStatusItem());
}

TEST_F (WindowsStatusArea, aDoubleClickOnTheIconActivatesIt)
{
    auto area = createSystemStatusArea (opaqueSquare());
    int activations = 0;
    area->onActivate = [&] { ++activations; };
    const auto window = trayWindow();

    // Version 3 callbacks carry the event in the low word and the icon id in the high word.
    EXPECT_EQ (SendMessageW (window, WM_APP + 1, 0, MAKELPARAM (WM_MOUSEMOVE, 1)), 0);
    EXPECT_EQ (activations, 0);
    EXPECT_EQ (SendMessageW (window, WM_APP + 1, 0, MAKELPARAM (WM_LBUTTONDBLCLK, 1)), 0);
    EXPECT_EQ (activations, 1);
}
} // namespace hub::platform
