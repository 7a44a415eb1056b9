/*
 * Fetches the news feed once on a worker thread, parses its JSON posts into Post records and keeps
 * them for the shelf. start hands the fetcher to runThenDeliver. The answer comes back on the
 * message thread to apply, which checks the status, parses, replaces the kept posts and broadcasts
 * a change. shelfPosts and postMetaLine turn kept posts into what a shelf shows.
 */
#include "catalog/Feed.h"

#include "catalog/StageRules.h"
#include "core/LogRedaction.h"

#include "core/HubConfig.h"
#include "core/JsonGuard.h"
#include "service/HttpTransport.h"

namespace hub
{
namespace
{
// The first key wins when it holds a non-empty string after trimming. A non-string value counts as
// missing, so the second key is tried.
juce::String textOf (const juce::var& post, const char* first, const char* second)
{
    const auto primary = post.getProperty (first, {});
    const auto text = primary.isString() ? primary.toString().trim() : juce::String();

    if (text.isNotEmpty())
        return text;

    const auto fallback = post.getProperty (second, {});
    return fallback.isString() ? fallback.toString().trim() : juce::String();
}

// Dereferences the dynamic object without a check; parseFeed calls it only for elements that
// passed isJsonObject.
int minutesOf (const juce::var& post)
{
    const auto* object = post.getDynamicObject();
    // Whenever "readingMinutes" is present, even as a non-number, the snake-case key is not read.
    const auto value = object->hasProperty ("readingMinutes") ? object->getProperty ("readingMinutes")
                                                              : object->getProperty ("reading_minutes");

    if (! (value.isInt() || value.isInt64() || value.isDouble()))
        return 0;

    // 6.7 minutes truncates to 6. Negative values and values of 100000 or more give 0.
    const auto minutes = (double) value;
    return minutes >= 0.0 && minutes < 100000.0 ? (int) minutes : 0;
}

std::pair<int, juce::String> fetchOverHttp (const juce::String& url)
{
    const auto answer = performHttp (HttpRequest (url)
                                         .withHeader ("Accept: application/json")
                                         .withConnectionTimeoutMs (Feed::connectionTimeoutMs)
                                         .withTotalTimeoutMs (30000));
    // A request that got no response reports status 0, which apply treats as out of range.
    return {answer.responded ? answer.status : 0, answer.body};
}
} // namespace

FeedDocument parseFeed (const juce::String& body)
{
    const auto document = parseJsonGuarded (body);

    if (! isJsonObject (document))
        return {{}, "[Blog] the feed could not be read"};

    const auto posts = document.getProperty ("posts", {});

    if (! posts.isArray())
        return {{}, "[Blog] the feed carries no posts array"};

    FeedDocument result;

    for (const auto& element : *posts.getArray())
    {
        // Elements that are not objects are skipped silently.
        if (! isJsonObject (element))
            continue;

        Post post;
        post.title = textOf (element, "title", "title");
        post.url = textOf (element, "url", "url");
        post.coverURL = textOf (element, "coverURL", "cover_url");
        post.publishedAt = textOf (element, "publishedAt", "published_at");
        post.readingMinutes = minutesOf (element);

        // The url must begin with "http", which also admits "https".
        if (post.title.isNotEmpty() && post.url.startsWith ("http"))
            result.posts.push_back (std::move (post));
    }

    return result;
}

std::vector<Post> shelfPosts (const std::vector<Post>& posts, int rotation)
{
    std::vector<Post> shown;
    const auto count = (int) posts.size();

    if (count == 0)
        return shown;

    // The double modulo keeps negative rotations in range. With 5 posts, a rotation of -1 starts
    // at 4 and shows posts 4 and 0.
    const auto start = ((rotation % count) + count) % count;

    // With a single post, only that post is shown.
    for (int i = 0; i < juce::jmin (count, Feed::drawnPerLaunch); ++i)
        shown.push_back (posts[(size_t) ((start + i) % count)]);

    return shown;
}

juce::String postMetaLine (const Post& post)
{
    juce::StringArray parts;

    if (post.readingMinutes > 0)
        parts.add (juce::String (post.readingMinutes) + " MIN READ");

    if (const auto date = shelfDate (post.publishedAt); date.isNotEmpty())
        parts.add (date);

    // The separator is two spaces, a middle dot, then two spaces.
    return parts.joinIntoString (juce::String ("  ") + juce::String::charToString (0x00b7) + "  ");
}

//==============================================================================
Feed::Feed (Fetcher fetcherToUse)
    : fetcher (fetcherToUse != nullptr ? std::move (fetcherToUse) : Fetcher (fetchOverHttp))
{
}

void Feed::start()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (started)
        return;

    // Set before the fetch, so a second call returns even when the first fetch failed.
    started = true;
    const auto url = HubConfig::blogFeedUrl();

    // The fetcher and url are copied into the worker lambda, so the worker never reads this
    // object. The delivery goes through the alive handle.
    runThenDeliver<std::pair<int, juce::String>> (
        alive.handle(), [fetch = fetcher, url] { return fetch (url); },
        [this] (std::pair<int, juce::String> answer) { apply (answer.first, answer.second); });
}

void Feed::apply (int status, const juce::String& body)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (status < 200 || status > 299)
    {
        logRedacted ("[Blog] feed -> " + juce::String (status) + " (the shelf stays hidden)");
        return;
    }

    auto document = parseFeed (body);

    if (document.problem.isNotEmpty())
    {
        logRedacted (document.problem);
        // An unreadable document clears the kept posts but tells no listener.
        kept.clear();
        return;
    }

    kept = std::move (document.posts);
    logRedacted ("[Blog] feed -> " + juce::String (status) + ", " + juce::String ((int) kept.size()) +
                 " post(s) kept, " + juce::String (drawnPerLaunch) + " drawn per launch");
    // Listeners are told only after the kept posts have been replaced.
    changes.sendChangeMessage();
}
} // namespace hub
