#pragma once

#include <juce_core/juce_core.h>

namespace hub::platform
{
/** Writes a file from front to back, for downloads: every write either lands whole or fails (a full disk,
    a file-size limit), with nothing buffered that could fail unseen later.

    finish() syncs the data before closing, so that a file renamed into place after its checks holds what was
    checked even after a power cut (the write-back is started as the data arrives, so little is left to wait
   for then).

    Not thread-safe: one thread uses an instance.
*/
class SequentialFileWriter final
{
public:
    /** Opens `file` for writing at `offset`: created when missing; with offset 0 emptied first. */
    SequentialFileWriter (const juce::File& file, juce::int64 offset);

    /** Closes the file if finish() was not called. */
    ~SequentialFileWriter();

    /** False when the file could not be opened or positioned. */
    bool isOpen() const { return fd >= 0; }

    /** Appends all bytes; false when any could not be written. */
    bool write (const void* data, size_t size);

    /** Syncs the data to the disk and closes the file; false when the system reports that written data did
        not make it. */
    bool finish();

private:
    void startWriteBack();

    int fd = -1;
    juce::int64 position = 0;
    juce::int64 writtenBackUpTo = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequentialFileWriter)
};
} // namespace hub::platform
