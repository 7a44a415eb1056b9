#pragma once

#include "catalog/ProductEntry.h"
#include "service/ApiResult.h"

#include <vector>

namespace hub
{
/** One sound bank of the service's bank manifest, texts as sent (the digest trimmed and lower-cased). */
struct BankRecord
{
    juce::String bankId;
    juce::String file;
    juce::String url;
    juce::int64 sizeBytes = 0;
    juce::String sha256;
};

/** The outcome of asking for a product's bank manifest. */
struct BankManifest
{
    ApiResult result; ///< ok only when the answer said "valid": true
    std::vector<BankRecord> banks;
};

/** Reads a bank manifest answer (at its root, without "data" unwrapping): with "valid" true, each object
    of "banks" that has both a file and an address is kept; otherwise the call counts as failed and takes
    the answer's "reason" when it had none. Logs the "[Content]" line of either outcome. Pure but for the
    log. */
BankManifest readBankManifest (const juce::String& productId, ApiResult answer);

/** POSTs /api/getBankManifest for the product with the token and reads the answer. Blocks: call from a
    worker thread. */
BankManifest fetchBankManifest (const juce::String& productId, const juce::String& token);

/** The text shown in place of a product's content after its bank manifest failed. Pure. */
juce::String contentFailureText (const ApiResult& result);

/** A product's sound-bank folder: the support folder's child named by the id, trimmed and upper-cased. */
juce::File bankFolder (const juce::String& productId);

/** The model folder (BREL/models) and the model manifest file that overrides the built-in one. */
juce::File modelFolder();
juce::File modelManifestOverrideFile();

/** A bank as a content item of the product, stored in `folder`. The caller checks the file name first
    (isPlainFileName): it comes from the service. Pure. */
ContentItem bankItem (const juce::String& productId, const BankRecord& bank, const juce::File& folder);

/** The banks as content items in `folder`, in order. A bank whose file name could name anything but a file
    directly inside the folder (separators, "..", dots only) is left out with a log line. Pure but for the
    log. */
std::vector<ContentItem> bankItems (const juce::String& productId, const std::vector<BankRecord>& banks,
                                    const juce::File& folder);

/** The model manifest: the override file when it exists, else the built-in one. */
struct ModelManifest
{
    juce::String url;
    juce::String filename;
    int sizeMb = 0;
    juce::String sha256;
    juce::String source; ///< "override" or "built-in"
};

/** Reads a model manifest text; a text that is not a JSON object gives empty values; an empty filename
    becomes "reverb_hq.onnx". Pure. */
ModelManifest parseModelManifest (const juce::String& text, const juce::String& source);

/** Reads the override file when it exists, else the built-in manifest. Any thread. */
ModelManifest readModelManifest();

/** The model as brel's content item, stored in `folder`. Pure. */
ContentItem modelItem (const ModelManifest& manifest, const juce::File& folder);

/** Recounts the entry's content totals from its items and the files on disk. Any thread (one entry). */
void recomputeContent (ProductEntry& entry);

/** The items not complete on disk, in list order: the batch a content download hands over. */
std::vector<ContentItem> missingItems (const ProductEntry& entry);
} // namespace hub
