/*
 * Checks that the program's icon resource 101 loads at 16, 32, 48 and 256 pixels, and that
 * `bindResourceIcon` sets it as a window's big and small icon. `HiddenWindow` makes a window that
 * is never shown and destroys it at scope end; its `icon` asks that window which icon it holds.
 * The two binding tests skip when no window can be made, so they never touch a null handle.
 */
#include "platform/WindowIcon.h"

#include <gtest/gtest.h>

#include "platform/windows/WindowsApi.h"

using namespace hub::platform;

namespace
{
/** A plain hidden window of the system's own class, destroyed afterwards. */
struct HiddenWindow
{
    // Without `WS_VISIBLE` the window stays hidden. The handle is null where windows cannot be
    // created, which each test checks first.
    HWND handle = ::CreateWindowExW (0, L"STATIC", L"icon test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                     nullptr, ::GetModuleHandleW (nullptr), nullptr);

    ~HiddenWindow() { ::DestroyWindow (handle); }

    // `which` is `ICON_BIG` or `ICON_SMALL`. The result is null when the window holds no icon of
    // that kind.
    HICON icon (WPARAM which) const
    {
        return reinterpret_cast<HICON> (::SendMessageW (handle, WM_GETICON, which, 0));
    }
};
} // namespace

TEST (WindowsWindowIcon, TheProgramCarriesItsIconFromTheSmallestToTheLargestSize)
{
    for (const int size : {16, 32, 48, 256})
    {
        // Each size gets its own handle from the module's resource, and it is destroyed right
        // after the check.
        auto* icon = static_cast<HICON> (::LoadImageW (::GetModuleHandleW (nullptr), MAKEINTRESOURCEW (101),
                                                       IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        EXPECT_NE (icon, nullptr) << size;

        if (icon != nullptr)
            ::DestroyIcon (icon);
    }
}

TEST (WindowsWindowIcon, TheProgramsIconResourceBecomesTheWindowsIconAtBothSizes)
{
    HiddenWindow window;

    if (window.handle == nullptr)
        GTEST_SKIP() << "no window can be made here (Wine without a display)";

    const auto bound = bindResourceIcon (window.handle, 101);
    EXPECT_TRUE (bound.supported);
    EXPECT_TRUE (bound.largeLoaded);
    EXPECT_TRUE (bound.smallLoaded);
    EXPECT_GE (bound.largeSize, 16);
    EXPECT_GE (bound.smallSize, 16);
    EXPECT_NE (window.icon (ICON_BIG), nullptr);
    EXPECT_NE (window.icon (ICON_SMALL), nullptr);

    // Binding again (a new native window for the same component) replaces the icons.
    const auto before = window.icon (ICON_BIG);
    EXPECT_TRUE (bindResourceIcon (window.handle, 101).largeLoaded);
    EXPECT_NE (window.icon (ICON_BIG), before);
}

TEST (WindowsWindowIcon, AMissingResourceLeavesTheWindowAsItWas)
{
    HiddenWindow window;

    if (window.handle == nullptr)
        GTEST_SKIP() << "no window can be made here (Wine without a display)";

    // 4321 names no icon resource, so neither size loads and the window's big icon stays null.
    const auto bound = bindResourceIcon (window.handle, 4321);
    EXPECT_FALSE (bound.largeLoaded);
    EXPECT_FALSE (bound.smallLoaded);
    EXPECT_EQ (window.icon (ICON_BIG), nullptr);
}
