#pragma once

#include <juce_graphics/juce_graphics.h>

#include <list>
#include <map>
#include <memory>

namespace hub
{
/** The decoded pictures that the artwork and scene caches hold, under one budget of bytes for them all:
    when a picture is kept and the total goes over, the least recently used ones are let go (the caches
    decode them again from their files when they are next drawn).

    Pictures are kept under keys that the caches make unique with ownerPrefix(). The picture kept last
    stays even when it alone is over the budget: it is the one about to be drawn.

    The budget is room for the largest screens, far more than one page draws on an ordinary one, so a
    page left would otherwise stay in memory for the whole run. A view that replaces what it shows begins
    a showing, and once the new view has been drawn lets go of the pictures it did not ask for.

    Thread-safe: the artwork cache uses it on the message thread, the scene cache from any thread.
*/
class DecodedPictures final
{
public:
    /** Room for two full-screen scenes on a 4K display and a page of cards at twice the pixel density,
        with some to spare; a long session's other pictures make way. */
    static constexpr juce::int64 budgetBytes = 192 * 1024 * 1024;

    explicit DecodedPictures (juce::int64 budget = budgetBytes);

    /** The process's store, shared by the caches the hub draws from. */
    static std::shared_ptr<DecodedPictures> shared();

    /** A prefix no other owner's keys start with, e.g. "scenes#3:". */
    static juce::String ownerPrefix (const juce::String& kind);

    /** The picture kept under the key, now the most recently used; null when none is (any more). */
    juce::Image find (const juce::String& key);

    /** Keeps the picture under the key (replacing what was there), then lets the least recently used
        others go until the total is within the budget. A null picture just forgets the key. */
    void keep (const juce::String& key, const juce::Image& picture);

    void forget (const juce::String& key);

    /** Starts a new showing: the pictures found or kept from now on are the ones it draws. */
    void beginShowing();

    /** Lets go of every picture neither found nor kept since the newest showing began (the pictures of a
        view that was left and that the one shown now does not draw). */
    void forgetUnshown();

    /** Forgets every key that starts with the prefix (an owner's clear-out). */
    void forgetAllStartingWith (const juce::String& prefix);

    /** The bytes of pixels held now. */
    juce::int64 bytesHeld() const;

    juce::int64 budget() const noexcept { return limit; }

    /** The bytes of pixels a picture holds. Pure. */
    static juce::int64 bytesOf (const juce::Image& picture);

private:
    struct Kept
    {
        juce::String key;
        juce::Image picture;
        juce::int64 bytes = 0;
        juce::uint64 showing = 0; ///< the newest showing that found or kept it
    };

    void forgetLocked (const juce::String& key);

    const juce::int64 limit;
    mutable juce::CriticalSection lock;
    std::list<Kept> newestFirst;
    std::map<juce::String, std::list<Kept>::iterator> byKey;
    juce::int64 held = 0;
    juce::uint64 showing = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DecodedPictures)
};
} // namespace hub
