#pragma once

#include <juce_core/juce_core.h>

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
};
} // namespace hub::platform
