#include "platform/linux/SessionBus.h"

#include <dlfcn.h>

namespace hub::platform::sessionbus
{
namespace
{
// GIO's run-time name; it brings GObject and GLib, where the other functions live.
constexpr const char* gioLibrary = "libgio-2.0.so.0";

std::unique_ptr<GLibFunctions> loadFunctions()
{
    // Kept loaded for the rest of the run: GLib's types and threads cannot be unloaded.
    auto* library = ::dlopen (gioLibrary, RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
        return nullptr;

    auto functions = std::make_unique<GLibFunctions>();
    bool complete = true;

#define HUB_GIO_BIND(name)                                                                                   \
    functions->name = reinterpret_cast<decltype (functions->name)> (::dlsym (library, #name));               \
    complete = complete && functions->name != nullptr;
    HUB_GIO_FUNCTIONS (HUB_GIO_BIND)
#undef HUB_GIO_BIND

    return complete ? std::move (functions) : nullptr;
}
} // namespace

const GLibFunctions* glib()
{
    static const auto functions = loadFunctions();
    return functions.get();
}

juce::String address()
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
} // namespace hub::platform::sessionbus
