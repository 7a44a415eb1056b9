#include "account/SessionStore.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxDataProtection.h"
#include "support/LocalService.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace hub
{
namespace
{
platform::Services withProtection (std::shared_ptr<platform::DataProtection> protection)
{
    auto services = platform::services();
    services.dataProtection = std::move (protection);
    return services;
}

// A JSON Web Token whose middle part is the given claims (the signature is not checked locally).
juce::String tokenWithClaims (const juce::String& claims)
{
    const auto utf8 = claims.toUTF8();
    const auto middle = juce::Base64::toBase64 (utf8.getAddress(), utf8.sizeInBytes() - 1)
                            .replaceCharacter ('+', '-')
                            .replaceCharacter ('/', '_')
                            .trimCharactersAtEnd ("=");
    return "eyJhbGciOiJIUzI1NiJ9." + middle + ".c2lnbmF0dXJl";
}

struct SessionStoreTest : ::testing::Test
{
    juce::TemporaryFile folder;
    juce::File file = folder.getFile().getChildFile ("Ombrix").getChildFile ("hub-session.dat");
    std::shared_ptr<test::FakeDataProtection> protection = std::make_shared<test::FakeDataProtection>();
    platform::ScopedServices services{withProtection (protection)};
};
} // namespace

TEST (TokenExpiry, readsTheExpClaimOfTheMiddlePart)
{
    const struct
    {
        const char* name;
        juce::String token;
        juce::int64 expiry;
    } cases[] = {
        {"valid", tokenWithClaims (R"({"sub":"x","exp":1700000000})"), 1700000000},
        {"needs padding and url alphabet", tokenWithClaims (R"({"exp":4102444800,"n":"??>>"})"), 4102444800},
        {"two parts", "eyJhbGciOiJIUzI1NiJ9.eyJleHAiOjE3MDAwMDAwMDB9", 0},
        {"leading dot", ".eyJleHAiOjE3MDAwMDAwMDB9.sig", 0},
        {"bad base64", "head.e*J!.sig", 0},
        {"no exp", tokenWithClaims (R"({"sub":"x"})"), 0},
        {"not an object", tokenWithClaims ("[1700000000]"), 0},
        {"not JSON", tokenWithClaims ("exp=1700000000"), 0},
        {"opaque token", "abcdef0123456789", 0},
        // Beyond 64 bits JUCE's parser used to wrap these (to 1, and to a negative number): a valid session
        // was then dropped as expired.
        {"exp beyond 64 bits", tokenWithClaims (R"({"exp":18446744073709551617})"),
         std::numeric_limits<juce::int64>::max()},
        {"exp of 2^63", tokenWithClaims (R"({"exp":9223372036854775808})"),
         std::numeric_limits<juce::int64>::max()},
        {"exp far below", tokenWithClaims (R"({"exp":-9223372036854775809})"),
         std::numeric_limits<juce::int64>::min()},
        {"exp with a fraction", tokenWithClaims (R"({"exp":1700000000.75})"), 1700000000},
        {"exp beyond a double", tokenWithClaims (R"({"exp":1e999999})"), 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (tokenExpiry (c.token), c.expiry);
    }
}

TEST_F (SessionStoreTest, roundTripIsProtectedAndOwnerOnly)
{
    const auto token = tokenWithClaims (R"({"exp":4102444800})");
    ASSERT_TRUE (saveSession ("  Someone@Example.COM ", token, file));

    juce::MemoryBlock onDisk;
    ASSERT_TRUE (file.loadFileAsData (onDisk));
    EXPECT_EQ (onDisk.toString().indexOf (token), -1) << "the token is never plain text on disk";
    EXPECT_EQ (onDisk.toString().indexOf ("someone@example.com"), -1);

    struct stat info
    {
    };
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600);

    const auto session = loadSession (file, 1800000000);
    EXPECT_EQ (session.email, "someone@example.com");
    EXPECT_EQ (session.token, token);
    EXPECT_EQ (session.expiresAt, 4102444800);
}

TEST_F (SessionStoreTest, theStoredTextHasTheFixedLayout)
{
    ASSERT_TRUE (saveSession ("a@b.c", "opaque", file));

    juce::MemoryBlock blob;
    ASSERT_TRUE (file.loadFileAsData (blob));
    const auto plain = platform::services().dataProtection->unprotect (blob);
    ASSERT_TRUE (plain.has_value());
    EXPECT_EQ (plain->toString(), R"({"v":1,"email":"a@b.c","token":"opaque","expiresAt":0})");
}

TEST_F (SessionStoreTest, expiryDeletesTheFileAndAnOpaqueTokenNeverExpires)
{
    ASSERT_TRUE (saveSession ("a@b.c", tokenWithClaims (R"({"exp":1700000000})"), file));
    EXPECT_TRUE (loadSession (file, 1699999999).isUsable (1699999999));
    EXPECT_TRUE (file.existsAsFile());

    EXPECT_TRUE (loadSession (file, 1700000000).token.isEmpty());
    EXPECT_FALSE (file.exists());

    ASSERT_TRUE (saveSession ("a@b.c", "opaque-token", file));
    EXPECT_EQ (loadSession (file, std::numeric_limits<juce::int64>::max()).token, "opaque-token");
}

TEST_F (SessionStoreTest, aFileOfAnotherUserIsDeletedOnFirstRead)
{
    ASSERT_TRUE (saveSession ("a@b.c", "opaque", file));

    platform::ScopedServices otherUser{withProtection (std::make_shared<test::FakeDataProtection>())};
    EXPECT_TRUE (loadSession (file).token.isEmpty());
    EXPECT_FALSE (file.exists());
}

TEST_F (SessionStoreTest, unreadableContentIsNoSession)
{
    const struct
    {
        const char* name;
        const char* plain;
        bool fileStays;
    } cases[] = {
        {"not an object", "[1,2]", true},
        {"deeply nested", nullptr, true},
        {"empty token", R"({"v":1,"email":"a@b.c","token":"","expiresAt":0})", false},
        {"no token", R"({"v":1,"email":"a@b.c"})", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text =
            c.plain != nullptr ? juce::String (c.plain) : juce::String::repeatedString ("[", 100000);
        const auto blob = platform::services().dataProtection->protect (
            juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (blob->getData(), blob->getSize()));

        EXPECT_TRUE (loadSession (file).token.isEmpty());
        EXPECT_EQ (file.existsAsFile(), c.fileStays);
    }
}

TEST_F (SessionStoreTest, emptyTokenIsNotSavedAndClearingNothingSucceeds)
{
    EXPECT_FALSE (saveSession ("a@b.c", "", file));
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (clearSession (file));

    ASSERT_TRUE (saveSession ("a@b.c", "t", file));
    EXPECT_TRUE (clearSession (file));
    EXPECT_FALSE (file.exists());
}

TEST_F (SessionStoreTest, protectionFailureStoresNothingAndIsLogged)
{
    test::CapturingLogger log;
    protection->setProtectFails (true);

    EXPECT_FALSE (completeSignIn ("a@b.c", "token", file));
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (log.contains ("[Session] token could NOT be stored (DPAPI failed)"));

    protection->setProtectFails (false);
    EXPECT_TRUE (completeSignIn ("a@b.c", "token", file));
    EXPECT_TRUE (log.contains ("[Session] token stored at " + file.getFullPathName()));

    EXPECT_TRUE (signOutSession (file));
    EXPECT_TRUE (signOutSession (file));
    EXPECT_EQ (log.snapshot().indexOf ("[Session] token store cleared"), log.snapshot().size() - 2);
}

TEST (SessionStoreOnThisSystem, aKeyRefusedForItsModeKeepsTheSessionUntilTheKeyIsBack)
{
    test::TemporaryFolder temp;
    const auto keyFile = temp.path().getChildFile ("keys").getChildFile ("data-protection.key");
    const auto file = temp.path().getChildFile ("Ombrix").getChildFile ("hub-session.dat");
    platform::ScopedServices services{
        withProtection (std::make_shared<platform::LinuxDataProtection> (keyFile, "1000", "machine-a"))};
    test::CapturingLogger log;

    ASSERT_TRUE (saveSession ("a@b.c", "opaque-token", file));

    // A key file whose mode is wrong is refused, and the data cannot be read for now: it is not forged.
    ASSERT_EQ (::chmod (keyFile.getFullPathName().toRawUTF8(), 0640), 0);
    EXPECT_TRUE (loadSession (file).token.isEmpty());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (log.contains ("[Session] stored token kept unread: the protection key is unavailable"));

    ASSERT_EQ (::chmod (keyFile.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (loadSession (file).token, "opaque-token");

    // Data that does not authenticate under a key that is there is gone for good.
    platform::ScopedServices otherMachine{
        withProtection (std::make_shared<platform::LinuxDataProtection> (keyFile, "1000", "machine-b"))};
    EXPECT_TRUE (loadSession (file).token.isEmpty());
    EXPECT_FALSE (file.exists());
}

TEST (SessionStoreOnThisSystem, theUsersOwnProtectionRoundTrips)
{
    test::IsolatedSupportFolder support;
    const auto file = support.supportFolder().getChildFile ("hub-session.dat");

    ASSERT_TRUE (saveSession ("a@b.c", "system-protected-token", file));

    juce::MemoryBlock onDisk;
    ASSERT_TRUE (file.loadFileAsData (onDisk));
    EXPECT_EQ (onDisk.toString().indexOf ("system-protected-token"), -1);
    EXPECT_EQ (loadSession (file).token, "system-protected-token");
}

TEST (SessionRefusal, statusOrReasonMeansRefused)
{
    EXPECT_TRUE (isSessionRefused (401, ""));
    EXPECT_TRUE (isSessionRefused (200, "unauthorized"));
    EXPECT_TRUE (isSessionRefused (403, "unauthorized"));
    EXPECT_FALSE (isSessionRefused (403, "forbidden"));
    EXPECT_FALSE (isSessionRefused (0, ""));
    EXPECT_FALSE (isSessionRefused (200, "Unauthorized"));
}

TEST (SessionRefusal, authStateVersionCounts)
{
    const auto before = AuthStateVersion::current();
    EXPECT_EQ (AuthStateVersion::advance ("sign in"), before + 1);
    EXPECT_EQ (AuthStateVersion::advance ("sign out"), before + 2);
    EXPECT_EQ (AuthStateVersion::current(), before + 2);
}
} // namespace hub
