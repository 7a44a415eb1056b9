/*
 * Reveals a file in the desktop file manager. It opens its own connection to the session bus,
 * turns the path into a file URI and calls ShowItems with that one URI and an empty second string.
 * Each GLib object is held by a unique_ptr with Unref, so every early return releases what was
 * made so far. gio() is reached only after sessionbus::glib() has been checked non-null. The call
 * blocks for up to timeoutMs, and true means only that a reply came back.
 */
#include "platform/linux/FileManagerReveal.h"

#include "platform/linux/SessionBus.h"

#include <memory>

namespace hub::platform
{
namespace
{
// Only called once GIO is known to be loaded.
const sessionbus::GLibFunctions& gio()
{
    return *sessionbus::glib();
}

// Overload resolution picks the matching GLib release call from the pointer type, so one deleter
// serves all three unique_ptrs.
struct Unref
{
    void operator() (GDBusConnection* c) const { gio().g_object_unref (c); }
    void operator() (GVariant* v) const { gio().g_variant_unref (v); }
    void operator() (gchar* text) const { gio().g_free (text); }
};
} // namespace

bool showItemInFileManager (const juce::File& file, int timeoutMs)
{
    if (! file.exists())
        return false;

    const auto address = sessionbus::address();

    // Both checks must pass before any gio() call, because gio() dereferences glib() without
    // testing it.
    if (address.isEmpty() || sessionbus::glib() == nullptr)
        return false;

    GError* error = nullptr;
    // The message-bus flag makes GIO perform the bus handshake on this private connection before
    // it is returned.
    std::unique_ptr<GDBusConnection, Unref> bus (gio().g_dbus_connection_new_for_address_sync (
        address.toRawUTF8(),
        (GDBusConnectionFlags) (G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error));

    if (bus == nullptr)
    {
        // GIO sets error on failure; clearing it frees it and resets the pointer to null so the
        // next call can reuse it.
        gio().g_clear_error (&error);
        return false;
    }

    // The path becomes a file URI here, escaped by GLib: nothing of the name is ever interpreted.
    std::unique_ptr<gchar, Unref> uri (
        gio().g_filename_to_uri (file.getFullPathName().toRawUTF8(), nullptr, &error));

    if (uri == nullptr)
    {
        gio().g_clear_error (&error);
        return false;
    }

    GVariantBuilder uris;
    // The array holds only the one URI; the "(ass)" variant below takes the builder through &uris.
    gio().g_variant_builder_init (&uris, sessionbus::variantType ("as"));
    gio().g_variant_builder_add (&uris, "s", uri.get());

    std::unique_ptr<GVariant, Unref> reply (gio().g_dbus_connection_call_sync (
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", gio().g_variant_new ("(ass)", &uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error));

    // error may be set or null here; clearing it is harmless either way.
    gio().g_clear_error (&error);
    gio().g_dbus_connection_close_sync (bus.get(), nullptr, nullptr);
    // Only the presence of a reply counts; its content is never read.
    return reply != nullptr;
}
} // namespace hub::platform
