/*
 * Implements the local service: the reply builders, the state shared under one mutex, and the
 * start sequence that generates data, loads the index, registers routes and runs the HTTP server
 * on its own thread. Every GET, POST, PUT and DELETE goes through handle, which logs the request,
 * takes any armed fault, picks a route by method and path, and passes the reply to send. Tests
 * steer the service through the public methods, which lock the same mutex as the handlers. A clock
 * offset shifts now() for token checks and timestamps.
 */
#include "DevServiceImpl.h"

#include "DevCrypto.h"
#include "DevData.h"
#include "DevHttp.h"

namespace devservice
{
//==============================================================================
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // Each call builds a fresh DynamicObject that the var takes over. A repeated name overwrites
    // the earlier value.
    auto* o = new juce::DynamicObject();

    for (const auto& [name, value] : properties)
        o->setProperty (name, value);

    return juce::var (o);
}

Reply jsonReply (const juce::var& payload, int status)
{
    Reply r;
    r.status = status;
    // The true argument writes the JSON on one line.
    r.body = juce::JSON::toString (payload, true).toStdString();
    return r;
}

Reply okReply (const juce::var& data, int status)
{
    // Success is wrapped as {ok: true, data} and refusal as {ok: false, reason}, so clients branch
    // on ok before reading either field.
    return jsonReply (object ({{"ok", true}, {"data", data}}), status);
}

Reply refusal (int status, const juce::String& reason)
{
    return jsonReply (object ({{"ok", false}, {"reason", reason}}), status);
}

Reply htmlReply (int status, const juce::String& html)
{
    Reply r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body = html.toStdString();
    return r;
}

//==============================================================================
static juce::File defaultDataFolder()
{
    // One folder per generator version: services of different versions on one machine do not take turns
    // regenerating a shared folder.
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("ombrix-devservice-data-v" + juce::String (generatedDataVersion()));
}

DevService::Impl::Impl (Options o)
    : options (std::move (o))
    , data (options.dataFolder == juce::File() ? defaultDataFolder() : options.dataFolder)
    , hubVersion (options.hubVersion)
{
    // The clock is kept as an offset that still advances in real time. With clockStart 1000 and
    // the wall clock at 5000, the offset is -4000, so now() starts at 1000.
    const auto start = options.clockStart > 0 ? options.clockStart : juce::Time::currentTimeMillis() / 1000;
    clockOffset = start - juce::Time::currentTimeMillis() / 1000;
    seedAccounts();
}

void DevService::Impl::seedAccounts()
{
    // The demo account also owns the retired product the catalog hides by policy, as its existing owners do.
    accounts["demo@ombrix.test"] =
        Account{{"koppa", "drum-forge", "velvet-keys-pack", "tamber"}, false, "none"};
    // recordDownload matches on product and sample id together, so these two seeded lines stay
    // separate and later downloads update them in place.
    ledgers["demo@ombrix.test"] = {
        {"drum-forge", "", "2026-01-05T18:22:10Z", "2026-02-11T09:03:44Z", 2},
        {"night-textures", "night-textures-03", "2026-02-01T20:10:00Z", "2026-02-01T20:10:00Z", 1}};
    accounts["subscriber@ombrix.test"] = Account{{}, true, "active"};
}

void DevService::Impl::resetToFreshState()
{
    // What a new service with default options would hold; the generated files, the port and the data folder
    // stay, so tests sharing one running service each start from the same state without regenerating.
    Options fresh;
    // Only these four options survive a reset. Every other option, the token secret and consent
    // settings included, goes back to its default.
    fresh.dataFolder = options.dataFolder;
    fresh.port = options.port;
    fresh.generateLargeFile = options.generateLargeFile;
    fresh.onLoginCodeMailed = options.onLoginCodeMailed;

    // Every field is cleared within one hold of the lock, so no locked read sees a half-cleared
    // state.
    std::lock_guard<std::mutex> guard (lock);
    options = fresh;
    hubVersion = options.hubVersion;
    // An offset of 0 puts now() back on the wall clock, whatever clockStart the service began
    // with.
    clockOffset = 0;
    googleAvailable = true;
    codes.clear();
    sendTimes.clear();
    lastCodes.clear();
    googleGrants.clear();
    googleCodesByState.clear();
    accounts.clear();
    ledgers.clear();
    faults.clear();
    requestCounts.clear();
    requestHeaders.clear();
    requestMethods.clear();
    publishedVersions.clear();
    releasedInstallers.clear();
    extraProducts = 0;
    endlessPackLists.clear();
    // seedAccounts takes no lock itself and runs under the one held here, restoring the accounts
    // seeded at construction.
    seedAccounts();
}

