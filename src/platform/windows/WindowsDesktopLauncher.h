#pragma once

#include "platform/DesktopLauncher.h"

namespace hub::platform
{
/** Hands files, folders and addresses to the Windows shell with ShellExecuteExW. The file is always an
    absolute path or a checked address, and arguments go in the parameter text quoted by the rules the
    started program's runtime reads them back with (joinWindowsArguments), so no name from the network can
    add a word of its own. No call waits for the started program.

    revealFile opens an Explorer window with the file selected (SHOpenFolderAndSelectItems) and opens the
    file's folder when that is refused. Uninstallers are started without the shell's own error boxes; a
    declined rights prompt is told apart from a failure.
*/
class WindowsDesktopLauncher final : public DesktopLauncher
{
public:
    WindowsDesktopLauncher() = default;

    bool openUrl (const juce::String& address) override;
    bool openFile (const juce::File& file) override;
    bool openFolder (const juce::File& folder) override;
    bool revealFile (const juce::File& file) override;
    bool startProgram (const juce::File& program, const juce::StringArray& arguments) override;
    bool startInstaller (const juce::File& installer) override;
    UninstallerStart startUninstaller (const juce::File& program,
                                       const juce::StringArray& arguments) override;

private:
    JUCE_DECLARE_NON_COPYABLE (WindowsDesktopLauncher)
};
} // namespace hub::platform
