#pragma once

#include "catalog/CatalogProduct.h"
#include "core/PictureSize.h"
#include "downloads/DecodedPictures.h"
#include "downloads/PictureTransfer.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace hub
{
/** The large "scene" picture of each product, drawn behind the product stage and, blurred, behind its rail.

    Pictures are kept on disk ("scene_<id>.jpg" with a side file "scene_<id>.json" holding the address,
    entity tag, last-modified date, SHA-256 and size), refreshed with conditional requests on a two-thread
    pool, at most once per address and run, and validated against their side file before use. Five products
    have pictures built into the program that stand in until (or instead of) a fetched one.

    Pictures are decoded no larger than their callers draw them, and held in the shared DecodedPictures
    budget (a picture let go is decoded again when next asked for). Each transfer is held to
    PictureTransferLimits.

    Shared state sits behind one lock; pool jobs hold it only for bookkeeping. Change notifications arrive
    on the message thread and stop once the cache is gone. Every line it logs starts with "[Scene] ", and
    the newest 64 are kept for diagnostics.
*/
class SceneCache final
{
public:
    enum class Source
    {
        none,
        builtIn,
        remote
    };

    struct Options
    {
        juce::File folder;           ///< where pictures and side files live
        bool builtInPictures = true; ///< false: no product has a built-in picture (tests)
        PictureTransferLimits limits;
        std::shared_ptr<DecodedPictures> pictures = DecodedPictures::shared();
    };

    static constexpr int connectionTimeoutMs = 20000;
    static constexpr int maximumRedirects = 5;
    static constexpr juce::int64 maximumBytes = 12 * 1024 * 1024;
    static constexpr int keptLogTexts = 64;

    explicit SceneCache (Options options);
    ~SceneCache();

    /** Stops the fetches (a running one is asked to stop, up to 2 s are waited) and drops every change
        notification still on its way; called before the toolkit shuts down. Message thread. */
    void shutdown();

    /** The process's cache, in "scenes" under the hub's cache folder; created on first use. */
    static SceneCache& instance();

    /** The default folder: "HubCache/scenes" in the hub's per-user cache folder. */
    static juce::File defaultFolder();

    /** Registers every product's scene address and queues a fetch of each; a changed address drops the
        product's pictures in memory. Any thread. */
    void registerAddresses (const std::vector<CatalogProduct>& products);

    /** True when the product has a picture to show: a valid cached file or a built-in one. Decodes
        nothing (a picture that then fails to decode gives way to the built-in one, or to none). */
    bool hasPicture (const juce::String& id);

    /** The picture decoded to cover drawnAtMost (the largest size the caller draws it at, in physical
        pixels): the valid cached file, else the built-in one, else null. Decoded on first use and again
        when the budget let it go or a caller draws it larger. */
    juce::Image picture (const juce::String& id, PictureSize drawnAtMost);

    /** One eighth of picture (id, drawnAtMost)'s size (at least 16 x 16), blurred; made once for each
        decoding. Null without a picture. */
    juce::Image blurredPicture (const juce::String& id, PictureSize drawnAtMost);

    /** "bundled", "remote <last path segment> sha256 <16 hex digits>" or "(the flat ground)". */
    juce::String sourceDescription (const juce::String& id);

    /** The veil alpha a 530 x 176 tile needs over the picture so that text on it stays readable. Pure. */
    static float dimmingForTile (const juce::Image& picture);

    /** The newest log texts, oldest first (without the "[Scene] " prefix). */
    juce::StringArray recentLogTexts() const;

    /** True while no fetch is queued or running (tests and benchmarks wait for it). */
    bool isIdle() const;

    /** Told on the message thread when a picture was replaced. */
    juce::ChangeBroadcaster changes;

    juce::File pictureFile (const juce::String& id) const;
    juce::File sideFile (const juce::String& id) const;

    /** The built-in picture's bytes for an id; empty when it has none. */
    static juce::MemoryBlock builtInBytes (const juce::String& id);

private:
    struct Side
    {
        juce::String url, etag, lastModified, sha256;
        juce::int64 bytes = -1;
    };

    /** Where a product's picture comes from; the decoded pictures themselves are in the shared budget. */
    struct Loaded
    {
        bool loaded = false;
        Source source = Source::none;
        juce::String url, sha256;
        PictureSize decodedFor; ///< the size the picture held in the budget was decoded for
    };

    class FetchJob;

    static juce::String keyOf (const juce::String& id) { return id.trim().toLowerCase(); }
    std::optional<Side> readSide (const juce::String& id) const;
    bool cachedFileValidFor (const juce::String& id, const juce::String& url, Side* sideOut = nullptr) const;
    void fetchOne (const juce::String& id, const juce::String& url, const std::function<bool()>& shouldStop);
    Loaded& loadLocked (const juce::String& key);
    juce::Image pictureLocked (const juce::String& key, PictureSize drawnAtMost);
    juce::Image decodeLocked (const juce::String& key, Source source, PictureSize size) const;
    void forgetDecodedLocked (const juce::String& key);
    juce::String fullKey (const juce::String& key) const { return keyPrefix + "full:" + key; }
    juce::String blurredKey (const juce::String& key) const { return keyPrefix + "blurred:" + key; }
    void log (const juce::String& text);

    Options options;
    const juce::String keyPrefix = DecodedPictures::ownerPrefix ("scenes");
    mutable juce::CriticalSection lock;
    std::map<juce::String, juce::String> addresses;
    std::map<juce::String, Loaded> pictures;
    std::set<juce::String> checkedAddresses, inFlight;
    juce::StringArray logTexts;
    int pendingJobs = 0;
    std::shared_ptr<const void> alive = std::make_shared<char> (0);
    juce::ThreadPool pool{2};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneCache)
};
} // namespace hub
