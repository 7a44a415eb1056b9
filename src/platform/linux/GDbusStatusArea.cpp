/*
 * Implements StatusArea on Linux. It exports a StatusNotifierItem with a two-entry dbusmenu over a
 * private session-bus connection, sends desktop notifications, and offers X11 helpers for docking
 * an icon window in an XEmbed system tray. The connection's callbacks are bound to a private
 * GMainContext that a juce::Timer pumps on the message thread, so every D-Bus handler runs there.
 * Anything a handler hands to the hub goes through post(), which defers it with callAsync and
 * drops it once the destructor clears the shared alive flag. The X11 display is opened lazily by
 * the XEmbed methods and is independent of the bus.
 */
#include "platform/StatusArea.h"
#include "platform/linux/SessionBus.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

namespace hub::platform
{
namespace
{
// Serves as the watcher's bus name, as its interface name in RegisterStatusNotifierItem, and as
// the arg0 filter for NameOwnerChanged.
constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* watcherPath = "/StatusNotifierWatcher";
constexpr const char* itemPath = "/StatusNotifierItem";
constexpr const char* menuPath = "/MenuBar";
// Each synchronous call on the connection waits at most this long before failing with a time-out.
constexpr int callTimeoutMs = 1500;
// A desktop's request waits for the next pump before it is dispatched: at 40 ms that is about 25
// pumps a second.
constexpr int pumpIntervalMs = 40;

// Only called once a bus connection exists, which needs GIO loaded.
const sessionbus::GLibFunctions& gio()
{
    return *sessionbus::glib();
}

// The item (org.kde.StatusNotifierItem) and its menu (com.canonical.dbusmenu), as desktops read them.
constexpr const char* interfaceXml = R"(<node>
 <interface name='org.kde.StatusNotifierItem'>
  <property name='Category' type='s' access='read'/>
  <property name='Id' type='s' access='read'/>
  <property name='Title' type='s' access='read'/>
  <property name='Status' type='s' access='read'/>
  <property name='WindowId' type='i' access='read'/>
  <property name='IconName' type='s' access='read'/>
  <property name='IconPixmap' type='a(iiay)' access='read'/>
  <property name='ToolTip' type='(sa(iiay)ss)' access='read'/>
  <property name='ItemIsMenu' type='b' access='read'/>
  <property name='Menu' type='o' access='read'/>
  <method name='Activate'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>
  <method name='SecondaryActivate'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>
  <method name='ContextMenu'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>
  <method name='Scroll'><arg name='delta' type='i' direction='in'/><arg name='orientation' type='s' direction='in'/></method>
  <signal name='NewIcon'/>
  <signal name='NewStatus'><arg name='status' type='s'/></signal>
 </interface>
 <interface name='com.canonical.dbusmenu'>
  <property name='Version' type='u' access='read'/>
  <property name='TextDirection' type='s' access='read'/>
  <property name='Status' type='s' access='read'/>
  <property name='IconThemePath' type='as' access='read'/>
  <method name='GetLayout'>
   <arg type='i' name='parentId' direction='in'/><arg type='i' name='recursionDepth' direction='in'/>
   <arg type='as' name='propertyNames' direction='in'/>
   <arg type='u' name='revision' direction='out'/><arg type='(ia{sv}av)' name='layout' direction='out'/>
  </method>
  <method name='GetGroupProperties'>
   <arg type='ai' name='ids' direction='in'/><arg type='as' name='propertyNames' direction='in'/>
   <arg type='a(ia{sv})' name='properties' direction='out'/>
  </method>
  <method name='GetProperty'>
   <arg type='i' name='id' direction='in'/><arg type='s' name='name' direction='in'/>
   <arg type='v' name='value' direction='out'/>
  </method>
  <method name='Event'>
   <arg type='i' name='id' direction='in'/><arg type='s' name='eventId' direction='in'/>
   <arg type='v' name='data' direction='in'/><arg type='u' name='timestamp' direction='in'/>
  </method>
  <method name='EventGroup'>
   <arg type='a(isvu)' name='events' direction='in'/><arg type='ai' name='idErrors' direction='out'/>
  </method>
  <method name='AboutToShow'><arg type='i' name='id' direction='in'/><arg type='b' name='needUpdate' direction='out'/></method>
  <method name='AboutToShowGroup'>
   <arg type='ai' name='ids' direction='in'/><arg type='ai' name='updatesNeeded' direction='out'/>
   <arg type='ai' name='idErrors' direction='out'/>
  </method>
  <signal name='LayoutUpdated'><arg type='u' name='revision'/><arg type='i' name='parent'/></signal>
 </interface>
</node>)";

// Only the two command ids have a label. nullptr marks any other id, including the root 0, which
// menuProperties then treats as a container.
const char* menuLabel (int id)
{
    if (id == StatusArea::openCommand)
        return "OPEN";
    if (id == StatusArea::quitCommand)
        return "QUIT";
    return nullptr;
}

// Labelled entries get label, enabled and visible. Any other id gets children-display=submenu. The
// result is floating, so callers either embed it with '@' or release it themselves.
GVariant* menuProperties (int id)
{
    GVariantBuilder properties;
    gio().g_variant_builder_init (&properties, sessionbus::variantType ("a{sv}"));

    if (const auto* label = menuLabel (id))
    {
        gio().g_variant_builder_add (&properties, "{sv}", "label", gio().g_variant_new_string (label));
        gio().g_variant_builder_add (&properties, "{sv}", "enabled", gio().g_variant_new_boolean (TRUE));
        gio().g_variant_builder_add (&properties, "{sv}", "visible", gio().g_variant_new_boolean (TRUE));
    }
    else
    {
        gio().g_variant_builder_add (&properties, "{sv}", "children-display",
                                     gio().g_variant_new_string ("submenu"));
    }

    return gio().g_variant_builder_end (&properties);
}

// Only root 0 with withChildren gets children, each wrapped as 'v' and built without children of
// its own. Examples: (0, true) gives the root with OPEN and QUIT; (0, false) gives the root alone;
// (openCommand, true) gives that entry with an empty child list.
GVariant* menuNode (int id, bool withChildren)
{
    GVariantBuilder children;
    gio().g_variant_builder_init (&children, sessionbus::variantType ("av"));

    if (id == 0 && withChildren)
        for (const int child : {StatusArea::openCommand, StatusArea::quitCommand})
            gio().g_variant_builder_add (&children, "v", menuNode (child, false));

    return gio().g_variant_new ("(i@a{sv}@av)", id, menuProperties (id),
                                gio().g_variant_builder_end (&children));
}

// The root and the two commands are the whole menu; methodCall answers any other id with an error
// or leaves it out.
bool isKnownMenuId (int id)
{
    return id == 0 || menuLabel (id) != nullptr;
}

// Inherits juce::Timer privately, so only this class can start or stop the pump of its
// GMainContext.
class GDbusStatusArea final : public StatusArea, private juce::Timer
{
public:
    // Connects at once. Without a bus, connection stays null, every D-Bus method reports failure
    // or muted, and the X11 methods still work.
    explicit GDbusStatusArea (StatusIconPixels pixels)
        : icon (std::move (pixels))
    {
        connect();
    }

