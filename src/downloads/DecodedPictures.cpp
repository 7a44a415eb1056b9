/*
 * Keeps decoded images under string keys in a list ordered newest first, with a map from each key
 * to its list node, so lookup, moving to the front and removal need no search. find() and keep()
 * move an entry to the front and stamp it with the current showing number. keep() then drops
 * entries from the back until the byte total fits the budget, leaving the newest entry in place.
 * beginShowing() raises the showing number, and forgetUnshown() drops back entries with older
 * stamps. Every public method takes the one lock; forgetLocked() is the shared removal step and
 * expects that lock held.
 */
#include "downloads/DecodedPictures.h"

#include <atomic>

namespace hub
{
DecodedPictures::DecodedPictures (juce::int64 budget)
    : limit (budget)
{
}

std::shared_ptr<DecodedPictures> DecodedPictures::shared()
{
    // A function-local static is built once, with the default budget, even when the first calls
    // come from several threads at once; every caller gets the same instance.
    static const auto store = std::make_shared<DecodedPictures>();
    return store;
}

juce::String DecodedPictures::ownerPrefix (const juce::String& kind)
{
    // One counter serves every kind, so each call gets a new number: the first call gives
    // "scenes#1:", and the next gives "#2" with any kind. The closing ":" keeps "scenes#1:" from
    // being a prefix of "scenes#10:".
    static std::atomic<int> owners{0};
    return kind + "#" + juce::String (++owners) + ":";
}

juce::int64 DecodedPictures::bytesOf (const juce::Image& picture)
{
    if (! picture.isValid())
        return 0;

    // For example, a 100×50 RGB picture counts 100 × 50 × 3 = 15000 bytes. The width is widened to
    // int64 before multiplying, so large pictures do not overflow int.
    const auto pixelBytes = picture.getFormat() == juce::Image::SingleChannel ? 1
                            : picture.getFormat() == juce::Image::RGB         ? 3
                                                                              : 4;
    return (juce::int64) picture.getWidth() * picture.getHeight() * pixelBytes;
}

juce::Image DecodedPictures::find (const juce::String& key)
{
    const juce::ScopedLock sl (lock);
    const auto found = byKey.find (key);

    if (found == byKey.end())
        return {};

    // splice moves the node without invalidating the iterator that byKey stores for it.
    newestFirst.splice (newestFirst.begin(), newestFirst, found->second);
    // An entry is always stamped and moved to the front together, so stamps never decrease from
    // back to front. forgetUnshown() relies on this to stop at the first current entry.
    found->second->showing = showing;
    return found->second->picture;
}

void DecodedPictures::keep (const juce::String& key, const juce::Image& picture)
{
    const juce::ScopedLock sl (lock);
    // Removing the old entry first keeps held from counting the key twice, and it lets a null
    // picture simply forget the key.
    forgetLocked (key);

    if (! picture.isValid())
        return;

    newestFirst.push_front ({key, picture, bytesOf (picture), showing});
    byKey[key] = newestFirst.begin();
    held += newestFirst.front().bytes;

    // With a budget of 100, 80 held and 50 kept, the total is 130, so back entries go until 100 or
    // less remains or the new one stands alone.
    while (held > limit && newestFirst.size() > 1)
        forgetLocked (newestFirst.back().key);
}

void DecodedPictures::forget (const juce::String& key)
{
    const juce::ScopedLock sl (lock);
    forgetLocked (key);
}

void DecodedPictures::beginShowing()
{
    const juce::ScopedLock sl (lock);
    ++showing;
}

void DecodedPictures::forgetUnshown()
{
    const juce::ScopedLock sl (lock);

    // Least recently used first: the pictures of earlier showings sit at the back of the list.
    while (! newestFirst.empty() && newestFirst.back().showing != showing)
        forgetLocked (newestFirst.back().key);
}

void DecodedPictures::forgetAllStartingWith (const juce::String& prefix)
{
    const juce::ScopedLock sl (lock);

    // The map is ordered, so every key with the prefix sits in one run starting at
    // lower_bound(prefix). The loop erases through the iterator so that it can continue along that
    // run.
    for (auto it = byKey.lower_bound (prefix); it != byKey.end() && it->first.startsWith (prefix);)
    {
        held -= it->second->bytes;
        newestFirst.erase (it->second);
        it = byKey.erase (it);
    }
}

juce::int64 DecodedPictures::bytesHeld() const
{
    const juce::ScopedLock sl (lock);
    return held;
}

// The caller must hold lock. An unknown key changes nothing.
void DecodedPictures::forgetLocked (const juce::String& key)
{
    const auto found = byKey.find (key);

    if (found == byKey.end())
        return;

    held -= found->second->bytes;
    newestFirst.erase (found->second);
    byKey.erase (found);
}
} // namespace hub
