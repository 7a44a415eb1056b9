/*
 * Tests SamplesModel against the local test service: the pack directory, each pack's paged sample
 * list, the account's download ledger, and the status each pack gets from them. The fixture builds
 * the model over callbacks that read the fixture's token, owned list and local-archive list when
 * called, so a test changes sign-in, ownership or what is on disk by editing those members. Most
 * tests refresh or load and pump until the model reports settled, then check states, rows, request
 * counts and the log, with faults injected into the service to drive failures.
 */
#include "samples/SamplesModel.h"
#include "service/BackgroundWork.h"

#include "support/LocalService.h"

namespace hub::samples
{
namespace
{
const juce::String account = "listener@example.com";

/** The model over the local service, with the account and the library stood in by the test. */
class SamplesModelTest : public test::LocalServiceTest
{
protected:
    // Builds a fresh model whose account and disk checks are lambdas over this fixture's members,
    // read when called.
    SamplesModel& makeModel()
    {
        SamplesAccount links;
        links.sessionToken = [this] { return token; };
        // Ids are lowercased before lookup, so owned and localArchives must hold lowercase ids.
        links.ownsProduct = [this] (const juce::String& id) { return owned.contains (id.toLowerCase()); };
        model = std::make_unique<SamplesModel> (links, [this] (const juce::String& id)
                                                { return localArchives.contains (id.toLowerCase()); });
        return *model;
    }

    void refreshAndSettle()
    {
        model->refresh();
        // Settled means every list answered and the ledger left its initial state 0; on timeout
        // the log is printed.
        ASSERT_TRUE (test::pumpUntil ([this] { return model->allSettled() && model->ledgerState() != 0; },
                                      test::catalogueGuardMs))
            << log.text();
    }

    // Waits only for the given pack's list to stop pending.
    void loadAndSettle (const juce::String& packId)
    {
        model->loadPackSamples (packId);
        ASSERT_TRUE (test::pumpUntil ([&] { return ! model->isPending (packId); }));
    }

    // Wraps a samples array and a next cursor in the response shape the pack list endpoint
    // returns, for injected answers.
    static juce::String rawPage (const juce::String& samplesJson, const juce::String& next)
    {
        return R"({"ok":true,"data":{"samples":)" + samplesJson + R"(,"next":)" + next + "}}";
    }

