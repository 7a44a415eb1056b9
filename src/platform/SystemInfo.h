#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace hub::platform
{
/** When the current process was created, in milliseconds since the Unix epoch; nothing when unknown. */
std::optional<juce::int64> processCreationTimeMillis();

/** Details of the desktop the hub adapts to. Call from the message thread. */
class SystemSettings
{
public:
    virtual ~SystemSettings() = default;

    /** Starts finding out what is slow to read, so the first question later is answered at once. Called
        early at start-up; optional. */
    virtual void prepare() {}

    /** True when the user asked the desktop for reduced motion (animations off). */
    virtual bool prefersReducedMotion() = 0;

    /** The main display's refresh rate in Hz; 60 when unknown. */
    virtual double displayRefreshRateHz() = 0;

    /** The word that starts this system's keys in the service's version row of the hub ("linux" for
        linux_download_url and linuxDownloadURL, "windows" for windows_download_url): the row offers each
        system its own installer, and another system's would be refused at the signature gate. A fixed
        answer; unlike the questions above, any thread. */
    virtual juce::String versionRowSystem() const = 0;
};
} // namespace hub::platform
