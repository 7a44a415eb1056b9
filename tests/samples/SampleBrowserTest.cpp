/*
 * Checks how SampleBrowser turns a served catalogue into rows. It covers which files become
 * candidates, how tabs, packs, sources and filters narrow them, how each sort key orders them
 * (including the seeded popular shuffle), how release dates are validated, how sort choices
 * persist per scope in the prefs, and what the chips and panels show. The fixture builds one
 * browser over the base fixture's model and the favourites store, and counts every onChanged call.
 * Table-driven cases share that browser, so each case first resets it with switchTab, clearFilters
 * or openPack; otherwise choices from earlier cases would pile up.
 */
#include "samples/SampleBrowser.h"

#include "core/HubConfig.h"
#include "core/HubPrefs.h"
#include "samples/SampleCatalogue.h"

namespace hub::samples
{
namespace
{
using test::idsOf;
using test::PackSpec;

// clang-format off
const std::vector<PackSpec> shelf = {
    {"drums", "2025-01-01T00:00:00Z", {
        // id    title              bpm  key      form        category  browse         tags               format  file                         preview            ms
        {"d1", "Kick Hard",         -1,  "",      "one_shot", "Kicks",  "Drums",       "Kicks",           "WAV",  "Drums/Kick Hard.wav",       "http://h/d1.ogg", 1000},
        {"d2", "Drum Loop 120",     120, "Am",    "loop",     "Loops",  "Drums",       " Groove ,Loops",  "WAV",  "Drums/Drum Loop 120.wav",   "",                8000},
        {"d3", "Snare Roll",        -1,  "",      "",         "Snares", "Drums",       "Snares",          "WAV",  "Drums/Snare Roll.wav",      "",                2000},
        {"d4", "Perc Loop 128",     128, "A",     "loop",     "Perc",   "Drums",       "Percussion",      "FLAC", "Drums/Perc Loop 128.flac",  "",                8000},
        {"d5", "Demo Mix",          100, "Am",    "loop",     "Demo",   "Drums",       "Demo",            "OGG",  "",                          "http://h/d5.ogg", 9000},
        {"d6", "Tom Fill 140",      -1,  "Am7",   "",         "Toms",   "Drums",       "Toms",            "WAV",  "Drums/Tom Fill 140.wav",    "",                3000},
    }},
    {"keys", "2025-06-01T00:00:00Z", {
        {"k1", "Keys Loop 90",      90,  "C#min", "loop",     "Keys",   "Instruments", "Keys",            "AIFF", "Keys/Keys Loop 90.aif",     "",                4000},
        {"k2", "Pad Dark",          -1,  "Dbmaj", "one_shot", "Pads",   "Instruments", "kick",            "",     "Keys/Pad Dark.wav",         "",                6000},
        {"k3", "Bass kick Amin",    100, "Amin",  "loop",     "Bass",   "Bass & 808",  "Bass",            "AIFF", "Keys/Bass kick Amin.aif",   "",                5000},
    }},
};

// A small catalogue whose popular order was worked out by hand from the shuffle's definition.
const std::vector<PackSpec> quartet = {
    {"Alpha", "2025-03-01T09:00:00Z", {
        {"a1", "A one",   -1, "", "loop",     "", "", "", "WAV", "Alpha/a1.wav", ""},
        {"a2", "A two",   -1, "", "one_shot", "", "", "", "WAV", "Alpha/a2.wav", ""},
        {"a3", "A three", -1, "", "loop",     "", "", "", "WAV", "Alpha/a3.wav", ""},
        {"a4", "A four",  -1, "", "",         "", "", "", "WAV", "Alpha/a4.wav", ""},
    }},
    // Not a leap year: the pack counts as undated.
    {"bravo", "2026-02-29T09:00:00Z", {
        {"b1", "B one", -1, "", "loop",     "", "", "", "WAV", "bravo/b1.wav", ""},
        {"b2", "B two", -1, "", "one_shot", "", "", "", "WAV", "bravo/b2.wav", ""},
    }},
    {"charlie", "2024-02-29", {
        {"c1", "C one",   -1, "", "one_shot", "", "", "", "WAV", "charlie/c1.wav", ""},
        {"c2", "C two",   -1, "", "",         "", "", "", "WAV", "charlie/c2.wav", ""},
        {"c3", "C three", -1, "", "",         "", "", "", "WAV", "charlie/c3.wav", ""},
    }},
    {"delta", "2025-03-01", {
        {"d1", "D one", -1, "", "loop", "", "", "", "WAV", "delta/d1.wav", ""},
    }},
};
// clang-format on

juce::StringArray sorted (juce::StringArray ids)
{
    // Passing false makes the sort case-sensitive. Filter tests compare the result as a set,
    // independent of whatever order the browser produced.
    ids.sort (false);
    return ids;
}

class SampleBrowserTest : public test::CatalogueTest
{
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, because the favourites file is placed inside the
        // support folder it provides.
        test::CatalogueTest::SetUp();
        favourites = std::make_unique<Favourites> (support.supportFolder().getChildFile ("favourites.json"));
    }

