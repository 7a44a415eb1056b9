#pragma once

#include "platform/DataProtection.h"
#include "platform/DesktopLauncher.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"

#include <memory>

namespace hub::platform
{
/** The platform services the hub's logic calls. The application uses the system's own (created on first
    use); tests put fakes in their place with ScopedServices.
*/
struct Services
{
    std::shared_ptr<DataProtection> dataProtection;
    std::shared_ptr<DesktopLauncher> launcher;
    std::shared_ptr<RegistryReader> registry;
    std::shared_ptr<SystemSettings> settings;
};

/** The services in use. Any thread; the set is replaced only by tests, between their steps. */
Services services();

/** Puts other services in place for its lifetime (a test's fakes); restores the previous ones after. */
class ScopedServices final
{
public:
    explicit ScopedServices (Services replacement);
    ~ScopedServices();

private:
    Services previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedServices)
};
} // namespace hub::platform
