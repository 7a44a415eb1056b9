/*
 * Filters, orders and describes the sample rows of one browsing view, and keeps the state of that
 * view in `current`. Each mutator edits `current` and then calls changed(), which only fires
 * onChanged. Per-row facts are built once into a cached Facts, keyed on the model's rows revision
 * and the open pack, so filter changes reuse it while catalogue or pack changes rebuild it.
 * visibleRows and orderOf call facts() before they touch `cache`, and they fill its sort orders
 * and popular plan lazily. The sort choice for the sounds and favourites scopes is read from and
 * written to HubPrefs as a JSON object with one property per scope.
 */
#include "samples/SampleBrowser.h"

#include "core/HubPrefs.h"
#include "core/JsonGuard.h"
#include "core/TextMarks.h"
#include "samples/SampleLibrary.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>

namespace hub::samples
{
namespace
{
// The type words are compared case-sensitively with typeWord and with rail chip text, so chips
// must send exactly these strings.
const char* const loopWord = "LOOP";
const char* const oneShotWord = "ONE SHOT";
// Group names that chooseRailChip recognises; any other group is ignored without a notification.
const char* const railBpm = "bpm";
const char* const railType = "type";
const char* const railKey = "key";
const char* const majorWord = "MAJOR";
const char* const minorWord = "MINOR";
// Scope names, used as property names in the stored sort object.
const char* const soundsScope = "sounds";
const char* const favoritesScope = "favorites";
// The stored sort value is "word|asc" or "word|desc"; loadSortForScope treats any suffix other
// than descending as ascending.
const char* const descending = "desc";
const char* const ascendingWord = "asc";

// Indexed by browse::SortKey, both ways: loadSortForScope casts the position to a SortKey and
// storeSort indexes by it, so this order must match the enum's and sortKeyCount must equal its
// length.
const char* const sortWords[] = {"popular", "index", "name", "bpm", "key", "length"};
constexpr int sortKeyCount = 6;

/** Rows without a tempo sort after every real one. */
constexpr int noTempoSortValue = 100000;
// Lower-cased keys that start with a note letter sort before this text, so rows without a key land
// after them in the key order.
const char* const noKeySortText = "zzzz";

// Bounds are inclusive. The name is both the chip text offered by bpmBuckets and the text
// chooseRailChip matches.
struct TempoBucket
{
    const char* name;
    int bottom, top;
};

// Contiguous from 1 to 400; choosing "120-139" sets bpmMin 120 and bpmMax 139.
const TempoBucket tempoBuckets[] = {
    {"< 90", 1, 89}, {"90-119", 90, 119}, {"120-139", 120, 139}, {"140-159", 140, 159}, {"160 +", 160, 400}};

/** The span the tempo panel works in when no candidate has a tempo. */
constexpr int widestTempoLow = 1;
constexpr int widestTempoHigh = 400;

// Each sharp paired with the letter that keyLabel shows before flatSign, e.g. "C#" is shown as "D"
// followed by flatSign.
const std::pair<const char*, const char*> flatLabels[] = {
    {"C#", "D"}, {"D#", "E"}, {"F#", "G"}, {"G#", "A"}, {"A#", "B"}};
const char* const flatSign = "\xe2\x99\xad";

// Full lower-casing through juce, used for the search text and key sort texts.
std::string lowerUtf8 (const juce::String& text)
{
    return text.toLowerCase().toStdString();
}

/** Appends the text lower-cased as UTF-8; plain ASCII (most titles) without making a new string. */
void appendLowerCase (std::string& target, const juce::String& text)
{
    // First pass: any byte of 0x80 or more means non-ASCII text, so the whole title is lower-cased
    // by juce and appended instead.
    const auto* bytes = text.toRawUTF8();

    for (auto* p = bytes; *p != 0; ++p)
    {
        if ((unsigned char) *p >= 0x80)
        {
            target += text.toLowerCase().toRawUTF8();
            return;
        }
    }

    // ASCII path folds only A to Z. Both paths append without a terminator; facts() adds the zero
    // byte.
    for (auto* p = bytes; *p != 0; ++p)
        target += (char) (*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
}

/** Chromatic position for ordering; roots outside the twelve names come after them, by text. */
int chromaticRank (const juce::String& root)
{
    const auto i = chromaticIndex (root);
    // Any negative index becomes 12, one past the last chromatic position, so unusual roots follow
    // the twelve.
    return i >= 0 ? i : 12;
}

void sortChromatically (juce::StringArray& roots)
{
    // By rank, then by text; "E#" and "Cb" both rank 12 and so sort as "Cb", "E#", after "B".
    std::sort (roots.begin(), roots.end(),
               [] (const juce::String& a, const juce::String& b)
               {
                   const auto ra = chromaticRank (a), rb = chromaticRank (b);
                   return ra != rb ? ra < rb : a < b;
               });
}
} // namespace

//==============================================================================
bool BrowseState::anyFilterActive() const
{
    // A browse category, tab or open pack narrows the rows too but does not count as a filter
    // here.
    return categories.size() > 0 || search.isNotEmpty() || typeWord.isNotEmpty() || format.isNotEmpty() ||
           tag.isNotEmpty() || keyRoots.size() > 0 || bpmMin != 0 || bpmMax != 0 || keyMode != keyname::any ||
           source != browse::ALL;
}

//==============================================================================
/** What the rows of one view need for filtering and sorting, worked out once per catalogue change and kept
    in compact arrays, so that a pass over a hundred thousand rows touches the rows themselves only for the
    rarer filters. */
struct SampleBrowser::Facts
{
    // Bits combined into one byte per row in flags.
    enum Flag : juce::uint8
    {
        bpmKnown = 1,
        hasPreview = 2,
        hasKey = 4
    };

