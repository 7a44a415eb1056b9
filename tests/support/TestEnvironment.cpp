/*
 * Implements the scoped environment variable, the temporary folder and the isolated support
 * folder. IsolatedSupportFolder builds its members in the order they are declared, so the
 * temporary root exists before the config-home variables are pointed at its path and the hub's URL
 * variables are cleared.
 */
#include "support/TestEnvironment.h"

#include "core/HubConfig.h"

namespace hub::test
{
namespace
{
void setVariable (const std::string& name, const std::optional<std::string>& value)
{
#if JUCE_WINDOWS
    // An empty value removes the variable; the C runtime passes the change on to the process environment.
    ::_putenv_s (name.c_str(), value ? value->c_str() : "");
#else
    if (value)
        ::setenv (name.c_str(), value->c_str(), 1);
    else
        ::unsetenv (name.c_str());
#endif
}
} // namespace

ScopedEnvironmentVariable::ScopedEnvironmentVariable (std::string variableName,
                                                      std::optional<std::string> value)
    : name (std::move (variableName))
{
    // Copied into the optional before setVariable runs, because the pointer getenv returns may not
    // survive the change.
    if (const char* old = std::getenv (name.c_str()))
        previous = old;

    setVariable (name, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    // With no previous value this removes the variable, so one that did not exist before the test
    // does not linger after it.
    setVariable (name, previous);
}

TemporaryFolder::TemporaryFolder()
    : folder (juce::File::createTempFile ("hub-test"))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}

IsolatedSupportFolder::IsolatedSupportFolder()
    : configHome ("XDG_CONFIG_HOME", root.path().getFullPathName().toStdString())
    , appData ("APPDATA", root.path().getFullPathName().toStdString())
    , apiBase (HubConfig::apiBaseUrlKey, std::nullopt)
    , manifest (HubConfig::productsManifestUrlKey, std::nullopt)
    , google (HubConfig::googleStartUrlKey, std::nullopt)
    , blog (HubConfig::blogFeedUrlKey, std::nullopt)
    , subscribe (HubConfig::subscribeUrlKey, std::nullopt)
{
}

juce::File IsolatedSupportFolder::supportFolder() const
{
    return HubConfig::supportFolder();
}
} // namespace hub::test
