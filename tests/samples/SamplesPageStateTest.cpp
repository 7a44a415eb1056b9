/*
 * Exercises the samples page state and the page rules behind it: which rows, chips, rail items,
 * menus and stats show, and what keys, clicks, drags and menu picks do. The fixture serves the
 * fixed two-pack shelf and builds a page whose file, download, render and desktop hooks append
 * their arguments to string lists and keep their completions. A test acts on the page, then
 * finishes a pending load, download or render by calling the kept completion, and checks the
 * rebuilt view. makePage must run before the page is used. The SamplesPageRules tests call text
 * and geometry functions with fixed inputs.
 */
#include "samples/SamplesPageState.h"
#include "platform/PlatformTexts.h"

#include "samples/Player.h"
#include "samples/SampleCatalogue.h"
#include "samples/SyncPrefs.h"

#include <map>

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
        {"d2", "Drum Loop 120",     120, "Am",    "loop",     "Loops",  "Drums",       "Groove,Loops",    "WAV",  "Drums/Drum Loop 120.wav",   "",                8000},
        {"d3", "Snare Roll",        -1,  "",      "",         "Snares", "Drums",       "Snares,Groove",   "WAV",  "Drums/Snare Roll.wav",      "",                2000},
        {"d4", "Perc Loop 128",     128, "A",     "loop",     "Perc",   "Drums",       "Percussion",      "FLAC", "Drums/Perc Loop 128.flac",  "",                8000},
        {"d5", "Demo Mix",          100, "Am",    "loop",     "Demo",   "Drums",       "Demo",            "OGG",  "",                          "http://h/d5.ogg", 9000},
        {"d6", "Lead Patch",        -1,  "",      "",         "Presets","Drums",       "Groove",          "",     "Drums/Lead Patch.fxp",      "",                0},
    }},
    {"keys", "2025-06-01T00:00:00Z", {
        {"k1", "Keys Loop 90",      90,  "C#min", "loop",     "Keys",   "Instruments", "Keys",            "AIFF", "Keys/Keys Loop 90.aif",     "",                4000},
        {"k2", "Pad Dark",          -1,  "Dbmaj", "one_shot", "Pads",   "Instruments", "Pads",            "",     "Keys/Pad Dark.wav",         "",                6000},
    }},
};
// clang-format on

/** An output that pulls nothing: the page's rules never need sound. It prepares the source as a device
    would, so that a loaded sample has a length and a position. */
class SilentOutput final : public PlayerOutput
{
public:
    // Prepares the source with a 512-sample block at 44.1 kHz so a loaded sample reports a length
    // and a position; the click tests expect playback to start after this returns its empty text.
    juce::String open (juce::AudioSource& source) override
    {
        source.prepareToPlay (512, 44100.0);
        return {};
    }

    void close() override {}
};

/** Writes a second of silence as a WAV file. */
juce::File writeSilence (const juce::File& file)
{
    // One channel of 44100 frames at 44100 Hz, so the file lasts one second and a progress of 0.75
    // lands three quarters in.
    juce::AudioBuffer<float> buffer (1, 44100);
    buffer.clear();
    file.getParentDirectory().createDirectory();
    // A juce::FileOutputStream opened on an existing file writes after its end, so a file left
    // from an earlier run is deleted rather than grown.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // On success the writer takes the stream; the writer is destroyed when the function returns,
    // which completes the file before a caller hands it to the player.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

// Each hook the page is given records what it was asked into one of the string lists below and
// keeps its completion, so a test can see which requests were made and decide when, and with what
// file, each one finishes.
class SamplesPageStateTest : public test::CatalogueTest
{
protected:
    void SetUp() override
    {
        // The base fixture's SetUp runs before anything here uses its support folder.
        test::CatalogueTest::SetUp();
        favourites = std::make_unique<Favourites> (support.supportFolder().getChildFile ("favourites.json"));
        // The player's fetch loads nothing: it records the row id in listened and keeps the
        // completion in pendingListen, so the player stays loading until a test calls
        // pendingListen with a file.
        player = std::make_unique<Player> (PlayerFetch{[this] (const Row& row, ListenCompletion done)
                                                       {
                                                           listened.add (row.id);
                                                           pendingListen = std::move (done);
                                                       },
                                                       {}},
                                           std::make_unique<SilentOutput>());
    }

    void TearDown() override
    {
        // The page was handed the player, so the page is destroyed first and the base fixture's
        // teardown runs last.
        page.reset();
        player.reset();
        test::CatalogueTest::TearDown();
    }

    /** owned: the account owns every pack (files available), else every pack is IN STORE. */
    SamplesPageState& makePage (bool owned = true)
    {
        // Ownership is answered the same for every pack id, and the second predicate answers false
        // for every id; the model and page are made afresh on each call.
        model = std::make_unique<SamplesModel> (
            SamplesAccount{{}, [owned] (const juce::String&) { return owned; }},
            [] (const juce::String&) { return false; });
        // The shelf is served before the page is created and first rebuilt.
        serve (shelf);

        PageFiles files;
        // A download request only records the id in gets and keeps its completion in pendingGet; a
        // later request replaces the kept completion, so a test can finish only the latest one.
        files.getSample = [this] (const Row& row, SampleService::Completion done)
        {
            gets.add (row.id);
            pendingGet = std::move (done);
        };
        // Reports a row's download state from the busy and failed lists, busy winning when an id
        // is in both; an id in neither yields no state.
        files.fetchState = [this] (const Row& row) -> std::optional<FetchState>
        {
            if (busy.contains (row.id))
                return FetchState{FetchState::busy};
            if (failed.contains (row.id))
                return FetchState{FetchState::failed};
            return std::nullopt;
        };
        // Taking the id out of failed is what lets the next fetchState call see no failure, which
        // the TRY AGAIN check relies on.
        files.clearFailure = [this] (const Row& row) { failed.removeString (row.id); };
        // A row counts as in the library only while its id is in onThisPc; its file is the row's
        // path in the pack under the test library folder, whether or not that file exists on disk.
        files.libraryFileExists = [this] (const Row& row) { return onThisPc.contains (row.id); };
        files.libraryFileOf = [this] (const Row& row) { return library.getChildFile (row.file); };

        PageDesktop desktop;
        // Each desktop action records only the full path or text it was given, so tests compare
        // these lists with expected paths.
        desktop.startExternalDrag = [this] (const juce::File& file) { dragged.add (file.getFullPathName()); };
        desktop.copyText = [this] (const juce::String& text) { copied.add (text); };
        desktop.revealFile = [this] (const juce::File& file) { revealed.add (file.getFullPathName()); };
        desktop.saveCopyAs = [this] (const juce::File& file) { saved.add (file.getFullPathName()); };

        // The synced-copies cache as a map the test fills when it answers a render.
        files.findSyncedCopy = [this] (const juce::File& source, const sync::Adjustment& adjustment)
        {
            // A cached copy is keyed by the source's full path plus the adjustment's applied text,
            // so the same file synced to another tempo or key is another entry; with no entry an
            // empty File comes back.
            const auto key = source.getFullPathName() + "@" + sync::appliedText (adjustment);
            return copies.count (key) > 0 ? copies[key] : juce::File();
        };
        // A render only records the source's file name and applied text in renders and keeps a
        // completion; calling pendingRender with a file stores it under the same key
        // findSyncedCopy reads, then passes it to the page with an empty second text.
        files.makeSyncedCopy = [this] (const juce::File& source, const sync::Adjustment& adjustment,
                                       std::function<void (const juce::File&, const juce::String&)> done)
        {
            renders.add (source.getFileName() + "@" + sync::appliedText (adjustment));
            pendingRender = [this, key = source.getFullPathName() + "@" + sync::appliedText (adjustment),
                             done] (const juce::File& copy)
            {
                copies[key] = copy;
                done (copy, {});
            };
        };

        page = std::make_unique<SamplesPageState> (*model, *favourites, *player, files, desktop);
        // The counter lets a test see that a completion rebuilt the view; it is set before the
        // first rebuild, so that one counts too.
        page->onRebuilt = [this] { ++rebuilds; };
        page->rebuild();
        return *page;
    }

    // Ids of the rows the view now lists, in display order; indexOf searches this, so an index
    // holds only until the next change of filter or sort.
    juce::StringArray rowIds() const
    {
        juce::StringArray ids;
        for (const auto& row : page->view().rows)
            ids.add (row.row->id);
        return ids;
    }

    juce::String stat (const juce::String& label) const
    {
        for (const auto& [name, value] : page->view().stats)
            if (name == label)
                return value;
        return "<none>";
    }

    // Returns the first rail section whose heading or label matches, so "BPM" finds a section
    // headed FILTERS by its label; null when none matches.
    const RailSection* railSection (const juce::String& headingOrLabel) const
    {
        for (const auto& section : page->view().rail)
            if (section.heading == headingOrLabel || section.label == headingOrLabel)
                return &section;
        return nullptr;
    }

    int indexOf (const juce::String& id) const { return rowIds().indexOf (id); }

    /** Pack order, first row first (a pack may open in pack order already). */
    void packOrder()
    {
        // Setting the key already in use flips the direction, as the name-sort cases show; so the
        // first call switches to the index key, and the second, only if that order came out
        // descending, flips it back to ascending.
        auto& b = page->browser();
        if (b.state().sortKey != browse::SortKey::index)
            b.setSort (browse::SortKey::index);
        if (! b.state().ascending)
            b.setSort (browse::SortKey::index);
    }

    std::unique_ptr<Favourites> favourites;
    std::unique_ptr<Player> player;
    std::unique_ptr<SamplesPageState> page;
    juce::File library = support.supportFolder().getChildFile ("library");
    // listened, gets and renders record player fetches, downloads and synced-copy renders; busy,
    // failed and onThisPc are inputs the hooks read; the rest record desktop actions.
    juce::StringArray listened, gets, busy, failed, onThisPc, dragged, copied, revealed, saved, renders;
    std::map<juce::String, juce::File> copies;
    // Completions kept from the latest render, download and listen requests; each is replaced by
    // the next request of its kind.
    std::function<void (const juce::File& copy)> pendingRender;
    SampleService::Completion pendingGet;
    ListenCompletion pendingListen;
    int rebuilds = 0;
};
} // namespace

