#include "platform/linux/LinuxDesktopLauncher.h"

#include "platform/OpenableAddress.h"
#include "platform/linux/FileManagerReveal.h"

#include <cerrno>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hub::platform
{
LinuxDesktopLauncher::LinuxDesktopLauncher (juce::StringArray openerToUse)
    : opener (std::move (openerToUse))
{
    jassert (! opener.isEmpty());
}

bool LinuxDesktopLauncher::isMailAddressLink (const juce::String& address)
{
    return platform::isMailAddressLink (address);
}

bool LinuxDesktopLauncher::isOpenableAddress (const juce::String& address)
{
    return platform::isOpenableAddress (address);
}

bool LinuxDesktopLauncher::openUrl (const juce::String& address)
{
    return isOpenableAddress (address) && open (address);
}

bool LinuxDesktopLauncher::openFile (const juce::File& file)
{
    return file.existsAsFile() && open (file.getFullPathName());
}

bool LinuxDesktopLauncher::openFolder (const juce::File& folder)
{
    return folder.isDirectory() && open (folder.getFullPathName());
}

bool LinuxDesktopLauncher::revealFile (const juce::File& file)
{
    if (! file.exists())
        return false;

    const auto folder = file.isDirectory() ? file : file.getParentDirectory();

    if (! folder.isDirectory())
        return false;

    // The file manager is asked on a worker (a D-Bus call may take a moment); when none offers to show the
    // file selected, its folder is opened instead.
    auto argv = opener;
    argv.add (folder.getFullPathName());
    std::thread (
        [file, argv]
        {
            if (! showItemInFileManager (file))
                spawnDetached (argv);
        })
        .detach();
    return true;
}

bool LinuxDesktopLauncher::startProgram (const juce::File& program, const juce::StringArray& arguments)
{
    if (! program.existsAsFile())
        return false;

    juce::StringArray argv{program.getFullPathName()};
    argv.addArray (arguments);
    return spawnDetached (argv);
}

bool LinuxDesktopLauncher::startInstaller (const juce::File& installer)
{
    const auto path = installer.getFullPathName().toStdString();
    struct stat info
    {
    };

    // Only a regular file of this user's, not a link that could point anywhere.
    if (::lstat (path.c_str(), &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::getuid())
        return false;

    if ((info.st_mode & S_IXUSR) == 0 && ::chmod (path.c_str(), (info.st_mode & 07777) | S_IXUSR) != 0)
        return false;

    return startProgram (installer, {});
}

bool LinuxDesktopLauncher::open (const juce::String& target)
{
    auto argv = opener;
    argv.add (target);
    return spawnDetached (argv);
}

bool LinuxDesktopLauncher::spawnDetached (const juce::StringArray& argv)
{
    if (argv.isEmpty() || argv[0].isEmpty())
        return false;

    // The strings stay alive in `args` while posix_spawnp copies them into the child.
    std::vector<std::string> args;

    for (const auto& arg : argv)
    {
        // A NUL inside an argument would silently cut it; such an argument is refused.
        args.emplace_back (arg.toStdString());

        if (args.back().find ('\0') != std::string::npos)
            return false;
    }

    std::vector<char*> pointers;

    for (auto& arg : args)
        pointers.push_back (arg.data());

    pointers.push_back (nullptr);

    posix_spawn_file_actions_t actions;

    if (posix_spawn_file_actions_init (&actions) != 0)
        return false;

    // The child gets no descriptor of ours (sockets, lock files, the log) beyond stdout and stderr.
    const bool actionsOk = posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
                           posix_spawn_file_actions_addclosefrom_np (&actions, 3) == 0;

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    // A new process group: a terminal's Ctrl+C aimed at the hub does not reach the browser it opened.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup (&attributes, 0);
    sigset_t noSignals;
    sigemptyset (&noSignals);
    posix_spawnattr_setsigmask (&attributes, &noSignals);

    pid_t child = -1;
    const int result =
        actionsOk ? posix_spawnp (&child, pointers[0], &actions, &attributes, pointers.data(), environ)
                  : EINVAL;

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);

    if (result != 0)
        return false;

    // Reaped off the calling thread so the message thread never waits on a browser start.
    std::thread (
        [child]
        {
            int status = 0;
            while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();

    return true;
}
} // namespace hub::platform
