#include "downloads/DownloadJob.h"

namespace hub
{
juce::File finalFileOf (const DownloadJob& job)
{
    return fileInside (job.targetDir, job.fileName);
}

juce::File partialFileOf (const DownloadJob& job)
{
    return fileInside (job.targetDir, job.fileName + ".part");
}

juce::File validatorFileOf (const DownloadJob& job)
{
    return fileInside (job.targetDir, job.fileName + ".part.validator");
}

juce::int64 sizeLimitOf (const DownloadJob& job, juce::int64 ceiling)
{
    if (job.sizeBytes > 0)
        return job.maxBytes > 0 ? juce::jmin (job.sizeBytes, job.maxBytes) : job.sizeBytes;

    return job.maxBytes > 0 ? job.maxBytes : ceiling;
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
