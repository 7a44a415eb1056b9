#pragma once

#include "catalog/InstallerStates.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace hub
{
/** The stage's download and install operations, bound by the main view. The download queue owns them;
    an operation left empty shows its button disabled. Message thread. */
struct StageActions
{
    std::function<void (const juce::String&id)> install, openInstaller, openInstallFolder, showInstaller,
        uninstall;
    std::function<void()> cancel, openDownloadsFolder;

    /** 0 no uninstall, 1 an uninstaller is registered, 2 manual. */
    std::function<UninstallMode (const juce::String& id)> uninstallMode;
};
} // namespace hub
