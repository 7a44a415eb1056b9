#include "core/FolderJoin.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST (FolderJoin, NamesFromOutsideStayInsideTheirFolder)
{
    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("join");
    const auto inside = [&folder] (const char* relative)
    { return folder.getFullPathName() + juce::File::getSeparatorString() + juce::String (relative); };

    struct Case
    {
        const char* name;
        juce::String expected; // empty: refused
    };
    const Case cases[] = {
        {"kick.wav", inside ("kick.wav")},
        {"~", inside ("~")},
        {"~x", inside ("~x")},
        {"~/.config/autostart/evil.desktop",
         inside ("~/.config/autostart/evil.desktop").replace ("/", juce::File::getSeparatorString())},
        {"~root", inside ("~root")},
        {"pack/~/kick.wav", inside ("pack/~/kick.wav").replace ("/", juce::File::getSeparatorString())},
        {"Drums/Kick 01.wav", inside ("Drums/Kick 01.wav").replace ("/", juce::File::getSeparatorString())},
        {"", {}},
        {".", {}},
        {"..", {}},
        {"../outside", {}},
        {"a/../../outside", {}},
        {"a/./b", {}},
        {"/etc/passwd", {}},
        {"a//b", {}},
        {"a/", {}},
        {"C:\\Windows\\evil.exe", {}},
        {"C:evil", {}},
        {"a\\..\\b", {}},
        {" leading-blank", {}},
        {"tab\tname", {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto joined = hub::fileInside (folder, c.name);
        EXPECT_EQ (joined.getFullPathName(), c.expected);

        if (c.expected.isNotEmpty())
        {
            EXPECT_TRUE (joined.isAChildOf (folder));
        }
    }
}

TEST (FolderJoin, RefusesEveryNameWithoutAnAbsoluteFolder)
{
    EXPECT_EQ (hub::fileInside (juce::File(), "kick.wav"), juce::File());
}
