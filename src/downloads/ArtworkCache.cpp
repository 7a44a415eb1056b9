#include "downloads/ArtworkCache.h"

#include "core/FolderJoin.h"
#include "core/LogRedaction.h"
#include "downloads/HttpDownloadStream.h"
#include "downloads/PictureGuard.h"

namespace hub
{
namespace
{
bool isFetchable (const juce::String& url)
{
    const auto trimmed = url.trim();
    return trimmed.isNotEmpty() && trimmed.startsWithIgnoreCase ("http");
}

/** What one fetch ended with: a file in place, or the words that follow "FAILED" in the log. */
struct FetchOutcome
{
    bool success = false;
    juce::String failure;
};

/** Reads the whole body, or fails when it runs past the limit: a picture cut at the limit is a broken
    picture, and keeping it would show a half-drawn face until the cache is cleared. */
FetchOutcome readBody (HttpDownloadStream& stream, juce::MemoryBlock& body)
{
    const auto status = stream.statusCode();
    juce::MemoryOutputStream out (body, false);
    juce::HeapBlock<char> buffer (64 * 1024);

    if (stream.contentLength() > ArtworkCache::maximumBytes)
        return {false, "http=" + juce::String (status) + " larger than 8 MiB"};

    for (;;)
    {
        const auto got = stream.read (buffer.get(), 64 * 1024);

        if (got < 0)
            return {false, "http=" + juce::String (status) + " cut short"};

        if (got == 0)
            break;

        if ((juce::int64) out.getDataSize() + got > ArtworkCache::maximumBytes)
            return {false, "http=" + juce::String (status) + " larger than 8 MiB"};

        out.write (buffer.get(), (size_t) got);
    }

    out.flush();
    return {true, {}};
}
} // namespace

//==============================================================================
class ArtworkCache::FetchJob final : public juce::ThreadPoolJob
{
public:
    FetchJob (juce::String urlToFetch, juce::File target, PictureSize drawnAtMost,
              std::weak_ptr<const void> liveness, ArtworkCache& owner)
        : juce::ThreadPoolJob ("artwork fetch")
        , url (std::move (urlToFetch))
        , file (std::move (target))
        , size (drawnAtMost)
        , limits (owner.options.limits)
        , alive (std::move (liveness))
        , cache (&owner)
    {
    }

    JobStatus runJob() override
    {
        const auto part = file.getSiblingFile (file.getFileName() + ".part");
        file.getParentDirectory().createDirectory();

        const auto outcome = fetchInto (part);
        part.deleteFile();

        logRedacted (
            "[Artwork] " + url + " -> " +
            (outcome.success ? "cached " + juce::String (file.getSize()) : "FAILED " + outcome.failure));

        // Decoded here rather than on the message thread: twenty pictures arriving together would
        // otherwise hold the interface for a tenth of a second while the intro plays.
        Decoded decoded;
        decoded.decodedFor = size;

        if (outcome.success)
        {
            decoded.picture = PictureGuard::decodeFile (file, size);

            if (decoded.picture.isValid() && ! isNear16by9 (decoded.picture))
                decoded.backdrop = ArtworkPictures::makeBackdrop (decoded.picture);
            else if (! decoded.picture.isValid())
                file.deleteFile(); // an undecodable file is no use to a later start either
        }

        juce::MessageManager::callAsync (
            [liveness = alive, owner = cache, address = url, decoded]
            {
                // The cache is destroyed on the message thread too, so this check cannot race it.
                if (liveness.lock() != nullptr)
                    owner->fetched (address, decoded);
            });

        return jobHasFinished;
    }

private:
    FetchOutcome fetchInto (const juce::File& part)
    {
        HttpDownloadStream::Options options;
        options.url = url.trim();
        options.connectionTimeoutMs = connectionTimeoutMs;
        options.maxRedirects = maximumRedirects;
        options.shouldStop = [this] { return shouldExit(); };
        limits.applyTo (options);
        HttpDownloadStream stream (options);

        if (! stream.open())
            return {false, "http=" + juce::String (stream.statusCode()) + withReason (stream)};

        const auto status = stream.statusCode();

        if (status < 200 || status > 299)
            return {false, "http=" + juce::String (status)};

        juce::MemoryBlock body;
        auto outcome = readBody (stream, body);

        if (! outcome.success)
            return {false, outcome.failure + withReason (stream)};

        if (body.isEmpty())
            return {false, "http=" + juce::String (status) + " empty"};

        // Refused here already, so a picture that would blow up on decoding never reaches the disk.
        if (const auto refusal = PictureGuard::refusal (body.getData(), body.getSize()); refusal.isNotEmpty())
            return {false, "http=" + juce::String (status) + " " + refusal};

        if (! part.replaceWithData (body.getData(), body.getSize()) || ! part.moveFileTo (file))
            return {false, "http=" + juce::String (status) + " not written"};

        return {true, {}};
    }

