/*
 * Tests PeaksStore, which fetches a row's waveform peaks from its peaks address, stores them under
 * a key made from the lowercased pack and the member path, and calls back once they are stored.
 * The parseWaveform, peaksAddressForLog and keyFor helpers are checked on fixed inputs. The store
 * is then run against the local service, once for every row in its catalogue and once with
 * injected faults. Each request is settled by pumping the message loop until a waveform is stored
 * or the store's request mark is gone, because a failed request clears that mark and stores
 * nothing.
 */
#include "samples/PeaksStore.h"

#include "core/JsonGuard.h"
#include "samples/SamplesModel.h"
#include "service/HttpTransport.h"
#include "support/LocalService.h"

#include <cmath>

namespace hub::samples
{
namespace
{
// Fixture on the local service. Its helpers build rows by hand and wait out one request.
class PeaksStoreTest : public test::LocalServiceTest
{
protected:
    // Rows share the id and pack below. An empty file makes a store render, which the store keys
    // by row id.
    Row rowWithPeaks (const juce::String& address, const juce::String& file = "Pack/One Shots/Kick 01.wav")
    {
        Row row;
        row.id = "kick-01";
        row.pack = "drum-forge";
        row.file = file;
        row.peaksURL = address;
        return row;
    }

    /** Requests the row's peaks and waits until they are stored or the request mark is dropped. */
    bool requestAndSettle (PeaksStore& store, const Row& row, int* arrivals = nullptr)
    {
        store.requestPeaks (row,
                            [arrivals]
                            {
                                if (arrivals != nullptr)
                                    ++*arrivals;
                            });
        // This mirrors the store's own key: an empty file path means the row id stands in, as the
        // store-render test shows.
        const auto path = row.file.isNotEmpty() ? row.file : row.id;
        const auto key = PeaksStore::keyFor (row.pack, path);
        // Either end counts as settled. Success leaves a waveform and any failure drops the mark,
        // so a failure never waits out the time-out. The caller checks which end was reached.
        return test::pumpUntil (
            [&] { return store.peaksFor (row.pack, path) != nullptr || ! store.wasRequested (key); });
    }
};
} // namespace

TEST (PeaksCleaning, valuesBecomeMagnitudesScaledToOne)
{
    struct Case
    {
        const char* body;
        std::vector<float> expected;
        double seconds;
    };

    // Magnitudes are divided by the largest one when it is above one. Non-numbers and values
    // outside float range become 0, and durationMs becomes seconds. In the second case 1e999 is
    // not finite and becomes 0, and the largest of 2 and 4 is 4, which gives 0.5 and 1. In the
    // fourth, 1.00005 stays unscaled, and 0.5 ms gives 0 seconds while 2 ms gives 0.002.
    const std::vector<Case> cases{
        {R"({"peaks":[0.25,0.5,1],"durationMs":1500})", {0.25f, 0.5f, 1.0f}, 1.5},
        {R"({"peaks":[2.0,-4.0,1e999]})", {0.5f, 1.0f, 0.0f}, 0.0},
        {R"({"peaks":[16383,-32767,0],"durationMs":null})", {16383.0f / 32767.0f, 1.0f, 0.0f}, 0.0},
        {R"({"peaks":[-0.5,1.00005],"durationMs":0.5})", {0.5f, 1.00005f}, 0.0},
        {R"({"peaks":[1e39,0.5,"x"],"durationMs":2})", {0.0f, 0.5f, 0.0f}, 0.002},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.body);
        Waveform waveform;
        ASSERT_TRUE (parseWaveform (c.body, waveform));
        ASSERT_EQ (waveform.peaks.size(), c.expected.size());

        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ (waveform.peaks[i], c.expected[i]) << i;

        EXPECT_DOUBLE_EQ (waveform.seconds, c.seconds);
    }