juce::int64 DevService::Impl::now() const
{
    // No lock is taken: clockOffset is read atomically, and advanceClock adds to it atomically.
    return juce::Time::currentTimeMillis() / 1000 + clockOffset.load();
}

Account DevService::Impl::accountFor (const juce::String& email) const
{
    std::lock_guard<std::mutex> guard (lock);
    // An unknown email gives a default Account, so callers need no separate existence check.
    const auto found = accounts.find (email.trim().toLowerCase());
    return found != accounts.end() ? found->second : Account{};
}

bool DevService::Impl::entitled (const juce::String& email, const juce::String& productId) const
{
    const auto account = accountFor (email);
    const auto id = productId.toLowerCase();
    // Beyond owned ids and all-access, three ids are open to any email, and all-access never
    // covers "brel". For example, a subscriber owning nothing is entitled to koppa but not to
    // brel.
    return account.owned.contains (id, true) || id == "varnel" || id == "lunet-free" || id == "odd-corners" ||
           (account.allAccess && id != "brel");
}

juce::int64 DevService::Impl::sizeOf (const juce::String& relativePath) const
{
    // A path missing from the index's files map reads as size 0, and in digestOf as an empty
    // string.
    return (juce::int64) index["files"][juce::Identifier (relativePath)]["size"];
}

juce::String DevService::Impl::digestOf (const juce::String& relativePath) const
{
    return index["files"][juce::Identifier (relativePath)]["sha256"].toString();
}

void DevService::Impl::recordDownload (const juce::String& email, const juce::String& packId,
                                       const juce::String& sampleId)
{
    std::lock_guard<std::mutex> guard (lock);
    // The time comes from the shifted clock, so advanceClock moves ledger times too.
    const auto when = isoTime (now());
    auto& lines = ledgers[email];

    // A repeat of the same product and sample updates the last time and count instead of adding a
    // line. Matching is case-sensitive.
    for (auto& line : lines)
    {
        if (line.product == packId && line.sampleId == sampleId)
        {
            line.lastDownloadedAt = when;
            ++line.downloadCount;
            return;
        }
    }

    lines.push_back ({packId, sampleId, when, when, 1});
}

Handler
DevService::Impl::withAccount (std::function<Reply (const httplib::Request&, const juce::String&)> handler)
{
    return [this, handler] (const httplib::Request& request)
    {
        // An empty email means no accepted bearer token; the wrapped handler then never runs and a
        // 401 goes back instead.
        const auto email = bearerEmail (request);
        return email.isEmpty() ? refusal (401, "unauthorized") : handler (request, email);
    };
}

juce::String DevService::Impl::bearerEmail (const httplib::Request& request) const
{
    const juce::String header (request.get_header_value ("Authorization"));

    if (! header.startsWithIgnoreCase ("Bearer "))
        return {};

    // The token is checked against the service secret at now(), the shifted time. The result is
    // lowercased to match the account keys.
    return verifyHs256Token (options.tokenSecret, header.substring (7).trim(), now()).toLowerCase();
}

juce::String DevService::Impl::fileUrl (const juce::String& relativePath) const
{
    juce::StringArray parts;

    // Each segment is escaped on its own, so slashes survive as separators: "packs/a b.jpg"
    // becomes ".../files/packs/a%20b.jpg".
    for (const auto& part : juce::StringArray::fromTokens (relativePath, "/", ""))
        parts.add (juce::URL::addEscapeChars (part, false));

    return "http://127.0.0.1:" + juce::String (boundPort.load()) + "/files/" + parts.joinIntoString ("/");
}

