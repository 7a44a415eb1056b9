#include "core/HubPrefs.h"
#include "core/HubConfig.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using hub::test::IsolatedSupportFolder;

namespace
{
void writePrefsFile (const juce::String& text)
{
    HubConfig::supportFolder().createDirectory();
    ASSERT_TRUE (HubConfig::prefsFile().replaceWithText (text));
}
} // namespace

TEST (HubPrefs, DefaultsApplyWhenTheFileIsMissing)
{
    IsolatedSupportFolder isolated;

    EXPECT_TRUE (HubPrefs::readPrefs().isVoid());
    EXPECT_TRUE (HubPrefs::readPref ("intro_enabled").isVoid());
    EXPECT_EQ ((juce::int64) HubPrefs::readPref ("update_remind_after"), 0);
}

TEST (HubPrefs, FileThatIsNotAnObjectIsReplacedByTheWrittenKeyAlone)
{
    for (auto* content : {R"(["intro_enabled", false])", R"({"intro_enabled": tr)", "", "\x01\x02"})
    {
        SCOPED_TRACE (content);
        IsolatedSupportFolder isolated;
        writePrefsFile (content);

        EXPECT_TRUE (HubPrefs::readPref ("intro_enabled").isVoid());
        ASSERT_TRUE (HubPrefs::writePref ("intro_enabled", false));

        const auto prefs = HubPrefs::readPrefs();
        ASSERT_TRUE (prefs.isObject());
        EXPECT_EQ (prefs.getDynamicObject()->getProperties().size(), 1);
        EXPECT_FALSE ((bool) prefs["intro_enabled"]);
    }
}

TEST (HubPrefs, WritingOneKeyKeepsEveryOtherKeyAndUsesCrLf)
{
    IsolatedSupportFolder isolated;
    writePrefsFile (R"({"future_key": {"nested": [1, 2]}, "tray_notice_shown": true})");

    ASSERT_TRUE (HubPrefs::writePref ("update_remind_after", (juce::int64) 1767225600));

    EXPECT_TRUE ((bool) HubPrefs::readPref ("tray_notice_shown"));
    EXPECT_EQ ((juce::int64) HubPrefs::readPref ("update_remind_after"), 1767225600);
    EXPECT_EQ ((int) HubPrefs::readPref ("future_key")["nested"][1], 2);

    const auto text = HubConfig::prefsFile().loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
}

TEST (HubPrefs, WriteFailsWhenTheSupportFolderCannotBeMade)
{
    IsolatedSupportFolder isolated;
    // A plain file where the support folder should be.
    ASSERT_TRUE (HubConfig::supportFolder().replaceWithText ("not a folder"));

    EXPECT_FALSE (HubPrefs::writePref ("intro_enabled", true));
}

TEST (HubPrefs, ShelfRotationWrapsAndStoresTheNextValue)
{
    struct Case
    {
        juce::var stored;
        int usedNow;
        int storedAfter;
    };
    const Case cases[] = {
        {juce::var(), 0, 1}, {0, 0, 1},       {-7, 0, 1},      {5, 5, 6},
        {999999, 999999, 0}, {1000000, 0, 1}, {2000003, 3, 4},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        IsolatedSupportFolder isolated;

        if (!c.stored.isVoid())
            HubPrefs::writePref ("shelf_rotation", c.stored);

        EXPECT_EQ (HubPrefs::takeShelfRotation(), c.usedNow);
        EXPECT_EQ ((int) HubPrefs::readPref ("shelf_rotation"), c.storedAfter);
    }
}
