/*
 * Turns the browse state, the model, the favourites and the fetch layer into the PageView the
 * samples page draws. rebuild fills the table rows first and moves the view into `shown`. Then the
 * builders run in a fixed order: header, chips, rail, cards, stats, empty text. Later builders
 * read what earlier ones wrote: buildStats reads the rows, candidateCount and the first card
 * section, and buildEmpty reads the rows. After that the selection is found again from selectedKey
 * and onRebuilt fires. candidateFormats caches the format list, keyed by the model's rows revision
 * and the open pack.
 */
#include "samples/SamplesPageState.h"

#include "samples/Player.h"
#include "samples/SampleLibrary.h"
#include "samples/SamplesPageText.h"

#include <algorithm>
#include <map>
#include <set>

namespace hub::samples
{
using namespace pagetext;

namespace
{
/** Whether a tempo range is exactly one of the rail's buckets. */
bool bpmBucketMatches (const juce::String& bucket, int min, int max)
{
    // Spans are inclusive. A range matches only when both ends are exactly equal, so a range such
    // as 100-130 lights no bucket, and "160 +" needs a maximum of exactly 400.
    static const std::map<juce::String, std::pair<int, int>> spans{{"< 90", {1, 89}},
                                                                   {"90-119", {90, 119}},
                                                                   {"120-139", {120, 139}},
                                                                   {"140-159", {140, 159}},
                                                                   {"160 +", {160, 400}}};

    // Bucket text not in the map never matches.
    const auto it = spans.find (bucket);
    return it != spans.end() && it->second.first == min && it->second.second == max;
}

// Gives each tab's title word; a value outside the four cases falls through to an empty string.
juce::String tabName (browse::Tab tab)
{
    switch (tab)
    {
        case browse::BROWSE:
            return "BROWSE";
        case browse::SOUNDS:
            return "SOUNDS";
        case browse::FAVORITES:
            return "FAVORITES";
        case browse::PACKS:
            return "PACKS";
    }

    return {};
}

// Picks the singular only for exactly one: countOf (1, "PACK", "PACKS") gives "1 PACK", and
// countOf (0, ...) gives "0 PACKS".
juce::String countOf (int n, const char* one, const char* many)
{
    return juce::String (n) + " " + (n == 1 ? one : many);
}
} // namespace

//==============================================================================
void SamplesPageState::rebuild()
{
    // Built into a fresh local value, so no field from the previous view survives into the new
    // one.
    PageView v;
    const auto& s = browse.state();
    v.packOpen = s.openPack.isNotEmpty();
    v.filesAvailable = filesAvailableNow();
    // Without an open pack, BROWSE and PACKS show cards instead of the table.
    v.tableShown = v.packOpen || s.tab == browse::SOUNDS || s.tab == browse::FAVORITES;
    v.searchPlaceholder = s.tab == browse::PACKS && ! v.packOpen ? "Search packs" : "Search samples";

    if (v.tableShown)
    {
        const auto visible = browse.visibleRows (true);
        v.rows.reserve (visible.size());

        // The disk is asked whether each row's library file exists only inside a pack (a few hundred rows);
        // across every pack the GET cell asks per painted row instead.
        for (const auto* row : visible)
            v.rows.push_back ({row, v.packOpen && inLibrary (*row)});

        // Kept for the FAVORITES and SOUNDS stats and for the catalogue-failed empty text.
        v.candidateCount = browse.candidateCount();
    }

    // Moved in before the builders, which fill `shown` in place. Keep this order: the BROWSE-tab
    // stats read the cards, so buildCards must run before buildStats.
    shown = std::move (v);
    buildHeader (shown);
    buildChips (shown);
    buildRail (shown);
    buildCards (shown);
    buildStats (shown);
    buildEmpty (shown);

    // The selection stays on the sample the person chose, wherever the new list puts it; gone from the
    // list, nothing is selected, so Space never plays a sample nobody chose.
    selected = -1;

    // Compares each shown row's selection key with the remembered one; if several rows match, the
    // last one wins.
    for (int i = 0; i < (int) shown.rows.size() && selectedKey.isNotEmpty(); ++i)
        if (selectionKeyOf (*shown.rows[(size_t) i].row) == selectedKey)
            selected = i;

    // Once the sample leaves the list, its key is dropped. A later rebuild that shows it again
    // leaves it unselected.
    if (selected < 0)
        selectedKey.clear();

    // The callback is optional; an unset one is skipped.
    if (onRebuilt != nullptr)
        onRebuilt();
}

const Row* SamplesPageState::rowAt (int index) const
{
    // Out-of-range indices, negative ones included, give nullptr rather than a row.
    return index >= 0 && index < (int) shown.rows.size() ? shown.rows[(size_t) index].row : nullptr;
}

int SamplesPageState::indexOfRow (const juce::String& rowId, const juce::String& packId) const
{
    // Linear scan comparing id and pack exactly; the first row matching both wins.
    for (size_t i = 0; i < shown.rows.size(); ++i)
        if (shown.rows[i].row->id == rowId && shown.rows[i].row->pack == packId)
            return (int) i;

    return -1;
}

//==============================================================================
void SamplesPageState::buildHeader (PageView& v) const
{
    const auto& s = browse.state();
    // Null when no pack is open or the model does not know the open pack id; the title then falls
    // back to "PACK".
    const auto* pack = v.packOpen ? model.findPack (s.openPack) : nullptr;

    v.eyebrow = v.packOpen ? "PACK" : "SAMPLES";

    if (v.packOpen)
        v.title = pack != nullptr ? pack->name.toUpperCase() : juce::String ("PACK");
    else if (s.browseCategory > 0)
        v.title = browseCategoryName (s.browseCategory).toUpperCase();
    else
        v.title = tabName (s.tab);

    // The chevron is offered only on the SOUNDS tab outside a pack.
    v.titleMenu = ! v.packOpen && s.tab == browse::SOUNDS;

    // An open pack lists its own categories, joined with " / ". With no pack open, every pack name
    // is joined with a wider "  /  ". An open pack the model lacks leaves the subtitle empty.
    if (pack != nullptr)
    {
        juce::StringArray upper;
        for (const auto& c : pack->categories)
            upper.add (c.toUpperCase());
        v.subtitle = upper.joinIntoString (" / ");
    }
    else if (! v.packOpen)
    {
        juce::StringArray names;
        for (const auto& p : model.packs())
            names.add (p.name.toUpperCase());
        v.subtitle = names.joinIntoString ("  /  ");
    }

    if (v.packOpen)
    {
        const auto status = model.packStatus (s.openPack);
        v.status = SamplesModel::packStatusWord (status);
        // Downloaded reads green, redownload cyan, and every other status dim.
        v.statusTone = status == SamplesModel::statusDownloaded   ? Tone::green
                       : status == SamplesModel::statusRedownload ? Tone::cyan
                                                                  : Tone::dim;

        // n counts the pack's archive rows and m those already in the library; for example n = 40
        // and m = 12 go to packLine with the status and store address.
        const auto archiveRows = model.archiveRowsOf (s.openPack);
        const auto n = (int) archiveRows.size();
        int m = 0;
        for (const auto* row : archiveRows)
            m += inLibrary (*row) ? 1 : 0;

        v.packLine = pagerules::packLine (status, n, m, storeAddress);
    }
    else
    {
        // While the catalogue is not loaded the status reads LOADING; otherwise it is the pack
        // count, such as "3 PACKS".
        v.status = model.directoryState() == SamplesModel::notLoaded
                       ? juce::String ("LOADING")
                       : countOf ((int) model.packs().size(), "PACK", "PACKS");
        v.statusTone = Tone::dim;
    }

    if (notice.isNotEmpty())
        v.notice = "// " + notice.toUpperCase();

    // REFRESH shows busy while a refresh runs or any fetch is still pending.
    v.refreshBusy = model.isRefreshing() || model.pendingCount() > 0;
    // OPEN FOLDER is shown only when the pack's library folder already exists on disk.
    v.openFolderShown = v.packOpen && library::packFolder (s.openPack).isDirectory();
}

void SamplesPageState::buildChips (PageView& v) const
{
    // A panel chip is lit unless its text ends in " ANY". The four panel chips are always indices
    // 0 to 3, so format chips begin at index 4.
    const auto add = [&] (const juce::String& text, browse::FilterPanelKind kind) {
        v.chips.push_back ({text, ! text.endsWith (" ANY"), kind});
    };

    add (browse.bpmChipText(), browse::tempoPanel);
    add (browse.keyChipText(), browse::keyPanel);
    add (browse.typeChipText(), browse::typePanel);
    add (browse.categoryChipText(), browse::categoryPanel);

    // Format chips appear only where the table is shown.
    if (! v.tableShown)
        return;

    for (const auto& format : candidateFormats())
        v.chips.push_back ({format, browse.state().format.equalsIgnoreCase (format), browse::noPanel});
}

const juce::StringArray& SamplesPageState::candidateFormats() const
{
    const auto& open = browse.state().openPack;

    if (formatsRevision != model.rowsRevision() || formatsPack != open)
    {
        formats = browse.availableFormats();
        formatsRevision = model.rowsRevision();
        formatsPack = open;
    }

    return formats;
}

void SamplesPageState::buildRail (PageView& v) const
{
    const auto& s = browse.state();

    if (v.packOpen)
    {
        // counts[0] holds every candidate, and the other slots are indexed by the browse source
        // constants, matching sourceNames below.
        const auto candidates = browse.candidateRows();
        int counts[5] = {(int) candidates.size(), 0, 0, 0, 0};
        std::map<juce::String, int> tagCounts;

        for (const auto* row : candidates)
        {
            counts[browse::PREVIEWS] += row->previewURL.isNotEmpty() ? 1 : 0;
            counts[browse::PACK_FILES] += row->file.isNotEmpty() ? 1 : 0;
            counts[browse::ON_THIS_PC] += inLibrary (*row) ? 1 : 0;
            counts[browse::FAVORITES_SOURCE] += favourites.isFavourite (row->id) ? 1 : 0;

            // Tags are trimmed, and any tag that is already a chosen category is left out of the
            // tag counts.
            for (const auto& tag : row->tags)
                if (const auto t = tag.trim(); t.isNotEmpty() && ! s.categories.contains (t))
                    ++tagCounts[t];
        }

        RailSection show{"SHOW", {}, {}, false};
        const char* sourceNames[] = {"ALL", "PREVIEWS", "PACK FILES", "ON THIS PC", "FAVORITES"};

        // Each SHOW item carries its index as its source and is lit when it is the current source.
        for (int i = 0; i < 5; ++i)
        {
            RailItem item{sourceNames[i], juce::String (counts[i]), s.source == i};
            item.source = i;
            show.items.push_back (item);
        }

        v.rail.push_back (show);

        // Builds one chip section. Only the BPM group gets the "FILTERS" heading, so the heading
        // sits above the first chip group. A lit chip sends an empty value, so pressing it clears
        // its group; an unlit chip sends its own text.
        const auto chipGroup = [&] (const juce::String& label, const juce::String& group,
                                    const juce::StringArray& texts,
                                    const std::function<bool (const juce::String&)>& isOn, bool withAny)
        {
            RailSection section{label == "BPM" ? juce::String ("FILTERS") : juce::String(), label, {}, true};
            bool anyOn = false;

            for (const auto& text : texts)
                anyOn = anyOn || isOn (text);

            // The ANY item sends an empty value and is lit only when no chip in the group is on.
            if (withAny)
            {
                RailItem any{"ANY", {}, ! anyOn};
                any.group = group;
                section.items.push_back (any);
            }

            for (const auto& text : texts)
            {
                RailItem chip{text, {}, isOn (text)};
                chip.group = group;
                chip.value = chip.lit ? juce::String() : text;
                section.items.push_back (chip);
            }

            v.rail.push_back (section);
        };

        const auto buckets = browse.bpmBuckets();
        chipGroup (
            "BPM", "bpm", buckets,
            [&] (const juce::String& b) { return bpmBucketMatches (b, s.bpmMin, s.bpmMax); }, true);
        chipGroup (
            "KEY", "key", browse.availableKeyRoots(),
            [&] (const juce::String& r) { return s.keyRoots.contains (r); }, true);
        // MODE uses the "key" group like KEY, so both send their values through the same group.
        chipGroup (
            "MODE", "key", {"MAJOR", "MINOR"},
            [&] (const juce::String& m) {
                return (m == "MAJOR" && s.keyMode == keyname::major) ||
                       (m == "MINOR" && s.keyMode == keyname::minor);
            },
            false);
        chipGroup (
            "TYPE", "type", {"LOOP", "ONE SHOT"}, [&] (const juce::String& t) { return s.typeWord == t; },
            false);

        RailSection categories{"CATEGORIES", {}, {}, false};
        // ALL SAMPLES is lit when no category is chosen and counts every candidate.
        RailItem all{"ALL SAMPLES", juce::String ((int) candidates.size()), s.categories.isEmpty()};
        all.isAllSamples = true;
        categories.items.push_back (all);

        for (const auto& [name, count] : browse.categoryCounts())
        {
            RailItem item{name.toUpperCase(), juce::String (count), s.categories.contains (name)};
            item.category = name;
            categories.items.push_back (item);
        }

        v.rail.push_back (categories);

        // Ordering: the selected tag first, then higher counts, then names compared ignoring case.
        // For example, tags with counts 9, 4 and 4 list as the 9 followed by the two 4s in name
        // order.
        std::vector<std::pair<juce::String, int>> tags (tagCounts.begin(), tagCounts.end());
        std::stable_sort (tags.begin(), tags.end(),
                          [&] (const auto& a, const auto& b)
                          {
                              const auto aSel = a.first == s.tag, bSel = b.first == s.tag;
                              if (aSel != bSel)
                                  return aSel;
                              if (a.second != b.second)
                                  return a.second > b.second;
                              return a.first.compareIgnoreCase (b.first) < 0;
                          });

        // Caps the list at 14 tags: twenty tags are cut to fourteen, while fourteen or fewer are
        // kept as they are.
        if (tags.size() >= 15)
            tags.resize (14);

        RailSection tagSection{"TAGS", {}, {}, false};

        for (const auto& [tag, count] : tags)
        {
            RailItem item{tag.toUpperCase(), juce::String (count), tag == s.tag};
            item.tag = tag;
            tagSection.items.push_back (item);
        }

        // With no tags, the TAGS section is left out altogether.
        if (! tagSection.items.empty())
            v.rail.push_back (tagSection);
    }

    // ALL PACKS appears whether or not a pack is open. The count counts every row of the pack, not
    // only archive rows. The item is lit by a case-insensitive id match and stores the lowercased
    // id.
    RailSection packs{"ALL PACKS", {}, {}, false};

    for (const auto& pack : model.packs())
    {
        RailItem item{pack.name.toUpperCase(),
                      SamplesModel::packStatusWord (model.packStatus (pack.id)) + dotJoin +
                          juce::String ((int) model.rowsOf (pack.id).size()) + " PREVIEWS",
                      pack.id.equalsIgnoreCase (s.openPack)};
        item.packId = pack.id.toLowerCase();
        packs.items.push_back (item);
    }

    v.rail.push_back (packs);

    // The checks run in order: LOADING comes first, and a failed catalogue that still has packs
    // shows their count.
    if (model.directoryState() == SamplesModel::notLoaded)
        v.railFooter = "LOADING";
    else if (model.directoryState() == SamplesModel::failed && model.packs().empty())
        v.railFooter = "CATALOGUE NOT AVAILABLE";
    else if (model.packs().empty())
        v.railFooter = "NO PACKS YET";
    else
        v.railFooter = countOf ((int) model.packs().size(), "PACK", "PACKS");
}

void SamplesPageState::buildCards (PageView& v) const
{
    const auto& s = browse.state();

    // Cards exist only on BROWSE and PACKS with no pack open.
    if (v.packOpen || (s.tab != browse::BROWSE && s.tab != browse::PACKS))
        return;

    const auto directory = model.directoryState();

    if (s.tab == browse::BROWSE)
    {
        std::map<int, int> perCategory;
        // Counted as SOUNDS lists them: archive files, not the store's renders.
        for (const auto* row : browse.candidateRows())
            if (row->browseCategory > 0 && row->isArchiveFile())
                ++perCategory[row->browseCategory];

        // Categories sort by more sounds first, then by name ignoring case; the stable sort keeps
        // the map's ascending order for full ties.
        std::vector<std::pair<int, int>> ordered (perCategory.begin(), perCategory.end());
        std::stable_sort (ordered.begin(), ordered.end(),
                          [] (const auto& a, const auto& b)
                          {
                              if (a.second != b.second)
                                  return a.second > b.second;
                              return browseCategoryName (a.first).compareIgnoreCase (
                                         browseCategoryName (b.first)) < 0;
                          });

        CardSection section{"CATEGORIES", {}, {}};

        for (const auto& [category, count] : ordered)
        {
            Card card;
            card.title = browseCategoryName (category).toUpperCase();
            // A failed catalogue shows NOT AVAILABLE. Otherwise the detail reads LOADING until
            // every list has settled, then the count.
            card.detail = directory == SamplesModel::failed ? juce::String ("NOT AVAILABLE")
                          : ! model.allSettled()            ? juce::String ("LOADING")
                                                            : pagerules::countText (count, "SOUND", "SOUNDS");
            card.browseCategory = category;
            section.cards.push_back (card);
        }

        if (! section.cards.empty())
            v.cards.push_back (section);

        CardSection fresh{"NEW THIS WEEK", {}, {}};
        const auto now = juce::Time::getCurrentTime();

        for (const auto& pack : model.packs())
        {
            // A pack needs a valid release date, and the search when there is one, to qualify as
            // new.
            if (s.search.isNotEmpty() && ! pack.name.containsIgnoreCase (s.search))
                continue;

            const auto date = SampleBrowser::validReleaseDate (pack.releasedAt);
            if (date.isEmpty())
                continue;

            // Reads year, month and day from characters 0-3, 5-6 and 8-9 as midnight UTC. The
            // month is lowered by one because juce::Time counts months from zero.
            const juce::Time released (date.substring (0, 4).getIntValue(),
                                       date.substring (5, 7).getIntValue() - 1,
                                       date.substring (8, 10).getIntValue(), 0, 0, 0, 0, false);
            const auto days = (now - released).inDays();

            // Only releases from 0 to 7 days ago count; a release date in the future gives
            // negative days and is skipped.
            if (days >= 0.0 && days <= 7.0)
                fresh.cards.push_back (
                    {pack.name.toUpperCase(), "NEW", 0, pack.id.toLowerCase(), pack.coverURL});
        }

        // The NEW THIS WEEK section is shown only with at least three packs.
        if (fresh.cards.size() >= 3)
            v.cards.push_back (fresh);
    }
    else
    {
        CardSection section{"ALL PACKS", {}, {}};

        for (const auto& pack : model.packs())
        {
            if (s.search.isNotEmpty() && ! pack.name.containsIgnoreCase (s.search))
                continue;

            Card card{pack.name.toUpperCase(), {}, 0, pack.id.toLowerCase(), pack.coverURL};
            // The card counts what the open pack lists: its archive files.
            const auto rows = model.archiveRowsOf (pack.id);

            // LOADING is shown only while the pack has no rows and its list was never loaded.
            // Otherwise the card counts its archive rows and their distinct categories above zero.
            if (model.rowsOf (pack.id).empty() && model.packListState (pack.id) == SamplesModel::notLoaded)
                card.detail = "LOADING";
            else
            {
                std::set<int> categories;
                for (const auto* row : rows)
                    if (row->browseCategory > 0)
                        categories.insert (row->browseCategory);

                card.detail = pagerules::countText ((int) rows.size(), "SOUND", "SOUNDS") + dotJoin +
                              pagerules::countText ((int) categories.size(), "CATEGORY", "CATEGORIES");
            }

            section.cards.push_back (card);
        }

        // Counts the cards that passed the search, not every pack.
        section.count = countOf ((int) section.cards.size(), "PACK", "PACKS");
        v.cards.push_back (section);
    }

    // The cards are empty when no section was added, or when the only one has no cards, as with a
    // PACKS search that matches nothing.
    const auto empty = v.cards.empty() || (v.cards.size() == 1 && v.cards.front().cards.empty());

    if (! empty)
        return;

    // The checks run in order: LOADING first, then a failed or packless catalogue, then a search
    // that left nothing.
    if (directory == SamplesModel::notLoaded)
    {
        v.cardsEmptyHeadline = "LOADING";
        v.cardsEmptyLine = "READING THE CATALOGUE.";
    }
    else if (directory == SamplesModel::failed || model.packs().empty())
    {
        v.cardsEmptyHeadline = directory == SamplesModel::failed ? "CATALOGUE NOT AVAILABLE" : "NO PACKS YET";
        v.cardsEmptyLine = "THE CATALOGUE COULD NOT BE REACHED.";
    }
    else
    {
        v.cardsEmptyHeadline = "NO PACK MATCHES THIS SEARCH";
        v.cardsEmptyLine = "CLEAR THE SEARCH TO SEE EVERY PACK.";
    }
}

void SamplesPageState::buildStats (PageView& v) const
{
    const auto& s = browse.state();
    const auto shownCount = juce::String ((int) v.rows.size());
    const auto packCount = juce::String ((int) model.packs().size());
    // Takes the sortMenu entry one past sortKey and keeps its text up to the first triple space.
    const auto sortLabel =
        sortMenu()[(size_t) s.sortKey + 1].text.upToFirstOccurrenceOf ("   ", false, false);

    if (v.packOpen)
    {
        const auto listState = model.packListState (s.openPack);
        const auto archiveRows = model.archiveRowsOf (s.openPack);
        const auto n = (int) archiveRows.size();
        int m = 0;
        for (const auto* row : archiveRows)
            m += inLibrary (*row) ? 1 : 0;

        juce::String sounds;
        // A failed list with 12 rows in hand reads "12", the dot and "PARTIAL", and with none it
        // reads "-". A list with no rows yet that is still loading or pending reads LOADING.
        if (listState == SamplesModel::failed)
            sounds = n > 0 ? juce::String (n) + dotJoin + "PARTIAL" : juce::String ("-");
        else if (n == 0 && (listState == SamplesModel::notLoaded || model.isPending (s.openPack)))
            sounds = "LOADING";
        else
            sounds = juce::String (n);

        const auto* pack = model.findPack (s.openPack);
        // FILTER shows the chosen tag, or else the number of chosen categories.
        v.stats = {
            {"SOUNDS", sounds},
            {"ON THIS PC", juce::String (m) + "  OF  " + juce::String (n)},
            {"CATEGORIES", juce::String ((int) browse.categoryCounts().size())},
            {"FORMAT", pack != nullptr && pack->format.isNotEmpty() ? pack->format.toUpperCase() : "-"},
            {"LICENCE", pack != nullptr && pack->licence.isNotEmpty() ? pack->licence.toUpperCase() : "-"},
            {"SHOWN", shownCount},
            {"FILTER", s.tag.isNotEmpty() ? s.tag.toUpperCase() : juce::String (s.categories.size())}};
    }
    else if (s.tab == browse::FAVORITES)
        v.stats = {{"PACKS", packCount},
                   {"FAVORITES", juce::String (v.candidateCount)},
                   {"SHOWN", shownCount},
                   {"SORT", sortLabel}};
    else if (s.tab == browse::SOUNDS)
        v.stats = {
            {"PACKS", packCount},
            {"SOUNDS", model.allSettled() ? juce::String (v.candidateCount) : juce::String ("LOADING")},
            {"SHOWN", shownCount},
            {"SORT", sortLabel}};
    else if (s.tab == browse::PACKS)
    {
        // Across every pack: owned counts packs on the account, downloaded counts fully downloaded
        // ones, and sounds sums their archive rows.
        int owned = 0, downloaded = 0, sounds = 0;
        for (const auto& pack : model.packs())
        {
            owned += model.isOnAccount (pack.id) ? 1 : 0;
            downloaded += model.packStatus (pack.id) == SamplesModel::statusDownloaded ? 1 : 0;
            sounds += (int) model.archiveRowsOf (pack.id).size();
        }
        v.stats = {{"PACKS", packCount},
                   {"OWNED", juce::String (owned)},
                   {"SOUNDS", juce::String (sounds)},
                   {"DOWNLOADED", juce::String (downloaded)}};
    }
    else
    {
        int sounds = 0;
        for (const auto& pack : model.packs())
            sounds += (int) model.archiveRowsOf (pack.id).size();
        // The CATEGORIES stat is the card count of the first card section, so it depends on
        // buildCards having run.
        v.stats = {{"PACKS", packCount},
                   {"SOUNDS", juce::String (sounds)},
                   {"CATEGORIES", juce::String (v.cards.empty() ? 0 : (int) v.cards.front().cards.size())}};
    }
}

void SamplesPageState::buildEmpty (PageView& v) const
{
    // Empty text is needed only when the table is shown with no rows.
    if (! v.tableShown || ! v.rows.empty())
        return;

    const auto& s = browse.state();
    const auto listState = v.packOpen ? model.packListState (s.openPack) : 0;
    const auto packRows = v.packOpen ? model.rowsOf (s.openPack).size() : 0;
    // Inside a pack, LOADING means no rows yet while the list is unloaded or pending; outside one,
    // it means the catalogue is unloaded.
    const auto loading =
        v.packOpen ? packRows == 0 && (listState == SamplesModel::notLoaded || model.isPending (s.openPack))
                   : model.directoryState() == SamplesModel::notLoaded;

    const auto set = [&] (const char* headline, const char* line)
    {
        v.emptyHeadline = headline;
        v.emptyLine = line;
    };

    // The favourites message outranks LOADING, so an empty FAVORITES view never reads as loading.
    if ((! v.packOpen && s.tab == browse::FAVORITES) || (v.packOpen && s.source == browse::FAVORITES_SOURCE))
        set ("NOTHING IS FAVORITED YET", "THE HEART ON ANY ROW PUTS IT HERE. FAVORITES ARE KEPT ON THIS PC.");
    else if (loading)
        set ("LOADING", "READING THE CATALOGUE.");
    else if (v.packOpen && s.source == browse::ON_THIS_PC)
        set ("NOTHING FROM THIS PACK IS ON THIS PC YET", "");
    else if (v.packOpen && listState == SamplesModel::failed)
        set ("THE SAMPLE LIST COULD NOT BE REACHED",
             "THE LAST LIST IN HAND IS STILL SHOWN WHERE THERE IS ONE.");
    else if (! v.packOpen && model.directoryState() == SamplesModel::failed && v.candidateCount == 0)
        set ("CATALOGUE NOT AVAILABLE", "THE CATALOGUE COULD NOT BE REACHED.");
    else if (! v.packOpen && s.tab == browse::SOUNDS && model.packs().empty())
        set ("NO PACKS YET", "");
    else
        set ("NO SAMPLE MATCHES THIS FILTER", "CLEAR A FILTER TO WIDEN THE LIST.");
}
} // namespace hub::samples
