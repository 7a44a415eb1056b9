#include "platform/WindowIcon.h"

#include "platform/windows/WindowsApi.h"

#include <algorithm>

namespace hub::platform
{
namespace
{
/** The icons handed to the window; a window does not free its icons, so each is freed here once the
    window holds a newer one. */
HICON boundIcons[2] = {nullptr, nullptr};

bool bind (HWND window, int resourceId, int size, WPARAM which, HICON& held)
{
    auto* icon =
        static_cast<HICON> (::LoadImageW (::GetModuleHandleW (nullptr), MAKEINTRESOURCEW (resourceId),
                                          IMAGE_ICON, size, size, LR_DEFAULTCOLOR));

    if (icon == nullptr)
        return false;

    ::SendMessageW (window, WM_SETICON, which, reinterpret_cast<LPARAM> (icon));

    if (held != nullptr)
        ::DestroyIcon (held);

    held = icon;
    return true;
}
} // namespace

bool programsCarryIconResources()
{
    return true;
}

ResourceIconBinding bindResourceIcon (void* nativeWindow, int resourceId)
{
    ResourceIconBinding result;
    result.supported = true;
    result.largeSize = std::max (::GetSystemMetrics (SM_CXICON), 16);
    result.smallSize = std::max (::GetSystemMetrics (SM_CXSMICON), 16);

    auto* window = static_cast<HWND> (nativeWindow);
    result.largeLoaded = bind (window, resourceId, result.largeSize, ICON_BIG, boundIcons[0]);
    result.smallLoaded = bind (window, resourceId, result.smallSize, ICON_SMALL, boundIcons[1]);
    return result;
}
} // namespace hub::platform
