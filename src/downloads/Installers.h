#pragma once

#include "catalog/CatalogProduct.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace hub
{
/** The file name an installer or package is saved under in the Downloads folder: the address cut at the
    first "?" or "#", its last path part, URL escapes decoded, made a legal file name and trimmed. When that
    is empty, has no ".", or could name anything but a file directly inside the folder (".", "..", only dots
    and the like), fallbackName, made a legal file name. Pure. */
juce::String installerFileName (const juce::String& address, const juce::String& fallbackName);

/** The name a product's installer or package takes when its address gives none: the product id (made
    legal; "installer" when it cannot be a plain name) followed by the platform's installer extension (".run"
    here) for plugins or ".zip" for other products. Pure. */
juce::String productFallbackName (const juce::String& productId, bool plugin);

/** The short badge of a product's file: "-" without a usable address, the platform's badge ("WIN" on Windows,
   "LINUX" here) for plugins, else the address's extension (cut at "?") upper-cased when 1 to 4 characters
   long, else "FILE". Pure. */
juce::String installerBadgeFor (const juce::String& address, bool plugin);

//==============================================================================
/** What the store publishes about a product's installer or package file. */
struct PublishedInstaller
{
    juce::String sha256;       ///< its SHA-256 as hex; empty when not published
    juce::int64 sizeBytes = 0; ///< its exact size; 0 when not published
    juce::String version;      ///< the version it installs (the product's latest)
};

/** The product's published installer facts. Pure. */
PublishedInstaller publishedInstallerOf (const CatalogProduct& product);

/** Why the file under an installer's name cannot stand for the published installer. */
enum class InstallerMismatch
{
    none,         ///< it can
    missing,      ///< there is no file
    digest,       ///< it does not have the published digest, or could not be read to its end
    size,         ///< it does not have the published size
    otherVersion, ///< its version record names another version
};

/** The word the log writes for a mismatch ("none", "missing", "digest-mismatch", "size-mismatch",
    "other-version"). */
juce::String mismatchWord (InstallerMismatch mismatch);

/** What can be told without reading the file's bytes: the file is missing, has another size than the
    published one, or its version record names another version than the published one. A file without a
    record and without a published size stands. Any thread. */
InstallerMismatch quickInstallerCheck (const juce::File& installer, const PublishedInstaller& published);

/** Whether the file may be opened as the published installer. With a published digest the digest alone
    decides, so a file that has it stands whatever its record says; without one, quickInstallerCheck.
    Reads the whole file when a digest is published: blocks. Any thread. */
InstallerMismatch installerCheck (const juce::File& installer, const PublishedInstaller& published);

/** Beside the installer: where its download lands until complete ("<name>.part"). An empty File when the
    installer is. */
juce::File partialInstallerOf (const juce::File& installer);

/** Beside the installer: the record of the version it was downloaded for ("<name>.version"). An empty
    File when the installer is. */
juce::File versionRecordOf (const juce::File& installer);

/** Writes the version record through the durable replacement. False when it could not be written. */
bool recordInstallerVersion (const juce::File& installer, const juce::String& version);

/** The version the record names (trimmed); nothing without a record, or with one that is not a short text
    (then the file's origin counts as unknown). Any thread. */
std::optional<juce::String> recordedInstallerVersion (const juce::File& installer);

/** Moves a file the hub will not open away from the installer's name: renamed to "<name>.refused" beside
    it (replacing an older one), without execute permission where files have one, and its version record
    dropped. Never deletes the file: the user may still want to look at it. Afterwards a download starts
    afresh instead of finding a complete file, and nothing under the installer's name is unchecked. True
    when the installer's name no longer holds a file. Any thread. */
bool setInstallerAside (const juce::File& installer);

//==============================================================================
/** A registered uninstall command taken apart into the program to start and its parameters. */
struct UninstallCommand
{
    juce::String program;
    juce::String parameters; ///< the rest of the command line, trimmed; empty when none
};

/** Splits a command as the system's shell would find its program: a command that starts with a double
    quote names the program up to the next quote, and the parameters are the rest after it; otherwise the
    program ends at the first space. Both are trimmed. Pure. */
UninstallCommand splitUninstallCommand (const juce::String& command);

/** The parameters as separate arguments: split at blanks, a double-quoted run kept together without its
    quotes. Nothing is expanded or interpreted. Pure. */
juce::StringArray parameterWords (const juce::String& parameters);
} // namespace hub
