// The hub's first frame against the desktop's font files. The hub draws only the faces built into it, so no
// font file of the desktop may stand between its start and its first painted frame: a desktop has hundreds
// to thousands of them. Here one font file stands for them all, a named pipe called *.ttf that no one
// writes to, which holds whoever opens it: a start that opened the desktop's font files would never paint.

#include "HubWindowFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include <sys/stat.h>

using namespace hub::test;

namespace
{
const juce::Colour white{0xffffffff};

class FontFoldersWindow : public HubWindowFixture
{
protected:
    FontFoldersWindow()
        : HubWindowFixture ("fonts-")
    {
    }

    /** A folder holding one font file that blocks whoever opens it. */
    juce::File blockingFontFolder()
    {
        const auto folder = home.path().getChildFile ("data/fonts");
        folder.createDirectory();
        const auto pipe = folder.getChildFile ("Blocking Sans.ttf");

        if (! pipe.exists())
            ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600);

        return folder;
    }

    /** The sign-in card's SEND LOGIN CODE button drawn: white, with its words on it. */
    static bool sendButtonDrawn (const juce::Image& shot, const SignInCardLayout& card)
    {
        const auto inside = card.sendButton.reduced (4);
        return near (shot.getPixelAt (card.sendButton.getX() + 4, card.sendButton.getY() + 4), white, 6) &&
               inside.getWidth() * inside.getHeight() - countNear (shot, inside, white, 60) > 30;
    }
};
} // namespace

// JUCE lists the folders JUCE_FONT_PATH names, otherwise those of fontconfig's configuration, which on a
// Debian desktop include the user's XDG_DATA_HOME/fonts; both ways lead to the blocking file.
TEST_F (FontFoldersWindow, TheSignInCardPaintsWithoutOpeningTheDesktopsFontFiles)
{
    const auto fonts = blockingFontFolder();
    const ScopedEnvironmentVariable dataHome ("XDG_DATA_HOME",
                                              fonts.getParentDirectory().getFullPathName().toStdString());

    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"fontconfig's folders", std::nullopt},
        {"JUCE_FONT_PATH", fonts.getFullPathName().toStdString()},
    };

    for (const auto& [name, fontPath] : cases)
    {
        SCOPED_TRACE (name);
        const ScopedEnvironmentVariable juceFontPath ("JUCE_FONT_PATH", fontPath);

        HubProcess hub;
        ASSERT_TRUE (launch (hub)) << log();

        const auto card = cardLayout (hub, hub::SignInStage::email, 0);
        const auto image =
            waitUntilDrawn (hub, [&] (const juce::Image& shot) { return sendButtonDrawn (shot, card); });
        saveScreenshot (image, juce::String ("sign-in-card-") + (fontPath ? "juce-font-path" : "fontconfig"));
        EXPECT_TRUE (sendButtonDrawn (image, card)) << log();
    }
}