    // These are refused: an empty body, a top-level array, an empty peaks array, peaks given as a
    // string, and JSON cut off mid-array.
    for (const auto* bad : {"", "[1,2]", R"({"peaks":[]})", R"({"peaks":"1,2"})", R"({"peaks":[0.5)"})
    {
        Waveform waveform;
        EXPECT_FALSE (parseWaveform (bad, waveform)) << bad;
    }

    // The whole query is replaced, so no signature reaches the log. An address without a query is
    // logged unchanged.
    EXPECT_EQ (peaksAddressForLog ("http://h/peaks/a.json?sig=secret&x=1"),
               "http://h/peaks/a.json?<redacted>");
    EXPECT_EQ (peaksAddressForLog ("http://h/peaks/a.json"), "http://h/peaks/a.json");
    // Only the pack is lowercased; the member path keeps its case.
    EXPECT_EQ (PeaksStore::keyFor ("Drum-Forge", "Loops/A.wav"), "drum-forge/Loops/A.wav");
}

TEST_F (PeaksStoreTest, everyRowOfTheLocalServiceGetsDrawablePeaks)
{
    SamplesModel model (SamplesAccount{}, [] (const juce::String&) { return false; });
    model.refresh (true);
    // The guard outlasts the transport's own time-out, so a stalled answer shows as its failure line.
    ASSERT_TRUE (test::pumpUntil ([&] { return model.allSettled(); }, test::catalogueGuardMs)) << log.text();

    PeaksStore store;
    int rows = 0, scaled = 0;

    for (const auto& pack : model.packs())
    {
        for (const auto& row : model.rowsOf (pack.id))
        {
            // Rows without a peaks address are never requested, so they are not counted.
            if (row.peaksURL.isEmpty())
                continue;

            SCOPED_TRACE (row.peaksURL);
            ++rows;
            ASSERT_TRUE (requestAndSettle (store, row));
            const auto* waveform = store.peaksFor (row.pack, row.file.isNotEmpty() ? row.file : row.id);
            ASSERT_NE (waveform, nullptr);
            EXPECT_GT (waveform->seconds, 0.0);

            // The stored values are the served ones, divided by the largest when that is above one.
            const auto served = parseJsonGuarded (performHttp (HttpRequest (row.peaksURL)).body)["peaks"];
            // The address is fetched again directly, so the stored values can be compared with
            // what the service sends.
            ASSERT_EQ ((size_t) served.size(), waveform->peaks.size());
            double largest = 0.0;

            for (const auto& value : *served.getArray())
                largest = juce::jmax (largest, std::abs ((double) value));

            // The 1.0001 threshold matches the parse case that leaves 1.00005 unscaled. `scaled`
            // counts the rows whose largest value was above it.
            const auto divisor = largest > 1.0001 ? largest : 1.0;
            scaled += largest > 1.0001 ? 1 : 0;

            for (int i = 0; i < served.size(); ++i)
                EXPECT_NEAR (waveform->peaks[(size_t) i], std::abs ((double) served[i]) / divisor, 1e-6);
        }
    }

    EXPECT_GT (rows, 10);
    EXPECT_GT (scaled, 0) << "one pack publishes whole 16-bit values";
}

