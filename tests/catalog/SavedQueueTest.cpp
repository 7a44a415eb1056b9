/*
 * Tests the text format of the saved download queue. A written queue parses back unchanged; a file
 * that is cut short or damaged is read up to its last sound line, and what was dropped is logged.
 * Each account maps to its own file inside the folder, and an oversized file is not read.
 * sampleQueue gives a download in each role, and itemsOf flattens a queue into file order
 * (running, paused, then waiting), so that readings can be compared as prefixes of the whole.
 */
#include "catalog/SavedQueue.h"
#include "catalog/HubModel.h"
#include "core/Utf8Text.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace hub;

namespace
{
// Kind values taken from HubModel, used as the second field of each SavedDownload.
constexpr int content = HubModel::contentKind;
constexpr int installer = HubModel::installerKind;

/** A queue with every role and ids a plain text format could trip over. */
SavedQueue sampleQueue()
{
    SavedQueue queue;
    queue.running = SavedDownload{"drosk", installer};
    queue.paused = SavedDownload{"velvet keys pack", content};
    // The second waiting id mixes a slash, a percent sequence, spaces and multi-byte UTF-8, so
    // escaping and decoding are both exercised.
    queue.waiting = {{"koppa", content},
                     {juce::String (juce::CharPointer_UTF8 ("br\xc3\xa9l/%20 end")), installer},
                     {"lunet-free", installer}};
    return queue;
}

/** The downloads of a queue in the order the file keeps them, each with its role. */
std::vector<std::pair<juce::String, SavedDownload>> itemsOf (const SavedQueue& queue)
{
    std::vector<std::pair<juce::String, SavedDownload>> items;

    if (queue.running.has_value())
        items.emplace_back ("running", *queue.running);

    if (queue.paused.has_value())
        items.emplace_back ("paused", *queue.paused);

    for (const auto& download : queue.waiting)
        items.emplace_back ("waiting", download);

    return items;
}

// True when every download of part, with its role, matches the same position in whole; an empty
// queue is a prefix of any queue.
bool isPrefixOf (const SavedQueue& part, const SavedQueue& whole)
{
    const auto a = itemsOf (part), b = itemsOf (whole);
    return a.size() <= b.size() && std::equal (a.begin(), a.end(), b.begin());
}
} // namespace

TEST (SavedQueue, AQueueReadsBackAsItWasWritten)
{
    // The empty queue is included so that a file with no downloads must also round-trip.
    for (const auto& queue : {sampleQueue(), SavedQueue{}})
    {
        const auto reading = parseSavedQueue (savedQueueText (queue));
        EXPECT_TRUE (reading.queue == queue) << savedQueueText (queue);
        EXPECT_TRUE (reading.dropped.isEmpty()) << reading.dropped.joinIntoString ("\n");
    }
}

TEST (SavedQueue, AFileCutShortAtAnyByteStillReadsAsItsSoundBeginning)
{
    hub::test::TemporaryFolder folder;
    const auto whole = sampleQueue();
    const auto text = savedQueueText (whole).toStdString();
    const auto file = folder.path().getChildFile ("queue.txt");
    size_t fullReadings = 0;

    // Every length from 0 to the whole text, inclusive, is written to disk and read back.
    for (size_t length = 0; length <= text.size(); ++length)
    {
        SCOPED_TRACE ("cut after " + std::to_string (length) + " bytes");
        ASSERT_TRUE (file.replaceWithData (text.data(), length));
        // Reads from disk, unlike parseSavedQueue, so the zero-length case (where the file is
        // removed) is covered too.
        const auto reading = readSavedQueue (file);

        // Whatever is cut off, what survives is never reordered or invented.
        EXPECT_TRUE (isPrefixOf (reading.queue, whole));

        // No bytes at all: JUCE removes the file, and no file is an empty queue.
        if (reading.queue == whole && reading.dropped.isEmpty())
        {
            ++fullReadings;
        }
        else if (length > 0)
        {
            // Any shorter cut must log a drop, even one that ends just after a complete download
            // line, because the end line is then missing.
            EXPECT_FALSE (reading.dropped.isEmpty()) << "a cut file must be logged";
        }
    }

    // Only the whole file reads as whole without a word; each download appears once its line is complete.
    EXPECT_EQ (fullReadings, 1u);
    // Gives the byte offset just after the given number of newlines; the text has more lines than
    // any count used here, so find never misses.
    const auto upToLine = [&text] (int lines)
    {
        size_t at = 0;

        for (int i = 0; i < lines; ++i)
            at = text.find ('\n', at) + 1;

        return at;
    };

    // The first line is the heading and the sample holds five downloads, so cutting after 1 to 6
    // lines gives 0 to 5 items; after 3 lines, for example, running and paused survive.
    for (int lines = 1; lines <= 6; ++lines)
    {
        ASSERT_TRUE (file.replaceWithData (text.data(), upToLine (lines)));
        EXPECT_EQ (itemsOf (readSavedQueue (file).queue).size(), (size_t) (lines - 1)) << lines;
    }
}

