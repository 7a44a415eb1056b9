#include "platform/PluginFolders.h"

namespace hub::platform
{
juce::Array<juce::File> vst3Folders()
{
    juce::Array<juce::File> folders;

    // The common folder first: CommonProgramFiles names it when set (it is, on every Windows; a relative
    // value names no folder), else it is "Common Files" under Program Files.
    const auto commonFiles = juce::SystemStats::getEnvironmentVariable ("CommonProgramFiles", {}).trim();

    if (juce::File::isAbsolutePath (commonFiles))
        folders.add (juce::File (commonFiles).getChildFile ("VST3"));
    else
        folders.add (juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
                         .getChildFile ("Common Files")
                         .getChildFile ("VST3"));

    // Then the user's own, which installers use when they run without administrator rights.
    const auto localAppData = juce::File::getSpecialLocation (juce::File::windowsLocalAppData);

    if (localAppData.getFullPathName().isNotEmpty())
        folders.add (localAppData.getChildFile ("Programs").getChildFile ("Common").getChildFile ("VST3"));

    return folders;
}
} // namespace hub::platform
