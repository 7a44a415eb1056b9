#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace hub::platform
{
/** Protects bytes so that only the current user on this machine can read them back
    (the hub's session file is kept this way).

    protect() returns an opaque blob, or nothing when protection is not possible. unprotect() returns the
    original bytes, or nothing when the blob was damaged, made by another user or on another machine.
    Implementations never write the plain bytes to disk. Safe to call from any thread.
*/
class DataProtection
{
public:
    virtual ~DataProtection() = default;

    virtual std::optional<juce::MemoryBlock> protect (const juce::MemoryBlock& plain) = 0;
    virtual std::optional<juce::MemoryBlock> unprotect (const juce::MemoryBlock& blob) = 0;

    /** False when the secret that unprotect() needs cannot be had right now (a key file that is missing,
        unreadable or refused for its permissions): a blob that fails then may still be good, and must not
        be thrown away as forged. True for protection that needs no key of its own. */
    virtual bool keyAvailable() { return true; }
};
} // namespace hub::platform
