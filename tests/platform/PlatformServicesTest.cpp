/*
 * Tests the process-wide service table and the fakes that replace it. services() hands out the
 * system implementations, created once, until a ScopedFakePlatform is alive. Scopes nest, and each
 * one, when it ends, puts back whatever table was active before it. The fakes are then checked on
 * their own: data protection refuses damaged, foreign, plain and rekeyed input, while the launcher
 * and registry fakes record calls and answer from values the test sets.
 */
#include "platform/Platform.h"
#include "support/FakePlatform.h"

#include <gtest/gtest.h>

using namespace hub::platform;

TEST (PlatformServices, SystemServicesExistAndScopedFakesReplaceThem)
{
    const auto system = services();
    ASSERT_NE (system.dataProtection, nullptr);
    ASSERT_NE (system.launcher, nullptr);
    ASSERT_NE (system.registry, nullptr);
    ASSERT_NE (system.settings, nullptr);
    // Two calls return the same pointer, so the system launcher is built once and then shared.
    EXPECT_EQ (services().launcher, system.launcher); // created once

    {
        hub::test::ScopedFakePlatform fake;
        EXPECT_EQ (services().launcher, fake.fakes.launcher);
        EXPECT_EQ (services().dataProtection, fake.fakes.dataProtection);

        {
            // The inner scope shadows the outer one only for as long as it lives; afterwards the
            // outer fakes are current again.
            hub::test::ScopedFakePlatform inner;
            EXPECT_EQ (services().registry, inner.fakes.registry);
        }

        EXPECT_EQ (services().registry, fake.fakes.registry);
    }

    // After every scope has ended, the original system services are back.
    EXPECT_EQ (services().launcher, system.launcher);
    EXPECT_EQ (services().settings, system.settings);
}

TEST (FakePlatform, DataProtectionFailsLikeTheRealOne)
{
    hub::test::FakeDataProtection protection;
    const juce::MemoryBlock plain ("session", 7);

    const auto blob = protection.protect (plain);
    ASSERT_TRUE (blob.has_value());
    EXPECT_NE (*blob, plain);
    EXPECT_EQ (protection.unprotect (*blob), std::optional<juce::MemoryBlock> (plain));

    auto damaged = *blob;
    // Flipping one bit in the second-to-last byte must make unprotect fail.
    damaged[damaged.getSize() - 2] = static_cast<char> (damaged[damaged.getSize() - 2] ^ 1);
    EXPECT_FALSE (protection.unprotect (damaged).has_value());

    hub::test::FakeDataProtection other;
    // A second instance has its own key and cannot open the first one's blob; plain bytes are not
    // a blob at all.
    EXPECT_FALSE (other.unprotect (*blob).has_value());
    EXPECT_FALSE (protection.unprotect (plain).has_value());

    protection.changeKey();
    // After changeKey, blobs made under the old key are refused.
    EXPECT_FALSE (protection.unprotect (*blob).has_value());

    protection.setProtectFails (true);
    EXPECT_FALSE (protection.protect (plain).has_value());
    // The count includes the forced failure: one successful call plus one failed call gives 2.
    EXPECT_EQ (protection.protectCalls(), 2);
}

TEST (FakePlatform, LauncherAndRegistryRecordAndAnswer)
{
    hub::test::FakeDesktopLauncher launcher;
    EXPECT_TRUE (launcher.openUrl ("https://example.com"));
    // setResult changes the answer of later calls, and the failing call is still recorded.
    launcher.setResult (false);
    EXPECT_FALSE (launcher.startProgram (juce::File ("/opt/x/uninstall"), {"/S"}));

    const auto calls = launcher.calls();
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].operation, "openUrl");
    // The target is recorded as the full path name, and the arguments as the list that was passed.
    EXPECT_EQ (calls[1].target, juce::File ("/opt/x/uninstall").getFullPathName());
    EXPECT_EQ (calls[1].arguments, juce::StringArray ("/S"));

    hub::test::FakeRegistryReader registry;
    registry.setString ("HKCU\\Software\\X", "Name", "value");
    registry.addSubkey ("HKCU\\Software", "X");
    // Key paths and value names match regardless of letter case.
    EXPECT_EQ (registry.readString ("hkcu\\software\\x", "NAME"), "value");
    EXPECT_EQ (registry.subkeyNames ("HKCU\\Software"), juce::StringArray ("X"));
    // A key that was never set reads as an empty string.
    EXPECT_EQ (registry.readString ("HKCU\\Software\\Y", "Name"), "");
}
