#include "platform/FreeMemory.h"

namespace hub::platform
{
// The process heap of Windows keeps no pool per thread, hands large blocks straight back to the system when
// they are freed, and decommits free pages past its own thresholds: there is nothing to do here.
void limitAllocatorPools() {}

void returnFreeMemory() {}
} // namespace hub::platform
