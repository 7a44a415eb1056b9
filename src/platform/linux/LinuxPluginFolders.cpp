#include "platform/PluginFolders.h"

namespace hub::platform
{
juce::Array<juce::File> vst3Folders()
{
    juce::Array<juce::File> folders{juce::File ("/usr/lib/vst3"), juce::File ("/usr/local/lib/vst3")};

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // Without a home folder the per-user location is unknown, as a missing local application-data
    // folder is elsewhere.
    if (home.getFullPathName().isNotEmpty() && home != juce::File ("/"))
        folders.add (home.getChildFile (".vst3"));

    return folders;
}
} // namespace hub::platform
