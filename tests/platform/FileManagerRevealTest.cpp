// Showing a file in the file manager: asked over a private session bus of the test's own, where a stand-in
// file manager (in this process, through GDBus) offers org.freedesktop.FileManager1; and without one, the
// folder is opened instead.

#include "platform/linux/FileManagerReveal.h"
#include "platform/linux/LinuxDesktopLauncher.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace hub::platform;

namespace
{
// Introspection data for the one ShowItems method, taking a string array of URIs and a startup
// string; call unpacks exactly that signature.
constexpr const char* fileManagerXml = R"(<node><interface name='org.freedesktop.FileManager1'>
 <method name='ShowItems'><arg type='as' name='uris' direction='in'/><arg type='s' name='startup' direction='in'/></method>
</interface></node>)";

/** A dbus-daemon of the test's own, and a file manager on it that records the URIs it was asked to show. */
class PrivateBus
{
public:
    // If the daemon binary is absent nothing starts and address stays empty, which each test
    // checks first.
    explicit PrivateBus (const juce::File& folder)
        : socket (folder.getChildFile ("bus"))
    {
        if (! juce::File ("/usr/bin/dbus-daemon").existsAsFile())
            return;

        // --nofork keeps the daemon a child of this process, so kill in the destructor stops it;
        // it listens on a socket inside the test's folder.
        daemon.start ("/usr/bin/dbus-daemon --session --nofork --nopidfile --address=unix:path=" +
                      socket.getFullPathName());

        // Polls up to 200 times at 20 ms, about four seconds, for the socket to appear.
        for (int i = 0; i < 200 && ! socket.exists(); ++i)
            juce::Thread::sleep (20);
    }

    ~PrivateBus()
    {
        // The service thread is stopped and joined before the daemon is killed.
        stopping = true;

        if (loop.joinable())
            loop.join();

        daemon.kill();
    }

    juce::String address() const
    {
        // An empty result means no socket and so no usable bus.
        return socket.exists() ? "unix:path=" + socket.getFullPathName() : juce::String();
    }

