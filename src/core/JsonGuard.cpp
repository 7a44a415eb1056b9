#include "core/JsonGuard.h"
#include <cstring>

#include "core/Utf8Text.h"

namespace hub
{
namespace
{
bool isHexDigit (char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A strict recursive-descent check over the UTF-8 bytes. Recursion is bounded by the nesting limit, so
// hostile input cannot exhaust the stack here.
class JsonChecker final
{
public:
    JsonChecker (const char* text, size_t size, int limit)
        : pos (text)
        , end (text + size)
        , nestingLimit (limit)
    {
    }

    bool document()
    {
        skipSpace();

        if (! value (0))
            return false;

        skipSpace();
        return pos == end;
    }

private:
    bool value (int depth)
    {
        if (pos == end)
            return false;

        switch (*pos)
        {
            case '{':
                return object (depth + 1);
            case '[':
                return array (depth + 1);
            case '"':
                return string();
            case 't':
                return literal ("true");
            case 'f':
                return literal ("false");
            case 'n':
                return literal ("null");
            default:
                return number();
        }
    }

    bool object (int depth)
    {
        if (depth > nestingLimit)
            return false;

        ++pos;
        skipSpace();

        if (consume ('}'))
            return true;

        for (;;)
        {
            skipSpace();

            if (pos == end || *pos != '"' || ! string())
                return false;

            skipSpace();

            if (! consume (':'))
                return false;

            skipSpace();

            if (! value (depth))
                return false;

            skipSpace();

            if (consume ('}'))
                return true;

            if (! consume (','))
                return false;
        }
    }

    bool array (int depth)
    {
        if (depth > nestingLimit)
            return false;

        ++pos;
        skipSpace();

        if (consume (']'))
            return true;

        for (;;)
        {
            skipSpace();

            if (! value (depth))
                return false;

            skipSpace();

            if (consume (']'))
                return true;

            if (! consume (','))
                return false;
        }
    }

    bool string()
    {
        ++pos; // opening quote

        while (pos != end)
        {
            const auto c = (unsigned char) *pos++;

            if (c == '"')
                return true;

            if (c < 0x20)
                return false;

            if (c == '\\' && ! escape())
                return false;

            if (c >= 0x80)
            {
                // JUCE's decoder reads invalid sequences differently (a stray continuation byte can even come
                // out as a quote), so the check and the parser would disagree about where a string ends.
                const auto length = utf8SequenceLength (reinterpret_cast<const unsigned char*> (pos - 1),
                                                        reinterpret_cast<const unsigned char*> (end));
                if (length == 0)
                    return false;

                pos += length - 1;
            }
        }

        return false;
    }

    bool escape()
    {
        if (pos == end)
            return false;

        const char c = *pos++;

        if (c == 'u')
        {
            for (int i = 0; i < 4; ++i)
                if (pos == end || ! isHexDigit (*pos++))
                    return false;

            return true;
        }

        return juce::String ("\"\\/bfnrt").containsChar ((juce::juce_wchar) (unsigned char) c);
    }

    bool number()
    {
        consume ('-');

        if (consume ('0'))
        {
            // no further leading digits allowed
        }
        else if (! digits())
            return false;

        if (consume ('.') && ! digits())
            return false;

        if (pos != end && (*pos == 'e' || *pos == 'E'))
        {
            ++pos;

            if (! consume ('+'))
                consume ('-');

            if (! digits())
                return false;
        }

        return true;
    }

    bool digits()
    {
        const auto start = pos;

        while (pos != end && *pos >= '0' && *pos <= '9')
            ++pos;

        return pos != start;
    }

    bool literal (const char* word)
    {
        for (; *word != 0; ++word, ++pos)
            if (pos == end || *pos != *word)
                return false;

        return true;
    }

    bool consume (char c)
    {
        if (pos != end && *pos == c)
        {
            ++pos;
            return true;
        }

        return false;
    }

    void skipSpace()
    {
        while (pos != end && (*pos == ' ' || *pos == '\t' || *pos == '\n' || *pos == '\r'))
            ++pos;
    }

    const char* pos;
    const char* const end;
    const int nestingLimit;
};
} // namespace

bool isWellFormedJson (const juce::String& text, int nestingLimit)
{
    // strlen, not getNumBytesAsUTF8: the text may still hold unchecked bytes, which JUCE's walker would
    // trust.
    const auto utf8 = text.toRawUTF8();
    return JsonChecker (utf8, std::strlen (utf8), nestingLimit).document();
}

juce::var parseJsonGuarded (const juce::String& text)
{
    if (! isWellFormedJson (text))
        return {};

    return juce::JSON::parse (text);
}
} // namespace hub
