#pragma once

#include "catalog/HubModel.h"
#include "catalog/PageRows.h"

#include <map>

namespace hub
{
/** What the manage and system pages read of the hub model, gathered in one place so that the pages' rules
    run against a real model without a display. Message thread (the model's). */

/** What one pass over the pages reads once and shares between the signature and every row: the
    installers folder, each entry's place in the model (checked against its id at every use, so a
    replaced catalogue is never read through a stale place), the installer file names (kept while an
    entry's address stays the same) and each file's state on disk.

    File states are read at most once a pass. While a download runs (and passes come ten times a second)
    they are kept across passes for up to stateLifetimeMs, except for the products the queue is working on
    (running, paused or waiting), whose files are read at every pass; with no download running every pass
    reads the disk. Message thread. */
class PagePass
{
public:
    /** What the disk holds of a product's installer or package file. */
    struct FileState
    {
        bool usableAddress = false;
        bool downloaded = false;
        bool partial = false; ///< a partial file with bytes in it
    };

    /** How long a file state of a product the queue is not working on is trusted. */
    static constexpr juce::uint32 stateLifetimeMs = 1000;

    /** How many old states one pass reads again at most. */
    static constexpr int maxExpiredPerPass = 25;

    /** Starts a pass: the installers folder and the entries' places are read again; file states of the
        products the queue works on, and those older than stateLifetimeMs, are forgotten. */
    void take (const HubModel& model);

    /** Forgets every file state (the next asks read the disk). */
    void forgetFileStates() { states.clear(); }

    /** The model's entry with the id; nullptr when there is none. */
    const ProductEntry* find (const HubModel& model, const juce::String& id) const;

    const juce::File& installersFolder() const noexcept { return folder; }

    /** The entry's file state in this pass. */
    FileState fileState (const ProductEntry& entry) const;

    /** 0 no usable address, 2 the file is downloaded, else 1 (the model's rule, from this pass). */
    InstallerAvailability installerAvailability (const ProductEntry& entry) const;

private:
    struct Named
    {
        juce::String address, fileName;
    };

    struct TimedState
    {
        FileState state;
        juce::uint32 readAt = 0;
    };

    juce::File folder;
    const ProductEntry* placesOf = nullptr;
    size_t placesCount = 0;
    std::map<juce::String, size_t> places;
    mutable std::map<juce::String, Named> names;
    mutable std::map<juce::String, TimedState> states;
};

/** True while a catalogue refresh runs. */
bool pageLoading (const HubModel& model);

/** The default page signature of the model's products (no category groups: the catalogue has none). */
juce::String defaultPageSignature (const HubModel& model, const PagePass& pass);

/** The products the Downloads page lists: those the account may use, in catalogue order. */
std::vector<const ProductEntry*> downloadableEntries (const HubModel& model);

/** The plugins with an update, in catalogue order. */
std::vector<const ProductEntry*> pluginsWithUpdates (const HubModel& model);

DownloadsCounts downloadsCounts (const HubModel& model, const PagePass& pass);
UpdatesCounts updatesCounts (const HubModel& model, const juce::String& hubVersion);

FileRowFacts fileRowFacts (const HubModel& model, const PagePass& pass, const ProductEntry& entry);
SoundsRowFacts soundsRowFacts (const HubModel& model, const ProductEntry& entry);
UpdateRowFacts updateRowFacts (const HubModel& model, const PagePass& pass, const ProductEntry& entry);

/** What the running download and every waiting one still have to fetch, in queue order. */
std::vector<LeftToDownload> leftToDownload (const HubModel& model);

/** UPDATE ALL: hands every pending update whose installer is still to be downloaded to the download queue,
    in catalogue order, through the queue's own rules (behind a running download, never twice). Returns the
    ids handed over. */
juce::StringArray queueAllUpdates (HubModel& model);

/** Where the installers go (the user's Downloads folder) and where products keep their content. */
juce::File installersFolder();
juce::File contentRootFolder();
juce::File contentFolderOf (const juce::String& productId);
} // namespace hub