    // These two fields are the cache key that facts() checks before reusing the object.
    juce::uint64 rowsRevision = 0;
    juce::String openPack;

    // Position i in every per-row array below describes rows[i].
    std::vector<const Row*> rows;

    /** Every title lower-cased, each followed by a zero byte; titleStart[i] is where row i's begins, and
        one more entry marks the end. */
    std::string titleText;
    // E.g. titles "Kick" and "Snare" give titleText "kick\0snare\0" and titleStart {0, 5, 11}.
    std::vector<juce::uint32> titleStart;

    // Root indexes fit an int8 because rootNames is capped at 127 entries.
    std::vector<juce::int8> roots; ///< index into rootNames; -1 when the key has no root
    // keyMode of the row's key cast to int, compared directly with the wanted mode.
    std::vector<juce::int8> modes;
    // The row's Form cast to a byte, compared with Form::unknown and the wanted form.
    std::vector<juce::uint8> forms;
    std::vector<juce::uint8> flags;
    // Compared with current.browseCategory when no pack is open.
    std::vector<juce::int8> browseCategories;
    // Capped at 255 names so an index fits a byte.
    std::vector<juce::uint8> formats; ///< index into formatNames; 0 for a row without a format
    // Meaningful only when the row's bpmKnown flag is set.
    std::vector<int> bpms;
    // Starts with chromaticRoots(); roots spelled otherwise are appended as facts() meets them.
    juce::StringArray rootNames;
    juce::StringArray formatNames; ///< lower-cased; [0] is the empty text

    /** Candidate positions in the order of each sort key (index 0, popular, is planned separately). */
    std::array<std::vector<int>, sortKeyCount> orders;
    // Set by orderOf once an order is built; a rebuilt Facts starts with all false.
    std::array<bool, sortKeyCount> ordered{};

    /** Each pack's rows in its popular sequence, the packs in dealing order. */
    std::vector<std::vector<int>> popularSequences;
    // Set by visibleRows once popularSequences is filled for these rows.
    bool popularPlanned = false;

