/*
 * Assembles the Windows platform services: data protection, a desktop launcher, the registry
 * reader and system settings, each held by shared pointer.
 */
#include "platform/SystemServices.h"

#include "platform/windows/WindowsDataProtection.h"
#include "platform/windows/WindowsDesktopLauncher.h"
#include "platform/windows/WindowsRegistryReader.h"
#include "platform/windows/WindowsSystemSettings.h"

namespace hub::platform
{
// Every call builds new instances; nothing is cached between calls.
Services createSystemServices()
{
    Services system;
    system.dataProtection = std::make_shared<WindowsDataProtection>();
    system.launcher = std::make_shared<WindowsDesktopLauncher>();
    system.registry = std::make_shared<WindowsRegistryReader>();
    system.settings = std::make_shared<WindowsSystemSettings>();
    return system;
}
} // namespace hub::platform
