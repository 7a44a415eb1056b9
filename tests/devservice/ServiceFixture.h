#pragma once

#include "core/JsonGuard.h"
#include <DevService.h>

#include <gtest/gtest.h>
#include <httplib.h>

namespace devservice_tests
{
/** Starts a local service in-process on an ephemeral port for each test, and talks to it with a plain
    HTTP client so the service's own answers are checked, not the hub's reading of them. */
class ServiceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        service = std::make_unique<devservice::DevService> (makeOptions());
        ASSERT_TRUE (service->start());
        client = std::make_unique<httplib::Client> ("127.0.0.1", service->port());
        client->set_read_timeout (20, 0);
    }

    void TearDown() override
    {
        client.reset();
        service.reset();
    }

    virtual devservice::DevService::Options makeOptions() { return {}; }

    httplib::Result postJson (const std::string& path, const juce::var& body)
    {
        return client->Post (path.c_str(), juce::JSON::toString (body, true).toStdString(),
                             "application/json");
    }

    static juce::var parse (const httplib::Result& result)
    {
        return result ? hub::parseJsonGuarded (juce::String (result->body)) : juce::var();
    }

    static juce::String reasonOf (const httplib::Result& result)
    {
        return parse (result).getProperty ("reason", {}).toString();
    }

    std::unique_ptr<devservice::DevService> service;
    std::unique_ptr<httplib::Client> client;
};

/** A JSON object from name/value pairs. */
inline juce::var jsonObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();

    for (const auto& [name, value] : properties)
        o->setProperty (name, value);

    return juce::var (o);
}
} // namespace devservice_tests
