#pragma once

namespace hub::platform
{
/** Keeps the allocator's pools of memory few. The hub runs about twenty threads (artwork and scene
    workers, transfers, audio) on machines with few cores; an allocator that gives each of them a pool of
    its own keeps the pixels those threads decoded, and every other block they freed, in pools that are
    seldom given back. Called once at start, before the worker threads allocate. */
void limitAllocatorPools();

/** Gives the memory the allocator holds free back to the system. Called after a burst of frees (a page
    left, its pictures let go): the allocator keeps freed blocks for reuse, so the memory a person sees the
    hub use would otherwise stay at its highest. Takes a few milliseconds; message thread or any other. */
void returnFreeMemory();
} // namespace hub::platform
