#include "support/TestEnvironment.h"

#include "core/HubConfig.h"

namespace hub::test
{
ScopedEnvironmentVariable::ScopedEnvironmentVariable (std::string variableName,
                                                      std::optional<std::string> value)
    : name (std::move (variableName))
{
    if (const char* old = std::getenv (name.c_str()))
        previous = old;

    if (value)
        ::setenv (name.c_str(), value->c_str(), 1);
    else
        ::unsetenv (name.c_str());
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (previous)
        ::setenv (name.c_str(), previous->c_str(), 1);
    else
        ::unsetenv (name.c_str());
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
