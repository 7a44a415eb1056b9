#pragma once

namespace hub::platform
{
/** The words the hub shows for facts about the system it runs on. The texts were written for the
    Windows build ("WINDOWS 64-BIT", the "WIN" installer badge); each platform states its own facts here,
    in this one place. Protocol values sent to the service and log words are not platform texts. */
struct PlatformTexts
{
    const char* architecture;       ///< the ARCHITECTURE fact of a plugin
    const char* installerBadge;     ///< the badge of a plugin's installer file
    const char* noInstallerNotice;  ///< the notice when a plugin has no installer for this system
    const char* installerExtension; ///< the extension of an installer named by the hub itself
    const char* systemRequirement;  ///< the REQUIRES fact of the hub's settings
    const char* systemRowKey;       ///< the settings row that names the operating system
    const char* revealFileItem;     ///< the menu entry that shows a file in the file manager
    bool fileNamesIgnoreCase;       ///< whether a path in capitals still names the same file
    bool dragsFilesAsUris;          ///< whether a file dragged out to another program goes as a file:// URI
};

/** The texts of the platform this build runs on. */
constexpr PlatformTexts platformTexts()
{
#if defined(_WIN32)
    return {"WINDOWS 64-BIT",
            "WIN",
            "NO WINDOWS INSTALLER FOR THIS PRODUCT YET",
            ".exe",
            "WINDOWS 10",
            "WINDOWS",
            "SHOW IN EXPLORER",
            true,
            false};
#else
    return {"LINUX 64-BIT",
            "LINUX",
            "NO LINUX INSTALLER FOR THIS PRODUCT YET",
            ".run",
            "LINUX X11 DESKTOP",
            "OPERATING SYSTEM",
            "SHOW IN FILE MANAGER",
            false,
            true};
#endif
}
} // namespace hub::platform
