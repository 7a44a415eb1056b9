#include "platform/windows/WindowsApi.h"

#include <shellapi.h>

#include "platform/Platform.h"
#include "platform/StatusArea.h"

#include <algorithm>

namespace hub::platform
{
namespace
{
constexpr const wchar_t* windowClassName = L"OmbrixHubTrayWindow";
constexpr const wchar_t* windowTitle = L"Ombrix Hub";
constexpr const wchar_t* tipText = L"Ombrix Hub";
constexpr UINT iconId = 1;
constexpr UINT callbackMessage = WM_APP + 1;

// Events carried in the low word of the callback's lParam once the icon speaks version 3.
constexpr UINT contextMenuEvent = WM_CONTEXTMENU;
constexpr UINT rightButtonUpEvent = WM_RBUTTONUP;
constexpr UINT doubleClickEvent = WM_LBUTTONDBLCLK;

// A user who switched Windows notifications off gets no balloon either.
constexpr const char* toastKey =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\PushNotifications";
constexpr const char* toastValue = "ToastEnabled";

/** Copies text into a fixed NOTIFYICONDATAW field, cut to fit with its terminator. */
template <size_t size>
void copyInto (wchar_t (&field)[size], const juce::String& text)
{
    const auto wide = text.toWideCharPointer();
    const auto length = std::min (wcslen (wide), size - 1);
    std::copy (wide, wide + length, field);
    field[length] = 0;
}

/** An icon built from the picture's pixels, or null when there are none or the system refuses. */
HICON iconFromPixels (const StatusIconPixels& pixels)
{
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.argb.size() != (size_t) pixels.width * (size_t) pixels.height)
        return nullptr;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
    info.bmiHeader.biWidth = pixels.width;
    info.bmiHeader.biHeight = -pixels.height; // rows top to bottom, as the pixels come
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection (nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);

    if (colour == nullptr)
        return nullptr;

    // A 32-bit DIB stores each pixel as B, G, R, A in memory: the same layout as 0xAARRGGBB little-endian.
    std::copy (pixels.argb.begin(), pixels.argb.end(), static_cast<DWORD*> (bits));

    // With an alpha channel in the colour bitmap the mask only has to exist; all zero means "use the alpha".
    HBITMAP mask = CreateBitmap (pixels.width, pixels.height, 1, 1, nullptr);
    HICON icon = nullptr;

    if (mask != nullptr)
    {
        ICONINFO parts{};
        parts.fIcon = TRUE;
        parts.hbmMask = mask;
        parts.hbmColor = colour;
        icon = CreateIconIndirect (&parts);
        DeleteObject (mask);
    }

    DeleteObject (colour);
    return icon;
}

HICON scaledCopy (HICON icon, int size)
{
    return icon != nullptr ? static_cast<HICON> (CopyImage (icon, IMAGE_ICON, size, size, 0)) : nullptr;
}

juce::String hex (const void* handle)
{
    return juce::String::toHexString ((juce::pointer_sized_int) handle);
}

/** The notification-area icon of a hidden callback window. Explorer tells every top-level window when it
    builds a new taskbar (after a crash or a restart), which is when the icon has to be added again; a
    message-only window would never hear that broadcast, so the window is an invisible popup instead. */
class WindowsStatusArea final : public StatusArea
{
public:
    explicit WindowsStatusArea (const StatusIconPixels& pixels)
        : restartMessage (RegisterWindowMessageW (L"TaskbarCreated"))
    {
        if (! createWindow())
            return;

        loadIcons (pixels);
    }

    ~WindowsStatusArea() override
    {
        if (added)
        {
            auto data = notifyData();
            Shell_NotifyIconW (NIM_DELETE, &data);
        }

        if (window != nullptr)
        {
            SetWindowLongPtrW (window, GWLP_USERDATA, 0);
            DestroyWindow (window);
        }

        if (smallIcon != nullptr && ownsSmallIcon)
            DestroyIcon (smallIcon);

        if (largeIcon != nullptr)
            DestroyIcon (largeIcon);
    }

    bool statusWatcherPresent() override { return window != nullptr; }

    bool registerStatusItem() override
    {
        if (window == nullptr)
            return false;

        auto data = notifyData();
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        added = Shell_NotifyIconW (NIM_ADD, &data) != FALSE;

        // The shell also announces a new taskbar when it keeps its icons (a change of display scaling); the
        // add is then refused as a duplicate, and the icon is still ours if it can be updated.
        if (! added && mayStillBeThere)
            added = Shell_NotifyIconW (NIM_MODIFY, &data) != FALSE;

        mayStillBeThere = false;

        if (added)
        {
            // Version 3 puts the mouse or keyboard event in the low word of lParam.
            data.uVersion = NOTIFYICON_VERSION;
            Shell_NotifyIconW (NIM_SETVERSION, &data);
        }

        return added;
    }

    unsigned long xembedTrayOwner() override { return 0; }

    bool requestXEmbedDock (unsigned long, unsigned long, int) override { return false; }

    void keepXEmbedSize (unsigned long, int) override {}

    XEmbedPlacement xembedPlacement (unsigned long) override { return {}; }

    NoticeResult showNotice (const juce::String& title, const juce::String& text) override
    {
        if (! added)
            return NoticeResult::refused;

        if (toastsSwitchedOff())
            return NoticeResult::muted;

        auto data = notifyData();
        data.uFlags = NIF_INFO;
        copyInto (data.szInfoTitle, title);
        copyInto (data.szInfo, text);

        if (largeIcon != nullptr)
        {
            data.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON;
            data.hBalloonIcon = largeIcon;
        }
        else
        {
            data.dwInfoFlags = NIIF_INFO;
        }

        return Shell_NotifyIconW (NIM_MODIFY, &data) != FALSE ? NoticeResult::shown : NoticeResult::refused;
    }

