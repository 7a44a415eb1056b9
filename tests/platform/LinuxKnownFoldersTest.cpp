/*
 * Checks how XDG user folders are found. folderFromUserDirs parses the text of a user-dirs.dirs
 * file for one key. downloadsFolder and musicFolder read that file from XDG_CONFIG_HOME, or from
 * .config under HOME, and fall back to folders under HOME when no entry exists.
 */
#include "platform/KnownFolders.h"
#include "platform/linux/XdgKnownFolders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace hub::platform;
using hub::test::ScopedEnvironmentVariable;

namespace
{
// The download entry has escaped quotes inside its value, the music entry is indented and
// absolute, and the videos entry is commented out.
constexpr const char* userDirsFixture = R"(# This file is written by xdg-user-dirs-update
# If you want to change or add directories, just edit the line you're
# interested in. All local changes will be retained on the next run.
XDG_DESKTOP_DIR="$HOME/Desktop"
XDG_DOWNLOAD_DIR="$HOME/Fetched \"Files\""
  XDG_MUSIC_DIR="/srv/music library"
#XDG_VIDEOS_DIR="$HOME/Videos"
)";
} // namespace

TEST (KnownFolders, UserDirsEntriesAreResolved)
{
    const juce::File home ("/home/ana");

    struct Case
    {
        const char* text;
        const char* expected; // empty: no folder
    };

    // Each case pairs a file text with the path expected for XDG_DOWNLOAD_DIR. Only double-quoted
    // values count, and $HOME is replaced only as a whole leading part ($HOMEWORK is not).
    // Relative paths and unterminated quotes give nothing, a later duplicate wins over an earlier
    // one, and the key must match in full.
    const Case cases[]{
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", "/home/ana/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"", "/home/ana/Téléchargements"},
        {"XDG_DOWNLOAD_DIR=\"/data/dl\"", "/data/dl"},
        {"XDG_DOWNLOAD_DIR=\"$HOME\"", "/home/ana"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"", "/home/ana/b"},
        {"XDG_DOWNLOAD_DIR=\"relative/path\"", ""},
        {"XDG_DOWNLOAD_DIR=$HOME/unquoted", ""},
        {"XDG_DOWNLOAD_DIR=\"$HOME/unterminated", ""},
        {"XDG_DOWNLOAD_DIR=\"$HOMEWORK/x\"", ""},
        {"# XDG_DOWNLOAD_DIR=\"$HOME/commented\"", ""},
        {"XDG_DOWNLOAD_DIRECTORY=\"$HOME/other\"", ""},
        {"", ""},
    };

    for (const auto& c : cases)
    {
        // Prints the failing case's text with any failure.
        SCOPED_TRACE (c.text);
        const auto folder = folderFromUserDirs (juce::CharPointer_UTF8 (c.text), "XDG_DOWNLOAD_DIR", home);
        EXPECT_EQ (folder.getFullPathName(), juce::String (juce::CharPointer_UTF8 (c.expected)));
    }
}

TEST (KnownFolders, ReadFromTheUsersConfigFolder)
{
    hub::test::TemporaryFolder temp;
    const auto home = temp.path().getChildFile ("home");
    const auto config = temp.path().getChildFile ("config");
    ASSERT_TRUE (config.createDirectory());
    ASSERT_TRUE (config.getChildFile ("user-dirs.dirs").replaceWithText (userDirsFixture));

    const ScopedEnvironmentVariable homeVariable ("HOME", home.getFullPathName().toStdString());
    const ScopedEnvironmentVariable configVariable ("XDG_CONFIG_HOME",
                                                    config.getFullPathName().toStdString());

    // Shows the escaped quotes are unescaped and the indented line is still read.
    EXPECT_EQ (downloadsFolder(), home.getChildFile ("Fetched \"Files\""));
    EXPECT_EQ (musicFolder(), juce::File ("/srv/music library"));
    // Resolving a folder must not create it.
    EXPECT_FALSE (downloadsFolder().exists()); // not created by the call
}

TEST (KnownFolders, DefaultConfigFolderAndFallbacks)
{
    hub::test::TemporaryFolder temp;
    const auto home = temp.path().getChildFile ("home");
    const ScopedEnvironmentVariable homeVariable ("HOME", home.getFullPathName().toStdString());
    const ScopedEnvironmentVariable configVariable ("XDG_CONFIG_HOME", std::nullopt);

    // With no config file both fall back to fixed folders under HOME.
    EXPECT_EQ (downloadsFolder(), home.getChildFile ("Downloads"));
    EXPECT_EQ (musicFolder(), home.getChildFile ("Music"));

    ASSERT_TRUE (home.getChildFile (".config").createDirectory());
    ASSERT_TRUE (
        home.getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_MUSIC_DIR=\"$HOME/Audio\"\n"));
    // Once the file names only a music folder, downloads keeps its fallback.
    EXPECT_EQ (musicFolder(), home.getChildFile ("Audio"));
    EXPECT_EQ (downloadsFolder(), home.getChildFile ("Downloads"));

    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
    const ScopedEnvironmentVariable relative ("XDG_CONFIG_HOME", "relative/config");
    // Still the value from .config under HOME, not from a folder relative to the working
    // directory.
    EXPECT_EQ (musicFolder(), home.getChildFile ("Audio"));
}
