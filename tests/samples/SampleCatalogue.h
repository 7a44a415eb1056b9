#pragma once

#include "samples/SamplesModel.h"
#include "support/LocalService.h"

namespace hub::samples::test
{
/** One row of a catalogue a test serves, as the store would publish it (empty texts are left out). */
struct RowSpec
{
    juce::String id;
    juce::String title;
    int bpm; ///< -1: no "bpm"
    juce::String key;
    juce::String form;
    juce::String category;
    juce::String browseCategory;
    juce::String tags; ///< comma-separated
    juce::String format;
    juce::String file;
    juce::String previewURL;
    juce::int64 durationMs = 0;
};

struct PackSpec
{
    juce::String id;
    juce::String releasedAt;
    std::vector<RowSpec> rows;
};

/** The directory answer of a catalogue whose rows are all embedded in it. */
inline juce::String directoryJson (const std::vector<PackSpec>& packs)
{
    juce::Array<juce::var> packArray;

    for (const auto& pack : packs)
    {
        auto* p = new juce::DynamicObject();
        p->setProperty ("id", pack.id);
        p->setProperty ("name", pack.id.toUpperCase());
        p->setProperty ("releasedAt", pack.releasedAt);
        p->setProperty ("downloadEndpoint", "/api/downloadPack?product=" + pack.id);
        juce::Array<juce::var> rows;

        for (const auto& row : pack.rows)
        {
            auto* r = new juce::DynamicObject();

            const auto setText = [r] (const char* key, const juce::String& value)
            {
                if (value.isNotEmpty())
                    r->setProperty (key, value);
            };

            setText ("id", row.id);
            setText ("title", row.title);
            setText ("key", row.key);
            setText ("form", row.form);
            setText ("category", row.category);
            setText ("browseCategory", row.browseCategory);
            setText ("format", row.format);
            setText ("file", row.file);
            setText ("previewURL", row.previewURL);

            if (row.bpm >= 0)
                r->setProperty ("bpm", row.bpm);

            if (row.durationMs > 0)
                r->setProperty ("durationMs", row.durationMs);

            r->setProperty ("tags", juce::StringArray::fromTokens (row.tags, ",", ""));
            rows.add (juce::var (r));
        }

        p->setProperty ("samples", rows);
        packArray.add (juce::var (p));
    }

    auto* data = new juce::DynamicObject();
    data->setProperty ("packs", packArray);
    auto* envelope = new juce::DynamicObject();
    envelope->setProperty ("ok", true);
    envelope->setProperty ("data", juce::var (data));
    return juce::JSON::toString (juce::var (envelope), true);
}

/** A test over a catalogue of its own, served by the local service: the directory carries every row, and
    the packs' own lists are refused, so the rows stay exactly as written. */
class CatalogueTest : public hub::test::LocalServiceTest
{
protected:
    void serve (const std::vector<PackSpec>& packs)
    {
        service.clearFaults();
        service.injectFault ("/api/packDirectory", devservice::Fault::answer (200, directoryJson (packs)), 0);
        service.injectFault ("/api/packSamples", devservice::Fault::statusWithJson (404, "unknown_pack"), 0);

        if (model == nullptr)
            model =
                std::make_unique<SamplesModel> (SamplesAccount{}, [] (const juce::String&) { return false; });

        model->refresh (true);
        ASSERT_TRUE (hub::test::pumpUntil ([this] { return model->allSettled(); }));
    }

    void TearDown() override
    {
        // Lists a view asked for may still be on their way; they finish against this test's service.
        if (model != nullptr)
        {
            EXPECT_TRUE (hub::test::pumpUntil (
                [this] { return ! model->isRefreshing() && model->pendingCount() == 0; }));
        }

        hub::test::LocalServiceTest::TearDown();
    }

    std::unique_ptr<SamplesModel> model;
};

inline juce::StringArray idsOf (const std::vector<const Row*>& rows)
{
    juce::StringArray ids;

    for (const auto* row : rows)
        ids.add (row->id);

    return ids;
}
} // namespace hub::samples::test
