#pragma once

#include "platform/StatusArea.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

/** The hub's icon in the desktop's status area, with OPEN and QUIT, and the close-to-tray rule.

    The status area's own item when its desktop takes it (a StatusNotifierItem when a StatusNotifierWatcher
    runs; the notification-area icon on Windows), else the XEmbed tray icon when a tray manager owns its
    selection, else no icon (the close button keeps quitting). A watcher, shell or tray that appears later
    (a desktop restart) brings the icon back. Message thread only.
*/
class TrayIcon final : private juce::Timer
{
public:
    static constexpr const char* noticeTitle = "OMBRIX HUB";
    static constexpr const char* noticeText =
        "Ombrix Hub is still running in the notification area: double click its icon to open the window, or "
        "right click it and choose QUIT.";

    enum class Kind
    {
        none,
        statusNotifier,
        xembed
    };

    /** Takes the status area to show the icon in (the system's, or a test's stand-in). */
    explicit TrayIcon (std::unique_ptr<hub::platform::StatusArea> area);

    /** The icon in this desktop's own status area. */
    static std::unique_ptr<TrayIcon> createForDesktop();
    ~TrayIcon() override;

    std::function<void()> onOpen;
    std::function<void()> onQuit;

    /** Called when the icon comes or goes, so that the owner switches the close button's meaning. */
    std::function<void (bool added)> onAddedChanged;

    bool isAdded() const { return kind != Kind::none; }

    /** True when a person can see the icon now, so that a hidden window can be found again: the desktop
        took the status item, or an XEmbed tray holds the icon window, maps it and gives it room. */
    bool isIconShown() const;

    Kind currentKind() const { return kind; }

    /** 0 shown, 1 muted, 2 refused. */
    int showFirstCloseNotice();

    /** The close button's work while the icon is there: hides the window, then the one-time notice. */
    void handleClose (juce::Component& window);

private:
    class XEmbedIcon;

    void addIcon (bool afterRestart);
    bool tryStatusNotifier();
    void logItem (hub::platform::StatusArea::ItemEvent event);
    bool tryXEmbed();
    void dropXEmbed();
    void setKind (Kind newKind);
    void openFromIcon (const juce::String& how);
    void menuCommand (int command);
    void timerCallback() override;

    std::unique_ptr<hub::platform::StatusArea> area;
    std::unique_ptr<XEmbedIcon> xembedIcon;
    unsigned long trayOwner = 0;
    Kind kind = Kind::none;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrayIcon)
};
