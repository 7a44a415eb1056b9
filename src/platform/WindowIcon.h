#pragma once

namespace hub::platform
{
/** What giving a window the program's icon resource did, for the log. */
struct ResourceIconBinding
{
    bool supported = false; ///< false where programs carry no icon resource: the caller sets a picture itself
    int largeSize = 0;      ///< the system's large icon size (title bar switcher, taskbar), in pixels
    int smallSize = 0;      ///< the system's small icon size (title bar), in pixels
    bool largeLoaded = false;
    bool smallLoaded = false;
};

/** Whether programs on this system carry icon resources, so that bindResourceIcon() does the binding. */
bool programsCarryIconResources();

/** Loads the icon resource with this number from the program at the system's large and small icon sizes
    and makes each one that loaded the native window's icon of that size. Call on the message thread. */
ResourceIconBinding bindResourceIcon (void* nativeWindow, int resourceId);
} // namespace hub::platform
