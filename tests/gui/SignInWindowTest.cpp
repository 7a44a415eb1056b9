// A person signs in through the hub's window: the real binary under the test command's X server, the local
// service in this process, and real X input at the widgets' places. Checks read the log and the pixels.

#include "HubWindowFixture.h"
#include "account/EmailSignIn.h"
#include "app/HubChromeBar.h"
#include "catalog/StageRules.h"
#include "catalog/components/HubPages.h"
#include "ui/FaceWidgets.h"
#include "ui/HubButtons.h"
#include "ui/OmbrixFontCache.h"

#include <DevService.h>
#include <gtest/gtest.h>

using namespace hub::test;

namespace
{
constexpr int limitMs = 30000;
constexpr const char* email = "window.user@example.com";
constexpr const char* incorrectCodeLine = "// THE LOGIN CODE IS INCORRECT. CHECK THE CODE AND TRY AGAIN.";

const juce::Colour accent{0xff81e3ff};
const juce::Colour amber{0xffffb020};
const juce::Colour textMuted{0xff6e737c};
const juce::Colour textDim{0xff9da1a9};
const juce::Colour white{0xffffffff};

using hub::test::waitFor;

/** The error line as the card draws it: amber capitals in the 10-pixel face on the card's background. */
juce::Image drawnErrorLine (const juce::String& line, juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff17181b));
    g.setFont (OmbrixFontCache::getInstance()->monoWithSpacing (10.0f, 0.8f));
    g.setColour (amber);
    g.drawFittedText (line, image.getBounds(), juce::Justification::topLeft, 2, 1.0f);
    return image;
}

/** Pixels of an area of the window that differ clearly from a picture of the same size. */
int differingPixels (const juce::Image& window, juce::Rectangle<int> area, const juce::Image& expected)
{
    int count = 0;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            if (! near (window.getPixelAt (area.getX() + x, area.getY() + y), expected.getPixelAt (x, y), 60))
                ++count;

    return count;
}

class SignInWindow : public HubWindowFixture
{
protected:
    SignInWindow()
        : HubWindowFixture ("window-")
    {
    }

    /** The accent underline of a chrome word. */
    static juce::Rectangle<int> underlineOf (const juce::Rectangle<int>& size, hub::Nav nav)
    {
        const auto word = HubChromeBar::navWordBounds (size.getWidth(), nav);
        return {word.getX(), word.getY() + 21, word.getWidth(), 2};
    }

    static bool libraryIsActive (const juce::Image& shot, const juce::Rectangle<int>& size)
    {
        const auto line = underlineOf (size, hub::Nav::library);
        return countNear (shot, line, accent, 30) > line.getWidth();
    }

    /** SETTINGS' SIGN OUT: the muted word after EDIT ACCOUNT, in the stack's third block (under the ACCOUNT
        label and the EMAIL row, 8 below them). */
    static juce::Rectangle<int> signOutBounds (const juce::Rectangle<int>&)
    {
        const auto rowTop = 48 + PageBase::stackY + 47 + 46 + 8;
        const auto editWidth = PageDrawing::textWidth (HubActionButton::labelFont(), "EDIT ACCOUNT") + 36;
        const auto wordWidth = PageDrawing::textWidth (HubMutedTextButton::labelFont(), "SIGN OUT") + 4;
        return {PageBase::margin + editWidth + 16 + 8, rowTop + 16, wordWidth, 15};
    }

    /** The SIGN OUT word is drawn: its letters stand out from the dark page (dim, or light under the
     * pointer). */
    static bool signOutDrawn (const juce::Image& shot, const juce::Rectangle<int>& signOut)
    {
        int letterPixels = 0;

        for (int y = signOut.getY(); y < signOut.getBottom(); ++y)
            for (int x = signOut.getX(); x < signOut.getRight(); ++x)
                letterPixels += shot.getPixelAt (x, y).getPerceivedBrightness() > 0.4f ? 1 : 0;

        return letterPixels > 15;
    }

