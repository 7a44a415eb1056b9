#include "platform/FreeMemory.h"

#include <malloc.h>

namespace hub::platform
{
void limitAllocatorPools()
{
    // glibc makes up to eight arenas per core; two keep the threads that allocate at once from waiting
    // on each other, as the workers spend most of their time waiting for the network.
    mallopt (M_ARENA_MAX, 2);
}

void returnFreeMemory()
{
    // Also gives back the free pages between blocks in use, in every arena, not only the top of the heap.
    malloc_trim (0);
}
} // namespace hub::platform
