#include "app/HubLiteWindow.h"

#include "HubBinaryData.h"
#include "app/HubShellComponent.h"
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

std::optional<AppRules::WindowSize> mainDisplayUserArea()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return AppRules::WindowSize{display->userArea.getWidth(), display->userArea.getHeight()};

    return std::nullopt;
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

    // Where the icon is a picture of our own, it is decoded and scaled on a worker while the shell is built.
    std::future<IconPictures> iconPictures;

    if (! hub::platform::programsCarryIconResources())
        iconPictures = std::async (std::launch::async, &HubLiteWindow::drawIconPictures);

    auto shell = std::make_unique<HubShellComponent>();
    const auto size = AppRules::initialWindowSize (mainDisplayUserArea());
    shell->setSize (size.width, size.height);
    setContentOwned (shell.release(), true);

    setResizable (true, false);
    setResizeLimits (AppRules::minimumWindowWidth, AppRules::minimumWindowHeight, 8192, 8192);
    centreWithSize (getWidth(), getHeight());
    addToDesktop();
    setVisible (true);
    repaintWatch = std::make_unique<WindowRepaintWatch> (*this);

    bindWindowIcon (std::move (iconPictures));
}

void HubLiteWindow::setCloseHandler (std::function<void()> handler)
{
    closeHandler = std::move (handler);
}

void HubLiteWindow::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();

    if (isActiveWindow())
        if (auto* shell = getShell())
            shell->windowActivated();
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

// Uses only the embedded picture, so any thread may run it.
HubLiteWindow::IconPictures HubLiteWindow::drawIconPictures()
{
    const auto picture = juce::ImageFileFormat::loadFrom (HubBinaryData::ombrixhubicon_png,
                                                          (size_t) HubBinaryData::ombrixhubicon_pngSize);
    if (! picture.isValid())
        return {};

    return {picture.rescaled (largeIconSize, largeIconSize, juce::Graphics::highResamplingQuality),
            picture.rescaled (smallIconSize, smallIconSize, juce::Graphics::highResamplingQuality)};
}

void HubLiteWindow::bindWindowIcon (std::future<IconPictures> pictures)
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

    const auto [large, small] = pictures.valid() ? pictures.get() : drawIconPictures();

    // X11 windows carry one icon property; the desktop scales it for the title bar and the task list.
    if (large.isValid() || small.isValid())
        peer->setIcon (large.isValid() ? large : small);

    logIconBinding (largeIconSize, large.isValid(), smallIconSize, small.isValid());
}