    /** Clicks a chrome word until its page has been shown (a click lost to a replaced window is repeated). */
    bool openPage (HubProcess& process, const juce::Rectangle<int>& size, hub::Nav nav, const char* pageWord)
    {
        const auto line = juce::String ("[Shell] page -> ") + pageWord;
        const auto before = countLines (line);
        const auto target = HubChromeBar::navWordBounds (size.getWidth(), nav).getCentre().withY (26);

        for (int attempt = 0; attempt < 5; ++attempt)
        {
            if (! click (process, target))
                return false;

            if (waitFor ([&] { return countLines (line) > before; }, limitMs / 5))
                return true;
        }

        return false;
    }

    bool openSystemPage (HubProcess& process, const juce::Rectangle<int>& size)
    {
        return openPage (process, size, hub::Nav::system, "SETTINGS");
    }
};

TEST_F (SignInWindow, APersonSignsInWithAnEmailCodeComesBackSignedInAndSignsOut)
{
    HubProcess hub;
    ASSERT_TRUE (launch (hub)) << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Google] button: drawn"); })) << log();
    ASSERT_TRUE (hub.isRunning()) << log();

    // The e-mail stage: the white SEND LOGIN CODE button and the Google door are drawn where the card puts
    // them.
    auto card = cardLayout (hub, hub::SignInStage::email, 0);
    auto image = waitUntilDrawn (
        hub,
        [&] (const juce::Image& shot) {
            return near (shot.getPixelAt (card.sendButton.getX() + 4, card.sendButton.getY() + 4), white, 6);
        });
    EXPECT_TRUE (near (image.getPixelAt (card.sendButton.getX() + 4, card.sendButton.getY() + 4), white, 6));
    EXPECT_GT (countNear (image, card.mark, accent), 40);
    EXPECT_GT (countNear (image, card.googleButton, juce::Colour (0xff26282e)),
               card.googleButton.getWidth() * 10);
    saveScreenshot (image, "email");

    // The service mails a code and the card turns to the code stage: six dashes in the empty code field.
    ASSERT_TRUE (fillAndPress (hub, card.emailField, email, card.sendButton,
                               [&] { return service.lastLoginCode (email).isNotEmpty(); }))
        << log();
    const auto code = service.lastLoginCode (email);
    card = cardLayout (hub, hub::SignInStage::code, 0);
    const auto firstDash =
        juce::Rectangle<int> (card.codeField.getX() + 14, card.codeField.getCentreY() - 1, 15, 2);
    image = waitUntilDrawn (hub, [&] (const juce::Image& shot)
                            { return countNear (shot, firstDash, textMuted, 10) >= 25; });
    saveScreenshot (image, "code");
    ASSERT_GE (countNear (image, firstDash, textMuted), 25) << "no code stage drawn";
    EXPECT_TRUE (logContains ("[Auth] send login code requested for"));
    EXPECT_FALSE (logContains (email)); // addresses are masked in the log

    // A wrong code, typed straight away: the code stage gives its field the keyboard focus. The amber error
    // line appears above the form.
    ASSERT_TRUE (driver.type (code == "000000" ? "111111" : "000000"));
    ASSERT_TRUE (click (hub, card.verifyButton.getCentre()));
    card = cardLayout (hub, hub::SignInStage::code,
                       SignInCardLayout::errorLinesFor (hub::SignInText::incorrectCode));
    image = waitUntilDrawn (hub, [&] (const juce::Image& shot)
                            { return countNear (shot, card.errorLine, amber) > 80; });
    EXPECT_GT (countNear (image, card.errorLine, amber), 80) << "no error line drawn";

    // The drawn line is exactly this sentence: the same sentence drawn here matches it, another does not.
    const auto differences =
        differingPixels (image, card.errorLine, drawnErrorLine (incorrectCodeLine, card.errorLine));
    EXPECT_LT (differences, 20) << "the error line reads differently";
    EXPECT_GT (
        differingPixels (image, card.errorLine,
                         drawnErrorLine ("// THE LOGIN CODE HAS EXPIRED OR IS LOCKED.", card.errorLine)),
        10 * differences + 100);
    EXPECT_TRUE (logContains ("invalid_code") || logContains ("-> 400")) << log();
    saveScreenshot (image, "wrong-code");

    // The right code, typed over the wrong one, and VERIFY CODE: the signed-in view with the account's
    // address.
    ASSERT_TRUE (fillAndPress (hub, card.codeField, code, card.verifyButton,
                               [&] { return logContains ("[Session] token stored at"); }))
        << log();
    EXPECT_TRUE (supportFolder().getChildFile ("hub-session.dat").existsAsFile());

    // The signed-in hub opens on LIBRARY; SYSTEM shows the account's address and SIGN OUT.
    const auto size = sizeOf (hub);
    image = waitUntilDrawn (hub, [&] (const juce::Image& shot) { return libraryIsActive (shot, size); });
    EXPECT_TRUE (libraryIsActive (image, size)) << "no LIBRARY underline drawn";
    ASSERT_TRUE (openSystemPage (hub, size)) << log();
    const auto signOut = signOutBounds (size);
    // The account's address is the fourth fact under the SETTINGS title, in the facts' value colour.
    const auto emailLine =
        juce::Rectangle<int> (PageBase::margin + 3 * 150, 48 + PageBase::factsY + 19, 300, 16);
    image = waitUntilDrawn (hub, [&] (const juce::Image& shot) { return signOutDrawn (shot, signOut); });
    EXPECT_TRUE (signOutDrawn (image, signOut)) << "no SIGN OUT drawn";
    EXPECT_GT (countNear (image, emailLine, juce::Colour (0xffe8e9ec), 60), 80) << "no address drawn";
    saveScreenshot (image, "signed-in");

    ASSERT_EQ (closeAndWaitForExit (hub), 0) << log();

    // Back again: straight into the signed-in view.
    HubProcess again;
    ASSERT_TRUE (launch (again)) << log();
    image = waitUntilDrawn (again, [&] (const juce::Image& shot) { return libraryIsActive (shot, size); });
    ASSERT_TRUE (openSystemPage (again, size)) << log();
    image = waitUntilDrawn (again, [&] (const juce::Image& shot) { return signOutDrawn (shot, signOut); });
    EXPECT_TRUE (signOutDrawn (image, signOut))
        << "not signed in after a relaunch; running: " << again.isRunning() << "\n"
        << log();
    EXPECT_EQ (countLines ("[Session] auth state version 1 (sign in)"), 2);

    // SIGN OUT: the e-mail stage with an empty field (its placeholder shows) and no session file.
    ASSERT_TRUE (click (again, signOut.getCentre()));
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Session] token store cleared"); })) << log();
    EXPECT_FALSE (supportFolder().getChildFile ("hub-session.dat").exists());
    // The pointer still rests where SIGN OUT was, which is over SEND LOGIN CODE: white, or the accent of
    // hover.
    card = cardLayout (again, hub::SignInStage::email, 0);
    const auto sendCorner = card.sendButton.getPosition() + juce::Point<int> (4, 4);
    const auto sendDrawn = [&] (const juce::Image& shot)
    {
        return near (shot.getPixelAt (sendCorner.x, sendCorner.y), white, 6) ||
               near (shot.getPixelAt (sendCorner.x, sendCorner.y), accent, 6);
    };
    image = waitUntilDrawn (again, sendDrawn);
    EXPECT_TRUE (sendDrawn (image));
    EXPECT_GT (countNear (image, card.emailField.withTrimmedLeft (10).withWidth (120), textMuted, 30), 20)
        << "the placeholder should show in the empty e-mail field";
    saveScreenshot (image, "signed-out");

    EXPECT_EQ (closeAndWaitForExit (again), 0) << log();
}

