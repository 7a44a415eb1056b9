/*
 * Finds whether and which version of a product is installed, by probing named .vst3 bundle folders
 * and by searching the platform registry's Uninstall entries. nameCandidates builds the name list
 * that the bundle lookups try. scanInstalled tries each name in each VST3 folder and reads each
 * found bundle's version from its moduleinfo.json. findUninstallEntry instead matches lower-cased
 * registry display names against "ombrix <id>" and the product name with nameMatches, which needs
 * a space, a digit or the end right after the name. isUpdateAvailable compares a found version
 * with the latest published one.
 */
#include "catalog/InstalledProducts.h"

#include "core/FolderJoin.h"
#include "core/HubHelpers.h"
#include "core/Utf8Text.h"
#include "platform/Platform.h"
#include "platform/PluginFolders.h"

#include <set>

namespace hub
{
namespace
{
/** Registry and bundle names of products whose names differ from the "Ombrix <ID>" rule. */
struct KnownName
{
    // Compared with the product id ignoring case.
    const char* id;
    const char* name;
};

// Ids listed here put their exact name first in nameCandidates. Other ids rely only on the product
// name and the names built from the id.
constexpr KnownName knownNames[] = {
    {"tamber", "Ombrix Tamber"}, {"drosk", "Ombrix DROSK"}, {"koppa", "Ombrix KOPPA"},
    {"varnel", "Ombrix VARNEL"}, {"brel", "Ombrix BREL"},   {"halden", "HALDEN"},
};

constexpr const char* bundleSuffix = ".vst3";
// Lower-case, because findUninstallEntry compares it with a lower-cased display name.
constexpr const char* hubDisplayName = "ombrix hub";
// Lower-case word that a publisher must contain, but only when the entry names a publisher at all.
constexpr const char* makerWord = "ombrix";

// Keeps blank names out of the list, so no "<folder>/.vst3" path is ever probed.
void addTrimmed (juce::StringArray& list, const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isNotEmpty())
        list.add (trimmed);
}

bool isSpaceOrDigit (juce::juce_wchar c)
{
    return c == ' ' || juce::CharacterFunctions::isDigit (c);
}

/** dn is the name c, alone or followed by a space or a digit (a version), so "ombrix koppa 1.2" is KOPPA
    while "ombrix koppax" is not. */
bool nameMatches (const juce::String& dn, const juce::String& c)
{
    if (c.isEmpty() || ! dn.startsWith (c))
        return false;

    // The test is case-sensitive, so callers pass lower-cased text on both sides.
    return dn.length() == c.length() || isSpaceOrDigit (dn[c.length()]);
}

bool isHubItself (const juce::String& dn)
{
    // Keeps the hub's own registered program from being taken as a product, even when a product
    // name would match it.
    return nameMatches (dn, hubDisplayName);
}
} // namespace

juce::String InstallScan::installedVersion() const
{
    // found keeps scan order (candidate, then folder), so the version comes from the earliest
    // bundle that has one.
    for (const auto& bundle : found)
        if (bundle.second.isNotEmpty())
            return bundle.second;

    return {};
}

juce::StringArray nameCandidates (const juce::String& productId, const juce::String& productName)
{
    juce::StringArray candidates;

    // For id "halden" this gives "HALDEN", then the product name, "Ombrix HALDEN" and "HALDEN"
    // again. Repeats are kept; scanInstalled drops the repeated path.
    for (const auto& known : knownNames)
        if (productId.equalsIgnoreCase (known.id))
            addTrimmed (candidates, known.name);

    addTrimmed (candidates, productName);

    // Without an id, the bare "Ombrix " prefix would otherwise be added as a name.
    if (productId.trim().isNotEmpty())
        addTrimmed (candidates, "Ombrix " + productId.toUpperCase());

    addTrimmed (candidates, productId.toUpperCase());
    return candidates;
}

juce::String versionFromModuleInfo (const juce::String& text)
{
    const auto key = text.indexOf ("\"Version\"");

    if (key < 0)
        return {};

    // The 9 skips the nine characters of "\"Version\"", so the colon search starts right after the
    // key.
    const auto colon = text.indexOfChar (key + 9, ':');

    if (colon < 0)
        return {};

    // For example, `"Version": "1.2.3",` finds the colon, then the opening and closing quotes, and
    // yields "1.2.3".
    const auto open = text.indexOfChar (colon + 1, '"');

    if (open < 0)
        return {};

    const auto close = text.indexOfChar (open + 1, '"');

    if (close < 0)
        return {};

    return text.substring (open + 1, close).trim();
}

juce::String readBundleVersion (const juce::File& bundle)
{
    const auto info =
        bundle.getChildFile ("Contents").getChildFile ("Resources").getChildFile ("moduleinfo.json");

    // A size of zero is also what a pipe or a device reports; reading one could block the scan.
    if (! info.existsAsFile() || info.getSize() <= 0)
        return {};

    juce::FileInputStream stream (info);

    if (! stream.openedOk())
        return {};

    juce::MemoryBlock bytes;
    // At most maxModuleInfoBytes are read, so a version placed beyond that prefix is not found.
    stream.readIntoMemoryBlock (bytes, (ssize_t) maxModuleInfoBytes);
    return versionFromModuleInfo (textFromUtf8 (bytes.getData(), bytes.getSize()));
}