bool DevService::Impl::pause (int ms)
{
    std::unique_lock<std::mutex> guard (stopMutex);
    // Waits up to ms and returns false as soon as stop() sets stopping. The predicate also catches
    // a stop signalled before the wait began.
    return ! stopSignal.wait_for (guard, std::chrono::milliseconds (ms), [this] { return stopping.load(); });
}

std::optional<Fault> DevService::Impl::takeFault (const juce::String& path)
{
    std::lock_guard<std::mutex> guard (lock);

    // Scans from the newest fault, so the most recently armed matching prefix wins. A positive
    // count is spent one request at a time and the entry is removed at zero; a count of 0 or less
    // stays armed until cleared. Count 2 serves the fault twice, then later matches fall through
    // to older entries.
    for (auto i = faults.size(); i-- > 0;)
    {
        if (! path.startsWith (faults[i].prefix))
            continue;

        auto fault = faults[i].fault;

        if (faults[i].remaining > 0 && --faults[i].remaining == 0)
            faults.erase (faults.begin() + (std::ptrdiff_t) i);

        return fault;
    }

    return std::nullopt;
}

void DevService::Impl::registerRoutes()
{
    // If two groups assign the same path, the later assignment replaces the earlier one.
    registerSignInRoutes();
    registerCatalogRoutes();
    registerSampleRoutes();
    registerControlRoutes();
}

void DevService::Impl::handle (const httplib::Request& request, httplib::Response& response, bool isPost)
{
    const juce::String path (request.path);

    {
        // Count, headers and method are logged before faults or routing, so a test sees even
        // requests that fail. Only the last request's headers and method are kept for each path.
        std::lock_guard<std::mutex> guard (lock);
        ++requestCounts[path];

        juce::String headers;

        for (const auto& [name, value] : request.headers)
            headers << juce::String (name) << ": " << juce::String (value) << "\n";

        requestHeaders[path] = headers;
        requestMethods[path] = juce::String (request.method);
    }

    // The control endpoint is never subject to faults, so a test can always disarm them.
    const auto fault = path.startsWith ("/control/") ? std::nullopt : takeFault (path);

    // otherRoutes only serves to tell a wrong method (405) from an unknown path (404).
    auto& routes = isPost ? postRoutes : getRoutes;
    const auto& otherRoutes = isPost ? getRoutes : postRoutes;
    Reply reply;

    const auto isKnownPath = [&]
    {
        return routes.count (request.path) > 0 || otherRoutes.count (request.path) > 0 ||
               path.startsWith ("/files/");
    };

    // PUT and DELETE arrive with isPost false, so routes is the GET table. DELETE on a GET path
    // gets 405 with Allow GET. DELETE on a POST-only path misses routes and gets Allow POST. Any
    // method on a /control/ path gets 404.
    if (request.method != "GET" && request.method != "POST")
    {
        // Only GET and POST are spoken; any other method on a known path fails as a wrong method.
        reply = isKnownPath() && ! path.startsWith ("/control/") ? refusal (405, "method_not_allowed")
                                                                 : refusal (404, "not_found");

        if (reply.status == 405)
            reply.headers.push_back ({"Allow", routes.count (request.path) > 0 ? "GET" : "POST"});
    }
    else if (auto route = routes.find (request.path); route != routes.end())
        reply = route->second (request);
    else if (! isPost && path.startsWith ("/files/"))
        reply = serveDataFile (data, path.substring (7));
    else if (! path.startsWith ("/control/") &&
             (otherRoutes.count (request.path) > 0 || path.startsWith ("/files/")))
    {
        // A request sent with the wrong method fails as exactly that, not as a missing endpoint, so a
        // client mistake shows for what it is. The control paths stay hidden behind their 404.
        reply = refusal (405, "method_not_allowed");
        reply.headers.push_back ({"Allow", isPost ? "GET" : "POST"});
    }
    else
        reply = refusal (404, "not_found");

    // The fault taken earlier is passed even with a refusal, so an armed fault also shapes 404 and
    // 405 answers.
    send (request, response, std::move (reply), fault);
}

