#pragma once

namespace hub
{
/** Counts the short-lived workers of runThenDeliver and lets the application end them before it goes.

    A worker still running while the process tears JUCE down could post to a deleted message manager or
    log through freed globals. At shutdown the application calls beginShutdown() (requests in flight then
    abort at their next transfer step) and waits a bounded time for the count to reach zero.
    Every function may be called from any thread.
*/
namespace BackgroundWork
{
/** A worker has started. Pair with ended(); prefer the Scope guard. */
void began() noexcept;

/** A worker has finished everything it does, posting included. */
void ended() noexcept;

/** Tells running transfers to stop at their next step; nothing new should start after this. */
void beginShutdown() noexcept;

/** True once beginShutdown() was called. */
bool shuttingDown() noexcept;

/** Waits until no worker runs or the time is up. Returns true when none runs. */
bool waitUntilIdle (int timeoutMs);

/** How many workers run now. */
int running() noexcept;

/** Marks one worker's life. */
struct Scope
{
    Scope() noexcept { began(); }
    ~Scope() { ended(); }
    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;
};
} // namespace BackgroundWork
} // namespace hub
