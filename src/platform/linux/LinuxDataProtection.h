#pragma once

#include "platform/DataProtection.h"

#include <memory>

namespace hub::platform
{
/** Data protection for Linux, standing in for DPAPI: AES-256-GCM under a random 32-byte key kept in a
    key file that only the user can read (mode 0600, in a 0700 folder), with the user id and the machine id
    as associated data, so a blob copied to another account or machine does not unprotect.

    Blob: the 4 bytes "OHP" + version 1, a 12-byte random nonce, the ciphertext, the 16-byte tag.

    The key is created on the first protect() when the key file is missing; a key file that exists but is
    not a regular 32-byte file owned by the user with mode 0600 is refused (protect and unprotect fail; it is
    never replaced). The key is read for each call and wiped after it; no plain bytes are written to disk.
    Any thread.
*/
class LinuxDataProtection final : public DataProtection
{
public:
    /** keyFile: where the key lives; its folder is created 0700 when missing. userId and machineId are
        bound into every blob as associated data (tests pass their own). */
    LinuxDataProtection (juce::File keyFile, juce::String userId, juce::String machineId);

    /** The protection for the current user: the key file "data-protection.key" in privateKeyFolder(),
        bound to getuid() and /etc/machine-id (else /var/lib/dbus/machine-id; empty when neither exists). */
    static std::unique_ptr<LinuxDataProtection> createForCurrentUser();

    /** The machine id of /etc/machine-id, else /var/lib/dbus/machine-id, trimmed; empty when unreadable. */
    static juce::String readMachineId();

    std::optional<juce::MemoryBlock> protect (const juce::MemoryBlock& plain) override;
    std::optional<juce::MemoryBlock> unprotect (const juce::MemoryBlock& blob) override;
    bool keyAvailable() override;

    const juce::File& getKeyFile() const noexcept { return keyFile; }

private:
    juce::File keyFile;
    juce::String associatedData;

    JUCE_DECLARE_NON_COPYABLE (LinuxDataProtection)
};
} // namespace hub::platform
