/*
 * Reports the process's peak working set in KiB from the Windows memory counters, or 0 when the
 * query fails.
 */
#include "platform/windows/WindowsApi.h"

#include <psapi.h>

namespace hub::test
{
long peakResidentKiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof (counters);

    if (! GetProcessMemoryInfo (GetCurrentProcess(), &counters, sizeof (counters)))
        return 0;

    return (long) (counters.PeakWorkingSetSize / 1024);
}
} // namespace hub::test