//==============================================================================
DevService::DevService (Options options)
    : impl (std::make_unique<Impl> (std::move (options)))
{
}

DevService::~DevService()
{
    stop();
}

bool DevService::start()
{
    // Once the server thread runs, start() succeeds again without rebinding or registering routes
    // twice.
    if (impl->serverThread.joinable())
        return true;

    // Data, index and routes must be ready before listening, since the routes read the index and
    // the per-pack paths are built from it.
    if (! ensureGeneratedData (impl->data, impl->options.generateLargeFile))
    {
        DBG ("devservice: the data folder " << impl->data.getFullPathName() << " could not be written");
        return false;
    }

    impl->index = loadIndex (impl->data);
    impl->stopping = false;
    impl->registerRoutes();

    auto& server = impl->server;
    // Slow and dropped bodies each hold a worker, and JUCE's libcurl keeps connections alive; a roomy pool
    // keeps parallel downloads in one test from queueing behind each other.
    server.new_task_queue = [] { return new httplib::ThreadPool (32); };
    server.set_keep_alive_timeout (2);
    // Room for a test's oversized canned answer armed over the control endpoint.
    server.set_payload_max_length (64 << 20);
    // Every path and method reaches handle. DELETE and PUT pass isPost false, and handle then
    // tells them apart by method name.
    server.Get (".*",
                [this] (const httplib::Request& q, httplib::Response& r) { impl->handle (q, r, false); });
    server.Post (".*",
                 [this] (const httplib::Request& q, httplib::Response& r) { impl->handle (q, r, true); });
    server.Delete (".*",
                   [this] (const httplib::Request& q, httplib::Response& r) { impl->handle (q, r, false); });
    server.Put (".*",
                [this] (const httplib::Request& q, httplib::Response& r) { impl->handle (q, r, false); });

    // A fixed port that fails to bind gives -1, and a port of 0 or less asks for any free port.
    // Either failure ends in the check below.
    const auto port = impl->options.port > 0
                          ? (server.bind_to_port ("127.0.0.1", impl->options.port) ? impl->options.port : -1)
                          : server.bind_to_any_port ("127.0.0.1");

    if (port <= 0)
    {
        DBG ("devservice: could not bind 127.0.0.1:" << impl->options.port);
        return false;
    }

    impl->boundPort = port;
    // boundPort is stored before the thread starts, so fileUrl and baseUrl already give the real
    // port while the server comes up.
    impl->serverThread = std::thread ([this] { impl->server.listen_after_bind(); });

    // Polls up to 500 times at 2 ms, about a second, for the server to report running; that state
    // is what start() returns.
    for (int i = 0; i < 500 && ! server.is_running(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));

    return server.is_running();
}

void DevService::stop()
{
    // Stopping a service that never started, or stopping twice, does nothing.
    if (! impl->serverThread.joinable())
        return;

    {
        // stopping is set under stopMutex before notify_all, so a waiting pause() cannot miss the
        // wake-up.
        std::lock_guard<std::mutex> guard (impl->stopMutex);
        impl->stopping = true;
    }

    impl->stopSignal.notify_all();
    impl->server.stop();
    // The join comes after server.stop(), which lets listen_after_bind return on the server
    // thread.
    impl->serverThread.join();
}

int DevService::port() const
{
    return impl->boundPort;
}

juce::String DevService::baseUrl() const
{
    return "http://127.0.0.1:" + juce::String (impl->boundPort.load());
}

juce::String DevService::googleStartUrl() const
{
    return baseUrl() + "/api/googleStart";
}

juce::File DevService::dataFolder() const
{
    return impl->data;
}

juce::String DevService::fileUrl (const juce::String& relativePath) const
{
    return impl->fileUrl (relativePath);
}

juce::String DevService::largeFileUrl() const
{
    return impl->fileUrl (largeFilePath);
}

juce::String DevService::publishedDigest (const juce::String& relativePath) const
{
    return impl->digestOf (relativePath);
}

