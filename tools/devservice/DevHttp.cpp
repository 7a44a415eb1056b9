/*
 * Implements the HTTP side of the development service: single byte ranges, HTTP and ISO dates,
 * mapping a request path to a file under the data folder, and DevService::Impl::send, which turns
 * a Reply plus an optional Fault into an httplib response. send first lets a fault replace the
 * reply. For file replies it then derives validators and answers conditional and range requests.
 * Last it picks how the body goes out: as one piece of content, through a content provider that
 * can cut, slow or misdeclare it, or as an endless chunked stream. BodySource is the shared reader
 * behind those providers and is captured by them, since httplib calls them after send returns.
 */
#include "DevHttp.h"

#include <ctime>

namespace devservice
{
// Only a single range of the form a-b, a- or -n is honoured. A list of ranges or a malformed
// header returns a default-constructed answer, which send neither serves as a part nor refuses
// with 416. E.g. for size 1000, bytes=-200 gives 800-999, bytes=900-5000 gives 900-999 and
// bytes=1000- is unsatisfiable.
RangeAnswer answerRange (const juce::String& rangeHeader, juce::int64 size)
{
    const auto header = rangeHeader.trim();

    if (! header.startsWithIgnoreCase ("bytes=") || header.containsChar (','))
        return {};

    // Skips the six characters of "bytes=".
    const auto rangeText = header.substring (6).trim();
    const auto dash = rangeText.indexOfChar ('-');
    const auto digits = juce::String ("0123456789");

    if (dash < 0)
        return {};

    const auto from = rangeText.substring (0, dash).trim();
    const auto to = rangeText.substring (dash + 1).trim();

    // Both sides may hold only digits, so signs and inner spaces are refused, and a lone "-" is
    // refused too.
    if ((from.isEmpty() && to.isEmpty()) || ! from.containsOnly (digits) || ! to.containsOnly (digits))
        return {};

    if (from.isEmpty())
    {
        const auto suffix = to.getLargeIntValue();

        // A zero suffix or an empty resource cannot be satisfied. A suffix longer than the
        // resource starts at byte 0, e.g. bytes=-5000 of 1000 gives 0-999.
        if (suffix <= 0 || size <= 0)
            return {RangeAnswer::Kind::unsatisfiable};

        return {RangeAnswer::Kind::partial, juce::jmax ((juce::int64) 0, size - suffix), size - 1};
    }

    const auto first = from.getLargeIntValue();
    auto last = to.isEmpty() ? size - 1 : to.getLargeIntValue();

    // An inverted explicit range such as 500-100 counts as malformed and is ignored rather than
    // refused with 416.
    if (! to.isEmpty() && last < first)
        return {};

    if (first >= size)
        return {RangeAnswer::Kind::unsatisfiable};

    // An end past the resource is clipped to its last byte.
    last = juce::jmin (last, size - 1);
    return {RangeAnswer::Kind::partial, first, last};
}

static const char* const dayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
static const char* const monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Formats the time in UTC in the fixed HTTP date form, e.g. 0 gives "Thu, 01 Jan 1970 00:00:00
// GMT"; tm_wday and tm_mon index the name tables directly.
juce::String httpDate (juce::int64 unixSeconds)
{
    const auto seconds = (time_t) unixSeconds;
    std::tm t{};
    gmtime_r (&seconds, &t);

    char text[64]{};
    snprintf (text, sizeof (text), "%s, %02d %s %04d %02d:%02d:%02d GMT", dayNames[t.tm_wday], t.tm_mday,
              monthNames[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// Uses the same UTC breakdown in ISO 8601 form, e.g. 0 gives "1970-01-01T00:00:00Z"; tm_mon counts
// from zero, hence the +1.
juce::String isoTime (juce::int64 unixSeconds)
{
    const auto seconds = (time_t) unixSeconds;
    std::tm t{};
    gmtime_r (&seconds, &t);

    char text[64]{};
    snprintf (text, sizeof (text), "%04d-%02d-%02dT%02d:%02d:%02dZ", t.tm_year + 1900, t.tm_mon + 1,
              t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

juce::int64 parseHttpDate (const juce::String& text)
{
    // Only the form this service writes is read back; other forms count as unreadable.
    const auto parts = juce::StringArray::fromTokens (text.trim(), " ", "");

    // The six tokens are day name, day, month, year, time and "GMT". The day name is never
    // checked, so any word in that place is accepted.
    if (parts.size() != 6 || parts[5] != "GMT")
        return -1;

    const auto time = juce::StringArray::fromTokens (parts[4], ":", "");
    int month = -1;

    for (int i = 0; i < 12; ++i)
        if (parts[2] == monthNames[i])
            month = i;

    if (month < 0 || time.size() != 3)
        return -1;

    std::tm t{};
    t.tm_mday = parts[1].getIntValue();
    t.tm_mon = month;
    t.tm_year = parts[3].getIntValue() - 1900;
    t.tm_hour = time[0].getIntValue();
    t.tm_min = time[1].getIntValue();
    t.tm_sec = time[2].getIntValue();
    // timegm reads the fields as UTC, the inverse of httpDate, so a date written there reads back
    // to the same second. Digits that fail to parse become 0, and timegm normalises the result
    // rather than reporting an error.
    return (juce::int64) timegm (&t);
}

// The path is decoded before it is checked, so an escaped ".." is caught as well. Any parent step,
// an absolute path or a backslash answers 404, exactly like a missing file.
Reply serveDataFile (const juce::File& dataFolder, const juce::String& relativePath)
{
    const auto decoded = juce::URL::removeEscapeChars (relativePath);

    if (decoded.isEmpty() || decoded.contains ("..") || decoded.startsWithChar ('/') ||
        decoded.containsChar ('\\'))
        return refusal (404, "not_found");

    const auto file = dataFolder.getChildFile ("files").getChildFile (decoded);

    // isAChildOf checks the resolved file again against the data folder.
    if (! file.existsAsFile() || ! file.isAChildOf (dataFolder))
        return refusal (404, "not_found");

    Reply reply;
    reply.file = file;
    const auto extension = file.getFileExtension().toLowerCase();
    const std::map<juce::String, std::string> types{
        {".png", "image/png"},       {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
        {".zip", "application/zip"}, {".json", "application/json"}, {".wav", "audio/wav"},
        {".ogg", "audio/ogg"},       {".flac", "audio/flac"}};
    const auto type = types.find (extension);
    // Extensions outside the table are served as application/octet-stream.
    reply.contentType = type != types.end() ? type->second : "application/octet-stream";
    return reply;
}

//==============================================================================
namespace
{
/** The bytes an answer sends: a text or a file, optionally changed (every byte flipped), optionally
    repeated without end (a body longer than what it is made of). */
struct BodySource final
{
    std::string text;
    std::shared_ptr<juce::FileInputStream> stream;
    bool changed = false;
    juce::int64 period = 0; ///< > 0: byte n is the byte at n % period

    // Returns how many bytes it copied, where 0 means the end or a failed read. With a period the
    // offset wraps and one read stops at the period's end, e.g. period 1000, offset 2990 and count
    // 64 read 10 bytes from 990. The XOR runs after the copy, so file and text sources change
    // alike.
    size_t read (juce::int64 offset, char* dest, size_t count)
    {
        if (period > 0)
        {
            offset %= period;
            count = (size_t) juce::jmin ((juce::int64) count, period - offset);
        }

        size_t got = 0;

        if (stream != nullptr)
        {
            // The stream is shared by every call of a provider, so each read seeks to its offset
            // first.
            if (stream->setPosition (offset))
                got = (size_t) juce::jmax (0, stream->read (dest, (int) count));
        }
        else if (offset < (juce::int64) text.size())
        {
            got = juce::jmin (count, text.size() - (size_t) offset);
            memcpy (dest, text.data() + offset, got);
        }

        if (changed)
            for (size_t i = 0; i < got; ++i)
                dest[i] = (char) (dest[i] ^ 0x5a);

        return got;
    }
};

/** A chunked answer (no Content-Length) whose body repeats its source, from byte `first`, until `budget`
    bytes went out; then it ends cleanly. A client that stops reading ends it early. */
void sendRunawayBody (httplib::Response& response, std::shared_ptr<BodySource> source,
                      const std::string& contentType, juce::int64 first, juce::int64 budget,
                      const std::atomic<bool>& stopping)
{
    // offset counts the bytes already sent. Once it reaches the budget, done() ends the chunked
    // body cleanly; returning false on stopping, on an empty read or on a failed write drops the
    // connection instead.
    response.set_chunked_content_provider (
        contentType,
        [source, first, budget, &stopping] (size_t offset, httplib::DataSink& sink)
        {
            if (stopping)
                return false;

            if ((juce::int64) offset >= budget)
            {
                sink.done();
                return true;
            }

            // Each chunk holds at most 64 KiB and never runs past the budget.
            std::vector<char> buffer (
                (size_t) juce::jmin ((juce::int64) 65536, budget - (juce::int64) offset));
            const auto got = source->read (first + (juce::int64) offset, buffer.data(), buffer.size());
            return got > 0 && sink.write (buffer.data(), got);
        });
}

// Builds depth opening brackets followed by as many closing ones, e.g. 3 gives "[[[]]]".
std::string deepJsonText (int depth)
{
    std::string text ((size_t) depth, '[');
    text.append ((size_t) depth, ']');
    return text;
}

// Splits at commas while keeping quoted parts together, removes a weak W/ prefix and compares the
// unquoted tag, so W/"1000-5f" matches the etag 1000-5f; a "*" matches any version.
bool etagMatches (const juce::String& ifNoneMatch, const juce::String& etag)
{
    for (auto candidate : juce::StringArray::fromTokens (ifNoneMatch, ",", "\""))
    {
        candidate = candidate.trim();

        if (candidate.startsWith ("W/"))
            candidate = candidate.substring (2);

        if (candidate == "*" || candidate.unquoted() == etag)
            return true;
    }

    return false;
}
} // namespace

void DevService::Impl::send (const httplib::Request& request, httplib::Response& response, Reply reply,
                             const std::optional<Fault>& fault)
{
    using Kind = Fault::Kind;
    // is () is false when there is no fault, so for a plain answer every fault branch below is
    // skipped.
    const auto is = [&fault] (Kind k) { return fault.has_value() && fault->kind == k; };

    if (is (Kind::delayHeaders) && ! pause (fault->delayMs))
        return;

    // These faults throw the reply away and send their own answer, while the file faults further
    // down keep the reply and change only how it is sent.
    if (is (Kind::statusJson))
        reply = refusal (fault->status, fault->reason);
    else if (is (Kind::statusHtml))
        reply =
            htmlReply (fault->status, "<!DOCTYPE html><html><head><title>" + juce::String (fault->status) +
                                          " Error</title></head><body><h1>Service error</h1>"
                                          "<p>The upstream server did not answer.</p></body></html>");
    else if (is (Kind::notJson))
        reply = htmlReply (200, "<html><body>Temporarily unavailable, try again later.</body></html>");
    else if (is (Kind::deepJson))
    {
        reply = Reply{};
        reply.body = deepJsonText (fault->depth);
    }
    else if (is (Kind::redirect))
    {
        reply = Reply{};
        reply.status = fault->status;
        reply.body = R"({"ok":true,"moved":true})";
        reply.headers = {{"Location", fault->body.toStdString()}};
    }
    else if (is (Kind::rawAnswer))
    {
        reply = Reply{};
        reply.status = fault->status;
        reply.contentType = fault->contentType.toStdString();
        reply.body = fault->body.toStdString();
    }

    auto source = std::make_shared<BodySource>();
    juce::int64 size = 0;
    int status = reply.status;
    juce::int64 first = 0;

    for (const auto& [name, value] : reply.headers)
        response.set_header (name, value);

    if (reply.file != juce::File())
    {
        source->stream = std::make_shared<juce::FileInputStream> (reply.file);

        if (! source->stream->openedOk())
        {
            // A file that cannot be opened becomes a 500 refusal, sent through send again without
            // the fault.
            send (request, response, refusal (500, "server_error"), std::nullopt);
            return;
        }

        source->changed = is (Kind::changedFile) || is (Kind::resizedFile);
        size = reply.file.getSize();

        auto modified = reply.file.getLastModificationTime().toMilliseconds() / 1000;
        // The ETag is the size and the modification second in hex, e.g. 4096 bytes modified at
        // 1700000000 give "1000-6553f100".
        auto etag =
            "\"" + juce::String::toHexString (size) + "-" + juce::String::toHexString (modified) + "\"";

        if (source->changed)
        {
            // A changed file looks one day newer and gets a different ETag, so the validators a
            // client stored no longer match.
            modified += 86400;
            etag = etag.dropLastCharacters (1) + "-changed\"";
        }

        // With a real size of 1000 and resized (2500), the answer declares 2500 bytes, where byte
        // n is the flipped byte n % 1000 of the file.
        if (is (Kind::resizedFile))
        {
            // The other version is made of the file's own bytes, repeated as far as its length needs.
            source->period = size;
            size = fault->bytes;
            etag = etag.dropLastCharacters (1) + "-" + juce::String::toHexString (size) + "\"";
        }

        if (! fault.has_value() || fault->validators)
        {
            response.set_header ("ETag", etag.toStdString());
            response.set_header ("Last-Modified", httpDate (modified).toStdString());
        }

        response.set_header ("Accept-Ranges", "bytes");

        const juce::String ifNoneMatch (request.get_header_value ("If-None-Match"));
        const juce::String ifModifiedSince (request.get_header_value ("If-Modified-Since"));
        const auto since = parseHttpDate (ifModifiedSince);
        // If-None-Match wins when present; If-Modified-Since counts only without it, and an
        // unreadable date parses as -1, which never matches.
        const auto notModified = ifNoneMatch.isNotEmpty() ? etagMatches (ifNoneMatch, etag.unquoted())
                                                          : (since >= 0 && modified <= since);

        // Only a 200 answer can turn into 304, so a status set by a fault is kept.
        if (status == 200 && notModified)
        {
            response.status = 304;
            return;
        }

        const juce::String rangeHeader (request.get_header_value ("Range"));
        const juce::String ifRange (juce::String (request.get_header_value ("If-Range")).trim());

        // If-Range: the range is served only while the client's validator still names this version
        // (an ETag compared strongly, or the exact Last-Modified); otherwise the whole file comes back.
        const auto sameVersion =
            ifRange.isEmpty() ||
            (ifRange.startsWithChar ('"') ? ifRange == etag : ifRange == httpDate (modified));

        // Under ignoreRange a valid Range still gets the full 200 body.
        if (status == 200 && rangeHeader.isNotEmpty() && sameVersion && ! is (Kind::ignoreRange))
        {
            const auto range = answerRange (rangeHeader, size);

            if (range.kind == RangeAnswer::Kind::unsatisfiable)
            {
                response.status = 416;
                response.set_header ("Content-Range", ("bytes */" + juce::String (size)).toStdString());
                response.set_content ("", "text/plain");
                return;
            }

            if (range.kind == RangeAnswer::Kind::partial)
            {
                status = 206;
                first = range.first;
                response.set_header ("Content-Range", ("bytes " + juce::String (range.first) + "-" +
                                                       juce::String (range.last) + "/" + juce::String (size))
                                                          .toStdString());
                // From here size is the part's length and first is where reading starts in the
                // source, e.g. bytes=100-199 of 1000 gives first 100 and size 100.
                size = range.last - range.first + 1;
            }
        }
    }
    else
    {
        // A text body has no validators, conditional answers or ranges.
        source->text = std::move (reply.body);
        size = (juce::int64) source->text.size();
    }

    // httplib would apply the Range header a second time on top of this answer.
    const_cast<httplib::Request&> (request).ranges.clear();
    response.status = status;

    if (is (Kind::runawayBody))
    {
        // The runaway body repeats the whole source, so its period is the real file or text
        // length, not the size of a range or a resize.
        source->period = source->stream != nullptr ? reply.file.getSize() : (juce::int64) source->text.size();
        sendRunawayBody (response, source, reply.contentType, first, fault->bytes, stopping);
        return;
    }

    // These faults need the content provider even for a text body; a text answer without them goes
    // out in one piece.
    const auto shaped = is (Kind::dropAfterBytes) || is (Kind::wrongContentLength) || is (Kind::slowBody) ||
                        is (Kind::changedFile);

    if (source->stream == nullptr && ! shaped)
    {
        response.set_content (source->text, reply.contentType.c_str());
        return;
    }

    // declared becomes the Content-Length, and toSend never exceeds the real bytes. E.g. for 1000
    // bytes, wrongLength (100) declares 1100, sends 1000 and closes, while dropAfter (300)
    // declares 1000 and sends 300.
    const auto declared =
        juce::jmax ((juce::int64) 0, size + (is (Kind::wrongContentLength) ? fault->bytes : 0));
    auto toSend = juce::jmin (size, declared);

    if (is (Kind::dropAfterBytes))
        toSend = juce::jmin (toSend, juce::jmax ((juce::int64) 0, fault->bytes));

    const auto bytesPerSecond = is (Kind::slowBody) ? fault->bytesPerSecond : (juce::int64) 0;

    // A zero length goes out as empty content, with no provider.
    if (declared == 0)
    {
        response.set_content ("", reply.contentType.c_str());
        return;
    }

    response.set_content_provider (
        (size_t) declared, reply.contentType.c_str(),
        [this, source, first, toSend, bytesPerSecond] (size_t offset, size_t, httplib::DataSink& sink)
        {
            // Returning false closes the connection: that is how a short or dropped body ends.
            if ((juce::int64) offset >= toSend || stopping)
                return false;

            auto chunk = juce::jmin ((juce::int64) 65536, toSend - (juce::int64) offset);

            // A slow body writes at most a tenth of the rate per chunk and then waits got * 1000 /
            // rate milliseconds; e.g. at 1000 bytes per second it sends 100 bytes and waits 100
            // ms, about ten chunks a second.
            if (bytesPerSecond > 0)
                chunk = juce::jmin (chunk, juce::jmax ((juce::int64) 1, bytesPerSecond / 10));

            std::vector<char> buffer ((size_t) chunk);
            const auto got = source->read (first + (juce::int64) offset, buffer.data(), (size_t) chunk);

            // An empty read, such as a file now shorter than the size taken earlier, closes the
            // connection instead of asking again forever.
            if (got == 0)
                return false;

            if (bytesPerSecond > 0 && ! pause ((int) ((juce::int64) got * 1000 / bytesPerSecond)))
                return false;

            sink.write (buffer.data(), got);
            return true;
        });
}
} // namespace devservice