TEST (SavedQueue, ADamagedFileIsReadUpToItsFirstUnsoundLine)
{
    // The heading a sound file starts with; cases with no heading or a different number read
    // nothing.
    const juce::String head = "ombrix-hub download queue 1\n";

    struct Case
    {
        const char* what;
        juce::String text;
        std::vector<juce::String> ids; ///< the products read, in file order
    };

    // Each case keeps the downloads before the first bad line. A repeated id, a second running
    // download or paused after waiting breaks the role rules, and an empty line or text after end
    // also counts as damage.
    const Case cases[] = {
        {"a line of noise",
         head + "running installer drosk\nx\x01y\nwaiting content koppa\nend\n",
         {"drosk"}},
        {"an unknown kind", head + "waiting installer drosk\nwaiting archive koppa\nend\n", {"drosk"}},
        {"a product named twice", head + "running installer drosk\nwaiting content drosk\nend\n", {"drosk"}},
        {"a second running one", head + "waiting installer brel\nrunning installer drosk\nend\n", {"brel"}},
        {"paused after waiting", head + "waiting installer brel\npaused installer drosk\nend\n", {"brel"}},
        {"an id not escaped as written", head + "waiting installer a b\nend\n", {}},
        {"an empty line", head + "waiting installer brel\n\nwaiting installer drosk\nend\n", {"brel"}},
        {"no heading", "running installer drosk\nend\n", {}},
        {"another heading", "ombrix-hub download queue 9\nrunning installer drosk\nend\n", {}},
        {"bytes that are no text", textFromUtf8 ("\xff\xfe\x00garbage", 10), {}},
        {"an empty file", "", {}},
        {"text after the end", head + "waiting installer brel\nend\nwaiting installer drosk\n", {"brel"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto reading = parseSavedQueue (c.text);
        std::vector<juce::String> ids;

        for (const auto& [role, download] : itemsOf (reading.queue))
            ids.push_back (download.productId);

        EXPECT_EQ (ids, c.ids);
        // Every case is logged as damaged, even the empty text.
        EXPECT_FALSE (reading.dropped.isEmpty()) << "the dropped part must be logged";
    }
}

TEST (SavedQueue, EachAccountHasAFileOfItsOwnInsideTheFolder)
{
    hub::test::TemporaryFolder folder;
    const auto a = savedQueueFile (folder.path(), "someone@example.com");

    // Surrounding spaces and letter case do not change the file; a different address does.
    EXPECT_EQ (a, savedQueueFile (folder.path(), "  SomeOne@Example.com "));
    EXPECT_NE (a, savedQueueFile (folder.path(), "someone.else@example.com"));
    EXPECT_EQ (a.getParentDirectory(), folder.path());

    // Path separators, parent references, a leading tilde and an empty name must each still give a
    // file directly inside the folder.
    for (const auto* hostile : {"../../etc/passwd", "~root", "a/b\\c", ""})
    {
        SCOPED_TRACE (hostile);
        const auto file = savedQueueFile (folder.path(), hostile);
        EXPECT_EQ (file.getParentDirectory(), folder.path());
        EXPECT_FALSE (file.getFileName().contains (".."));
    }

    // Written for one account, the other's file is not touched.
    const auto b = savedQueueFile (folder.path(), "other@example.com");
    ASSERT_TRUE (b.replaceWithText ("left alone"));
    // Writing one account's queue leaves the other account's file as it was.
    ASSERT_TRUE (writeSavedQueue (a, sampleQueue()));
    EXPECT_TRUE (readSavedQueue (a).queue == sampleQueue());
    EXPECT_EQ (b.loadFileAsString(), "left alone");
}

TEST (SavedQueue, AFileFarLargerThanAQueueIsNotRead)
{
    hub::test::TemporaryFolder folder;
    const auto file = folder.path().getChildFile ("queue.txt");
    auto text = savedQueueText (sampleQueue()).upToLastOccurrenceOf ("end\n", false, false).toStdString();

    // Pads the sample with waiting lines that have unique ids until it passes 1100 KiB (1,126,400
    // bytes), then closes it with end, so the file is otherwise well formed and only its size can
    // reject it.
    while (text.size() < 1100 * 1024)
        text += "waiting installer p" + std::to_string (text.size()) + "\n";

    text += "end\n";
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
    const auto reading = readSavedQueue (file);
    // Rejected outright: nothing is read, not even the leading downloads, and the refusal is
    // logged.
    EXPECT_TRUE (reading.queue.isEmpty());
    EXPECT_FALSE (reading.dropped.isEmpty());
}
