/*
 * Builds the Linux Services bundle by filling its data protection, launcher, registry and settings
 * members with Linux implementations, data protection being created for the current user.
 */
#include "platform/SystemServices.h"

#include "platform/linux/LinuxDataProtection.h"
#include "platform/linux/LinuxDesktopLauncher.h"
#include "platform/linux/LinuxRegistryReader.h"
#include "platform/linux/LinuxSystemSettings.h"

namespace hub::platform
{
Services createSystemServices()
{
    Services system;
    system.dataProtection = LinuxDataProtection::createForCurrentUser();
    system.launcher = std::make_shared<LinuxDesktopLauncher>();
    system.registry = LinuxRegistryReader::createDefault();
    system.settings = std::make_shared<LinuxSystemSettings>();
    return system;
}
} // namespace hub::platform
