/*
 * Turns outside bytes into well-formed UTF-8 text. textFromUtf8 walks the bytes and copies each
 * sequence that utf8SequenceLength accepts. For anything else, including a zero byte, it writes
 * the replacement character and steps on by one byte. validUtf8 and loadTextFile only gather bytes
 * and pass them to textFromUtf8.
 */
#include "core/Utf8Text.h"

#include <cstring>

namespace hub
{
namespace
{
const char replacementCharacter[] = "\xef\xbf\xbd";
} // namespace

int utf8SequenceLength (const unsigned char* p, const unsigned char* end) noexcept
{
    if (p >= end)
        return 0;

    const auto lead = *p;

    if (lead < 0x80)
        return 1;

    int count = 0;
    unsigned char low = 0x80, high = 0xbf;

    if (lead >= 0xc2 && lead <= 0xdf)
        count = 1;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        count = 2;
        low = lead == 0xe0 ? 0xa0 : 0x80;  // no overlong forms
        high = lead == 0xed ? 0x9f : 0xbf; // no surrogates
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        count = 3;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf; // nothing past U+10FFFF
    }
    else
        return 0;

    // The lead byte needs count bytes after it: an e2 with only 2 bytes left gives end - p = 2, so
    // the truncated sequence is rejected without reading at or past end.
    if (end - p <= count)
        return 0;

    // The narrowed low and high set by the lead apply to the first continuation byte only; the
    // loop step resets them to 0x80 and 0xbf for the rest.
    for (int i = 1; i <= count; ++i, low = 0x80, high = 0xbf)
        if (p[i] < low || p[i] > high)
            return 0;

    return count + 1;
}

juce::String textFromUtf8 (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    const auto* p = static_cast<const unsigned char*> (data);
    const auto* const end = p + size;

    juce::MemoryOutputStream out (size + 16);

    while (p < end)
    {
        const auto length = *p == 0 ? 0 : utf8SequenceLength (p, end);

        if (length == 0)
        {
            out.write (replacementCharacter, 3);
            // Only the bad byte is dropped, so the bytes e2 41 become the replacement character
            // followed by A.
            ++p;
            continue;
        }

        out.write (p, (size_t) length);
        p += length;
    }

    return juce::String::fromUTF8 (static_cast<const char*> (out.getData()), (int) out.getDataSize());
}

juce::String validUtf8 (const juce::String& text)
{
    const auto* raw = text.toRawUTF8();
    return textFromUtf8 (raw, std::strlen (raw));
}

juce::String loadTextFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return {};

    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    const bool hasByteOrderMark =
        bytes.getSize() >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf;
    const size_t skip = hasByteOrderMark ? 3 : 0;
    return textFromUtf8 (data + skip, bytes.getSize() - skip);
}
} // namespace hub
