#include "DevCrypto.h"
#include "DevServiceImpl.h"
#include "core/JsonGuard.h"
#include "core/Utf8Text.h"

namespace devservice
{
namespace
{
// Maps each wire name sent as a fault's "kind" to its enum value; faultFromJson scans this table,
// so a name not listed here yields no fault at all.
const std::pair<const char*, Fault::Kind> faultKinds[] = {
    {"status_json", Fault::Kind::statusJson},
    {"status_html", Fault::Kind::statusHtml},
    {"drop_after_bytes", Fault::Kind::dropAfterBytes},
    {"ignore_range", Fault::Kind::ignoreRange},
    {"wrong_content_length", Fault::Kind::wrongContentLength},
    {"slow_body", Fault::Kind::slowBody},
    {"delay_headers", Fault::Kind::delayHeaders},
    {"not_json", Fault::Kind::notJson},
    {"deep_json", Fault::Kind::deepJson},
    {"changed_file", Fault::Kind::changedFile},
    {"resized_file", Fault::Kind::resizedFile},
    {"runaway_body", Fault::Kind::runawayBody},
    {"raw_answer", Fault::Kind::rawAnswer},
    {"redirect", Fault::Kind::redirect},
};

// Builds a Fault from a control body, filling each absent parameter with a default:
// {"kind":"slow_body"} alone gives status 500, reason "server_error", 1024 bytes per second, depth
// 100000 and validators on. Returns nullopt when "kind" matches no listed name.
std::optional<Fault> faultFromJson (const juce::var& body)
{
    const auto kind = body["kind"].toString();

    for (const auto& [name, value] : faultKinds)
    {
        if (kind != name)
            continue;

        Fault fault;
        fault.kind = value;
        fault.status = body.getProperty ("status", 500);
        fault.reason = body.getProperty ("reason", "server_error").toString();
        fault.bytes = (juce::int64) body.getProperty ("bytes", 0);
        // Clamped to at least 1, so a body sending 0 or -5 still yields a rate of 1 byte per
        // second.
        fault.bytesPerSecond =
            juce::jmax ((juce::int64) 1, (juce::int64) body.getProperty ("bytesPerSecond", 1024));
        fault.delayMs = body.getProperty ("delayMs", 0);
        fault.depth = body.getProperty ("depth", 100000);
        fault.contentType = body.getProperty ("contentType", "application/json").toString();
        fault.body = body.getProperty ("body", "").toString();
        fault.validators = body.getProperty ("validators", true);
        return fault;
    }

    return std::nullopt;
}

// A page that rebinds its own host name to 127.0.0.1 reaches this port as a "same origin" and could read
// login codes: only the names of this machine's loopback address, with this port, are accepted.
bool isLoopbackHost (const juce::String& host, int port)
{
    const auto suffix = ":" + juce::String (port);
    return host.equalsIgnoreCase ("127.0.0.1" + suffix) || host.equalsIgnoreCase ("localhost" + suffix);
}
} // namespace

void DevService::Impl::registerControlRoutes()
{
    // Only for the executable, only from this machine, and only with a header a web page cannot send
    // without a preflight this server never grants.
    const auto control =
        [this] (std::function<Reply (const juce::var& body, const httplib::Request&)> handler)
    {
        // The returned handler holds its own copy of the inner handler, so it stays valid after
        // this wrapper lambda returns.
        return [this, handler] (const httplib::Request& request)
        {
            // Every failed check gives the same 404 "not_found" refusal, so the reply does not
            // reveal which condition was missing.
            if (! controlEnabled || request.remote_addr != "127.0.0.1" ||
                request.get_header_value ("X-Devservice-Control") != "1" ||
                ! isLoopbackHost (juce::String (request.get_header_value ("Host")), boundPort))
                return refusal (404, "not_found");

            // GET routes go through this step too; their empty body is parsed and then ignored by
            // the handler.
            const auto body =
                hub::parseJsonGuarded (hub::textFromUtf8 (request.body.data(), request.body.size()));
            return handler (body, request);
        };
    };

    postRoutes["/control/fault"] = control (
        [this] (const juce::var& body, const httplib::Request&)
        {
            const auto fault = faultFromJson (body);
            const auto path = body["path"].toString();

            // A fault needs a known kind and a path starting with '/'; a path such as "api/x" is
            // refused with 400 "invalid_fault".
            if (! fault.has_value() || ! path.startsWithChar ('/'))
                return refusal (400, "invalid_fault");

            std::lock_guard<std::mutex> guard (lock);
            // Faults accumulate in arrival order with a count defaulting to 1, and the reply
            // reports the total armed, including those added earlier.
            faults.push_back ({path, *fault, (int) body.getProperty ("count", 1)});
            return okReply (object ({{"armed", (int) faults.size()}}));
        });

    postRoutes["/control/clearFaults"] = control (
        [this] (const juce::var&, const httplib::Request&)
        {
            std::lock_guard<std::mutex> guard (lock);
            faults.clear();
            return okReply (object ({}));
        });

    postRoutes["/control/clock"] = control (
        [this] (const juce::var& body, const httplib::Request&)
        {
            // The offset accumulates across calls: two calls with 60 leave it 120 seconds on, and
            // a negative value moves it back. The reply reports now() after the change.
            clockOffset += (juce::int64) body.getProperty ("advanceSeconds", 0);
            return okReply (object ({{"now", now()}}));
        });

    getRoutes["/control/loginCode"] = control (
        [this] (const juce::var&, const httplib::Request& request)
        {
            std::lock_guard<std::mutex> guard (lock);
            const auto found =
                lastCodes.find (juce::String (request.get_param_value ("email")).trim().toLowerCase());
            return found == lastCodes.end() ? refusal (404, "no_code")
                                            : okReply (object ({{"code", found->second}}));
        });

    getRoutes["/control/googleCode"] = control (
        [this] (const juce::var&, const httplib::Request& request)
        {
            std::lock_guard<std::mutex> guard (lock);
            // The state is matched exactly, with no trimming or case folding, unlike the email
            // lookup above.
            const auto found = googleCodesByState.find (juce::String (request.get_param_value ("state")));
            return found == googleCodesByState.end() ? refusal (404, "no_code")
                                                     : okReply (object ({{"code", found->second}}));
        });

    postRoutes["/control/google"] = control (
        [this] (const juce::var& body, const httplib::Request&)
        {
            // A body without "available" sets it back to true rather than keeping the previous
            // value.
            googleAvailable = (bool) body.getProperty ("available", true);
            return okReply (object ({{"available", googleAvailable.load()}}));
        });

    postRoutes["/control/consent"] = control (
        [this] (const juce::var& body, const httplib::Request&)
        {
            std::lock_guard<std::mutex> guard (lock);
            // Each setting keeps its current value when absent; the stamp changes only when it is
            // sent as a string.
            options.consentEnforced = (bool) body.getProperty ("enforced", options.consentEnforced);

            if (body["stamp"].isString())
                options.legalStamp = body["stamp"].toString();

            return okReply (object ({{"enforced", options.consentEnforced}, {"stamp", options.legalStamp}}));
        });

    postRoutes["/control/token"] = control (
        [this] (const juce::var& body, const httplib::Request&)
        {
            const auto email = body["email"].toString().trim().toLowerCase();
            // An explicit expiresAt is used as given, even one already in the past; otherwise it
            // is now() plus the configured token lifetime.
            const auto expiresAt = body.hasProperty ("expiresAt") ? (juce::int64) body["expiresAt"]
                                                                  : now() + options.tokenLifetimeSeconds;

            if (email.isEmpty())
                return refusal (400, "invalid_email");

            return okReply (object ({{"token", signHs256Token (options.tokenSecret, email, now(), expiresAt)},
                                     {"email", email}}));
        });

    postRoutes["/control/account"] = control (
        [this] (const juce::var& body, const httplib::Request&)
        {
            const auto email = body["email"].toString().trim().toLowerCase();

            if (email.isEmpty())
                return refusal (400, "invalid_email");

            std::lock_guard<std::mutex> guard (lock);
            // operator[] creates an empty account for an email not yet known, so this route adds
            // accounts as well as editing them.
            auto& account = accounts[email];

            // A present "owned" array replaces the whole list with lower-cased ids; "grant" then
            // adds a single id as sent, without lower-casing.
            if (const auto* owned = body["owned"].getArray())
            {
                account.owned.clear();

                for (const auto& id : *owned)
                    account.owned.add (id.toString().toLowerCase());
            }

            if (body["grant"].isString())
                account.owned.addIfNotAlreadyThere (body["grant"].toString());

            // Absent fields keep the account's current values.
            account.allAccess = (bool) body.getProperty ("allAccess", account.allAccess);
            account.subscriptionStatus = body.getProperty ("status", account.subscriptionStatus).toString();
            return okReply (object ({{"email", email}}));
        });

    postRoutes["/control/hubVersion"] = control (
        [this] (const juce::var& body, const httplib::Request&)
        {
            std::lock_guard<std::mutex> guard (lock);
            // Every field keeps its current value unless the body names it.
            hubVersion.latest = body.getProperty ("latest", hubVersion.latest).toString();
            hubVersion.build = body.getProperty ("build", hubVersion.build).toString();
            hubVersion.floor = body.getProperty ("floor", hubVersion.floor).toString();
            hubVersion.sha256 = body.getProperty ("sha256", hubVersion.sha256).toString();
            hubVersion.installerUrl = body.getProperty ("installerUrl", hubVersion.installerUrl).toString();
            hubVersion.publishSha256 = (bool) body.getProperty ("publishSha256", hubVersion.publishSha256);
            return okReply (object ({{"latest", hubVersion.latest}}));
        });

    postRoutes["/control/productVersion"] = control (
        [this] (const juce::var& body, const httplib::Request&)
        {
            const auto id = body.getProperty ("id", "").toString().trim().toLowerCase();

            if (id.isEmpty())
                return refusal (400, "missing_id");

            const auto latest = body.getProperty ("latest", "").toString().trim();
            // The default installer payload is 256 * 1024 = 262144 bytes.
            const auto payload = (juce::int64) body.getProperty ("installerPayloadBytes", 256 * 1024);

            // An empty "latest" is passed through unchanged; only a false result from
            // publishVersion is turned into 500 "installer_not_written".
            if (! publishVersion (id, latest, (bool) body.getProperty ("release", false), payload))
                return refusal (500, "installer_not_written");

            return okReply (object ({{"id", id}, {"latest", latest}}));
        });

    getRoutes["/control/requests"] = control (
        [this] (const juce::var&, const httplib::Request& request)
        {
            std::lock_guard<std::mutex> guard (lock);
            // Count, headers and method are looked up independently by exact path; a path never
            // seen gives count 0 and empty strings.
            const juce::String path (request.get_param_value ("path"));
            const auto count = requestCounts.find (path);
            const auto headers = requestHeaders.find (path);
            const auto method = requestMethods.find (path);
            return okReply (
                object ({{"count", count != requestCounts.end() ? count->second : 0},
                         {"headers", headers != requestHeaders.end() ? headers->second : juce::String()},
                         {"method", method != requestMethods.end() ? method->second : juce::String()}}));
        });

    postRoutes["/control/reset"] = control (
        [this] (const juce::var&, const httplib::Request&)
        {
            resetToFreshState();
            return okReply (object ({{"now", now()}}));
        });

    // What a client in another process (or under Wine) needs to address the service and its files.
    getRoutes["/control/info"] = control (
        [this] (const juce::var&, const httplib::Request&)
        {
            return okReply (object (
                {{"port", boundPort.load()}, {"dataFolder", data.getFullPathName()}, {"now", now()}}));
        });

    getRoutes["/control/digest"] = control (
        [this] (const juce::var&, const httplib::Request& request) {
            return okReply (
                object ({{"sha256", digestOf (juce::String (request.get_param_value ("path")))}}));
        });

    postRoutes["/control/tokenEmail"] = control (
        [this] (const juce::var& body, const httplib::Request&)
        {
            // verifyHs256Token gives an empty string for a malformed, tampered or expired token,
            // so the reply then carries email "" with a success status.
            return okReply (object (
                {{"email", verifyHs256Token (options.tokenSecret, body["token"].toString(), now())}}));
        });

    postRoutes["/control/ledger"] = control (
        [this] (const juce::var& body, const httplib::Request&)
        {
            const auto email = body["email"].toString().trim().toLowerCase();

            if (email.isEmpty())
                return refusal (400, "invalid_email");

            // The pack name is lower-cased but the sample is passed exactly as sent.
            recordDownload (email, body["pack"].toString().toLowerCase(), body["sample"].toString());
            return okReply (object ({{"email", email}}));
        });

    postRoutes["/control/endlessPackList"] = control (
        [this] (const juce::var& body, const httplib::Request&)
        {
            const auto pack = body["pack"].toString().toLowerCase();
            std::lock_guard<std::mutex> guard (lock);

            // Without "endless" the pack is marked endless; sending false removes it, and the set
            // ignores repeats either way.
            if ((bool) body.getProperty ("endless", true))
                endlessPackLists.insert (pack);
            else
                endlessPackLists.erase (pack);

            return okReply (object ({{"pack", pack}}));
        });

    postRoutes["/control/extraProducts"] = control (
        [this] (const juce::var& body, const httplib::Request&)
        {
            std::lock_guard<std::mutex> guard (lock);
            // Negative counts are clamped to 0.
            extraProducts = juce::jmax (0, (int) body.getProperty ("count", 0));
            return okReply (object ({{"count", extraProducts}}));
        });
}
} // namespace devservice
