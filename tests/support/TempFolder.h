#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

namespace hub::test
{
/** A fresh, empty folder in the system's temporary folder, deleted with everything in it at the end of
    the test (permissions are restored first so that read-only folders a test made do not stay behind). */
class TempFolder final
{
public:
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("hub-test-", "", false))
    {
        folder.createDirectory();
    }

    ~TempFolder()
    {
        restorePermissions (folder);
        folder.deleteRecursively();
    }

    const juce::File& get() const noexcept { return folder; }
    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }

private:
    static void restorePermissions (const juce::File& f)
    {
        if (f.isDirectory() && !f.isSymbolicLink())
        {
            f.setReadOnly (false, false);
            ::chmod (f.getFullPathName().toRawUTF8(), 0700);

            for (const auto& child : f.findChildFiles (
                     juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
                restorePermissions (child);
        }
    }

    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TempFolder)
};
} // namespace hub::test
