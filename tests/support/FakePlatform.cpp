/*
 * Fakes for the platform services, each guarding its state with its own mutex so any thread may
 * call it. FakeDataProtection turns plain bytes into a blob: a twelve-byte header, the bytes
 * XOR-ed with one key byte, and a trailing check byte. unprotect reverses this only for blobs made
 * by the same instance at the same key generation whose check byte still matches.
 * FakeDesktopLauncher records each request and answers with one settable result.
 * FakeRegistryReader keeps string values and subkey names in maps keyed by normalised lowercase
 * paths.
 */
#include "support/FakePlatform.h"

#include <atomic>

namespace hub::test
{
namespace
{
constexpr juce::uint32 blobMarker = 0x46414b45; // "FAKE"
constexpr size_t headerSize = 12;               // marker, instance, generation
// Atomic so that fakes built on different threads still get distinct ids, which makes one
// instance's blobs fail the header check in another.
std::atomic<juce::uint32> nextInstanceId{1};

juce::uint8 keyByteFor (juce::uint32 instance, juce::uint32 generation)
{
    // Only the low 8 bits survive the cast, so different instance and generation pairs can share a
    // key byte; the header check, not the key, tells blobs apart.
    return static_cast<juce::uint8> (0x5a ^ (instance * 31u) ^ (generation * 7u));
}
} // namespace

//==============================================================================
FakeDataProtection::FakeDataProtection()
    : instanceId (nextInstanceId++)
{
}

std::optional<juce::MemoryBlock> FakeDataProtection::protect (const juce::MemoryBlock& plain)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Counted before the failure check, so a forced failure still shows in protectCalls; unprotect
    // counts the same way.
    ++protects;

    if (protectFails)
        return std::nullopt;

    juce::MemoryOutputStream out;
    // Three 32-bit ints make up the 12-byte header, and unprotect reads them back in this order.
    out.writeInt (static_cast<int> (blobMarker));
    out.writeInt (static_cast<int> (instanceId));
    out.writeInt (static_cast<int> (generation));

    const auto key = keyByteFor (instanceId, generation);

    for (size_t i = 0; i < plain.getSize(); ++i)
        out.writeByte (static_cast<char> (static_cast<juce::uint8> (plain[i]) ^ key));

    // A check byte so that a damaged blob fails as it would with real protection.
    juce::uint8 check = 0;

    // A running hash, check = check * 31 + byte kept to 8 bits: for plain bytes 1 then 2 it goes
    // 0, 1, 33. Empty input leaves 0.
    for (size_t i = 0; i < plain.getSize(); ++i)
        check = static_cast<juce::uint8> (check * 31u + static_cast<juce::uint8> (plain[i]));

    out.writeByte (static_cast<char> (check));
    // For 5 plain bytes the blob is 12 + 5 + 1 = 18 bytes.
    return out.getMemoryBlock();
}

std::optional<juce::MemoryBlock> FakeDataProtection::unprotect (const juce::MemoryBlock& blob)
{
    const std::lock_guard<std::mutex> guard (lock);
    ++unprotects;

    // Anything shorter than the header plus the check byte cannot be a blob; a 13-byte blob
    // decodes to an empty block.
    if (unprotectFails || blob.getSize() < headerSize + 1)
        return std::nullopt;

    // The false flag makes the stream read the blob in place rather than keep its own copy.
    juce::MemoryInputStream in (blob, false);

    // The || chain stops at the first mismatch; a wrong marker, another instance's id or an older
    // generation all give no result.
    if (static_cast<juce::uint32> (in.readInt()) != blobMarker ||
        static_cast<juce::uint32> (in.readInt()) != instanceId ||
        static_cast<juce::uint32> (in.readInt()) != generation)
        return std::nullopt;

    const auto key = keyByteFor (instanceId, generation);
    // The payload length is the blob size minus the header and the check byte.
    juce::MemoryBlock plain (blob.getSize() - headerSize - 1);
    juce::uint8 check = 0;

    for (size_t i = 0; i < plain.getSize(); ++i)
    {
        const auto byte = static_cast<juce::uint8> (static_cast<juce::uint8> (blob[headerSize + i]) ^ key);
        plain[i] = static_cast<char> (byte);
        // The check is computed over the decoded bytes, just as protect computed it over the plain
        // input.
        check = static_cast<juce::uint8> (check * 31u + byte);
    }

    // A changed payload byte or check byte usually makes this differ, and the call then fails as
    // it would for damaged data.
    if (static_cast<juce::uint8> (blob[blob.getSize() - 1]) != check)
        return std::nullopt;

    return plain;
}

void FakeDataProtection::changeKey()
{
    const std::lock_guard<std::mutex> guard (lock);
    // Only the generation moves, so earlier blobs now fail the header comparison and new blobs
    // carry the new generation.
    ++generation;
}

