#pragma once

namespace hub::platform
{
/** Whether the desktop wants animated transitions: the system settings' reduced-motion switch
    (SystemSettings::prefersReducedMotion), read through the platform services. Any thread. */
bool animationsEnabled();
} // namespace hub::platform
