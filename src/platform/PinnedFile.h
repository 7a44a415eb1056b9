#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace hub::platform
{
/** What names one version of one file: the device and file number, size and change times. Two equal
    identities mean the path still leads to the very bytes that were read. */
struct FileIdentity
{
    juce::uint64 device = 0;
    juce::uint64 inode = 0;
    juce::int64 size = 0;
    juce::int64 modifiedNs = 0;
    juce::int64 changedNs = 0;

    bool operator== (const FileIdentity& other) const;
    bool operator!= (const FileIdentity& other) const { return ! operator== (other); }
};

/** The identity of the regular file a path names, without following a final symbolic link; nothing when the
    path is missing, a link or not a regular file. Any thread. */
std::optional<FileIdentity> identityOfPath (const juce::File& file);

/** A regular file opened once for reading (never through a final symbolic link), so that what is checked
    and what is later handed over can be proven to be the same file. One thread at a time.
*/
class PinnedFile final
{
public:
    explicit PinnedFile (const juce::File& file);
    ~PinnedFile();

    bool isOpen() const { return fd >= 0; }

    /** Reads up to size bytes; 0 at the end, -1 on an error. */
    juce::int64 read (void* destination, size_t size);

    /** The identity of the open file as it is now (from the descriptor); nothing when not open. */
    std::optional<FileIdentity> identity() const;

private:
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (PinnedFile)
};
} // namespace hub::platform
