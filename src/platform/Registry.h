#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace hub::platform
{
/** Read-only access to the system's settings store of installed software and shell folders (the Windows
    registry). Keys are written with backslashes as on Windows, for example
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders".
    Missing keys and values read as empty. Any thread.
*/
class RegistryReader
{
public:
    virtual ~RegistryReader() = default;

    /** A string value of a key; empty when the key or the value does not exist. */
    virtual juce::String readString (const juce::String& keyPath, const juce::String& valueName) = 0;

    /** The names of a key's direct subkeys; empty when the key does not exist. */
    virtual juce::StringArray subkeyNames (const juce::String& keyPath) = 0;

    /** A key under which installed programs register themselves (one subkey per program, with the values
        DisplayName, Publisher, DisplayVersion, InstallLocation, UninstallString, QuietUninstallString). */
    struct UninstallRoot
    {
        juce::String keyPath;
        juce::String label; ///< names the root in log lines and results
    };

    /** The Uninstall keys in the order they are searched. By default Windows' three: the machine's 64-bit
        view ("HKLM"), its 32-bit view, which a 64-bit reader finds under WOW6432Node ("HKLM32"), and the
        user's ("HKCU"). */
    virtual std::vector<UninstallRoot> uninstallRoots()
    {
        return {{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "HKLM"},
                {"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                 "HKLM32"},
                {"HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "HKCU"}};
    }
};
} // namespace hub::platform