void FakeDataProtection::setProtectFails (bool shouldFail)
{
    const std::lock_guard<std::mutex> guard (lock);
    protectFails = shouldFail;
}

void FakeDataProtection::setUnprotectFails (bool shouldFail)
{
    const std::lock_guard<std::mutex> guard (lock);
    unprotectFails = shouldFail;
}

int FakeDataProtection::protectCalls() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return protects;
}

int FakeDataProtection::unprotectCalls() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return unprotects;
}

//==============================================================================
bool FakeDesktopLauncher::openUrl (const juce::String& address)
{
    return record ({"openUrl", address, {}});
}
bool FakeDesktopLauncher::openFile (const juce::File& file)
{
    return record ({"openFile", file.getFullPathName(), {}});
}
bool FakeDesktopLauncher::openFolder (const juce::File& folder)
{
    return record ({"openFolder", folder.getFullPathName(), {}});
}
bool FakeDesktopLauncher::revealFile (const juce::File& file)
{
    return record ({"revealFile", file.getFullPathName(), {}});
}

bool FakeDesktopLauncher::startProgram (const juce::File& program, const juce::StringArray& arguments)
{
    return record ({"startProgram", program.getFullPathName(), arguments});
}

bool FakeDesktopLauncher::startInstaller (const juce::File& installer)
{
    return record ({"startInstaller", installer.getFullPathName(), {}});
}

platform::DesktopLauncher::UninstallerStart
FakeDesktopLauncher::startUninstaller (const juce::File& program, const juce::StringArray& arguments)
{
    using Outcome = UninstallerStart::Outcome;

    // Goes through startProgram, so the request is recorded as startProgram and obeys setResult; a
    // false result ends as failed before the declined flag is read.
    if (! startProgram (program, arguments))
        return {Outcome::failed, {}};

    // The lock is taken only after startProgram returns, because record locks the same
    // non-recursive mutex.
    const std::lock_guard<std::mutex> guard (lock);
    return uninstallerDeclined
               ? UninstallerStart{Outcome::cancelledByUser, "ShellExecuteEx failed, win32 error 1223"}
               : UninstallerStart{Outcome::started, {}};
}

bool FakeDesktopLauncher::record (Call call)
{
    const std::lock_guard<std::mutex> guard (lock);
    recorded.push_back (std::move (call));
    // Every launcher request ends here, so all operations share the one result set by setResult.
    return result;
}

void FakeDesktopLauncher::setUninstallerDeclined (bool declined)
{
    const std::lock_guard<std::mutex> guard (lock);
    uninstallerDeclined = declined;
}

void FakeDesktopLauncher::setResult (bool shouldSucceed)
{
    const std::lock_guard<std::mutex> guard (lock);
    result = shouldSucceed;
}

std::vector<FakeDesktopLauncher::Call> FakeDesktopLauncher::calls() const
{
    const std::lock_guard<std::mutex> guard (lock);
    // Returns a copy taken under the lock, so the caller can look through it while other threads
    // keep recording.
    return recorded;
}

void FakeDesktopLauncher::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    recorded.clear();
}

//==============================================================================
juce::String FakeRegistryReader::keyOf (const juce::String& keyPath)
{
    return keyPath.trim().trimCharactersAtEnd ("\\").toLowerCase();
}

void FakeRegistryReader::setString (const juce::String& keyPath, const juce::String& valueName,
                                    const juce::String& value)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Value names are lowercased too; setting a name again replaces its value.
    values[keyOf (keyPath)][valueName.toLowerCase()] = value;
}

void FakeRegistryReader::addSubkey (const juce::String& keyPath, const juce::String& subkeyName)
{
    const std::lock_guard<std::mutex> guard (lock);
    // The true flag ignores case, so adding "Foo" after "foo" keeps only "foo".
    subkeys[keyOf (keyPath)].addIfNotAlreadyThere (subkeyName, true);
}

void FakeRegistryReader::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    values.clear();
    subkeys.clear();
}

juce::String FakeRegistryReader::readString (const juce::String& keyPath, const juce::String& valueName)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto key = values.find (keyOf (keyPath));

    // A missing key or value name gives an empty string, the same as a value set to empty.
    if (key == values.end())
        return {};

    const auto value = key->second.find (valueName.toLowerCase());
    return value != key->second.end() ? value->second : juce::String();
}

juce::StringArray FakeRegistryReader::subkeyNames (const juce::String& keyPath)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto key = subkeys.find (keyOf (keyPath));
    // An unknown key gives an empty list; names keep the spelling first added.
    return key != subkeys.end() ? key->second : juce::StringArray();
}
} // namespace hub::test
