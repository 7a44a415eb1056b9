/*
 * Writes one account's download queue to a line-based text file and reads it back as far as it
 * stays sound. savedQueueText turns a SavedQueue into a heading, one line per download and an end
 * line. parseSavedQueue walks those lines in order, stops at the first one it cannot accept, and
 * records why in the reading's dropped list. readSavedQueue and writeSavedQueue add the file
 * checks around these two, and savedQueueFile picks the file name from the account. The reader
 * accepts only the order and spelling the writer produces, so anything else counts as damage.
 */
#include "catalog/SavedQueue.h"

#include "catalog/HubModel.h"
#include "core/FolderJoin.h"
#include "core/Utf8Text.h"
#include "platform/Crypto.h"
#include "platform/DurableFile.h"

namespace hub
{
namespace
{
// The parser compares the first line with this exactly, so a file with any other heading is
// refused whole.
constexpr const char* headingLine = "ombrix-hub download queue 1";
constexpr const char* endLine = "end";
constexpr const char* runningRole = "running";
constexpr const char* pausedRole = "paused";
constexpr const char* waitingRole = "waiting";

// A queue names each product at most twice over; a file far larger than any queue is not one.
constexpr juce::int64 largestFileBytes = 1024 * 1024;
// Ids that are empty or longer than this are neither written nor read back.
constexpr int longestProductId = 200;

struct KindWord
{
    int kind;
    const char* word;
};

// Maps the model's kinds to the words stored in the file; a kind missing from this table cannot be
// saved.
constexpr KindWord kindWords[] = {{HubModel::contentKind, "content"}, {HubModel::installerKind, "installer"}};

const char* wordOfKind (int kind)
{
    for (const auto& entry : kindWords)
        if (entry.kind == kind)
            return entry.word;

    return nullptr;
}

// Returns 0 for an unknown word, and readLine treats 0 as an unreadable line.
int kindOfWord (const juce::String& word)
{
    for (const auto& entry : kindWords)
        if (word == entry.word)
            return entry.kind;

    return 0;
}

// Control characters (below 0x20, and 0x7f) are refused, so an id can never break the
// one-line-per-download layout.
bool isUsableId (const juce::String& id)
{
    if (id.isEmpty() || id.length() > longestProductId)
        return false;

    for (auto p = id.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;

    return true;
}

void addLine (juce::String& text, const char* role, const SavedDownload& download)
{
    const auto* word = wordOfKind (download.kind);

    // A download the file cannot name is left out rather than written in a form the reader refuses, which
    // would cost everything after it.
    if (word == nullptr || ! isUsableId (download.productId))
        return;

    // Escaping the id keeps any space in it from splitting the line into more than three tokens.
    text << role << ' ' << word << ' ' << juce::URL::addEscapeChars (download.productId, true) << '\n';
}

/** One line "<role> <kind word> <escaped id>"; nothing when it is not one. */
std::optional<std::pair<juce::String, SavedDownload>> readLine (const juce::String& line)
{
    const auto tokens = juce::StringArray::fromTokens (line, " ", "");

    // Empty tokens are kept, so a doubled, leading or trailing space gives more than three tokens
    // or a join that differs from the line. Both are refused.
    if (tokens.size() != 3 || tokens.joinIntoString (" ") != line)
        return std::nullopt;

    const auto kind = kindOfWord (tokens[1]);
    const auto id = juce::URL::removeEscapeChars (tokens[2]);

    // The round trip demands the exact spelling that addEscapeChars produces, so an id escaped any
    // other way counts as unreadable.
    if (kind == 0 || ! isUsableId (id) || juce::URL::addEscapeChars (id, true) != tokens[2])
        return std::nullopt;

    return std::make_pair (tokens[0], SavedDownload{id, kind});
}

// Matches on the product id alone, so the same product under another kind still counts as a
// repeat.
bool names (const SavedQueue& queue, const juce::String& id)
{
    const auto same = [&id] (const SavedDownload& d) { return d.productId == id; };
    return (queue.running.has_value() && same (*queue.running)) ||
           (queue.paused.has_value() && same (*queue.paused)) ||
           std::any_of (queue.waiting.begin(), queue.waiting.end(), same);
}
} // namespace

juce::String savedQueueText (const SavedQueue& queue)
{
    juce::String text;
    text << headingLine << '\n';

    if (queue.running.has_value())
        addLine (text, runningRole, *queue.running);

    if (queue.paused.has_value())
        addLine (text, pausedRole, *queue.paused);

    for (const auto& download : queue.waiting)
        addLine (text, waitingRole, download);

    text << endLine << '\n';
    return text;
}

SavedQueueReading parseSavedQueue (const juce::String& text)
{
    SavedQueueReading reading;
    // Each line feed ends a token and empty tokens are kept: a heading, a line feed, end and a
    // line feed split into the heading, end and an empty last token.
    auto lines = juce::StringArray::fromTokens (text, "\n", "");

    // Text after the last line feed is a line whose write was cut short.
    const auto cutShort = ! text.endsWithChar ('\n');

    // Checked before the heading so that an empty file gets its own reason rather than the
    // missing-heading one.
    if (text.isEmpty())
    {
        reading.dropped.add ("the queue file is empty");
        return reading;
    }

    // Fewer than two tokens means no line feed followed the first line.
    if (lines.size() < 2 || lines[0] != headingLine)
    {
        reading.dropped.add ("the queue file does not begin with its heading - nothing read");
        return reading;
    }

    auto& queue = reading.queue;

    // Starts after the heading; every return inside the loop keeps whatever was accepted before
    // the failing line.
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        const auto lineNumber = juce::String (i + 1);

        // The last token is what followed the last line feed: empty for a file that ends properly.
        if (i == lines.size() - 1)
        {
            if (cutShort)
                reading.dropped.add ("line " + lineNumber + " is cut short - it and the end are missing");
            else
                reading.dropped.add ("the queue file has no end line - it was cut short after line " +
                                     juce::String (i));

            return reading;
        }

        if (line == endLine)
        {
            // After end, the only remainder allowed is the single empty token left by its line
            // feed; more tokens, or a non-empty one, mean extra text.
            if (i + 2 < lines.size() || (i + 2 == lines.size() && lines[i + 1].isNotEmpty()))
                reading.dropped.add ("text after the end line was ignored");

            return reading;
        }

        const auto parsed = readLine (line);

        if (! parsed.has_value())
        {
            reading.dropped.add ("line " + lineNumber + " cannot be read - it and the rest were dropped");
            return reading;
        }

        const auto& [role, download] = *parsed;

        // Checked before the order test, so a repeated id is reported as a repeat even when it is
        // also out of place.
        if (names (queue, download.productId))
        {
            reading.dropped.add ("line " + lineNumber + " names " + download.productId +
                                 " a second time - it and the rest were dropped");
            return reading;
        }

        // The file is written running, paused, then waiting: another order is not a file this program wrote.
        const auto inOrder = (role == runningRole && ! queue.running.has_value() &&
                              ! queue.paused.has_value() && queue.waiting.empty()) ||
                             (role == pausedRole && ! queue.paused.has_value() && queue.waiting.empty()) ||
                             role == waitingRole;

        if (! inOrder)
        {
            reading.dropped.add ("line " + lineNumber + " is out of place - it and the rest were dropped");
            return reading;
        }

        // Order was checked above, so each assignment fills a slot that is still empty.
        if (role == runningRole)
            queue.running = download;
        else if (role == pausedRole)
            queue.paused = download;
        else
            queue.waiting.push_back (download);
    }

