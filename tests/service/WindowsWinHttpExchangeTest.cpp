/*
 * Checks the WinHttp exchange helpers on strings alone. parseHead turns a raw response head into a
 * status, a content length and a header lookup by folded name. isRefusedRedirect decides whether a
 * Location may be followed, and isSendableHeader screens request header lines. answerHasNoBody
 * names the method and status pairs that carry no body. The tables use SCOPED_TRACE to name the
 * failing row.
 */
#include "service/WinHttpExchange.h"

#include <gtest/gtest.h>

namespace hub::winhttp
{
TEST (WinHttpHead, namesAreFoldedAndTheLengthIsReadOnlyWhenItCounts)
{
    const struct
    {
        const char* raw;
        int status;
        juce::int64 length;
        const char* contentType;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 1234\r\nCONTENT-TYPE: text/plain\r\n\r\n", 200, 1234,
         "text/plain"},
        {"HTTP/1.1 206 Partial Content\r\ncontent-length:  5000000000 \r\n\r\n", 206, 5000000000, ""},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 10\r\n\r\n", 200, -1, ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n", 200, -1, ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", 200, -1, ""},
        {"HTTP/1.0 404 Not Found\r\nContent-Type: a\r\nContent-Type: b\r\n\r\n", 404, -1, "b"},
    };

    // A header name matches in any case, and its value is trimmed; the 5000000000 row also needs a
    // 64-bit length. A chunked transfer, or a length that is not a plain non-negative number,
    // gives -1. A repeated header keeps its last value.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.raw);
        const auto head = parseHead (c.raw);
        EXPECT_EQ (head.status, c.status);
        EXPECT_EQ (head.contentLength, c.length);
        EXPECT_EQ (head.header ("content-type"), c.contentType);
    }
}

TEST (WinHttpHead, aValueKeepsItsColons)
{
    // The line is split at its first colon only, so the port's colon and the query's colon stay in
    // the value.
    const auto head = parseHead ("HTTP/1.1 302 Found\r\nLocation: https://example.com:8443/a?b=c:d\r\n\r\n");
    EXPECT_EQ (head.header ("location"), "https://example.com:8443/a?b=c:d");
}

TEST (WinHttpRedirects, fromHttpsOnlyHttpsIsFollowed)
{
    const struct
    {
        bool fromHttps;
        const char* location;
        bool refused;
    } cases[] = {
        {true, "http://example.com/file", true},   {true, "HTTP://example.com/file", true},
        {true, "https://example.com/file", false}, {true, "/file", false},
        {true, "//cdn.example.com/file", false},   {true, "file?next=http://x", false},
        {false, "http://example.com/file", false}, {false, "https://example.com/file", false},
        {false, "ftp://example.com/file", true},   {false, "file:///etc/passwd", true},
        {false, "javascript:alert(1)", true},
    };

    // From https, an http target is refused whatever the case of its scheme, while relative,
    // protocol-relative and query-only targets pass. From http, both http and https pass and the
    // other schemes in the table are refused.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fromHttps ? "https -> " : "http -> ") + c.location);
        EXPECT_EQ (isRefusedRedirect (c.fromHttps, c.location), c.refused);
    }
}

TEST (WinHttpRequestHeaders, onlySingleNamedLinesGoOut)
{
    // A line passes only with a non-empty name before a colon and no CR or LF anywhere, so one
    // entry cannot add a second header.
    EXPECT_TRUE (isSendableHeader ("Authorization: Bearer abc"));
    EXPECT_FALSE (isSendableHeader ("Authorization: Bearer abc\r\nX-Other: 1"));
    EXPECT_FALSE (isSendableHeader ("X-Note: a\nb"));
    EXPECT_FALSE (isSendableHeader ("no colon at all"));
    EXPECT_FALSE (isSendableHeader (": no name"));
}

TEST (WinHttpBodies, someAnswersNeverCarryABody)
{
    // HEAD has no body whatever the status, and 204 and 304 have none whatever the method; the
    // other pairs may carry one.
    EXPECT_TRUE (answerHasNoBody ("HEAD", 200));
    EXPECT_TRUE (answerHasNoBody ("GET", 204));
    EXPECT_TRUE (answerHasNoBody ("GET", 304));
    EXPECT_FALSE (answerHasNoBody ("GET", 200));
    EXPECT_FALSE (answerHasNoBody ("POST", 404));
}
} // namespace hub::winhttp
