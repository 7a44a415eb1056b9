/*
 * Keeps a folder of rendered copies of samples, each named by a digest of its source and
 * adjustment, so finding a copy is only a check for that file on disk. findCopy only looks.
 * makeCopy and requestCopy go through the shared Store, which, under one mutex, looks again,
 * renders into the named file, logs the outcome and then trims the folder to its byte ceiling.
 * requestCopy runs Store::make on a worker through runThenDeliver and passes the outcome to the
 * completion. The worker lambda holds its own shared_ptr to the Store, so a render in progress
 * keeps the folder, ceiling and mutex alive.
 */
#include "samples/SyncedCopies.h"

#include "core/FolderJoin.h"
#include "core/HubConfig.h"
#include "samples/SampleService.h"
#include "samples/SyncRender.h"

#include <mutex>

namespace hub::samples
{
namespace
{
// Length in characters at which plainStem cuts the source's name; the tempo, key and digest parts
// are appended after the cut.
constexpr int longestStem = 60;

const char* const renderedLine = "[Synced] kopya hazir: ";
const char* const failedLine = "[Synced] kopya yapilamadi: ";

/** A file name stem that is one plain name: legal on every system, not hidden, not too long. */
juce::String plainStem (const juce::File& source)
{
    // Leading dots and spaces are trimmed so the copy is not a hidden file; the cut to 60
    // characters can end on a space, which trimEnd removes. For example, "..My Loop" becomes "My
    // Loop".
    auto stem = juce::File::createLegalFileName (source.getFileNameWithoutExtension())
                    .trimCharactersAtStart (". ")
                    .substring (0, longestStem)
                    .trimEnd();
    // A name made only of dots, spaces or illegal characters trims to nothing and falls back to a
    // fixed stem.
    return stem.isNotEmpty() ? stem : juce::String ("sample");
}
} // namespace

// Everything a render needs (folder, ceiling, lock), reachable from worker lambdas without
// touching the SyncedCopies object.
struct SyncedCopies::Store
{
    juce::File folder;
    juce::int64 ceiling = 0;
    // Serialises every make on this Store, so the look-then-render sequence in make never runs
    // twice at once.
    std::mutex renderLock;

