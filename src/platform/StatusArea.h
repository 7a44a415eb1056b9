#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace hub::platform
{
/** What became of a desktop notice. */
enum class NoticeResult
{
    shown = 0,
    muted = 1,  ///< notices are switched off here, or no notification service answers
    refused = 2 ///< the desktop turned the notice down (or there is no icon to speak for)
};

/** The desktop's status area as the hub's icon sees it: the item, an optional XEmbed system tray (drawn
    by the toolkit) when a tray manager owns its selection, and desktop notices.

    On Linux the item is a StatusNotifierItem on the session bus, registered with the StatusNotifierWatcher.
    On Windows it is the notification-area icon of a hidden callback window; the shell plays the watcher's
    part (present while the window exists, "restarted" when Explorer announces a new taskbar), and there is
    no XEmbed tray. Message thread only; handlers are called on the message thread.
*/
class StatusArea
{
public:
    /** Menu commands, as the icon's menu numbers them. */
    static constexpr int openCommand = 1;
    static constexpr int quitCommand = 2;

    virtual ~StatusArea() = default;

    /** What became of the item, for the log line that says so. */
    enum class ItemEvent
    {
        added,   ///< the item was put in place
        refused, ///< the desktop turned the item down
        noIcon   ///< the hub ends up without any icon
    };

    /** True when a StatusNotifierWatcher owns its name on the session bus. */
    virtual bool statusWatcherPresent() = 0;

    /** Publishes the item on the session bus (once) and registers it with the watcher now running; false
        when there is no watcher or it turned the item down. */
    virtual bool registerStatusItem() = 0;

    /** The X window that owns the XEmbed tray selection of the default screen; 0 when none does. */
    virtual unsigned long xembedTrayOwner() = 0;

    /** Where an XEmbed icon window stands now. */
    struct XEmbedPlacement
    {
        bool embedded = false; ///< a tray has reparented it (a window manager's frame does not count)
        bool viewable = false; ///< it and every window around it are mapped
        int width = 0;
        int height = 0;
    };

    /** Asks the tray manager `tray` to dock the unmapped window `iconWindow`, announcing it as an XEmbed
        client that the tray maps, with `size` pixels square as its smallest and natural size. False when
        the window or the tray cannot be reached (yet); then nothing was sent. */
    virtual bool requestXEmbedDock (unsigned long tray, unsigned long iconWindow, int size) = 0;

    /** Puts the icon's size hints back when something else replaced them (the toolkit writes its own
        whenever it moves or sizes the window): trays size the slot from them. */
    virtual void keepXEmbedSize (unsigned long iconWindow, int size) = 0;

    /** How the icon window stands; all false when it cannot be read. */
    virtual XEmbedPlacement xembedPlacement (unsigned long iconWindow) = 0;

    /** Shows a desktop notice through the notification service. */
    virtual NoticeResult showNotice (const juce::String& title, const juce::String& text) = 0;

    /** The log line for what became of the item, in the words of this desktop's mechanism; empty when the
        line would only repeat what was already logged. */
    virtual juce::String itemLogLine (ItemEvent event) = 0;

    /** Called when the item is activated (the desktop's double click or primary click). */
    std::function<void()> onActivate;

    /** Called with openCommand or quitCommand when the user picks an entry of the item's menu. */
    std::function<void (int command)> onMenuCommand;

    /** Called with true when a StatusNotifierWatcher takes its name while the hub runs (a desktop restart,
        a desktop started after the hub), with false when it goes away. */
    std::function<void (bool present)> onStatusWatcherChanged;
};

/** The icon's picture, for the item's pixmap property: ARGB pixels, row by row. */
struct StatusIconPixels
{
    int width = 0;
    int height = 0;
    std::vector<juce::uint32> argb;
};

/** The status area of this desktop (session bus and X display of the environment). */
std::unique_ptr<StatusArea> createSystemStatusArea (StatusIconPixels icon);
} // namespace hub::platform
