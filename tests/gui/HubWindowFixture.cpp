/*
 * Drives the hub's window for the GUI tests. The constructor points the hub's config and runtime
 * folders into a private temporary home, and SetUp starts the local service and sets the URLs the
 * hub reads. Every step finds the window again by its title and process id, then acts on it.
 * Starting, clicking and typing are retried through waitFor until a condition holds.
 * waitUntilDrawn and pictureOnceDrawn poll captures against a picture check, and a failure saves
 * the last capture and reports the hub's log.
 */
#include "HubWindowFixture.h"

#include <sys/stat.h>

namespace hub::test
{
namespace
{
constexpr int limitMs = 30000;

const juce::Colour textMuted{0xff6e737c};
const juce::Colour white{0xffffffff};
} // namespace

/* The request is repeated every two seconds: JUCE watches the X connection's socket, and an event that Xlib
   has already read into its queue during some other call waits there until the next event arrives. On a
   desktop the window manager and the mouse send one soon; the virtual server sends nothing more. */
std::optional<int> closeAndWaitForExit (HubProcess& process, X11Probe& x11,
                                        const std::function<unsigned long()>& windowOf, int timeoutMs)
{
    // Each round waits up to 2000 ms, so 30000 ms gives 15 close requests; waited counts rounds
    // rather than measured time.
    for (int waited = 0; waited < timeoutMs; waited += 2000)
    {
        if (const auto window = windowOf())
            x11.requestClose (window);

        if (const auto exitCode = process.waitForExit (2000))
            return exitCode;

        // waitForExit gives nothing both on a timeout and on a signal end; isRunning tells these
        // apart, so a hub ended by a signal stops the loop at once.
        if (! process.isRunning())
            return std::nullopt;
    }

    return std::nullopt;
}

HubWindowFixture::HubWindowFixture (const juce::String& screenshotPrefix,
                                    devservice::DevService::Options serviceOptions, bool googleStartAtService)
    : configHome ("XDG_CONFIG_HOME", home.path().getChildFile ("config").getFullPathName().toStdString())
    , runtimeDir ("XDG_RUNTIME_DIR", home.path().getChildFile ("run").getFullPathName().toStdString())
    , service (std::move (serviceOptions))
    , screenshotNamePrefix (screenshotPrefix)
    , pointGoogleAtService (googleStartAtService)
{
    // The hub keeps its single-instance socket here, in a folder only its user may enter.
    home.path().getChildFile ("run").createDirectory();
    ::chmod (home.path().getChildFile ("run").getFullPathName().toRawUTF8(), 0700);
}

void HubWindowFixture::SetUp()
{
    // Without an X server the test stops here, before the service starts.
    ASSERT_TRUE (x11.connected() && driver.connected()) << "the GUI tests need an X server";
    ASSERT_TRUE (service.start());
    // These variables are set only once the service has started, and they are held for the
    // fixture's life.
    apiBase.emplace ("API_BASE_URL", service.baseUrl().toStdString());

    if (pointGoogleAtService)
        googleStart.emplace ("GOOGLE_START_URL", service.googleStartUrl().toStdString());
}

devservice::DevService::Options HubWindowFixture::serviceWithoutLargeFile()
{
    devservice::DevService::Options options;
    options.generateLargeFile = false;
    return options;
}

int HubWindowFixture::countLines (const juce::String& text) const
{
    int count = 0;

    // Counts matching lines, not occurrences: a line that holds the text twice counts once.
    for (const auto& line : juce::StringArray::fromLines (log()))
        count += line.contains (text) ? 1 : 0;

    return count;
}

unsigned long HubWindowFixture::windowOf (HubProcess& process)
{
    // 0 stands for no window, and every caller checks for it.
    return x11.findViewableWindow ("OMBRIX HUB", (long) process.pid()).value_or (0);
}

bool HubWindowFixture::launch (HubProcess& process, const juce::StringArray& extraArguments)
{
    auto arguments = hubCommand();
    arguments.addArray (extraArguments);

    if (! process.start (arguments))
        return false;

    // Settled: the same window seen on eight looks in a row.
    unsigned long seen = 0;
    int sameLooks = 0;
    return waitFor (
        [&]
        {
            const auto window = windowOf (process);
            // Any change of window, or no window, resets the count. The first look always gives 0
            // because seen starts at 0, so nine equal looks in a row are needed: about 360 ms at
            // the 40 ms poll.
            sameLooks = window != 0 && window == seen ? sameLooks + 1 : 0;
            seen = window;
            return sameLooks >= 8;
        });
}

bool HubWindowFixture::click (HubProcess& process, juce::Point<int> point)
{
    return waitFor (
        [&]
        {
            const auto window = windowOf (process);
            // The window is looked up on each try, so a click lost to a replaced window is retried
            // against the new one for up to 30 s.
            return window != 0 && driver.clickAt (window, point);
        });
}

bool HubWindowFixture::clickUntil (HubProcess& process, juce::Point<int> point,
                                   const std::function<bool()>& done, int attempts, int attemptMs)
{
    for (int attempt = 0; attempt < attempts; ++attempt)
        if (click (process, point) && waitFor (done, attemptMs))
            return true;

    return false;
}

bool HubWindowFixture::fillAndPress (HubProcess& process, juce::Rectangle<int> field,
                                     const juce::String& text, juce::Rectangle<int> button,
                                     const std::function<bool()>& done)
{
    // ctrl+a selects what the field holds, so that the typing replaces text left by a failed try;
    // done gets up to 10 s on each of the three tries.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (click (process, field.getCentre()) && driver.key ("ctrl+a") && driver.type (text) &&
            click (process, button.getCentre()) && waitFor (done, 10000))
            return true;

