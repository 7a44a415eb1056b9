#pragma once

#include "platform/Platform.h"
#include "support/TestEnvironment.h"

#include <DevService.h>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <mutex>

namespace juce
{
// JUCE's own one-message dispatch (the body of runDispatchLoopUntil, which this build leaves out).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace hub::test
{
/** Dispatches message-thread callbacks until done() holds; false when it still does not after limitMs
    (a safety net against a hang, not a measure of speed). Call on the message thread. */
inline bool pumpUntil (const std::function<bool()>& done, int limitMs = 20000)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > giveUpAt)
            return false;

        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

/** Keeps every logged line, from any thread, while it is the current logger. */
class CapturingLogger final : public juce::Logger
{
public:
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        std::lock_guard<std::mutex> guard (lock);
        lines.add (message);
    }

    juce::StringArray snapshot() const
    {
        std::lock_guard<std::mutex> guard (lock);
        return lines;
    }

    juce::String text() const { return snapshot().joinIntoString ("\n"); }

    bool contains (const juce::String& line) const { return snapshot().contains (line); }

private:
    mutable std::mutex lock;
    juce::StringArray lines;
};

/** Per-user protection of a chosen key: a blob protected under one key does not open under another. */
class KeyedProtection final : public platform::DataProtection
{
public:
    explicit KeyedProtection (juce::uint8 keyToUse)
        : key (keyToUse)
    {
    }

    std::optional<juce::MemoryBlock> protect (const juce::MemoryBlock& plain) override
    {
        juce::MemoryBlock blob ("KP", 2);
        blob.append (&key, 1);
        blob.append (plain.getData(), plain.getSize());
        scramble (blob, 3);
        return blob;
    }

    std::optional<juce::MemoryBlock> unprotect (const juce::MemoryBlock& blob) override
    {
        if (blob.getSize() < 3 || blob[0] != 'K' || blob[1] != 'P' || (juce::uint8) blob[2] != key)
            return std::nullopt;

        auto plain = blob;
        scramble (plain, 3);
        plain.removeSection (0, 3);
        return plain;
    }

private:
    void scramble (juce::MemoryBlock& block, size_t from) const
    {
        auto* bytes = static_cast<juce::uint8*> (block.getData());

        for (auto i = from; i < block.getSize(); ++i)
            bytes[i] = (juce::uint8) (bytes[i] ^ (juce::uint8) (key * 31 + i));
    }

    juce::uint8 key;
};

/** Remembers the addresses the hub asked the desktop to open, instead of opening a browser. */
class RecordingLauncher final : public platform::DesktopLauncher
{
public:
    bool openUrl (const juce::String& address) override
    {
        std::lock_guard<std::mutex> guard (lock);
        opened.add (address);
        return true;
    }

    bool openFile (const juce::File&) override { return false; }
    bool openFolder (const juce::File&) override { return false; }
    bool revealFile (const juce::File&) override { return false; }
    bool startProgram (const juce::File&, const juce::StringArray&) override { return false; }

    juce::StringArray openedUrls() const
    {
        std::lock_guard<std::mutex> guard (lock);
        return opened;
    }

private:
    mutable std::mutex lock;
    juce::StringArray opened;
};

inline platform::Services servicesWith (std::shared_ptr<platform::DataProtection> protection,
                                        std::shared_ptr<platform::DesktopLauncher> launcher)
{
    auto services = platform::services();
    services.dataProtection = std::move (protection);
    services.launcher = std::move (launcher);
    return services;
}

inline devservice::DevService::Options serviceOptions()
{
    devservice::DevService::Options options;
    options.generateLargeFile = false;
    return options;
}

/** A test that talks to the local service: a fresh support folder, the service on an ephemeral loopback
    port with the hub's addresses pointing at it, keyed protection, a recording browser and a log capture. */
class LocalServiceTest : public ::testing::Test
{
protected:
    LocalServiceTest()
        : service (serviceOptions())
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE (service.start());
        apiBase.emplace ("API_BASE_URL", service.baseUrl().toStdString());
        googleStart.emplace ("GOOGLE_START_URL", service.googleStartUrl().toStdString());
    }

    juce::File sessionFile() const { return support.supportFolder().getChildFile ("hub-session.dat"); }

    /** An address where nothing listens (a just-closed loopback port). */
    static juce::String deadAddress()
    {
        juce::StreamingSocket socket;
        socket.createListener (0, "127.0.0.1");
        const auto port = socket.getBoundPort();
        socket.close();
        return "http://127.0.0.1:" + juce::String (port);
    }

    IsolatedSupportFolder support;
    devservice::DevService service;
    std::optional<ScopedEnvironmentVariable> apiBase, googleStart;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    platform::ScopedServices services{servicesWith (std::make_shared<KeyedProtection> (1), launcher)};
    CapturingLogger log;
};
} // namespace hub::test
