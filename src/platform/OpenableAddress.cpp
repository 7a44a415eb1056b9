/*
 * Decides whether an address may be handed to the desktop. Any whitespace or control character
 * refuses it first; after that, only a plain mailto link or an http or https address with a
 * non-empty host passes.
 */
#include "platform/OpenableAddress.h"

namespace hub::platform
{
namespace
{
bool hasWhitespaceOrControl (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // Refuses space and the ASCII controls (up to 0x20), DEL, the C1 controls 0x80 to 0x9f,
        // and the Unicode line and paragraph separators.
        if (c <= 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f) || c == 0x2028 || c == 0x2029)
            return true;
    }

    return false;
}
} // namespace

bool isMailAddressLink (const juce::String& address)
{
    if (! address.startsWithIgnoreCase ("mailto:"))
        return false;

    // One plain address and nothing else: a query could add headers, a body or, for some mail programs,
    // an attachment taken from this machine's disk.
    const auto mailbox = address.substring (7);
    // With no "@", local is the whole mailbox and domain is empty, so the empty check refuses it;
    // a second "@" lands in domain and fails its character set.
    const auto local = mailbox.upToFirstOccurrenceOf ("@", false, false);
    const auto domain = mailbox.fromFirstOccurrenceOf ("@", false, false);
    const auto localCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._+-";
    const auto domainCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-";

    return local.isNotEmpty() && domain.isNotEmpty() && local.containsOnly (localCharacters) &&
           domain.containsOnly (domainCharacters) && domain.contains (".") && ! domain.startsWith (".") &&
           ! domain.endsWith (".") && ! domain.contains ("..") && ! local.startsWith ("-");
}

bool isOpenableAddress (const juce::String& address)
{
    if (address.isEmpty() || hasWhitespaceOrControl (address))
        return false;

    if (isMailAddressLink (address))
        return true;

    for (const auto* scheme : {"http://", "https://"})
        if (address.startsWithIgnoreCase (scheme))
            return address.substring (juce::String (scheme).length())
                .upToFirstOccurrenceOf ("/", false, false)
                .trimCharactersAtStart ("/")
                .isNotEmpty();

    return false;
}
} // namespace hub::platform
