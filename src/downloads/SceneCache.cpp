/*
 * Keeps one scene picture per catalog product: a fetched file on disk with a JSON side file
 * holding its address, validators, SHA-256 and size, else a picture built into the binary, else
 * none. registerAddresses records addresses and queues a FetchJob, which calls fetchOne for each
 * pair; fetchOne revalidates or downloads, checks, writes and announces a change on the message
 * thread. picture and blurredPicture settle a product's source through loadLocked and decode on
 * demand into the shared picture store, under the one lock that also guards addresses, in-flight
 * ids and the log.
 */
#include "downloads/SceneCache.h"

#include "core/JsonGuard.h"
#include "core/LogRedaction.h"
#include "downloads/HttpDownloadStream.h"
#include "downloads/PictureGuard.h"
#include "platform/Crypto.h"
#include "platform/DurableFile.h"
#include "platform/KnownFolders.h"

#include <HubScenePictures.h>

namespace hub
{
namespace
{
/** The part of a file name that stands for a product id. Catalog ids are short lower-case words; any id
    with other characters (separators, dots, "..") is named by its hash instead, so it can never name a
    file outside the folder. */
juce::String fileStem (const juce::String& key)
{
    // "brel" gives "scene_brel"; "../brel" or an upper-case id gives "scene_x" followed by 32 hex
    // digits of its hash, the terminating null left out.
    if (key.isNotEmpty() && key.length() <= 64 && key.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789_-"))
        return "scene_" + key;

    const auto utf8 = key.toUTF8();
    return "scene_x" + platform::sha256Hex (utf8.getAddress(), utf8.sizeInBytes() - 1).substring (0, 32);
}

juce::String lastSegment (const juce::String& url)
{
    return url.upToFirstOccurrenceOf ("?", false, false).fromLastOccurrenceOf ("/", false, false);
}

/** A fetched body is decoded only to see that it is a picture: this small, it needs little memory, and
    every row is still read, so a damaged body is still found out. */
constexpr PictureSize checkSize{64, 64};

/** " (slower than 1024 bytes/s for 10 s)" when the transfer said why it failed. */
juce::String withReason (const HttpDownloadStream& stream)
{
    const auto why = stream.failureText();
    return why.isNotEmpty() ? " (" + why + ")" : juce::String();
}

juce::String header (const HttpDownloadStream& stream, const char* lower, const char* mixed)
{
    // Tries the lower-case header name first, then the mixed-case spelling; empty when neither is
    // there.
    const auto value = stream.header (lower);
    return value.isNotEmpty() ? value : stream.header (mixed);
}

/** Reads the body whole; false when it fails or runs past the limit (a cut picture is never kept). */
bool readWhole (HttpDownloadStream& stream, juce::MemoryBlock& body, juce::int64 limit)
{
    // A declared length over the limit fails before any byte is read; otherwise the loop below
    // still stops once the total would pass the limit.
    if (stream.contentLength() > limit)
        return false;

    juce::MemoryOutputStream out (body, false);
    juce::HeapBlock<char> buffer (64 * 1024);

    for (;;)
    {
        const auto got = stream.read (buffer.get(), 64 * 1024);

        // Checked before writing, so the body never grows past the limit; a read error fails the
        // whole body.
        if (got < 0 || (juce::int64) out.getDataSize() + got > limit)
            return false;

        if (got == 0)
            break;

        out.write (buffer.get(), (size_t) got);
    }

    out.flush();
    return true;
}
} // namespace

//==============================================================================
class SceneCache::FetchJob final : public juce::ThreadPoolJob
{
public:
    FetchJob (SceneCache& owner, std::vector<std::pair<juce::String, juce::String>> pairsToFetch)
        : juce::ThreadPoolJob ("scene fetch")
        , cache (owner)
        , pairs (std::move (pairsToFetch))
    {
    }

