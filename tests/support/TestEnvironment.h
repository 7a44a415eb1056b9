#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace hub::test
{
/** Sets (or with no value, unsets) an environment variable for a test's lifetime, restoring it after. */
class ScopedEnvironmentVariable final
{
public:
    ScopedEnvironmentVariable (std::string name, std::optional<std::string> value);
    ~ScopedEnvironmentVariable();

private:
    std::string name;
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironmentVariable)
};

/** A fresh temporary folder, deleted with its content at the end of the test. */
class TemporaryFolder final
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    const juce::File& path() const { return folder; }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TemporaryFolder)
};

/** Points the hub's support folder at a fresh temporary folder (through XDG_CONFIG_HOME, and APPDATA on
    Windows) and clears every
    configuration variable, so a test sees a new user's machine. */
class IsolatedSupportFolder final
{
public:
    IsolatedSupportFolder();

    /** The hub's support folder inside the temporary one (not created). */
    juce::File supportFolder() const;

private:
    TemporaryFolder root;
    ScopedEnvironmentVariable configHome, appData;
    ScopedEnvironmentVariable apiBase, manifest, google, blog, subscribe;
};
} // namespace hub::test
