#pragma once

#include "platform/Registry.h"

#include <functional>
#include <memory>

namespace hub::platform
{
/** What stands in for the Windows registry on Linux.

    - The Explorer "Shell Folders" key answers its Downloads value
      ("{374DE290-123F-4565-9164-39C4925E467B}") with downloadsFolder() and "My Music" with musicFolder().
    - Every other key, and any of those values when present there, come from an optional JSON file,
      registry.json in the support folder, so that installed-software entries (the Uninstall keys) and
      demo settings can be supplied:
          { "HKEY_LOCAL_MACHINE\\SOFTWARE\\...\\Uninstall\\Ombrix Tamber":
                { "values": { "DisplayName": "Ombrix Tamber", "DisplayVersion": "1.2.0" },
                  "subkeys": [] } }
      A key's subkeys are its "subkeys" list plus the next component of every key in the file under it.
      Key paths compare without regard to case, "/" reads as "\\", and HKCU / HKLM abbreviate the roots.
      Number values read as their decimal text. The file is read again on each call (it is small; a
      missing, oversized or malformed file reads as empty).
    Any thread.
*/
class LinuxRegistryReader final : public RegistryReader
{
public:
    /** registryFile: the JSON file (may be missing); knownFolders: the Shell Folders answers, by value name
        (tests pass their own). */
    LinuxRegistryReader (juce::File registryFile,
                         std::function<juce::File (const juce::String& valueName)> knownFolders);

    /** The reader for this user: registry.json in the support folder and the XDG user folders. */
    static std::unique_ptr<LinuxRegistryReader> createDefault();

    juce::String readString (const juce::String& keyPath, const juce::String& valueName) override;
    juce::StringArray subkeyNames (const juce::String& keyPath) override;

    /** The key path in its comparable form: backslashes, no empty components, roots spelled out. */
    static juce::String normaliseKeyPath (const juce::String& keyPath);

    static constexpr const char* shellFoldersKey =
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    static constexpr const char* downloadsValueName = "{374DE290-123F-4565-9164-39C4925E467B}";
    static constexpr const char* musicValueName = "My Music";

private:
    juce::var loadDocument() const;

    juce::File registryFile;
    std::function<juce::File (const juce::String&)> knownFolders;

    JUCE_DECLARE_NON_COPYABLE (LinuxRegistryReader)
};
} // namespace hub::platform
