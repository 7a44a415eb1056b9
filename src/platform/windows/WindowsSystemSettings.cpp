/*
 * Reads the reduced-motion switch and the display refresh rate from Windows afresh on each call.
 */
#include "platform/windows/WindowsApi.h"

#include "platform/windows/WindowsSystemSettings.h"

namespace hub::platform
{
namespace
{
constexpr double defaultRefreshRate = 60.0;
} // namespace

double WindowsSystemSettings::refreshRateFrom (unsigned long displayFrequency)
{
    // A frequency of 144 gives 144.0; 0 or 1 give 60.0.
    return displayFrequency > 1 ? static_cast<double> (displayFrequency) : defaultRefreshRate;
}

bool WindowsSystemSettings::prefersReducedMotion()
{
    BOOL animationsOn = TRUE;

    // When the setting cannot be read, animations stay on: that is Windows' own default.
    if (! ::SystemParametersInfoW (SPI_GETCLIENTAREAANIMATION, 0, &animationsOn, 0))
        return false;

    // Only a successful read that finds client-area animation off counts as a wish for reduced
    // motion.
    return animationsOn == FALSE;
}

double WindowsSystemSettings::displayRefreshRateHz()
{
    DEVMODEW mode{};
    // dmSize tells the call which DEVMODEW layout it is filling.
    mode.dmSize = sizeof (mode);

    if (! ::EnumDisplaySettingsW (nullptr, ENUM_CURRENT_SETTINGS, &mode))
        return defaultRefreshRate;

    return refreshRateFrom (mode.dmDisplayFrequency);
}
} // namespace hub::platform
