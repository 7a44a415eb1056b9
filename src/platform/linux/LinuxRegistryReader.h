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
    - Installed programs register themselves as on Windows, but in folders: one small JSON file per program,
      "<key name>.json", holding an object with the Uninstall values (DisplayName, Publisher,
      DisplayVersion, InstallLocation, UninstallString, QuietUninstallString). The system-wide folder
      ("ombrix/uninstall" in the first XDG data folder, normally /usr/local/share) stands for the machine's
      Uninstall key and is searched first, labelled "SYSTEM"; the user's folder (the same under
      $XDG_DATA_HOME, normally ~/.local/share) stands for the user's key, labelled "USER". A program's
      subkey lists its file's values; files that are missing, oversized or not a JSON object read as empty.
    Any thread.
*/
class LinuxRegistryReader final : public RegistryReader
{
public:
    /** registryFile: the JSON file (may be missing); knownFolders: the Shell Folders answers, by value name
        (tests pass their own); systemUninstallFolder and userUninstallFolder: the folders of registered
        programs (an invalid File leaves that root out). */
    LinuxRegistryReader (juce::File registryFile,
                         std::function<juce::File (const juce::String& valueName)> knownFolders,
                         juce::File systemUninstallFolder = {}, juce::File userUninstallFolder = {});

    /** The reader for this user: registry.json in the support folder and the XDG user folders. */
    static std::unique_ptr<LinuxRegistryReader> createDefault();

    juce::String readString (const juce::String& keyPath, const juce::String& valueName) override;
    juce::StringArray subkeyNames (const juce::String& keyPath) override;
    std::vector<UninstallRoot> uninstallRoots() override;

    /** The folders of registered programs for this user: system-wide, then the user's own. */
    static juce::File defaultSystemUninstallFolder();
    static juce::File defaultUserUninstallFolder();

    /** The key path in its comparable form: backslashes, no empty components, roots spelled out. */
    static juce::String normaliseKeyPath (const juce::String& keyPath);

    static constexpr const char* shellFoldersKey =
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    static constexpr const char* downloadsValueName = "{374DE290-123F-4565-9164-39C4925E467B}";
    static constexpr const char* musicValueName = "My Music";
    static constexpr const char* systemUninstallKey =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    static constexpr const char* userUninstallKey =
        "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

private:
    juce::var loadDocument() const;

    /** The folder that stands for a normalised Uninstall key; an invalid File for any other key. */
    juce::File uninstallFolderFor (const juce::String& normalisedKey) const;

    juce::File registryFile;
    std::function<juce::File (const juce::String&)> knownFolders;
    juce::File systemUninstallFolder, userUninstallFolder;

    JUCE_DECLARE_NON_COPYABLE (LinuxRegistryReader)
};
} // namespace hub::platform