    return false;
}

juce::Rectangle<int> HubWindowFixture::sizeOf (HubProcess& process)
{
    juce::Rectangle<int> size;
    // If the size never becomes non-empty, the empty rectangle is returned after 30 s.
    waitFor ([&] { return ! (size = driver.windowSize (windowOf (process))).isEmpty(); });
    return size;
}

juce::Image HubWindowFixture::waitUntilDrawn (HubProcess& process,
                                              const std::function<bool (const juce::Image&)>& shows,
                                              int timeoutMs)
{
    juce::Image last;

    if (auto drawn = pictureOnceDrawn (
            process,
            [&] (const juce::Image& image)
            {
                // pictureOnceDrawn passes only valid captures, so last holds the final valid
                // picture the check rejected.
                last = image;
                return shows (image);
            },
            timeoutMs))
        return *drawn;

    // This static counter spans all the tests in the process, giving never-drawn-1, never-drawn-2
    // and so on as distinct file names.
    static int neverDrawn = 0;
    const auto name = "never-drawn-" + juce::String (++neverDrawn);

    if (last.isValid())
        saveScreenshot (last, name);

    ADD_FAILURE() << "the window never showed what the test waited for within " << timeoutMs
                  << " ms; last picture: " << screenshotNamePrefix << name << ".png\n"
                  << log();
    return last;
}

std::optional<juce::Image>
HubWindowFixture::pictureOnceDrawn (HubProcess& process,
                                    const std::function<bool (const juce::Image&)>& shows, int timeoutMs)
{
    juce::Image image;

    if (waitFor (
            [&]
            {
                image = capture (process);
                // An invalid capture, such as one taken while there is no window yet, counts as
                // not drawn.
                return image.isValid() && shows (image);
            },
            timeoutMs))
        return image;

    return std::nullopt;
}

void HubWindowFixture::saveScreenshot (const juce::Image& image, const juce::String& name)
{
    // EXPECT rather than ASSERT, so a screenshot that fails to save marks the test failed but lets
    // it go on.
    EXPECT_TRUE (WindowDriver::save (
        image, juce::File (HUB_SCREENSHOT_DIR).getChildFile (screenshotNamePrefix + name + ".png")));
}

std::optional<int> HubWindowFixture::closeAndWaitForExit (HubProcess& process)
{
    // The qualified name picks the free function over this member of the same name.
    return hub::test::closeAndWaitForExit (
        process, x11, [&] { return windowOf (process); }, limitMs);
}

SignInCardLayout HubWindowFixture::cardLayout (HubProcess& process, hub::SignInStage stage, int errorLines)
{
    const auto size = sizeOf (process);
    SignInCardLayout::Inputs inputs;
    inputs.stage = stage;
    // The layout is computed as if the Google button shows.
    inputs.googleShown = true;
    inputs.errorLines = errorLines;
    return SignInCardLayout::compute (size.getWidth(), size.getHeight(), inputs);
}

bool HubWindowFixture::signInWithCode (HubProcess& process, const juce::String& address)
{
    // The e-mail stage is up once its white SEND LOGIN CODE button is drawn.
    auto card = cardLayout (process, hub::SignInStage::email);
    // Only the button's top-left corner pixel is checked, not its words.
    waitUntilDrawn (process,
                    [&] (const juce::Image& shot) {
                        return near (shot.getPixelAt (card.sendButton.getX() + 4, card.sendButton.getY() + 4),
                                     white, 6);
                    });

    // done holds once the service has issued a code for the address, so the request has reached
    // the service.
    if (! fillAndPress (process, card.emailField, address, card.sendButton,
                        [&] { return service.lastLoginCode (address).isNotEmpty(); }))
        return false;

    // The code stage is up once the first of the empty code field's dashes is drawn.
    card = cardLayout (process, hub::SignInStage::code);
    // A 15 by 2 strip, 14 pixels in from the field's left edge and centred vertically; at least 25
    // of its 30 pixels must be muted grey.
    const auto firstDash =
        juce::Rectangle<int> (card.codeField.getX() + 14, card.codeField.getCentreY() - 1, 15, 2);
    waitUntilDrawn (process, [&] (const juce::Image& shot)
                    { return countNear (shot, firstDash, textMuted, 10) >= 25; });
    // Sign-in counts as done only when the hub logs that it stored the session token.
    return fillAndPress (process, card.codeField, service.lastLoginCode (address), card.verifyButton,
                         [&] { return logContains ("[Session] token stored at"); });
}
} // namespace hub::test
