#include "core/JsonGuard.h"

#include "core/Utf8Text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace hub
{
namespace
{
bool isHexDigit (char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/** A number literal that juce::JSON::parse would misread, and what it must read instead. */
struct NumberFix
{
    size_t start = 0, end = 0;
    bool outOfRange = false; ///< beyond a double: unusable, read as null; else an integer read as a double
};

// JUCE accumulates an integer literal in an int64 without checking, so 18446744073709551617 reads as 1 and
// 9223372036854775808 as a negative number. Such an integer is read as the double it is closest to.
bool integerFitsInt64 (const char* digitsStart, const char* digitsEnd)
{
    static const std::string largest ("9223372036854775807");
    const auto count = (size_t) (digitsEnd - digitsStart);
    return count < largest.size() || (count == largest.size() && std::string (digitsStart, count) <= largest);
}

bool isBeyondDouble (const char* start, const char* end)
{
    const std::string literal (start, end);
    return ! std::isfinite (std::strtod (literal.c_str(), nullptr));
}

// A strict recursive-descent check over the UTF-8 bytes. Recursion is bounded by the nesting limit, so
// hostile input cannot exhaust the stack here.
class JsonChecker final
{
public:
    JsonChecker (const char* text, size_t size, int limit)
        : begin (text)
        , pos (text)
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

    /** Number literals found by document() that must not reach JUCE's parser as they are. */
    std::vector<NumberFix> numberFixes;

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
        const auto start = pos;
        consume ('-');
        const auto integerStart = pos;

        if (consume ('0'))
        {
            // no further leading digits allowed
        }
        else if (! digits())
            return false;

        const auto integerEnd = pos;
        bool isInteger = true;

        if (consume ('.'))
        {
            isInteger = false;

            if (! digits())
                return false;
        }

        if (pos != end && (*pos == 'e' || *pos == 'E'))
        {
            isInteger = false;
            ++pos;

            if (! consume ('+'))
                consume ('-');

            if (! digits())
                return false;
        }

        if (isBeyondDouble (start, pos))
            numberFixes.push_back ({(size_t) (start - begin), (size_t) (pos - begin), true});
        else if (isInteger && ! integerFitsInt64 (integerStart, integerEnd))
            numberFixes.push_back ({(size_t) (start - begin), (size_t) (pos - begin), false});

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

    const char* const begin;
    const char* pos;
    const char* const end;
    const int nestingLimit;
};

// The document with every misread number replaced: an integer beyond 64 bits gains ".0" (read as a double),
// a number beyond a double becomes null (unusable, as a missing value is).
std::string withNumbersFixed (const char* text, size_t size, const std::vector<NumberFix>& fixes)
{
    std::string fixed;
    fixed.reserve (size + fixes.size() * 4);
    size_t copiedUpTo = 0;

    for (const auto& fix : fixes)
    {
        fixed.append (text + copiedUpTo, fix.start - copiedUpTo);

        if (fix.outOfRange)
            fixed.append ("null");
        else
            fixed.append (text + fix.start, fix.end - fix.start).append (".0");

        copiedUpTo = fix.end;
    }

    fixed.append (text + copiedUpTo, size - copiedUpTo);
    return fixed;
}

juce::var parseCheckedBytes (const char* text, size_t size)
{
    JsonChecker checker (text, size, maxJsonNesting);

    if (! checker.document())
        return {};

    // Checked: well-formed UTF-8 with no zero byte, so JUCE may read it as it is.
    if (checker.numberFixes.empty())
        return juce::JSON::parse (juce::String::fromUTF8 (text, (int) size));

    const auto fixed = withNumbersFixed (text, size, checker.numberFixes);
    return juce::JSON::parse (juce::String::fromUTF8 (fixed.data(), (int) fixed.size()));
}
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
    const auto utf8 = text.toRawUTF8();
    return parseCheckedBytes (utf8, std::strlen (utf8));
}

juce::var parseJsonGuarded (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max())
        return {};

    return parseCheckedBytes (static_cast<const char*> (data), size);
}

juce::var loadJsonFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return {};

    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    const size_t skip = bytes.getSize() >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf ? 3 : 0;
    return parseJsonGuarded (data + skip, bytes.getSize() - skip);
}
} // namespace hub
