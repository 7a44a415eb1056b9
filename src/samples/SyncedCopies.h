#pragma once

#include "samples/SyncRules.h"
#include "service/AsyncCall.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace hub::samples
{
/** The synced-copies cache: samples rendered offline at the song's tempo and key, for drags into a song and
    for "Save synced copy…". A copy is named after its source file's identity (path, size and modification
    time) and the adjustment, so a sample changed on disk, or another tempo or key, makes a new copy; the
    folder is kept under a size ceiling by deleting the least recently used copies (never the one just made).
*/
class SyncedCopies final
{
public:
    struct Options
    {
        juce::File folder;               ///< empty: the support folder's HubCache/synced
        juce::int64 ceiling = 524288000; ///< bytes (500 MiB)
    };

    /** (file, error): the copy, or an invalid File and a text saying why. */
    using Completion = std::function<void (const juce::File& copy, const juce::String& error)>;

    explicit SyncedCopies (Options options);
    ~SyncedCopies();

    juce::File folder() const { return copies; }

    /** The copy's file name: the source's name, what is applied and a digest of the source's identity and
        the adjustment ("Loop 90 120bpm +3st-0123456789abcdef.wav"). Reads the source's size and time. Any
        thread. */
    static juce::String copyName (const juce::File& source, const sync::Adjustment& adjustment);

    /** The name a saved copy is offered under: the copy's name without its digest ("Loop 90 120bpm
       +3st.wav"). Pure. */
    static juce::String savedName (const juce::File& copy);

    /** The copy when it is already in the cache (its time set to now), else an invalid File. Any thread. */
    juce::File findCopy (const juce::File& source, const sync::Adjustment& adjustment) const;

    /** The copy, rendered first when it is not in the cache, then the ceiling kept. Renders one at a time.
        Blocking: call from a worker. Returns an invalid File and sets error when it cannot. */
    juce::File makeCopy (const juce::File& source, const sync::Adjustment& adjustment,
                         juce::String& error) const;

    /** makeCopy on a worker; done is called on the message thread unless this cache is gone by then. */
    void requestCopy (const juce::File& source, const sync::Adjustment& adjustment, Completion done);

private:
    struct Store;

    // Shared with the workers, which may still be rendering when the cache is destroyed.
    std::shared_ptr<Store> store;
    juce::File copies;
    AliveFlag alive;

    JUCE_DECLARE_NON_COPYABLE (SyncedCopies)
};
} // namespace hub::samples
