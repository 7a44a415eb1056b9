#include "platform/SystemInfo.h"

#include "platform/linux/ProcFs.h"

#include <ctime>

#include <unistd.h>

namespace hub::platform
{
namespace
{
juce::String readProcFile (const char* path)
{
    // /proc files report a size of 0, so they are read as streams rather than by their size.
    juce::FileInputStream stream{juce::File (path)};
    return stream.openedOk() ? stream.readString() : juce::String();
}

std::optional<juce::int64> clockMillis (clockid_t clock)
{
    timespec now{};

    if (::clock_gettime (clock, &now) != 0)
        return std::nullopt;

    return static_cast<juce::int64> (now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
} // namespace

std::optional<juce::int64> processCreationTimeMillis()
{
    const auto ticks = procfs::parseStartTimeTicks (readProcFile ("/proc/self/stat"));
    const auto ticksPerSecond = ::sysconf (_SC_CLK_TCK);

    if (! ticks.has_value() || ticksPerSecond <= 0)
        return std::nullopt;

    const auto startAfterBootMillis = *ticks * 1000 / ticksPerSecond;

    // The start time counts on the boot-time clock; measuring back from "now" on that clock gives the
    // tick's precision (10 ms), where /proc/stat's btime is only whole seconds. btime is the fallback.
    const auto realNow = clockMillis (CLOCK_REALTIME);
    const auto bootNow = clockMillis (CLOCK_BOOTTIME);

    if (realNow.has_value() && bootNow.has_value() && *bootNow >= startAfterBootMillis)
        return *realNow - (*bootNow - startAfterBootMillis);

    if (const auto bootSeconds = procfs::parseBootTimeSeconds (readProcFile ("/proc/stat")))
        return *bootSeconds * 1000 + startAfterBootMillis;

    return std::nullopt;
}
} // namespace hub::platform
