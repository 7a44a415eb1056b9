#include "platform/linux/LinuxRegistryReader.h"
#include "core/Utf8Text.h"

#include "core/HubConfig.h"
#include "core/JsonGuard.h"
#include "platform/KnownFolders.h"

namespace hub::platform
{
namespace
{
constexpr juce::int64 maxRegistryFileSize = 4 * 1024 * 1024;
constexpr const char* registryFileName = "registry.json";

struct RootAlias
{
    const char* shortName;
    const char* fullName;
};

constexpr RootAlias rootAliases[]{
    {"HKCU", "HKEY_CURRENT_USER"},
    {"HKLM", "HKEY_LOCAL_MACHINE"},
    {"HKCR", "HKEY_CLASSES_ROOT"},
    {"HKU", "HKEY_USERS"},
};

/** The entry of one key in the document, found without regard to case; void when absent. */
juce::var findKey (const juce::var& document, const juce::String& normalisedKey)
{
    if (auto* object = document.getDynamicObject())
        for (const auto& property : object->getProperties())
            if (LinuxRegistryReader::normaliseKeyPath (property.name.toString())
                    .equalsIgnoreCase (normalisedKey))
                return property.value;

    return {};
}

juce::String valueAsText (const juce::var& value)
{
    if (value.isString() || value.isInt() || value.isInt64() || value.isBool())
        return value.toString();

    if (value.isDouble())
        return juce::String (static_cast<juce::int64> (static_cast<double> (value)));

    return {};
}
} // namespace

LinuxRegistryReader::LinuxRegistryReader (juce::File file,
                                          std::function<juce::File (const juce::String&)> folders)
    : registryFile (std::move (file))
    , knownFolders (std::move (folders))
{
}

std::unique_ptr<LinuxRegistryReader> LinuxRegistryReader::createDefault()
{
    const auto knownFolder = [] (const juce::String& valueName)
    {
        if (valueName.equalsIgnoreCase (downloadsValueName))
            return downloadsFolder();

        if (valueName.equalsIgnoreCase (musicValueName))
            return musicFolder();

        return juce::File();
    };

    return std::make_unique<LinuxRegistryReader> (HubConfig::supportFolder().getChildFile (registryFileName),
                                                  knownFolder);
}

juce::String LinuxRegistryReader::normaliseKeyPath (const juce::String& keyPath)
{
    auto parts = juce::StringArray::fromTokens (keyPath.replaceCharacter ('/', '\\'), "\\", {});
    parts.trim();
    parts.removeEmptyStrings();

    if (! parts.isEmpty())
        for (const auto& alias : rootAliases)
            if (parts[0].equalsIgnoreCase (alias.shortName))
                parts.set (0, alias.fullName);

    return parts.joinIntoString ("\\");
}

juce::var LinuxRegistryReader::loadDocument() const
{
    if (! registryFile.existsAsFile() || registryFile.getSize() > maxRegistryFileSize)
        return {};

    return hub::loadJsonFile (registryFile);
}

juce::String LinuxRegistryReader::readString (const juce::String& keyPath, const juce::String& valueName)
{
    const auto key = normaliseKeyPath (keyPath);
    const auto entry = findKey (loadDocument(), key);

    if (auto* values = entry["values"].getDynamicObject())
        for (const auto& property : values->getProperties())
            if (property.name.toString().equalsIgnoreCase (valueName))
                return valueAsText (property.value);

    if (key.equalsIgnoreCase (shellFoldersKey) && knownFolders != nullptr)
    {
        const auto folder = knownFolders (valueName);

        if (folder != juce::File())
            return folder.getFullPathName();
    }

    return {};
}

juce::StringArray LinuxRegistryReader::subkeyNames (const juce::String& keyPath)
{
    const auto key = normaliseKeyPath (keyPath);
    const auto document = loadDocument();
    juce::StringArray names;

    const auto entry = findKey (document, key);

    if (auto* listed = entry["subkeys"].getArray())
        for (const auto& name : *listed)
        {
            const auto text = name.toString().trim();

            if (name.isString() && text.isNotEmpty() && ! text.containsAnyOf ("\\/"))
                names.addIfNotAlreadyThere (text, true);
        }

    if (auto* object = document.getDynamicObject())
    {
        const auto prefix = key + "\\";

        for (const auto& property : object->getProperties())
        {
            const auto other = normaliseKeyPath (property.name.toString());

            if (other.startsWithIgnoreCase (prefix))
            {
                // A deeper key implies the keys above it, as in a real registry.
                const auto child =
                    other.substring (prefix.length()).upToFirstOccurrenceOf ("\\", false, false);

                if (child.isNotEmpty())
                    names.addIfNotAlreadyThere (child, true);
            }
        }
    }

    return names;
}
} // namespace hub::platform
