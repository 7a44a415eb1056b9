/*
 * Checks how the service serves files from its data folder: single byte ranges and their 206 and
 * 416 edges, conditional requests, If-Range, refusal of paths outside the folder, and a range read
 * of a zip64 archive through JUCE's URL stream. Expected bytes and sizes always come from the file
 * on disk, read fresh for each check.
 */
#include "ServiceFixture.h"

#include <DevData.h>

namespace
{
using devservice_tests::jsonObject;
class DevServiceFiles : public devservice_tests::ServiceFixture
{
protected:
    const juce::String path = devservice::packArchivePath ("drum-forge");

    // Reads the whole file fresh, so the bytes compared are the ones on disk right now.
    juce::MemoryBlock onDisk() const
    {
        juce::MemoryBlock block;
        service->dataFolder().getChildFile ("files").getChildFile (path).loadFileAsData (block);
        return block;
    }

    httplib::Result get (const httplib::Headers& headers = {})
    {
        return client->Get (("/files/" + path).toStdString().c_str(), headers);
    }
};

TEST_F (DevServiceFiles, SingleRangesAnswer206Or416AtTheEdges)
{
    const auto file = onDisk();
    const auto size = (juce::int64) file.getSize();
    ASSERT_GT (size, 1000);
    const auto s = [] (juce::int64 v) { return std::to_string (v); };

    struct Case
    {
        std::string range;
        int status;
        juce::int64 first, last; // expected bytes for 206
    };

    // With a 2000-byte file: "bytes=10-2100" is clamped to 10-1999, "bytes=-22" means the last 22
    // bytes, 1978-1999, and a suffix longer than the file gives 0-1999. A start at 2000 or a
    // zero-length suffix gets 416.
    const Case cases[] = {
        {"bytes=0-0", 206, 0, 0},
        {"bytes=0-99", 206, 0, 99},
        {"bytes=" + s (size - 1) + "-", 206, size - 1, size - 1},
        {"bytes=" + s (size - 1) + "-" + s (size - 1), 206, size - 1, size - 1},
        {"bytes=10-" + s (size + 100), 206, 10, size - 1},
        {"bytes=-22", 206, size - 22, size - 1},
        {"bytes=-" + s (size + 5), 206, 0, size - 1},
        {"bytes=" + s (size) + "-", 416, 0, 0},
        {"bytes=" + s (size) + "-" + s (size + 10), 416, 0, 0},
        {"bytes=-0", 416, 0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.range);
        const auto answer = get ({{"Range", c.range}});
        ASSERT_TRUE (answer);
        ASSERT_EQ (answer->status, c.status);

        if (c.status == 416)
        {
            // A 416 answer reports only the full length, with "*" in place of the range.
            EXPECT_EQ (answer->get_header_value ("Content-Range"), "bytes */" + s (size));
            continue;
        }

        EXPECT_EQ (answer->get_header_value ("Content-Range"),
                   "bytes " + s (c.first) + "-" + s (c.last) + "/" + s (size));
        ASSERT_EQ ((juce::int64) answer->body.size(), c.last - c.first + 1);
        // The body must match the file at the requested offset, not just have the right length.
        EXPECT_EQ (0, memcmp (answer->body.data(), static_cast<const char*> (file.getData()) + c.first,
                              answer->body.size()));
    }

    const auto whole = get();
    ASSERT_TRUE (whole);
    EXPECT_EQ (whole->status, 200);
    EXPECT_EQ (whole->body.size(), file.getSize());
    EXPECT_EQ (whole->get_header_value ("Accept-Ranges"), "bytes");
}

TEST_F (DevServiceFiles, ConditionalRequestsAnswer304OnlyForTheSameVersion)
{
    const auto first = get();
    ASSERT_TRUE (first);
    const auto etag = first->get_header_value ("ETag");
    const auto modified = first->get_header_value ("Last-Modified");
    ASSERT_FALSE (etag.empty());
    ASSERT_FALSE (modified.empty());

    // If-None-Match matches the strong ETag, its weak "W/" form and an entry in a list. When both
    // conditions are sent, a mismatching ETag wins over a matching date.
    const std::pair<httplib::Headers, int> cases[] = {
        {{{"If-None-Match", etag}}, 304},
        {{{"If-None-Match", "W/" + etag}}, 304},
        {{{"If-None-Match", "\"other\", " + etag}}, 304},
        {{{"If-None-Match", "\"other\""}}, 200},
        {{{"If-Modified-Since", modified}}, 304},
        {{{"If-Modified-Since", "Mon, 01 Jan 2001 00:00:00 GMT"}}, 200},
        {{{"If-None-Match", "\"other\""}, {"If-Modified-Since", modified}}, 200}, // the ETag decides
    };

    for (const auto& [headers, status] : cases)
    {
        SCOPED_TRACE (headers.begin()->second);
        const auto answer = get (headers);
        ASSERT_TRUE (answer);
        EXPECT_EQ (answer->status, status);
        // A 304 must have an empty body and a 200 a non-empty one.
        EXPECT_EQ (answer->body.empty(), status == 304);
    }

    // The changed-file fault gives a new ETag, so the old one no longer matches.
    service->injectFault ("/files/", devservice::Fault::fileChanged());
    const auto changed = get ({{"If-None-Match", etag}});
    ASSERT_TRUE (changed);
    EXPECT_EQ (changed->status, 200) << "a changed file is not the cached version";
    EXPECT_NE (changed->get_header_value ("ETag"), etag);
}

TEST_F (DevServiceFiles, IfRangeServesTheRangeOnlyForTheSameVersion)
{
    const auto first = get();
    ASSERT_TRUE (first);
    const auto etag = first->get_header_value ("ETag");
    const auto modified = first->get_header_value ("Last-Modified");

    // For a range, the strong ETag or the exact Last-Modified value must match. A weak or
    // mismatching validator sends the whole file with 200.
    const std::pair<std::string, int> cases[] = {
        {etag, 206},        {modified, 206},
        {"W/" + etag, 200}, // a weak validator never matches for a range
        {"\"other\"", 200}, {"Mon, 01 Jan 2001 00:00:00 GMT", 200},
    };

    for (const auto& [validator, status] : cases)
    {
        SCOPED_TRACE (validator);
        const auto answer = get ({{"Range", "bytes=100-"}, {"If-Range", validator}});
        ASSERT_TRUE (answer);
        EXPECT_EQ (answer->status, status);
        // 100 bytes fewer than the file when the range from offset 100 was honoured, and the whole
        // file otherwise.
        EXPECT_EQ (answer->body.size(), onDisk().getSize() - (status == 206 ? 100 : 0));
    }

    service->injectFault ("/files/", devservice::Fault::fileChanged());
    const auto changed = get ({{"Range", "bytes=100-"}, {"If-Range", etag}});
    ASSERT_TRUE (changed);
    EXPECT_EQ (changed->status, 200) << "a changed file is sent whole";
}

TEST_F (DevServiceFiles, PathsOutsideTheDataFolderAreRefused)
{
    // Traversal given raw and percent-encoded, the bare folder, and a missing file must all give
    // 404.
    for (const auto* bad :
         {"/files/../index.json", "/files/%2e%2e/index.json", "/files/", "/files/packs/none.zip"})
    {
        SCOPED_TRACE (bad);
        const auto answer = client->Get (bad);
        ASSERT_TRUE (answer);
        EXPECT_EQ (answer->status, 404);
    }
}

TEST_F (DevServiceFiles, JuceUrlReadsARangeOfAZip64PackArchive)
{
    const auto archive = service->dataFolder().getChildFile ("files").getChildFile (
        devservice::packArchivePath ("night-textures"));
    juce::MemoryBlock file;
    ASSERT_TRUE (archive.loadFileAsData (file));
    const auto size = (juce::int64) file.getSize();

    // The last 98 bytes hold the zip64 end record, its locator and the classic end record.
    const auto first = size - 98;
    const auto last = size - 1;
    int status = 0;
    juce::StringPairArray responseHeaders;
    // The status code and response headers are written into the locals above.
    auto stream =
        juce::URL (service->fileUrl (devservice::packArchivePath ("night-textures")))
            .createInputStream (
                juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                    .withExtraHeaders ("Range: bytes=" + juce::String (first) + "-" + juce::String (last))
                    .withConnectionTimeoutMs (10000)
                    .withStatusCode (&status)
                    .withResponseHeaders (&responseHeaders));
    ASSERT_NE (stream, nullptr);
    juce::MemoryBlock got;
    stream->readIntoMemoryBlock (got);

    EXPECT_EQ (status, 206);
    EXPECT_EQ (responseHeaders["Content-Range"],
               "bytes " + juce::String (first) + "-" + juce::String (last) + "/" + juce::String (size));
    ASSERT_EQ ((juce::int64) got.getSize(), last - first + 1);
    EXPECT_EQ (0, memcmp (got.getData(), static_cast<const char*> (file.getData()) + first, got.getSize()));
    // The range starts on the zip64 end record, whose four signature bytes open the body.
    EXPECT_EQ (0, memcmp (got.getData(), "PK\x06\x06", 4));
}
} // namespace