TEST_F (SignInWindow, GoogleSignInFinishesWhenTheDesktopHandsTheLinkBack)
{
    // The desktop's opener is a stand-in that notes the address instead of starting a browser.
    const auto tools = home.path().getChildFile ("tools");
    const auto opened = home.path().getChildFile ("opened.txt");
    tools.createDirectory();
    const auto opener = tools.getChildFile ("xdg-open");
    ASSERT_TRUE (opener.replaceWithText (
        "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    ScopedEnvironmentVariable path (
        "PATH",
        (tools.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"))
            .toStdString());

    HubProcess hub;
    ASSERT_TRUE (launch (hub)) << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Google] button: drawn"); })) << log();

    const auto card = cardLayout (hub, hub::SignInStage::email, 0);
    // A press that reached a window being replaced is lost; CONTINUE WITH GOOGLE is pressed again until the
    // hub starts the flow (a second press while it waits is ignored by the hub anyway).
    const auto started = [&] { return logContains ("[Google] started: state="); };

    for (int press = 0; press < 3 && ! started(); ++press)
    {
        ASSERT_TRUE (click (hub, card.googleButton.getCentre()));
        waitFor (started, 5000);
    }

    ASSERT_TRUE (waitFor ([&] { return opened.loadFileAsString().trim().isNotEmpty(); })) << log();
    EXPECT_TRUE (logContains ("[Google] started: state="));

    // While the browser is out, the door is disabled: its label is no longer drawn in the bright text colour.
    const auto image = waitUntilDrawn (
        hub, [&] (const juce::Image& shot)
        { return countNear (shot, card.googleButton.reduced (60, 4), juce::Colour (0xffe8e9ec), 20) == 0; });
    EXPECT_EQ (countNear (image, card.googleButton.reduced (60, 4), juce::Colour (0xffe8e9ec), 20), 0);
    saveScreenshot (image, "google-waiting");

    // Acting as the browser: the start page offers the link back to the hub.
    const auto address = opened.loadFileAsString().trim();
    ASSERT_TRUE (address.startsWith (service.googleStartUrl())) << address;
    const auto page = juce::URL (address).readEntireTextStream();
    const auto link = page.fromFirstOccurrenceOf ("id=\"continue\" href=\"", false, false)
                          .upToFirstOccurrenceOf ("\"", false, false)
                          .replace ("&amp;", "&");
    ASSERT_TRUE (link.startsWith ("ombrixhub://auth?code=")) << page;

    // The desktop starts the hub with the link; that launch hands it over to the running hub and ends.
    HubProcess handOver;
    ASSERT_TRUE (handOver.start ({HUB_APP_BINARY, link}));
    EXPECT_EQ (handOver.waitForExit (limitMs), 0);
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Google] signed in"); })) << log();

    const auto size = sizeOf (hub);
    waitUntilDrawn (hub, [&] (const juce::Image& shot) { return libraryIsActive (shot, size); });
    ASSERT_TRUE (openSystemPage (hub, size)) << log();
    const auto signOut = signOutBounds (size);
    const auto signedIn =
        waitUntilDrawn (hub, [&] (const juce::Image& shot) { return signOutDrawn (shot, signOut); });
    EXPECT_TRUE (signOutDrawn (signedIn, signOut));
    EXPECT_TRUE (supportFolder().getChildFile ("hub-session.dat").existsAsFile());
    EXPECT_FALSE (logContains (
        link.fromFirstOccurrenceOf ("code=", false, false).upToFirstOccurrenceOf ("&", false, false)));

    EXPECT_EQ (closeAndWaitForExit (hub), 0) << log();
}
} // namespace

