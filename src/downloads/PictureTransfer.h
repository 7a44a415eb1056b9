#pragma once

#include "downloads/HttpDownloadStream.h"

namespace hub
{
/** How long a picture's transfer may take. A picture is small, so a host that sends it slower than a
    kilobyte a second, or not within half a minute, is given up on: otherwise a few hosts trickling bytes
    would hold the caches' workers while every other picture waits. Tests inject small values. */
struct PictureTransferLimits final
{
    int totalTimeoutMs = 30000;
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
