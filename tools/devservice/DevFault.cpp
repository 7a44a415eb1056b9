// The fault makers stand apart from the server so a client of a running service (the Windows tests) can
// build the same faults and send them over the control endpoint.
#include "DevService.h"

namespace devservice
{
//==============================================================================
namespace
{
// A fault of one kind with the defaults, changed by the maker that asks for it.
template <typename Change>
Fault makeFault (Fault::Kind kind, Change change)
{
    // The fault starts from Fault's own default members, so each maker sets only the fields its
    // kind reads and every other field keeps its default.
    Fault f;
    f.kind = kind;
    change (f);
    return f;
}

Fault makeFault (Fault::Kind kind)
{
    return makeFault (kind, [] (Fault&) {});
}
} // namespace

Fault Fault::statusWithJson (int status, const juce::String& reason)
{
    return makeFault (Kind::statusJson,
                      [&] (Fault& f)
                      {
                          f.status = status;
                          f.reason = reason;
                      });
}

Fault Fault::statusWithHtml (int status)
{
    return makeFault (Kind::statusHtml, [&] (Fault& f) { f.status = status; });
}

Fault Fault::dropAfter (juce::int64 bodyBytes)
{
    return makeFault (Kind::dropAfterBytes, [&] (Fault& f) { f.bytes = bodyBytes; });
}

Fault Fault::rangeIgnored()
{
    return makeFault (Kind::ignoreRange);
}

// The offset is added to the real body size to make the Content-Length; e.g. +100 on a 1000-byte
// body declares 1100 and sends 1000, while -400 declares 600 and sends only those 600.
Fault Fault::wrongLength (juce::int64 declaredMinusReal)
{
    return makeFault (Kind::wrongContentLength, [&] (Fault& f) { f.bytes = declaredMinusReal; });
}

// The rate is clamped to at least one byte per second because send divides by it to size its
// pauses; slow (0) therefore behaves as slow (1).
Fault Fault::slow (juce::int64 bytesPerSecond)
{
    return makeFault (Kind::slowBody,
                      [&] (Fault& f) { f.bytesPerSecond = juce::jmax ((juce::int64) 1, bytesPerSecond); });
}

Fault Fault::delayBeforeHeaders (int milliseconds)
{
    return makeFault (Kind::delayHeaders, [&] (Fault& f) { f.delayMs = milliseconds; });
}

Fault Fault::nonJsonBody()
{
    return makeFault (Kind::notJson);
}

Fault Fault::deeplyNestedJson (int depth)
{
    return makeFault (Kind::deepJson, [&] (Fault& f) { f.depth = depth; });
}

Fault Fault::fileChanged()
{
    return makeFault (Kind::changedFile);
}

// A negative size is clamped to zero; send then declares this size and fills it with the file's
// own flipped bytes, repeated as far as needed.
Fault Fault::resized (juce::int64 newSize)
{
    return makeFault (Kind::resizedFile, [&] (Fault& f) { f.bytes = juce::jmax ((juce::int64) 0, newSize); });
}

// sentBytes is the budget of body bytes before the chunked answer ends cleanly; a negative budget
// counts as zero.
Fault Fault::runawayBody (juce::int64 sentBytes)
{
    return makeFault (Kind::runawayBody,
                      [&] (Fault& f) { f.bytes = juce::jmax ((juce::int64) 0, sentBytes); });
}

Fault Fault::answer (int status, const juce::String& body, const juce::String& contentType)
{
    return makeFault (Kind::rawAnswer,
                      [&] (Fault& f)
                      {
                          f.status = status;
                          f.body = body;
                          f.contentType = contentType;
                      });
}

// The location travels in the body field; send moves it into the Location header and gives the
// answer a small JSON body of its own.
Fault Fault::redirectTo (int status, const juce::String& location)
{
    return makeFault (Kind::redirect,
                      [&] (Fault& f)
                      {
                          f.status = status;
                          f.body = location;
                      });
}
// Returns a changed copy, so it chains onto any maker, e.g.
// Fault::fileChanged().withoutValidators(); send then leaves out ETag and Last-Modified on file
// answers.
Fault Fault::withoutValidators() const
{
    auto f = *this;
    f.validators = false;
    return f;
}
} // namespace devservice