TEST_F (SamplesPageStateTest, RowsAndCountsFollowEveryFilterAndSort)
{
    auto& p = makePage();
    auto& b = p.browser();

    // BROWSE has cards, no table; SOUNDS lists every archive file of every pack.
    EXPECT_FALSE (p.view().tableShown);
    b.switchTab (browse::SOUNDS);
    EXPECT_TRUE (p.view().tableShown);
    EXPECT_EQ (p.view().rows.size(), 7u); // d5 is a render, not a member of the archive
    EXPECT_EQ (stat ("SHOWN"), "7");

    b.openPack ("DRUMS");
    EXPECT_EQ (p.view().eyebrow, "PACK");
    EXPECT_EQ (p.view().title, "DRUMS");
    // The open pack offers the five DRUMS rows that have a file: d1, d2, d3, d4 and d6; d5 has
    // only a preview.
    EXPECT_EQ (p.view().candidateCount, 5);

    struct Case
    {
        const char* what;
        std::function<void()> act;
        juce::StringArray ids; ///< in the order shown
    };

    // Each case acts on the state the one before left, so order matters: the second name sort
    // flips to descending, and later filters narrow that descending list. The search "loop" keeps
    // d4 then d2 in descending name order, and the 120-139 bucket still holds both, since d2 is
    // 120 and d4 is 128.
    const std::vector<Case> cases{
        {"sort by name", [&] { b.setSort (browse::SortKey::name); }, {"d2", "d1", "d6", "d4", "d3"}},
        {"descending", [&] { b.setSort (browse::SortKey::name); }, {"d3", "d4", "d6", "d1", "d2"}},
        {"search", [&] { b.setSearch ("loop"); }, {"d4", "d2"}},
        {"tempo bucket", [&] { b.chooseRailChip ("bpm", "120-139"); }, {"d4", "d2"}},
        {"key root", [&] { b.chooseRailChip ("key", "A"); }, {"d4", "d2"}},
        {"minor", [&] { b.chooseRailChip ("key", "MINOR"); }, {"d2"}},
        {"cleared", [&] { b.clearFilters(); }, {"d3", "d4", "d6", "d1", "d2"}},
        {"pack order", [&] { packOrder(); }, {"d1", "d2", "d3", "d4", "d6"}},
        {"category", [&] { b.toggleCategory ("Kicks"); }, {"d1"}},
        {"another category", [&] { b.toggleCategory ("Snares"); }, {"d1", "d3"}},
        {"tag",
         [&]
         {
             // Toggling Kicks and Snares again drops both categories, leaving only the Groove tag,
             // which d2, d3 and d6 carry.
             b.toggleCategory ("Kicks");
             b.toggleCategory ("Snares");
             b.chooseTag ("Groove");
         },
         {"d2", "d3", "d6"}},
        {"on this pc",
         [&]
         {
             // Filters are cleared first, so listing only d3 as on this PC leaves d3 as the one
             // row.
             b.clearFilters();
             onThisPc = {"d3"};
             b.chooseSource (browse::ON_THIS_PC);
         },
         {"d3"}},
    };

    for (const auto& c : cases)
    {
        c.act();
        EXPECT_EQ (rowIds(), c.ids) << c.what << ": " << rowIds().joinIntoString (",");
        EXPECT_EQ (stat ("SHOWN"), juce::String (c.ids.size())) << c.what;
    }

    // After the last case one of the pack's five sounds is on this PC, and the pack spans five
    // categories.
    EXPECT_EQ (stat ("ON THIS PC"), "1  OF  5");
    EXPECT_EQ (stat ("CATEGORIES"), "5");
    EXPECT_EQ (p.view().packLine, "1 OF 5 ON THIS PC");

    // "#" shows each sample's own number in its pack, so sorting by it shows on the screen.
    b.chooseSource (browse::ALL);
    // packOrder leaves the index sort ascending; the next setSort on the same key flips it to
    // descending, so the numbers read 6,4,3,2,1, with no 5 because d5 has no row.
    packOrder();
    b.setSort (browse::SortKey::index);
    juce::StringArray numbers;
    for (int i = 0; i < (int) p.view().rows.size(); ++i)
        numbers.add (pagerules::numberText (*p.rowAt (i)));
    EXPECT_EQ (numbers.joinIntoString (","), "6,4,3,2,1");
}

