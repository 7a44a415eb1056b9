/*
 * Keeps one process-wide set of services behind a mutex, built from the system's own on first use.
 * services() returns a copy of the set, and ScopedServices swaps in a replacement and puts the
 * earlier set back when it is destroyed.
 */
#include "platform/Platform.h"

#include "platform/SystemServices.h"

#include <mutex>

namespace hub::platform
{
namespace
{
std::mutex servicesLock;
std::optional<Services> current;

/** The services in use; created on first use. Call with servicesLock held. */
Services& currentLocked()
{
    if (! current.has_value())
        current = createSystemServices();

    return *current;
}
} // namespace

Services services()
{
    const std::lock_guard<std::mutex> lock (servicesLock);
    return currentLocked();
}

ScopedServices::ScopedServices (Services replacement)
{
    const std::lock_guard<std::mutex> lock (servicesLock);
    auto& inUse = currentLocked();
    previous = inUse;
    inUse = std::move (replacement);
}

ScopedServices::~ScopedServices()
{
    const std::lock_guard<std::mutex> lock (servicesLock);
    current = std::move (previous);
}
} // namespace hub::platform
