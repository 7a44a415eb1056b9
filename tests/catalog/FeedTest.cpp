// The news feed: what a document keeps, which posts a launch shows, and the fetch's once-per-run and
// late-answer rules against the local service.

#include "catalog/Feed.h"
#include "support/LocalService.h"

using namespace hub;
using namespace hub::test;

namespace
{
// Reduces posts to their titles in order, so a whole list of kept posts can be compared in one
// expectation.
juce::StringArray titles (const std::vector<Post>& posts)
{
    juce::StringArray list;

    for (const auto& post : posts)
        list.add (post.title);

    return list;
}

TEST (FeedDocument, KeepsOnlyUsablePostsAndReadsBothSpellings)
{
    struct Case
    {
        const char* name;
        const char* body;
        juce::StringArray kept;
        const char* problem;
    };

    // Each case pairs a body with the titles kept and the one problem text. In the mixed case only
    // posts whose title is a non-empty string and whose url is http or https survive, with titles
    // trimmed and no problem reported.
    const Case cases[] = {
        {"not JSON", "<html>", {}, "[Blog] the feed could not be read"},
        {"an array", "[1,2]", {}, "[Blog] the feed could not be read"},
        {"half written", "{\"posts\":[{\"title\":\"A\"", {}, "[Blog] the feed could not be read"},
        {"no posts", "{\"items\":[]}", {}, "[Blog] the feed carries no posts array"},
        {"posts not an array", "{\"posts\":{}}", {}, "[Blog] the feed carries no posts array"},
        {"mixed",
         R"({"posts":[
            {"title":" Kept ","url":"https://x/a"},
            {"title":"FTP","url":"ftp://x/b"},
            {"title":"","url":"https://x/c"},
            {"title":"No url"},
            "not an object", 7, null, [{"title":"In an array","url":"https://x/f"}],
            {"title":"Plain http","url":"http://x/d"},
            {"title":42,"url":"https://x/e"}]})",
         {"Kept", "Plain http"},
         ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto document = parseFeed (c.body);
        EXPECT_EQ (titles (document.posts), c.kept);
        EXPECT_EQ (document.problem, juce::String (c.problem));
    }

    // Both posts carry both spellings. The first takes cover_url because its coverURL is empty;
    // the second keeps its non-empty coverURL, and its readingMinutes of 0 wins over
    // reading_minutes of 9.
    const auto spelled = parseFeed (R"({"posts":[
        {"title":"T","url":"https://x","coverURL":"","cover_url":"https://c/2.jpg","published_at":"2025-03-09",
         "reading_minutes":4},
        {"title":"U","url":"https://y","coverURL":"https://c/1.jpg","cover_url":"https://c/no.jpg",
         "readingMinutes":0,"reading_minutes":9,"publishedAt":"2025-13-01"}]})")
                             .posts;
    ASSERT_EQ (spelled.size(), 2u);
    EXPECT_EQ (spelled[0].coverURL, "https://c/2.jpg");
    EXPECT_EQ (spelled[0].readingMinutes, 4);
    // The meta line joins the reading time and the date as day, upper-case short month and year;
    // the separator is built from UTF-8 bytes.
    EXPECT_EQ (postMetaLine (spelled[0]), juce::String::fromUTF8 ("4 MIN READ  \xc2\xb7  9 MAR 2025"));
    EXPECT_EQ (spelled[1].coverURL, "https://c/1.jpg");
    EXPECT_EQ (spelled[1].readingMinutes, 0) << "reading_minutes only when readingMinutes is missing";
    EXPECT_EQ (postMetaLine (spelled[1]), "") << "no reading time, a date that does not parse";
}

TEST (FeedShelf, TwoPostsFromTheRotationIndexWrapping)
{
    std::vector<Post> posts;

    for (int i = 0; i < 5; ++i)
        posts.push_back ({"P" + juce::String (i), "https://x", {}, {}, 0});

    // The rotation index wraps modulo the post count: 7 over 5 posts starts at 2, giving P2 and
    // P3, and 4 gives P4 then wraps to P0.
    EXPECT_EQ (titles (shelfPosts (posts, 7)), juce::StringArray ({"P2", "P3"}));
    EXPECT_EQ (titles (shelfPosts (posts, 4)), juce::StringArray ({"P4", "P0"}));
    posts.resize (3);
    // With 3 posts, 4 mod 3 is 1, so P1 and P2; a single post yields only itself, and no posts
    // yield nothing.
    EXPECT_EQ (titles (shelfPosts (posts, 4)), juce::StringArray ({"P1", "P2"}));
    posts.resize (1);
    EXPECT_EQ (titles (shelfPosts (posts, 9)), juce::StringArray ({"P0"}));
    EXPECT_TRUE (shelfPosts ({}, 3).empty());
}

