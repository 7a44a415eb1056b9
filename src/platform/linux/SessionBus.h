#pragma once

#include <juce_core/juce_core.h>

#include <gio/gio.h>

namespace hub::platform::sessionbus
{
// Every GLib and GIO function the desktop-bus code calls.
#define HUB_GIO_FUNCTIONS(X)                                                                                 \
    X (g_clear_error)                                                                                        \
    X (g_dbus_connection_call_sync)                                                                          \
    X (g_dbus_connection_close_sync)                                                                         \
    X (g_dbus_connection_flush_sync)                                                                         \
    X (g_dbus_connection_new_for_address_sync)                                                               \
    X (g_dbus_connection_register_object)                                                                    \
    X (g_dbus_connection_set_exit_on_close)                                                                  \
    X (g_dbus_connection_signal_subscribe)                                                                   \
    X (g_dbus_connection_signal_unsubscribe)                                                                 \
    X (g_dbus_connection_unregister_object)                                                                  \
    X (g_dbus_error_quark)                                                                                   \
    X (g_dbus_method_invocation_return_dbus_error)                                                           \
    X (g_dbus_method_invocation_return_value)                                                                \
    X (g_dbus_node_info_lookup_interface)                                                                    \
    X (g_dbus_node_info_new_for_xml)                                                                         \
    X (g_dbus_node_info_unref)                                                                               \
    X (g_error_matches)                                                                                      \
    X (g_filename_to_uri)                                                                                    \
    X (g_free)                                                                                               \
    X (g_io_error_quark)                                                                                     \
    X (g_main_context_iteration)                                                                             \
    X (g_main_context_new)                                                                                   \
    X (g_main_context_pop_thread_default)                                                                    \
    X (g_main_context_push_thread_default)                                                                   \
    X (g_main_context_unref)                                                                                 \
    X (g_object_unref)                                                                                       \
    X (g_set_error)                                                                                          \
    X (g_variant_builder_add)                                                                                \
    X (g_variant_builder_end)                                                                                \
    X (g_variant_builder_init)                                                                               \
    X (g_variant_get)                                                                                        \
    X (g_variant_iter_free)                                                                                  \
    X (g_variant_iter_next)                                                                                  \
    X (g_variant_lookup_value)                                                                               \
    X (g_variant_new)                                                                                        \
    X (g_variant_new_boolean)                                                                                \
    X (g_variant_new_fixed_array)                                                                            \
    X (g_variant_new_int32)                                                                                  \
    X (g_variant_new_object_path)                                                                            \
    X (g_variant_new_string)                                                                                 \
    X (g_variant_new_strv)                                                                                   \
    X (g_variant_new_uint32)                                                                                 \
    X (g_variant_unref)

/** GLib's D-Bus functions, bound from the system's GIO the first time the session bus is wanted instead of
    when the program starts. Loading GIO with GObject and GLib (and their own libraries) costs a start-up
    several milliseconds before the window can show; a hub without a bus never pays it. */
struct GLibFunctions
{
#define HUB_GIO_FUNCTION_POINTER(name) decltype (&::name) name = nullptr;
    HUB_GIO_FUNCTIONS (HUB_GIO_FUNCTION_POINTER)
#undef HUB_GIO_FUNCTION_POINTER
};

/** A D-Bus type from its text, as GLib's G_VARIANT_TYPE is without its run-time check (whose function is
    not bound). */
inline const GVariantType* variantType (const char* text)
{
    return reinterpret_cast<const GVariantType*> (text);
}

/** The functions, loaded once by the first caller on any thread; nullptr when GIO or one of them is
    missing. */
const GLibFunctions* glib();

/** The session bus address, or nothing. A desktop session names its bus in the environment or in the
    runtime folder; no bus is ever started on the hub's behalf (GLib would try X11 autolaunch otherwise). */
juce::String address();
} // namespace hub::platform::sessionbus
