#pragma once

#include "catalog/InstallerStates.h"
#include "catalog/PageRules.h"

namespace hub
{
/** What the row's main button does; the page binds each to the model. */
enum class RowOp
{
    none,
    install,           ///< install(id): download the installer, or open it when it is on disk
    downloadFile,      ///< startInstallerDownload(id)
    revealFile,        ///< show the downloaded package file in the file manager
    downloadContent,   ///< startContentDownloads(id)
    reloadCatalog,     ///< refresh()
    openContentFolder, ///< create and open the product's content folder
    pause,             ///< pause() the running download
    removeFromQueue    ///< removeFromQueue(id)
};

/** The words and state of a row's controls and status. */
struct RowView
{
    juce::String status;
    PageColour statusColour = PageColour::dim;
    bool lit = false;

    juce::String action; ///< empty: the main button is hidden
    RowOp actionOp = RowOp::none;
    bool actionEnabled = false;

    juce::String second; ///< "PAUSE" or "CANCEL" while downloading or waiting; else empty
    RowOp secondOp = RowOp::none;

    juce::String detail; ///< the second line (content rows)
    bool faded = false;  ///< drawn at 45 % opacity
};

//==============================================================================
/** What a file row knows of its product. */
struct FileRowFacts
{
    bool plugin = false;
    bool downloading = false; ///< the downloader is busy with this product's file
    bool queued = false;
    bool failed = false;
    bool installed = false;
    bool updateAvailable = false;
    bool fileDownloaded = false;
    bool partialFile = false;
    bool usableAddress = false;
    InstallerAvailability installerAvailability = InstallerAvailability::none;
};

/** The status word and the actions of a product's installer or package row. Pure. */
RowView fileRowView (const FileRowFacts& facts);

//==============================================================================
/** What a content row knows of its product. */
struct SoundsRowFacts
{
    bool downloading = false; ///< the product's content files are being fetched
    bool queued = false;
    juce::String failure;
    juce::String contentMessage;
    bool contentLoaded = false;
    int itemCount = 0, readyCount = 0;
    juce::int64 totalBytes = 0, missingBytes = 0;
    bool sizesKnown = true;
    juce::String statusLine;    ///< the running download's line, while downloading
    juce::String contentFolder; ///< full path of the product's content folder
};

/** The status word, the detail line and the actions of a product's content row. Pure. */
RowView soundsRowView (const SoundsRowFacts& facts);

//==============================================================================
struct UpdateRowFacts
{
    juce::String installedVersion, latestVersion;
    InstallerAvailability installerAvailability = InstallerAvailability::none;
    bool downloading = false;
    bool queued = false;
    double progress = -1.0;
};

struct UpdateRowView
{
    juce::String installed; ///< the installed version or "-"
    juce::String latest;
    juce::String size{"-"};
    juce::String action; ///< "OPEN INSTALLER" or "UPDATE"; empty while downloading or waiting
    bool actionEnabled = false;
    juce::String state; ///< "QUEUED", "DOWNLOADING" or "DOWNLOADING 42%" in place of the action
};

/** The texts of a plugin's update row. Pure. */
UpdateRowView updateRowView (const UpdateRowFacts& facts);

/** UPDATE ALL shows when at least two plugins have an update. Pure. */
inline bool updateAllShown (int pendingUpdates)
{
    return pendingUpdates >= 2;
}

/** A pending update as UPDATE ALL sees it. */
struct PendingUpdate
{
    juce::String id;
    InstallerAvailability installerAvailability = InstallerAvailability::none;
    bool downloading = false;
    bool queued = false;
};

/** Which pending updates UPDATE ALL hands to the queue, in the order given (the catalogue's): those with
    an installer still to download that are neither running nor waiting. An installer already on disk is
    left for its row's OPEN INSTALLER: several installers opened at once would fight over the same
    folders. Pure. */
juce::StringArray updateAllDownloads (const std::vector<PendingUpdate>& pending);
} // namespace hub
