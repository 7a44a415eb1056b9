#pragma once

namespace hub::platform
{
/** Whether the desktop wants animated transitions. Linux has no single setting for this, so the
    environment variable OMBRIX_REDUCED_MOTION=1 stands in for the desktop's "reduce motion" switch. Any
    thread. */
bool animationsEnabled();
} // namespace hub::platform