// Fixture that points the feed address at a path on the local service through the BLOG_FEED_URL
// environment variable.
class FeedFetch : public LocalServiceTest
{
protected:
    void pointAt (const juce::String& path)
    {
        feedUrl.emplace ("BLOG_FEED_URL", (service.baseUrl() + path).toStdString());
    }

    std::optional<ScopedEnvironmentVariable> feedUrl;
};

TEST_F (FeedFetch, FetchesOncePerRunAndKeepsTheUsablePosts)
{
    pointAt ("/api/hub-feed.json");
    Feed feed;
    feed.start();
    // A second start in the same run must not fetch again; the request count below stays at 1.
    feed.start();

    ASSERT_TRUE (pumpUntil ([&] { return ! feed.posts().empty(); }));
    EXPECT_EQ (feed.posts().size(), 4u) << "the ftp post and the string element are skipped";
    EXPECT_TRUE (log.contains ("[Blog] feed -> 200, 4 post(s) kept, 2 drawn per launch")) << log.text();
    EXPECT_EQ (service.requestCount ("/api/hub-feed.json"), 1);
    EXPECT_TRUE (
        service.lastRequestHeaders ("/api/hub-feed.json").containsIgnoreCase ("accept: application/json"));
}

TEST_F (FeedFetch, FailuresLeaveTheShelfWithoutNewsAndOneLogLine)
{
    struct Case
    {
        const char* name;
        devservice::Fault fault;
        const char* logged;
    };

    const Case cases[] = {
        {"404", devservice::Fault::statusWithJson (404, "not_found"),
         "[Blog] feed -> 404 (the shelf stays hidden)"},
        {"not JSON", devservice::Fault::nonJsonBody(), "[Blog] the feed could not be read"},
        {"too deep", devservice::Fault::deeplyNestedJson(), "[Blog] the feed could not be read"},
    };

    pointAt ("/api/hub-feed.json");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        service.injectFault ("/api/hub-feed.json", c.fault);
        // Counting log lines before each case lets the test check that a failure adds exactly one
        // line, even though all cases share the log.
        const auto linesBefore = log.snapshot().size();
        Feed feed;
        feed.start();

        ASSERT_TRUE (pumpUntil ([&] { return log.snapshot().size() > linesBefore; }));
        // Runs the message loop 50 ms more, so a second log line or a late post list would show up
        // before the checks.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_TRUE (feed.posts().empty());
        EXPECT_EQ (log.snapshot().size(), linesBefore + 1);
        EXPECT_TRUE (log.contains (c.logged)) << log.text();
    }
}

TEST_F (FeedFetch, AnAnswerAfterTheViewHasGoneIsDropped)
{
    pointAt ("/api/hub-feed.json");
    service.injectFault ("/api/hub-feed.json", devservice::Fault::delayBeforeHeaders (400));

    {
        // The feed is destroyed right after start, while the service still holds back its headers
        // for 400 ms.
        Feed feed;
        feed.start();
    }

    ASSERT_TRUE (pumpUntil ([&] { return service.requestCount ("/api/hub-feed.json") == 1; }));
    // Pumps well past the delay; a dropped answer writes no feed log line at all.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1200);
    EXPECT_FALSE (log.text().contains ("[Blog]")) << log.text();
}

TEST_F (FeedFetch, TheConfigurationFileWinsOverTheEnvironment)
{
    // The environment names a path the service never serves. Only the hub-config.json value can
    // reach the feed, so a zero request count for that path shows the file won.
    pointAt ("/api/nowhere.json");
    ASSERT_TRUE (support.supportFolder().createDirectory());
    ASSERT_TRUE (
        support.supportFolder()
            .getChildFile ("hub-config.json")
            .replaceWithText ("{\"BLOG_FEED_URL\":\"" + service.baseUrl() + "/api/hub-feed.json\"}"));

    Feed feed;
    feed.start();
    ASSERT_TRUE (pumpUntil ([&] { return ! feed.posts().empty(); }));
    EXPECT_EQ (service.requestCount ("/api/nowhere.json"), 0);
}
} // namespace