    juce::String token;
    juce::StringArray owned, localArchives;
    std::unique_ptr<SamplesModel> model;
};
} // namespace

// Checks a full refresh: directory, every pack's paged rows, the signed-out ledger, lookups by id
// in any case, and that a loaded list is not fetched again unless forced.
TEST_F (SamplesModelTest, refreshListsEveryPackAndItsRows)
{
    auto& m = makeModel();
    // Before any refresh there is no source and every pack reads as loading.
    EXPECT_EQ (m.directorySource(), "-");
    EXPECT_EQ (m.packStatus ("drum-forge"), SamplesModel::statusLoading);
    refreshAndSettle();

    ASSERT_EQ (m.packs().size(), 4u);
    EXPECT_EQ (m.directoryState(), 1);
    EXPECT_EQ (m.directorySource(), "packDirectory");
    EXPECT_TRUE (
        log.contains ("[PackDirectory] 4 pack: drum-forge, velvet-keys-pack, night-textures, odd-corners"));

    // Drum Forge: eleven archive members and one store render, over three pages of four.
    EXPECT_EQ (m.rowsOf ("Drum-Forge").size(), 12u);
    // Rows with a file are archive rows; the store render is the twelfth row, the one that is not.
    EXPECT_EQ (m.archiveRowsOf ("drum-forge").size(), 11u);
    EXPECT_EQ (m.rowSource ("drum-forge"), "packSamples");
    EXPECT_EQ (m.packListState ("drum-forge"), 1);
    // Indexes count from 1, so the twelfth row has index 12.
    EXPECT_EQ (m.rowsOf ("drum-forge")[11].index, 12);
    EXPECT_TRUE (log.contains (
        "[PackSamples] drum-forge: 12 satir (packSamples), 11 tanesi arsiv dosyasi, 1 magaza render'i "
        "listelenmiyor"));
    EXPECT_TRUE (log.contains ("[PackSamples] drum-forge: 12 satir"));
    // Pages of four: drum-forge takes 3 requests and the other packs 2, 2 and 1.
    EXPECT_EQ (service.requestCount ("/api/packSamples"), 3 + 2 + 2 + 1);

    // An unknown pack has no source and no rows rather than an error.
    EXPECT_EQ (m.rowSource ("no-such-pack"), "-");
    EXPECT_TRUE (m.rowsOf ("no-such-pack").empty());
    EXPECT_EQ (m.findPack ("ODD-CORNERS")->name, "Odd Corners");

    // Signed out: the ledger settles as such without a request, and nothing is on the account.
    EXPECT_TRUE (m.ledgerNoSession());
    // The fixture's token is empty, so the ledger settles as signed out without calling the
    // service.
    EXPECT_EQ (m.ledgerState(), 1);
    EXPECT_EQ (service.requestCount ("/api/getPackDownloads"), 0);
    EXPECT_EQ (m.packStatus ("drum-forge"), SamplesModel::statusInStore);

    // A loaded list is not asked for again unless forced.
    const auto before = service.requestCount ("/api/packSamples");
    // Loading without force returns at once, since the list is already loaded.
    loadAndSettle ("odd-corners");
    EXPECT_EQ (service.requestCount ("/api/packSamples"), before);
    // Forcing fetches again; this pack's single page adds one request.
    m.loadPackSamples ("odd-corners", true);
    ASSERT_TRUE (test::pumpUntil ([&] { return ! m.isPending ("odd-corners"); }));
    EXPECT_EQ (service.requestCount ("/api/packSamples"), before + 1);
}

// Checks how ledger lines, ownership and local archives combine into each pack's status and its
// word.
TEST_F (SamplesModelTest, packStatusFollowsTheLedgerTheAccountAndTheDisk)
{
    token = service.signToken (account);
    service.recordPackDownload (account, "drum-forge", "");
    // Recorded in mixed case; the ledger still lists it as velvet-keys-pack.
    service.recordPackDownload (account, "Velvet-Keys-Pack", "");
    // A download line naming one sample; the cases below show it does not count as the whole pack.
    service.recordPackDownload (account, "night-textures", "night-textures-01");
    owned = {"odd-corners"};
    // drum-forge is both in the ledger and on disk, which gives DOWNLOADED; velvet-keys-pack is in
    // the ledger only, which gives RE-DOWNLOAD.
    localArchives = {"drum-forge"};

    auto& m = makeModel();
    refreshAndSettle();

    EXPECT_TRUE (m.ledgerKnown());
    EXPECT_FALSE (m.ledgerNoSession());
    EXPECT_TRUE (log.contains ("[PackLedger] 3 satir"));
    EXPECT_TRUE (log.contains ("[PackLedger] 2 satir: drum-forge, velvet-keys-pack"));

    const struct
    {
        const char* pack;
        int status;
        const char* word;
    } cases[] = {
        {"drum-forge", SamplesModel::statusDownloaded, "DOWNLOADED"},
        {"velvet-keys-pack", SamplesModel::statusRedownload, "RE-DOWNLOAD"},
        // One sample taken from a pack does not make the pack downloaded.
        {"night-textures", SamplesModel::statusInStore, "IN STORE"},
        {"odd-corners", SamplesModel::statusNotDownloaded, "NOT DOWNLOADED"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pack);
        EXPECT_EQ (m.packStatus (c.pack), c.status);
        EXPECT_EQ (SamplesModel::packStatusWord (m.packStatus (c.pack)), c.word);
    }

    // The owned pack lands on the disk: it now counts as downloaded.
    localArchives.add ("odd-corners");
    // Status is computed on each call, so a new local archive shows without a refresh.
    EXPECT_EQ (m.packStatus ("odd-corners"), SamplesModel::statusDownloaded);

    // Lookup ignores case; the endpoint is the one the directory published and the token is the
    // current one.
    const auto access = m.packAccess ("NIGHT-TEXTURES");
    EXPECT_EQ (access.downloadEndpoint, "/api/packs/night-textures/download");
    EXPECT_EQ (access.sessionToken, token);
    EXPECT_TRUE (m.packAccess ("none").downloadEndpoint.isEmpty());
}

// Checks that a refused ledger counts as signed out while the directory loads normally, and that
// other ledger failures keep the lines already read.
TEST_F (SamplesModelTest, refusedLedgerMeansSignedOutAndLeavesTheDirectory)
{
    // A token that expired ten seconds ago is refused by the ledger.
    token = service.signToken (account, service.now() - 10);
    service.recordPackDownload (account, "drum-forge", "");
    auto& m = makeModel();
    refreshAndSettle();

    // Unlike an empty token, an expired one is sent once before the model counts as signed out.
    EXPECT_EQ (service.requestCount ("/api/getPackDownloads"), 1);
    EXPECT_EQ (m.directoryState(), 1);
    EXPECT_EQ (m.ledgerState(), 1);
    EXPECT_TRUE (m.ledgerNoSession());
    EXPECT_FALSE (m.ledgerHas ("drum-forge"));
    EXPECT_EQ (m.packStatus ("drum-forge"), SamplesModel::statusInStore);

    // Any other failure keeps the lines in hand and marks the ledger failed.
    token = service.signToken (account);
    // With a valid token the ledger reads the recorded download line.
    refreshAndSettle();
    EXPECT_TRUE (m.ledgerHas ("drum-forge"));
    // A server error then marks the ledger failed (state 2) but keeps the line already read.
    service.injectFault ("/api/getPackDownloads", devservice::Fault::statusWithJson (500, "server_error"));
    refreshAndSettle();
    EXPECT_EQ (m.ledgerState(), 2);
    EXPECT_TRUE (m.ledgerHas ("drum-forge"));
    EXPECT_TRUE (log.contains ("[PackLedger] okunamadi (1 satir elde): server_error"));
}

// Checks that a failed directory read reports its error and keeps the packs and rows from an
// earlier success.
TEST_F (SamplesModelTest, directoryFailureKeepsWhatIsInHand)
{
    auto& m = makeModel();
    // The JSON error code becomes the directory error text.
    service.injectFault ("/api/packDirectory", devservice::Fault::statusWithJson (503, "maintenance"));
    m.refresh();
    ASSERT_TRUE (test::pumpUntil ([&] { return ! m.isRefreshing(); }));
    EXPECT_EQ (m.directoryState(), 2);
    EXPECT_EQ (m.directoryError(), "maintenance");
    EXPECT_TRUE (log.contains ("[PackDirectory] okunamadi (0 pack elde): maintenance"));

    // A successful refresh clears the earlier error.
    refreshAndSettle();
    EXPECT_EQ (m.directoryError(), "");

    // An HTML error page has no code to read, so the status number itself becomes the error.
    service.injectFault ("/api/packDirectory", devservice::Fault::statusWithHtml (502));
    m.refresh (true);
    ASSERT_TRUE (test::pumpUntil ([&] { return ! m.isRefreshing(); }));
    EXPECT_EQ (m.directoryState(), 2);
    EXPECT_EQ (m.directoryError(), "502");
    // All four packs and their rows from the earlier load remain after the failure.
    EXPECT_EQ (m.packs().size(), 4u);
    EXPECT_EQ (m.rowsOf ("drum-forge").size(), 12u);
    EXPECT_TRUE (log.contains ("[PackDirectory] okunamadi (4 pack elde): 502"));
}

// Checks that a refresh whose worker cannot start ends as a failed directory instead of staying
// busy.
TEST_F (SamplesModelTest, aRefreshWithoutAWorkerFailsItsDirectoryAndEnds)
{
    auto& m = makeModel();

    {
        // Worker launches are refused only while this object lives, around the one refresh call.
        ScopedWorkerLaunchRefusal refused;
        m.refresh();
    }

    ASSERT_TRUE (test::pumpUntil ([&] { return ! m.isRefreshing(); }));
    EXPECT_EQ (m.directoryState(), 2);
    EXPECT_EQ (m.directoryError(), "no_worker");
}

TEST_F (SamplesModelTest, directoryOfTheWrongShapeIsSkippedAndCounted)
{
    // Two packs lack required fields and are skipped; of Mixed's rows, r1 has neither file nor
    // preview and r3 has both empty.
    service.injectFault ("/api/packDirectory",
                         devservice::Fault::answer (200, R"({"ok":true,"data":{"packs":[1,{"id":"x"},
                             {"id":"Mixed","name":"Mixed","releasedAt":"2026-01-01T00:00:00Z","samples":[
                               {"id":"r1","title":"Bare"},{"id":"r2","title":"Ok","file":"Mixed/ok.wav"},
                               {"id":"r3","title":"Empty","file":"","previewURL":""}]}]}})"));
    // The pack list request fails, so Mixed's rows can come only from the directory.
    service.injectFault ("/api/packSamples", devservice::Fault::statusWithJson (404, "unknown_pack"));
    auto& m = makeModel();
    refreshAndSettle();

    EXPECT_TRUE (log.contains ("[PackSamples] satir ne file ne previewURL yayinliyor: r1"));
    // r3's empty fields are skipped without the message logged for r1.
    EXPECT_FALSE (log.text().contains ("yayinliyor: r3"));
    EXPECT_TRUE (log.contains ("[PackDirectory] 2 ornek satiri COZULEMEDI ve atlandi (pack Mixed)"));
    EXPECT_TRUE (log.contains ("[PackDirectory] 2 pack COZULEMEDI ve atlandi; 1 pack geldi"));
    EXPECT_TRUE (log.contains ("[PackDirectory] 1 pack: Mixed"));

    // The pack's own list failed: the embedded rows stay on screen.
    EXPECT_EQ (m.packListState ("mixed"), 2);
    // Failed list, embedded rows shown: the source falls back to the directory.
    EXPECT_EQ (m.rowSource ("mixed"), "directory");
    ASSERT_EQ (m.rowsOf ("mixed").size(), 1u);
    // Only r2 survives, and its index stays 2, its position in the directory.
    EXPECT_EQ (m.rowsOf ("mixed")[0].index, 2);
    EXPECT_TRUE (log.contains ("[PackSamples] mixed: liste okunamadi (1 satir elde): unknown_pack"));
}

