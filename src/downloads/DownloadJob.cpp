#include "downloads/DownloadJob.h"

namespace hub
{
bool isPlainFileName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.startsWithChar (' ') || name.length() > 255)
        return false;

    for (auto c : name)
        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7f)
            return false;

    return true;
}

juce::File finalFileOf (const DownloadJob& job)
{
    return job.targetDir.getChildFile (job.fileName);
}

juce::File partialFileOf (const DownloadJob& job)
{
    return job.targetDir.getChildFile (job.fileName + ".part");
}

juce::File validatorFileOf (const DownloadJob& job)
{
    return job.targetDir.getChildFile (job.fileName + ".part.validator");
}

bool isCompleteOnDisk (const DownloadJob& job)
{
    if (! isPlainFileName (job.fileName))
        return false;

    const auto file = finalFileOf (job);

    if (! file.existsAsFile())
        return false;

    const auto size = file.getSize();
    return job.sizeBytes > 0 ? size == job.sizeBytes : size >= juce::jmax ((juce::int64) 1, job.minBytes);
}
} // namespace hub
