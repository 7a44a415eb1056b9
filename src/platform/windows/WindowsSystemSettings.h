#pragma once

#include "platform/SystemInfo.h"

namespace hub::platform
{
/** The Windows settings the hub adapts to: reduced motion is the "Show animations in Windows" setting
    (client-area animation) turned off; the refresh rate is the primary display's current mode. Both are
    read on each question: they are cheap calls and the user may change them while the hub runs.
    Message thread.
*/
class WindowsSystemSettings final : public SystemSettings
{
public:
    WindowsSystemSettings() = default;

    bool prefersReducedMotion() override;
    double displayRefreshRateHz() override;
    juce::String versionRowSystem() const override { return "windows"; }

    /** The rate the hub paces itself by for a display mode's frequency: Windows reports 0 or 1 for "the
        hardware's default", which says nothing, so those keep 60. Pure. */
    static double refreshRateFrom (unsigned long displayFrequency);

private:
    JUCE_DECLARE_NON_COPYABLE (WindowsSystemSettings)
};
} // namespace hub::platform