TEST_F (SamplesPageStateTest, ChipsAndRailShowTheFiltersAndTheirCounts)
{
    auto& p = makePage();
    auto& b = p.browser();
    b.openPack ("drums");

    // The format chips follow the listed rows: d5's OGG and d6's empty format add no chip.
    ASSERT_EQ (p.view().chips.size(), 6u); // four panels, then FLAC and WAV
    EXPECT_EQ (p.view().chips[0].text, "BPM ANY");
    EXPECT_FALSE (p.view().chips[0].lit);
    EXPECT_EQ (p.view().chips[4].text, "FLAC");
    EXPECT_EQ (p.view().chips[5].text, "WAV");

    b.chooseRailChip ("bpm", "120-139");
    EXPECT_EQ (p.view().chips[0].text, "BPM 120-139");
    EXPECT_TRUE (p.view().chips[0].lit);

    const auto* bpm = railSection ("BPM");
    ASSERT_NE (bpm, nullptr);
    EXPECT_EQ (bpm->heading, "FILTERS");
    ASSERT_GE (bpm->items.size(), 2u);
    EXPECT_EQ (bpm->items[0].text, "ANY");
    EXPECT_FALSE (bpm->items[0].lit);

    // Only the 120-139 item is checked; the loop passes over the others.
    for (const auto& item : bpm->items)
        if (item.text == "120-139")
        {
            EXPECT_TRUE (item.lit);
            EXPECT_TRUE (item.value.isEmpty()) << "a lit chip sends an empty text, which clears it";
        }

    favourites->toggle ("d2", "drums");
    onThisPc = {"d1", "d3"};
    b.clearFilters();

    const auto* show = railSection ("SHOW");
    ASSERT_NE (show, nullptr);
    juce::StringArray counts;
    for (const auto& item : show->items)
        counts.add (item.text + "=" + item.count);
    // PREVIEWS is 1 because d1 is the only listed row with a preview URL, FAVORITES is 1 from d2,
    // and ON THIS PC is 2 from d1 and d3.
    EXPECT_EQ (counts,
               (juce::StringArray{"ALL=5", "PREVIEWS=1", "PACK FILES=5", "ON THIS PC=2", "FAVORITES=1"}));

    // Tags: most frequent first, a selected category's own tag left out.
    const auto* tags = railSection ("TAGS");
    ASSERT_NE (tags, nullptr);
    // GROOVE leads with 3, from d2, d3 and d6.
    EXPECT_EQ (tags->items[0].text, "GROOVE");
    EXPECT_EQ (tags->items[0].count, "3");
    // With Kicks chosen as a category, no tag item may carry the Kicks tag.
    b.toggleCategory ("Kicks");
    tags = railSection ("TAGS");
    for (const auto& item : tags->items)
        EXPECT_NE (item.tag, "Kicks");

    const auto* packs = railSection ("ALL PACKS");
    ASSERT_NE (packs, nullptr);
    ASSERT_EQ (packs->items.size(), 2u);
    // Both packs are listed and the first item is lit while DRUMS is open.
    EXPECT_TRUE (packs->items[0].lit);
    EXPECT_EQ (p.view().railFooter, "2 PACKS");
}

TEST_F (SamplesPageStateTest, ArrowsMoveTheSelectionAndAuditionTheRowSpaceToggles)
{
    auto& p = makePage();
    p.browser().openPack ("drums");
    packOrder(); // d1 d2 d3 d4 d6

    // Nothing is selected after a pack opens; the first down selects row 0 and auditions d1, which
    // stays loading because pendingListen is never called here.
    EXPECT_EQ (p.selectedRow(), -1);
    EXPECT_TRUE (p.keyPressed (PageKey::down));
    EXPECT_EQ (p.selectedRow(), 0);
    EXPECT_EQ (player->current().id, "d1");
    EXPECT_TRUE (player->isLoading());

    EXPECT_TRUE (p.keyPressed (PageKey::down));
    EXPECT_EQ (player->current().id, "d2");
    EXPECT_EQ (listened, (juce::StringArray{"d1", "d2"}));

    // Space on the loading row stops it (the pending load is not cancelled); the row stays current.
    EXPECT_TRUE (p.keyPressed (PageKey::space));
    // The loading row stops instead of playing, and no new fetch is made.
    EXPECT_FALSE (player->isPlaying());
    EXPECT_EQ (listened.size(), 2);


    // From d2 the first up moves to d1 and auditions it again; the second is held at row 0 and
    // auditions nothing.
    EXPECT_TRUE (p.keyPressed (PageKey::up));
    EXPECT_TRUE (p.keyPressed (PageKey::up)); // stays on the first row, no second audition
    EXPECT_EQ (p.selectedRow(), 0);
    EXPECT_EQ (listened, (juce::StringArray{"d1", "d2", "d1"}));

    // A preset row is selected by the arrows but never played.
    p.selectRow (indexOf ("d4"));
    // selectRow alone auditions nothing, and moving down onto d6, a preset with no format, selects
    // it without a fetch, so listened stays at three.
    EXPECT_TRUE (p.keyPressed (PageKey::down));
    EXPECT_EQ (p.view().rows[(size_t) p.selectedRow()].row->id, "d6");
    EXPECT_EQ (listened.size(), 3);
}

TEST_F (SamplesPageStateTest, ClicksPlaySeekOrSelectByColumn)
{
    auto& p = makePage();
    p.browser().openPack ("drums");
    packOrder();
    // Column spans for a 1000 px table with a pack open; waveX, waveW and getX are read from them
    // so the click positions follow whatever the layout gives.
    const auto columns = pagerules::tableColumns (1000, true);

    int waveX = 0, waveW = 0, getX = 0;
    for (const auto& c : columns)
    {
        if (c.column == pagerules::Column::wave)
            waveX = c.x, waveW = c.width;
        if (c.column == pagerules::Column::get)
            getX = c.x;
    }

    // x = 10 falls in the first column, where a click plays the row; a preset is only selected.
    p.clickRow (indexOf ("d6"), 10, columns); // a preset: the play cell does nothing
    EXPECT_EQ (p.selectedRow(), indexOf ("d6"));
    EXPECT_TRUE (listened.isEmpty());

    p.clickRow (indexOf ("d2"), 10, columns);
    EXPECT_EQ (listened, juce::StringArray ("d2"));

    // The waveform plays the row from where it was clicked, and moves a playing row there.
    p.clickRow (indexOf ("d3"), waveX + waveW * 3 / 4, columns);
    EXPECT_EQ (player->current().id, "d3");
    ASSERT_TRUE (pendingListen != nullptr);
    // Finishing the load with one second of silence lets the requested 0.75 position take effect.
    pendingListen (writeSilence (support.supportFolder().getChildFile ("d3.wav")), {});
    ASSERT_TRUE (player->isPlaying()) << player->error();
    EXPECT_NEAR (player->progress(), 0.75, 0.01);

    // A second waveform click on the playing d3 only moves it, to 0.25.
    p.clickRow (indexOf ("d3"), waveX + waveW / 4, columns);
    EXPECT_NEAR (player->progress(), 0.25, 0.01);
    EXPECT_EQ (listened, juce::StringArray ({"d2", "d3"})) << "a seek loads nothing";

    // getButtonWidth + 4 lands in the GET cell's second button, the heart, while 4 px in lands in
    // the first, GET.
    p.clickRow (indexOf ("d4"), getX + pagerules::getButtonWidth + 4, columns); // the heart
    EXPECT_TRUE (favourites->isFavourite ("d4"));

    p.clickRow (indexOf ("d4"), getX + 4, columns); // GET
    EXPECT_EQ (gets, juce::StringArray ("d4"));
}