    SampleBrowser& makeBrowser (const std::vector<PackSpec>& packs)
    {
        // The packs are served before the browser is constructed over the model.
        serve (packs);
        // The predicate captures this rather than a copy of onThisPc, so a test can fill onThisPc
        // after the browser exists and filtering still sees it.
        browser = std::make_unique<SampleBrowser> (
            *model, *favourites, [this] (const Row& row) { return onThisPc.contains (row.id); });
        // Counts change notifications; a later test uses it to check that state changes actually
        // fired.
        browser->onChanged = [this] { ++rebuilds; };
        return *browser;
    }

    // Sorted so that filter expectations do not depend on the active sort.
    juce::StringArray visibleIds() const { return sorted (idsOf (browser->visibleRows())); }

    std::unique_ptr<Favourites> favourites;
    std::unique_ptr<SampleBrowser> browser;
    juce::StringArray onThisPc;
    int rebuilds = 0;
};
} // namespace

TEST_F (SampleBrowserTest, candidatesAreTheArchiveFilesInDirectoryOrder)
{
    auto& b = makeBrowser (shelf);
    // d5 is missing because it has only a preview and no archive file. The remaining rows keep
    // pack-then-directory order rather than a sorted one.
    EXPECT_EQ (idsOf (b.candidateRows()),
               juce::StringArray ({"d1", "d2", "d3", "d4", "d6", "k1", "k2", "k3"}));

    // The pack name is matched case-insensitively, and the state stores the pack's own id. Opening
    // it also switches to the packs tab.
    b.openPack ("DRUMS");
    EXPECT_EQ (b.state().openPack, "drums");
    EXPECT_EQ (b.state().tab, browse::PACKS);
    EXPECT_EQ (idsOf (b.candidateRows()), juce::StringArray ({"d1", "d2", "d3", "d4", "d6"}));
    // Inside a pack, unsorted visible rows come out in index order, matching the candidates.
    EXPECT_EQ (idsOf (b.visibleRows()), juce::StringArray ({"d1", "d2", "d3", "d4", "d6"}));
}