    juce::File make (const juce::File& source, const sync::Adjustment& adjustment, juce::String& error);
};

// An empty folder option falls back to HubCache/synced under the support folder; the Store is
// given the same folder, so lookups and renders agree.
SyncedCopies::SyncedCopies (Options options)
    : store (std::make_shared<Store>())
    , copies (options.folder != juce::File()
                  ? options.folder
                  : HubConfig::supportFolder().getChildFile ("HubCache").getChildFile ("synced"))
{
    store->folder = copies;
    store->ceiling = options.ceiling;
}

SyncedCopies::~SyncedCopies() = default;

juce::String SyncedCopies::copyName (const juce::File& source, const sync::Adjustment& adjustment)
{
    // Every input that changes the rendered bytes goes into the digest: path, size, modification
    // time in milliseconds, the ratio to 9 decimals and the semitones, separated by newlines so
    // that adjacent fields cannot run together. Editing or touching the source therefore yields a
    // different name.
    const auto identity = source.getFullPathName() + "\n" + juce::String (source.getSize()) + "\n" +
                          juce::String (source.getLastModificationTime().toMilliseconds()) + "\n" +
                          juce::String (adjustment.timeRatio, 9) + "\n" + juce::String (adjustment.semitones);
    auto name = plainStem (source);

    if (adjustment.tempoApplied)
        name << " " << sync::bpmText (adjustment.songBpm) << "bpm";

    // A negative shift prints its own minus sign, so only positive ones get "+": +3 gives "+3st"
    // and -2 gives "-2st".
    if (adjustment.keyApplied)
        name << " " << (adjustment.semitones > 0 ? "+" : "") << adjustment.semitones << "st";

    // The 64-bit digest is printed in hex and zero-padded to 16 digits, so every name ends in "-"
    // plus a fixed-length suffix.
    return name + "-" +
           juce::String::toHexString ((juce::int64) SampleService::fnv1a (identity)).paddedLeft ('0', 16) +
           ".wav";
}

namespace
{
// Finds the copy by its computed name and, when it exists, stamps its modification time with now,
// marking it as just used.
juce::File existingCopy (const juce::File& folder, const juce::File& source,
                         const sync::Adjustment& adjustment)
{
    const auto file = fileInside (folder, SyncedCopies::copyName (source, adjustment));

    // An empty File from fileInside and a file that is absent on disk both mean there is no copy.
    if (file == juce::File() || ! file.existsAsFile())
        return {};

    file.setLastModificationTime (juce::Time::getCurrentTime());
    return file;
}
} // namespace

juce::String SyncedCopies::savedName (const juce::File& copy)
{
    const auto stem = copy.getFileNameWithoutExtension();
    // Cuts at the last '-' because the digest always follows it, while the stem may itself contain
    // dashes: "My-Loop 120bpm-0123456789abcdef.wav" gives "My-Loop 120bpm.wav". A name with no
    // dash is kept whole.
    return (stem.containsChar ('-') ? stem.upToLastOccurrenceOf ("-", false, false) : stem) +
           copy.getFileExtension();
}

juce::File SyncedCopies::findCopy (const juce::File& source, const sync::Adjustment& adjustment) const
{
    return existingCopy (copies, source, adjustment);
}

juce::File SyncedCopies::makeCopy (const juce::File& source, const sync::Adjustment& adjustment,
                                   juce::String& error) const
{
    return store->make (source, adjustment, error);
}

juce::File SyncedCopies::Store::make (const juce::File& source, const sync::Adjustment& adjustment,
                                      juce::String& error)
{
    // Checked before taking the lock, so a missing source fails at once even while another render
    // is running.
    if (! source.existsAsFile())
    {
        error = "The sample's file is missing.";
        return {};
    }

    // Two requests for the same copy (a drag and a save) must not write it at once; renders are short.
    std::lock_guard<std::mutex> rendering (renderLock);

    // Looked up again under the lock: a request that waited on the lock for the same copy finds
    // the file the first one wrote and returns it without rendering twice.
    if (auto found = existingCopy (folder, source, adjustment); found != juce::File())
        return found;

    const auto target = fileInside (folder, copyName (source, adjustment));

    if (target == juce::File() || ! folder.createDirectory().wasOk())
    {
        error = "The synced copies folder could not be created.";
        return {};
    }

    // renderFile reports failure as a non-empty text and success as an empty one, so error is
    // cleared on success.
    error = sync::renderFile (source, adjustment, target);

    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog (failedLine + source.getFileName() + ": " + error);
        return {};
    }

    juce::Logger::writeToLog (renderedLine + target.getFileName());

    // The ceiling is applied only after a successful render, and the new target is passed in so it
    // is spared.
    SampleService::keepCeiling (folder, ceiling, target);
    return target;
}

// The worker captures the Store's shared_ptr rather than this, and alive.handle() lets
// runThenDeliver drop the delivery once this cache is destroyed.
void SyncedCopies::requestCopy (const juce::File& source, const sync::Adjustment& adjustment, Completion done)
{
    struct Outcome
    {
        juce::File copy;
        juce::String error;
    };

    const auto started = runThenDeliver<Outcome> (
        alive.handle(),
        [shared = store, source, adjustment]
        {
            Outcome outcome;
            outcome.copy = shared->make (source, adjustment, outcome.error);
            return outcome;
        },
        [done] (Outcome outcome) { done (outcome.copy, outcome.error); });

    // When no worker could be started, done is called at once on the calling thread with an error
    // text.
    if (! started)
        done ({}, "The synced copy could not be started.");
}
} // namespace hub::samples
