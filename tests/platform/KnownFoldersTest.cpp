/*
 * Checks that privateKeyFolder is the keys folder inside an isolated support folder, and that
 * asking for it creates nothing.
 */
#include "platform/KnownFolders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace hub::platform;

TEST (KnownFolders, PrivateKeyFolderIsInTheSupportFolder)
{
    const hub::test::IsolatedSupportFolder support;
    EXPECT_EQ (privateKeyFolder(), support.supportFolder().getChildFile ("keys"));
    EXPECT_FALSE (privateKeyFolder().exists());
}
