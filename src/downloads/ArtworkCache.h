#pragma once

#include "core/PictureSize.h"
#include "downloads/ArtworkPictures.h"
#include "downloads/DecodedPictures.h"
#include "downloads/PictureTransfer.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <memory>

namespace hub
{
/** Product artwork by address: kept on disk so that later starts show it at once, fetched in the
    background by a pool of workers, and, for pictures far from 16:9, given a small blurred backdrop that
    the pages draw behind the letterboxed picture.

    Pictures are decoded no larger than their callers draw them, and held in the shared DecodedPictures
    budget; one let go is decoded again from its file when next asked for. Each transfer is held to
    PictureTransferLimits, and there are enough workers that a few slow hosts leave others free.

    Owned by the hub model (HubModel::artwork()); the Settings page reads sizeOnDisk() and calls
    HubModel::clearArtworkCache(). The table is used on the message thread only; pool threads download,
    write and decode files and post their outcome, which is dropped once the cache is gone.

    Safety: an answer larger than maximumBytes fails (a cut picture is never kept), a body whose header
    declares an absurd size is refused before anything decodes it, and file names are derived from a hash
    of the address, so no address names a file outside the folder.
*/
class ArtworkCache final
{
public:
    static constexpr juce::int64 maximumBytes = 8 * 1024 * 1024;
    static constexpr int connectionTimeoutMs = 15000;
    static constexpr int maximumRedirects = 5;
    /** A page shows a dozen cards at once; two workers let two slow hosts stall every one of them. */
    static constexpr int fetchWorkers = 6;

    struct Options
    {
        juce::File folder = ArtworkPictures::cacheFolder();
        PictureTransferLimits limits;
        std::shared_ptr<DecodedPictures> pictures = DecodedPictures::shared();
    };

    explicit ArtworkCache (Options options);
    explicit ArtworkCache (juce::File folder = ArtworkPictures::cacheFolder());
    ~ArtworkCache();

    /** The picture decoded to cover drawnAtMost (the largest size the caller draws it at, in physical
        pixels), or null; starts loading it when needed. A picture decoded smaller for another caller is
        decoded again, from its file, for the larger size. */
    juce::Image image (const juce::String& url, PictureSize drawnAtMost);

    /** The blurred backdrop of a picture far from 16:9, or null. */
    juce::Image backdrop (const juce::String& url) const;

    bool isLoading (const juce::String& url) const;
    bool hasFailed (const juce::String& url) const;

    static bool isNear16by9 (const juce::Image& picture) { return ArtworkPictures::isNear16by9 (picture); }

    /** The sum of the sizes of the files directly in the folder. */
    juce::int64 sizeOnDisk() const;

    /** Forgets every picture and deletes every file directly in the folder; the number deleted. */
    int clear();

    /** The file an address is cached in. */
    juce::File fileFor (const juce::String& url) const;
    const juce::File& getFolder() const noexcept { return options.folder; }

    /** Called on the message thread after a picture arrived or failed. */
    std::function<void()> onChange;

    /** Also told after a picture arrived or failed (asynchronously), for views that only repaint. */
    juce::ChangeBroadcaster changes;

private:
    /** What is known of an address; its decoded picture itself is in the shared budget. */
    struct Entry
    {
        juce::Image backdrop;
        PictureSize decodedFor; ///< the size the picture held in the budget was decoded for
        bool loading = false, failed = false;
    };

    /** A fetched picture, decoded on the pool thread; invalid when the fetch or the decoding failed. */
    struct Decoded
    {
        juce::Image picture, backdrop;
        PictureSize decodedFor;
    };

    class FetchJob;

    juce::String keyFor (const juce::String& url) const { return keyPrefix + url; }
    void keepDecoded (const juce::String& url, Entry& entry, const juce::Image& picture, PictureSize size);
    void fetched (const juce::String& url, const Decoded& decoded);

    Options options;
    const juce::String keyPrefix = DecodedPictures::ownerPrefix ("artwork");
    std::map<juce::String, Entry> table;
    std::shared_ptr<const void> alive = std::make_shared<char> (0);
    juce::ThreadPool pool{fetchWorkers};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtworkCache)
};
} // namespace hub
