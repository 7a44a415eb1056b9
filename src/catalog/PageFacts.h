#pragma once

#include "catalog/HubModel.h"
#include "catalog/PageRows.h"

namespace hub
{
/** What the manage and system pages read of the hub model, gathered in one place so that the pages' rules
    run against a real model without a display. Message thread (the model's). */

/** True while a catalogue refresh runs. */
bool pageLoading (const HubModel& model);

/** The default page signature of the model's products (no category groups: the catalogue has none). */
juce::String defaultPageSignature (const HubModel& model);

/** The products the Downloads page lists: those the account may use, in catalogue order. */
std::vector<const ProductEntry*> downloadableEntries (const HubModel& model);

/** The plugins with an update, in catalogue order. */
std::vector<const ProductEntry*> pluginsWithUpdates (const HubModel& model);

DownloadsCounts downloadsCounts (const HubModel& model);
UpdatesCounts updatesCounts (const HubModel& model, const juce::String& hubVersion);

FileRowFacts fileRowFacts (const HubModel& model, const ProductEntry& entry);
SoundsRowFacts soundsRowFacts (const HubModel& model, const ProductEntry& entry);
UpdateRowFacts updateRowFacts (const HubModel& model, const ProductEntry& entry);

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
