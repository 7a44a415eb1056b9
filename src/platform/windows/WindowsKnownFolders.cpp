#include "platform/KnownFolders.h"

#include "core/HubConfig.h"
#include "platform/windows/WindowsRegistryReader.h"

namespace hub::platform
{
namespace
{
// Explorer keeps the resolved path of each known folder here, by the folder's id; the Downloads folder's
// id is FOLDERID_Downloads.
constexpr const char* shellFoldersKey =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* downloadsValueName = "{374DE290-123F-4565-9164-39C4925E467B}";

juce::File homeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
} // namespace

juce::File downloadsFolder()
{
    // The same lookup the hub model makes for installers, so that every download lands in one folder.
    const auto configured = WindowsRegistryReader().readString (shellFoldersKey, downloadsValueName).trim();

    if (configured.isNotEmpty() && juce::File::isAbsolutePath (configured))
        return juce::File (configured);

    return homeFolder().getChildFile ("Downloads");
}

juce::File musicFolder()
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    return music.getFullPathName().isNotEmpty() ? music : homeFolder().getChildFile ("Music");
}

juce::File cacheFolder()
{
    // On Windows the caches live in the support folder (its "HubCache" folder), which the user already
    // finds under %APPDATA%.
    return HubConfig::supportFolder();
}

juce::File privateKeyFolder()
{
    return HubConfig::supportFolder().getChildFile ("keys");
}
} // namespace hub::platform
