#include "account/DeepLink.h"
#include "core/Utf8Text.h"

namespace
{
int hexValue (char c)
{
    return juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) c);
}

// Decodes as juce::URL::removeEscapeChars does ("+" as space, "%" and two hex digits as one byte, anything
// else kept), but the decoded bytes come from the link and may be any bytes: removeEscapeChars hands them
// to String::fromUTF8 unchecked, and a lone lead byte at the end makes JUCE read past the buffer. They
// become text through textFromUtf8 instead.
juce::String decodeParameterValue (const juce::String& value)
{
    const auto* text = value.toRawUTF8();
    const auto size = value.getNumBytesAsUTF8();
    juce::MemoryOutputStream bytes (size);

    for (size_t i = 0; i < size; ++i)
    {
        const auto c = text[i];

        if (c == '+')
        {
            bytes.writeByte (' ');
            continue;
        }

        if (c == '%' && i + 2 < size)
        {
            const auto high = hexValue (text[i + 1]);
            const auto low = hexValue (text[i + 2]);

            if (high >= 0 && low >= 0)
            {
                bytes.writeByte ((char) ((high << 4) + low));
                i += 2;
                continue;
            }
        }

        bytes.writeByte (c);
    }

    return hub::textFromUtf8 (bytes.getData(), bytes.getDataSize());
}

void assignParameter (DeepLink& link, const juce::String& name, const juce::String& value)
{
    if (name == "code")
        link.code = value;
    else if (name == "state")
        link.state = value;
    else if (name == "error")
        link.error = value;
}
} // namespace

DeepLink parseDeepLink (const juce::String& text)
{
    DeepLink link;
    const auto trimmed = text.trim();
    const int colon = trimmed.indexOfChar (':');

    if (colon <= 0 || ! trimmed.substring (0, colon).equalsIgnoreCase ("ombrixhub"))
        return link;

    const auto rest = trimmed.substring (colon + 1).trimCharactersAtStart ("/");
    const auto route =
        rest.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("/", false, false);

    if (! route.equalsIgnoreCase ("auth"))
        return link;

    link.isAuth = true;

    const auto query = rest.fromFirstOccurrenceOf ("?", false, false);

    for (const auto& piece : juce::StringArray::fromTokens (query, "&", {}))
    {
        if (piece.isEmpty())
            continue;

        const auto name = piece.upToFirstOccurrenceOf ("=", false, false);
        const auto value = piece.fromFirstOccurrenceOf ("=", false, false);
        assignParameter (link, name, decodeParameterValue (value));
    }

    return link;
}
