#pragma once

#include "platform/Registry.h"

namespace hub::platform
{
/** Reads the Windows registry. Key paths start with their root spelled out or abbreviated
    ("HKEY_CURRENT_USER" / "HKCU", "HKEY_LOCAL_MACHINE" / "HKLM", "HKEY_CLASSES_ROOT" / "HKCR",
    "HKEY_USERS" / "HKU"); "/" is not a separator, as in the registry itself.

    Machine keys are read in the 64-bit view whatever this program's own build, so that the machine's
    32-bit view is reached through its WOW6432Node path, as the default Uninstall roots name it. Only
    string values (REG_SZ, REG_EXPAND_SZ) are read, and expandable ones are returned as stored: their
    "%...%" parts name the environment of whoever reads them. Keys are opened for reading only. Any thread.
*/
class WindowsRegistryReader final : public RegistryReader
{
public:
    WindowsRegistryReader() = default;

    juce::String readString (const juce::String& keyPath, const juce::String& valueName) override;
    juce::StringArray subkeyNames (const juce::String& keyPath) override;

private:
    JUCE_DECLARE_NON_COPYABLE (WindowsRegistryReader)
};
} // namespace hub::platform