namespace
{
/** Where the stage puts its rail and plate in a window of a size (the page starts under the 48-pixel bar). */
struct StagePlaces
{
    int e = 0, o = 0, stageWidth = 0;

    explicit StagePlaces (const juce::Rectangle<int>& size)
    {
        const auto w = size.getWidth(), h = size.getHeight() - 48;
        stageWidth = juce::jmin (w, 1440);
        e = juce::roundToInt ((w - stageWidth) / 2.0);
        o = juce::jmax (0, h - (676 + (h < 900 ? 88 : 176))) / 2;
    }

    /** The centre of the n-th row of the rail's first group. */
    juce::Point<int> firstGroupRow (int n) const
    {
        return {e + 24 + 136, 48 + o + 24 + 6 + 41 + n * 54 + 27};
    }

    /** The mark at the left edge of the n-th row of the rail's first group, drawn when it is selected. */
    juce::Rectangle<int> railMarker (int n) const { return {e + 24, firstGroupRow (n).y - 20, 3, 40}; }

    juce::Rectangle<int> plate() const
    {
        const auto u = juce::jmin (juce::jmax (stageWidth - 840, 440), 600);
        return {e + (stageWidth - 28) - u, 48 + o, u, 608};
    }

    /** The centre of the n-th action button, given the words before it. */
    juce::Point<int> action (const juce::StringArray& wordsBefore, const juce::String& word) const
    {
        const auto font = OmbrixFontCache::getInstance()->monoWithSpacing (11.0f, 1.54f);
        auto x = plate().getX();

        for (const auto& before : wordsBefore)
            x += spacedTextWidth (font, before, 1.54f) + 40 + 8;

        return {x + (spacedTextWidth (font, word, 1.54f) + 40) / 2, plate().getBottom() - 44 + 20};
    }
};

const hub::CatalogProduct* productOf (const std::vector<hub::CatalogProduct>& products,
                                      const juce::String& id)
{
    for (const auto& p : products)
        if (p.id == id)
            return &p;

    return nullptr;
}
} // namespace

