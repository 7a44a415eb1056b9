/*
 * Exercises the content pipeline from a catalog answer to files on disk. readBankManifest and
 * readModelManifest turn service or override JSON into records, and bankItems, bankItem and
 * modelItem turn those records into items with target folders and size thresholds.
 * recomputeContent then checks each item's file on disk to set a product entry's ready count and
 * missing bytes. The tests also pin contentFailureText's wording for each kind of failed answer,
 * and check that hostile or tilde-led file names never resolve outside their folder, both when
 * items are built and when the downloader meets them.
 */
#include "downloads/ContentFiles.h"

#include "core/HubConfig.h"
#include "downloads/ContentDownloader.h"
#include "downloads/ModelDeployment.h"
#include "support/LocalService.h"

#include <gtest/gtest.h>

using namespace hub;

namespace
{
juce::var parse (const char* json)
{
    return juce::JSON::parse (juce::String (json));
}

// Builds the ApiResult a service reply would give. ok is true only for statuses 200 to 299, so a
// 200 carrying valid false still reaches readBankManifest as an ok answer, and the manifest's own
// flag must decide.
ApiResult answer (int status, const char* json)
{
    ApiResult result;
    result.status = status;
    result.ok = status >= 200 && status < 300;
    result.json = parse (json);
    return result;
}
} // namespace

TEST (ContentFiles, BankManifestKeepsBanksWithFileAndAddressAndLabelsThem)
{
    hub::test::CapturingLogger log;
    // Of five entries only the first two survive: an empty bank_id is allowed when file and url
    // are set, an entry without url or without file is dropped, and a bare string is skipped. The
    // 5000000000 size checks that sizes wider than 32 bits pass through unharmed.
    const auto manifest = readBankManifest ("koppa", answer (200, R"({"valid": true, "banks": [
            {"bank_id": "", "file": "drum_kit_01.wav", "url": "https://x/d.wav", "size_bytes": 5000000000,
             "sha256": "  ABCDEF  "},
            {"bank_id": "KOPPA CORE 1", "file": "core.okb", "url": "https://x/c.okb", "size_bytes": 10},
            {"bank_id": "NO URL", "file": "n.okb", "url": ""},
            {"bank_id": "NO FILE", "file": "", "url": "https://x/n"},
            "not an object"]})"));

    ASSERT_TRUE (manifest.result.ok);
    ASSERT_EQ (manifest.banks.size(), 2u);
    EXPECT_TRUE (log.contains ("[Content] koppa manifest -> 2 item(s)"));

    const auto folder = juce::File ("/tmp/KOPPA");
    // The first bank has no bank_id, so its item falls back to the file name as its id. Its label
    // comes out as the upper-cased name without extension and with spaces for underscores, and its
    // digest is trimmed and lower-cased.
    const auto items = bankItems ("koppa", manifest.banks, folder);
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].itemId, "drum_kit_01.wav");
    EXPECT_EQ (items[0].label, "DRUM KIT 01");
    EXPECT_EQ (items[0].sizeBytes, (juce::int64) 5000000000);
    EXPECT_EQ (items[0].sha256, "abcdef");
    EXPECT_EQ (items[1].itemId, "KOPPA CORE 1");
    EXPECT_EQ (items[1].label, "KOPPA CORE 1");
    EXPECT_EQ (items[1].targetDir, folder);
}

TEST (ContentFiles, FailureTable)
{
    struct Case
    {
        int status;
        const char* json;
        const char* expected;
    };

    // Status 0 stands for an unreachable catalog. The same reason gives the same text whether it
    // arrives with an error status or inside a 200 marked valid false. An unmapped reason is shown
    // in parentheses. A valid flag given as the string "true" is not taken as success.
    const Case cases[] = {
        {0, "null", "The content catalog could not be reached."},
        {403, R"({"valid": false, "reason": "no_entitlement"})",
         "This account has no access to this content."},
        {200, R"({"valid": false, "reason": "no_entitlement"})",
         "This account has no access to this content."},
        {401, R"({"ok": false})", "Your Ombrix connection was renewed. Sign in again to continue."},
        {200, R"({"valid": false, "reason": "unauthorized"})",
         "Your Ombrix connection was renewed. Sign in again to continue."},
        {404, R"({"valid": false, "reason": "unknown_product"})", "Content unavailable (unknown_product)."},
        {200, R"({"valid": "true", "banks": []})", "Content unavailable."},
        {500, "\"<html>\"", "Content unavailable."},
    };

    for (const auto& c : cases)
    {
        const auto manifest = readBankManifest ("koppa", answer (c.status, c.json));
        EXPECT_FALSE (manifest.result.ok) << c.json;
        EXPECT_TRUE (manifest.banks.empty());
        EXPECT_EQ (contentFailureText (manifest.result), juce::String (c.expected)) << c.json;
    }
}

