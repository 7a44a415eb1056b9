#pragma once

#include "downloads/HttpDownloadStream.h"

namespace hub
{
/** How long a picture's transfer may take. A picture is at most a few MB (a scene up to 12 MB, which a
    link of 200 KB/s still brings within the minute), so a host that sends slower than a kilobyte a
    second, or not within a minute, is given up on: otherwise a few hosts trickling bytes would hold the
    caches' workers while every other picture waits. Tests inject small values. */
struct PictureTransferLimits final
{
    int totalTimeoutMs = 60000;
    int minimumBytesPerSecond = 1024;
    int slowSeconds = 10; ///< the span the minimum speed is averaged over

    void applyTo (HttpDownloadStream::Options& options) const
    {
        options.totalTimeoutMs = totalTimeoutMs;
        options.minimumBytesPerSecond = minimumBytesPerSecond;
        options.stallSeconds = slowSeconds;
    }
};
} // namespace hub
