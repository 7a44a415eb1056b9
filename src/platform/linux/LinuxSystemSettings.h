#pragma once

#include "platform/SystemInfo.h"

#include <future>

namespace hub::platform
{
/** What stands in on Linux for the Windows settings the hub adapts to.

    Reduced motion (Windows: the client-area animation setting): the environment variable
    HUB_REDUCED_MOTION decides when set ("1"/"true"/"yes"/"on" = reduced, "0"/"false"/"no"/"off" = full);
    otherwise GNOME's "org.gnome.desktop.interface enable-animations" read with `gsettings get` (an
    argument vector, no shell; "false" = reduced); otherwise animations stay on. The answer is kept for a
    few seconds so a page change does not start a process each time.

    Refresh rate (Windows: EnumDisplaySettings): JUCE 7 does not report it on Linux and X11 offers no
    reliable per-window figure, so HUB_REFRESH_RATE_HZ when it holds a number from 24 to 500, else 60.
*/
class LinuxSystemSettings final : public SystemSettings
{
public:
    LinuxSystemSettings() = default;
    ~LinuxSystemSettings() override;

    /** Starts reading GNOME's setting on a worker: the gsettings process would otherwise hold up the
        first window. */
    void prepare() override;

    bool prefersReducedMotion() override;
    double displayRefreshRateHz() override;
    juce::String versionRowSystem() const override { return "linux"; }

    /** The reduced-motion verdict from the environment variable's value and gsettings' output (either may
        be empty when absent). Pure. */
    static bool reducedMotionFrom (const juce::String& environmentValue, const juce::String& gsettingsOutput);

    /** The refresh rate from HUB_REFRESH_RATE_HZ's value; 60 when empty or out of range. Pure. */
    static double refreshRateFrom (const juce::String& environmentValue);

private:
    static juce::String readGnomeEnableAnimations();

    std::future<juce::String> pendingRead; ///< started by prepare(), taken by the first question
    bool cachedReducedMotion = false;
    juce::uint32 cachedAtMillis = 0;
    bool hasCache = false;

    JUCE_DECLARE_NON_COPYABLE (LinuxSystemSettings)
};
} // namespace hub::platform
