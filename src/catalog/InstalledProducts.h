#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace hub
{
/** What the bundle scan found for one product. */
struct InstallScan
{
    juce::String productId;
    std::vector<std::pair<juce::File, juce::String>> found; ///< bundle and its version (may be empty)
    int probedCount = 0;                                    ///< candidate bundle paths looked at

    bool installed() const { return ! found.empty(); }

    /** The first non-empty version among the found bundles; empty when none has one. */
    juce::String installedVersion() const;
};

/** The registered program that belongs to a product; all strings empty when none does. */
struct UninstallEntry
{
    juce::String keyName;
    juce::String displayName;
    juce::String publisher;
    juce::String displayVersion;
    juce::String installLocation;
    juce::String uninstallCommand;
    bool quiet = false;     ///< the command is the quiet one
    juce::String rootLabel; ///< which Uninstall root it was found under

    bool isEmpty() const { return keyName.isEmpty() && displayName.isEmpty(); }
};

/** Longest prefix of a bundle's moduleinfo.json that is read; the version sits near its top. */
constexpr size_t maxModuleInfoBytes = 256 * 1024;

//==============================================================================
/** The names a product's bundle and registered program may carry, in order: the known name of its id, the
    product name, "Ombrix " + the upper-cased id, the upper-cased id (each trimmed, empties left out;
    repeats kept). Pure. */
juce::StringArray nameCandidates (const juce::String& productId, const juce::String& productName);

/** Looks for "<folder>/<candidate>.vst3" bundle folders (a plain file of that name does not count), each
    candidate in each folder, without listing any folder, and reads each found bundle's version from its
    Contents/Resources/moduleinfo.json. Unreadable bundles and link loops are skipped. Any thread. */
InstallScan scanInstalled (const juce::String& productId, const juce::String& productName,
                           const juce::Array<juce::File>& vst3Folders);

/** The same over the platform's VST3 folders. Any thread. */
InstallScan scanInstalled (const juce::String& productId, const juce::String& productName);

/** The version in a moduleinfo.json text, found by a text search (the file is often not strict JSON):
    the quoted text after the first "\"Version\"" and the ":" that follows it, trimmed; empty when any step
    finds nothing. Pure. */
juce::String versionFromModuleInfo (const juce::String& text);

/** The version of a bundle: its moduleinfo.json read up to maxModuleInfoBytes; empty when missing. */
juce::String readBundleVersion (const juce::File& bundle);

/** The first existing bundle of the product, else the first VST3 folder, else an invalid File. */
juce::File findBundleForReveal (const juce::String& productId, const juce::String& productName,
                                const juce::Array<juce::File>& vst3Folders);

/** The same over the platform's VST3 folders. */
juce::File findBundleForReveal (const juce::String& productId, const juce::String& productName);

/** Looks the product up among the registered programs (the platform registry's Uninstall roots, in
    order): the hub itself and programs of other publishers are never taken; the first program whose
    display name is "ombrix <id>" or the product name, alone or followed by a space or a digit, wins.
    An empty entry when none matches. Message thread (reads the registry). */
UninstallEntry findUninstallEntry (const juce::String& productId, const juce::String& productName);

/** True when an installed product's version is older than the latest published one (both known). */
bool isUpdateAvailable (bool installed, const juce::String& installedVersion,
                        const juce::String& latestVersion);
} // namespace hub
