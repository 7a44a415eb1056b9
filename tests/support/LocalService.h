#pragma once

#include "platform/Platform.h"
#include "support/FakePlatform.h"
#include "support/TestEnvironment.h"

#include <DevService.h>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <mutex>

namespace hub::test
{
/** Dispatches message-thread callbacks until done() holds; false when it still does not after limitMs
    (a safety net against a hang, not a measure of speed). Call on the message thread. */
inline bool pumpUntil (const std::function<bool()>& done, int limitMs = 20000)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > giveUpAt)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    return true;
}

/** Runs every message posted to the message thread so far, and returns true once they have run: messages
    run in order, so once a marker posted now has run, so have they. Call on the message thread. */
inline bool runPostedMessages()
{
    auto ran = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([ran] { *ran = true; });
    return pumpUntil ([ran] { return *ran; });
}

/** A guard for waits on a whole catalogue from the service: longer than the transport's own time-out for
    one answer, so a stalled answer ends in its failure line rather than in a silent give-up. */
constexpr int catalogueGuardMs = 60000;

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
    port with the hub's addresses pointing at it, the platform's fake protection and browser and a log
   capture. */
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
    /** The addresses the hub asked the desktop to open, oldest first. */
    juce::StringArray openedUrls() const
    {
        juce::StringArray urls;

        for (const auto& call : launcher->calls())
            if (call.operation == "openUrl")
                urls.add (call.target);

        return urls;
    }

    std::shared_ptr<FakeDesktopLauncher> launcher = std::make_shared<FakeDesktopLauncher>();
    std::shared_ptr<FakeDataProtection> protection = std::make_shared<FakeDataProtection>();
    platform::ScopedServices services{servicesWith (protection, launcher)};
    CapturingLogger log;
};
} // namespace hub::test
