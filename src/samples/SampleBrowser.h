#pragma once

#include "samples/Favourites.h"
#include "samples/PopularOrder.h"
#include "samples/SampleNames.h"
#include "samples/SamplesModel.h"

#include <functional>
#include <memory>

namespace hub::samples
{
namespace browse
{
enum Tab
{
    BROWSE = 0,
    SOUNDS = 1,
    FAVORITES = 2,
    PACKS = 3
};

/** Where a sample lives, as the source filter of a pack view offers it. */
enum Source
{
    ALL = 0,
    PREVIEWS = 1,
    PACK_FILES = 2,
    ON_THIS_PC = 3,
    FAVORITES_SOURCE = 4
};

/** The orders the sample list can be sorted in; the menu lists them in this order. */
enum class SortKey
{
    popular,
    index,
    name,
    bpm,
    key,
    length
};

/** The pop-up filter panels. */
enum FilterPanelKind
{
    noPanel = 0,
    tempoPanel = 1,
    keyPanel = 2,
    typePanel = 3,
    categoryPanel = 4
};

/** The preference that remembers the sort per scope. */
inline constexpr const char* sortPreferenceKey = "samples_sort_v1";
} // namespace browse

/** What the samples page shows: its tab, the open pack, every filter and the sort. Plain value. */
struct BrowseState
{
    browse::Tab tab = browse::BROWSE;
    int browseCategory = 0; ///< 0..7; 0 = all
    juce::String openPack;  ///< lower-cased; empty when none
    juce::String search;
    juce::String typeWord; ///< "", "LOOP" or "ONE SHOT"
    int bpmMin = 0;        ///< 0: no tempo filter
    int bpmMax = 0;
    juce::StringArray keyRoots; ///< sharp spelling
    keyname::Mode keyMode = keyname::any;
    juce::String tag;
    juce::String format;
    juce::StringArray categories;
    int source = browse::ALL;
    browse::SortKey sortKey = browse::SortKey::popular;
    bool ascending = true;
    bool flatKeys = false;

    /** True when any filter narrows the list. */
    bool anyFilterActive() const;
};

/** The browse logic of the samples page: which rows a view draws from, the filters, the sort orders
    (among them the deterministic "popular" shuffle), the offers of the filter controls and their chip
    texts, and the sort remembered per scope in the preferences.

    Works on the message thread over the catalogue and the favourites it is given, which must outlive it.
    What each row needs for filtering and sorting (lower-cased title, key root and mode, the order of every
    sort key, each pack's shuffled sequence) is worked out once per catalogue change and view, so a
    keystroke costs one pass over the rows.
*/
class SampleBrowser final
{
public:
    /** Whether a row's library file exists on this computer (the ON THIS PC source). */
    using LibraryQuery = std::function<bool (const Row&)>;

    /** `libraryFileExists` defaults to the sample library's rule. */
    SampleBrowser (SamplesModel& model, const Favourites& favourites, LibraryQuery libraryFileExists = {});
    ~SampleBrowser();

    const BrowseState& state() const { return current; }

    /** Called after every state change, so the page rebuilds its view. */
    std::function<void()> onChanged;

    //==============================================================================
    /** The archive-file rows of the open pack, or of every pack of the directory in order. */
    std::vector<const Row*> candidateRows() const;

    /** The candidates that pass every filter, in the chosen order. */
    std::vector<const Row*> visibleRows (bool applyCategoryFilter = true) const;

    /** How many candidates the view counts: all of them, or in the FAVORITES tab without a pack the
        favourites among them. */
    int candidateCount() const;

    /** The tempo bucket names offered for the candidates, in order. */
    juce::StringArray bpmBuckets() const;

    /** The distinct key roots of the candidates, in chromatic order from C. */
    juce::StringArray availableKeyRoots() const;

    /** The formats of the candidates, upper-cased, without repeats, sorted. */
    juce::StringArray availableFormats() const;

    /** The row categories of the candidates with their counts, sorted by name ignoring case. */
    std::vector<std::pair<juce::String, int>> categoryCounts() const;

    /** The lowest and highest known tempo of the candidates; {0, 0} when none is known. */
    std::pair<int, int> tempoSpan() const;

