#include "platform/linux/LinuxSystemSettings.h"

namespace hub::platform
{
namespace
{
constexpr const char* reducedMotionVariable = "HUB_REDUCED_MOTION";
constexpr const char* refreshRateVariable = "HUB_REFRESH_RATE_HZ";
constexpr juce::uint32 cacheMillis = 5000;
constexpr int gsettingsTimeoutMillis = 500;
constexpr double defaultRefreshRate = 60.0;

std::optional<bool> parseSwitch (const juce::String& value)
{
    const auto word = value.trim().toLowerCase();

    for (const auto* on : {"1", "true", "yes", "on"})
        if (word == on)
            return true;

    for (const auto* off : {"0", "false", "no", "off"})
        if (word == off)
            return false;

    return std::nullopt;
}
} // namespace

bool LinuxSystemSettings::reducedMotionFrom (const juce::String& environmentValue,
                                             const juce::String& gsettingsOutput)
{
    if (const auto forced = parseSwitch (environmentValue))
        return *forced;

    // gsettings prints "true" or "false"; enable-animations false means the user wants reduced motion.
    return gsettingsOutput.trim() == "false";
}

double LinuxSystemSettings::refreshRateFrom (const juce::String& environmentValue)
{
    const auto text = environmentValue.trim();

    if (text.isEmpty() || ! text.containsOnly ("0123456789."))
        return defaultRefreshRate;

    const auto rate = text.getDoubleValue();
    return (rate >= 24.0 && rate <= 500.0) ? rate : defaultRefreshRate;
}

juce::String LinuxSystemSettings::readGnomeEnableAnimations()
{
    juce::ChildProcess process;

    // ChildProcess execs the argument vector directly; the failure of a missing gsettings is quiet.
    if (! process.start (
            juce::StringArray{"gsettings", "get", "org.gnome.desktop.interface", "enable-animations"},
            juce::ChildProcess::wantStdOut))
        return {};

    // Its answer is one short word, well within a pipe's buffer, so waiting before reading cannot stall it;
    // a gsettings that hangs (no session bus) is killed instead of blocking the message thread.
    if (! process.waitForProcessToFinish (gsettingsTimeoutMillis))
    {
        process.kill();
        return {};
    }

    const auto output = process.readAllProcessOutput();
    return process.getExitCode() == 0 ? output : juce::String();
}

LinuxSystemSettings::~LinuxSystemSettings()
{
    // The read ends within gsettings' time-out; waiting for it keeps the worker from outliving us.
    if (pendingRead.valid())
        pendingRead.wait();
}

void LinuxSystemSettings::prepare()
{
    const auto environmentValue = juce::SystemStats::getEnvironmentVariable (reducedMotionVariable, {});

    if (parseSwitch (environmentValue).has_value() || hasCache || pendingRead.valid())
        return;

    pendingRead = std::async (std::launch::async, &LinuxSystemSettings::readGnomeEnableAnimations);
}

bool LinuxSystemSettings::prefersReducedMotion()
{
    const auto environmentValue = juce::SystemStats::getEnvironmentVariable (reducedMotionVariable, {});

    if (parseSwitch (environmentValue).has_value())
        return reducedMotionFrom (environmentValue, {});

    const auto now = juce::Time::getMillisecondCounter();

    if (pendingRead.valid())
    {
        cachedReducedMotion = reducedMotionFrom ({}, pendingRead.get());
        cachedAtMillis = now;
        hasCache = true;
    }
    else if (! hasCache || now - cachedAtMillis > cacheMillis)
    {
        cachedReducedMotion = reducedMotionFrom ({}, readGnomeEnableAnimations());
        cachedAtMillis = now;
        hasCache = true;
    }

    return cachedReducedMotion;
}

double LinuxSystemSettings::displayRefreshRateHz()
{
    return refreshRateFrom (juce::SystemStats::getEnvironmentVariable (refreshRateVariable, {}));
}
} // namespace hub::platform