    JobStatus runJob() override
    {
        // Stops between pairs when the pool asks; the same check goes into each request, so a
        // transfer under way can stop too.
        for (const auto& [id, url] : pairs)
        {
            if (shouldExit())
                break;

            cache.fetchOne (id, url, [this] { return shouldExit(); });
        }

        // Counted down only after the last pair, under the cache's lock, so isIdle sees the job
        // until all its fetches are done.
        const juce::ScopedLock sl (cache.lock);
        --cache.pendingJobs;
        return jobHasFinished;
    }

private:
    SceneCache& cache;
    std::vector<std::pair<juce::String, juce::String>> pairs;
};

//==============================================================================
SceneCache::SceneCache (Options optionsToUse)
    : options (std::move (optionsToUse))
{
}

SceneCache::~SceneCache()
{
    shutdown();
    // Removes every entry whose key starts with keyPrefix from the shared picture store.
    options.pictures->forgetAllStartingWith (keyPrefix);
}

void SceneCache::shutdown()
{
    // With alive dropped, every pending change message finds its weak pointer expired and sends
    // nothing; the jobs are then told to exit and waited on for up to 2000 ms.
    alive.reset();
    pool.removeAllJobs (true, 2000);
}

SceneCache& SceneCache::instance()
{
    static SceneCache cache (Options{defaultFolder(), true});
    return cache;
}

juce::File SceneCache::defaultFolder()
{
    return platform::cacheFolder().getChildFile ("HubCache").getChildFile ("scenes");
}

juce::File SceneCache::pictureFile (const juce::String& id) const
{
    return options.folder.getChildFile (fileStem (keyOf (id)) + ".jpg");
}

juce::File SceneCache::sideFile (const juce::String& id) const
{
    return options.folder.getChildFile (fileStem (keyOf (id)) + ".json");
}

juce::MemoryBlock SceneCache::builtInBytes (const juce::String& id)
{
    static const std::map<juce::String, std::pair<const char*, int>> pictures{
        {"varnel", {HubScenePictures::scenevarnel_jpg, HubScenePictures::scenevarnel_jpgSize}},
        {"koppa", {HubScenePictures::scenekoppa_jpg, HubScenePictures::scenekoppa_jpgSize}},
        {"lunet", {HubScenePictures::scenelunet_jpg, HubScenePictures::scenelunet_jpgSize}},
        {"drosk", {HubScenePictures::scenedrosk_jpg, HubScenePictures::scenedrosk_jpgSize}},
        {"brel", {HubScenePictures::scenebrel_jpg, HubScenePictures::scenebrel_jpgSize}}};

    const auto found = pictures.find (keyOf (id));
    // The block copies the embedded bytes; an id with no built-in picture gives an empty block.
    return found != pictures.end() ? juce::MemoryBlock (found->second.first, (size_t) found->second.second)
                                   : juce::MemoryBlock();
}

void SceneCache::log (const juce::String& text)
{
    {
        const juce::ScopedLock sl (lock);
        logTexts.add (text);

        // Only the last keptLogTexts lines stay, oldest dropped first; every line still goes to
        // the redacted log.
        while (logTexts.size() > keptLogTexts)
            logTexts.remove (0);
    }

    logRedacted ("[Scene] " + text);
}

juce::StringArray SceneCache::recentLogTexts() const
{
    const juce::ScopedLock sl (lock);
    return logTexts;
}

bool SceneCache::isIdle() const
{
    const juce::ScopedLock sl (lock);
    return pendingJobs == 0 && inFlight.empty();
}

//==============================================================================
void SceneCache::registerAddresses (const std::vector<CatalogProduct>& products)
{
    std::vector<std::pair<juce::String, juce::String>> queued;

    {
        const juce::ScopedLock sl (lock);

        for (const auto& product : products)
        {
            const auto url = product.sceneURL.trim();
            const auto key = keyOf (product.id);

            if (url.isEmpty() || key.isEmpty())
                continue;

            // A changed address drops what was settled and decoded for the key; an unchanged one
            // is queued again anyway, and fetchOne decides whether a request is needed.
            if (addresses[key] != url)
            {
                addresses[key] = url;
                forgetDecodedLocked (key);
            }

            queued.emplace_back (key, url);
        }

        if (queued.empty())
            return;

        // Counted under the lock before the job is added, so isIdle never reports idle between
        // registering and the job starting.
        ++pendingJobs;
    }

    pool.addJob (new FetchJob (*this, std::move (queued)), true);
}

std::optional<SceneCache::Side> SceneCache::readSide (const juce::String& id) const
{
    const auto file = sideFile (id);

    // A side file is a few hundred bytes; a large one is not ours.
    if (! file.existsAsFile() || file.getSize() > 64 * 1024)
        return std::nullopt;

    const auto json = parseJsonGuarded (file.loadFileAsString());

    if (! isJsonObject (json))
        return std::nullopt;

    Side side;
    side.url = json.getProperty ("url", {}).toString();
    side.etag = json.getProperty ("etag", {}).toString();
    side.lastModified = json.getProperty ("lastModified", {}).toString();
    side.sha256 = json.getProperty ("sha256", {}).toString();
    const auto bytes = json.getProperty ("bytes", {});
    // A missing or non-integer size becomes -1, which no file size matches, so such a side file
    // never validates.
    side.bytes = bytes.isInt() || bytes.isInt64() ? (juce::int64) bytes : -1;
    return side;
}

bool SceneCache::cachedFileValidFor (const juce::String& id, const juce::String& url, Side* sideOut) const
{
    const auto file = pictureFile (id);

    if (! file.existsAsFile())
        return false;

    const auto side = readSide (id);

    // Cheap checks first; only then is the whole file hashed and compared with the recorded
    // digest.
    if (! side.has_value() || side->url != url || side->bytes != file.getSize() || side->sha256.isEmpty())
        return false;

    const auto digest = platform::sha256HexOfFile (file);

    if (! digest.has_value() || *digest != side->sha256)
        return false;

    if (sideOut != nullptr)
        *sideOut = *side;

    return true;
}

void SceneCache::fetchOne (const juce::String& id, const juce::String& url,
                           const std::function<bool()>& shouldStop)
{
    {
        const juce::ScopedLock sl (lock);

        // An id already being fetched on another worker is left to it.
        if (! inFlight.insert (id).second)
            return;
    }

    // Every return from here on releases the id, through this lambda or by erasing it directly.
    const auto finish = [this, &id]
    {
        const juce::ScopedLock sl (lock);
        inFlight.erase (id);
    };

    Side side;
    const auto valid = cachedFileValidFor (id, url, &side);

    {
        const juce::ScopedLock sl (lock);

        // A valid file whose address this cache has already asked about needs no request; the
        // first time, it is revalidated with the conditional headers below.
        if (valid && checkedAddresses.count (url) > 0)
        {
            inFlight.erase (id);
            return;
        }
    }

    HttpDownloadStream::Options request;
    request.url = url;
    request.connectionTimeoutMs = connectionTimeoutMs;
    request.maxRedirects = maximumRedirects;
    request.shouldStop = shouldStop;
    options.limits.applyTo (request);

    // Validators go out only for a file that checked out, so a missing or damaged file is always
    // fetched in full.
    if (valid && side.etag.isNotEmpty())
        request.headers.add ("If-None-Match: " + side.etag);

    if (valid && side.lastModified.isNotEmpty())
        request.headers.add ("If-Modified-Since: " + side.lastModified);

    HttpDownloadStream stream (request);
    const auto opened = stream.open();
    // A stream that failed to open counts as status 0 and is logged as not fetched.
    const auto status = opened ? stream.statusCode() : 0;

    {
        const juce::ScopedLock sl (lock);
        // Recorded whatever the outcome, so a later registration with a still-valid file skips the
        // request.
        checkedAddresses.insert (url);
    }

    const auto name = id + " " + lastSegment (url);

    if (status == 304)
    {
        // The valid file and its side file stay as they are.
        log (name + " HTTP 304 not modified");
        return finish();
    }

    if (status < 200 || status > 299)
    {
        log (name + " HTTP " + juce::String (status) + " - not fetched" + withReason (stream));
        return finish();
    }

    juce::MemoryBlock body;

    if (! readWhole (stream, body, maximumBytes) || body.isEmpty())
    {
        log (name + " HTTP " + juce::String (status) +
             " - the body did not arrive whole, kept what was here" + withReason (stream));
        return finish();
    }

    const auto size = juce::String ((juce::int64) body.getSize());

    // Checked by its header first, so that a picture declaring absurd dimensions never decodes.
    if (! PictureGuard::decode (body, checkSize).isValid())
    {
        log (name + " HTTP " + juce::String (status) + " " + size +
             " bytes - not a picture this platform can decode, kept what was here");
        return finish();
    }

    const auto target = pictureFile (id);
    // Written to a .part sibling first and moved over the target only when complete, so the
    // picture file is never half written.
    const auto part = target.getSiblingFile (target.getFileName() + ".part");

    if (! options.folder.createDirectory().wasOk() || ! part.replaceWithData (body.getData(), body.getSize()))
    {
        part.deleteFile();
        log (name + " could not be written to disk");
        return finish();
    }

    const auto digest = platform::sha256HexOfFile (part).value_or (juce::String());

    // Same bytes as the valid file: the part is dropped and the side file keeps its validators.
    if (valid && digest.isNotEmpty() && side.sha256 == digest)
    {
        part.deleteFile();
        log (name + " HTTP " + juce::String (status) + " " + size + " bytes, sha256 " +
             digest.substring (0, 16) + " - unchanged");
        return finish();
    }

    if (! part.moveFileTo (target))
    {
        part.deleteFile();
        log (name + " could not be moved into place");
        return finish();
    }

    auto* sideObject = new juce::DynamicObject();
    sideObject->setProperty ("url", url);
    sideObject->setProperty ("etag", header (stream, "etag", "ETag"));
    sideObject->setProperty ("lastModified", header (stream, "last-modified", "Last-Modified"));
    sideObject->setProperty ("sha256", digest);
    sideObject->setProperty ("bytes", target.getSize());
    // Written after the move, with the new validators, digest and on-disk size that
    // cachedFileValidFor checks.
    platform::replaceFileDurably (sideFile (id), juce::JSON::toString (juce::var (sideObject)));

    {
        const juce::ScopedLock sl (lock);
        // Drops the settled source and the decoded images, so the next picture call reads the new
        // file.
        forgetDecodedLocked (id);
    }

    log (name + " HTTP " + juce::String (status) + " " + size + " bytes, sha256 " + digest.substring (0, 16) +
         " - written");

    // The change message goes out on the message thread; the weak pointer stops it once shutdown
    // has dropped alive.
    juce::MessageManager::callAsync (
        [liveness = std::weak_ptr<const void> (alive), this]
        {
            if (liveness.lock() != nullptr)
                changes.sendChangeMessage();
        });

    finish();
}

//==============================================================================
void SceneCache::forgetDecodedLocked (const juce::String& key)
{
    // Erasing the entry unsettles its source; the next loadLocked decides again.
    pictures.erase (key);
    options.pictures->forget (fullKey (key));
    options.pictures->forget (blurredKey (key));
}

SceneCache::Loaded& SceneCache::loadLocked (const juce::String& key)
{
    // Creates an unsettled entry on first use; it stays until forgetDecodedLocked erases it.
    auto& entry = pictures[key];

    if (entry.loaded)
        return entry;

    // Which picture the product has is settled without decoding it: the hub asks every product whether it
    // has one, and decoding them all would hold every scene in memory. A fetched file was decoded once
    // before it was written and is checked against its digest; a header check is enough on top of that.
    entry.loaded = true;

    if (const auto address = addresses.find (key); address != addresses.end())
    {
        Side side;
        juce::MemoryBlock bytes;

        // Remote wins only when the product has a registered address, the file matches its side
        // file and the header passes; otherwise the built-in picture if enabled and present, else
        // none.
        if (cachedFileValidFor (key, address->second, &side) && pictureFile (key).loadFileAsData (bytes) &&
            PictureGuard::refusal (bytes.getData(), bytes.getSize()).isEmpty())
        {
            entry.source = Source::remote;
            entry.url = side.url;
            entry.sha256 = side.sha256;
            return entry;
        }
    }

    if (options.builtInPictures && ! builtInBytes (key).isEmpty())
        entry.source = Source::builtIn;

    return entry;
}

juce::Image SceneCache::decodeLocked (const juce::String& key, Source source, PictureSize size) const
{
    switch (source)
    {
        case Source::remote:
            return PictureGuard::decodeFile (pictureFile (key), size);
        case Source::builtIn:
            return PictureGuard::decode (builtInBytes (key), size);
        case Source::none:
            break;
    }

    return {};
}

juce::Image SceneCache::pictureLocked (const juce::String& key, PictureSize drawnAtMost)
{
    auto& entry = loadLocked (key);

    // The kept image is reused only when it was decoded for at least this size and the store still
    // holds it.
    if (entry.source != Source::none && entry.decodedFor.covers (drawnAtMost))
        if (const auto kept = options.pictures->find (fullKey (key)); kept.isValid())
            return kept;

    // Decoded for every caller seen so far, so two callers of different sizes do not take turns.
    const auto size = entry.decodedFor.unitedWith (drawnAtMost);

    // At most two rounds: a remote failure drops to built-in or none, a built-in failure to none,
    // which ends the loop.
    while (entry.source != Source::none)
    {
        const auto decoded = decodeLocked (key, entry.source, size);

        if (decoded.isValid())
        {
            entry.decodedFor = size;
            options.pictures->keep (fullKey (key), decoded);
            options.pictures->forget (blurredKey (key)); // made from the picture it replaces
            return decoded;
        }

        // A fetched file that will not decode gives way to the built-in picture, as it would have at the
        // start.
        const auto fallBack =
            entry.source == Source::remote && options.builtInPictures && ! builtInBytes (key).isEmpty();
        entry.source = fallBack ? Source::builtIn : Source::none;
    }

    return {};
}

bool SceneCache::hasPicture (const juce::String& id)
{
    const juce::ScopedLock sl (lock);
    return loadLocked (keyOf (id)).source != Source::none;
}

juce::Image SceneCache::picture (const juce::String& id, PictureSize drawnAtMost)
{
    const juce::ScopedLock sl (lock);
    return pictureLocked (keyOf (id), drawnAtMost);
}

juce::Image SceneCache::blurredPicture (const juce::String& id, PictureSize drawnAtMost)
{
    const juce::ScopedLock sl (lock);
    const auto key = keyOf (id);
    // The full picture is settled first, so a fresh decode has already dropped the old blurred
    // image before the store is searched.
    const auto full = pictureLocked (key, drawnAtMost);

    if (! full.isValid())
        return {};

    if (const auto kept = options.pictures->find (blurredKey (key)); kept.isValid())
        return kept;

    // An eighth of the picture's size, at least 16 a side: 1024 x 576 becomes 128 x 72, 64 x 64
    // becomes 16 x 16, before a 9-tap Gaussian blur.
    const auto w = juce::jmax (16, full.getWidth() / 8);
    const auto h = juce::jmax (16, full.getHeight() / 8);
    juce::Image small (juce::Image::ARGB, w, h, true);

    {
        juce::Graphics g (small);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageWithin (full, 0, 0, w, h, juce::RectanglePlacement::stretchToFit);
    }

    juce::Image blurred (juce::Image::ARGB, w, h, true);
    juce::ImageConvolutionKernel kernel (9);
    kernel.createGaussianBlur (4.0f);
    kernel.applyToImage (blurred, small, small.getBounds());
    options.pictures->keep (blurredKey (key), blurred);
    return blurred;
}

juce::String SceneCache::sourceDescription (const juce::String& id)
{
    const juce::ScopedLock sl (lock);
    const auto& entry = loadLocked (keyOf (id));

    switch (entry.source)
    {
        case Source::builtIn:
            return "bundled";
        case Source::remote:
            // For example "remote brel.jpg sha256 " followed by the first 16 hex digits of the
            // file's digest.
            return "remote " + lastSegment (entry.url) + " sha256 " + entry.sha256.substring (0, 16);
        case Source::none:
            break;
    }

    return "(the flat ground)";
}

float SceneCache::dimmingForTile (const juce::Image& picture)
{
    if (! picture.isValid())
        return 0.0f;

    constexpr double tileWidth = 530.0, tileHeight = 176.0;
    // Scaled to cover a 530 x 176 tile, cropped equally on both sides: a 1060 x 352 picture gets
    // scale 0.5 and no offset.
    const auto scale = juce::jmax (tileHeight / picture.getHeight(), tileWidth / picture.getWidth());
    const auto offsetX = (picture.getWidth() * scale - tileWidth) / 2.0;
    const auto offsetY = (picture.getHeight() * scale - tileHeight) / 2.0;
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    double total = 0.0;
    int samples = 0;

    // A block of 57 x 12 tile points, starting 17 points in from the tile's top-left corner, is
    // mapped back to picture pixels and averaged.
    for (int row = 0; row < 12; ++row)
    {
        for (int column = 0; column < 57; ++column)
        {
            const auto x =
                juce::jlimit (0, picture.getWidth() - 1, (int) ((17.0 + column + offsetX) / scale));
            const auto y = juce::jlimit (0, picture.getHeight() - 1, (int) ((17.0 + row + offsetY) / scale));
            const auto c = pixels.getPixelColour (x, y);
            // Luma with the Rec. 709 weights, on a 0 to 255 scale.
            total += 0.2126 * c.getRed() + 0.7152 * c.getGreen() + 0.0722 * c.getBlue();
            ++samples;
        }
    }

    const auto luminance = total / samples;
    // A mean of 60 or less needs no dimming; above it the dimming grows: a mean of 120 gives 0.5,
    // 240 gives 0.75.
    return luminance <= 60.0 ? 0.0f : (float) juce::jmin (0.9, 1.0 - 60.0 / luminance);
}
} // namespace hub
