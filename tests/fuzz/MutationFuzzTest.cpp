// Mutation fuzzing of the parsers that read outside input: service answers, tokens, launch links and log
// lines. Each round mutates a seed's bytes a few times with a fixed-seed generator, turns them into text the
// way the hub does with outside bytes, and feeds the text through the parser; the sanitizer build turns any
// memory fault into a failure. The budget is short by default and long with HUB_LONG_TESTS=1.

#include "account/DeepLink.h"
#include "account/SessionStore.h"
#include "catalog/CatalogProduct.h"
#include "catalog/InstalledProducts.h"
#include "core/JsonGuard.h"
#include "core/LogRedaction.h"
#include "core/Utf8Text.h"
#include "service/ServiceClient.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
int roundsBudget()
{
    return juce::SystemStats::getEnvironmentVariable ("HUB_LONG_TESTS", {}) == "1" ? 200000 : 3000;
}

const char* const fragments[] = {
    "{",    "}",    "[",     "]",    "\"",   "\\",   ":",       ",",          "?",         "&",
    "=",    "%",    "%2",    "%zz",  "+",    "/",    "\\u",     "\\ud800",    "e",         "-",
    ".",    "0",    "1e309", "null", "true", "http", "Bearer ", "\"token\":", "\"code\":", "ombrixhub:",
    "auth", "\xc3", "\xff",  "\x01", "\n",   "\r\n", " ",
};

// Mutates raw bytes, so that the result may be any byte sequence at all, valid UTF-8 or not.
std::string mutate (const juce::String& seed, juce::Random& random)
{
    std::string bytes (seed.toRawUTF8());
    const int steps = 1 + random.nextInt (4);

    for (int i = 0; i < steps; ++i)
    {
        const auto at = (size_t) random.nextInt ((int) bytes.size() + 1);

        switch (random.nextInt (5))
        {
            case 0: // flip a bit
                if (! bytes.empty())
                    bytes[juce::jmin (at, bytes.size() - 1)] ^= (char) (1 << random.nextInt (8));
                break;
            case 1: // cut the text short
                bytes.resize (at);
                break;
            case 2: // drop a run
                bytes.erase (at, (size_t) (1 + random.nextInt (8)));
                break;
            case 3: // repeat a run, deepening nesting now and then
            {
                const auto run = bytes.substr (at, (size_t) (1 + random.nextInt (3)));
                std::string repeated;

                for (int n = 1 + random.nextInt (400); n > 0; --n)
                    repeated += run;

                bytes.insert (at, repeated);
                break;
            }
            default: // insert a fragment the parsers care about
                bytes.insert (at, fragments[random.nextInt ((int) std::size (fragments))]);
                break;
        }
    }

    return bytes;
}

void fuzz (const juce::StringArray& seeds, juce::int64 generatorSeed,
           const std::function<void (const juce::String&)>& check)
{
    juce::Random random (generatorSeed);
    const int rounds = roundsBudget();

    // Outside bytes reach the parsers only as text made by textFromUtf8, as they do in the hub.
    for (int round = 0; round < rounds && ! ::testing::Test::HasFailure(); ++round)
    {
        const auto bytes = mutate (seeds[random.nextInt (seeds.size())], random);
        check (hub::textFromUtf8 (bytes.data(), bytes.size()));
    }
}
} // namespace

TEST (MutationFuzz, GuardedJsonAcceptsOnlyWhatJuceCanRead)
{
    const juce::StringArray seeds{
        R"({"ok":true,"data":{"token":"a.b.c","email":"x@y.z","exp":1767225600}})",
        R"({"ok":false,"reason":"consent_required"})",
        R"([{"id":"koppa","formats":["vst3","aax"],"size":12.5e6,"notes":null}])",
        R"({"s":"\u00e9\n\"quoted\"","n":-0.5,"deep":[[[[{"a":[]}]]]]})",
    };

    fuzz (seeds, 20261213,
          [] (const juce::String& text)
          {
              const auto parsed = hub::parseJsonGuarded (text);
              const auto trimmed = text.trim();

              // A container the strict check lets through must be one JUCE's parser reads too; JUCE refuses
              // only
              // empty property names, which it cannot represent.
              const bool container = trimmed.startsWithChar ('{') || trimmed.startsWithChar ('[');

              if (hub::isWellFormedJson (text) && container && ! text.contains ("\"\""))
              {
                  EXPECT_FALSE (parsed.isVoid()) << text;
              }

              if (! hub::isWellFormedJson (text))
              {
                  EXPECT_TRUE (parsed.isVoid()) << text;
              }

              hub::readApiAnswer (200, text);
          });
}

TEST (MutationFuzz, TokensLinksAndLogLinesNeverBreakTheirReaders)
{
    const juce::StringArray seeds{
        "eyJhbGciOiJIUzI1NiJ9.eyJleHAiOjE3NjcyMjU2MDAsImVtYWlsIjoiYUBiLmMifQ.c2ln",
        "ombrixhub://auth?code=abc&state=xyz%20w",
        "OMBRIXHUB:///AUTH/x?error=access_denied&state=s+1",
        "[API] GET https://api.test/x?email=a@b.c -> 200 body: {\"token\":\"t\",\"code\":\"1\"} Bearer abc",
    };

    fuzz (seeds, 31337,
          [] (const juce::String& text)
          {
              hub::tokenExpiry (text);

              const auto link = parseDeepLink (text);
              if (link.isAuth)
              {
                  EXPECT_TRUE (text.containsChar (':'));
              }

              const auto redacted = hub::redactForLog (text);
              EXPECT_FALSE (redacted.contains ("Bearer abc"));
          });
}

TEST (MutationFuzz, ManifestsAndModuleInfoNeverBreakTheCatalogReaders)
{
    const juce::StringArray seeds{
        R"({"ok":true,"data":{"products":[{"id":"drosk","type":"plugin","compatibleWith":"VST3, AU ,vst3,,AAX",)"
        R"("releaseNotes":[{"version":"v2.3.1","notes":["a"," "]},"b"],"storeChips":["X"],"freeProduct":false}]}})",
        R"({"products":[{"id":"koppa","product_type":"Pack","compatible_with":["au"],"all_access_included":null,)"
        R"("image_url":"","thumbnail_url":"https://x/t.png?w=640","release_notes":[7,{"notes":[{}]}]}]})",
        "{\n  \"Name\": \"Ombrix DROSK\",\n  \"Version\": \"2.3.1\",\n  \"Factory Info\": {}\n}",
    };

    // The reader logs the formats it saw; thousands of such lines are noise here.
    struct QuietLogger final : public juce::Logger
    {
        void logMessage (const juce::String&) override {}
    } quiet;
    juce::Logger::setCurrentLogger (&quiet);

    fuzz (seeds, 4242,
          [] (const juce::String& text)
          {
              for (const auto& product : hub::parseProductList (hub::parseJsonGuarded (text)))
              {
                  EXPECT_EQ (product.id, product.id.toLowerCase());
                  EXPECT_FALSE (product.formats.contains ("au"));
              }

              const auto version = hub::versionFromModuleInfo (text);
              EXPECT_FALSE (version.containsChar ('"'));
          });

    juce::Logger::setCurrentLogger (nullptr);
}
