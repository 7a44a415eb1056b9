/*
 * Reports when the current process started, as milliseconds since the Unix epoch, from the
 * creation time Windows keeps for it; nullopt when that time cannot be read or lies before 1970.
 */
#include "platform/windows/WindowsApi.h"

#include "platform/SystemInfo.h"

namespace hub::platform
{
namespace
{
// FILETIME counts 100-nanosecond ticks since 1601-01-01; the Unix epoch is this many ticks later.
constexpr juce::int64 ticksFrom1601To1970 = 116444736000000000LL;
constexpr juce::int64 ticksPerMillisecond = 10000;

juce::int64 ticksOf (const FILETIME& time)
{
    // Joins the two 32-bit halves of the FILETIME into one tick count.
    return static_cast<juce::int64> ((static_cast<juce::uint64> (time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}
} // namespace

std::optional<juce::int64> processCreationTimeMillis()
{
    FILETIME created{}, exited{}, kernel{}, user{};

    if (! ::GetProcessTimes (::GetCurrentProcess(), &created, &exited, &kernel, &user))
        return std::nullopt;

    const auto ticks = ticksOf (created);

    if (ticks < ticksFrom1601To1970)
        return std::nullopt;

    // For example 116444736000020000 ticks is 20000 ticks past 1970, which is 2 ms.
    return (ticks - ticksFrom1601To1970) / ticksPerMillisecond;
}
} // namespace hub::platform
