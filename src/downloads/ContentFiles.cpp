/*
 * Turns the service's bank manifest and the model manifest into content items and totals for a
 * product entry. A bank manifest answer is read into BankRecords, then bankItems filters unsafe
 * file names and maps each record to a ContentItem inside bankFolder. The model manifest comes
 * from an override file when one exists, else from built-in deployment values, and modelItem maps
 * it to a single item with an approximate size. recomputeContent and missingItems then check those
 * items against the disk to get totals and the batch still to download.
 */
#include "downloads/ContentFiles.h"

#include "core/FolderJoin.h"
#include "core/HubConfig.h"
#include "core/JsonGuard.h"
#include "core/Utf8Text.h"
#include "downloads/ModelDeployment.h"
#include "service/ServiceClient.h"

namespace hub
{
namespace
{
/** Longest override manifest read; a real one is a few hundred bytes. */
constexpr juce::int64 maxManifestBytes = 64 * 1024;

// Reads a number that may arrive as a JSON number or as text: doubles are truncated, strings are
// trimmed and parsed (non-numeric text gives 0), and any other type gives 0.
juce::int64 int64Of (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isDouble())
        return (juce::int64) value;

    if (value.isString())
        return value.toString().trim().getLargeIntValue();

    return 0;
}

// Builds the manifest as JSON text so the built-in values go through the same parseModelManifest
// path as an override file.
juce::String builtInModelManifest()
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("model", "de-echo / de-reverb");
    o->setProperty ("url", deployment::modelUrl);
    o->setProperty ("filename", deployment::modelFileName);
    o->setProperty ("size_mb", deployment::modelSizeMb);
    o->setProperty ("sha256", deployment::modelSha256);
    return juce::JSON::toString (juce::var (o), true);
}
} // namespace

BankManifest readBankManifest (const juce::String& productId, ApiResult answer)
{
    BankManifest manifest;
    const auto& json = answer.json;

    // Only a real boolean true counts; the isBool check keeps a string such as "true" or a number
    // from passing as valid.
    if (json.isObject() && (bool) json.getProperty ("valid", false) &&
        json.getProperty ("valid", {}).isBool())
    {
        // A valid answer without a "banks" array still succeeds, with no banks.
        if (const auto* banks = json["banks"].getArray())
            for (const auto& bank : *banks)
            {
                if (! bank.isObject())
                    continue;

                BankRecord record;
                record.bankId = bank.getProperty ("bank_id", {}).toString();
                record.file = bank.getProperty ("file", {}).toString();
                record.url = bank.getProperty ("url", {}).toString();
                record.sizeBytes = int64Of (bank.getProperty ("size_bytes", {}));
                record.sha256 = bank.getProperty ("sha256", {}).toString().trim().toLowerCase();

                if (record.file.isNotEmpty() && record.url.isNotEmpty())
                    manifest.banks.push_back (record);
            }

        // ok is set from "valid" alone, whatever ApiResult held before.
        answer.ok = true;
        manifest.result = std::move (answer);
        juce::Logger::writeToLog ("[Content] " + productId + " manifest -> " +
                                  juce::String ((int) manifest.banks.size()) + " item(s)");
        return manifest;
    }

    answer.ok = false;

    // A reason already on the result (for example from the transport) is kept; the answer's own
    // reason only fills an empty one.
    if (answer.reason.isEmpty() && json.isObject())
        answer.reason = json.getProperty ("reason", {}).toString();

    juce::Logger::writeToLog ("[Content] " + productId + " manifest DENIED reason=" + answer.reason +
                              " http=" + juce::String (answer.status));
    manifest.result = std::move (answer);
    return manifest;
}

BankManifest fetchBankManifest (const juce::String& productId, const juce::String& token)
{
    auto* body = new juce::DynamicObject();
    body->setProperty ("product", productId);
    return readBankManifest (productId, apiCall (HubConfig::apiBaseUrl() + "/api/getBankManifest", "POST",
                                                 juce::var (body), token));
}

juce::String contentFailureText (const ApiResult& result)
{
    // Order matters: status 0 means no answer at all, and no_entitlement is checked before 401 so
    // that specific reason wins its own text.
    if (result.status == 0)
        return "The content catalog could not be reached.";

    if (result.reason == "no_entitlement")
        return "This account has no access to this content.";

    if (result.status == 401 || result.reason == "unauthorized")
        return "Your Ombrix connection was renewed. Sign in again to continue.";

    if (result.reason.isNotEmpty())
        return "Content unavailable (" + result.reason + ").";

    return "Content unavailable.";
}

juce::File bankFolder (const juce::String& productId)
{
    // For example " abc " becomes the folder "ABC".
    const auto name = productId.trim().toUpperCase();

    // The id comes from the service; one that is not a plain folder name gets a folder of its own that
    // cannot be the support folder itself or lie outside it.
    const auto folder = fileInside (HubConfig::supportFolder(), name);
    return folder != juce::File() ? folder : HubConfig::supportFolder().getChildFile ("CONTENT");
}

juce::File modelFolder()
{
    return HubConfig::supportFolder().getChildFile ("BREL").getChildFile ("models");
}

juce::File modelManifestOverrideFile()
{
    return HubConfig::supportFolder().getChildFile ("BREL").getChildFile ("dereverb_manifest.json");
}