TEST_F (SamplesPageStateTest, ADragPastSevenPixelsHandsTheLibraryFileOrStartsItsDownload)
{
    auto& p = makePage();
    p.browser().openPack ("drums");
    packOrder();
    const auto kick = indexOf ("d1");

    // Not in the library yet: the drag starts the download, and nothing is dragged.
    p.armDrag (kick, {100, 20});
    // Moves of 6 and 7 px along x stay a click; 8 px is the first to start the drag's action.
    p.dragTo ({106, 20});
    p.dragTo ({107, 20});
    EXPECT_TRUE (gets.isEmpty()) << "7 px is still a click";
    p.dragTo ({108, 20});
    EXPECT_EQ (gets, juce::StringArray ("d1"));
    EXPECT_TRUE (dragged.isEmpty());
    // Later moves in the same press start nothing more.
    p.dragTo ({140, 60});
    EXPECT_EQ (gets.size(), 1) << "one action per press";

    // The file arrives: the row shows the check once the completion rebuilds the view.
    onThisPc.add ("d1");
    // The id goes into onThisPc before the download completes, since the row's inLibrary comes
    // from libraryFileExists when the completion rebuilds.
    const auto before = rebuilds;
    ASSERT_TRUE (pendingGet != nullptr);
    pendingGet (library.getChildFile ("Drums/Kick Hard.wav"), {});
    EXPECT_GT (rebuilds, before);
    EXPECT_TRUE (p.view().rows[(size_t) kick].inLibrary);

    // The same drag now hands the library copy to the host.
    p.armDrag (kick, {100, 20});
    // 8 px down is past the threshold as well; with the file now present the drag hands the
    // library path to the host instead of downloading.
    p.dragTo ({100, 28});
    EXPECT_EQ (dragged, juce::StringArray (library.getChildFile ("Drums/Kick Hard.wav").getFullPathName()));
    EXPECT_EQ (gets.size(), 1);

    // Released without moving far enough: nothing.
    p.armDrag (kick, {100, 20});
    // After endDrag the press is over, so a later move, however far, starts nothing.
    p.endDrag();
    p.dragTo ({200, 20});
    EXPECT_EQ (dragged.size(), 1);
}

TEST_F (SamplesPageStateTest, WithSyncOnADragOrASaveCarriesTheSongsCopyRenderedOnce)
{
    auto& p = makePage();
    p.browser().openPack ("drums");
    packOrder();
    onThisPc = {"d1", "d2", "d4"};
    // Only d1, d2 and d4 have library files; the rebuild lets the view pick that up.
    p.rebuild();
    const auto perc = indexOf ("d4");
    const auto percFile = library.getChildFile ("Drums/Perc Loop 128.flac");
    // Each drag is a press at (100, 20) then a 40 px move, well past the threshold.
    const auto drag = [&] (int index)
    {
        p.armDrag (index, {100, 20});
        p.dragTo ({140, 20});
    };

    // SYNC off: the library file, as ever; nothing is rendered.
    drag (perc);
    EXPECT_EQ (dragged, juce::StringArray (percFile.getFullPathName()));
    EXPECT_EQ (p.syncedText (*p.rowAt (perc)), "");

    // SYNC on at 120 BPM with no key: d4 at 128 needs a tempo change, while d1 is a one-shot.
    p.setSong ({true, 120.0, sync::noKey, false});
    EXPECT_EQ (p.syncedText (*p.rowAt (perc)), "120 BPM");
    EXPECT_EQ (p.syncedText (*p.rowAt (indexOf ("d1"))), "") << "a one-shot keeps its speed";

    // The first drag renders the copy and drags nothing; a drag while it renders asks for nothing more.
    dragged.clear();
    // The first synced drag asks for a render and hands nothing over, since findSyncedCopy has no
    // entry yet.
    drag (perc);
    EXPECT_EQ (renders, juce::StringArray ("Perc Loop 128.flac@120 BPM"));
    EXPECT_TRUE (dragged.isEmpty());
    EXPECT_TRUE (p.isSyncing (*p.rowAt (perc)));
    // While the render is pending the row is syncing, and another drag asks for no second render.
    drag (perc);
    EXPECT_EQ (renders.size(), 1);

    // Rendered: the next drag carries the copy.
    const auto copy = library.getSiblingFile ("synced").getChildFile ("Perc Loop 128 120bpm-0.wav");
    ASSERT_TRUE (copy.getParentDirectory().createDirectory());
    ASSERT_TRUE (copy.replaceWithText ("wav"));
    ASSERT_TRUE (pendingRender != nullptr);
    // Stores the copy under the key findSyncedCopy looks up and reports it done, which ends
    // syncing.
    pendingRender (copy);
    EXPECT_FALSE (p.isSyncing (*p.rowAt (perc)));
    drag (perc);
    EXPECT_EQ (dragged, juce::StringArray (copy.getFullPathName()));
    EXPECT_EQ (renders.size(), 1);

    // A loop already at the song tempo, and a one-shot, are dragged as they are.
    drag (indexOf ("d2"));
    drag (indexOf ("d1"));
    // d2 is already at 120 BPM and d1 is a one-shot, so both drag their library files, after the
    // synced copy at index 0.
    EXPECT_EQ (dragged[1], library.getChildFile ("Drums/Drum Loop 120.wav").getFullPathName());
    EXPECT_EQ (dragged[2], library.getChildFile ("Drums/Kick Hard.wav").getFullPathName());

    // "SAVE SYNCED COPY…" only where there is a copy to make, and it hands the copy to be saved.
    const auto offersSave = [&] (const juce::String& id)
    {
        // The save entry is found by id and its text compared with the expected label; no such
        // entry gives false.
        for (const auto& entry : p.contextMenu (indexOf (id)))
            if (entry.id == SamplesPageState::saveSyncedCopyId)
                return entry.text == juce::String (juce::CharPointer_UTF8 ("SAVE SYNCED COPY\xe2\x80\xa6"));
        return false;
    };
    EXPECT_TRUE (offersSave ("d4"));
    EXPECT_FALSE (offersSave ("d2"));
    EXPECT_FALSE (offersSave ("d1"));
    EXPECT_FALSE (offersSave ("d3")) << "not in the library";
    // Saving hands over the rendered copy, not the library file.
    p.performMenu (perc, SamplesPageState::saveSyncedCopyId);
    EXPECT_EQ (saved, juce::StringArray (copy.getFullPathName()));

    // A key too: another copy. The song is remembered for the next visit.
    p.setSong ({true, 120.0, 0 /* C major */, false});
    // With C major as the key, d4 in A needs a shift, and A up to C is three semitones, so the
    // text gains +3 ST and the cached 120 BPM copy no longer matches.
    EXPECT_EQ (p.syncedText (*p.rowAt (perc)),
               juce::String (juce::CharPointer_UTF8 ("120 BPM \xc2\xb7 +3 ST")));
    drag (perc);
    EXPECT_EQ (renders.size(), 2);
    EXPECT_TRUE (renders[1].endsWith ("+3 ST"));
    // setSong also writes the song to the sync preferences, read back here.
    const auto remembered = sync::readSong();
    EXPECT_TRUE (remembered.on);
    EXPECT_EQ (remembered.bpm, 120.0);
    EXPECT_EQ (remembered.key, 0);

    // With SYNC off the drag carries the plain library file again and the save entry goes,
    // although the copies stay cached.
    p.setSong ({false, 120.0, 0, false});
    dragged.clear();
    drag (perc);
    EXPECT_EQ (dragged, juce::StringArray (percFile.getFullPathName()));
    EXPECT_FALSE (offersSave ("d4"));
}

