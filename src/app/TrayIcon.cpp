#include "app/TrayIcon.h"

#include "HubBinaryData.h"
#include "core/HubConfig.h"
#include "core/HubPrefs.h"
#include "ui/OmbrixColours.h"

namespace
{
constexpr const char* noticePrefKey = "tray_notice_shown";
constexpr int iconSize = 32;
constexpr int trayWatchIntervalMs = 2000;

void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

juce::Image iconImage()
{
    const auto source = juce::ImageFileFormat::loadFrom (HubBinaryData::ombrixhubicon_png,
                                                         (size_t) HubBinaryData::ombrixhubicon_pngSize);
    if (! source.isValid())
        return {};

    return source.rescaled (iconSize, iconSize, juce::Graphics::highResamplingQuality)
        .convertedToFormat (juce::Image::ARGB);
}

juce::String hex (unsigned long value)
{
    return juce::String::toHexString ((juce::int64) value);
}
} // namespace

/** The XEmbed tray's icon: a window of its own, drawn by the toolkit, that the tray manager takes into its
    own window and maps there.

    The toolkit's own tray component maps its window before the tray has taken it in, with no size the tray
    reads: a window manager then frames it as a top-level window, and trays that size the slot from the
    window's hints give it one pixel. So this one stays unmapped until the tray has reparented it, and
    tells the tray its size and that the tray is to map it. */
class TrayIcon::XEmbedIcon final : public juce::Component, private juce::Timer
{
public:
    XEmbedIcon (TrayIcon& ownerToUse, unsigned long trayToUse)
        : owner (ownerToUse)
        , tray (trayToUse)
        , image (iconImage())
    {
        // Opaque, so that the toolkit gives the window the screen's own visual: a tray builds the icon's
        // slot with the icon window's depth, and some (tint2) cannot build one for a 32-bit window.
        setOpaque (true);
        setSize (iconSize, iconSize);
        addToDesktop (0);
        startTimer (dockPollIntervalMs);
    }

    /** True while the tray shows the icon: taken in, mapped, and big enough for a person to see. */
    bool isShownInTray() const
    {
        const auto placement = owner.area->xembedPlacement (windowId());
        return placement.embedded && placement.viewable && placement.width >= smallestVisibleSize &&
               placement.height >= smallestVisibleSize;
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (iconBackground));
        g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
    }

    void mouseDown (const juce::MouseEvent& event) override
    {
        if (! event.mods.isPopupMenu())
            return;

        juce::PopupMenu menu;
        menu.addItem (hub::platform::StatusArea::openCommand, "OPEN");
        menu.addItem (hub::platform::StatusArea::quitCommand, "QUIT");

        juce::Component::SafePointer<XEmbedIcon> safeThis (this);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                            [safeThis] (int command)
                            {
                                if (safeThis != nullptr && command != 0)
                                    safeThis->owner.menuCommand (command);
                            });
    }

    void mouseDoubleClick (const juce::MouseEvent&) override { owner.openFromIcon ("double click"); }

private:
    static constexpr int dockPollIntervalMs = 100;
    // The picture's own square colour, so that its rounded corners read as part of the square.
    static constexpr juce::uint32 iconBackground = OmbrixPalette::backgroundArgb;
    static constexpr int sizeWatchIntervalMs = 1000;
    // A slot smaller than this is not something a person can find or click.
    static constexpr int smallestVisibleSize = 8;

    unsigned long windowId() const { return (unsigned long) (juce::pointer_sized_uint) getWindowHandle(); }

    // The dock request waits for the window to reach the server; the component shows (which lets the
    // toolkit draw it) only once the tray holds the window, so that it is never mapped as a top-level one.
    // From then on the size hints are kept, as the toolkit replaces them when it sizes the window.
    void timerCallback() override
    {
        if (! dockRequested)
        {
            dockRequested = owner.area->requestXEmbedDock (tray, windowId(), iconSize);
            return;
        }

        if (isVisible())
        {
            owner.area->keepXEmbedSize (windowId(), iconSize);
            return;
        }

        const auto placement = owner.area->xembedPlacement (windowId());

        if (! placement.embedded)
            return;

        setVisible (true);
        owner.area->keepXEmbedSize (windowId(), iconSize);
        startTimer (sizeWatchIntervalMs);
        log ("[Tray] XEmbed tray took the icon in, " + juce::String (placement.width) + "x" +
             juce::String (placement.height));
    }

    TrayIcon& owner;
    const unsigned long tray;
    const juce::Image image;
    bool dockRequested = false;
};

std::unique_ptr<TrayIcon> TrayIcon::createForDesktop()
{
    hub::platform::StatusIconPixels pixels;
    const auto image = iconImage();

    if (image.isValid())
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        pixels.width = image.getWidth();
        pixels.height = image.getHeight();

        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                pixels.argb.push_back (data.getPixelColour (x, y).getARGB());
    }

    return std::make_unique<TrayIcon> (hub::platform::createSystemStatusArea (std::move (pixels)));
}

