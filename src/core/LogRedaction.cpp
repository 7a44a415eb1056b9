#include "core/LogRedaction.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace hub
{
namespace
{
// Every delimiter below is ASCII, so the text is walked as UTF-8 bytes: a multi-byte character never
// contains one of them, and byte positions keep every step linear (a juce::String walks from its start to
// find a character index).
using Text = std::string;

const Text redactedQuery ("?<redacted>");
const Text redactedValue ("<redacted>");

// Key names whose values are secrets, matched anywhere in the name ignoring case: "token", "id_token",
// "refresh_token", "code", "client_secret", "password", "code_verifier" ...
const char* const secretKeyWords[] = {"token", "code", "secret", "password", "verifier"};

char lowered (char c)
{
    return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c;
}

bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

/** The first position at or after `from` where `word` (lower case ASCII) starts, ignoring case; npos if none.
 */
size_t findIgnoringCase (const Text& text, const char* word, size_t from)
{
    const auto length = std::strlen (word);

    for (auto pos = from; pos + length <= text.size(); ++pos)
    {
        size_t i = 0;

        while (i < length && lowered (text[pos + i]) == word[i])
            ++i;

        if (i == length)
            return pos;
    }

    return Text::npos;
}

bool endsUrl (char c)
{
    return isSpace (c) || c == '"' || c == '\'' || c == ')';
}

// "scheme://user:password@host/path" keeps the scheme and the host; whatever stands before the "@" of the
// authority goes.
Text withoutUserInfo (const Text& url)
{
    const auto schemeEnd = url.find ("://");

    if (schemeEnd == Text::npos)
        return url;

    const auto authorityStart = schemeEnd + 3;
    const auto authorityEnd = std::min (url.find_first_of ("/?#", authorityStart), url.size());
    const auto at = url.rfind ('@', authorityEnd == 0 ? 0 : authorityEnd - 1);

    if (at == Text::npos || at < authorityStart)
        return url;

    return url.substr (0, authorityStart) + redactedValue + url.substr (at);
}

// The query and the fragment (which carries "#access_token=" in implicit flows) are cut off.
Text redactUrl (const Text& url)
{
    const auto cleaned = withoutUserInfo (url);
    const auto question = cleaned.find ('?');

    if (question != Text::npos)
        return cleaned.substr (0, question) + redactedQuery;

    const auto hash = cleaned.find ('#');
    return hash != Text::npos ? cleaned.substr (0, hash) + "#" + redactedValue : cleaned;
}

Text redactUrlQueries (const Text& text)
{
    Text out;
    out.reserve (text.size() + 32);
    size_t pos = 0;

    for (;;)
    {
        const auto start = findIgnoringCase (text, "http", pos);

        if (start == Text::npos)
            break;

        auto end = start;

        while (end < text.size() && ! endsUrl (text[end]))
            ++end;

        out.append (text, pos, start - pos);
        out += redactUrl (text.substr (start, end - start));
        pos = end;
    }

    out.append (text, pos, Text::npos);
    return out;
}

bool isSecretKey (const Text& name)
{
    for (auto* word : secretKeyWords)
        if (findIgnoringCase (name, word, 0) != Text::npos)
            return true;

    return false;
}

/** Where the quoted string that opens at `open` closes (the position of its closing quote), or npos. */
size_t closingQuote (const Text& text, size_t open)
{
    for (auto i = open + 1; i < text.size(); ++i)
    {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i;
    }

    return Text::npos;
}

size_t skipSpaces (const Text& text, size_t pos)
{
    while (pos < text.size() && isSpace (text[pos]))
        ++pos;

    return pos;
}

/** The end (exclusive) of a JSON number starting at pos, or pos when none starts there. */
size_t numberEnd (const Text& text, size_t pos)
{
    auto end = pos;

    if (end < text.size() && text[end] == '-')
        ++end;

    const auto digitsStart = end;

    while (end < text.size() &&
           ((text[end] >= '0' && text[end] <= '9') || std::strchr (".eE+-", text[end]) != nullptr))
        ++end;

    return end > digitsStart ? end : pos;
}

// Walks the quoted strings of the text; a string followed by a colon is a key, and the value after the key
// of a secret is masked when it is a string or a number. Other values (null, true, objects) stay, and never
// cause a later string to be masked instead.
Text redactJsonFields (const Text& text)
{
    Text out;
    size_t copied = 0;
    size_t pos = 0;

    for (;;)
    {
        const auto open = text.find ('"', pos);
        const auto close = open != Text::npos ? closingQuote (text, open) : Text::npos;

        if (close == Text::npos)
            break;

        const auto colon = skipSpaces (text, close + 1);
        pos = close + 1;

        if (colon >= text.size() || text[colon] != ':' ||
            ! isSecretKey (text.substr (open + 1, close - open - 1)))
            continue;

        const auto valueStart = skipSpaces (text, colon + 1);

        if (valueStart < text.size() && text[valueStart] == '"')
        {
            const auto valueEnd = closingQuote (text, valueStart);
            out.append (text, copied, valueStart + 1 - copied);
            out += redactedValue;

            // A value cut off before its closing quote (a truncated body) is masked to the end.
            if (valueEnd == Text::npos)
                return out;

            copied = valueEnd;
            pos = valueEnd + 1;
        }
        else if (const auto end = numberEnd (text, valueStart); end > valueStart)
        {
            out.append (text, copied, valueStart - copied);
            out += redactedValue;
            copied = end;
            pos = end;
        }
    }

    out.append (text, copied, Text::npos);
    return out;
}

// "Bearer" in any case, then any run of spaces or tabs, then the token.
Text redactBearerTokens (const Text& text)
{
    Text out;
    size_t copied = 0;
    size_t searchFrom = 0;
    const size_t wordLength = 6;

    for (;;)
    {
        const auto match = findIgnoringCase (text, "bearer", searchFrom);

        if (match == Text::npos)
            break;

        auto tokenStart = match + wordLength;

        while (tokenStart < text.size() && (text[tokenStart] == ' ' || text[tokenStart] == '\t'))
            ++tokenStart;

        auto tokenEnd = tokenStart;

        while (tokenEnd < text.size() && ! isSpace (text[tokenEnd]))
            ++tokenEnd;

        searchFrom = match + wordLength;

        if (tokenStart == match + wordLength || tokenEnd == tokenStart)
            continue;

        out.append (text, copied, tokenStart - copied);
        out += redactedValue;
        copied = tokenEnd;
        searchFrom = tokenEnd;
    }

    out.append (text, copied, Text::npos);
    return out;
}
} // namespace

juce::String redactForLog (const juce::String& text)
{
    const auto redacted = redactBearerTokens (redactJsonFields (redactUrlQueries (text.toStdString())));
    return juce::String::fromUTF8 (redacted.data(), (int) redacted.size());
}

void logRedacted (const juce::String& line)
{
    juce::Logger::writeToLog (redactForLog (line));
}

juce::String maskEmail (const juce::String& email)
{
    const int at = email.indexOfChar ('@');

    if (at <= 0)
        return "***";

    return email.substring (0, 1) + "***" + email.substring (at);
}

juce::String redactQuery (const juce::String& text)
{
    const int question = text.indexOfChar ('?');
    return question >= 0 ? text.substring (0, question) + "?<redacted>" : text;
}

juce::String withControlCharactersEscaped (const juce::String& line)
{
    juce::String out;
    out.preallocateBytes ((size_t) line.getNumBytesAsUTF8() + 8);

    for (auto p = line.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '\n')
            out << "\\n";
        else if (c == '\r')
            out << "\\r";
        else if ((c < 0x20 && c != '\t') || c == 0x7f || c == 0x85 || c == 0x2028 || c == 0x2029)
            out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
        else
            out << juce::String::charToString (c);
    }

    return out;
}
} // namespace hub