TEST_F (SamplesPageStateTest, TapsSetTheSongTempo)
{
    auto& p = makePage();
    p.setSong ({true, 120.0, sync::noKey, false});
    p.tapTempo (10000.0);
    EXPECT_EQ (p.song().bpm, 120.0) << "one tap is no tempo";
    // Taps 600 ms apart give 60000 / 600 = 100 BPM once there are enough taps to measure; the
    // first tap alone left 120 in place.
    p.tapTempo (10600.0);
    p.tapTempo (11200.0);
    EXPECT_DOUBLE_EQ (p.song().bpm, 100.0);
    // The tapped tempo is stored in the sync preferences too.
    EXPECT_DOUBLE_EQ (sync::readSong().bpm, 100.0);
}

TEST_F (SamplesPageStateTest, TheContextMenuOffersWhatTheRowAllows)
{
    auto& p = makePage();
    p.browser().openPack ("drums");
    packOrder();
    // The reveal entry shows whatever revealFileText holds, so entry 3 reads as set here.
    p.revealFileText = "SHOW IN FILE MANAGER";

    const auto texts = [&] (const juce::String& id)
    {
        juce::StringArray out;
        // Each entry becomes "id:text" and a separator, id 0, becomes "-".
        for (const auto& entry : p.contextMenu (indexOf (id)))
            out.add (entry.id == 0 ? juce::String ("-") : juce::String (entry.id) + ":" + entry.text);
        return out;
    };

    // Each row gets one state: d3 in the library, d4 failed, d6 busy, d2 none of these but
    // favourited.
    onThisPc = {"d3"};
    failed = {"d4"};
    busy = {"d6"};
    favourites->toggle ("d2", "drums");
    p.rebuild();

    const juce::String dot (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
    // A row with a file to get and no state offers DOWNLOAD (1); a file on this PC gives the
    // reveal entry (3) instead; a failure gives TRY AGAIN (2); a busy row gets none of these. The
    // favourite entry (4) follows, then a separator and the two copy entries.
    EXPECT_EQ (texts ("d2"), (juce::StringArray{"1:DOWNLOAD", "4:REMOVE FROM FAVORITES", "-", "5:COPY NAME",
                                                "6:COPY PATH IN PACK"}));
    EXPECT_EQ (texts ("d3"), (juce::StringArray{"3:SHOW IN FILE MANAGER", "4:ADD TO FAVORITES", "-",
                                                "5:COPY NAME", "6:COPY PATH IN PACK"}));
    EXPECT_EQ (texts ("d4"), (juce::StringArray{"2:TRY AGAIN", "4:ADD TO FAVORITES", "-", "5:COPY NAME",
                                                "6:COPY PATH IN PACK"}));
    EXPECT_EQ (texts ("d6"),
               (juce::StringArray{"4:ADD TO FAVORITES", "-", "5:COPY NAME", "6:COPY PATH IN PACK"}));

    // Copy name gives the file name without its folder, copy path gives the row's path in the
    // pack, and reveal gives the library file's full path.
    p.performMenu (indexOf ("d3"), 5);
    p.performMenu (indexOf ("d3"), 6);
    p.performMenu (indexOf ("d3"), 3);
    EXPECT_EQ (copied, (juce::StringArray{"Snare Roll.wav", "Drums/Snare Roll.wav"}));
    EXPECT_EQ (revealed, juce::StringArray (library.getChildFile ("Drums/Snare Roll.wav").getFullPathName()));

    // TRY AGAIN clears the failure through clearFailure and then starts a download, recorded in
    // gets.
    p.performMenu (indexOf ("d4"), 2);
    EXPECT_FALSE (failed.contains ("d4")) << "TRY AGAIN clears the failure first";
    EXPECT_EQ (gets, juce::StringArray ("d4"));
}

TEST_F (SamplesPageStateTest, EscapeClosesTheOpenPanelFirstThenClearsTheFilters)
{
    auto& p = makePage();
    p.browser().openPack ("drums");
    p.browser().setSearch ("loop");
    p.togglePanel (browse::keyPanel, {400, 200, 80, 30});
    EXPECT_EQ (p.openPanel(), browse::keyPanel);

    // The first escape closes only the panel and keeps the search; the second clears the filters;
    // the third has nothing left to undo and returns false.
    EXPECT_TRUE (p.escape());
    EXPECT_EQ (p.openPanel(), browse::noPanel);
    EXPECT_EQ (p.browser().state().search, "loop");

    EXPECT_TRUE (p.escape());
    EXPECT_TRUE (p.browser().state().search.isEmpty());
    EXPECT_FALSE (p.escape());

    // A chip toggles its own panel.
    p.togglePanel (browse::typePanel, {});
    // A second toggle of the same panel closes it, even with an empty chip rectangle.
    p.togglePanel (browse::typePanel, {});
    EXPECT_EQ (p.openPanel(), browse::noPanel);
}

TEST_F (SamplesPageStateTest, HeaderStatsAndEmptyStatesFollowTheView)
{
    // With owned false the account owns no pack.
    auto& p = makePage (false);
    auto& b = p.browser();

    EXPECT_EQ (p.view().title, "BROWSE");
    EXPECT_EQ (p.view().status, "2 PACKS");
    EXPECT_EQ (p.view().subtitle, "DRUMS  /  KEYS");
    ASSERT_FALSE (p.view().cards.empty());
    EXPECT_EQ (p.view().cards[0].heading, "CATEGORIES");
    // DRUMS has six samples against two in KEYS.
    EXPECT_EQ (p.view().cards[0].cards[0].title, "DRUMS"); // most samples first

    b.switchTab (browse::FAVORITES);
    EXPECT_EQ (p.view().emptyHeadline, "NOTHING IS FAVORITED YET");

    b.switchTab (browse::SOUNDS);
    b.setSearch ("no such sample");
    EXPECT_EQ (p.view().emptyHeadline, "NO SAMPLE MATCHES THIS FILTER");
    EXPECT_EQ (p.view().emptyLine, "CLEAR A FILTER TO WIDEN THE LIST.");
    EXPECT_TRUE (p.view().titleMenu);

    // A title menu id for a browse category is 100 plus that category's number, as built here.
    p.chooseTitleMenu (100 + browseCategoryOf ("Instruments"));
    EXPECT_EQ (p.view().title, "INSTRUMENTS");

    // On PACKS the cards count packs and the search matches packs.
    b.switchTab (browse::PACKS);
    EXPECT_EQ (p.view().searchPlaceholder, "Search packs");
    ASSERT_EQ (p.view().cards.size(), 1u);
    EXPECT_EQ (p.view().cards[0].count, "2 PACKS");
    b.setSearch ("zzz");
    EXPECT_EQ (p.view().cardsEmptyHeadline, "NO PACK MATCHES THIS SEARCH");

    // The account owns nothing here: an open pack is IN STORE, so no GET and no DOWNLOAD item.
    b.openPack ("drums");
    EXPECT_EQ (p.view().status, "IN STORE");
    EXPECT_FALSE (p.view().filesAvailable);
    EXPECT_TRUE (p.view().packLine.startsWith ("AVAILABLE ON "));
    // Id 1 is DOWNLOAD, as the context menu test shows; no row of an unowned pack offers it.
    for (const auto& entry : p.contextMenu (0))
        EXPECT_NE (entry.id, 1);
}

TEST (SamplesPageRules, TextsAndGeometry)
{
    // LENGTH shows the whole seconds the LENGTH sort orders by: the nearest, and a one-shot never 0:00.
    const struct
    {
        juce::int64 durationMs;
        int seconds;
        const char* shown;
    } lengths[] = {
        {400, 0, "0:01"},   {1, 0, "0:01"},     {1499, 0, "0:01"}, {1500, 0, "0:02"},
        {65400, 0, "1:05"}, {65900, 0, "1:06"}, {0, 7, "0:07"},    {0, 0, "0:00"},
    };

    // Each case parses a minimal row from JSON with the two lengths set, so lengthText sees them
    // as parseRow stores them. 1500 ms rounds up to 0:02 and 1499 down to 0:01, while any nonzero
    // length below a second still shows 0:01.
    for (const auto& c : lengths)
    {
        SCOPED_TRACE (juce::String (c.durationMs) + " ms, " + juce::String (c.seconds) + " s");
        Row parsed;
        auto json = juce::JSON::parse (R"({"id":"a","title":"A","file":"A.wav"})");
        json.getDynamicObject()->setProperty ("durationMs", c.durationMs);
        json.getDynamicObject()->setProperty ("seconds", c.seconds);
        ASSERT_EQ (parseRow (json, "p", 1, parsed), RowSkip::none);
        EXPECT_EQ (pagerules::lengthText (parsed), c.shown);
    }

    Row row;
    row.durationMs = 0;
    // With no milliseconds a negative seconds value shows 0:00, and with both zero the row's own
    // length text is shown.
    row.seconds = -3;
    EXPECT_EQ (pagerules::lengthText (row), "0:00");
    row.seconds = 0;
    row.length = "0:12";
    EXPECT_EQ (pagerules::lengthText (row), "0:12");

    // A zero size shows nothing, and a nonzero one never shows 0 KB: 1 byte is 1 KB, and 1048575
    // bytes, just under a megabyte, show 1024 KB. From 1048576 bytes sizes show in MB with one
    // decimal.
    EXPECT_EQ (pagerules::sizeText (0), "");
    EXPECT_EQ (pagerules::sizeText (10240), "10 KB");
    EXPECT_EQ (pagerules::sizeText (1), "1 KB");
    EXPECT_EQ (pagerules::sizeText (1048575), "1024 KB");
    EXPECT_EQ (pagerules::sizeText (1048576), "1.0 MB");
    EXPECT_EQ (pagerules::sizeText (1572864), "1.5 MB");
    EXPECT_EQ (pagerules::countText (1, "SOUND", "SOUNDS"), "1 SOUND");

    // The open pack's line says each thing once: never "NOT ON THIS PC" beside a count of what is here.
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    // A redownloadable pack with none here says NOT ON THIS PC, a store pack with none here says
    // nothing of this PC, and a downloaded pack says how many are here without repeating its
    // total.
    const struct
    {
        int status, sounds, here;
        juce::String line;
    } packLines[] = {
        {SamplesModel::statusRedownload, 11, 1, "ON YOUR ACCOUNT" + dot + "1 OF 11 ON THIS PC"},
        {SamplesModel::statusRedownload, 11, 0, "ON YOUR ACCOUNT" + dot + "NOT ON THIS PC"},
        {SamplesModel::statusDownloaded, 1, 1, "1 SOUND" + dot + "1 ON THIS PC"},
        {SamplesModel::statusNotDownloaded, 5, 0, "NOT DOWNLOADED"},
        {SamplesModel::statusInStore, 5, 0, "AVAILABLE ON ombrix.audio"},
        {SamplesModel::statusInStore, 5, 2, "AVAILABLE ON ombrix.audio" + dot + "2 OF 5 ON THIS PC"},
        {SamplesModel::statusLoading, 5, 0, "LOADING"},
    };

    // The dock's line is in one case, with the key as written ("Am" is A minor; "AM" would not say so).
    Row loop;
    loop.bpm = 120;
    loop.bpmKnown = true;
    loop.key = "Am";
    const auto small = juce::String::fromUTF8 (" \xc2\xb7 ");
    // The dock line starts with the quality (false gives PREVIEW, true FULL QUALITY), adds the
    // tempo only when it is known and the key as written, then the third argument in capitals,
    // left out when empty.
    EXPECT_EQ (pagerules::dockSubtitle (loop, false, "Drum Forge"),
               "PREVIEW" + small + "120 BPM" + small + "Am" + small + "DRUM FORGE");
    loop.bpmKnown = false;
    loop.key = "F#min";
    EXPECT_EQ (pagerules::dockSubtitle (loop, true, {}), "FULL QUALITY" + small + "F#min");

    for (const auto& c : packLines)
        EXPECT_EQ (pagerules::packLine (c.status, c.sounds, c.here, "ombrix.audio"), c.line) << c.line;
    EXPECT_EQ (pagerules::countText (0, "SOUND", "SOUNDS"), "0 SOUNDS");
    EXPECT_EQ (pagerules::countText (2, "CATEGORY", "CATEGORIES"), "2 CATEGORIES");
    // Index 0 shows a dash.
    for (const auto& [index, shown] : {std::pair{12, "12"}, {1, "1"}, {0, "-"}})
    {
        Row numbered;
        numbered.index = index;
        EXPECT_EQ (pagerules::numberText (numbered), shown);
    }
    // 10 MB plus 600000 bytes is about 10.57 MB, shown as a whole 11 MB with no decimal, unlike
    // 1.5 MB.
    EXPECT_EQ (pagerules::sizeText (10 * 1048576 + 600000), "11 MB");

    // copyNameOf takes the last part of the file path, and with no file the last part of the
    // preview URL's path, without its query.
    row.file = "Drums/Kick.wav";
    EXPECT_EQ (pagerules::copyNameOf (row), "Kick.wav");
    row.file.clear();
    row.previewURL = "https://cdn/x/render.ogg?sig=1";
    EXPECT_EQ (pagerules::copyNameOf (row), "render.ogg");

    // From no selection, down picks the first row and up the last; at the last row down stays put;
    // with no rows the result is -1.
    EXPECT_EQ (pagerules::movedSelection (-1, 5, 1), 0);
    EXPECT_EQ (pagerules::movedSelection (-1, 5, -1), 4);
    EXPECT_EQ (pagerules::movedSelection (4, 5, 1), 4);
    EXPECT_EQ (pagerules::movedSelection (0, 0, 1), -1);

    // The ranges fit 46 px rows with an exclusive end: 460 px shows rows 0 to 9; a 100 px view
    // scrolled 50 px covers 50/46, row 1, to 150/46 rounded up, 4; and the end is clamped to the
    // row count.
    EXPECT_EQ (pagerules::visibleRowRange (0, 460, 100), (std::pair<int, int>{0, 10}));
    EXPECT_EQ (pagerules::visibleRowRange (50, 100, 100), (std::pair<int, int>{1, 4}));
    EXPECT_EQ (pagerules::visibleRowRange (0, 460, 3), (std::pair<int, int>{0, 3}));

    // A panel stays inside the page, 8 px from its edges.
    const juce::Rectangle<int> pageArea (0, 0, 1000, 700);
    // The tempo panel opens 6 px below its chip, at 100 + 30 + 6 = 136, at its own 300 x 204 size.
    // The 288 x 409 category panel would overflow from a chip at (900, 500), so it is moved to x =
    // 1000 - 8 - 288 = 704 and y = 700 - 8 - 409 = 283.
    EXPECT_EQ (pagerules::placePanel (browse::tempoPanel, {100, 100, 80, 30}, pageArea),
               (juce::Rectangle<int>{100, 136, 300, 204}));
    EXPECT_EQ (pagerules::placePanel (browse::categoryPanel, {900, 500, 80, 30}, pageArea),
               (juce::Rectangle<int>{704, 283, 288, 409}));

    // The header is taller on a narrower page, and taller still with the second argument set.
    EXPECT_EQ (pagerules::headerHeight (1400, false), 257);
    EXPECT_EQ (pagerules::headerHeight (1000, false), 299);
    EXPECT_EQ (pagerules::headerHeight (1000, true), 337);
    // Eight pixels along one axis exceed the threshold, seven do not, and an offset of (4, 5)
    // stays under too.
    EXPECT_TRUE (pagerules::dragExceedsThreshold ({0, 0}, {8, 0}));
    EXPECT_FALSE (pagerules::dragExceedsThreshold ({0, 0}, {7, 0}));
    EXPECT_FALSE (pagerules::dragExceedsThreshold ({0, 0}, {4, 5}));

    // Names a bare "file://" + path would garble.
    const auto odd = juce::File ("/tmp/Drum Forge/100% Kick #2 " +
                                 juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")) + ".wav");
    // The URI form is checked only where drags carry file URIs; there spaces, percent signs,
    // hashes and non-ASCII bytes are percent-escaped, and removing the escapes gives the path
    // back.
    if (hub::platform::platformTexts().dragsFilesAsUris)
    {
        EXPECT_EQ (pagerules::fileUri (odd), "file:///tmp/Drum%20Forge/100%25%20Kick%20%232%20Caf%C3%A9.wav");
        EXPECT_EQ (juce::URL::removeEscapeChars (
                       pagerules::fileUri (odd).fromFirstOccurrenceOf ("file://", false, false)),
                   odd.getFullPathName());
    }

    // A drop list of plain paths takes the name as it is, whatever it holds.
    EXPECT_EQ (pagerules::externalDragItem (odd, false), odd.getFullPathName());
    // The second argument chooses between the plain path and the file URI.
    EXPECT_EQ (pagerules::externalDragItem (odd, true), pagerules::fileUri (odd));
}
} // namespace hub::samples

namespace hub::samples
{
TEST_F (SamplesPageStateTest, TheSelectionFollowsItsSampleOrClearsWhenTheListChanges)
{
    auto& p = makePage();
    auto& b = p.browser();
    b.openPack ("drums");
    packOrder(); // d1 d2 d3 d4 d6

    // The selection moves with d2 to its new index as the sort changes, instead of staying at
    // index 1.
    p.selectRow (indexOf ("d2"));
    b.setSort (browse::SortKey::name); // d2 d1 d6 d4 d3
    b.setSort (browse::SortKey::name); // d3 d4 d6 d1 d2
    ASSERT_EQ (rowIds().joinIntoString (","), "d3,d4,d6,d1,d2");
    EXPECT_EQ (p.selectedRow(), indexOf ("d2"));

    // A search the selected sample is not in leaves nothing selected: Space plays nothing.
    b.setSearch ("perc");
    // The search leaves only d4, so the selection on d2 clears and Space reports the key as not
    // handled.
    ASSERT_EQ (rowIds().joinIntoString (","), "d4");
    EXPECT_EQ (p.selectedRow(), -1);
    EXPECT_FALSE (p.keyPressed (PageKey::space));
    EXPECT_TRUE (listened.isEmpty());

    // Nor does the selection come back on its own when the sample does.
    b.setSearch ({});
    // Clearing the search lists d2 again, but the selection stays cleared.
    EXPECT_EQ (p.selectedRow(), -1);
}
} // namespace hub::samples

namespace hub::samples
{
TEST_F (SamplesPageStateTest, EveryCountIsOfTheSoundsTheListsShow)
{
    auto& p = makePage();
    auto& b = p.browser();

    // Seven archive files in two packs; DRUMS also has a store render, which no list shows.
    EXPECT_EQ (stat ("SOUNDS"), "7"); // BROWSE
    b.switchTab (browse::SOUNDS);
    // SOUNDS lists seven rows, matching the BROWSE count; d5 is counted in neither.
    EXPECT_EQ (p.view().rows.size(), 7u);

    b.switchTab (browse::PACKS);
    EXPECT_EQ (stat ("SOUNDS"), "7");
    // The DRUMS card detail must begin with its five archive sounds, not six.
    juce::String drumsCard;
    for (const auto& section : p.view().cards)
        for (const auto& card : section.cards)
            if (card.title == "DRUMS")
                drumsCard = card.detail;
    EXPECT_TRUE (drumsCard.startsWith ("5 SOUNDS")) << drumsCard;

    b.openPack ("drums");
    EXPECT_EQ (p.view().rows.size(), 5u);
}
} // namespace hub::samples

namespace hub::samples
{
namespace
{
/** The window sizes a person meets: the smallest the hub allows, and wider ones up to a large screen.
    The page is the window less its 48 px chrome bar. */
constexpr int pageWidths[] = {820, 1000, 1200, 1600};
// The smallest and the default window heights less the 48 px bar: 572 and 852 px.
constexpr int shortPage = 620 - 48, defaultPage = 900 - 48;

// Collects the column labels in order, to compare with an expected list.
juce::StringArray labelsOf (const std::vector<pagerules::ColumnSpan>& columns)
{
    juce::StringArray labels;
    for (const auto& c : columns)
        labels.add (c.label);
    return labels;
}
} // namespace

TEST (SamplesPageRules, NarrowTablesDropFactsFirstAndKeepTheTitleAndTheButtonsWhole)
{
    const struct
    {
        int pageWidth;
        bool packOpen;
        juce::StringArray columns;
    } cases[] = {
        {820, true, {"#", "SAMPLE", "WAVE", "GET"}},
        {1000, true, {"#", "SAMPLE", "BPM", "KEY", "WAVE", "GET"}},
        {1200, true, {"#", "SAMPLE", "BPM", "KEY", "LENGTH", "WAVE", "GET"}},
        {1600, true, {"#", "SAMPLE", "BPM", "KEY", "LENGTH", "WAVE", "GET"}},
        {820, false, {"#", "SAMPLE", "PACK", "BPM", "WAVE", "GET"}},
        {1000, false, {"#", "SAMPLE", "PACK", "BPM", "KEY", "LENGTH", "WAVE", "GET"}},
        {1200, false, {"#", "SAMPLE", "PACK", "BPM", "KEY", "LENGTH", "WAVE", "GET"}},
        {1600, false, {"#", "SAMPLE", "PACK", "BPM", "KEY", "LENGTH", "WAVE", "GET"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pageWidth) + (c.packOpen ? " px, a pack open" : " px, SOUNDS"));

        // The table is the layout's table less the scroll bar, as the page sizes it.
        const auto table = pagerules::pageLayout (c.pageWidth, shortPage, c.packOpen, true, true).table;
        const auto width = table.getWidth() - 8;
        // With a pack open there is no PACK column; narrower tables drop LENGTH first, then KEY,
        // then BPM.
        const auto columns = pagerules::tableColumns (width, c.packOpen);
        EXPECT_EQ (labelsOf (columns), c.columns);

        // The columns must tile the table from x = 0, each starting where the previous one ended.
        int x = 0;
        for (const auto& column : columns)
        {
            EXPECT_EQ (column.x, x) << column.label;
            x += column.width;

            if (column.column == pagerules::Column::sample)
            {
                EXPECT_GE (column.width, 180) << "a title reads as a name";
            }
            if (column.column == pagerules::Column::wave)
            {
                EXPECT_GE (column.width, 96);
            }
        }

        // GET holds its three buttons, whole, inside the table.
        ASSERT_FALSE (columns.empty());
        EXPECT_EQ (columns.back().column, pagerules::Column::get);
        // GET is last and exactly 120 px, three 36 px buttons plus 12, and it ends inside the
        // width.
        EXPECT_EQ (columns.back().width, 3 * 36 + 12);
        EXPECT_LE (columns.back().x + columns.back().width, width);
    }
}

TEST (SamplesPageRules, TheSmallestWindowKeepsRowsForTheTableAndTheHeaderInOrder)
{
    for (const auto height : {shortPage, defaultPage})
        for (const auto width : pageWidths)
            for (const auto packOpen : {true, false})
            {
                SCOPED_TRACE (juce::String (width) + " x " + juce::String (height) +
                              (packOpen ? ", a pack open" : ", SOUNDS"));

                // The dock shows with a pack open or anything playing: the table keeps its rows under it.
                const auto l = pagerules::pageLayout (width, height, packOpen, true, true);
                // The short page keeps at least four 46 px rows (184 px) and the default one seven
                // (322 px), and the table ends where the dock begins.
                EXPECT_GE (l.table.getHeight(), (height == shortPage ? 4 : 7) * 46);
                EXPECT_EQ (l.table.getBottom(), l.dock.getY());

                // Nothing of the header lies over another part of it.
                EXPECT_LE (l.eyebrow.getBottom(), l.title.getY());
                EXPECT_LE (l.title.getBottom(), l.subtitle.isEmpty() ? l.status.getY() : l.subtitle.getY());
                EXPECT_LE (l.status.getBottom(), l.notice.getY());
                // With an empty tab row the search is the first control under the notice.
                const auto controlsTop = l.tabRow.isEmpty() ? l.search.getY() : l.tabRow.getY();
                EXPECT_LE (l.notice.getBottom(), controlsTop);
                EXPECT_LE (l.tabRow.getBottom(), l.search.getY());
                EXPECT_LE (juce::jmax (l.search.getBottom(), l.band.getBottom()), l.header);
                EXPECT_LE (l.header, l.stats.getY());
                EXPECT_LE (l.stats.getBottom(), l.tableHeader.getY());
                // The actions, given 40 px from actionsY, end at or above the status line.
                EXPECT_LE (l.actionsY + 40, l.status.getY()) << "REFRESH stays beside the title";
            }
}

TEST (SamplesPageRules, ChipsThatDoNotFitGoIntoAMoreChipAndNoneIsCut)
{
    // The page's chips as the page measures them: BPM ANY, KEY ANY, TYPE ANY, CATEGORY ANY (each with its
    // arrow), then six formats.
    const std::vector<int> widths{81, 81, 87, 109, 45, 52, 45, 52, 45, 45};
    // The "+N" chip is 38 px while N has one digit and 46 px from ten hidden chips up.
    const auto moreWidth = [] (int hidden) { return hidden < 10 ? 38 : 46; };

    // The ten widths sum to 642 px and nine 6 px gaps add 54, so 696 px fits all. At 695 the tenth
    // goes: nine chips (597 + 48 = 645) plus a gap and a 38 px "+1" chip take 689. At 444 four
    // chips take 376, or 420 with the "+6" chip, while five would need 471.
    const struct
    {
        int bandWidth;
        int firstHidden; ///< -1: every chip shows
    } cases[] = {
        {900, -1}, {696, -1}, {695, 9}, {444, 4}, {400, 3}, {300, 2}, {130, 1}, {80, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bandWidth) + " px");
        // Shown chips keep their measured widths, 30 px tall at y = 5, which centres them with 40
        // as the row's height.
        const auto row = pagerules::chipRow (widths, c.bandWidth, 40, moreWidth);
        ASSERT_EQ (row.chips.size(), widths.size());
        EXPECT_EQ (row.firstHidden, c.firstHidden);

        // firstHidden -1 means nothing is hidden; otherwise every chip from that index to the end
        // is hidden.
        const auto hidden = c.firstHidden < 0 ? 0 : (int) widths.size() - c.firstHidden;
        EXPECT_EQ (row.hiddenCount(), hidden);
        EXPECT_EQ (row.more.isEmpty(), hidden == 0);

        // Every chip is either shown whole, in order and inside the band, or held by the "+N" chip.
        int right = 0;
        for (size_t i = 0; i < widths.size(); ++i)
        {
            const auto& chip = row.chips[i];

            // A hidden chip's rectangle is empty; a shown one keeps its width and sits at least 6
            // px after the previous one, inside the band.
            if ((int) i >= row.firstHidden && row.firstHidden >= 0)
            {
                EXPECT_TRUE (chip.isEmpty()) << i;
                continue;
            }

            EXPECT_EQ (chip.getWidth(), widths[i]) << i;
            EXPECT_EQ (chip.getHeight(), 30);
            EXPECT_EQ (chip.getY(), 5);
            EXPECT_GE (chip.getX(), right + (i > 0 ? 6 : 0)) << i;
            EXPECT_LE (chip.getRight(), c.bandWidth) << i;
            right = chip.getRight();
        }

        if (hidden > 0)
        {
            // The "+N" chip sits after the last shown chip and inside the band.
            EXPECT_GE (row.more.getX(), right);
            EXPECT_LE (row.more.getRight(), c.bandWidth);
        }
    }

    EXPECT_EQ (pagerules::moreChipText (6), "+6");
}
} // namespace hub::samples

