/*
 * Exercises LinuxDataProtection, which seals data with a key kept in a file and binds each blob to
 * a user string and a machine string. The fixture builds one instance over a key file in a keys
 * folder that does not exist yet. The tests check sizes and round trips, that another key, user or
 * machine cannot open a blob, and that any flipped bit or length change fails. They also check
 * that only protect creates the key, and how the key file and its folder must be kept.
 */
#include "platform/linux/LinuxDataProtection.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace hub::platform;

namespace
{
// lstat makes a symbolic link report its own mode rather than its target's; the mask keeps
// permission, setuid, setgid and sticky bits, and a missing path gives -1.
int modeOf (const juce::File& file)
{
    struct stat info
    {
    };
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? static_cast<int> (info.st_mode & 07777)
                                                                    : -1;
}

// Wraps the characters without the terminating zero.
juce::MemoryBlock bytesOf (const char* text)
{
    return juce::MemoryBlock (text, std::strlen (text));
}

struct DataProtectionTest : public ::testing::Test
{
    hub::test::TemporaryFolder temp;
    juce::File keyFile = (temp.path().getChildFile ("keys")).getChildFile ("data-protection.key");
    // The user and machine strings every blob in these tests is bound to.
    LinuxDataProtection protection{keyFile, "1000", "machine-a"};
    juce::MemoryBlock plain = bytesOf (R"({"v":1,"email":"a@b.c","token":"secret-token","expiresAt":0})");
};
} // namespace

TEST_F (DataProtectionTest, RoundTripsAndNeverShowsThePlainText)
{
    const auto blob = protection.protect (plain);
    ASSERT_TRUE (blob.has_value());
    // A fixed 32 bytes are added: the 60-byte JSON text gives a 92-byte blob.
    EXPECT_EQ (blob->getSize(), plain.getSize() + 4 + 12 + 16);
    // Searching the blob's bytes as text shows the token is not stored in the clear.
    EXPECT_EQ (blob->toString().indexOf ("secret-token"), -1);

    const auto back = protection.unprotect (*blob);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (*back, plain);

    // A fresh nonce each time: the same plain text never gives the same blob.
    EXPECT_NE (*protection.protect (plain), *blob);

    for (size_t size : {size_t (0), size_t (1), size_t (100000)})
    {
        juce::MemoryBlock data (size, true);
        // The same seed each time keeps the contents reproducible; the 0-byte case checks that
        // empty input still seals and opens.
        juce::Random (7).fillBitsRandomly (data.getData(), data.getSize());
        const auto sealed = protection.protect (data);
        ASSERT_TRUE (sealed.has_value());
        EXPECT_EQ (protection.unprotect (*sealed), std::optional<juce::MemoryBlock> (data));
    }
}

