#include "platform/linux/FileManagerReveal.h"

#include <gio/gio.h>

#include <memory>

namespace hub::platform
{
namespace
{
struct Unref
{
    void operator() (GDBusConnection* c) const { g_object_unref (c); }
    void operator() (GVariant* v) const { g_variant_unref (v); }
    void operator() (gchar* text) const { g_free (text); }
};

/** The session bus address, without ever starting a bus (GLib would fall back to X11 autolaunch). */
juce::String sessionBusAddress()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {});

    if (fromEnvironment.isNotEmpty())
        return fromEnvironment;

    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});

    if (runtime.isEmpty())
        return {};

    const auto socket = juce::File (runtime).getChildFile ("bus");
    return socket.exists() ? "unix:path=" + socket.getFullPathName() : juce::String();
}
} // namespace

bool showItemInFileManager (const juce::File& file, int timeoutMs)
{
    if (! file.exists())
        return false;

    const auto address = sessionBusAddress();

    if (address.isEmpty())
        return false;

    GError* error = nullptr;
    std::unique_ptr<GDBusConnection, Unref> bus (g_dbus_connection_new_for_address_sync (
        address.toRawUTF8(),
        (GDBusConnectionFlags) (G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error));

    if (bus == nullptr)
    {
        g_clear_error (&error);
        return false;
    }

    // The path becomes a file URI here, escaped by GLib: nothing of the name is ever interpreted.
    std::unique_ptr<gchar, Unref> uri (
        g_filename_to_uri (file.getFullPathName().toRawUTF8(), nullptr, &error));

    if (uri == nullptr)
    {
        g_clear_error (&error);
        return false;
    }

    GVariantBuilder uris;
    g_variant_builder_init (&uris, G_VARIANT_TYPE ("as"));
    g_variant_builder_add (&uris, "s", uri.get());

    std::unique_ptr<GVariant, Unref> reply (g_dbus_connection_call_sync (
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new ("(ass)", &uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error));

    g_clear_error (&error);
    g_dbus_connection_close_sync (bus.get(), nullptr, nullptr);
    return reply != nullptr;
}
} // namespace hub::platform
