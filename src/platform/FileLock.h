#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace hub::platform
{
/** An advisory lock that programs of this user take on a small lock file, so that two of them (the hub and
    the command-line tool) never write the same download at once. The lock goes with the process: a crash
    or a kill releases it, and a lock file left behind by one never blocks anybody.

    POSIX: flock on the file, which is removed when the holder lets go (a waiter that locked the removed
    file notices and tries again). Windows: the file is opened without sharing and deleted when closed.
*/
class FileLock final
{
public:
    enum class Outcome
    {
        acquired,
        heldElsewhere, ///< another open of the same lock file holds it: try again later
        failed         ///< the lock file cannot be made (a read-only folder, a name that is a folder)
    };

    /** Tries once, without waiting. On acquired, `lock` holds the lock until it is destroyed. Any thread. */
    static Outcome tryAcquire (const juce::File& lockFile, std::unique_ptr<FileLock>& lock);

    /** Releases the lock and removes the lock file. */
    ~FileLock();

    struct Held;

private:
    explicit FileLock (std::unique_ptr<Held> held);
    std::unique_ptr<Held> held;

    JUCE_DECLARE_NON_COPYABLE (FileLock)
};
} // namespace hub::platform