ContentItem bankItem (const juce::String& productId, const BankRecord& bank, const juce::File& folder)
{
    ContentItem item;
    item.productId = productId;
    // Without a bank id the file name is both id and label source: "grand_piano.bin" gives the
    // label "GRAND PIANO".
    item.itemId = bank.bankId.isNotEmpty() ? bank.bankId : bank.file;
    item.label = bank.bankId.isNotEmpty()
                     ? bank.bankId
                     : bank.file.upToLastOccurrenceOf (".", false, false).replace ("_", " ").toUpperCase();

    // The stem is empty for a name such as ".bin", so the whole name is used, giving ".BIN".
    if (item.label.isEmpty())
        item.label = bank.file.replace ("_", " ").toUpperCase();

    item.targetDir = folder;
    item.fileName = bank.file;
    item.url = bank.url;
    item.sizeBytes = bank.sizeBytes;
    item.sha256 = bank.sha256;
    return item;
}

std::vector<ContentItem> bankItems (const juce::String& productId, const std::vector<BankRecord>& banks,
                                    const juce::File& folder)
{
    std::vector<ContentItem> items;

    for (const auto& bank : banks)
    {
        // The file name comes from the service: one that could reach outside the bank folder is refused.
        if (! isPlainFileName (bank.file) || bank.file.containsOnly ("."))
        {
            juce::Logger::writeToLog ("[Content] " + productId + ": bank file name refused - " +
                                      bank.file.replaceCharacters ("\r\n", "  ").substring (0, 120));
            continue;
        }

        items.push_back (bankItem (productId, bank, folder));
    }

    return items;
}

ModelManifest parseModelManifest (const juce::String& text, const juce::String& source)
{
    ModelManifest manifest;
    manifest.source = source;
    const auto json = parseJsonGuarded (text);

    if (json.isObject())
    {
        manifest.url = json.getProperty ("url", {}).toString();
        manifest.filename = json.getProperty ("filename", {}).toString();
        // The clamp to 0..1048576 keeps the int cast lossless and keeps the byte products in
        // modelItem within int64.
        manifest.sizeMb = (int) juce::jlimit ((juce::int64) 0, (juce::int64) 1 << 20,
                                              int64Of (json.getProperty ("size_mb", {})));
        manifest.sha256 = json.getProperty ("sha256", {}).toString().trim().toLowerCase();
    }

    // The default file name applies to every failure case too, including an unparsable override.
    if (manifest.filename.isEmpty())
        manifest.filename = "reverb_hq.onnx";

    return manifest;
}

ModelManifest readModelManifest()
{
    const auto file = modelManifestOverrideFile();

    if (! file.existsAsFile())
        return parseModelManifest (builtInModelManifest(), "built-in");

    juce::MemoryBlock bytes;

    // An oversized or unreadable override does not fall back to the built-in manifest: it parses
    // empty text, so the URL stays empty while the source still says "override".
    if (file.getSize() > maxManifestBytes || ! file.loadFileAsData (bytes))
        return parseModelManifest ({}, "override");

    return parseModelManifest (textFromUtf8 (bytes.getData(), bytes.getSize()), "override");
}

ContentItem modelItem (const ModelManifest& manifest, const juce::File& folder)
{
    ContentItem item;
    item.productId = "brel";
    // The item id is the file stem: "reverb_hq.onnx" gives "reverb_hq".
    item.itemId = manifest.filename.containsChar ('.')
                      ? manifest.filename.upToLastOccurrenceOf (".", false, false)
                      : manifest.filename;
    item.label = "DE-REVERB MODEL";
    item.targetDir = folder;
    item.fileName = manifest.filename;
    item.url = manifest.url;
    // No exact size is set; the size is only estimated through sizeHint and minBytes.
    item.sizeBytes = 0;
    // Sizes 0 and 1 are both treated as 1 MB. For 100 MB, sizeHint is 104857600 and minBytes is
    // 100 * 9437184 / 10 = 94371840, which is 90% of the hint.
    const juce::int64 megabytes = manifest.sizeMb < 2 ? 1 : manifest.sizeMb;
    item.sizeHint = megabytes * 1048576;
    item.minBytes = megabytes * 9437184 / 10;
    item.sha256 = manifest.sha256;
    return item;
}

void recomputeContent (ProductEntry& entry)
{
    entry.contentTotalBytes = 0;
    entry.contentMissingBytes = 0;
    entry.contentReadyCount = 0;
    entry.contentSizesKnown = true;

    for (const auto& item : entry.contentItems)
    {
        // Each item is counted at its exact size, else its hint, else its minimum, so an item
        // without sizeBytes still adds an estimate.
        const auto size =
            item.sizeBytes > 0 ? item.sizeBytes : (item.sizeHint > 0 ? item.sizeHint : item.minBytes);

        // One item without an exact size marks all the totals as estimates; an empty item list
        // leaves every total at 0 with contentSizesKnown true.
        if (item.sizeBytes <= 0)
            entry.contentSizesKnown = false;

        entry.contentTotalBytes += size;

        if (isCompleteOnDisk (item))
            ++entry.contentReadyCount;
        else
            entry.contentMissingBytes += size;
    }
}

std::vector<ContentItem> missingItems (const ProductEntry& entry)
{
    std::vector<ContentItem> missing;

    // This uses the same isCompleteOnDisk test as recomputeContent, so the batch matches the
    // missing bytes it reported.
    for (const auto& item : entry.contentItems)
        if (! isCompleteOnDisk (item))
            missing.push_back (item);

    return missing;
}
} // namespace hub