juce::String DevService::modelManifestJson() const
{
    // The url carries the bound port through fileUrl, and the digest comes from the index.
    return juce::JSON::toString (object ({{"model", "de-reverb (generated)"},
                                          {"url", impl->fileUrl (modelPath())},
                                          {"filename", juce::File (modelPath()).getFileName()},
                                          {"size_mb", 1},
                                          {"sha256", impl->digestOf (modelPath())}}));
}

void DevService::recordPackDownload (const juce::String& email, const juce::String& packId,
                                     const juce::String& sampleId)
{
    // The email and pack id are lowercased here; the sample id is kept as given and matched
    // exactly.
    impl->recordDownload (email.trim().toLowerCase(), packId.toLowerCase(), sampleId);
}

void DevService::setEndlessPackList (const juce::String& packId, bool endless)
{
    std::lock_guard<std::mutex> guard (impl->lock);

    if (endless)
        impl->endlessPackLists.insert (packId.toLowerCase());
    else
        impl->endlessPackLists.erase (packId.toLowerCase());
}

juce::String DevService::lastLoginCode (const juce::String& email) const
{
    std::lock_guard<std::mutex> guard (impl->lock);
    const auto found = impl->lastCodes.find (email.trim().toLowerCase());
    return found != impl->lastCodes.end() ? found->second : juce::String();
}

juce::String DevService::googleCodeForState (const juce::String& state) const
{
    std::lock_guard<std::mutex> guard (impl->lock);
    const auto found = impl->googleCodesByState.find (state);
    return found != impl->googleCodesByState.end() ? found->second : juce::String();
}

void DevService::setGoogleAvailable (bool available)
{
    impl->googleAvailable = available;
}

void DevService::setConsentEnforced (bool enforced)
{
    std::lock_guard<std::mutex> guard (impl->lock);
    impl->options.consentEnforced = enforced;
}

void DevService::setLegalStamp (const juce::String& stamp)
{
    std::lock_guard<std::mutex> guard (impl->lock);
    impl->options.legalStamp = stamp;
}

juce::int64 DevService::now() const
{
    return impl->now();
}

void DevService::advanceClock (juce::int64 seconds)
{
    // The shift lasts until resetToFreshState sets the offset back to 0.
    impl->clockOffset += seconds;
}

juce::String DevService::signToken (const juce::String& email, juce::int64 expiresAtUnixSeconds) const
{
    // Tokens are issued at the shifted time, so one signed after advanceClock carries the later
    // issue time.
    return signHs256Token (impl->options.tokenSecret, email.trim().toLowerCase(), impl->now(),
                           expiresAtUnixSeconds);
}

juce::String DevService::signToken (const juce::String& email) const
{
    // Expiry defaults to the shifted now plus the configured token lifetime.
    return signToken (email, impl->now() + impl->options.tokenLifetimeSeconds);
}

juce::String DevService::emailOfValidToken (const juce::String& token) const
{
    return verifyHs256Token (impl->options.tokenSecret, token, impl->now());
}

void DevService::grantProduct (const juce::String& email, const juce::String& productId)
{
    std::lock_guard<std::mutex> guard (impl->lock);
    // The id is stored as given without duplicates; entitled matches owned ids ignoring case.
    impl->accounts[email.trim().toLowerCase()].owned.addIfNotAlreadyThere (productId);
}

void DevService::setOwnedProducts (const juce::String& email, const juce::StringArray& productIds)
{
    std::lock_guard<std::mutex> guard (impl->lock);
    // Replaces the whole owned list. Other account fields stay, and an unknown email starts from a
    // default account.
    impl->accounts[email.trim().toLowerCase()].owned = productIds;
}

void DevService::setSubscription (const juce::String& email, bool allAccess, const juce::String& status)
{
    std::lock_guard<std::mutex> guard (impl->lock);
    auto& account = impl->accounts[email.trim().toLowerCase()];
    account.allAccess = allAccess;
    account.subscriptionStatus = status;
}

void DevService::setHubVersion (const HubVersionRow& row)
{
    std::lock_guard<std::mutex> guard (impl->lock);
    impl->hubVersion = row;
}

