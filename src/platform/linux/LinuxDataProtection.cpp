/*
 * Encrypts and decrypts blobs with AES-256-GCM under a per-user key file in the private key
 * folder. A blob is a fixed magic prefix, a fresh 12-byte nonce, the cipher text and a 16-byte
 * tag. The associated data binds each blob to the user id and machine id given at construction, so
 * a blob made under another pair fails authentication. protect() creates the key when it is
 * missing, while unprotect() and keyAvailable() only read it. The key file is accepted only as a
 * regular 0600 file of exactly 32 bytes owned by the current user.
 */
#include "platform/linux/LinuxDataProtection.h"

#include "platform/Crypto.h"
#include "platform/KnownFolders.h"
#include "platform/linux/PosixFiles.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hub::platform
{
namespace
{
constexpr std::array<unsigned char, 4> blobMagic{'O', 'H', 'P', 1};
constexpr size_t keySize = 32;
constexpr size_t nonceSize = 12;
constexpr size_t tagSize = 16;
// 4 + 12 + 16 = 32 bytes. Example: a 10-byte plain text becomes a 42-byte blob.
constexpr size_t overhead = blobMagic.size() + nonceSize + tagSize;
constexpr const char* keyFileName = "data-protection.key";
constexpr const char* associatedDataLabel = "Ombrix Hub data protection v1";

/** 32 key bytes that wipe themselves. */
struct Key
{
    std::array<unsigned char, keySize> bytes{};
    // Every return path that drops a Key wipes its bytes.
    ~Key() { OPENSSL_cleanse (bytes.data(), bytes.size()); }
};

struct CipherContextDeleter
{
    void operator() (EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free (context); }
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

enum class KeyUse
{
    readOnly,
    createWhenMissing
};

bool readKey (const juce::File& keyFile, Key& key)
{
    // O_NOFOLLOW refuses a symlink at the key's own name. The checks below use fstat on this
    // descriptor, so the file checked is the file read.
    const int fd = ::open (keyFile.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat info
    {
    };
    // Example: a file with mode 0644, another owner, or 33 bytes is rejected without being read.
    const bool trusted = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_uid == ::getuid() &&
                         (info.st_mode & 07777) == 0600 && info.st_size == static_cast<off_t> (keySize);

    const bool ok =
        trusted && posix::readFully (fd, key.bytes.data(), keySize) == static_cast<long> (keySize);
    ::close (fd);
    return ok;
}

/** Writes a new key beside the target and links it into place, so that of two processes creating the key
    at once exactly one key wins and both end up using it. */
bool createKey (const juce::File& keyFile)
{
    auto fresh = randomBytes (keySize);

    if (! fresh.has_value())
        return false;

    // The pid is used as the suffix only when random bytes are unavailable.
    auto suffix = randomBytes (8);
    const auto temporary = keyFile.getSiblingFile (
        "." + keyFile.getFileName() + ".new-" +
        (suffix ? juce::String::toHexString (suffix->getData(), static_cast<int> (suffix->getSize()), 0)
                : juce::String (::getpid())));
    const auto temporaryPath = temporary.getFullPathName();

    // O_EXCL makes the open fail on any existing name, so a leftover or planted file is never
    // reused.
    const int fd =
        ::open (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0;

    if (ok)
    {
        // fsync runs before link, so the key bytes are on disk before the name becomes visible.
        ok = ::fchmod (fd, 0600) == 0 && posix::writeFully (fd, fresh->getData(), fresh->getSize()) &&
             ::fsync (fd) == 0;
        ok = (::close (fd) == 0) && ok;
        // link() fails with EEXIST when someone else created the key meanwhile: theirs is used then.
        ok = ok && (::link (temporaryPath.toRawUTF8(), keyFile.getFullPathName().toRawUTF8()) == 0 ||
                    errno == EEXIST);
        ::unlink (temporaryPath.toRawUTF8());
    }

    // Reached only when fresh holds a value, since the function returned early otherwise.
    OPENSSL_cleanse (fresh->getData(), fresh->getSize());

    if (ok)
    {
        // Syncing the folder makes the new link itself durable.
        const int folderFd = ::open (keyFile.getParentDirectory().getFullPathName().toRawUTF8(),
                                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (folderFd >= 0)
        {
            ::fsync (folderFd);
            ::close (folderFd);
        }
    }

    return ok;
}

// Only a key name that is truly absent (lstat says ENOENT) allows creation; a present file that
// fails the checks is never replaced.
bool loadKey (const juce::File& keyFile, KeyUse use, Key& key)
{
    if (! posix::ensurePrivateFolder (keyFile.getParentDirectory()))
        return false;

    if (readKey (keyFile, key))
        return true;

    struct stat info
    {
    };
    const bool missing = ::lstat (keyFile.getFullPathName().toRawUTF8(), &info) != 0 && errno == ENOENT;

    if (! missing || use != KeyUse::createWhenMissing)
        return false;

    // Reading back after creation yields whichever key won the link race, checked like any other.
    return createKey (keyFile) && readKey (keyFile, key);
}
} // namespace

//==============================================================================
LinuxDataProtection::LinuxDataProtection (juce::File keyFileToUse, juce::String userId,
                                          juce::String machineId)
    : keyFile (std::move (keyFileToUse))
{
    // Each part is length-prefixed so that no two different (user, machine) pairs give the same bytes.
    const auto part = [] (const juce::String& text)
    { return juce::String (text.getNumBytesAsUTF8()) + ":" + text; };
    // Example: user "12" and machine "ab" give "...|uid=2:12|machine=2:ab".
    associatedData =
        juce::String (associatedDataLabel) + "|uid=" + part (userId) + "|machine=" + part (machineId);
}

std::unique_ptr<LinuxDataProtection> LinuxDataProtection::createForCurrentUser()
{
    return std::make_unique<LinuxDataProtection> (privateKeyFolder().getChildFile (keyFileName),
                                                  juce::String (static_cast<juce::int64> (::getuid())),
                                                  readMachineId());
}

// Takes the first non-empty trimmed id from a file under 1 KB, and returns an empty String when
// neither file gives one.
juce::String LinuxDataProtection::readMachineId()
{
    for (const auto* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
    {
        const juce::File file (path);

        if (file.existsAsFile() && file.getSize() < 1024)
        {
            const auto id = file.loadFileAsString().trim();

            if (id.isNotEmpty())
                return id;
        }
    }

    return {};
}

std::optional<juce::MemoryBlock> LinuxDataProtection::protect (const juce::MemoryBlock& plain)
{
    // Keeps the whole blob within INT_MAX, because the OpenSSL calls take int lengths.
    if (plain.getSize() > static_cast<size_t> (INT_MAX) - overhead)
        return std::nullopt;

    Key key;

    // Loaded before the nonce, so a missing key that cannot be created ends the call with nothing
    // allocated.
    if (! loadKey (keyFile, KeyUse::createWhenMissing, key))
        return std::nullopt;

    auto nonce = randomBytes (nonceSize);
    CipherContext context (EVP_CIPHER_CTX_new());

    if (! nonce.has_value() || context == nullptr)
        return std::nullopt;

    juce::MemoryBlock blob (overhead + plain.getSize(), true);
    auto* out = static_cast<unsigned char*> (blob.getData());
    std::copy (blobMagic.begin(), blobMagic.end(), out);
    std::memcpy (out + blobMagic.size(), nonce->getData(), nonceSize);
    auto* cipherText = out + blobMagic.size() + nonceSize;
    auto* tag = cipherText + plain.getSize();

    const auto* aad = reinterpret_cast<const unsigned char*> (associatedData.toRawUTF8());
    int length = 0;
    int finalLength = 0;

    // Each step must succeed in order: cipher, a 12-byte IV length, key with the nonce as stored
    // in the blob, the associated data (null output), the encryption, then the tag written after
    // the cipher text. GCM's final step must add 0 bytes.
    const bool ok =
        EVP_EncryptInit_ex (context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl (context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int> (nonceSize), nullptr) ==
            1 &&
        EVP_EncryptInit_ex (context.get(), nullptr, nullptr, key.bytes.data(), out + blobMagic.size()) == 1 &&
        EVP_EncryptUpdate (context.get(), nullptr, &length, aad,
                           static_cast<int> (associatedData.getNumBytesAsUTF8())) == 1 &&
        EVP_EncryptUpdate (context.get(), cipherText, &length,
                           static_cast<const unsigned char*> (plain.getData()),
                           static_cast<int> (plain.getSize())) == 1 &&
        static_cast<size_t> (length) == plain.getSize() &&
        EVP_EncryptFinal_ex (context.get(), cipherText + length, &finalLength) == 1 && finalLength == 0 &&
        EVP_CIPHER_CTX_ctrl (context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int> (tagSize), tag) == 1;

    if (! ok)
        return std::nullopt;

    return blob;
}

bool LinuxDataProtection::keyAvailable()
{
    Key key;
    return loadKey (keyFile, KeyUse::readOnly, key);
}

std::optional<juce::MemoryBlock> LinuxDataProtection::unprotect (const juce::MemoryBlock& blob)
{
    // A blob of exactly overhead bytes holds an empty plain text.
    if (blob.getSize() < overhead || blob.getSize() > static_cast<size_t> (INT_MAX))
        return std::nullopt;

    const auto* in = static_cast<const unsigned char*> (blob.getData());

    if (! std::equal (blobMagic.begin(), blobMagic.end(), in))
        return std::nullopt;

    Key key;

    // readOnly means decryption never creates a key.
    if (! loadKey (keyFile, KeyUse::readOnly, key))
        return std::nullopt;

    CipherContext context (EVP_CIPHER_CTX_new());

    if (context == nullptr)
        return std::nullopt;

    const auto* nonce = in + blobMagic.size();
    const auto* cipherText = nonce + nonceSize;
    // Example: a 42-byte blob carries 10 bytes of cipher text.
    const auto cipherSize = blob.getSize() - overhead;
    // The tag is copied because OpenSSL's SET_TAG takes a non-const pointer.
    std::array<unsigned char, tagSize> tag{};
    std::memcpy (tag.data(), cipherText + cipherSize, tagSize);

    juce::MemoryBlock plain (cipherSize, true);
    auto* out = static_cast<unsigned char*> (plain.getData());
    const auto* aad = reinterpret_cast<const unsigned char*> (associatedData.toRawUTF8());
    int length = 0;
    int finalLength = 0;

    // DecryptFinal fails when the tag does not match: another key, other associated data or any
    // altered byte.
    const bool ok =
        EVP_DecryptInit_ex (context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl (context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int> (nonceSize), nullptr) ==
            1 &&
        EVP_DecryptInit_ex (context.get(), nullptr, nullptr, key.bytes.data(), nonce) == 1 &&
        EVP_DecryptUpdate (context.get(), nullptr, &length, aad,
                           static_cast<int> (associatedData.getNumBytesAsUTF8())) == 1 &&
        EVP_DecryptUpdate (context.get(), out, &length, cipherText, static_cast<int> (cipherSize)) == 1 &&
        static_cast<size_t> (length) == cipherSize &&
        EVP_CIPHER_CTX_ctrl (context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int> (tagSize), tag.data()) ==
            1 &&
        EVP_DecryptFinal_ex (context.get(), out + length, &finalLength) == 1;

    if (! ok)
    {
        // Unauthenticated plain text never leaves this function, not even in freed memory.
        if (plain.getSize() > 0)
            OPENSSL_cleanse (plain.getData(), plain.getSize());

        return std::nullopt;
    }

    return plain;
}
} // namespace hub::platform