InstallScan scanInstalled (const juce::String& productId, const juce::String& productName,
                           const juce::Array<juce::File>& vst3Folders)
{
    InstallScan scan;
    scan.productId = productId;
    std::set<juce::String> seen;

    for (const auto& candidate : nameCandidates (productId, productName))
    {
        for (const auto& folder : vst3Folders)
        {
            // Names come from the catalog; one that is not a plain name inside the folder is not a bundle.
            const auto bundle = fileInside (folder, candidate + bundleSuffix);
            // Counts every path tried, found or not. Three candidates over two folders gives 6.
            ++scan.probedCount;

            // isDirectory follows links and is false for a link loop; a bundle we may not read is skipped.
            if (! bundle.isDirectory() || ! bundle.hasReadAccess())
                continue;

            // Paths are compared lower-cased, so a bundle reached twice, for example through a
            // repeated candidate, is recorded once.
            if (! seen.insert (bundle.getFullPathName().toLowerCase()).second)
                continue;

            scan.found.emplace_back (bundle, readBundleVersion (bundle));
        }
    }

    return scan;
}

InstallScan scanInstalled (const juce::String& productId, const juce::String& productName)
{
    return scanInstalled (productId, productName, platform::vst3Folders());
}

juce::File findBundleForReveal (const juce::String& productId, const juce::String& productName,
                                const juce::Array<juce::File>& vst3Folders)
{
    for (const auto& candidate : nameCandidates (productId, productName))
        for (const auto& folder : vst3Folders)
        {
            const auto bundle = fileInside (folder, candidate + bundleSuffix);

            // Unlike scanInstalled, this skips the read-access check and reads no version. The
            // first existing bundle folder is returned as it is.
            if (bundle != juce::File() && bundle.isDirectory())
                return bundle;
        }

    // Falls back to the first folder, so a reveal still has somewhere to point.
    return vst3Folders.isEmpty() ? juce::File() : vst3Folders.getFirst();
}

juce::File findBundleForReveal (const juce::String& productId, const juce::String& productName)
{
    return findBundleForReveal (productId, productName, platform::vst3Folders());
}

UninstallEntry findUninstallEntry (const juce::String& productId, const juce::String& productName)
{
    auto registry = platform::services().registry;

    // With no registry service, the result is the empty entry.
    if (registry == nullptr)
        return {};

    // Both are lowered once here, because nameMatches compares case-sensitively against the
    // lowered display name.
    const auto id = productId.trim().toLowerCase();
    const auto name = productName.trim().toLowerCase();

    for (const auto& root : registry->uninstallRoots())
    {
        for (const auto& keyName : registry->subkeyNames (root.keyPath))
        {
            const auto key = root.keyPath + "\\" + keyName;
            const auto displayName = registry->readString (key, "DisplayName");
            const auto publisher = registry->readString (key, "Publisher");
            const auto dn = displayName.trim().toLowerCase();
            const auto pub = publisher.trim().toLowerCase();

            if (dn.isEmpty() || isHubItself (dn))
                continue;

            // An empty publisher does not exclude a program. Only a named publisher lacking the
            // maker word does.
            if (pub.isNotEmpty() && ! pub.contains (makerWord))
                continue;

            // For id "koppa" the built name is "ombrix koppa". A display name "Ombrix KOPPA 1.2"
            // lowers to "ombrix koppa 1.2" and matches.
            const auto matches = (id.isNotEmpty() && nameMatches (dn, "ombrix " + id)) ||
                                 (name.isNotEmpty() && nameMatches (dn, name));

            if (! matches)
                continue;

            UninstallEntry entry;
            entry.keyName = keyName;
            entry.displayName = displayName;
            entry.publisher = publisher;
            entry.displayVersion = registry->readString (key, "DisplayVersion");
            entry.installLocation = registry->readString (key, "InstallLocation");

            const auto quietCommand = registry->readString (key, "QuietUninstallString");
            // The quiet command is taken when present, and quiet records which command was stored.
            entry.quiet = quietCommand.isNotEmpty();
            entry.uninstallCommand =
                entry.quiet ? quietCommand : registry->readString (key, "UninstallString");
            entry.rootLabel = root.label;
            // The first match wins, searching roots in the order uninstallRoots returns them.
            return entry;
        }
    }

    return {};
}

bool isUpdateAvailable (bool installed, const juce::String& installedVersion,
                        const juce::String& latestVersion)
{
    // An empty version never counts as an update, so a bundle whose version could not be read
    // never shows one.
    return installed && installedVersion.isNotEmpty() && latestVersion.isNotEmpty() &&
           compareVersions (installedVersion, latestVersion) < 0;
}
} // namespace hub