// Checks that an empty first page fails the list, while the rows embedded in the directory stay.
TEST_F (SamplesModelTest, anEmptyListFailsAndKeepsTheEmbeddedRows)
{
    // Every pack list request is answered with an empty page and no next cursor.
    service.injectFault ("/api/packSamples", devservice::Fault::answer (200, rawPage ("[]", "null")), 0);
    auto& m = makeModel();
    refreshAndSettle();

    EXPECT_EQ (m.packListState ("drum-forge"), 2);
    EXPECT_EQ (m.rowSource ("drum-forge"), "directory");
    EXPECT_EQ (m.rowsOf ("drum-forge").size(), 3u);
    EXPECT_EQ (m.packListState ("velvet-keys-pack"), 2);
    // This pack embeds no rows in the directory, so nothing is left and there is no source.
    EXPECT_EQ (m.rowSource ("velvet-keys-pack"), "-");
    EXPECT_TRUE (log.contains ("[PackSamples] drum-forge: liste okunamadi (3 satir elde): 200"));
    // Every list has answered, even though none loaded.
    EXPECT_TRUE (m.allSettled());
}

// Checks the two limits on paging, a next cursor that does not move past the previous one and the
// request cap, and that a failed reload keeps the old rows.
TEST_F (SamplesModelTest, pagingStopsWhenNextDoesNotGrowAndAfterFortyRequests)
{
    auto& m = makeModel();
    // One row lacks fields and is skipped; the other is kept with index 2.
    const auto row = R"([{"id":"x"},{"id":"p1","title":"One","file":"a/one.wav"}])";

    // Every page answers next = 1, so after the first page paging stops.
    service.injectFault ("/api/packSamples", devservice::Fault::answer (200, rawPage (row, "1")), 0);
    loadAndSettle ("drum-forge");
    EXPECT_EQ (service.requestCount ("/api/packSamples"), 1);
    ASSERT_EQ (m.rowsOf ("drum-forge").size(), 1u);
    EXPECT_EQ (m.rowsOf ("drum-forge")[0].index, 2);
    EXPECT_TRUE (log.contains ("[PackSamples] 1 ornek satiri COZULEMEDI ve atlandi (drum-forge sayfa 1)"));

    service.clearFaults();
    service.setEndlessPackList ("velvet-keys-pack", true);
    loadAndSettle ("velvet-keys-pack");
    // The one earlier request plus maxPackListRequests for this pack: the cap ends an endless
    // list.
    EXPECT_EQ (service.requestCount ("/api/packSamples"), 1 + maxPackListRequests);
    EXPECT_EQ (m.packListState ("velvet-keys-pack"), 1);
    ASSERT_EQ (m.rowsOf ("velvet-keys-pack").size(), 4u * maxPackListRequests);
    // Four rows per page, the last row coming from the last page allowed.
    EXPECT_EQ (m.rowsOf ("velvet-keys-pack").back().id, "velvet-keys-pack-04-p40");

    // A failed page drops the pages before it.
    service.setEndlessPackList ("velvet-keys-pack", false);
    // A forced reload whose first page fails leaves the list failed but its earlier rows in place.
    service.injectFault ("/api/packSamples", devservice::Fault::statusWithJson (500, "server_error"));
    m.loadPackSamples ("velvet-keys-pack", true);
    ASSERT_TRUE (test::pumpUntil ([&] { return ! m.isPending ("velvet-keys-pack"); }));
    EXPECT_EQ (m.packListState ("velvet-keys-pack"), 2);
    EXPECT_EQ (m.rowsOf ("velvet-keys-pack").size(), 4u * maxPackListRequests);
}