namespace hub::samples
{
TEST_F (SamplesPageStateTest, TheMoreChipsMenuOffersTheChipsThatDoNotFitAndActsAsThey)
{
    auto& p = makePage();
    p.browser().openPack ("drums");
    ASSERT_EQ (p.view().chips.size(), 6u); // four panels, then FLAC and WAV

    // Each entry becomes "id text", a ticked one gains " *", and a separator, id 0, becomes "--".
    const auto textsOf = [] (const std::vector<MenuEntry>& entries)
    {
        juce::StringArray texts;
        for (const auto& e : entries)
            texts.add (e.id == 0 ? juce::String ("--")
                                 : juce::String (e.id) + " " + e.text + (e.ticked ? " *" : ""));
        return texts;
    };

    // Hidden-chip entries are numbered 200 plus the chip's index; a separator parts panel chips
    // from formats and is absent when only formats are hidden.
    EXPECT_EQ (textsOf (p.hiddenChipsMenu (3)),
               (juce::StringArray{"203 CATEGORY ANY", "--", "204 FLAC", "205 WAV"}));
    EXPECT_EQ (textsOf (p.hiddenChipsMenu (5)), (juce::StringArray{"205 WAV"}));

    // A format from the menu is chosen as its chip would choose it, and then shows ticked.
    p.chooseHiddenChip (205, {700, 200, 40, 30});
    // Choosing 205 sets the WAV format, so its entry comes back ticked.
    EXPECT_EQ (p.browser().state().format, "WAV");
    EXPECT_EQ (textsOf (p.hiddenChipsMenu (4)), (juce::StringArray{"204 FLAC", "205 WAV *"}));

    // A panel chip from the menu opens its panel under the "+N" chip.
    p.chooseHiddenChip (203, {700, 200, 40, 30});
    // The rectangle given with the choice, standing for the "+N" chip, becomes the open panel's
    // anchor.
    EXPECT_EQ (p.openPanel(), browse::categoryPanel);
    EXPECT_EQ (p.panelChip(), (juce::Rectangle<int>{700, 200, 40, 30}));
}
} // namespace hub::samples
