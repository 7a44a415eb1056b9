#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace hub
{
/** One download of the queue as it is kept between runs: the product and the kind of download (the
    model's contentKind or installerKind). */
struct SavedDownload
{
    juce::String productId;
    int kind = 0;

    bool operator== (const SavedDownload& other) const
    {
        return productId == other.productId && kind == other.kind;
    }
    bool operator!= (const SavedDownload& other) const { return ! operator== (other); }
};

/** The download queue of one account as it is kept between runs, so that a crash, a kill or a shut-down
    computer does not lose what the person asked for. */
struct SavedQueue
{
    std::optional<SavedDownload> running; ///< the download that was transferring
    std::optional<SavedDownload> paused;  ///< the download the person paused
    std::vector<SavedDownload> waiting;   ///< the downloads waiting behind the running one, oldest first

    bool isEmpty() const noexcept { return ! running.has_value() && ! paused.has_value() && waiting.empty(); }

    bool operator== (const SavedQueue& other) const
    {
        return running == other.running && paused == other.paused && waiting == other.waiting;
    }
};

/** The text of a queue file: a heading line, then one line per download ("running", "paused", then the
    waiting ones in order) as "<role> <kind word> <escaped product id>", then "end". Every line ends in a
    line feed. Pure. */
juce::String savedQueueText (const SavedQueue& queue);

/** What could be read back from a queue file. */
struct SavedQueueReading
{
    SavedQueue queue;          ///< the sound beginning of the file
    juce::StringArray dropped; ///< why the rest (when any) was left out, one line per reason, for the log
};

/** Reads a queue file's text as far as it is sound: lines are read in order up to the first that is
    incomplete (no line feed: the write was cut short), unreadable, out of order or a repeat of a product;
    that line and everything after it are dropped and said so in `dropped`. A text without the heading
    yields an empty queue. Never throws; pure. */
SavedQueueReading parseSavedQueue (const juce::String& text);

/** The queue file of an account in a folder: the name comes from a digest of the account's address, so
    no outside text reaches the file system. Pure. */
juce::File savedQueueFile (const juce::File& folder, const juce::String& accountEmail);

/** Reads the account's queue file: an empty queue when there is none; a file larger than any queue can be,
    or one that cannot be read, counts as damaged. Any thread. */
SavedQueueReading readSavedQueue (const juce::File& file);

/** Replaces the file with the queue durably (an empty queue still writes its heading and end, so that an
    emptied queue is not mistaken for a lost one). Creates the folder when missing. False when it could not
    be written. Any thread; callers serialise writes to the same file. */
bool writeSavedQueue (const juce::File& file, const SavedQueue& queue);
} // namespace hub