TEST_F (SignInWindow, TheSignedInHubShowsTheCatalogMovesBetweenPagesAndProductsAndOpensReleaseNotes)
{
    constexpr const char* owner = "stage.user@example.com";
    service.setOwnedProducts (owner, {"drosk", "drum-forge"});

    // An older DROSK is installed in the per-user VST3 folder, so the hub offers its update.
    const auto userHome = home.path().getChildFile ("user");
    const auto info = userHome.getChildFile (".vst3/DROSK.vst3/Contents/Resources/moduleinfo.json");
    ASSERT_TRUE (info.getParentDirectory().createDirectory());
    ASSERT_TRUE (info.replaceWithText (R"({ "Name": "DROSK", "Version": "1.0.0" })"));
    ScopedEnvironmentVariable homeVariable ("HOME", userHome.getFullPathName().toStdString());

    // What the service serves, to check the plate against.
    const auto manifest = hub::fetchProductsManifest();
    ASSERT_TRUE (manifest.result.ok) << "the manifest could not be read";
    std::vector<const hub::CatalogProduct*> plugins;

    for (const auto& p : manifest.products)
        if (hub::isPlugin (p) && ! hub::isHiddenByPolicy (p.id))
            plugins.push_back (&p);

    ASSERT_GE (plugins.size(), 2u);
    const auto* drosk = productOf (manifest.products, "drosk");
    ASSERT_NE (drosk, nullptr);
    ASSERT_FALSE (drosk->releaseNotes.isEmpty());

    HubProcess hub;
    ASSERT_TRUE (launch (hub)) << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Google] button: drawn"); })) << log();
    ASSERT_TRUE (signInWithCode (hub, owner)) << log();

    // MY PRODUCTS: the owned DROSK comes first, installed in an older version.
    const auto size = sizeOf (hub);
    const StagePlaces places (size);
    const auto droskName = hub::stageDisplayName (*drosk);
    const auto libraryFace =
        "[Stage] library face: " + droskName + " / UPDATE AVAILABLE / UPDATE / RELEASE NOTES";
    ASSERT_TRUE (waitFor ([&] { return logContains (libraryFace); })) << log();
    const auto droskColour = juce::Colour (0xffd0574f), koppaColour = juce::Colour (0xff2fa58c);
    auto image =
        waitUntilDrawn (hub, [&] (const juce::Image& shot)
                        { return countNear (shot, places.plate().withHeight (140), white, 30) > 400; });
    EXPECT_TRUE (libraryIsActive (image, size));
    EXPECT_GT (countNear (image, places.plate().withHeight (140), white, 30), 400) << "no display name drawn";
    EXPECT_GT (countNear (image, places.railMarker (0), droskColour, 40), 40)
        << "the selected DROSK row is not marked in DROSK's colour";
    saveScreenshot (image, "hub-library");

    // RELEASE NOTES: the panel over the stage.
    const auto notesButton = places.action ({"UPDATE"}, "RELEASE NOTES");
    const auto panel =
        juce::Rectangle<int> (0, 48, size.getWidth(), size.getHeight() - 48).withSizeKeepingCentre (520, 420);
    const auto heading = juce::Rectangle<int> (panel.getX() + 24, panel.getY() + 24, 200, 13);
    // One click, then time for it to land: a second click while the first is on its way lands beside the
    // opened panel, which closes it again. A catalog refresh that lands meanwhile rebuilds the stage, and
    // the panel with it: a person would open it once more.
    const auto notesLine = juce::String ("[Stage] RELEASE NOTES drosk");
    bool notesDrawn = false;

    for (int attempt = 0; attempt < 4 && ! notesDrawn; ++attempt)
    {
        const auto opened = countLines (notesLine);

        if (! click (hub, notesButton) || ! waitFor ([&] { return countLines (notesLine) > opened; }, 8000))
            continue;

        image = waitUntilDrawn (
            hub, [&] (const juce::Image& shot) { return countNear (shot, heading, accent, 30) > 20; }, 8000);
        notesDrawn = countNear (image, heading, accent, 30) > 20;
    }

    ASSERT_TRUE (logContains (notesLine)) << log();
    EXPECT_GT (countNear (image, heading, accent, 30), 20) << "no release notes panel drawn";
    saveScreenshot (image, "hub-release-notes");

    // ALL PRODUCTS: every plugin of the catalog; the second one is picked on the rail.
    ASSERT_TRUE (openPage (hub, size, hub::Nav::store, "ALL PRODUCTS")) << log();
    ASSERT_TRUE (
        waitFor ([&] { return logContains ("[Stage] store face: " + droskName + " / UPDATE AVAILABLE"); }))
        << log();

    const auto second = plugins[1];
    ASSERT_EQ (second->id, "koppa") << "the catalog's second plugin changed; the colours below are KOPPA's";
    const auto secondOwned = hub::isFreeProduct (*second) || second->owned;
    const auto storeFace = "[Stage] store face: " + hub::stageDisplayName (*second) +
                           " / READY TO INSTALL / " + (secondOwned ? "INSTALL" : "BUY");
    ASSERT_TRUE (waitFor (
        [&]
        {
            if (! logContains (storeFace))
                click (hub, places.firstGroupRow (1));

            return logContains (storeFace);
        }))
        << log();
    image = waitUntilDrawn (hub,
                            [&] (const juce::Image& shot)
                            {
                                const auto line = underlineOf (size, hub::Nav::store);
                                return countNear (shot, line, accent, 30) > line.getWidth() &&
                                       countNear (shot, places.railMarker (1), koppaColour, 40) > 40;
                            });
    // The mark moved to the picked row, in that product's colour (KOPPA's teal).
    EXPECT_GT (countNear (image, places.railMarker (1), koppaColour, 40), 40)
        << "the picked row is not marked";
    EXPECT_EQ (countNear (image, places.railMarker (0), droskColour, 40), 0) << "DROSK still looks picked";
    saveScreenshot (image, "hub-store");

    // Back to MY PRODUCTS: a new stage, on the first owned product again.
    const auto libraryFaces = countLines (libraryFace);
    ASSERT_TRUE (openPage (hub, size, hub::Nav::library, "MY PRODUCTS")) << log();
    ASSERT_TRUE (waitFor ([&] { return countLines (libraryFace) > libraryFaces; })) << log();

    EXPECT_EQ (closeAndWaitForExit (hub), 0) << log();
}

