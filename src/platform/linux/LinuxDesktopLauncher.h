#pragma once

#include "platform/DesktopLauncher.h"

namespace hub::platform
{
/** Hands files, folders and addresses to the Linux desktop through an opener program (xdg-open by
    default). Every program is started with posix_spawnp and an argument vector, never through a shell,
    so a file name or an address from the network reaches the program as exactly one argument. The child
    is reaped by a detached waiter thread; no call waits for it.

    revealFile asks the file manager to show the file selected (org.freedesktop.FileManager1 over D-Bus) and
    opens the file's folder when no file manager offers that.
*/
class LinuxDesktopLauncher final : public DesktopLauncher
{
public:
    /** opener: the program and leading arguments that open one target, which is appended as the last
        argument ({ "xdg-open" }, { "gio", "open" }, or a test's recording script). A name without a
        slash is looked up in PATH. */
    explicit LinuxDesktopLauncher (juce::StringArray opener = {"xdg-open"});

    bool openUrl (const juce::String& address) override;
    bool openFile (const juce::File& file) override;
    bool openFolder (const juce::File& folder) override;
    bool revealFile (const juce::File& file) override;
    bool startProgram (const juce::File& program, const juce::StringArray& arguments) override;

    /** Installers arrive without the executable bit; it is set for the owner here, when the user asked to
        run the file, and the file is started by its absolute path. */
    bool startInstaller (const juce::File& installer) override;

    /** True for an absolute http or https address with a host and no whitespace or control characters,
        and for a "mailto:" link to one plain address (see isMailAddressLink). */
    static bool isOpenableAddress (const juce::String& address);

    /** True for "mailto:" followed by exactly one plain address (letters, digits, "._+-" before the "@"; a
        dotted host name after it) and nothing else: no query, no second address. */
    static bool isMailAddressLink (const juce::String& address);

    /** Starts argv[0] (looked up in PATH when it has no slash) with the arguments as given, stdin from
        /dev/null and no inherited descriptors beyond stdout and stderr; reaps it in the background.
        False when it could not be started. Any thread. */
    static bool spawnDetached (const juce::StringArray& argv);

private:
    bool open (const juce::String& target);

    juce::StringArray opener;

    JUCE_DECLARE_NON_COPYABLE (LinuxDesktopLauncher)
};
} // namespace hub::platform
