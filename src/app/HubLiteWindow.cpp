#include "app/HubLiteWindow.h"

#include "HubBinaryData.h"
#include "account/components/HubShellComponent.h"
#include "core/AppRules.h"
#include "platform/WindowIcon.h"
#include "ui/HubLookAndFeel.h"

namespace
{
// The program's icon resource (IDI_OMBRIX_HUB); where programs carry none, the embedded picture plays its
// part.
constexpr int iconResourceId = 101;
constexpr int largeIconSize = 32;
constexpr int smallIconSize = 16;
constexpr int iconFallbackDelayMs = 1000;

std::optional<AppRules::WindowSize> mainDisplayUserArea()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return AppRules::WindowSize{display->userArea.getWidth(), display->userArea.getHeight()};

    return std::nullopt;
}

juce::Image loadIconPicture()
{
    return juce::ImageFileFormat::loadFrom (HubBinaryData::ombrixhubicon_png,
                                            (size_t) HubBinaryData::ombrixhubicon_pngSize);
}

juce::Image iconOfSize (const juce::Image& picture, int size)
{
    if (! picture.isValid())
        return {};

    return picture.rescaled (size, size, juce::Graphics::highResamplingQuality);
}

juce::String sizeText (int size, bool loaded)
{
    return juce::String (size) + "px" + (loaded ? "" : "(FAILED)");
}

void logIconBinding (int largeSize, bool largeLoaded, int smallSize, bool smallLoaded)
{
    if (! largeLoaded && ! smallLoaded)
        juce::Logger::writeToLog (
            "[Icon] resource IDI_OMBRIX_HUB not in this binary - window keeps the class icon");
    else
        juce::Logger::writeToLog ("[Icon] window icon bound from resource " + juce::String (iconResourceId) +
                                  " big=" + sizeText (largeSize, largeLoaded) +
                                  " small=" + sizeText (smallSize, smallLoaded));
}
} // namespace

HubLiteWindow::HubLiteWindow()
    : juce::DocumentWindow (title, juce::Colour (HubLookAndFeel::backgroundArgb), allButtons, false)
{
    // The window goes onto the desktop once, with its final style: each change of title bar or resizing
    // made while it is there replaces its native window, and an X client that already found the first one
    // (a desktop's task list, a test) is left holding a window that is gone.
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setResizeLimits (AppRules::minimumWindowWidth, AppRules::minimumWindowHeight, 8192, 8192);

    const auto size = AppRules::initialWindowSize (mainDisplayUserArea());
    centreWithSize (size.width, size.height);

    // The native window is asked for first: the display maps it while the shell is being built, and the
    // first frame, painted once the message loop runs, already holds the shell.
    addToDesktop();
    setVisible (true);
    setContentOwned (new HubShellComponent(), false);

    // The icon is no part of the first frame: it is bound once that is painted, or after a moment when the
    // window is not painted (hidden right away).
    juce::Component::SafePointer<HubLiteWindow> safeThis (this);
    juce::Timer::callAfterDelay (iconFallbackDelayMs,
                                 [safeThis]
                                 {
                                     if (safeThis != nullptr)
                                         safeThis->bindWindowIconOnce();
                                 });
}

void HubLiteWindow::paintOverChildren (juce::Graphics&)
{
    if (iconBound)
        return;

    juce::Component::SafePointer<HubLiteWindow> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->bindWindowIconOnce();
        });
}

void HubLiteWindow::bindWindowIconOnce()
{
    if (std::exchange (iconBound, true))
        return;

    bindWindowIcon();
}

void HubLiteWindow::setCloseHandler (std::function<void()> handler)
{
    closeHandler = std::move (handler);
}

void HubLiteWindow::closeButtonPressed()
{
    if (closeHandler)
    {
        closeHandler();
        return;
    }

    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

void HubLiteWindow::bringToFront()
{
    setVisible (true);
    setMinimised (false);
    toFront (true);
}

HubShellComponent* HubLiteWindow::getShell() const
{
    return dynamic_cast<HubShellComponent*> (getContentComponent());
}

void HubLiteWindow::bindWindowIcon()
{
    auto* peer = getPeer();

    if (peer == nullptr)
    {
        juce::Logger::writeToLog ("[Icon] window handle not ready - icon NOT bound");
        return;
    }

    const auto resource = hub::platform::bindResourceIcon (peer->getNativeHandle(), iconResourceId);

    if (resource.supported)
    {
        logIconBinding (resource.largeSize, resource.largeLoaded, resource.smallSize, resource.smallLoaded);
        return;
    }

    const auto picture = loadIconPicture();
    const auto large = iconOfSize (picture, largeIconSize);
    const auto small = iconOfSize (picture, smallIconSize);

    // X11 windows carry one icon property; the desktop scales it for the title bar and the task list.
    if (large.isValid() || small.isValid())
        peer->setIcon (large.isValid() ? large : small);

    logIconBinding (largeIconSize, large.isValid(), smallIconSize, small.isValid());
}