TEST_F (SampleBrowserTest, everyFilterWithoutAPack)
{
    auto& b = makeBrowser (shelf);
    // toggle takes the row id and its pack id and returns true here. These two hearts feed the
    // favourites-tab case.
    ASSERT_TRUE (favourites->toggle ("d2", "drums"));
    ASSERT_TRUE (favourites->toggle ("k2", "keys"));

    const struct
    {
        const char* what;
        std::function<void()> choose;
        juce::StringArray expected;
    } cases[] = {
        {"nothing", [] {}, {"d1", "d2", "d3", "d4", "d6", "k1", "k2", "k3"}},
        // Rows whose type is unknown pass every type filter.
        {"loops", [&] { b.chooseRailChip ("type", "LOOP"); }, {"d2", "d3", "d4", "d6", "k1", "k3"}},
        {"one-shots", [&] { b.chooseRailChip ("type", "ONE SHOT"); }, {"d1", "d3", "d6", "k2"}},
        {"tempo 120-139", [&] { b.chooseRailChip ("bpm", "120-139"); }, {"d2", "d4"}},
        // "Tom Fill 140" names a tempo in its title only.
        {"tempo 140-159", [&] { b.chooseRailChip ("bpm", "140-159"); }, {}},
        {"minor", [&] { b.chooseRailChip ("key", "MINOR"); }, {"d2", "k1", "k3"}},
        {"major", [&] { b.chooseRailChip ("key", "MAJOR"); }, {"d4", "k2"}},
        {"root A", [&] { b.chooseRailChip ("key", "A"); }, {"d2", "d4", "d6", "k3"}},
        {"root A minor",
         [&]
         {
             // Chips in the key rail combine by intersection. Root A gives d2, d4, d6 and k3,
             // minor gives d2, k1 and k3, and together only d2 and k3 remain.
             b.chooseRailChip ("key", "A");
             b.chooseRailChip ("key", "MINOR");
         },
         {"d2", "k3"}},
        {"root C#", [&] { b.toggleKeyRoot ("C#"); }, {"k1", "k2"}},
        // Titles only: k2 mentions kick in a tag.
        {"search", [&] { b.setSearch ("  KICK "); }, {"d1", "k3"}},
        // Rows without a format pass.
        {"format", [&] { b.chooseFormat ("wav"); }, {"d1", "d2", "d3", "d6", "k2"}},
        {"browse category", [&] { b.chooseCategory (4); }, {"k1", "k2"}},
        {"favourites tab", [&] { b.switchTab (browse::FAVORITES); }, {"d2", "k2"}},
        {"two filters and a search",
         [&]
         {
             // Loop gives d2, d3, d4, d6, k1 and k3. Adding minor leaves d2, k1 and k3. The title
             // search for "loop" then drops k3, whose title has no "loop", leaving d2 and k1.
             b.chooseRailChip ("type", "LOOP");
             b.chooseRailChip ("key", "MINOR");
             b.setSearch ("loop");
         },
         {"d2", "k1"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The tab is reset as well as the filters because the favourites case leaves the browser
        // on the favourites tab.
        b.switchTab (browse::SOUNDS);
        b.clearFilters();
        c.choose();
        EXPECT_EQ (visibleIds(), c.expected);
    }

    b.switchTab (browse::FAVORITES);
    // The candidate count follows the tab: two hearted rows in favourites against eight archive
    // files in sounds.
    EXPECT_EQ (b.candidateCount(), 2);
    b.switchTab (browse::SOUNDS);
    EXPECT_EQ (b.candidateCount(), 8);
}

TEST_F (SampleBrowserTest, everyFilterInAPack)
{
    auto& b = makeBrowser (shelf);
    ASSERT_TRUE (favourites->toggle ("d2", "drums"));
    // Assigned after makeBrowser; the capturing predicate reads it only when filtering.
    onThisPc = {"d3"};

    const struct
    {
        const char* what;
        std::function<void()> choose;
        juce::StringArray expected;
    } cases[] = {
        {"previews", [&] { b.chooseSource (browse::PREVIEWS); }, {"d1"}},
        {"pack files", [&] { b.chooseSource (browse::PACK_FILES); }, {"d1", "d2", "d3", "d4", "d6"}},
        {"on this pc", [&] { b.chooseSource (browse::ON_THIS_PC); }, {"d3"}},
        {"favourites", [&] { b.chooseSource (browse::FAVORITES_SOURCE); }, {"d2"}},
        {"tag", [&] { b.chooseTag ("groove"); }, {"d2"}},
        {"tag again clears it",
         [&]
         {
             // Choosing the same tag twice toggles it off, so the whole pack shows again.
             b.chooseTag ("groove");
             b.chooseTag ("groove");
         },
         {"d1", "d2", "d3", "d4", "d6"}},
        {"category", [&] { b.toggleCategory ("loops"); }, {"d2"}},
        {"two categories",
         [&]
         {
             // Category names match regardless of case, and two categories give the union of their
             // rows (Loops gives d2, Toms gives d6).
             b.toggleCategory ("Loops");
             b.toggleCategory ("TOMS");
         },
         {"d2", "d6"}},
        {"source clears categories",
         [&]
         {
             // Choosing any source drops the toggled categories, so the Loops choice no longer
             // narrows the list.
             b.toggleCategory ("Loops");
             b.chooseSource (browse::ALL);
         },
         {"d1", "d2", "d3", "d4", "d6"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Reopening the pack clears the previous case's source, tag and categories. It keeps only
        // the format, which these cases never set.
        b.openPack ("drums");
        c.choose();
        EXPECT_EQ (visibleIds(), c.expected);
    }

    b.openPack ("drums");
    b.toggleCategory ("Loops");
    // With false, the category toggle does not narrow the result: Loops is on, yet all five drum
    // files come back.
    EXPECT_EQ (sorted (idsOf (b.visibleRows (false))), juce::StringArray ({"d1", "d2", "d3", "d4", "d6"}));
}

TEST_F (SampleBrowserTest, sortsWithTieBreaksAndDirection)
{
    auto& b = makeBrowser (shelf);
    b.openPack ("drums");

    const struct
    {
        browse::SortKey key;
        juce::StringArray ascending, descending;
    } cases[] = {
        {browse::SortKey::index, {"d1", "d2", "d3", "d4", "d6"}, {"d6", "d4", "d3", "d2", "d1"}},
        {browse::SortKey::name, {"d2", "d1", "d4", "d3", "d6"}, {"d6", "d3", "d4", "d1", "d2"}},
        // Without a tempo last when ascending, and so first when descending.
        {browse::SortKey::bpm, {"d2", "d4", "d1", "d3", "d6"}, {"d6", "d3", "d1", "d4", "d2"}},
        {browse::SortKey::key, {"d4", "d2", "d6", "d1", "d3"}, {"d3", "d1", "d6", "d2", "d4"}},
        {browse::SortKey::length, {"d1", "d3", "d6", "d2", "d4"}, {"d4", "d2", "d6", "d3", "d1"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.key);
        // Reopening the pack resets the sort to index ascending, so each case starts from the same
        // direction.
        b.openPack ("drums");

        // Choosing a new key sorts ascending and choosing the same key again flips it. Index is
        // skipped here because the pack is already sorted by it, and choosing it would flip to
        // descending.
        if (c.key != browse::SortKey::index)
            b.setSort (c.key);

        ASSERT_TRUE (b.state().ascending);
        // Ties and missing values keep index order: by length, d2 and d4 both last 8000 ms and
        // stay d2 before d4. By key, keyless d1 and d3 come last.
        EXPECT_EQ (idsOf (b.visibleRows()), c.ascending);
        b.setSort (c.key);
        ASSERT_FALSE (b.state().ascending);
        // Each descending list is the exact reverse of the ascending one, tie order included.
        EXPECT_EQ (idsOf (b.visibleRows()), c.descending);
    }
}

TEST_F (SampleBrowserTest, popularOrderIsPinned)
{
    // These pin the hash and mixer outputs that seed the popular shuffle, so the order cannot
    // change without this test failing.
    EXPECT_EQ (SampleBrowser::fnv1a64 (""), 0xcbf29ce484222325ULL);
    EXPECT_EQ (SampleBrowser::fnv1a64 ("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ (SampleBrowser::splitMix64 (0), 0xe220a8397b1dcdafULL);

    auto& b = makeBrowser (quartet);
    // No sort is stored, so the sounds tab falls back to popular.
    b.switchTab (browse::SOUNDS);
    ASSERT_EQ (b.state().sortKey, browse::SortKey::popular);

    // Seed text "alpha:2025-03-01|bravo:-|charlie:2024-02-29|delta:2025-03-01"; packs dealt alpha, bravo
    // (undated, last by date), delta, charlie; loops lead inside a pack.
    const juce::StringArray expected{"a1", "b1", "d1", "c2", "a3", "b2", "c3", "a2", "c1", "a4"};
    EXPECT_EQ (idsOf (b.visibleRows()), expected);
    // Applying popularOrder to the unfiltered candidates gives the same list as the visible rows.
    EXPECT_EQ (idsOf (b.popularOrder (b.candidateRows())), expected);

    // Direction has no effect on popular, and choosing it again does nothing.
    b.setSort (browse::SortKey::popular);
    EXPECT_TRUE (b.state().ascending);
    EXPECT_EQ (idsOf (b.visibleRows()), expected);

    // Filtering keeps each pack's sequence and deals again.
    b.chooseRailChip ("type", "ONE SHOT");
    EXPECT_EQ (idsOf (b.visibleRows()), juce::StringArray ({"a2", "b2", "c2", "a4", "c3", "c1"}));
}

TEST_F (SampleBrowserTest, popularOrderIsStableAndMixesPacks)
{
    // Three packs of unequal size.
    std::vector<PackSpec> packs;

    // Three packs of nine, four and two rows; the last has no release date.
    for (const auto& [id, count, date] :
         {std::make_tuple ("p-big", 9, "2025-01-01"), std::make_tuple ("p-mid", 4, "2025-05-01"),
          std::make_tuple ("p-one", 2, "")})
    {
        PackSpec pack{id, date, {}};

        for (int i = 0; i < count; ++i)
        {
            const auto rowId = juce::String (id) + "-" + juce::String (i);
            // Even-numbered rows get a file name containing Loop and odd ones do not, so each pack
            // mixes both.
            const auto file =
                juce::String (id) + "/" + juce::String (i) + (i % 2 == 0 ? " Loop.wav" : ".wav");
            pack.rows.push_back ({rowId, rowId, -1, "", "", "", "", "", "WAV", file, ""});
        }

        packs.push_back (pack);
    }

    auto& b = makeBrowser (packs);
    const auto first = idsOf (b.visibleRows());
    // All 9 + 4 + 2 rows are visible.
    ASSERT_EQ (first.size(), 15);

    // While another pack still has rows, no two rows of one pack stand side by side.
    const auto rows = b.visibleRows();
    // A run of one pack is allowed only once every later row belongs to that same pack, that is,
    // once the other packs are used up.
    for (size_t i = 1; i < rows.size(); ++i)
    {
        const auto othersLeft = std::any_of (rows.begin() + (long) i, rows.end(),
                                             [&] (const Row* r) { return r->pack != rows[i - 1]->pack; });

        if (othersLeft)
        {
            EXPECT_NE (rows[i]->pack, rows[i - 1]->pack) << i;
        }
    }

    // The same catalogue gives the same order to a fresh browser (as after a restart).
    SampleBrowser again (*model, *favourites);
    // A separately built browser over the same model deals the same order, so the seed comes from
    // the catalogue and not from the instance.
    EXPECT_EQ (idsOf (again.visibleRows()), first);

    // A new pack changes the seed, and with it the order of the rows already there.
    packs.push_back (
        {"p-new", "2026-01-01", {{"n1", "N one", -1, "", "", "", "", "", "WAV", "p-new/n1.wav", ""}}});
    // Serving again updates the model under the existing browser. Removing n1 then shows that the
    // old rows were reshuffled, not just extended.
    serve (packs);
    auto withNew = idsOf (b.visibleRows());
    withNew.removeString ("n1");
    EXPECT_NE (withNew, first);
}

TEST_F (SampleBrowserTest, releaseDates)
{
    const struct
    {
        const char* text;
        const char* date;
    } cases[] = {
        {"2024-02-29T10:00:00Z", "2024-02-29"},
        {"2023-02-29", ""},
        {"1900-02-29", ""},
        {"2000-02-29", "2000-02-29"},
        {"2025-04-31", ""},
        {"2025-13-01", ""},
        {"2025-1-01", ""},
        {"2025-00-10", ""},
        {"2025-12-31", "2025-12-31"},
        {"", ""},
        {"abcd-ef-gh", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Only a calendar-valid date with a two-digit month and day is kept; any time suffix is
        // cut off. Century years are leap years only when divisible by 400, and months past 12,
        // month zero or days past the month's length all give an empty string.
        EXPECT_EQ (SampleBrowser::validReleaseDate (c.text), c.date);
    }
}

TEST_F (SampleBrowserTest, storedSortPerScope)
{
    // Wrapping the object in a var hands it to JUCE's reference counting. Each property maps a
    // scope to "key|direction".
    auto* stored = new juce::DynamicObject();
    stored->setProperty ("sounds", "bpm|desc");
    stored->setProperty ("favorites", "name|asc");
    stored->setProperty ("sounds:Drums", "loudness|desc");
    ASSERT_TRUE (HubPrefs::writePref (browse::sortPreferenceKey, juce::var (stored)));

    auto& b = makeBrowser (shelf);
    // Before any tab is chosen the scope is empty and the sort is popular.
    EXPECT_EQ (b.sortScope(), "");
    EXPECT_EQ (b.state().sortKey, browse::SortKey::popular);

    b.switchTab (browse::SOUNDS);
    EXPECT_EQ (b.sortScope(), "sounds");
    EXPECT_EQ (b.state().sortKey, browse::SortKey::bpm);
    EXPECT_FALSE (b.state().ascending);

    b.switchTab (browse::FAVORITES);
    EXPECT_EQ (b.state().sortKey, browse::SortKey::name);
    EXPECT_TRUE (b.state().ascending);

    // An unknown key word falls back to popular ascending.
    b.chooseCategory (1);
    EXPECT_EQ (b.sortScope(), "sounds:Drums");
    EXPECT_EQ (b.state().sortKey, browse::SortKey::popular);
    EXPECT_TRUE (b.state().ascending);

    // A pack always opens by index, ascending, and its choices are not stored.
    b.openPack ("drums");
    EXPECT_EQ (b.state().sortKey, browse::SortKey::index);
    EXPECT_TRUE (b.state().ascending);
    // A sort chosen inside a pack leaves the stored entry for the surrounding scope unchanged.
    b.setSort (browse::SortKey::length);
    EXPECT_EQ (HubPrefs::readPref (browse::sortPreferenceKey).getProperty ("sounds:Drums", {}),
               "loudness|desc");

    // Choosing in a scope stores it there and keeps the other scopes.
    b.chooseCategory (1);
    // The scope's current sort is the popular fallback, so the first call picks key ascending and
    // the second flips it to descending; that pair is what gets stored.
    b.setSort (browse::SortKey::key);
    b.setSort (browse::SortKey::key);
    const auto after = HubPrefs::readPref (browse::sortPreferenceKey);
    EXPECT_EQ (after.getProperty ("sounds:Drums", {}), "key|desc");
    EXPECT_EQ (after.getProperty ("sounds", {}), "bpm|desc");
    EXPECT_EQ (after.getProperty ("favorites", {}), "name|asc");
    // The prefs file is written with CRLF line endings.
    EXPECT_TRUE (HubConfig::prefsFile().loadFileAsString().contains ("\r\n"));

    b.switchTab (browse::SOUNDS);
    // Coming back to the scope reloads the key descending choice stored above.
    b.chooseCategory (1);
    EXPECT_EQ (b.state().sortKey, browse::SortKey::key);
    EXPECT_FALSE (b.state().ascending);

    // A stored value of the wrong shape is the default.
    ASSERT_TRUE (HubPrefs::writePref (browse::sortPreferenceKey, juce::var ("name|desc")));
    b.switchTab (browse::SOUNDS);
    EXPECT_EQ (b.state().sortKey, browse::SortKey::popular);
    b.setSort (browse::SortKey::name);
    EXPECT_EQ (HubPrefs::readPref (browse::sortPreferenceKey).getProperty ("sounds", {}), "name|asc");
}

TEST_F (SampleBrowserTest, offersChipsAndPanels)
{
    auto& b = makeBrowser (shelf);

    // Candidate tempos are 90, 100, 120 and 128, so only two buckets are offered. d5's 100 BPM
    // does not count because d5 is not a candidate.
    EXPECT_EQ (b.bpmBuckets(), juce::StringArray ({"90-119", "120-139"}));
    // Dbmaj on k2 is read as the same root as C#min on k1, so only two roots are offered.
    EXPECT_EQ (b.availableKeyRoots(), juce::StringArray ({"C#", "A"}));
    // k2 has no format and d5 is not a candidate, so neither adds to the list.
    EXPECT_EQ (b.availableFormats(), juce::StringArray ({"AIFF", "FLAC", "WAV"}));
    EXPECT_EQ (b.tempoSpan(), std::make_pair (90, 128));

    const auto dot = juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    const struct
    {
        const char* what;
        std::function<void()> choose;
        const char *bpm, *key, *type, *category;
    } cases[] = {
        {"nothing", [] {}, "BPM ANY", "KEY ANY", "TYPE ANY", "CATEGORY ANY"},
        {"bucket", [&] { b.chooseRailChip ("bpm", "120-139"); }, "BPM 120-139", "KEY ANY", "TYPE ANY",
         "CATEGORY ANY"},
        {"exact", [&] { b.setExactTempo ("95x"); }, "BPM 95", "KEY ANY", "TYPE ANY", "CATEGORY ANY"},
        {"minor", [&] { b.toggleKeyMode (keyname::minor); }, "BPM ANY", "KEY MINOR", "TYPE ANY",
         "CATEGORY ANY"},
        {"two roots minor",
         [&]
         {
             // Rail chips accept roots no candidate has, unlike toggleKeyRoot further down.
             b.chooseRailChip ("key", "F#");
             b.chooseRailChip ("key", "C");
             b.chooseRailChip ("key", "MINOR");
         },
         "BPM ANY", nullptr, "TYPE ANY", "CATEGORY ANY"},
        {"three roots",
         [&]
         {
             for (const auto* root : {"C", "D", "E"})
                 b.chooseRailChip ("key", root);
         },
         "BPM ANY", "KEY 3 KEYS", "TYPE ANY", "CATEGORY ANY"},
        {"loops", [&] { b.chooseTypeWord ("LOOP"); }, "BPM ANY", "KEY ANY", "TYPE LOOPS", "CATEGORY ANY"},
        {"one-shots", [&] { b.chooseRailChip ("type", "ONE SHOT"); }, "BPM ANY", "KEY ANY", "TYPE ONE-SHOTS",
         "CATEGORY ANY"},
        {"short category", [&] { b.toggleCategory ("Loops"); }, "BPM ANY", "KEY ANY", "TYPE ANY",
         "CATEGORY LOOPS"},
        {"long category", [&] { b.toggleCategory ("Percussion"); }, "BPM ANY", "KEY ANY", "TYPE ANY",
         "CATEGORY 1"},
        {"two categories",
         [&]
         {
             b.toggleCategory ("Loops");
             b.toggleCategory ("Kicks");
         },
         "BPM ANY", "KEY ANY", "TYPE ANY", "CATEGORY 2"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case starts from cleared filters so that chip texts reflect that case alone.
        b.clearFilters();
        c.choose();
        EXPECT_EQ (b.bpmChipText(), c.bpm);
        // With roots chosen as F# then C, the expected text lists Cm before F#m, joined by the
        // separator built above.
        EXPECT_EQ (b.keyChipText(), c.key != nullptr ? juce::String (c.key) : "KEY Cm" + dot + "F#m");
        EXPECT_EQ (b.typeChipText(), c.type);
        EXPECT_EQ (b.categoryChipText(), c.category);
    }

    // The tempo panel's range, clamped to the candidates' span and put in order.
    const struct
    {
        const char *min, *max;
        int bpmMin, bpmMax;
    } ranges[] = {
        {"", "", 0, 0},      {"100", "", 100, 128}, {"1000x", "95", 95, 100},
        {"50", "", 90, 128}, {"", "999", 90, 128},
    };

    // Empty fields take the span's ends, and values are clamped to the candidates' 90 to 128 span:
    // 50 becomes 90 and 999 becomes 128. Empty on both sides clears the range to zero.
    for (const auto& r : ranges)
    {
        SCOPED_TRACE (juce::String (r.min) + " / " + r.max);
        b.setTempoRange (r.min, r.max);
        EXPECT_EQ (b.state().bpmMin, r.bpmMin);
        EXPECT_EQ (b.state().bpmMax, r.bpmMax);
    }

    b.setTempoRange ("100", "110");
    EXPECT_FALSE (b.tempoPanelStartsExact());
    // Dragging to 0.0 moves the minimum to the span's bottom while keeping the maximum of 110.
    // Dragging to 1.0 then raises the maximum to the span's top, 128.
    b.dragTempo (0.0);
    EXPECT_EQ (std::make_pair (b.state().bpmMin, b.state().bpmMax), std::make_pair (90, 110));
    b.dragTempo (1.0);
    EXPECT_EQ (std::make_pair (b.state().bpmMin, b.state().bpmMax), std::make_pair (90, 128));
    b.setExactTempo ("120");
    EXPECT_TRUE (b.tempoPanelStartsExact());
    // Clearing the tempo panel drops the exact tempo as well, leaving bpmMin at zero.
    b.clearPanel (browse::tempoPanel);
    EXPECT_EQ (b.state().bpmMin, 0);

    // Only roots some candidate has can be clicked in the key panel.
    b.toggleKeyRoot ("G");
    EXPECT_TRUE (b.state().keyRoots.isEmpty());
    b.setFlatKeys (true);
    // With flat keys on, a sharp root is labelled by its flat spelling, while a natural such as E
    // keeps its name.
    EXPECT_EQ (b.keyLabel ("C#"), juce::String (juce::CharPointer_UTF8 ("D\xe2\x99\xad")));
    EXPECT_EQ (b.keyLabel ("E"), "E");

    b.openPack ("drums");
    const std::vector<std::pair<juce::String, int>> expected{
        {"Kicks", 1}, {"Loops", 1}, {"Perc", 1}, {"Snares", 1}, {"Toms", 1}};
    // Counts cover the open pack only and are listed by category name.
    EXPECT_EQ (b.categoryCounts(), expected);
}

TEST_F (SampleBrowserTest, stateChangesKeepWhatTheyShould)
{
    auto& b = makeBrowser (shelf);
    b.switchTab (browse::SOUNDS);
    b.chooseRailChip ("type", "LOOP");
    b.chooseRailChip ("bpm", "90-119");
    b.chooseFormat ("WAV");
    b.setSearch ("loop");
    EXPECT_TRUE (b.state().anyFilterActive());

    // A tab change clears the search and keeps type, tempo and format.
    b.switchTab (browse::FAVORITES);
    EXPECT_EQ (b.state().search, "");
    EXPECT_EQ (b.state().typeWord, "LOOP");
    EXPECT_EQ (b.state().bpmMin, 90);
    EXPECT_EQ (b.state().format, "WAV");

    // Opening a pack clears everything but the format, and asks for the pack's list.
    const auto before = service.requestCount ("/api/packSamples");
    b.openPack ("keys");
    EXPECT_EQ (b.state().typeWord, "");
    EXPECT_EQ (b.state().bpmMin, 0);
    EXPECT_EQ (b.state().format, "WAV");
    // Waits until the model has finished that pack's fetch before counting requests.
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return ! model->isPending ("keys"); }));
    EXPECT_EQ (service.requestCount ("/api/packSamples"), before + 1);

    // A category card closes the pack and keeps the search.
    b.setSearch ("pad");
    // The category card also leaves the pack and returns to the sounds tab.
    b.chooseCategory (4);
    EXPECT_EQ (b.state().openPack, "");
    EXPECT_EQ (b.state().tab, browse::SOUNDS);
    EXPECT_EQ (b.state().search, "pad");

    b.clearFilters();
    EXPECT_FALSE (b.state().anyFilterActive());
    // clearFilters leaves the browse category alone, and that category does not count as a filter.
    EXPECT_EQ (b.state().browseCategory, 4);
    // Every state change above raised onChanged, so more than eight rebuilds were counted.
    EXPECT_GT (rebuilds, 8);
}
} // namespace hub::samples

namespace hub::samples
{
TEST_F (SampleBrowserTest, browsesTheLocalServiceCatalogue)
{
    service.clearFaults();
    // A fresh model with an empty account and a predicate that always returns false, refreshed
    // from the local service with faults cleared.
    model = std::make_unique<SamplesModel> (SamplesAccount{}, [] (const juce::String&) { return false; });
    model->refresh();
    ASSERT_TRUE (hub::test::pumpUntil ([this] { return model->allSettled(); }));
    SampleBrowser b (*model, *favourites, [] (const Row&) { return false; });

    // Store renders never appear; every archive member does, packs mixed by the popular order.
    const auto rows = b.visibleRows();
    // Twenty-eight rows: the archive members of four packs, with store renders left out.
    ASSERT_EQ (rows.size(), 11u + 8u + 5u + 4u);

    for (size_t i = 1; i < rows.size(); ++i)
    {
        EXPECT_TRUE (rows[i]->isArchiveFile());
        const auto othersLeft = std::any_of (rows.begin() + (long) i, rows.end(),
                                             [&] (const Row* r) { return r->pack != rows[i - 1]->pack; });

        if (othersLeft)
        {
            EXPECT_NE (rows[i]->pack, rows[i - 1]->pack) << i;
        }
    }

    // The store's own index orders Velvet Keys; its Db roots read as C#.
    b.openPack ("velvet-keys-pack");
    // Opening the pack issues its fetch, so the test waits for it before reading rows in the
    // store's index order.
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return ! model->isPending ("velvet-keys-pack"); }));
    EXPECT_EQ (b.visibleRows().front()->title, "Keys Loop 85 Dbmaj");
    // Rows whose root is written as Db match the C# root.
    b.toggleKeyRoot ("C#");
    EXPECT_EQ (idsOf (b.visibleRows()), juce::StringArray ({"velvet-keys-pack-01", "velvet-keys-pack-07"}));

    // A heart shows in the favourites tab (a tab change keeps the key filter, so it is cleared first).
    ASSERT_TRUE (favourites->toggle ("drum-forge-03", "drum-forge"));
    b.switchTab (browse::FAVORITES);
    // The C# key filter survives the tab change, and the hearted row has no such root, so nothing
    // shows until the filters are cleared.
    EXPECT_TRUE (b.visibleRows().empty());
    b.clearFilters();
    EXPECT_EQ (idsOf (b.visibleRows()), juce::StringArray ({"drum-forge-03"}));
    EXPECT_EQ (b.candidateCount(), 1);
}
} // namespace hub::samples