TEST_F (PeaksStoreTest, aFailedRequestIsForgottenAndASucceededOneIsNeverRepeated)
{
    const auto address = service.baseUrl() + "/peaks-test/kick.json";
    const auto row = rowWithPeaks (address + "?sig=abc");
    PeaksStore store;
    int arrivals = 0;

    // Each way a request can fail leaves no waveform, one log line without the query, and no mark.
    const std::vector<devservice::Fault> failures{
        devservice::Fault::statusWithJson (500, "server_error"),
        devservice::Fault::answer (200, ""),
        devservice::Fault::answer (200, "{\"peaks\":[0.1,"),
        devservice::Fault::nonJsonBody(),
    };

    for (const auto& fault : failures)
    {
        service.clearFaults();
        // Earlier faults are cleared first, so each pass fails for exactly one reason.
        service.injectFault ("/peaks-test/", fault, 0);
        ASSERT_TRUE (requestAndSettle (store, row, &arrivals));
        EXPECT_EQ (store.peaksFor ("drum-forge", row.file), nullptr);
        // The mark is gone after a failure, so the same row can be asked for again. The successful
        // request below depends on that.
        EXPECT_FALSE (store.wasRequested (PeaksStore::keyFor ("drum-forge", row.file)));
    }

    // The arrival callback runs only when peaks are stored.
    EXPECT_EQ (arrivals, 0);
    int peaksLines = 0;

    for (const auto& line : log.snapshot())
        peaksLines += line.startsWith ("[Peaks]") ? 1 : 0;

    // There is one log line per failure, and the logged address has its query redacted.
    EXPECT_EQ (peaksLines, (int) failures.size()) << log.text();
    EXPECT_TRUE (log.contains ("[Peaks] okunamadi: " + address + "?<redacted>")) << log.text();

    service.clearFaults();
    service.injectFault ("/peaks-test/", devservice::Fault::answer (200, R"({"peaks":[2.0,-4.0,1e999]})"), 0);
    ASSERT_TRUE (requestAndSettle (store, row, &arrivals));
    EXPECT_EQ (arrivals, 1);
    // The pack is looked up in another case. The key lowercases the pack, so the entry is still
    // found.
    const auto* waveform = store.peaksFor ("Drum-Forge", row.file);
    ASSERT_NE (waveform, nullptr);
    EXPECT_EQ (waveform->peaks, (std::vector<float>{0.5f, 1.0f, 0.0f}));
    // The body has no durationMs, so seconds stays 0.
    EXPECT_EQ (waveform->seconds, 0.0);

    // Asked again, it is not fetched again: the service would now answer something else.
    service.injectFault ("/peaks-test/", devservice::Fault::answer (200, R"({"peaks":[0.1]})"), 0);
    store.requestPeaks (row, [&arrivals] { ++arrivals; });
    // This gives a second fetch, if one had started, time to land. Both the arrival count and the
    // three stored values show that none did.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (arrivals, 1);
    EXPECT_EQ (store.peaksFor ("drum-forge", row.file)->peaks.size(), 3u);
}

TEST_F (PeaksStoreTest, aRowWithoutAPeaksAddressIsSkippedAndAStoreRenderIsKeyedByItsId)
{
    PeaksStore store;
    auto row = rowWithPeaks ({});
    // With no peaks address nothing is requested and no mark is set.
    store.requestPeaks (row, {});
    EXPECT_FALSE (store.wasRequested (PeaksStore::keyFor ("drum-forge", row.file)));

    // A store render has no member path: its row id is the key.
    service.injectFault ("/peaks-test/",
                         devservice::Fault::answer (200, R"({"peaks":[0.3],"durationMs":900})"), 0);
    row = rowWithPeaks (service.baseUrl() + "/peaks-test/render.json", {});
    ASSERT_TRUE (requestAndSettle (store, row));
    ASSERT_NE (store.peaksFor ("drum-forge", "kick-01"), nullptr);
    // A duration of 900 ms becomes 0.9 s.
    EXPECT_DOUBLE_EQ (store.peaksFor ("drum-forge", "kick-01")->seconds, 0.9);
}

TEST_F (PeaksStoreTest, aStoreGoneBeforeItsAnswerDropsIt)
{
    // The answer is held back 300 ms before its headers, so the store below is destroyed while its
    // request is still pending.
    service.injectFault ("/peaks-test/", devservice::Fault::delayBeforeHeaders (300), 0);
    bool arrived = false;
    {
        PeaksStore store;
        store.requestPeaks (rowWithPeaks (service.baseUrl() + "/peaks-test/slow.json"),
                            [&] { arrived = true; });
    }
    // The loop runs after the store is gone, and the callback must not fire for it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_FALSE (arrived);
}
} // namespace hub::samples