TEST (ContentFiles, ModelManifestBuiltInOverrideAndTheNinetyPercentRule)
{
    hub::test::IsolatedSupportFolder support;

    // With an isolated support folder and no override file yet, the built-in manifest is returned.
    const auto builtIn = readModelManifest();
    EXPECT_EQ (builtIn.source, "built-in");
    EXPECT_EQ (builtIn.filename, "deecho_dereverb.onnx");
    EXPECT_EQ (builtIn.sizeMb, 106);
    EXPECT_EQ (builtIn.url, deployment::modelUrl);
    EXPECT_EQ (builtIn.sha256.length(), 64);

    const auto big = modelItem (builtIn, modelFolder());
    EXPECT_EQ (big.itemId, "deecho_dereverb");
    EXPECT_EQ (big.label, "DE-REVERB MODEL");
    EXPECT_EQ (big.sizeHint, (juce::int64) 106 * 1048576);
    // minBytes is 90 % of the size, in integer arithmetic: 106 * 9437184 / 10 = 100034150.4,
    // stored as 100034150.
    EXPECT_EQ (big.minBytes, (juce::int64) 106 * 9437184 / 10);

    const auto file = modelManifestOverrideFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());

    struct Case
    {
        const char* text;
        const char* filename;
        juce::int64 minBytes;
    };

    // A size_mb of 0 or -5 falls to the same 943718-byte floor as 1 MiB (1048576 * 0.9 rounded
    // down). Three MiB gives 2831155. A missing filename and unparsable text both fall back to
    // reverb_hq.onnx, yet source still reads override.
    const Case cases[] = {
        {R"({"url": "http://h/m.onnx", "filename": "m.onnx", "size_mb": 1, "sha256": " AB "})", "m.onnx",
         943718},
        {R"({"url": "http://h/m.onnx", "filename": "m.onnx", "size_mb": 0})", "m.onnx", 943718},
        {R"({"url": "http://h/m.onnx", "filename": "m.onnx", "size_mb": 3})", "m.onnx", 2831155},
        {R"({"url": "http://h/m.onnx", "size_mb": -5})", "reverb_hq.onnx", 943718},
        {"{ half written", "reverb_hq.onnx", 943718},
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.text));
        const auto manifest = readModelManifest();
        EXPECT_EQ (manifest.source, "override");
        EXPECT_EQ (manifest.filename, juce::String (c.filename)) << c.text;
        EXPECT_EQ (modelItem (manifest, modelFolder()).minBytes, c.minBytes) << c.text;
    }

    // 90 % of one MiB, rounded down, counts as complete; a byte less does not.
    ProductEntry entry;
    entry.hasContent = true;
    ASSERT_TRUE (file.replaceWithText (R"({"url": "http://h/m.onnx", "filename": "m.onnx", "size_mb": 1})"));
    entry.contentItems.push_back (modelItem (readModelManifest(), modelFolder()));
    const auto model = modelFolder().getChildFile ("m.onnx");
    ASSERT_TRUE (model.getParentDirectory().createDirectory().wasOk());

    // 943717 bytes is one short of the threshold, so the item is not ready and its whole
    // 1048576-byte hint counts as missing.
    juce::MemoryBlock bytes ((size_t) 943717, true);
    ASSERT_TRUE (model.replaceWithData (bytes.getData(), bytes.getSize()));
    recomputeContent (entry);
    EXPECT_EQ (entry.contentReadyCount, 0);
    EXPECT_EQ (entry.contentMissingBytes, (juce::int64) 1048576);
    EXPECT_FALSE (entry.contentSizesKnown);
    EXPECT_EQ (missingItems (entry).size(), 1u);

    // Exactly 943718 bytes reaches the threshold and the model counts as ready.
    bytes.setSize (943718, true);
    ASSERT_TRUE (model.replaceWithData (bytes.getData(), bytes.getSize()));
    recomputeContent (entry);
    EXPECT_EQ (entry.contentReadyCount, 1);
    EXPECT_EQ (entry.contentMissingBytes, 0);
    EXPECT_TRUE (missingItems (entry).empty());
}

TEST (ContentFiles, RecomputeFollowsTheFilesOnDisk)
{
    hub::test::TemporaryFolder folder;
    ProductEntry entry;
    entry.hasContent = true;

    for (int i = 1; i <= 3; ++i)
    {
        // Banks of 100, 200 and 300 bytes, each written to disk at exactly its size, so the total
        // is 600.
        BankRecord bank{"B" + juce::String (i), "b" + juce::String (i) + ".okb", "http://h/b", 100 * i, {}};
        entry.contentItems.push_back (bankItem ("koppa", bank, folder.path()));
        juce::MemoryBlock bytes ((size_t) (100 * i), true);
        folder.path().getChildFile (bank.file).replaceWithData (bytes.getData(), bytes.getSize());
    }

    recomputeContent (entry);
    EXPECT_EQ (entry.contentReadyCount, 3);
    EXPECT_EQ (entry.contentTotalBytes, 600);
    EXPECT_EQ (entry.contentMissingBytes, 0);
    EXPECT_TRUE (entry.contentSizesKnown);

    // A deleted bank and a truncated one count as missing at the next recompute.
    folder.path().getChildFile ("b2.okb").deleteFile();
    // Removing b2 (200 bytes) and shrinking b3 to five bytes leaves 500 bytes missing.
    // missingItems keeps the order of contentItems, so b2 comes first.
    folder.path().getChildFile ("b3.okb").replaceWithText ("short");
    recomputeContent (entry);
    EXPECT_EQ (entry.contentReadyCount, 1);
    EXPECT_EQ (entry.contentMissingBytes, 500);
    ASSERT_EQ (missingItems (entry).size(), 2u);
    EXPECT_EQ (missingItems (entry)[0].fileName, "b2.okb");
}

TEST (ContentFiles, HostileBankNamesNeverWriteOutsideTheBankFolder)
{
    hub::test::CapturingLogger log;
    hub::test::TemporaryFolder root;
    const auto folder = root.path().getChildFile ("data").getChildFile ("KOPPA");

    std::vector<BankRecord> banks;

    // Parent steps, a lone "..", "...", an absolute path, a sub-path and a backslash traversal are
    // all refused. Only the plain name ok.okb is kept.
    for (const auto* name :
         {"../../outside.bin", "..", "...", "/etc/passwd", "a/b.okb", "..\\outside.bin", "ok.okb"})
        banks.push_back ({{}, name, "http://127.0.0.1:1/x", 10, {}});

    const auto items = bankItems ("koppa", banks, folder);
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].fileName, "ok.okb");
    EXPECT_TRUE (log.text().contains ("[Content] koppa: bank file name refused - ../../outside.bin"));

    // The downloader refuses such a name too, should one ever reach it: nothing appears anywhere.
    ContentDownloader downloader;
    // The job bypasses bankItems, and its address points at port 1 on the loopback. The batch must
    // end failed without writing anything.
    DownloadJob job;
    job.productId = "koppa";
    job.itemId = "x";
    job.targetDir = folder;
    job.fileName = "../../outside.bin";
    job.url = "http://127.0.0.1:1/x";
    downloader.start ({job});
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return ! downloader.isThreadRunning(); }));
    EXPECT_TRUE (downloader.snapshot().failed);

    juce::Array<juce::File> found;
    // Searching the whole temporary root recursively confirms no file or folder named outside
    // appeared at any depth.
    root.path().findChildFiles (found, juce::File::findFilesAndDirectories, true);
    for (const auto& f : found)
        EXPECT_FALSE (f.getFileName().startsWith ("outside")) << f.getFullPathName();
}

TEST (ContentFiles, NamesBeginningWithATildeStayInTheirFolder)
{
    hub::test::TemporaryFolder root;
    const auto folder = root.path().getChildFile ("KOPPA");

    // juce::File treats a leading tilde as the home folder, so a name such as "~/.bashrc" must be
    // kept out of the home folder.
    for (const auto* name : {"~", "~x.okb", "~/.bashrc", "~root"})
    {
        SCOPED_TRACE (name);
        DownloadJob job;
        job.targetDir = folder;
        job.fileName = name;

        // Each derived path must either be empty, meaning the name was refused, or lie inside the
        // target folder.
        for (const auto& file : {finalFileOf (job), partialFileOf (job), validatorFileOf (job)})
            EXPECT_TRUE (file == juce::File() || file.isAChildOf (folder)) << file.getFullPathName();

        // The bank folder built from the same names must stay under the support folder.
        EXPECT_TRUE (bankFolder (name).isAChildOf (HubConfig::supportFolder()))
            << bankFolder (name).getFullPathName();
    }
}