    /** Owns org.freedesktop.FileManager1 and answers ShowItems on a thread of its own. */
    bool startFileManager()
    {
        // ready lives on this stack frame; the thread writes it only once, before its loop, so the
        // by-reference capture is never used after this method returns.
        std::atomic<int> ready{0};
        loop = std::thread (
            [this, &ready]
            {
                // A context of the thread's own, pushed as the thread default, makes the
                // connection deliver method calls to this thread's iterations.
                auto* context = g_main_context_new();
                g_main_context_push_thread_default (context);
                GError* error = nullptr;
                // Authenticates as a client and performs the message-bus handshake, so the
                // connection may request a well-known name.
                auto* bus = g_dbus_connection_new_for_address_sync (
                    address().toRawUTF8(),
                    (GDBusConnectionFlags) (G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                    nullptr, nullptr, &error);
                auto* info = g_dbus_node_info_new_for_xml (fileManagerXml, nullptr);
                // Static so the vtable outlives the lambda while the object stays registered.
                static const GDBusInterfaceVTable vtable{&PrivateBus::call, nullptr, nullptr, {}};

                // Exports the object with this PrivateBus as user data, which call receives as
                // self.
                const auto registered =
                    bus != nullptr && g_dbus_connection_register_object (bus, "/org/freedesktop/FileManager1",
                                                                         info->interfaces[0], &vtable, this,
                                                                         nullptr, nullptr) != 0;
                // The name is requested only after the object is registered, so a client that
                // finds the name owned can call ShowItems at once.
                GVariant* owned = registered ? g_dbus_connection_call_sync (
                                                   bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "RequestName",
                                                   g_variant_new ("(su)", "org.freedesktop.FileManager1", 4u),
                                                   nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr)
                                             : nullptr;
                // 1 when RequestName returned a reply, -1 when connecting, registering or the call
                // failed.
                ready = owned != nullptr ? 1 : -1;

                // A non-blocking iteration, then a 5 ms sleep, so stopping is seen promptly.
                while (! stopping)
                    g_main_context_iteration (context, FALSE), juce::Thread::sleep (5);

                if (owned != nullptr)
                    g_variant_unref (owned);
                if (bus != nullptr)
                    g_object_unref (bus);
                g_dbus_node_info_unref (info);
                g_clear_error (&error);
                g_main_context_pop_thread_default (context);
                g_main_context_unref (context);
            });

        // Waits until the thread has reported either outcome.
        while (ready == 0)
            juce::Thread::sleep (10);

        return ready == 1;
    }

    juce::StringArray shown() const
    {
        std::lock_guard<std::mutex> guard (lock);
        return uris;
    }

private:
    static void call (GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
    {
        auto& bus = *static_cast<PrivateBus*> (self);

        if (juce::String (method) == "ShowItems")
        {
            GVariantIter* items = nullptr;
            const gchar* startup = nullptr;
            // The iterator must be freed below; &s borrows the strings from parameters instead of
            // copying them.
            g_variant_get (parameters, "(as&s)", &items, &startup);
            const gchar* uri = nullptr;
            // Held while appending, because shown reads uris from the test thread.
            std::lock_guard<std::mutex> guard (bus.lock);

            while (g_variant_iter_next (items, "&s", &uri))
                bus.uris.add (juce::String (juce::CharPointer_UTF8 (uri)));

            g_variant_iter_free (items);
        }

        // Every call gets an empty reply, whatever the method.
        g_dbus_method_invocation_return_value (invocation, nullptr);
    }

    juce::File socket;
    juce::ChildProcess daemon;
    std::thread loop;
    std::atomic<bool> stopping{false};
    mutable std::mutex lock;
    juce::StringArray uris;
};

struct RevealTest : public ::testing::Test
{
    hub::test::TemporaryFolder temp;
    juce::File recorder = temp.path().getChildFile ("record-open");
    juce::File calls = temp.path().getChildFile ("calls.log");
    // A name with a space, a percent sign and a hash, each of which a file URI must escape.
    juce::File file = temp.path().getChildFile ("Drum Forge").getChildFile ("100% Kick #1.wav");
    // Optionals, so a test can set each one once it knows the value and emplace again to replace
    // it.
    std::optional<hub::test::ScopedEnvironmentVariable> busAddress, runtime;

    void SetUp() override
    {
        // The recorder appends its first argument to calls.log, one line per call, so the test
        // sees which folder an opener was asked to open.
        ASSERT_TRUE (recorder.replaceWithText (
            "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + calls.getFullPathName() + "'\n", false, false, "\n"));
        ASSERT_TRUE (recorder.setExecutePermission (true));
        ASSERT_TRUE (file.create().wasOk());
        // With DBUS_SESSION_BUS_ADDRESS unset, GDBus would look for a bus socket in
        // XDG_RUNTIME_DIR; a folder that is never created leaves none to find.
        runtime.emplace ("XDG_RUNTIME_DIR",
                         temp.path().getChildFile ("no-runtime").getFullPathName().toStdString());
    }

    bool waitFor (const std::function<bool()>& condition)
    {
        // Up to 250 checks 20 ms apart, about five seconds, plus one last check after the final
        // sleep.
        for (int i = 0; i < 250; ++i, juce::Thread::sleep (20))
            if (condition())
                return true;
        return condition();
    }
};
} // namespace

TEST_F (RevealTest, AFileManagerOnTheSessionBusShowsTheFileSelected)
{
    PrivateBus bus (temp.path());
    // An empty address means dbus-daemon is missing or never made its socket.
    ASSERT_TRUE (bus.address().isNotEmpty()) << "no dbus-daemon";
    busAddress.emplace ("DBUS_SESSION_BUS_ADDRESS", bus.address().toStdString());
    ASSERT_TRUE (bus.startFileManager());

    LinuxDesktopLauncher launcher (juce::StringArray (recorder.getFullPathName()));
    ASSERT_TRUE (launcher.revealFile (file));
    ASSERT_TRUE (waitFor ([&] { return bus.shown().size() == 1; }));

    // The name travels as an escaped URI that decodes to exactly the file; no folder is opened besides.
    const auto uri = bus.shown()[0];
    EXPECT_TRUE (uri.startsWith ("file:///")) << uri;
    // A raw space would show the name was not escaped.
    EXPECT_FALSE (uri.contains (" ")) << uri;
    // GLib decodes the URI back to a path for comparison; the unique_ptr frees it with g_free.
    std::unique_ptr<gchar, decltype (&g_free)> path (g_filename_from_uri (uri.toRawUTF8(), nullptr, nullptr),
                                                     &g_free);
    ASSERT_NE (path, nullptr);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (path.get())), file.getFullPathName());
    // Gives any fallback opener time to run before checking that none did.
    juce::Thread::sleep (200);
    EXPECT_FALSE (calls.exists());
}

TEST_F (RevealTest, WithoutAFileManagerTheFolderOpens)
{
    // A bus with nobody offering the interface, then no bus at all: the folder opens both times.
    {
        // The inner scope ends this bus before the no-bus half runs.
        PrivateBus bus (temp.path());
        ASSERT_TRUE (bus.address().isNotEmpty());
        busAddress.emplace ("DBUS_SESSION_BUS_ADDRESS", bus.address().toStdString());
        // Nobody owns the FileManager1 name on this bus, so the direct request fails.
        EXPECT_FALSE (showItemInFileManager (file, 2000));

        LinuxDesktopLauncher launcher (juce::StringArray (recorder.getFullPathName()));
        ASSERT_TRUE (launcher.revealFile (file));
        // The recorder must receive the file's folder, not the file itself.
        ASSERT_TRUE (waitFor (
            [&] { return calls.loadFileAsString().trim() == file.getParentDirectory().getFullPathName(); }))
            << calls.loadFileAsString();
    }

    // Clears the first half's record so the wait below only sees the new call.
    calls.deleteFile();
    busAddress.emplace ("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    EXPECT_FALSE (showItemInFileManager (file, 2000));
    LinuxDesktopLauncher launcher (juce::StringArray (recorder.getFullPathName()));
    ASSERT_TRUE (launcher.revealFile (file));
    ASSERT_TRUE (waitFor (
        [&] { return calls.loadFileAsString().trim() == file.getParentDirectory().getFullPathName(); }));
    // A missing file is refused rather than opening its folder.
    EXPECT_FALSE (launcher.revealFile (temp.path().getChildFile ("missing.wav")));
}