    juce::String bpmChipText() const;
    juce::String keyChipText() const;
    juce::String typeChipText() const;
    juce::String categoryChipText() const;

    //==============================================================================
    void switchTab (browse::Tab tab);
    void openPack (const juce::String& packId);
    void chooseCategory (int browseCategory);
    void clearFilters();
    void setSort (browse::SortKey sortKey);
    void setSearch (const juce::String& text);

    /** A chip of the side rail: group "bpm", "type" or "key" with the chip's text, or an empty text when
        the chip was already selected or is "ANY". */
    void chooseRailChip (const juce::String& group, const juce::String& text);

    /** A source item: sets the source and clears the category selection. */
    void chooseSource (int source);

    /** A category item: toggles the category's name. */
    void toggleCategory (const juce::String& category);

    /** A tag item: selects the tag, or clears it when it was the selected one. */
    void chooseTag (const juce::String& tag);

    /** A format chip: selects the format, or clears it when it was the selected one. */
    void chooseFormat (const juce::String& format);

    //==============================================================================
    /** Whether the tempo panel opens in EXACT mode (a single tempo is set). */
    bool tempoPanelStartsExact() const;

    /** The tempo panel in RANGE mode, after a keystroke in MIN or MAX. */
    void setTempoRange (const juce::String& minText, const juce::String& maxText);

    /** The tempo panel in EXACT mode, after a keystroke in BPM. */
    void setExactTempo (const juce::String& text);

    /** A drag on the tempo bar at a fraction (0..1) of its width moves the nearer end of the range. */
    void dragTempo (double fraction);

    /** The text a tempo field keeps of what was typed: digits only, at most three. */
    static juce::String tempoFieldText (const juce::String& typed);

    /** A key panel click on a root; ignored for roots no candidate has. */
    void toggleKeyRoot (const juce::String& root);

    /** MAJOR or MINOR in the key panel or the rail: choosing the current mode again clears it. */
    void toggleKeyMode (keyname::Mode mode);

    /** The key panel's choice tabs: "FLAT KEYS" (true) or "SHARP KEYS" (false). */
    void setFlatKeys (bool flat);

    /** A key panel label: the root, or with flat keys the next letter and "♭" for the black keys. */
    juce::String keyLabel (const juce::String& root) const;

    /** The type panel: selects the word, or clears it when it was selected. */
    void chooseTypeWord (const juce::String& word);

    /** The CLEAR action of a panel: clears that panel's own filter. */
    void clearPanel (browse::FilterPanelKind panel);

    //==============================================================================
    /** Where the sort of the current view is remembered: "sounds", "sounds:<category>", "favorites", or
        empty when it is not remembered. */
    juce::String sortScope() const;

    /** The popular order of the rows given, for the packs in scope (all directory packs, or the open
        one). Exposed for tests. */
    std::vector<const Row*> popularOrder (const std::vector<const Row*>& rows) const;

    /** The FNV-1a 64-bit hash of text's UTF-8 bytes. */
    static juce::uint64 fnv1a64 (const juce::String& text) { return popular::fnv1a64 (text); }

    /** The SplitMix64 finaliser (with the golden-ratio increment first). */
    static juce::uint64 splitMix64 (juce::uint64 x) { return popular::splitMix64 (x); }

    /** The date of a release text when its first 10 characters are a valid year-month-day; empty else. */
    static juce::String validReleaseDate (const juce::String& releasedAt)
    {
        return popular::validReleaseDate (releasedAt);
    }

private:
    struct Facts;

    void changed();
    void afterViewChange();
    void loadSortForScope();
    void storeSort() const;
    const Facts& facts() const;

    /** The candidates' positions sorted ascending by a key other than popular (stable), worked out once per
        set of candidates. */
    const std::vector<int>& orderOf (browse::SortKey sortKey) const;

    /** Each pack's rows (as positions in `rows`) in their popular sequence, the packs in dealing order. */
    std::vector<std::vector<int>> popularPlan (const std::vector<const Row*>& rows) const;

    SamplesModel& model;
    const Favourites& favourites;
    LibraryQuery libraryFileExists;
    BrowseState current;
    juce::String loadedScope;
    mutable std::unique_ptr<Facts> cache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleBrowser)
};
} // namespace hub::samples
