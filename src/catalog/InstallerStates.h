#pragma once

namespace hub
{
/** Whether a product's installer or package can be had. */
enum class InstallerAvailability
{
    none, ///< no usable download address
    downloadable,
    downloaded ///< the file is already in the downloads folder
};

/** How an installed plugin can be removed, which decides its UNINSTALL button. */
enum class UninstallMode
{
    none,       ///< not an installed plugin: no UNINSTALL
    registered, ///< the system knows its uninstaller: UNINSTALL runs it
    manual      ///< installed by hand: UNINSTALL is shown, disabled
};
} // namespace hub