    return reading;
}

juce::File savedQueueFile (const juce::File& folder, const juce::String& accountEmail)
{
    // Trimming and lower-casing first means addresses that differ only in case or surrounding
    // spaces share one file.
    const auto account = accountEmail.trim().toLowerCase().toStdString();
    // The first 24 hex digits of the SHA-256 digest form the name, so the name holds only hex
    // characters whatever the address contains.
    const auto digest = platform::sha256Hex (account.data(), account.size()).substring (0, 24);
    return fileInside (folder, "download-queue-" + digest + ".txt");
}

SavedQueueReading readSavedQueue (const juce::File& file)
{
    // A missing file yields a default reading with no dropped reasons, unlike the damaged cases
    // below.
    if (! file.existsAsFile())
        return {};

    SavedQueueReading reading;

    // Size is checked before loading, so an oversized file is never read into memory.
    if (file.getSize() > largestFileBytes)
    {
        reading.dropped.add ("the queue file is too large to be one - nothing read");
        return reading;
    }

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
    {
        reading.dropped.add ("the queue file could not be read");
        return reading;
    }

    // The bytes are decoded as UTF-8 before the line rules apply.
    return parseSavedQueue (textFromUtf8 (bytes.getData(), bytes.getSize()));
}

bool writeSavedQueue (const juce::File& file, const SavedQueue& queue)
{
    const auto folder = file.getParentDirectory();

    // A default juce::File has no path, so it is refused before the parent folder is touched.
    if (file == juce::File() || (! folder.isDirectory() && ! folder.createDirectory()))
        return false;

    // The whole text is built first and then handed over in one call that replaces the file.
    return platform::replaceFileDurably (file, savedQueueText (queue));
}
} // namespace hub
