// The local service's test interface for a test process that cannot host the service itself (the Windows
// build under Wine): every call goes to the service named by HUB_TEST_SERVICE_URL over its loopback control
// endpoint. start() resets that service, so each test begins from what a new service holds; the tests that
// use it therefore never run at the same time (they share one ctest resource lock).
#include <DevService.h>

#include "support/RemoteService.h"

#include <gtest/gtest.h>

namespace devservice
{
namespace
{
// Maps each fault kind to the name the control endpoint takes in a fault's "kind" field. A kind
// that is missing from this table reaches the service as an empty name.
const std::pair<Fault::Kind, const char*> faultKindNames[] = {
    {Fault::Kind::statusJson, "status_json"},
    {Fault::Kind::statusHtml, "status_html"},
    {Fault::Kind::dropAfterBytes, "drop_after_bytes"},
    {Fault::Kind::ignoreRange, "ignore_range"},
    {Fault::Kind::wrongContentLength, "wrong_content_length"},
    {Fault::Kind::slowBody, "slow_body"},
    {Fault::Kind::delayHeaders, "delay_headers"},
    {Fault::Kind::notJson, "not_json"},
    {Fault::Kind::deepJson, "deep_json"},
    {Fault::Kind::changedFile, "changed_file"},
    {Fault::Kind::resizedFile, "resized_file"},
    {Fault::Kind::runawayBody, "runaway_body"},
    {Fault::Kind::rawAnswer, "raw_answer"},
    {Fault::Kind::redirect, "redirect"},
};

// A linear search of the short table, done once for each injected fault.
juce::String nameOf (Fault::Kind kind)
{
    for (const auto& [value, name] : faultKindNames)
        if (value == kind)
            return name;

    return {};
}

using hub::test::jsonObject;

/** The service reports its folder as a path of the machine it runs on; Wine shows that machine's root as
    drive Z:. */
juce::File folderSeenFromHere (const juce::String& servicePath)
{
#if JUCE_WINDOWS
    // A POSIX absolute path such as /srv/dev/data becomes Z:\srv\dev\data. Any other path, and
    // every path on other platforms, is used as given.
    if (servicePath.startsWithChar ('/'))
        return juce::File ("Z:" + servicePath.replaceCharacter ('/', '\\'));
#endif
    return juce::File (servicePath);
}

/** Options that only an in-process service can honour: a callback into this process, a data folder or
    port of the test's choosing, or generated data the shared service does not have. */
juce::String whyNotRemote (const DevService::Options& options)
{
    // Default-constructed options are the baseline. Any field that differs from them is something
    // a test asked for and the shared service cannot be told.
    const DevService::Options defaults;

    if (options.onLoginCodeMailed)
        return "a mailed-code callback";

    if (options.dataFolder != juce::File() || options.port != 0)
        return "a data folder or port of its own";

    if (options.generateLargeFile || options.clockStart != 0)
        return "the large file or a clock start";

    // These must equal the defaults, because no control call in this class sets lifetimes, try
    // limits, the token secret or the Google email on the service.
    if (options.codeLifetimeSeconds != defaults.codeLifetimeSeconds ||
        options.tokenLifetimeSeconds != defaults.tokenLifetimeSeconds ||
        options.maxWrongCodeTries != defaults.maxWrongCodeTries ||
        options.maxCodeSendsPerWindow != defaults.maxCodeSendsPerWindow ||
        options.codeSendWindowSeconds != defaults.codeSendWindowSeconds ||
        options.tokenSecret != defaults.tokenSecret || options.googleEmail != defaults.googleEmail)
        return "sign-in limits or secrets of its own";

    return {};
}
} // namespace

// Holds the options, the service's address, and the port and data folder that the service reports.
// Every public member goes through the control calls defined here.
struct DevService::Impl final
{
    // Known from the start: an in-process service mints tokens before it listens, and tests do so too.
    explicit Impl (Options o)
        : options (std::move (o))
        , base (hub::test::remoteServiceUrl())
    {
    }

    /** A control call that must succeed; its "data", or void after recording a test failure. */
    juce::var call (const juce::String& method, const juce::String& path, const juce::var& body = {}) const
    {
        // A POST always carries a body, so no proxy or server treats it as one of unknown length.
        const auto sent = body.isVoid() && method == "POST" ? jsonObject ({}) : body;
        const auto answer = hub::test::controlCall (base, method, path, sent);

        // Any status but 200 records a non-fatal failure and returns void, so the test goes on.
        // The caller's lookups then yield void, 0 or empty strings.
        if (answer.status != 200)
        {
            ADD_FAILURE() << "the local service at " << base << " answered " << answer.status << " to "
                          << method << " " << path;
            return {};
        }

        // Only the "data" member of the answer's JSON is returned to the caller.
        return juce::JSON::parse (answer.body).getProperty ("data", {});
    }

    /** A control call whose 404 means "none" (codes not sent yet). */
    juce::String codeOrNone (const juce::String& pathAndQuery) const
    {
        const auto answer = hub::test::controlCall (base, "GET", pathAndQuery);
        // Any status other than 200, not only 404, is read as no code, and no test failure is
        // recorded.
        return answer.status == 200 ? juce::JSON::parse (answer.body)["data"]["code"].toString()
                                    : juce::String();
    }