TrayIcon::TrayIcon (std::unique_ptr<hub::platform::StatusArea> areaToUse)
    : area (std::move (areaToUse))
{
    area->onActivate = [this] { openFromIcon ("double click"); };
    area->onMenuCommand = [this] (int command) { menuCommand (command); };
    area->onStatusWatcherChanged = [this] (bool present)
    {
        if (present)
        {
            if (kind == Kind::xembed)
                dropXEmbed();

            const bool added = tryStatusNotifier();
            log (juce::String ("[Tray] shell restarted - icon ") +
                 (added ? "re-added" : "COULD NOT be re-added"));

            if (added)
                setKind (Kind::statusNotifier);
            else
                setKind (tryXEmbed() ? Kind::xembed : Kind::none);
        }
        else if (kind == Kind::statusNotifier)
        {
            log ("[Tray] StatusNotifierWatcher gone - icon lost until the desktop comes back");
            setKind (tryXEmbed() ? Kind::xembed : Kind::none);
        }
    };

    addIcon (false);
    startTimer (trayWatchIntervalMs);
}

TrayIcon::~TrayIcon()
{
    stopTimer();
    xembedIcon = nullptr;
    area = nullptr;
}

void TrayIcon::addIcon (bool afterRestart)
{
    Kind added = Kind::none;

    if (area->statusWatcherPresent())
    {
        if (tryStatusNotifier())
            added = Kind::statusNotifier;
        else
            logItem (hub::platform::StatusArea::ItemEvent::refused);
    }

    if (added == Kind::none && tryXEmbed())
        added = Kind::xembed;

    if (afterRestart)
        log (juce::String ("[Tray] shell restarted - icon ") +
             (added != Kind::none ? "re-added" : "COULD NOT be re-added"));
    else if (added == Kind::none)
        logItem (hub::platform::StatusArea::ItemEvent::noIcon);

    setKind (added);
}

bool TrayIcon::tryStatusNotifier()
{
    if (! area->registerStatusItem())
        return false;

    logItem (hub::platform::StatusArea::ItemEvent::added);
    return true;
}

void TrayIcon::logItem (hub::platform::StatusArea::ItemEvent event)
{
    if (const auto line = area->itemLogLine (event); line.isNotEmpty())
        log (line);
}

bool TrayIcon::tryXEmbed()
{
    trayOwner = area->xembedTrayOwner();

    if (trayOwner == 0)
        return false;

    xembedIcon = std::make_unique<XEmbedIcon> (*this, trayOwner);
    log ("[Tray] icon added via XEmbed tray=0x" + hex (trayOwner) +
         " id=1 icon=" + juce::String (iconImage().isValid() ? "resource" : "system fallback"));
    return true;
}

void TrayIcon::dropXEmbed()
{
    xembedIcon = nullptr;
    trayOwner = 0;
}

void TrayIcon::setKind (Kind newKind)
{
    const bool wasAdded = isAdded();
    kind = newKind;

    if (wasAdded != isAdded() && onAddedChanged)
        onAddedChanged (isAdded());
}

// An XEmbed tray manager that appears, goes or is replaced says so only through its selection, so it is
// watched; a StatusNotifierWatcher announces itself on the bus.
void TrayIcon::timerCallback()
{
    if (kind == Kind::statusNotifier)
        return;

    const auto owner = area->xembedTrayOwner();

    if (owner == trayOwner)
        return;

    if (kind == Kind::xembed)
    {
        dropXEmbed();

        if (owner == 0)
        {
            log ("[Tray] XEmbed tray gone - icon lost until the desktop comes back");
            setKind (Kind::none);
            return;
        }
    }

    const bool added = tryXEmbed();
    log (juce::String ("[Tray] shell restarted - icon ") + (added ? "re-added" : "COULD NOT be re-added"));
    setKind (added ? Kind::xembed : Kind::none);
}

void TrayIcon::openFromIcon (const juce::String& how)
{
    log ("[Tray] " + how);

    if (onOpen)
        onOpen();
}

void TrayIcon::menuCommand (int command)
{
    if (command == hub::platform::StatusArea::openCommand)
    {
        log ("[Tray] menu -> OPEN");

        if (onOpen)
            onOpen();
    }
    else if (command == hub::platform::StatusArea::quitCommand)
    {
        log ("[Tray] menu -> QUIT");

        if (onQuit)
            onQuit();
    }
}

bool TrayIcon::isIconShown() const
{
    switch (kind)
    {
        case Kind::statusNotifier:
            // The desktop's watcher (or the Windows shell) took the item and draws it itself.
            return true;
        case Kind::xembed:
            return xembedIcon != nullptr && xembedIcon->isShownInTray();
        case Kind::none:
            break;
    }

    return false;
}

int TrayIcon::showFirstCloseNotice()
{
    if (! isAdded())
        return 2;

    return (int) area->showNotice (noticeTitle, noticeText);
}

void TrayIcon::handleClose (juce::Component& window)
{
    window.setVisible (false);
    log ("[Tray] close -> window hidden, process stays");

    if (static_cast<bool> (HubPrefs::readPref (noticePrefKey)))
    {
        log ("[Tray] notice already spent - saying nothing");
        return;
    }

    const auto outcome = showFirstCloseNotice();
    const bool written = outcome == 0 && HubPrefs::writePref (noticePrefKey, true);

    const juce::String said = outcome == 0   ? "shown"
                              : outcome == 1 ? "muted by this machine"
                                             : "refused by the shell";
    log ("[Tray] first close notice " + said + (written ? ", flag written to " : ", flag NOT written - ") +
         HubConfig::prefsFile().getFullPathName());
}