    ~GDbusStatusArea() override
    {
        // Stopping the pump first means no callback runs during teardown. Clearing alive turns
        // every already-queued post into a no-op, since those lambdas keep only the shared flag
        // and a raw pointer.
        stopTimer();
        *alive = false;

        if (connection != nullptr)
        {
            // Unregistering before the close stops further method calls from reaching this object.
            for (const auto id : registrations)
                gio().g_dbus_connection_unregister_object (connection, id);

            if (watcherSubscription != 0)
                gio().g_dbus_connection_signal_unsubscribe (connection, watcherSubscription);

            // Replies already handed to the connection (QUIT's own) still go out.
            gio().g_dbus_connection_flush_sync (connection, nullptr, nullptr);
            gio().g_dbus_connection_close_sync (connection, nullptr, nullptr);
            gio().g_object_unref (connection);
        }

        if (nodeInfo != nullptr)
            gio().g_dbus_node_info_unref (nodeInfo);

        if (context != nullptr)
        {
            // Let the closing connection's pending callbacks run out in our context before it goes.
            while (gio().g_main_context_iteration (context, FALSE))
            {
            }

            gio().g_main_context_unref (context);
        }

        // display is non-null only if openDisplay succeeded.
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // Asks the bus daemon whether any process owns the watcher name; a failure or time-out counts
    // as absent.
    bool statusWatcherPresent() override
    {
        if (connection == nullptr)
            return false;

        auto* reply = callBus ("NameHasOwner", gio().g_variant_new ("(s)", watcherName),
                               sessionbus::variantType ("(b)"));

        if (reply == nullptr)
            return false;

        gboolean present = FALSE;
        gio().g_variant_get (reply, "(b)", &present);
        gio().g_variant_unref (reply);
        return present != FALSE;
    }

    // Exports on the first call only and then names the item to the watcher. NO_AUTO_START keeps
    // the bus from launching a watcher for this call. The empty reply is dropped, since only
    // success matters.
    bool registerStatusItem() override
    {
        if (connection == nullptr || ! exportItem())
            return false;

        GError* error = nullptr;
        auto* reply = gio().g_dbus_connection_call_sync (
            connection, watcherName, watcherPath, watcherName, "RegisterStatusNotifierItem",
            gio().g_variant_new ("(s)", busName.toRawUTF8()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
            callTimeoutMs, nullptr, &error);

        if (reply == nullptr)
        {
            gio().g_clear_error (&error);
            return false;
        }

        gio().g_variant_unref (reply);
        return true;
    }

    // Returns 0 when no display could be opened or no client owns the tray selection for the
    // screen.
    unsigned long xembedTrayOwner() override
    {
        if (! openDisplay())
            return 0;

        return (unsigned long) XGetSelectionOwner (display, trayAtom);
    }

    bool requestXEmbedDock (unsigned long tray, unsigned long iconWindow, int size) override
    {
        XWindowAttributes attributes;

        // The toolkit creates the window on its own connection: until that request has reached the
        // server the window is unknown here, and the caller asks again.
        if (! openDisplay() || tray == 0 || iconWindow == 0 ||
            XGetWindowAttributes (display, (Window) iconWindow, &attributes) == 0)
            return false;

        // _XEMBED_INFO and the size hints must be on the window before the dock request, so that
        // the tray finds them when it takes the window.
        announceXEmbedClient ((Window) iconWindow, size);

        // A system-tray dock request: a 32-bit client message to the tray window, holding the
        // time, the dock opcode and the icon window.
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = (Window) tray;
        request.xclient.message_type = XInternAtom (display, "_NET_SYSTEM_TRAY_OPCODE", False);
        request.xclient.format = 32;
        request.xclient.data.l[0] = CurrentTime;
        request.xclient.data.l[1] = 0; // SYSTEM_TRAY_REQUEST_DOCK
        request.xclient.data.l[2] = (long) iconWindow;
        // With NoEventMask, the X server delivers the event only to the client that created the
        // tray window.
        XSendEvent (display, (Window) tray, False, NoEventMask, &request);
        // XSync pushes the request to the server before returning, instead of leaving it in Xlib's
        // output buffer.
        XSync (display, False);
        return true;
    }

    // Rewrites the hints only when the window no longer asks for size as its minimum. Example:
    // with a 22x22 minimum, size 22 returns at once, while size 24 rewrites both hints.
    void keepXEmbedSize (unsigned long iconWindow, int size) override
    {
        XWindowAttributes attributes;

        if (! openDisplay() || iconWindow == 0 ||
            XGetWindowAttributes (display, (Window) iconWindow, &attributes) == 0)
            return;

        XSizeHints hints{};
        long supplied = 0;

        if (XGetWMNormalHints (display, (Window) iconWindow, &hints, &supplied) != 0 &&
            (hints.flags & PMinSize) != 0 && hints.min_width == size && hints.min_height == size)
            return;

        writeSizeHints ((Window) iconWindow, size);
        XSync (display, False);
    }

    // Returns a default-constructed placement when there is no display or the server does not know
    // the window.
    XEmbedPlacement xembedPlacement (unsigned long iconWindow) override
    {
        XWindowAttributes attributes;

        if (! openDisplay() || iconWindow == 0 ||
            XGetWindowAttributes (display, (Window) iconWindow, &attributes) == 0)
            return {};

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int childCount = 0;

        // XQueryTree is used only for the parent; its child list is unused but must still be
        // freed.
        if (XQueryTree (display, (Window) iconWindow, &root, &parent, &children, &childCount) == 0)
            return {};

        if (children != nullptr)
            XFree (children);

        XEmbedPlacement placement;
        // A window manager marks the windows it frames with WM_STATE; a tray never does.
        placement.embedded = parent != root && ! hasProperty ((Window) iconWindow, "WM_STATE");
        // A window that is embedded but not viewable has been docked without being mapped.
        placement.viewable = attributes.map_state == IsViewable;
        placement.width = attributes.width;
        placement.height = attributes.height;
        return placement;
    }

    // Builds the log text for item events; "id=1" matches the "-1" suffix of the item's bus name.
    juce::String itemLogLine (ItemEvent event) override
    {
        switch (event)
        {
            case ItemEvent::added:
                return "[Tray] icon added via StatusNotifierItem id=1 icon=" +
                       juce::String (icon.argb.empty() ? "system fallback" : "resource");
            case ItemEvent::refused:
                return "[Tray] StatusNotifierItem REFUSED by the watcher";
            case ItemEvent::noIcon:
                return "[Tray] no icon - X keeps its old meaning (quit)";
        }

        // Reached only for an event value outside the three handled cases.
        return {};
    }

    // Sends one Notify call as a new notice, since the replaces-id is 0. An expire time of -1
    // leaves the duration to the server, and the "(u)" reply type makes GIO reject any reply of
    // another shape.
    NoticeResult showNotice (const juce::String& title, const juce::String& text) override
    {
        if (connection == nullptr)
            return NoticeResult::muted;

        GVariantBuilder hints;
        gio().g_variant_builder_init (&hints, sessionbus::variantType ("a{sv}"));
        gio().g_variant_builder_add (&hints, "{sv}", "desktop-entry",
                                     gio().g_variant_new_string ("ombrix-hub"));

        GError* error = nullptr;
        auto* reply = gio().g_dbus_connection_call_sync (
            connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
            "org.freedesktop.Notifications", "Notify",
            gio().g_variant_new ("(susssasa{sv}i)", "Ombrix Hub", 0u, "ombrix-hub", title.toRawUTF8(),
                                 text.toRawUTF8(), nullptr, &hints, -1),
            sessionbus::variantType ("(u)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, &error);

        if (reply != nullptr)
        {
            gio().g_variant_unref (reply);
            return NoticeResult::shown;
        }

        // No notification service (or none answering) means notices are off on this desktop.
        const bool absent =
            gio().g_error_matches (error, gio().g_dbus_error_quark(), G_DBUS_ERROR_SERVICE_UNKNOWN) ||
            gio().g_error_matches (error, gio().g_dbus_error_quark(), G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
            gio().g_error_matches (error, gio().g_dbus_error_quark(), G_DBUS_ERROR_NO_REPLY) ||
            gio().g_error_matches (error, gio().g_dbus_error_quark(), G_DBUS_ERROR_TIMED_OUT) ||
            gio().g_error_matches (error, gio().g_io_error_quark(), G_IO_ERROR_TIMED_OUT);
        // Any other error, such as a service that rejects the call, gives refused. A time-out
        // gives muted.
        gio().g_clear_error (&error);
        return absent ? NoticeResult::muted : NoticeResult::refused;
    }

private:
    // Making the private context thread-default while the connection is created and the signal
    // subscribed binds their callbacks to it. timerCallback later dispatches them from that
    // context.
    void connect()
    {
        const auto address = sessionbus::address();

        // GIO is loaded only now, for a bus that is there.
        if (address.isEmpty() || sessionbus::glib() == nullptr)
            return;

        context = gio().g_main_context_new();
        // The push must be matched by the pop below on every path; no early return lies between
        // them.
        gio().g_main_context_push_thread_default (context);

        GError* error = nullptr;
        connection = gio().g_dbus_connection_new_for_address_sync (
            address.toRawUTF8(),
            (GDBusConnectionFlags) (G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        gio().g_clear_error (&error);

        if (connection != nullptr)
        {
            // Keeps a closed bus from ending the process.
            gio().g_dbus_connection_set_exit_on_close (connection, FALSE);
            // The arg0 filter means only ownership changes of the watcher name reach ownerChanged.
            watcherSubscription = gio().g_dbus_connection_signal_subscribe (
                connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                "/org/freedesktop/DBus", watcherName, G_DBUS_SIGNAL_FLAGS_NONE,
                &GDbusStatusArea::ownerChanged, this, nullptr);
        }

        gio().g_main_context_pop_thread_default (context);

        if (connection != nullptr)
            startTimer (pumpIntervalMs);
    }

    /** Takes the item's well-known name and publishes its two objects; once per run. */
    bool exportItem()
    {
        // exported becomes true only after both objects were registered, so a failed export is
        // retried on the next call.
        if (exported)
            return true;

        GError* error = nullptr;
        // nodeInfo is kept across retries, so the XML is parsed at most once after it succeeds.
        nodeInfo = nodeInfo != nullptr ? nodeInfo : gio().g_dbus_node_info_new_for_xml (interfaceXml, &error);
        gio().g_clear_error (&error);

        if (nodeInfo == nullptr)
            return false;

        // Example: with pid 4242 the name is org.kde.StatusNotifierItem-4242-1.
        busName = "org.kde.StatusNotifierItem-" + juce::String ((int) ::getpid()) + "-1";
        auto* reply =
            callBus ("RequestName", gio().g_variant_new ("(su)", busName.toRawUTF8(), 4u /* no queue */),
                     sessionbus::variantType ("(u)"));

        if (reply == nullptr)
            return false;

        guint32 outcome = 0;
        gio().g_variant_get (reply, "(u)", &outcome);
        gio().g_variant_unref (reply);

        // On any other outcome, such as an existing owner, nothing is registered and
        // registerStatusItem returns false.
        if (outcome != 1 && outcome != 4) // primary owner, or already the owner
            return false;

        // The table is static because GIO keeps the pointer for as long as the objects stay
        // registered. It has no set-property handler, since every property is read-only.
        static const GDBusInterfaceVTable vtable{
            &GDbusStatusArea::methodCall, &GDbusStatusArea::getProperty, nullptr, {}};

        // Registering while the private context is thread-default makes incoming method calls
        // dispatch from the context the timer pumps.
        gio().g_main_context_push_thread_default (context);

        // The interface for each path is chosen by comparing the path with itemPath.
        for (const auto* path : {itemPath, menuPath})
        {
            auto* interface = gio().g_dbus_node_info_lookup_interface (
                nodeInfo,
                juce::String (path) == itemPath ? "org.kde.StatusNotifierItem" : "com.canonical.dbusmenu");
            const auto id = gio().g_dbus_connection_register_object (connection, path, interface, &vtable,
                                                                     this, nullptr, &error);
            gio().g_clear_error (&error);

            if (id != 0)
                registrations.push_back (id);
        }

        gio().g_main_context_pop_thread_default (context);

        exported = registrations.size() == 2;
        return exported;
    }

    // Queries the bus daemon itself, consuming the floating arguments. It returns null on any
    // error, time-out or reply-type mismatch, and throws the error text away.
    GVariant* callBus (const char* method, GVariant* arguments, const GVariantType* replyType)
    {
        GError* error = nullptr;
        auto* reply = gio().g_dbus_connection_call_sync (
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
            arguments, replyType, G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, &error);
        gio().g_clear_error (&error);
        return reply;
    }

    void timerCallback() override
    {
        // Runs at most 64 non-blocking dispatches per tick, so a flood of messages cannot hold the
        // message thread. The loop stops early once nothing is pending.
        for (int round = 0; round < 64 && gio().g_main_context_iteration (context, FALSE); ++round)
        {
        }
    }

    /** Hands a desktop request to the hub after the reply has gone out. */
    void post (std::function<void()> action)
    {
        // The lambda owns a copy of the shared flag, which outlives this object. The action then
        // runs on the message thread only while the flag is still true.
        juce::MessageManager::callAsync (
            [flag = alive, action = std::move (action)]
            {
                if (*flag)
                    action();
            });
    }

    // "&s" borrows the three strings from parameters without copying them. An empty new owner
    // means the watcher left. Example: (watcherName, ":1.5", "") gives present false.
    static void ownerChanged (GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                              GVariant* parameters, gpointer self)
    {
        const gchar* name = nullptr;
        const gchar* oldOwner = nullptr;
        const gchar* newOwner = nullptr;
        gio().g_variant_get (parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
        const bool present = newOwner != nullptr && *newOwner != 0;
        auto* area = static_cast<GDbusStatusArea*> (self);
        area->post (
            [area, present]
            {
                if (area->onStatusWatcherChanged)
                    area->onStatusWatcherChanged (present);
            });
    }

    // Dispatches on the interface first, then on the method name. Each item method gets an empty
    // reply at once, and only Activate acts on the hub.
    static void methodCall (GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName,
                            const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                            gpointer self)
    {
        auto* area = static_cast<GDbusStatusArea*> (self);
        const juce::String name (method);

        if (juce::String (interfaceName) == "org.kde.StatusNotifierItem")
        {
            // Replying before posting keeps the desktop from waiting on the hub.
            gio().g_dbus_method_invocation_return_value (invocation, nullptr);

            if (name == "Activate")
                area->post (
                    [area]
                    {
                        if (area->onActivate)
                            area->onActivate();
                    });
            return;
        }

        if (name == "GetLayout")
        {
            gint32 parent = 0, depth = 0;
            // The property-name list is skipped, so every property of each node is always sent.
            gio().g_variant_get (parameters, "(ii@as)", &parent, &depth, nullptr);

            if (! isKnownMenuId (parent))
                return gio().g_dbus_method_invocation_return_dbus_error (
                    invocation, "com.canonical.dbusmenu.Error", "no such menu entry");

            // The revision is a constant 1. A depth of 0 leaves out the children; any other depth,
            // including -1, includes them.
            gio().g_dbus_method_invocation_return_value (
                invocation, gio().g_variant_new ("(u@(ia{sv}av))", 1u, menuNode (parent, depth != 0)));
            return;
        }

        if (name == "GetGroupProperties")
        {
            // Ids outside the menu are left out without an error, and an empty id list returns all
            // three entries. Example: [openCommand, 99] returns only openCommand.
            GVariantIter* ids = nullptr;
            gio().g_variant_get (parameters, "(ai@as)", &ids, nullptr);
            GVariantBuilder result;
            gio().g_variant_builder_init (&result, sessionbus::variantType ("a(ia{sv})"));
            gint32 id = 0;
            bool any = false;

            while (gio().g_variant_iter_next (ids, "i", &id))
            {
                any = true;
                if (isKnownMenuId (id))
                    gio().g_variant_builder_add (&result, "(i@a{sv})", id, menuProperties (id));
            }

            // The iterator from "ai" is heap-allocated and must be freed here.
            gio().g_variant_iter_free (ids);

            if (! any)
                for (const int all : {0, openCommand, quitCommand})
                    gio().g_variant_builder_add (&result, "(i@a{sv})", all, menuProperties (all));

            gio().g_dbus_method_invocation_return_value (invocation,
                                                         gio().g_variant_new ("(a(ia{sv}))", &result));
            return;
        }

        if (name == "GetProperty")
        {
            gint32 id = 0;
            const gchar* property = nullptr;
            // Looks the name up in the entry's own dictionary. Example: root with "label" fails,
            // because the root carries only children-display.
            gio().g_variant_get (parameters, "(i&s)", &id, &property);
            auto* all = menuProperties (id);
            // The lookup returns a new reference; "(v)" below takes it into the reply.
            auto* value = gio().g_variant_lookup_value (all, property, nullptr);
            gio().g_variant_unref (all);

            if (value == nullptr)
                return gio().g_dbus_method_invocation_return_dbus_error (
                    invocation, "com.canonical.dbusmenu.Error", "no such property");

            gio().g_dbus_method_invocation_return_value (invocation, gio().g_variant_new ("(v)", value));
            return;
        }

        if (name == "Event")
        {
            gint32 id = 0;
            const gchar* eventId = nullptr;
            gio().g_variant_get (parameters, "(i&s@vu)", &id, &eventId, nullptr, nullptr);
            // Only "clicked" on a labelled entry reaches the hub; other events, such as hover, are
            // acknowledged and dropped.
            const bool clicked = juce::String (eventId) == "clicked" && menuLabel (id) != nullptr;
            gio().g_dbus_method_invocation_return_value (invocation, nullptr);

            if (clicked)
                area->post (
                    [area, id]
                    {
                        if (area->onMenuCommand)
                            area->onMenuCommand (id);
                    });
            return;
        }

        if (name == "EventGroup")
        {
            // Reports no id errors and acts on none of the grouped events.
            gio().g_dbus_method_invocation_return_value (
                invocation, gio().g_variant_new ("(@ai)", gio().g_variant_new ("ai", nullptr)));
            return;
        }

        if (name == "AboutToShow")
        {
            // Answers FALSE for any entry; the handler never sends LayoutUpdated.
            gio().g_dbus_method_invocation_return_value (invocation, gio().g_variant_new ("(b)", FALSE));
            return;
        }

        if (name == "AboutToShowGroup")
        {
            gio().g_dbus_method_invocation_return_value (
                invocation, gio().g_variant_new ("(@ai@ai)", gio().g_variant_new ("ai", nullptr),
                                                 gio().g_variant_new ("ai", nullptr)));
            return;
        }

        // Covers any method, on the menu interface or otherwise, that none of the branches above
        // matched.
        gio().g_dbus_method_invocation_return_dbus_error (
            invocation, "org.freedesktop.DBus.Error.UnknownMethod", "unknown method");
    }

    // Serves both registered interfaces. Every value is built fresh on each call as a floating
    // variant, which GIO takes over.
    static GVariant* getProperty (GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                  const gchar* propertyName, GError** error, gpointer self)
    {
        auto* area = static_cast<GDbusStatusArea*> (self);
        const juce::String name (propertyName);

        if (name == "Category")
            return gio().g_variant_new_string ("ApplicationStatus");
        if (name == "Id")
            return gio().g_variant_new_string ("ombrix-hub");
        if (name == "Title")
            return gio().g_variant_new_string ("Ombrix Hub");
        if (name == "Status")
            return gio().g_variant_new_string (area->exported ? "Active" : "normal");
        if (name == "WindowId")
            return gio().g_variant_new_int32 (0);
        if (name == "IconName")
            return gio().g_variant_new_string ("ombrix-hub");
        if (name == "IconPixmap")
            return area->pixmaps();
        if (name == "ToolTip")
            return gio().g_variant_new ("(s@a(iiay)ss)", "", area->pixmaps(), "Ombrix Hub", "");
        if (name == "ItemIsMenu")
            return gio().g_variant_new_boolean (FALSE);
        // Points desktops at the object registered under menuPath.
        if (name == "Menu")
            return gio().g_variant_new_object_path (menuPath);
        if (name == "Version")
            return gio().g_variant_new_uint32 (3);
        if (name == "TextDirection")
            return gio().g_variant_new_string ("ltr");
        if (name == "IconThemePath")
            return gio().g_variant_new_strv (nullptr, 0);

        // Any name not matched above is answered with an UnknownProperty error.
        gio().g_set_error (error, gio().g_dbus_error_quark(), G_DBUS_ERROR_UNKNOWN_PROPERTY,
                           "unknown property %s", propertyName);
        return nullptr;
    }

    /** The icon as the item's pixmap list: ARGB32 in network byte order. */
    GVariant* pixmaps() const
    {
        GVariantBuilder list;
        gio().g_variant_builder_init (&list, sessionbus::variantType ("a(iiay)"));

        // The list stays empty unless argb holds exactly width*height pixels. Example: a 22x22
        // icon needs 484 entries.
        if (icon.width > 0 && icon.height > 0 && icon.argb.size() == (size_t) (icon.width * icon.height))
        {
            std::vector<guint8> bytes;
            bytes.reserve (icon.argb.size() * 4);

            for (const auto pixel : icon.argb)
                for (const int shift : {24, 16, 8, 0})
                    bytes.push_back ((guint8) ((pixel >> shift) & 0xff));

            // The fixed array copies the bytes, so the local vector may go at the end of the
            // block.
            gio().g_variant_builder_add (&list, "(ii@ay)", icon.width, icon.height,
                                         gio().g_variant_new_fixed_array (G_VARIANT_TYPE_BYTE, bytes.data(),
                                                                          bytes.size(), sizeof (guint8)));
        }

        return gio().g_variant_builder_end (&list);
    }

    StatusIconPixels icon;
    // Private context that owns every GIO callback of this object; timerCallback pumps it and the
    // destructor drains it.
    GMainContext* context = nullptr;
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* nodeInfo = nullptr;
    // Ids of the registered objects; exported needs both of them.
    std::vector<guint> registrations;
    // 0 means no subscription was made.
    guint watcherSubscription = 0;
    bool exported = false;
    juce::String busName;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    ::Display* display = nullptr;
    // Remembers a failed XOpenDisplay, so later calls do not retry it.
    bool displayFailed = false;
    // Atom of the tray selection for the default screen, set by openDisplay.
    Atom trayAtom = 0;

    bool openDisplay()
    {
        if (display != nullptr)
            return true;

        if (displayFailed)
            return false;

        display = XOpenDisplay (nullptr);

        if (display == nullptr)
        {
            displayFailed = true;
            return false;
        }

        // Example: on screen 0 the selection is _NET_SYSTEM_TRAY_S0.
        const auto selection = "_NET_SYSTEM_TRAY_S" + juce::String (DefaultScreen (display));
        trayAtom = XInternAtom (display, selection.toRawUTF8(), False);
        return true;
    }

    /** Says what the tray needs before it takes the window in. The window announces itself as mapped, so
        the tray maps it once it sits in the tray: mapped earlier, as a top-level window, a window manager
        would frame it and the two would fight over it. A tray sizes the icon's slot from the smallest
        size; without one a GTK tray gives the icon a single pixel. */
    void announceXEmbedClient (Window window, int size)
    {
        const long info[] = {0 /* protocol version */, 1 /* XEMBED_MAPPED */};
        const auto infoAtom = XInternAtom (display, "_XEMBED_INFO", False);
        // Two longs in format 32: the version, then the flags.
        XChangeProperty (display, window, infoAtom, infoAtom, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (info), 2);

        writeSizeHints (window, size);
    }

    // Base and minimum are both set to size, so a tray sizing from either gets the same square.
    void writeSizeHints (Window window, int size)
    {
        XSizeHints hints{};
        hints.flags = PMinSize | PBaseSize;
        hints.min_width = hints.base_width = size;
        hints.min_height = hints.base_height = size;
        XSetWMNormalHints (display, window, &hints);
    }

    bool hasProperty (Window window, const char* name)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        const auto atom = XInternAtom (display, name, False);

        // Reading at most one unit is enough, since only the property's existence is wanted. A
        // failed read counts as absent.
        if (XGetWindowProperty (display, window, atom, 0, 1, False, AnyPropertyType, &type, &format, &count,
                                &remaining, &data) != Success)
            return false;

        if (data != nullptr)
            XFree (data);

        return type != None;
    }
};
} // namespace

// Always returns an object, even when neither the bus nor X11 is available.
std::unique_ptr<StatusArea> createSystemStatusArea (StatusIconPixels icon)
{
    return std::make_unique<GDbusStatusArea> (std::move (icon));
}
} // namespace hub::platform
