/*
 * Animations stay on unless a settings service exists and asks for reduced motion.
 */
#include "platform/Motion.h"

#include "platform/Platform.h"

namespace hub::platform
{
bool animationsEnabled()
{
    const auto settings = services().settings;
    return settings == nullptr || ! settings->prefersReducedMotion();
}
} // namespace hub::platform
