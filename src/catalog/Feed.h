#pragma once

#include "service/AsyncCall.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace hub
{
/** One usable post of the maker's news feed. */
struct Post
{
    juce::String title;
    juce::String url;
    juce::String coverURL;    ///< may be empty
    juce::String publishedAt; ///< as sent
    int readingMinutes = 0;   ///< 0 when absent
};

/** What a feed document yields: the kept posts, or the log line that says why there are none. */
struct FeedDocument
{
    std::vector<Post> posts;
    juce::String problem; ///< empty when the document was read
};

/** Reads a feed body: a JSON object with a "posts" array whose objects carry title and url (kept only when
    the title is not empty and the url starts with "http"), coverURL/cover_url, publishedAt/published_at
    and readingMinutes/reading_minutes. The second spelling is read only when the first is missing or empty
    (for the number: missing). Goes through the guarded parse. Pure. */
FeedDocument parseFeed (const juce::String& body);

/** The posts a shelf shows: at most two, starting at rotation modulo the count, wrapping. Pure. */
std::vector<Post> shelfPosts (const std::vector<Post>& posts, int rotation);

/** "6 MIN READ  ·  20 FEB 2026": the reading time when positive and the date when it parses, joined. */
juce::String postMetaLine (const Post& post);

/** The maker's news, fetched once per run on a background thread and kept for the signed-in view's
    life. Failures never reach the user: the posts stay empty and the log says why. Message thread; an
    answer that arrives after the feed is gone is dropped. */
class Feed final
{
public:
    /** Runs the request on a worker and returns (status, body); tests may replace it. */
    using Fetcher = std::function<std::pair<int, juce::String> (const juce::String& url)>;

    static constexpr int connectionTimeoutMs = 8000;
    static constexpr int drawnPerLaunch = 2;

    explicit Feed (Fetcher fetcher = {});

    /** Starts the fetch unless it was started before (once per feed, so once per signed-in run). */
    void start();

    bool hasStarted() const noexcept { return started; }
    const std::vector<Post>& posts() const noexcept { return kept; }

    /** Told after a successful fetch. */
    juce::ChangeBroadcaster changes;

    /** Applies an answer as the fetch does on the message thread (status 0: no connection). */
    void apply (int status, const juce::String& body);

private:
    Fetcher fetcher;
    bool started = false;
    std::vector<Post> kept;
    AliveFlag alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Feed)
};
} // namespace hub
