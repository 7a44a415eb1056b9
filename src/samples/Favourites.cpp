/*
 * Keeps the user's favourite rows in memory, newest first, and mirrors them to a JSON file that is
 * read once at construction and rewritten in full after each toggle. The vector holds the order
 * and the id set answers membership, so both are changed together.
 */
#include "samples/Favourites.h"

#include "core/HubConfig.h"
#include "core/JsonGuard.h"
#include "core/Utf8Text.h"
#include "platform/DurableFile.h"

#include <algorithm>

namespace hub::samples
{
namespace
{
const char* const fileName = "favourites.json";

void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

juce::String withCrLfLineEnds (const juce::String& text)
{
    return text.replace ("\r\n", "\n").replace ("\n", "\r\n");
}
} // namespace

Favourites::Favourites (juce::File file, Clock clockToUse)
    : storage (std::move (file))
    , clock (std::move (clockToUse))
{
    // An empty clock falls back to the wall clock, so toggle always has a time to stamp.
    if (! clock)
        clock = [] { return juce::Time::currentTimeMillis(); };

    load();
}

juce::File Favourites::defaultFile()
{
    return HubConfig::supportFolder().getChildFile (fileName);
}

void Favourites::load()
{
    // A missing file is a normal first run: the list stays empty and nothing is logged.
    if (! storage.existsAsFile())
        return;

    const auto parsed = parseJsonGuarded (loadTextFile (storage));
    const auto* items = parsed.getArray();

    if (items == nullptr)
    {
        log ("[Favourites] liste okunamadi: " + storage.getFullPathName());
        return;
    }

    for (const auto& item : *items)
    {
        // Entries that are not objects or have no id are skipped instead of failing the whole
        // list.
        if (! isJsonObject (item))
            continue;

        Favourite favourite;
        favourite.id = jsonScalarText (item.getProperty ("id", {}));

        if (favourite.id.isEmpty())
            continue;

        // Pack ids are stored lower-cased, as toggle also stores them.
        favourite.packId = jsonScalarText (item.getProperty ("packId", {})).toLowerCase();
        const auto added = item.getProperty ("addedAtMs", {});
        // Only whole numbers are times; a double out of range would make the conversion undefined.
        favourite.addedAtMs = added.isInt() || added.isInt64() ? (juce::int64) added
                              : added.isDouble() && std::abs ((double) added) < 9.0e18
                                  ? (juce::int64) (double) added
                                  : 0;
        // An id listed twice gives two rows but one set entry; removing it later drops both rows.
        ids.insert (favourite.id);
        favourites.push_back (std::move (favourite));
    }

    // Newest first; equal times keep their order from the file.
    std::stable_sort (favourites.begin(), favourites.end(),
                      [] (const Favourite& a, const Favourite& b) { return a.addedAtMs > b.addedAtMs; });
}

bool Favourites::toggle (const juce::String& rowId, const juce::String& packId)
{
    if (! isFavourite (rowId))
    {
        // Inserted at the front, matching the newest-first order that load sorts into.
        favourites.insert (favourites.begin(), Favourite{rowId, packId.toLowerCase(), clock()});
        ids.insert (rowId);
        // The result of save is ignored: the in-memory change stands even when the write fails,
        // which is only logged.
        save();
        log ("[Favourites] eklendi: " + packId + " / " + rowId + " (toplam " +
             juce::String ((int) favourites.size()) + ")");
        return true;
    }

    favourites.erase (std::remove_if (favourites.begin(), favourites.end(),
                                      [&] (const Favourite& f) { return f.id == rowId; }),
                      favourites.end());
    ids.erase (rowId);
    save();
    log ("[Favourites] cikarildi: " + packId + " / " + rowId + " (kalan " +
         juce::String ((int) favourites.size()) + ")");
    return false;
}

bool Favourites::save() const
{
    juce::Array<juce::var> items;

    for (const auto& favourite : favourites)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("id", favourite.id);
        o->setProperty ("packId", favourite.packId);
        o->setProperty ("addedAtMs", favourite.addedAtMs);
        items.add (juce::var (o));
    }

    const auto folder = storage.getParentDirectory();
    // Normalising to LF first keeps existing CRLFs from doubling: "a\r\nb\nc" becomes
    // "a\r\nb\r\nc".
    const auto text = withCrLfLineEnds (juce::JSON::toString (juce::var (items), false, 15));

    // A missing parent folder is created before the file is replaced.
    if ((folder.isDirectory() || folder.createDirectory().wasOk()) &&
        platform::replaceFileDurably (storage, text))
        return true;

    log ("[Favourites] liste yazilamadi: " + storage.getFullPathName());
    return false;
}
} // namespace hub::samples
