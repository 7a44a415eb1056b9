#pragma once

#include "catalog/ProductEntry.h"
#include "core/CommandLine.h"

#include <functional>

namespace hub
{
/** The product commands of `ombrix`: list, install, update and uninstall, with the hub's catalog refresh,
    downloader, installer rules and installed-product scan, for the account of a stored session. */
struct ProductCommandContext
{
    juce::String email;
    juce::String token;
    CommandOutput output;
    std::function<bool()> stopRequested;
    std::function<void()> onSessionRefused; ///< the service refused the token
    juce::Array<juce::File> vst3Folders;    ///< where installed bundles are looked for
    juce::File downloadsFolder;             ///< where installers land, as in the hub
    int watchStepMs = 25;                   ///< how often the disk is looked at after an installer starts
    int watchForMs = 1500 * 91;             ///< how long, as long as the hub waits
};

/** True for the words runProductCommand answers. */
bool isProductCommand (const juce::String& word);

/** Runs "list", "install", "update" or "uninstall" (arguments without the program name) and returns the
    exit status. Blocks the calling thread. */
int runProductCommand (const juce::StringArray& arguments, const ProductCommandContext& context);

/** One row of `ombrix list`. Pure. */
struct ListedProduct
{
    juce::String id;
    juce::String name;
    juce::String kind;   ///< "plugin" or the product's own type word
    juce::String access; ///< "free", "included", "owned" or "not owned"
    bool installed = false;
    juce::String installedVersion;
    juce::String latestVersion;
    bool updateAvailable = false;
    bool installer = false; ///< a file for this system is published
};

ListedProduct listedProductOf (const ProductEntry& entry);

/** The table `ombrix list` prints, a header line then one line per product, columns padded. Pure. */
juce::StringArray listTable (const std::vector<ListedProduct>& rows);

/** The same as one JSON array (one line). Pure. */
juce::String listJson (const std::vector<ListedProduct>& rows);
} // namespace hub