TEST_F (DataProtectionTest, KeyFileIsOwnerOnlyInAnOwnerOnlyFolder)
{
    ASSERT_TRUE (protection.protect (plain).has_value());
    EXPECT_EQ (modeOf (keyFile), 0600);
    EXPECT_EQ (modeOf (keyFile.getParentDirectory()), 0700);
    EXPECT_EQ (keyFile.getSize(), 32);
    // The key file is the folder's only entry, so nothing is left beside it.
    EXPECT_EQ (keyFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (DataProtectionTest, ABlobFromAnotherKeyUserOrMachineDoesNotUnprotect)
{
    const auto blob = protection.protect (plain);
    ASSERT_TRUE (blob.has_value());

    // A second key in its own folder, created by its own protect call before it tries the first
    // blob.
    LinuxDataProtection otherKey{(temp.path().getChildFile ("other")).getChildFile ("data-protection.key"),
                                 "1000", "machine-a"};
    ASSERT_TRUE (otherKey.protect (plain).has_value());
    EXPECT_FALSE (otherKey.unprotect (*blob).has_value());

    LinuxDataProtection otherUser{keyFile, "1001", "machine-a"};
    EXPECT_FALSE (otherUser.unprotect (*blob).has_value());

    LinuxDataProtection otherMachine{keyFile, "1000", "machine-b"};
    EXPECT_FALSE (otherMachine.unprotect (*blob).has_value());

    // Length-prefixed binding: moving a character from one part to the other changes the data too.
    LinuxDataProtection shifted{keyFile, "1000m", "achine-a"};
    // Both pairs join to "1000machine-a", so only the lengths tell them apart.
    EXPECT_FALSE (shifted.unprotect (*blob).has_value());

    LinuxDataProtection same{keyFile, "1000", "machine-a"};
    EXPECT_TRUE (same.unprotect (*blob).has_value());
}

TEST_F (DataProtectionTest, AnyDamagedByteOrTruncationFails)
{
    const auto blob = protection.protect (plain);
    ASSERT_TRUE (blob.has_value());

    for (size_t index = 0; index < blob->getSize(); ++index)
    {
        auto damaged = *blob;
        // Flips the lowest bit of one byte at a time, so every position of the blob is tried.
        damaged[index] = static_cast<char> (damaged[index] ^ 0x01);
        EXPECT_FALSE (protection.unprotect (damaged).has_value()) << "byte " << index;
    }

    // Cuts to nothing, to a few bytes, to one short of the 32 added bytes, and to one byte short
    // of the full blob.
    for (size_t size : {size_t (0), size_t (4), size_t (31), blob->getSize() - 1})
        EXPECT_FALSE (protection.unprotect (juce::MemoryBlock (blob->getData(), size)).has_value()) << size;

    auto longer = *blob;
    // One extra trailing byte must fail as well, not be ignored.
    longer.append ("x", 1);
    EXPECT_FALSE (protection.unprotect (longer).has_value());
}

TEST_F (DataProtectionTest, AMissingKeyIsCreatedOnlyByProtect)
{
    ASSERT_TRUE (protection.protect (plain).has_value());
    const auto blob = *protection.protect (plain);
    ASSERT_TRUE (keyFile.deleteFile());

    // unprotect must not create a replacement key.
    EXPECT_FALSE (protection.unprotect (blob).has_value());
    EXPECT_FALSE (keyFile.exists());

    // A new key: the old blob stays unreadable, new ones work.
    const auto newBlob = protection.protect (plain);
    ASSERT_TRUE (newBlob.has_value());
    EXPECT_FALSE (protection.unprotect (blob).has_value());
    EXPECT_TRUE (protection.unprotect (*newBlob).has_value());
}

TEST_F (DataProtectionTest, AnUntrustworthyKeyFileIsRefusedAndNotReplaced)
{
    const auto blob = protection.protect (plain);
    ASSERT_TRUE (blob.has_value());
    juce::MemoryBlock key;
    ASSERT_TRUE (keyFile.loadFileAsData (key));

    // Readable by others.
    ::chmod (keyFile.getFullPathName().toRawUTF8(), 0644);
    // A key readable by others is refused in both directions.
    EXPECT_FALSE (protection.unprotect (*blob).has_value());
    EXPECT_FALSE (protection.protect (plain).has_value());
    ::chmod (keyFile.getFullPathName().toRawUTF8(), 0600);
    // Once narrowed back the same key works, so the refused file was left untouched.
    EXPECT_TRUE (protection.unprotect (*blob).has_value());

    // A symbolic link to a real key is not followed.
    const auto realKey = temp.path().getChildFile ("real.key");
    ASSERT_TRUE (keyFile.moveFileTo (realKey));
    // The link sits where the key was and points at the real key.
    ASSERT_EQ (::symlink (realKey.getFullPathName().toRawUTF8(), keyFile.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (protection.unprotect (*blob).has_value());
    EXPECT_FALSE (protection.protect (plain).has_value());
    // The link stays in place rather than being replaced by a new key.
    EXPECT_TRUE (keyFile.isSymbolicLink());
    ASSERT_TRUE (keyFile.deleteFile());

    // The wrong length.
    ASSERT_TRUE (realKey.moveFileTo (keyFile));
    ASSERT_TRUE (keyFile.appendData ("x", 1));
    EXPECT_FALSE (protection.unprotect (*blob).has_value());
    // A 33-byte key is refused and left at 33 bytes, not rewritten.
    EXPECT_EQ (keyFile.getSize(), 33);
}

TEST_F (DataProtectionTest, AKeyFolderOpenToOthersIsNarrowed)
{
    // The folder exists beforehand at 0755, so protect must narrow it rather than create it.
    ASSERT_TRUE (keyFile.getParentDirectory().createDirectory());
    ::chmod (keyFile.getParentDirectory().getFullPathName().toRawUTF8(), 0755);

    ASSERT_TRUE (protection.protect (plain).has_value());
    EXPECT_EQ (modeOf (keyFile.getParentDirectory()), 0700);
}

TEST (LinuxDataProtection, TheCurrentUsersProtectionIsBoundToThisMachine)
{
    const auto machineId = LinuxDataProtection::readMachineId();

    const juce::File etcMachineId ("/etc/machine-id");

    // The comparison runs only where the file exists and is not blank; createForCurrentUser is
    // checked everywhere.
    if (etcMachineId.existsAsFile() && etcMachineId.loadFileAsString().trim().isNotEmpty())
    {
        EXPECT_EQ (machineId, etcMachineId.loadFileAsString().trim());
    }

    const auto current = LinuxDataProtection::createForCurrentUser();
    ASSERT_NE (current, nullptr);
    EXPECT_EQ (current->getKeyFile().getFileName(), "data-protection.key");
}