    std::string_view title (size_t i) const
    {
        // Length excludes the zero byte: for row 1 above, 11 - 5 - 1 = 5 gives "snare".
        return std::string_view (titleText).substr (titleStart[i], titleStart[i + 1] - titleStart[i] - 1);
    }
};

SampleBrowser::SampleBrowser (SamplesModel& modelToUse, const Favourites& favouritesToUse,
                              LibraryQuery libraryFileExistsToUse)
    : model (modelToUse)
    , favourites (favouritesToUse)
    , libraryFileExists (std::move (libraryFileExistsToUse))
{
    // With no query supplied, a row counts as on this PC when its library file exists on disk.
    if (! libraryFileExists)
        libraryFileExists = [] (const Row& row) { return library::libraryFileOf (row).existsAsFile(); };

    // Sets the sort for the initial view from the stored preference.
    loadSortForScope();
}

SampleBrowser::~SampleBrowser() = default;

void SampleBrowser::changed()
{
    if (onChanged)
        onChanged();
}

//==============================================================================
std::vector<const Row*> SampleBrowser::candidateRows() const
{
    // Only rows that are archive files become candidates.
    std::vector<const Row*> rows;

    const auto addPack = [&] (const juce::String& packId)
    {
        for (const auto& row : model.rowsOf (packId))
            if (row.isArchiveFile())
                rows.push_back (&row);
    };

    // With a pack open, only that pack's rows; openPack lower-cases the id it stores.
    if (current.openPack.isNotEmpty())
    {
        addPack (current.openPack);
        return rows;
    }

    // A directory that names a pack twice still lists its rows once.
    juce::StringArray seen;

    // Pack ids are compared lower-cased, so ids differing only in case also count as the same
    // pack.
    for (const auto& pack : model.packs())
        if (seen.addIfNotAlreadyThere (pack.id.toLowerCase()))
            addPack (pack.id);

    return rows;
}

const SampleBrowser::Facts& SampleBrowser::facts() const
{
    // Filter, search and sort changes keep the cache; only a new rows revision or a different open
    // pack rebuilds it.
    if (cache != nullptr && cache->rowsRevision == model.rowsRevision() &&
        cache->openPack == current.openPack)
        return *cache;

    // A fresh Facts has no sort orders or popular plan yet; they are rebuilt lazily for the new
    // rows.
    auto f = std::make_unique<Facts>();
    f->rowsRevision = model.rowsRevision();
    f->openPack = current.openPack;
    f->rows = candidateRows();
    f->rootNames = chromaticRoots();
    f->formatNames.add ({});

    const auto n = f->rows.size();
    f->titleStart.reserve (n + 1);
    f->roots.reserve (n);
    f->modes.reserve (n);
    f->forms.reserve (n);
    f->flags.reserve (n);
    f->browseCategories.reserve (n);
    f->formats.reserve (n);
    f->bpms.reserve (n);

    // Keys and formats repeat across rows and usually share their text's storage: what was worked out for
    // one is kept for the next row holding the same text.
    std::map<const void*, std::pair<int, int>> keyFacts;
    std::map<const void*, int> formatFacts;

    for (const auto* row : f->rows)
    {
        // The start is recorded before the title is appended, so it points at the title's first
        // byte.
        f->titleStart.push_back ((juce::uint32) f->titleText.size());
        appendLowerCase (f->titleText, row->title);
        f->titleText += '\0';

        const void* keyText = row->key.getCharPointer().getAddress();
        auto knownKey = keyFacts.find (keyText);

        if (knownKey == keyFacts.end())
        {
            const auto root = keyRoot (row->key);
            // StringArray::indexOf compares case-sensitively here, so the root must match a stored
            // name exactly.
            auto rootIndex = root.isEmpty() ? -1 : f->rootNames.indexOf (root);

            // Roots spelled outside the twelve names ("Cb", "E#") are kept as written, as the filter
            // compares.
            if (root.isNotEmpty() && rootIndex < 0 && f->rootNames.size() < 127)
            {
                f->rootNames.add (root);
                rootIndex = f->rootNames.size() - 1;
            }

            knownKey = keyFacts.emplace (keyText, std::make_pair (rootIndex, (int) keyMode (row->key))).first;
        }

        const void* formatText = row->format.getCharPointer().getAddress();
        auto knownFormat = formatFacts.find (formatText);

        if (knownFormat == formatFacts.end())
        {
            // Zero stands for no format.
            auto formatIndex = 0;

            if (row->format.isNotEmpty())
            {
                const auto lower = row->format.toLowerCase();
                formatIndex = f->formatNames.indexOf (lower);

                // At the 255-name cap indexOf stays -1, jmax below makes it 0, and the row then
                // passes every format filter like one without a format.
                if (formatIndex < 0 && f->formatNames.size() < 255)
                {
                    f->formatNames.add (lower);
                    formatIndex = f->formatNames.size() - 1;
                }
            }

            knownFormat = formatFacts.emplace (formatText, juce::jmax (0, formatIndex)).first;
        }

        f->roots.push_back ((juce::int8) knownKey->second.first);
        f->modes.push_back ((juce::int8) knownKey->second.second);
        f->forms.push_back ((juce::uint8) row->form);
        f->flags.push_back ((juce::uint8) ((row->bpmKnown ? Facts::bpmKnown : 0) |
                                           (row->previewURL.isNotEmpty() ? Facts::hasPreview : 0) |
                                           (row->key.isNotEmpty() ? Facts::hasKey : 0)));
        f->browseCategories.push_back ((juce::int8) row->browseCategory);
        f->formats.push_back ((juce::uint8) knownFormat->second);
        f->bpms.push_back (row->bpm);
    }

    // Closing entry, so title(i) and the search pass can read titleStart[i + 1] for the last row.
    f->titleStart.push_back ((juce::uint32) f->titleText.size());
    // Replacing the cache drops the old orders and plan together with the old rows.
    cache = std::move (f);
    return *cache;
}

int SampleBrowser::candidateCount() const
{
    const auto& f = facts();

    // On the favourites tab outside a pack only favourite rows count; no other filter is applied
    // here.
    if (current.openPack.isEmpty() && current.tab == browse::FAVORITES)
        return (int) std::count_if (f.rows.begin(), f.rows.end(),
                                    [this] (const Row* r) { return favourites.isFavourite (r->id); });

    return (int) f.rows.size();
}

//==============================================================================
std::vector<const Row*> SampleBrowser::visibleRows (bool applyCategoryFilter) const
{
    // facts() is called first so `cache` is current before the popular branch reads it directly.
    const auto& f = facts();
    const auto& s = current;
    const auto packOpen = s.openPack.isNotEmpty();
    const auto n = f.rows.size();

    // The query, prepared once for the whole pass.
    std::vector<bool> wantedRoots ((size_t) f.rootNames.size(), false);

    for (const auto& root : s.keyRoots)
        if (const auto i = f.rootNames.indexOf (root); i >= 0)
            wantedRoots[(size_t) i] = true;

    const auto keyFilter = s.keyRoots.size() > 0 || s.keyMode != keyname::any;
    const auto categoryFilter = applyCategoryFilter && s.categories.size() > 0;
    // Any other non-empty word gives -1 while typeFilter is still on, so only rows of unknown form
    // pass.
    const auto wantedForm = s.typeWord == loopWord      ? (int) Form::loop
                            : s.typeWord == oneShotWord ? (int) Form::oneShot
                                                        : -1;
    const auto typeFilter = s.typeWord.isNotEmpty();

    // A format no candidate has matches only the rows without a format.
    const auto formatFilter = s.format.isNotEmpty();
    // Compared lower-cased on both sides, so the upper-cased chips from availableFormats match.
    const auto wantedFormat = formatFilter ? f.formatNames.indexOf (s.format.toLowerCase()) : 0;

    // The search runs once over all titles at once; each row is then a look-up.
    const auto search = lowerUtf8 (s.search.trim());
    std::vector<bool> found;

    if (! search.empty())
    {
        found.assign (n, false);
        size_t row = 0;

        // A match cannot span two titles because the search text holds no zero byte. Matches come
        // in rising order, so row only moves forward. After a match the search jumps to the next
        // title, marking each row once. E.g. "kick\0snare\0" searched for "a": match at 7, row
        // advances to 1 since titleStart[1] = 5 <= 7, found[1] is set, and the search resumes at
        // 11 and ends.
        for (auto at = f.titleText.find (search); at != std::string::npos; at = f.titleText.find (search, at))
        {
            while (f.titleStart[row + 1] <= at)
                ++row;

            found[row] = true;
            at = f.titleStart[row + 1];
        }
    }

    // Outside a pack the tab and browse category narrow the rows; inside a pack the source does.
    // Each scope ignores the other's settings.
    const auto keep = [&] (int position)
    {
        const auto i = (size_t) position;

        if (! packOpen)
        {
            if (s.tab == browse::FAVORITES && ! favourites.isFavourite (f.rows[i]->id))
                return false;

            if (s.browseCategory != 0 && f.browseCategories[i] != s.browseCategory)
                return false;
        }
        else if (s.source != browse::ALL)
        {
            const auto& row = *f.rows[i];

            switch (s.source)
            {
                case browse::PREVIEWS:
                    if ((f.flags[i] & Facts::hasPreview) == 0)
                        return false;
                    break;
                case browse::PACK_FILES:
                    if (row.file.isEmpty())
                        return false;
                    break;
                case browse::ON_THIS_PC:
                    // Calls the library query once per row; by default that checks a file on disk.
                    if (! libraryFileExists (row))
                        return false;
                    break;
                case browse::FAVORITES_SOURCE:
                    if (! favourites.isFavourite (row.id))
                        return false;
                    break;
                default:
                    break;
            }
        }

        // Category names are matched ignoring case.
        if (categoryFilter && ! s.categories.contains (f.rows[i]->category, true))
            return false;

        if (formatFilter && f.formats[i] != 0 && (int) f.formats[i] != wantedFormat)
            return false;

        // Rows of unknown type pass every type filter: the store did not say, and hiding them would hide
        // most of an unlabelled pack.
        if (typeFilter && f.forms[i] != (juce::uint8) Form::unknown && (int) f.forms[i] != wantedForm)
            return false;

        // Tempo filtering is on only while bpmMin is positive; rows without a known tempo fail it
        // and bounds are inclusive, so with 120-139 a tempo of 139 passes and 140 fails.
        if (s.bpmMin > 0 &&
            ! ((f.flags[i] & Facts::bpmKnown) != 0 && s.bpmMin <= f.bpms[i] && f.bpms[i] <= s.bpmMax))
            return false;

        if (keyFilter)
        {
            const auto root = f.roots[i];

            // Any key filter, including mode alone, drops rows without a key or whose root could
            // not be indexed.
            if ((f.flags[i] & Facts::hasKey) == 0 || root < 0)
                return false;

            if (s.keyRoots.size() > 0 && ! wantedRoots[(size_t) root])
                return false;

            if (s.keyMode != keyname::any && f.modes[i] != s.keyMode)
                return false;
        }

        // Tags apply only inside a pack; each row tag is trimmed and matched ignoring case.
        if (packOpen && s.tag.isNotEmpty() &&
            std::none_of (f.rows[i]->tags.begin(), f.rows[i]->tags.end(),
                          [&] (const juce::String& t) { return t.trim().equalsIgnoreCase (s.tag); }))
            return false;

        if (! search.empty() && ! found[i])
            return false;

        return true;
    };

    std::vector<const Row*> visible;

    const auto sortKey = s.sortKey;

    if (sortKey == browse::SortKey::popular)
    {
        // The plan lives on the cache, so a rebuilt Facts is planned afresh on the next popular
        // pass.
        if (! cache->popularPlanned)
        {
            // Planned over every candidate: filtering afterwards keeps each pack's sequence in order.
            cache->popularSequences = popularPlan (f.rows);
            cache->popularPlanned = true;
        }

        // Each pack's sequence filtered, then dealt round-robin in pack order.
        std::vector<std::vector<const Row*>> hands;
        // Empty hands are not kept, so the dealing loop only visits packs that still have rows.
        hands.reserve (cache->popularSequences.size());
        size_t total = 0;

        for (const auto& sequence : cache->popularSequences)
        {
            std::vector<const Row*> hand;

            for (const auto i : sequence)
                if (keep (i))
                    hand.push_back (f.rows[(size_t) i]);

            total += hand.size();

            if (! hand.empty())
                hands.push_back (std::move (hand));
        }

        visible.reserve (total);

        // E.g. hands {a1, a2, a3} and {b1} deal a1, b1, a2, a3; the loop stops once all total rows
        // are placed.
        for (size_t round = 0; visible.size() < total; ++round)
            for (const auto& hand : hands)
                if (round < hand.size())
                    visible.push_back (hand[round]);

        return visible;
    }

    // Orders are built ascending only; descending walks the same order backwards, so ties also
    // come out reversed.
    const auto& order = orderOf (sortKey);

    if (s.ascending)
    {
        for (const auto i : order)
            if (keep (i))
                visible.push_back (f.rows[(size_t) i]);
    }
    else
    {
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (keep (*it))
                visible.push_back (f.rows[(size_t) *it]);
    }

    return visible;
}

const std::vector<int>& SampleBrowser::orderOf (browse::SortKey sortKey) const
{
    const auto& f = facts();
    // facts() above ensures `cache` matches the current rows before its orders are read.
    auto& order = cache->orders[(size_t) sortKey];

    if (cache->ordered[(size_t) sortKey])
        return order;

    order.resize (f.rows.size());

    for (size_t i = 0; i < order.size(); ++i)
        order[i] = (int) i;

    // Stable sort from identity order, so ties keep candidate order: pack order, then each pack's
    // row order.
    const auto by = [&] (auto value)
    { std::stable_sort (order.begin(), order.end(), [&] (int a, int b) { return value (a) < value (b); }); };

    switch (sortKey)
    {
        case browse::SortKey::index:
            by ([&] (int i) { return f.rows[(size_t) i]->index; });
            break;
        case browse::SortKey::name:
            by ([&] (int i) { return f.title ((size_t) i); });
            break;
        case browse::SortKey::bpm:
            by ([&] (int i)
                { return f.rows[(size_t) i]->bpmKnown ? f.rows[(size_t) i]->bpm : noTempoSortValue; });
            break;
        case browse::SortKey::key:
        {
            // Key order is by lower-cased text, not chromatic.
            std::vector<std::string> keys;
            keys.reserve (f.rows.size());

            for (const auto* row : f.rows)
                keys.push_back (row->key.isEmpty() ? std::string (noKeySortText) : lowerUtf8 (row->key));

            by ([&] (int i) -> const std::string& { return keys[(size_t) i]; });
            break;
        }
        case browse::SortKey::length:
            by ([&] (int i) { return f.rows[(size_t) i]->seconds; });
            break;
        // Left in identity order; visibleRows never asks for the popular order.
        case browse::SortKey::popular: // dealt per pack by visibleRows, never ordered here
            break;
    }

    cache->ordered[(size_t) sortKey] = true;

    return order;
}

//==============================================================================
std::vector<std::vector<int>> SampleBrowser::popularPlan (const std::vector<const Row*>& rows) const
{
    std::vector<popular::PackRelease> scope;

    if (current.openPack.isNotEmpty())
    {
        const auto* pack = model.findPack (current.openPack);
        // A pack the model cannot find is planned with an empty release date.
        scope.push_back ({current.openPack, pack != nullptr ? pack->releasedAt : juce::String()});
    }
    else
    {
        for (const auto& pack : model.packs())
            scope.push_back ({pack.id, pack.releasedAt});
    }

    return popular::plan (rows, scope);
}

std::vector<const Row*> SampleBrowser::popularOrder (const std::vector<const Row*>& rows) const
{
    // Plans and deals an arbitrary row list in one call, without touching the cache.
    return popular::deal (rows, popularPlan (rows));
}

//==============================================================================
std::pair<int, int> SampleBrowser::tempoSpan() const
{
    // Only rows with a known tempo count; e.g. known tempos 92 and 128 give (92, 128), and no
    // known tempo gives (0, 0).
    const auto& f = facts();
    auto lowest = std::numeric_limits<int>::max();
    auto highest = std::numeric_limits<int>::min();

    for (const auto* row : f.rows)
    {
        if (! row->bpmKnown)
            continue;

        lowest = juce::jmin (lowest, row->bpm);
        highest = juce::jmax (highest, row->bpm);
    }

    return lowest > highest ? std::pair<int, int> (0, 0) : std::pair<int, int> (lowest, highest);
}

juce::StringArray SampleBrowser::bpmBuckets() const
{
    const auto& f = facts();

    // No known tempo means no buckets at all.
    if (std::none_of (f.rows.begin(), f.rows.end(), [] (const Row* r) { return r->bpmKnown; }))
        return {};

    const auto [lowest, highest] = tempoSpan();
    juce::StringArray offered;

    // Buckets overlapping the span are offered; for span 92 to 128 that is "90-119" and "120-139",
    // since "< 90" ends at 89.
    for (const auto& bucket : tempoBuckets)
        if (! (bucket.top < lowest || bucket.bottom > highest))
            offered.add (bucket.name);

    return offered;
}

juce::StringArray SampleBrowser::availableKeyRoots() const
{
    const auto& f = facts();
    // Roots present among all candidates, whatever filters are set.
    std::vector<bool> present ((size_t) f.rootNames.size(), false);

    for (const auto root : f.roots)
        if (root >= 0)
            present[(size_t) root] = true;

    juce::StringArray roots;

    for (size_t i = 0; i < present.size(); ++i)
        if (present[i])
            roots.add (f.rootNames[(int) i]);

    sortChromatically (roots);
    return roots;
}

juce::StringArray SampleBrowser::availableFormats() const
{
    // Upper-cased before deduplication, so "wav" and "WAV" yield one chip.
    juce::StringArray formats;

    for (const auto* row : facts().rows)
        if (row->format.isNotEmpty())
            formats.addIfNotAlreadyThere (row->format.toUpperCase());

    formats.sort (false);
    return formats;
}

std::vector<std::pair<juce::String, int>> SampleBrowser::categoryCounts() const
{
    // Grouped by lower-cased name, shown with the first spelling met and ordered by the map's key;
    // "Drums", "drums", "Bass" give ("Bass", 1) and ("Drums", 2).
    std::map<juce::String, std::pair<juce::String, int>> byLowerName;

    for (const auto* row : facts().rows)
    {
        if (row->category.isEmpty())
            continue;

        auto& entry = byLowerName[row->category.toLowerCase()];

        if (entry.first.isEmpty())
            entry.first = row->category;

        ++entry.second;
    }

    std::vector<std::pair<juce::String, int>> counts;

    for (const auto& entry : byLowerName)
        counts.push_back (entry.second);

    return counts;
}

//==============================================================================
juce::String SampleBrowser::bpmChipText() const
{
    // "BPM 120" for an exact tempo, "BPM 120-139" for a range.
    if (current.bpmMin <= 0)
        return "BPM ANY";

    return current.bpmMin == current.bpmMax
               ? "BPM " + juce::String (current.bpmMin)
               : "BPM " + juce::String (current.bpmMin) + "-" + juce::String (current.bpmMax);
}

juce::String SampleBrowser::keyChipText() const
{
    const auto& roots = current.keyRoots;

    // With no roots the chip shows only the mode.
    if (roots.isEmpty())
        return current.keyMode == keyname::major   ? "KEY MAJOR"
               : current.keyMode == keyname::minor ? "KEY MINOR"
                                                   : "KEY ANY";

    // Three or more roots give a count, e.g. "KEY 3 KEYS".
    if (roots.size() >= 3)
        return "KEY " + juce::String (roots.size()) + " KEYS";

    auto ordered = roots;
    sortChromatically (ordered);

    // Minor appends "m" to each root, so {"G", "C"} gives "Cm" and "Gm" joined by dot().
    if (current.keyMode == keyname::minor)
        for (auto& root : ordered)
            root << "m";

    return "KEY " + ordered.joinIntoString (dot());
}

juce::String SampleBrowser::typeChipText() const
{
    return current.typeWord == loopWord      ? "TYPE LOOPS"
           : current.typeWord == oneShotWord ? "TYPE ONE-SHOTS"
                                             : "TYPE ANY";
}

juce::String SampleBrowser::categoryChipText() const
{
    const auto& chosen = current.categories;

    if (chosen.isEmpty())
        return "CATEGORY ANY";

    if (chosen.size() >= 2)
        return "CATEGORY " + juce::String (chosen.size());

    // A single name longer than nine characters is shown as a count of one.
    return chosen[0].length() > 9 ? "CATEGORY 1" : "CATEGORY " + chosen[0].toUpperCase();
}

//==============================================================================
juce::String SampleBrowser::sortScope() const
{
    // Empty inside a pack and on tabs other than sounds and favourites; such views never read or
    // store a sort.
    if (current.openPack.isNotEmpty())
        return {};

    if (current.tab == browse::SOUNDS)
        return current.browseCategory == 0
                   ? juce::String (soundsScope)
                   : soundsScope + juce::String (":") + browseCategoryName (current.browseCategory);

    return current.tab == browse::FAVORITES ? juce::String (favoritesScope) : juce::String();
}

void SampleBrowser::loadSortForScope()
{
    // Defaults are set first, so missing or unreadable preferences leave popular ascending.
    current.sortKey = browse::SortKey::popular;
    current.ascending = true;

    const auto scope = sortScope();
    // Same formula as the identity in afterViewChange; the two must stay alike or the sort reloads
    // on every view change.
    loadedScope = current.openPack.isNotEmpty() ? "pack:" + current.openPack
                  : scope.isNotEmpty()          ? scope
                                                : "tab:" + juce::String ((int) current.tab);

    if (scope.isEmpty())
        return;

    const auto stored = HubPrefs::readPref (browse::sortPreferenceKey);

    if (! isJsonObject (stored))
        return;

    // E.g. "bpm|desc" selects the bpm order descending; an unknown word keeps the defaults.
    const auto text = jsonScalarText (stored.getProperty (juce::Identifier (scope), {}));
    const auto word = text.upToFirstOccurrenceOf ("|", false, false);

    for (int key = 0; key < sortKeyCount; ++key)
    {
        if (word == sortWords[key])
        {
            current.sortKey = static_cast<browse::SortKey> (key);
            current.ascending = text.fromFirstOccurrenceOf ("|", false, false) != descending;
            return;
        }
    }
}

void SampleBrowser::storeSort() const
{
    const auto scope = sortScope();

    if (scope.isEmpty())
        return;

    auto stored = HubPrefs::readPref (browse::sortPreferenceKey);
    // Clones the stored object so the other scopes' entries are kept and only this scope's
    // property changes.
    juce::DynamicObject::Ptr object = isJsonObject (stored)
                                          ? stored.getDynamicObject()->clone()
                                          : juce::DynamicObject::Ptr (new juce::DynamicObject());
    object->setProperty (juce::Identifier (scope), juce::String (sortWords[(size_t) current.sortKey]) + "|" +
                                                       (current.ascending ? ascendingWord : descending));

    // A failed write keeps the choice for this run; the preferences file stays as it was.
    HubPrefs::writePref (browse::sortPreferenceKey, juce::var (object.get()));
}

void SampleBrowser::afterViewChange()
{
    // Reloads the sort only when the view's scope changes, so filter changes keep the current
    // sort.
    const auto identity = current.openPack.isNotEmpty() ? "pack:" + current.openPack
                          : sortScope().isNotEmpty()    ? sortScope()
                                                        : "tab:" + juce::String ((int) current.tab);

    if (identity != loadedScope)
        loadSortForScope();

    changed();
}

//==============================================================================
void SampleBrowser::switchTab (browse::Tab tab)
{
    // Clears pack, browse category, search, categories, tag and source; type, tempo, key and
    // format stay as they were.
    current.openPack.clear();
    current.tab = tab;
    current.browseCategory = 0;
    current.search.clear();
    current.categories.clear();
    current.tag.clear();
    current.source = browse::ALL;
    afterViewChange();
}

void SampleBrowser::openPack (const juce::String& packId)
{
    // Lower-cased to match the key candidateRows and the facts cache use.
    current.openPack = packId.toLowerCase();
    current.tab = browse::PACKS;
    current.browseCategory = 0;
    current.search.clear();
    current.categories.clear();
    current.typeWord.clear();
    current.bpmMin = current.bpmMax = 0;
    current.keyRoots.clear();
    current.keyMode = keyname::any;
    current.tag.clear();
    current.source = browse::ALL;

    // A pack opens in its own order, whatever was remembered elsewhere; this is not stored.
    current.sortKey = browse::SortKey::index;
    current.ascending = true;
    // Marks the pack scope as loaded so a later afterViewChange for the same pack does not reload
    // the sort.
    loadedScope = "pack:" + current.openPack;

    // Rows loaded here reach the view when the model's rows revision changes and facts() rebuilds.
    model.loadPackSamples (current.openPack);
    changed();
}

void SampleBrowser::chooseCategory (int browseCategory)
{
    current.openPack.clear();
    current.tab = browse::SOUNDS;
    // Clamped to 0..browseCategoryCount, where 0 means every category.
    current.browseCategory = juce::jlimit (0, browseCategoryCount, browseCategory);
    current.categories.clear();
    current.tag.clear();
    current.source = browse::ALL;
    afterViewChange();
}

void SampleBrowser::clearFilters()
{
    current.categories.clear();
    current.search.clear();
    current.typeWord.clear();
    current.format.clear();
    current.bpmMin = current.bpmMax = 0;
    current.keyRoots.clear();
    current.keyMode = keyname::any;
    current.tag.clear();
    current.source = browse::ALL;
    changed();
}

void SampleBrowser::setSort (browse::SortKey sortKey)
{
    // Choosing the current key again flips the direction, except popular, which has none; a new
    // key starts ascending.
    if (sortKey == current.sortKey)
    {
        if (sortKey == browse::SortKey::popular)
            return;

        current.ascending = ! current.ascending;
    }
    else
    {
        current.sortKey = sortKey;
        current.ascending = true;
    }

    storeSort();
    changed();
}

void SampleBrowser::setSearch (const juce::String& text)
{
    current.search = text;
    changed();
}

void SampleBrowser::chooseRailChip (const juce::String& group, const juce::String& text)
{
    if (group == railBpm)
    {
        // Tempo is cleared first, so text naming no bucket leaves the tempo filter off.
        current.bpmMin = current.bpmMax = 0;

        for (const auto& bucket : tempoBuckets)
            if (text == bucket.name)
                std::tie (current.bpmMin, current.bpmMax) = std::make_pair (bucket.bottom, bucket.top);
    }
    else if (group == railType)
    {
        // Only the two known words are kept; any other text clears the type.
        current.typeWord = text == loopWord || text == oneShotWord ? text : juce::String();
    }
    else if (group == railKey)
    {
        if (text.isEmpty())
        {
            current.keyRoots.clear();
            current.keyMode = keyname::any;
        }
        else if (text == majorWord || text == minorWord)
        {
            // toggleKeyMode notifies by itself, hence the early return.
            toggleKeyMode (text == majorWord ? keyname::major : keyname::minor);
            return;
        }
        else if (current.keyRoots.contains (text))
            current.keyRoots.removeString (text);
        else
            current.keyRoots.add (text);
    }
    else
        return;

    changed();
}

void SampleBrowser::chooseSource (int source)
{
    // Clamped to the known sources; choosing a source also clears the category choices.
    current.source = juce::jlimit ((int) browse::ALL, (int) browse::FAVORITES_SOURCE, source);
    current.categories.clear();
    changed();
}

void SampleBrowser::toggleCategory (const juce::String& category)
{
    if (current.categories.contains (category))
        current.categories.removeString (category);
    else
        current.categories.add (category);

    changed();
}

void SampleBrowser::chooseTag (const juce::String& tag)
{
    // Choosing the current tag again clears it; the same toggle holds for formats below.
    current.tag = current.tag == tag ? juce::String() : tag;
    changed();
}

void SampleBrowser::chooseFormat (const juce::String& format)
{
    current.format = current.format == format ? juce::String() : format;
    changed();
}

//==============================================================================
bool SampleBrowser::tempoPanelStartsExact() const
{
    return current.bpmMin > 0 && current.bpmMin == current.bpmMax;
}

juce::String SampleBrowser::tempoFieldText (const juce::String& typed)
{
    // Digits only, at most three: "1a2b34" gives "123".
    return typed.retainCharacters ("0123456789").substring (0, 3);
}

void SampleBrowser::setTempoRange (const juce::String& minText, const juce::String& maxText)
{
    const auto minField = tempoFieldText (minText);
    const auto maxField = tempoFieldText (maxText);

    if (minField.isEmpty() && maxField.isEmpty())
    {
        current.bpmMin = current.bpmMax = 0;
        changed();
        return;
    }

    // Typed bounds are clamped into the candidates' tempo span, or 1 to 400 when none has a tempo.
    auto [lowest, highest] = tempoSpan();

    if (lowest == 0 && highest == 0)
        std::tie (lowest, highest) = std::make_pair (widestTempoLow, widestTempoHigh);

    // E.g. span 92 to 128 with min "80" and max empty gives 92 to 128; min "120" and max "100"
    // gives 120 and 100, swapped to 100 to 120.
    auto low = minField.isEmpty() ? lowest : juce::jmax (minField.getIntValue(), lowest);
    auto high = maxField.isEmpty() ? highest : juce::jmin (maxField.getIntValue(), highest);

    if (low > high)
        std::swap (low, high);

    current.bpmMin = low;
    current.bpmMax = high;
    changed();
}

void SampleBrowser::setExactTempo (const juce::String& text)
{
    const auto field = tempoFieldText (text);
    // "0" gives 0, which turns the tempo filter off since it needs a positive bpmMin.
    current.bpmMin = current.bpmMax = field.isEmpty() ? 0 : field.getIntValue();
    changed();
}

void SampleBrowser::dragTempo (double fraction)
{
    auto [lowest, highest] = tempoSpan();

    if (lowest == 0 && highest == 0)
        std::tie (lowest, highest) = std::make_pair (widestTempoLow, widestTempoHigh);

    // The fraction is clamped to 0..1 and mapped into the span, and the nearer end of the range
    // moves to it, the low end on a tie. E.g. span 90 to 130 with no filter and fraction 0.5:
    // tempo 110 is 20 from each end, so the range becomes 110 to 130.
    const auto tempo = lowest + juce::roundToInt (juce::jlimit (0.0, 1.0, fraction) * (highest - lowest));
    auto low = current.bpmMin > 0 ? current.bpmMin : lowest;
    auto high = current.bpmMin > 0 ? current.bpmMax : highest;

    if (std::abs (tempo - low) <= std::abs (tempo - high))
        low = tempo;
    else
        high = tempo;

    current.bpmMin = juce::jmin (low, high);
    current.bpmMax = juce::jmax (low, high);
    changed();
}

void SampleBrowser::toggleKeyRoot (const juce::String& root)
{
    // Only roots present among the candidates can be toggled; rail chips in chooseRailChip skip
    // this check.
    if (! availableKeyRoots().contains (root))
        return;

    if (current.keyRoots.contains (root))
        current.keyRoots.removeString (root);
    else
        current.keyRoots.add (root);

    changed();
}

void SampleBrowser::toggleKeyMode (keyname::Mode mode)
{
    // Choosing the current mode again returns to any.
    current.keyMode = current.keyMode == mode ? keyname::any : mode;
    changed();
}

void SampleBrowser::setFlatKeys (bool flat)
{
    current.flatKeys = flat;
    changed();
}

juce::String SampleBrowser::keyLabel (const juce::String& root) const
{
    // Only the five sharps in flatLabels get a flat label; every other root is shown as given.
    if (current.flatKeys)
        for (const auto& [sharp, letter] : flatLabels)
            if (root == sharp)
                return letter + juce::String (juce::CharPointer_UTF8 (flatSign));

    return root;
}

void SampleBrowser::chooseTypeWord (const juce::String& word)
{
    // Any word is accepted here, unlike chooseRailChip, which keeps only the two known words.
    current.typeWord = current.typeWord == word ? juce::String() : word;
    changed();
}

void SampleBrowser::clearPanel (browse::FilterPanelKind panel)
{
    switch (panel)
    {
        case browse::tempoPanel:
            current.bpmMin = current.bpmMax = 0;
            break;
        case browse::keyPanel:
            current.keyRoots.clear();
            current.keyMode = keyname::any;
            break;
        case browse::typePanel:
            current.typeWord.clear();
            break;
        case browse::categoryPanel:
            current.categories.clear();
            break;
        // No panel changes nothing and sends no notification.
        case browse::noPanel:
            return;
    }

    changed();
}
} // namespace hub::samples