// Checks that a directory read finishing after the model is destroyed is ignored instead of
// starting pack list requests.
TEST_F (SamplesModelTest, resultsArrivingAfterTheModelIsGoneAreDropped)
{
    // Delays the directory answer so the model can be destroyed while the worker waits.
    service.injectFault ("/api/packDirectory", devservice::Fault::delayBeforeHeaders (200));
    makeModel().refresh();
    model.reset();

    // The worker reads the directory and posts it to a model that no longer exists. Taken in, the directory
    // would have each pack's list asked for.
    ASSERT_TRUE (test::pumpUntil ([] { return BackgroundWork::running() == 0; }));
    EXPECT_TRUE (
        log.contains ("[PackDirectory] 4 pack: drum-forge, velvet-keys-pack, night-textures, odd-corners"))
        << "the directory reached the worker";
    // Delivers the worker's posted result to the model that no longer exists.
    ASSERT_TRUE (test::runPostedMessages());
    // No pack list was requested, so the late directory was dropped.
    EXPECT_EQ (service.requestCount ("/api/packSamples"), 0);
}
} // namespace hub::samples

namespace hub::samples
{
namespace
{
// Counts notifications and can run a hook during one, so a test can act from inside the callback.
struct CountingListener final : SamplesModel::Listener
{
    void samplesModelChanged() override
    {
        ++calls;

        if (onChange)
            onChange();
    }

    int calls = 0;
    std::function<void()> onChange;
};
} // namespace

// Checks that each change reaches each listener once, even one added twice, and that a listener
// removing itself while told hears nothing more.
TEST_F (SamplesModelTest, everyChangeTellsEachListenerOnce)
{
    auto& m = makeModel();
    CountingListener first, second;
    m.addListener (&first);
    m.addListener (&second);
    // Adding the same listener again must not double its notifications.
    m.addListener (&first);

    // The second listener leaves while being told; it is not told again.
    second.onChange = [&] { m.removeListener (&second); };

    const auto before = m.changeCount();
    refreshAndSettle();

    // One call per counted change.
    EXPECT_EQ ((juce::uint64) first.calls, m.changeCount() - before);
    EXPECT_GT (first.calls, 4);
    // It removed itself during its first notification, so it saw exactly one.
    EXPECT_EQ (second.calls, 1);
    m.removeListener (&first);
}
} // namespace hub::samples