TEST_F (SignInWindow, TypingReachesTheFieldWithoutAClickWhenTheCardShowsAndAfterEachError)
{
    // A desktop's window manager gives a new window the keyboard, as a person's does.
    HubProcess windowManager;

    if (! juce::File ("/usr/bin/openbox").existsAsFile() || ! windowManager.start ({"/usr/bin/openbox"}))
        GTEST_SKIP() << "openbox is needed (scripts/setup installs it)";

    ASSERT_TRUE (waitFor ([&] { return x11.windowManagerRuns(); }));
    HubProcess hub;
    ASSERT_TRUE (launch (hub)) << log();
    auto card = cardLayout (hub, hub::SignInStage::email, 0);
    waitUntilDrawn (hub,
                    [&] (const juce::Image& shot) {
                        return near (shot.getPixelAt (card.sendButton.getX() + 4, card.sendButton.getY() + 4),
                                     white, 6);
                    });

    // No click anywhere: the card shows with its e-mail field ready for keys.
    ASSERT_TRUE (driver.type ("not an address"));
    ASSERT_TRUE (driver.key ("Return"));
    card = cardLayout (hub, hub::SignInStage::email,
                       SignInCardLayout::errorLinesFor (hub::SignInText::invalidEmail));
    const auto refused = waitUntilDrawn (hub, [&] (const juce::Image& shot)
                                         { return countNear (shot, card.errorLine, amber) > 40; });
    EXPECT_GT (countNear (refused, card.errorLine, amber), 40)
        << "the typed address never reached the field\n"
        << log();
    saveScreenshot (refused, "typed-without-a-click");

    // After the error the field still takes the keys.
    ASSERT_TRUE (driver.key ("ctrl+a"));
    ASSERT_TRUE (driver.type (email));
    ASSERT_TRUE (driver.key ("Return"));
    EXPECT_TRUE (waitFor ([&] { return service.lastLoginCode (email).isNotEmpty(); })) << log();

    // The code stage takes a wrong code and, after its error, the right one, all from the keyboard.
    const auto code = service.lastLoginCode (email);
    card = cardLayout (hub, hub::SignInStage::code, 0);
    const auto firstDash =
        juce::Rectangle<int> (card.codeField.getX() + 14, card.codeField.getCentreY() - 1, 15, 2);
    waitUntilDrawn (hub, [&] (const juce::Image& shot)
                    { return countNear (shot, firstDash, textMuted, 10) >= 25; });
    ASSERT_TRUE (driver.type (code == "000000" ? "111111" : "000000"));
    ASSERT_TRUE (driver.key ("Return"));
    card = cardLayout (hub, hub::SignInStage::code,
                       SignInCardLayout::errorLinesFor (hub::SignInText::incorrectCode));
    const auto wrongCode = waitUntilDrawn (hub, [&] (const juce::Image& shot)
                                           { return countNear (shot, card.errorLine, amber) > 80; });
    EXPECT_GT (countNear (wrongCode, card.errorLine, amber), 80) << "the typed code never reached the field";
    ASSERT_TRUE (driver.key ("ctrl+a"));
    ASSERT_TRUE (driver.type (code));
    ASSERT_TRUE (driver.key ("Return"));
    EXPECT_TRUE (waitFor ([&] { return logContains ("[Session] token stored at"); })) << log();
    EXPECT_EQ (closeAndWaitForExit (hub), 0) << log();
}
