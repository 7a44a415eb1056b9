#pragma once

#include "platform/DataProtection.h"

namespace hub::platform
{
/** Data protection by Windows itself (DPAPI): a blob is bound to the current user's logon secret on this
    machine, so a copy taken to another account or machine does not unprotect. Protection never shows a
    prompt; the buffers Windows hands back are wiped before they are freed. Needs no key of its own.
    Any thread.
*/
class WindowsDataProtection final : public DataProtection
{
public:
    WindowsDataProtection() = default;

    std::optional<juce::MemoryBlock> protect (const juce::MemoryBlock& plain) override;
    std::optional<juce::MemoryBlock> unprotect (const juce::MemoryBlock& blob) override;

private:
    JUCE_DECLARE_NON_COPYABLE (WindowsDataProtection)
};
} // namespace hub::platform
