/*
 * Sets or unsets one environment variable through POSIX setenv and unsetenv for the object's
 * lifetime, then puts back the value it held before, or removes it if it had none.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace hub::test
{
/** Sets (or, with nothing, unsets) one environment variable for its lifetime and restores it after. */
class ScopedEnvironment final
{
public:
    ScopedEnvironment (const char* variableName, std::optional<juce::String> value)
        : name (variableName)
    {
        // The old value is copied into a std::string now, because the pointer getenv returns may
        // not stay valid once setenv runs.
        if (const char* old = std::getenv (variableName))
            previous = std::string (old);

        if (value.has_value())
            ::setenv (variableName, value->toRawUTF8(), 1);
        else
            ::unsetenv (variableName);
    }

    ~ScopedEnvironment()
    {
        if (previous.has_value())
            ::setenv (name.c_str(), previous->c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }

private:
    std::string name;
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironment)
};
} // namespace hub::test
