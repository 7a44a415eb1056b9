/*
 * Answers registry reads from three sources, checked in a fixed order: one JSON file per
 * registered program in the two uninstall folders, the shared registry.json document, and the
 * known-folder callback for the Shell Folders key. Every key path is run through normaliseKeyPath
 * before it is compared, so spelling, case and root abbreviations do not matter. Files are read
 * again on each call; the only state kept is the paths and the callback given at construction.
 */
#include "platform/linux/LinuxRegistryReader.h"
#include "core/Utf8Text.h"

#include "core/HubConfig.h"
#include "core/JsonGuard.h"
#include "platform/KnownFolders.h"

namespace hub::platform
{
namespace
{
// A registry.json larger than 4 MiB is not parsed and reads as an empty document.
constexpr juce::int64 maxRegistryFileSize = 4 * 1024 * 1024;
// A program file larger than 64 KiB reads as void, so its values are never offered.
constexpr juce::int64 maxProgramFileSize = 64 * 1024;
constexpr const char* registryFileName = "registry.json";
constexpr const char* uninstallFolderPath = "ombrix/uninstall";
constexpr const char* programFileSuffix = ".json";
constexpr const char* systemRootLabel = "SYSTEM";
constexpr const char* userRootLabel = "USER";

struct RootAlias
{
    const char* shortName;
    const char* fullName;
};

// Only the first component of a key path is compared against these, so "HKLM" deeper in a path
// stays as written.
constexpr RootAlias rootAliases[]{
    {"HKCU", "HKEY_CURRENT_USER"},
    {"HKLM", "HKEY_LOCAL_MACHINE"},
    {"HKCR", "HKEY_CLASSES_ROOT"},
    {"HKU", "HKEY_USERS"},
};

/** The entry of one key in the document, found without regard to case; void when absent. */
juce::var findKey (const juce::var& document, const juce::String& normalisedKey)
{
    // Each stored name is normalised too, so "hklm/Software" matches
    // "HKEY_LOCAL_MACHINE\Software"; when two names normalise alike, the first in property order
    // wins.
    if (auto* object = document.getDynamicObject())
        for (const auto& property : object->getProperties())
            if (LinuxRegistryReader::normaliseKeyPath (property.name.toString())
                    .equalsIgnoreCase (normalisedKey))
                return property.value;

    return {};
}

juce::String valueAsText (const juce::var& value)
{
    // Arrays, objects and void fall through to an empty string, so a value of that kind still ends
    // the search in readString.
    if (value.isString() || value.isInt() || value.isInt64() || value.isBool())
        return value.toString();

    if (value.isDouble())
        return juce::String (static_cast<juce::int64> (static_cast<double> (value)));

    return {};
}

/** A registered program's values, or void when its file is missing, oversized or not an object. */
juce::var loadProgramFile (const juce::File& file)
{
    // The size is checked before the file is read, so an oversized file is never loaded into
    // memory.
    if (! file.existsAsFile() || file.getSize() > maxProgramFileSize)
        return {};

    const auto values = hub::parseJsonGuarded (hub::loadTextFile (file));
    // A valid array or number becomes void here, so callers can take any non-object as "no
    // values".
    return hub::isJsonObject (values) ? values : juce::var();
}

/** The first XDG base folder of an environment variable that is absolute (relative ones are ignored, as the
    base-directory rules say), else the fallback. */
juce::File xdgFolder (const char* variable, const juce::File& fallback)
{
    // The variable is split at ":" and the first absolute entry wins: "rel:/usr/share" gives
    // /usr/share. An unset or all-relative variable gives the fallback.
    for (const auto& entry :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable (variable, {}), ":", {}))
        if (juce::File::isAbsolutePath (entry))
            return juce::File (entry);

    return fallback;
}
} // namespace

LinuxRegistryReader::LinuxRegistryReader (juce::File file,
                                          std::function<juce::File (const juce::String&)> folders,
                                          juce::File systemUninstall, juce::File userUninstall)
    : registryFile (std::move (file))
    , knownFolders (std::move (folders))
    , systemUninstallFolder (std::move (systemUninstall))
    , userUninstallFolder (std::move (userUninstall))
{
}

juce::File LinuxRegistryReader::defaultSystemUninstallFolder()
{
    // With XDG_DATA_DIRS unset this is /usr/local/share/ombrix/uninstall.
    return xdgFolder ("XDG_DATA_DIRS", juce::File ("/usr/local/share")).getChildFile (uninstallFolderPath);
}

juce::File LinuxRegistryReader::defaultUserUninstallFolder()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return xdgFolder ("XDG_DATA_HOME", home.getChildFile (".local/share")).getChildFile (uninstallFolderPath);
}

