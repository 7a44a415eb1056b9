#pragma once

#include <juce_core/juce_core.h>

namespace devservice
{
/** One product whose files the service generates: its id, kind and the colour of its pictures. */
struct ProductSeed final
{
    const char* id;
    bool plugin;
    juce::uint32 colour;
};

/** Every product of the catalog, in catalog order. */
const std::vector<ProductSeed>& productSeeds();

/** Relative paths (under the data folder's "files") of the generated files, by convention. */
juce::String installerPath (const juce::String& productId);
juce::String cardImagePath (const juce::String& productId);
juce::String scenePath (const juce::String& productId);
juce::String packArchivePath (const juce::String& packId);
juce::String hubInstallerPath();
juce::String modelPath();
juce::String newsCoverPath (int post);

/** The maker's Linux installers: a self-contained POSIX shell script per plugin, run by the user without
    root, that puts "<bundle name>.vst3" (with the version in its moduleinfo.json) into ~/.vst3 and
    registers the plugin in the user's Ombrix uninstall folder ($XDG_DATA_HOME/ombrix/uninstall/<bundle
    name>.json, the folder the hub's Linux registry reader reads as the user's Uninstall key) with an
    uninstaller that removes the bundle, the entry and itself. Running a newer installer replaces the
    bundle. The payload is the plugin's binary (made-up bytes here). */
/** The hub's own Linux installer as served: a shell script that records its run. */
juce::String linuxHubInstallerScript (const juce::String& version);

juce::String linuxInstallerScript (const juce::String& bundleName, const juce::String& version,
                                   const juce::MemoryBlock& payload);

/** The bundle name and the version a plugin's installer installs ("Ombrix DROSK", the catalog's latest). */
juce::String pluginBundleName (const juce::String& productId);
juce::String pluginReleaseVersion (const juce::String& productId);

/** Where the large throughput file lives (relative, under "files"), and its size. */
extern const char* const largeFilePath;
constexpr juce::int64 largeFileSize = (juce::int64) 256 * 1024 * 1024;

/** Generates the service's files under `dataFolder` ("files/..." plus "index.json", which lists every file
    with its size and SHA-256 digest, and the packs with their rows and peaks), once: when the index is
    present, of this generator's version, and every listed file has its listed size, nothing is written.
    The content is deterministic (fixed seeds). Processes that share the folder take turns through a lock.
    The large benchmark file is generated only when asked. Returns false when the folder cannot be
    written. Any thread. */
bool ensureGeneratedData (const juce::File& dataFolder, bool withLargeFile);

/** The version of what ensureGeneratedData writes; it changes whenever the generated files do. */
int generatedDataVersion();

/** The index written by ensureGeneratedData; void when missing or unreadable. */
juce::var loadIndex (const juce::File& dataFolder);

/** Builds a ZIP archive. Members are stored or deflated; an encrypted member carries the encryption flag
    and scrambled bytes; `zip64` writes zip64 sizes, offsets and end records for every member. */
struct ZipMember final
{
    std::string nameBytes; ///< written as is (may be non-UTF-8)
    juce::MemoryBlock data;
    bool deflate = true;
    bool encrypted = false;
    bool utf8Flag = false;
};

juce::MemoryBlock buildZip (const std::vector<ZipMember>& members, bool zip64,
                            const juce::String& comment = {});

/** The standard CRC-32 (polynomial 0xEDB88320). */
juce::uint32 crc32 (const void* data, size_t size);
} // namespace devservice
