#pragma once

#include <juce_core/juce_core.h>

namespace hub::platform
{
/** Hands files, folders and addresses to the desktop: the default browser, the file manager, the program
    associated with a file. Every operation returns true when the request was handed over.

    Implementations never pass an address or a file name through a shell command line: both may come from
    the network. Call from the message thread.
*/
class DesktopLauncher
{
public:
    virtual ~DesktopLauncher() = default;

    /** Opens an http or https address in the default browser, or a "mailto:" link to one plain address in
        the mail program; other schemes are refused. */
    virtual bool openUrl (const juce::String& address) = 0;

    /** Opens a file with the program associated with it (an installer, a log file). */
    virtual bool openFile (const juce::File& file) = 0;

    /** Opens a folder in the file manager. */
    virtual bool openFolder (const juce::File& folder) = 0;

    /** Shows a file in the file manager; falls back to opening its parent folder. */
    virtual bool revealFile (const juce::File& file) = 0;

    /** Starts a program with its arguments, without a shell (uninstallers). The program is named by its
        absolute path, so a name starting with "-" never reads as an option. */
    virtual bool startProgram (const juce::File& program, const juce::StringArray& arguments) = 0;

    /** Starts a downloaded installer the user asked to run, without arguments. Called only from the
        user's press of the button that opens it; nothing downloaded is ever run otherwise. */
    virtual bool startInstaller (const juce::File& installer) { return startProgram (installer, {}); }

    /** How a start of an uninstaller ended. */
    struct UninstallerStart
    {
        enum class Outcome
        {
            started,
            cancelledByUser, ///< the user declined the system's prompt for administrator rights
            failed
        };

        Outcome outcome = Outcome::failed;
        juce::String problem; ///< why it failed, for the log; may be empty
    };

    /** Starts a registered uninstaller like startProgram, and tells a declined rights prompt apart from a
        failure: the user chose not to go on, which is no error to show. */
    virtual UninstallerStart startUninstaller (const juce::File& program, const juce::StringArray& arguments)
    {
        using Outcome = UninstallerStart::Outcome;
        return {startProgram (program, arguments) ? Outcome::started : Outcome::failed, {}};
    }
};
} // namespace hub::platform