    juce::String itemLogLine (ItemEvent event) override
    {
        if (event == ItemEvent::noIcon)
            return window == nullptr ? "[Tray] callback window NOT created - X keeps quitting" : "";

        // The window and its icon are described once, at start-up; a re-add after a shell restart has its
        // own line.
        if (described)
            return {};

        described = true;
        return juce::String ("[Tray] ") +
               (event == ItemEvent::added ? "icon added" : "Shell_NotifyIcon REFUSED") + " hwnd=0x" +
               hex (window) + " id=" + juce::String (iconId) + " callback=0x" +
               juce::String::toHexString ((int) callbackMessage) + " icon=" + iconSource;
    }

private:
    bool createWindow()
    {
        const auto instance = GetModuleHandleW (nullptr);

        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof (windowClass);
        windowClass.lpfnWndProc = &WindowsStatusArea::windowProcedure;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = windowClassName;

        // A second area in the same process (tests) finds the class already there, with the same procedure.
        if (RegisterClassExW (&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return false;

        window = CreateWindowExW (WS_EX_TOOLWINDOW, windowClassName, windowTitle, WS_POPUP, 0, 0, 0, 0,
                                  nullptr, nullptr, instance, this);
        return window != nullptr;
    }

    void loadIcons (const StatusIconPixels& pixels)
    {
        const auto smallSize = std::max (16, GetSystemMetrics (SM_CXSMICON));
        const auto largeSize = std::max (32, GetSystemMetrics (SM_CXICON));

        if (auto* picture = iconFromPixels (pixels); picture != nullptr)
        {
            smallIcon = scaledCopy (picture, smallSize);
            largeIcon = scaledCopy (picture, largeSize);
            DestroyIcon (picture);
        }

        if (smallIcon != nullptr)
        {
            iconSource = "resource";
            return;
        }

        // The system's own icon is shared and must not be destroyed.
        smallIcon = LoadIconW (nullptr, reinterpret_cast<LPCWSTR> (IDI_APPLICATION));
        ownsSmallIcon = false;
        iconSource = "system fallback";
    }

    NOTIFYICONDATAW notifyData() const
    {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof (data);
        data.hWnd = window;
        data.uID = iconId;
        data.uCallbackMessage = callbackMessage;
        data.hIcon = smallIcon;
        copyInto (data.szTip, tipText);
        return data;
    }

    bool toastsSwitchedOff() const
    {
        const auto registry = services().registry;
        const auto value =
            registry != nullptr ? registry->readString (toastKey, toastValue).trim() : juce::String();
        return value == "0";
    }

    void showMenu()
    {
        HMENU menu = CreatePopupMenu();

        if (menu == nullptr)
            return;

        AppendMenuW (menu, MF_STRING, (UINT_PTR) openCommand, L"OPEN");
        AppendMenuW (menu, MF_STRING, (UINT_PTR) quitCommand, L"QUIT");

        POINT cursor{};
        GetCursorPos (&cursor);

        // Without the foreground the menu would stay open when the user clicks elsewhere.
        SetForegroundWindow (window);
        const auto command = (int) TrackPopupMenu (menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                                   cursor.x, cursor.y, 0, window, nullptr);
        PostMessageW (window, WM_NULL, 0, 0);
        DestroyMenu (menu);

        if (command != 0 && onMenuCommand)
            onMenuCommand (command);
    }

    void iconEvent (UINT event)
    {
        if (event == contextMenuEvent || event == rightButtonUpEvent)
            showMenu();
        else if (event == doubleClickEvent && onActivate)
            onActivate();
    }

    void shellRestarted()
    {
        // Until it is added again the icon counts as gone, so that no notice is aimed at it.
        mayStillBeThere = added;
        added = false;

        if (onStatusWatcherChanged)
            onStatusWatcherChanged (true);
    }

    static LRESULT CALLBACK windowProcedure (HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE)
        {
            const auto* creation = reinterpret_cast<const CREATESTRUCTW*> (lParam);
            SetWindowLongPtrW (handle, GWLP_USERDATA, (LONG_PTR) creation->lpCreateParams);
            return DefWindowProcW (handle, message, wParam, lParam);
        }

        auto* area = reinterpret_cast<WindowsStatusArea*> (GetWindowLongPtrW (handle, GWLP_USERDATA));

        if (area != nullptr && message == callbackMessage)
        {
            area->iconEvent (LOWORD (lParam));
            return 0;
        }

        if (area != nullptr && area->restartMessage != 0 && message == area->restartMessage)
        {
            area->shellRestarted();
            return 0;
        }

        return DefWindowProcW (handle, message, wParam, lParam);
    }

    const UINT restartMessage;
    HWND window = nullptr;
    HICON smallIcon = nullptr;
    HICON largeIcon = nullptr;
    bool ownsSmallIcon = true;
    juce::String iconSource = "system fallback";
    bool added = false;
    bool mayStillBeThere = false; ///< the shell announced a new taskbar while the icon was in place
    bool described = false;
};
} // namespace

std::unique_ptr<StatusArea> createSystemStatusArea (StatusIconPixels icon)
{
    return std::make_unique<WindowsStatusArea> (icon);
}
} // namespace hub::platform
