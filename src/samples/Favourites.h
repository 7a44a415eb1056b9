#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <set>
#include <vector>

namespace hub::samples
{
/** A sample the user marked with the heart. */
struct Favourite
{
    juce::String id;     ///< the row's id, compared exactly
    juce::String packId; ///< lower-cased
    juce::int64 addedAtMs = 0;
};

/** The user's favourite samples, kept on this computer in one JSON file ("favourites.json" in the support
    folder): an array of {"id", "packId", "addedAtMs"} objects, newest first, written whole through a durable
    replacement with CR LF line ends after every change.

    Loaded from the file on construction; a file that is not a JSON array is logged and ignored (and
    replaced by the next change). A failed save is logged; the change stays in memory. Message thread only.
*/
class Favourites final
{
public:
    /** The current time in milliseconds since the epoch (tests pass a fixed clock). */
    using Clock = std::function<juce::int64()>;

    explicit Favourites (juce::File file = defaultFile(), Clock clock = {});

    /** favourites.json in the hub's support folder. */
    static juce::File defaultFile();

    bool isFavourite (const juce::String& rowId) const { return ids.count (rowId) > 0; }

    /** Adds the sample (true) or removes it (false), then saves the file. */
    bool toggle (const juce::String& rowId, const juce::String& packId);

    /** Newest first. */
    const std::vector<Favourite>& list() const { return favourites; }

    const juce::File& file() const { return storage; }

private:
    void load();
    bool save() const;

    juce::File storage;
    Clock clock;
    std::vector<Favourite> favourites;
    std::set<juce::String> ids;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Favourites)
};
} // namespace hub::samples
