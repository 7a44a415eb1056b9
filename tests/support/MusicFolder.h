#pragma once

#include <juce_core/juce_core.h>

namespace hub::test
{
/** Points the system's Music folder at `music` while it lives. On Linux through the user-dirs file of the
    isolated configuration folder; on Windows through the shell's per-user folder setting, put back
    afterwards, since there the Music folder is the profile's and every test would share it. */
class ScopedMusicFolder
{
public:
    ScopedMusicFolder (const juce::File& configHome, const juce::File& music)
    {
#if JUCE_WINDOWS
        juce::ignoreUnused (configHome);
        hadValue = juce::WindowsRegistry::valueExists (key);
        previous = juce::WindowsRegistry::getValue (key);
        ok = juce::WindowsRegistry::setValue (key, music.getFullPathName());
#else
        ok = configHome.createDirectory().wasOk() &&
             configHome.getChildFile ("user-dirs.dirs")
                 .replaceWithText ("XDG_MUSIC_DIR=\"" + music.getFullPathName() + "\"\n");
#endif
    }

    ~ScopedMusicFolder()
    {
#if JUCE_WINDOWS
        if (hadValue)
            juce::WindowsRegistry::setValue (key, previous);
        else
            juce::WindowsRegistry::deleteValue (key);
#endif
    }

    /** Whether the setting was written. */
    bool isSet() const
    {
        return ok;
    }

private:
    bool ok = false;
#if JUCE_WINDOWS
    static constexpr const char* key =
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders\\My "
        "Music";
    bool hadValue = false;
    juce::String previous;
#endif

    JUCE_DECLARE_NON_COPYABLE (ScopedMusicFolder)
};
} // namespace hub::test
