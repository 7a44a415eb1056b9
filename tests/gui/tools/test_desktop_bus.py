#!/usr/bin/python3
"""A desktop's side of the session bus, for the GUI tests: a StatusNotifierWatcher and a notification
server that record what the hub tells them, one line per event, in the file given as the first argument.

  test_desktop_bus.py EVENTS [--watcher] [--notifications]
"""
import sys

from gi.repository import Gio, GLib

WATCHER_XML = """<node><interface name='org.kde.StatusNotifierWatcher'>
 <method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>
 <method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>
 <property name='RegisteredStatusNotifierItems' type='as' access='read'/>
 <property name='IsStatusNotifierHostRegistered' type='b' access='read'/>
 <property name='ProtocolVersion' type='i' access='read'/>
</interface></node>"""

NOTIFICATIONS_XML = """<node><interface name='org.freedesktop.Notifications'>
 <method name='Notify'>
  <arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>
  <arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>
  <arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/>
 </method>
 <method name='GetCapabilities'><arg type='as' direction='out'/></method>
 <method name='GetServerInformation'>
  <arg type='s' direction='out'/><arg type='s' direction='out'/><arg type='s' direction='out'/><arg type='s' direction='out'/>
 </method>
 <method name='CloseNotification'><arg type='u' direction='in'/></method>
</interface></node>"""

events_path = sys.argv[1]
items = []
notices = [0]


def record(line):
    with open(events_path, "a", encoding="utf-8") as events:
        events.write(line + "\n")


def read_item(connection, service):
    """Reads the registered item and its menu as a desktop would before drawing it."""
    try:
        props = connection.call_sync(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll",
                                     GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)), None,
                                     Gio.DBusCallFlags.NONE, 3000, None).unpack()[0]
        pixmaps = props.get("IconPixmap", [])
        size = "%dx%d" % (pixmaps[0][0], pixmaps[0][1]) if pixmaps else "none"
        record("item title=%s status=%s menu=%s pixmap=%s" % (props.get("Title"), props.get("Status"),
                                                            props.get("Menu"), size))
        layout = connection.call_sync(service, props.get("Menu"), "com.canonical.dbusmenu", "GetLayout",
                                      GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE, 3000,
                                      None).unpack()
        labels = [child[1].get("label", "") for child in layout[1][2]]
        record("menu " + ",".join("%d:%s" % (child[0], child[1].get("label", "")) for child in layout[1][2]))
    except GLib.Error as error:
        record("item unreadable " + error.message)


def watcher_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "RegisterStatusNotifierItem":
        service = parameters.unpack()[0]
        if not service.startswith("/"):
            items.append(service)
        record("registered " + service)
        invocation.return_value(None)
        GLib.idle_add(lambda: read_item(connection, service) and False)
    else:
        invocation.return_value(None)


def watcher_property(connection, sender, path, interface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", items)
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    return GLib.Variant("i", 0)


def notifications_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "Notify":
        args = parameters.unpack()
        notices[0] += 1
        record("notify app=%s summary=%s body=%s" % (args[0], args[3], args[4]))
        invocation.return_value(GLib.Variant("(u)", (notices[0],)))
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("test", "ombrix", "1", "1.2")))
    else:
        invocation.return_value(None)


def main():
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    owned = []
    if "--watcher" in sys.argv:
        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
        connection.register_object("/StatusNotifierWatcher", info.interfaces[0], watcher_call, watcher_property,
                                   None)
        owned.append("org.kde.StatusNotifierWatcher")
    if "--notifications" in sys.argv:
        info = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML)
        connection.register_object("/org/freedesktop/Notifications", info.interfaces[0], notifications_call,
                                   None, None)
        owned.append("org.freedesktop.Notifications")
    for name in owned:
        reply = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "RequestName", GLib.Variant("(su)", (name, 4)), None,
                                     Gio.DBusCallFlags.NONE, 3000, None).unpack()[0]
        record("owned %s %d" % (name, reply))
    record("ready")
    GLib.MainLoop().run()


main()
