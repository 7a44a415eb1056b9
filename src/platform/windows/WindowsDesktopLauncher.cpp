#include "platform/windows/WindowsDesktopLauncher.h"

#include "platform/OpenableAddress.h"
#include "platform/windows/WindowsArguments.h"

#include "platform/windows/WindowsApi.h"

#include <shellapi.h>
#include <shlobj.h>

namespace hub::platform
{
namespace
{
struct ShellStart
{
    bool started = false;
    DWORD error = 0; ///< GetLastError after a failed start
};

/** Asks the shell to start one file or address. The hub shows its own message when a start fails, so the
    shell's error boxes are turned off; a process handle that comes back is closed at once, since the hub
    never waits for what it started. */
ShellStart shellExecute (const juce::String& target, const juce::String& parameters, const wchar_t* verb)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof (info);
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = verb;
    info.lpFile = target.toWideCharPointer();
    info.lpParameters = parameters.isEmpty() ? nullptr : parameters.toWideCharPointer();
    info.nShow = SW_SHOWNORMAL;

    if (! ::ShellExecuteExW (&info))
        return {false, ::GetLastError()};

    if (info.hProcess != nullptr)
        ::CloseHandle (info.hProcess);

    return {true, 0};
}

bool openWithShell (const juce::String& target)
{
    return shellExecute (target, {}, L"open").started;
}

/** Only a plain file: a folder or a device name handed to the shell would open something else. */
bool isRegularFile (const juce::File& file)
{
    const auto attributes = ::GetFileAttributesW (file.getFullPathName().toWideCharPointer());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

/** True when Explorer showed the file selected in its folder. */
bool selectInExplorer (const juce::File& file)
{
    // The shell's item calls need COM on this thread; the message thread has it already, and a second
    // initialisation only adds a reference that is handed back below.
    const auto com = ::CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED);
    bool shown = false;

    if (auto* item = ::ILCreateFromPathW (file.getFullPathName().toWideCharPointer()))
    {
        shown = SUCCEEDED (::SHOpenFolderAndSelectItems (item, 0, nullptr, 0));
        ::ILFree (item);
    }

    if (SUCCEEDED (com))
        ::CoUninitialize();

    return shown;
}
} // namespace

bool WindowsDesktopLauncher::openUrl (const juce::String& address)
{
    return isOpenableAddress (address) && openWithShell (address);
}

bool WindowsDesktopLauncher::openFile (const juce::File& file)
{
    return isRegularFile (file) && openWithShell (file.getFullPathName());
}

bool WindowsDesktopLauncher::openFolder (const juce::File& folder)
{
    return folder.isDirectory() && openWithShell (folder.getFullPathName());
}

bool WindowsDesktopLauncher::revealFile (const juce::File& file)
{
    if (! file.exists())
        return false;

    if (selectInExplorer (file))
        return true;

    return openFolder (file.isDirectory() ? file : file.getParentDirectory());
}

bool WindowsDesktopLauncher::startProgram (const juce::File& program, const juce::StringArray& arguments)
{
    return startUninstaller (program, arguments).outcome == UninstallerStart::Outcome::started;
}

bool WindowsDesktopLauncher::startInstaller (const juce::File& installer)
{
    return isRegularFile (installer) && shellExecute (installer.getFullPathName(), {}, L"open").started;
}

DesktopLauncher::UninstallerStart
WindowsDesktopLauncher::startUninstaller (const juce::File& program, const juce::StringArray& arguments)
{
    using Outcome = UninstallerStart::Outcome;

    if (! isRegularFile (program))
        return {Outcome::failed, "no program at " + program.getFullPathName()};

    // No verb: the program's own (an uninstaller that asks for administrator rights brings up the
    // system's prompt, which the user may decline).
    const auto start = shellExecute (program.getFullPathName(), joinWindowsArguments (arguments), nullptr);

    if (start.started)
        return {Outcome::started, {}};

    return {start.error == ERROR_CANCELLED ? Outcome::cancelledByUser : Outcome::failed,
            "ShellExecuteEx failed, win32 error " + juce::String ((juce::uint32) start.error)};
}
} // namespace hub::platform