    /** " (slower than 1024 bytes/s for 10 s)" when the transfer said why it failed. */
    static juce::String withReason (const HttpDownloadStream& stream)
    {
        const auto why = stream.failureText();
        return why.isNotEmpty() ? " (" + why + ")" : juce::String();
    }

    juce::String url;
    juce::File file;
    PictureSize size;
    PictureTransferLimits limits;
    std::weak_ptr<const void> alive;
    ArtworkCache* cache;
};

//==============================================================================
ArtworkCache::ArtworkCache (Options optionsToUse)
    : options (std::move (optionsToUse))
{
    jassert (options.pictures != nullptr);
}

ArtworkCache::ArtworkCache (juce::File folderToUse)
    : ArtworkCache (Options{std::move (folderToUse), {}, DecodedPictures::shared()})
{
}

ArtworkCache::~ArtworkCache()
{
    alive.reset();
    pool.removeAllJobs (true, 2000);
    options.pictures->forgetAllStartingWith (keyPrefix);
}

juce::File ArtworkCache::fileFor (const juce::String& url) const
{
    return fileInside (options.folder, PictureGuard::cacheFileName (url.trim()));
}

juce::Image ArtworkCache::image (const juce::String& url, PictureSize drawnAtMost)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! isFetchable (url))
        return {};

    auto& entry = table[url];

    if (entry.loading || entry.failed)
        return {};

    if (entry.decodedFor.covers (drawnAtMost))
        if (const auto kept = options.pictures->find (keyFor (url)); kept.isValid())
            return kept;

    const auto file = fileFor (url);

    if (file.existsAsFile())
    {
        // Let go by the budget, never decoded yet, or decoded smaller for another caller: decoded once
        // more for every caller seen so far, so two callers of different sizes do not take turns.
        const auto size = entry.decodedFor.unitedWith (drawnAtMost);
        const auto picture = PictureGuard::decodeFile (file, size);

        if (picture.isValid())
        {
            keepDecoded (url, entry, picture, size);
            return picture;
        }

        file.deleteFile();
    }

    entry.loading = true;
    pool.addJob (new FetchJob (url, file, drawnAtMost, alive, *this), true);
    return {};
}

juce::Image ArtworkCache::backdrop (const juce::String& url) const
{
    const auto found = table.find (url);
    return found != table.end() ? found->second.backdrop : juce::Image();
}

bool ArtworkCache::isLoading (const juce::String& url) const
{
    const auto found = table.find (url);
    return found != table.end() && found->second.loading;
}

bool ArtworkCache::hasFailed (const juce::String& url) const
{
    const auto found = table.find (url);
    return found != table.end() && found->second.failed;
}

juce::int64 ArtworkCache::sizeOnDisk() const
{
    return ArtworkPictures::sizeOnDisk (options.folder);
}

int ArtworkCache::clear()
{
    table.clear();
    options.pictures->forgetAllStartingWith (keyPrefix);
    const auto deleted = ArtworkPictures::deleteFiles (options.folder);
    juce::Logger::writeToLog ("[Artwork] cache cleared - " + juce::String (deleted) + " file(s)");
    return deleted;
}

void ArtworkCache::keepDecoded (const juce::String& url, Entry& entry, const juce::Image& picture,
                                PictureSize size)
{
    entry.loading = false;
    entry.failed = false;
    entry.decodedFor = size;

    // The backdrop is 64 x 36 whatever the picture's size, so one made earlier still serves.
    if (entry.backdrop.isNull() && ! isNear16by9 (picture))
        entry.backdrop = ArtworkPictures::makeBackdrop (picture);

    options.pictures->keep (keyFor (url), picture);
}

void ArtworkCache::fetched (const juce::String& url, const Decoded& decoded)
{
    auto& entry = table[url];

    if (decoded.picture.isValid())
    {
        entry.backdrop = decoded.backdrop;
        keepDecoded (url, entry, decoded.picture, decoded.decodedFor);
    }
    else
    {
        entry = Entry{};
        entry.failed = true;
    }

    if (onChange != nullptr)
        onChange();

    changes.sendChangeMessage();
}
} // namespace hub