bool DevService::Impl::publishVersion (const juce::String& productId, const juce::String& version,
                                       bool release, juce::int64 payloadBytes)
{
    const auto id = productId.trim().toLowerCase();
    const auto latest = version.trim();

    // An empty version withdraws the published version, and a non-release sets it. Either way an
    // installer released earlier is dropped, so none outlives its version.
    if (latest.isEmpty() || ! release)
    {
        std::lock_guard<std::mutex> guard (lock);
        releasedInstallers.erase (id);

        if (latest.isEmpty())
            publishedVersions.erase (id);
        else
            publishedVersions[id] = latest;

        return true;
    }

    // The same product and version always give the same bytes, so services sharing a data folder write
    // the same file.
    juce::MemoryBlock payload ((size_t) juce::jlimit ((juce::int64) 1, (juce::int64) 1 << 30, payloadBytes));
    // The seed comes from the id and version, so the payload repeats across runs. The size line
    // above clamps it to between 1 byte and 1 GiB.
    juce::Random random ((juce::int64) (id + "/" + latest).hashCode64());

    for (size_t i = 0; i < payload.getSize(); ++i)
        payload[i] = (char) random.nextInt (256);

    const auto script = linuxInstallerScript (pluginBundleName (id), latest, payload);
    // Id koppa with version 2.0 gives installers/koppa-setup-2.0.run.
    const auto path = "installers/" + id + "-setup-" + juce::File::createLegalFileName (latest) + ".run";
    const auto file = data.getChildFile ("files").getChildFile (path);
    const juce::MemoryBlock bytes (script.toRawUTF8(), script.getNumBytesAsUTF8());

    // If the folder or file cannot be written, nothing is recorded and the earlier published state
    // stays.
    if (! file.getParentDirectory().createDirectory().wasOk() ||
        ! file.replaceWithData (bytes.getData(), bytes.getSize()))
        return false;

    // The version and installer entry are set together, and only after the file is on disk.
    std::lock_guard<std::mutex> guard (lock);
    publishedVersions[id] = latest;
    releasedInstallers[id] = {path, sha256Hex (bytes.getData(), bytes.getSize()),
                              (juce::int64) bytes.getSize()};
    return true;
}

void DevService::publishProductVersion (const juce::String& productId, const juce::String& version)
{
    impl->publishVersion (productId, version, false, 0);
}

bool DevService::releaseProductVersion (const juce::String& productId, const juce::String& version,
                                        juce::int64 installerPayloadBytes)
{
    return impl->publishVersion (productId, version, true, installerPayloadBytes);
}

void DevService::setExtraProducts (int count)
{
    std::lock_guard<std::mutex> guard (impl->lock);
    // Negative counts become 0.
    impl->extraProducts = juce::jmax (0, count);
}

void DevService::injectFault (const juce::String& pathPrefix, const Fault& fault, int count)
{
    std::lock_guard<std::mutex> guard (impl->lock);
    // New faults go to the end, which takeFault scans first.
    impl->faults.push_back ({pathPrefix, fault, count});
}

void DevService::clearFaults()
{
    std::lock_guard<std::mutex> guard (impl->lock);
    impl->faults.clear();
}

int DevService::requestCount (const juce::String& path) const
{
    std::lock_guard<std::mutex> guard (impl->lock);
    const auto found = impl->requestCounts.find (path);
    return found != impl->requestCounts.end() ? found->second : 0;
}

juce::String DevService::lastRequestHeaders (const juce::String& path) const
{
    std::lock_guard<std::mutex> guard (impl->lock);
    const auto found = impl->requestHeaders.find (path);
    return found != impl->requestHeaders.end() ? found->second : juce::String();
}

juce::String DevService::lastRequestMethod (const juce::String& path) const
{
    std::lock_guard<std::mutex> guard (impl->lock);
    const auto found = impl->requestMethods.find (path);
    return found != impl->requestMethods.end() ? found->second : juce::String();
}

void DevService::enableControlEndpoint (bool enabled)
{
    impl->controlEnabled = enabled;
}
} // namespace devservice