std::vector<RegistryReader::UninstallRoot> LinuxRegistryReader::uninstallRoots()
{
    std::vector<UninstallRoot> roots;

    // A default-constructed File means that root was left out; the system root is pushed before
    // the user root.
    if (systemUninstallFolder != juce::File())
        roots.push_back ({systemUninstallKey, systemRootLabel});

    if (userUninstallFolder != juce::File())
        roots.push_back ({userUninstallKey, userRootLabel});

    return roots;
}

// Expects an already normalised key; the comparison ignores case only, not separators or aliases.
juce::File LinuxRegistryReader::uninstallFolderFor (const juce::String& normalisedKey) const
{
    if (normalisedKey.equalsIgnoreCase (systemUninstallKey))
        return systemUninstallFolder;

    if (normalisedKey.equalsIgnoreCase (userUninstallKey))
        return userUninstallFolder;

    return {};
}

std::unique_ptr<LinuxRegistryReader> LinuxRegistryReader::createDefault()
{
    const auto knownFolder = [] (const juce::String& valueName)
    {
        if (valueName.equalsIgnoreCase (downloadsValueName))
            return downloadsFolder();

        if (valueName.equalsIgnoreCase (musicValueName))
            return musicFolder();

        // Any other value name gets an invalid File, which readString takes as no answer.
        return juce::File();
    };

    return std::make_unique<LinuxRegistryReader> (HubConfig::supportFolder().getChildFile (registryFileName),
                                                  knownFolder, defaultSystemUninstallFolder(),
                                                  defaultUserUninstallFolder());
}

juce::String LinuxRegistryReader::normaliseKeyPath (const juce::String& keyPath)
{
    // " hklm / Software//X " becomes the parts "hklm", "Software", "X" after trimming and dropping
    // empties, and then "HKEY_LOCAL_MACHINE\Software\X".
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
    // A missing or oversized file gives void, which findKey turns into void, so both lookups find
    // nothing.
    if (! registryFile.existsAsFile() || registryFile.getSize() > maxRegistryFileSize)
        return {};

    return hub::loadJsonFile (registryFile);
}

juce::String LinuxRegistryReader::readString (const juce::String& keyPath, const juce::String& valueName)
{
    const auto key = normaliseKeyPath (keyPath);
    // For "...\Uninstall\Synth" the parent is the Uninstall key, and the program file looked up is
    // Synth.json in its folder.
    const auto parentKey = key.upToLastOccurrenceOf ("\\", false, false);
    const auto programFolder = uninstallFolderFor (parentKey);

    // Without a backslash the parent would be the whole key, so this guard keeps a one-component
    // key from being taken as its own parent.
    if (programFolder != juce::File() && key.contains ("\\"))
    {
        const auto keyName = key.fromLastOccurrenceOf ("\\", false, false);
        const auto program = loadProgramFile (programFolder.getChildFile (keyName + programFileSuffix));

        // A program file's value takes precedence over registry.json, and value names match
        // without regard to case.
        if (auto* values = program.getDynamicObject())
            for (const auto& property : values->getProperties())
                if (property.name.toString().equalsIgnoreCase (valueName))
                    return valueAsText (property.value);
    }

    const auto entry = findKey (loadDocument(), key);

    if (auto* values = entry["values"].getDynamicObject())
        for (const auto& property : values->getProperties())
            if (property.name.toString().equalsIgnoreCase (valueName))
                return valueAsText (property.value);

    // The known folders are asked only when neither file held the value, so registry.json can
    // override Downloads or My Music.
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

    // Only the exact Uninstall key lists program files; its subkeys do not.
    const auto programFolder = uninstallFolderFor (key);

    if (programFolder.isDirectory())
    {
        auto files = programFolder.findChildFiles (juce::File::findFiles, false,
                                                   juce::String ("*") + programFileSuffix);
        juce::StringArray programs;

        for (const auto& file : files)
        {
            const auto name = file.getFileNameWithoutExtension();

            // A key name never holds a separator; such a file could not be addressed as a key.
            if (name.trim().isNotEmpty() && ! name.containsAnyOf ("\\/"))
                programs.add (name);
        }

        // Windows enumerates subkeys in name order; so does the stand-in.
        programs.sortNatural();
        // Program names come first in natural order, so "Synth 2" precedes "Synth 10"; names from
        // the document are appended after them without case-insensitive duplicates, so the whole
        // list is not sorted.
        names.addArray (programs);
    }

    const auto entry = findKey (document, key);

    if (auto* listed = entry["subkeys"].getArray())
        for (const auto& name : *listed)
        {
            const auto text = name.toString().trim();

            // Non-string entries are skipped, as are names holding a separator, which could never
            // be addressed as a single key.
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