    // The path is escaped with parameter rules, so it travels as one query value even when it
    // holds slashes.
    juce::var requestRecord (const juce::String& path) const
    {
        return call ("GET", "/control/requests?path=" + juce::URL::addEscapeChars (path, true));
    }

    Options options;
    juce::String base;
    // Stays 0 until start() reads the service's port. A non-zero value is what start() takes as
    // already started.
    int port = 0;
    // Declared mutable so that dataFolder(), a const method, can fill it in on first use when that
    // comes before start().
    mutable juce::File data;
};

DevService::DevService (Options options)
    : impl (std::make_unique<Impl> (std::move (options)))
{
}

DevService::~DevService() = default;

// Launches nothing. It checks the address and the options, resets the shared service, applies the
// options the service can take, and reads back its port and data folder. A call after a successful
// start does nothing.
bool DevService::start()
{
    if (impl->port != 0)
        return true;

    if (impl->base.isEmpty())
    {
        ADD_FAILURE() << "HUB_TEST_SERVICE_URL names no running local service";
        return false;
    }

    // Options that only an in-process service can honour fail the test here instead of being
    // silently ignored.
    if (const auto reason = whyNotRemote (impl->options); reason.isNotEmpty())
    {
        ADD_FAILURE() << "a shared local service cannot take " << reason;
        return false;
    }

    // The reset comes before the calls below, so it cannot undo the consent and hub version they
    // set.
    if (hub::test::controlCall (impl->base, "POST", "/control/reset", jsonObject ({})).status != 200)
    {
        ADD_FAILURE() << "the local service at " << impl->base << " could not be reset";
        return false;
    }

    const Options defaults;

    // Sent only when either field differs from the defaults, and then both fields go in a single
    // call.
    if (impl->options.consentEnforced != defaults.consentEnforced ||
        impl->options.legalStamp != defaults.legalStamp)
        impl->call (
            "POST", "/control/consent",
            jsonObject ({{"enforced", impl->options.consentEnforced}, {"stamp", impl->options.legalStamp}}));

    // The hub version row is always sent, whether or not it holds default values.
    setHubVersion (impl->options.hubVersion);

    const auto info = impl->call ("GET", "/control/info");
    impl->data = folderSeenFromHere (info["dataFolder"].toString());
    // A failed info call gives void, which reads as port 0. start() then returns false, and a
    // later start() runs the whole sequence again.
    impl->port = info["port"];
    return impl->port != 0;
}

// Does nothing, because the shared service keeps running; its state is cleared by the next
// start()'s reset.
void DevService::stop() {}

int DevService::port() const
{
    return impl->port;
}

juce::String DevService::baseUrl() const
{
    // Always loopback, with the port the service reported rather than the host in
    // HUB_TEST_SERVICE_URL. Before start() this names port 0.
    return "http://127.0.0.1:" + juce::String (impl->port);
}

juce::String DevService::googleStartUrl() const
{
    return baseUrl() + "/api/googleStart";
}

// Caches the folder after the first lookup. While it is still the default File, every call asks
// the service again.
juce::File DevService::dataFolder() const
{
    // Fixtures name folders in it as they are built, before start(); an in-process service knows it then.
    if (impl->data == juce::File() && impl->base.isNotEmpty())
        impl->data = folderSeenFromHere (impl->call ("GET", "/control/info")["dataFolder"].toString());

    return impl->data;
}

juce::String DevService::fileUrl (const juce::String& relativePath) const
{
    juce::StringArray parts;

    // Each segment is escaped on its own and rejoined with '/', so separators stay separators. For
    // example, "packs/drum-forge.zip" gives baseUrl() + "/files/packs/drum-forge.zip".
    for (const auto& part : juce::StringArray::fromTokens (relativePath, "/", ""))
        parts.add (juce::URL::addEscapeChars (part, false));

    return baseUrl() + "/files/" + parts.joinIntoString ("/");
}

// Fails the test and returns an empty URL; whyNotRemote also refuses the option that would ask for
// this file.
juce::String DevService::largeFileUrl() const
{
    ADD_FAILURE() << "the shared local service does not generate the large file";
    return {};
}

juce::String DevService::publishedDigest (const juce::String& relativePath) const
{
    return impl
        ->call ("GET", "/control/digest?path=" + juce::URL::addEscapeChars (relativePath, true))["sha256"]
        .toString();
}

juce::String DevService::modelManifestJson() const
{
    ADD_FAILURE() << "the model manifest is not offered by the shared local service";
    return {};
}

juce::String DevService::lastLoginCode (const juce::String& email) const
{
    return impl->codeOrNone ("/control/loginCode?email=" + juce::URL::addEscapeChars (email, true));
}

juce::String DevService::googleCodeForState (const juce::String& state) const
{
    return impl->codeOrNone ("/control/googleCode?state=" + juce::URL::addEscapeChars (state, true));
}

void DevService::setGoogleAvailable (bool available)
{
    impl->call ("POST", "/control/google", jsonObject ({{"available", available}}));
}

void DevService::setConsentEnforced (bool enforced)
{
    impl->call ("POST", "/control/consent", jsonObject ({{"enforced", enforced}}));
}

// Sends only the stamp field, while start() sends the stamp and the enforced flag together.
void DevService::setLegalStamp (const juce::String& stamp)
{
    impl->call ("POST", "/control/consent", jsonObject ({{"stamp", stamp}}));
}

juce::int64 DevService::now() const
{
    // Reads the service's clock by advancing it by zero seconds. A failed call gives 0.
    return (juce::int64) impl->call ("POST", "/control/clock", jsonObject ({{"advanceSeconds", 0}}))["now"];
}

void DevService::advanceClock (juce::int64 seconds)
{
    impl->call ("POST", "/control/clock", jsonObject ({{"advanceSeconds", seconds}}));
}

juce::String DevService::signToken (const juce::String& email, juce::int64 expiresAtUnixSeconds) const
{
    return impl
        ->call ("POST", "/control/token",
                jsonObject ({{"email", email}, {"expiresAt", expiresAtUnixSeconds}}))["token"]
        .toString();
}

juce::String DevService::signToken (const juce::String& email) const
{
    return impl->call ("POST", "/control/token", jsonObject ({{"email", email}}))["token"].toString();
}

juce::String DevService::emailOfValidToken (const juce::String& token) const
{
    return impl->call ("POST", "/control/tokenEmail", jsonObject ({{"token", token}}))["email"].toString();
}

void DevService::grantProduct (const juce::String& email, const juce::String& productId)
{
    impl->call ("POST", "/control/account", jsonObject ({{"email", email}, {"grant", productId}}));
}

void DevService::setOwnedProducts (const juce::String& email, const juce::StringArray& productIds)
{
    // The ids are turned into a var array, so they serialize as a JSON list under "owned".
    juce::Array<juce::var> owned;

    for (const auto& id : productIds)
        owned.add (id);

    impl->call ("POST", "/control/account", jsonObject ({{"email", email}, {"owned", owned}}));
}

void DevService::setSubscription (const juce::String& email, bool allAccess, const juce::String& status)
{
    impl->call ("POST", "/control/account",
                jsonObject ({{"email", email}, {"allAccess", allAccess}, {"status", status}}));
}

void DevService::recordPackDownload (const juce::String& email, const juce::String& packId,
                                     const juce::String& sampleId)
{
    impl->call ("POST", "/control/ledger",
                jsonObject ({{"email", email}, {"pack", packId}, {"sample", sampleId}}));
}

void DevService::setEndlessPackList (const juce::String& packId, bool endless)
{
    impl->call ("POST", "/control/endlessPackList", jsonObject ({{"pack", packId}, {"endless", endless}}));
}

// All six fields of the row go in one call; start() uses this to apply options.hubVersion.
void DevService::setHubVersion (const HubVersionRow& row)
{
    impl->call ("POST", "/control/hubVersion",
                jsonObject ({{"latest", row.latest},
                             {"build", row.build},
                             {"floor", row.floor},
                             {"sha256", row.sha256},
                             {"installerUrl", row.installerUrl},
                             {"publishSha256", row.publishSha256}}));
}

void DevService::publishProductVersion (const juce::String& productId, const juce::String& version)
{
    impl->call ("POST", "/control/productVersion", jsonObject ({{"id", productId}, {"latest", version}}));
}

void DevService::setExtraProducts (int count)
{
    impl->call ("POST", "/control/extraProducts", jsonObject ({{"count", count}}));
}

void DevService::injectFault (const juce::String& pathPrefix, const Fault& fault, int count)
{
    // Every Fault field is sent whatever the kind, and the kind goes by its name from
    // faultKindNames.
    impl->call ("POST", "/control/fault",
                jsonObject ({{"path", pathPrefix},
                             {"kind", nameOf (fault.kind)},
                             {"count", count},
                             {"status", fault.status},
                             {"reason", fault.reason},
                             {"bytes", fault.bytes},
                             {"bytesPerSecond", fault.bytesPerSecond},
                             {"delayMs", fault.delayMs},
                             {"depth", fault.depth},
                             {"contentType", fault.contentType},
                             {"body", fault.body},
                             {"validators", fault.validators}}));
}

void DevService::clearFaults()
{
    // Since no body is given, call() sends an empty JSON object with this POST.
    impl->call ("POST", "/control/clearFaults");
}

int DevService::requestCount (const juce::String& path) const
{
    // requestCount and the two lastRequest getters each make a control call of their own. A check
    // that reads several of them therefore sees the record at different moments.
    return impl->requestRecord (path)["count"];
}

juce::String DevService::lastRequestHeaders (const juce::String& path) const
{
    return impl->requestRecord (path)["headers"].toString();
}

juce::String DevService::lastRequestMethod (const juce::String& path) const
{
    return impl->requestRecord (path)["method"].toString();
}

void DevService::enableControlEndpoint (bool)
{
    // The running service's endpoint is how this class works at all; it is always on.
}
} // namespace devservice
