#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace devservice
{
//==============================================================================
/** One way of making a request misbehave, armed with DevService::injectFault.

    Build one with the static makers below. A fault that shapes the body (dropAfterBytes, wrongContentLength,
    slowBody, ignoreRange, changedFile, runawayBody) acts on whatever the path answers, JSON or file;
    resizedFile acts on file answers only; the others replace or delay the whole answer. withoutValidators()
    adds to any of them that a file answer names no version.
*/
struct Fault final
{
    enum class Kind
    {
        statusJson,         ///< answer `status` with the envelope {"ok":false,"reason":reason}
        statusHtml,         ///< answer `status` with a small HTML error page (what a proxy sends)
        dropAfterBytes,     ///< send the real headers, then close the connection after `bytes` body bytes
        ignoreRange,        ///< answer a Range request with 200 and the whole body
        wrongContentLength, ///< declare Content-Length as the real length + `bytes` (may be negative)
        slowBody,           ///< send the body at `bytesPerSecond`
        delayHeaders,       ///< wait `delayMs` before answering at all
        notJson,            ///< answer 200 with a body that is not JSON
        deepJson,           ///< answer 200 with JSON nested `depth` levels deep
        changedFile,        ///< serve different bytes of the same length, with a new ETag and Last-Modified
        resizedFile, ///< serve another version `bytes` long (the file's bytes flipped, repeated as needed)
        runawayBody, ///< send no Content-Length, then the body over and over: `bytes` in all
        rawAnswer,   ///< answer `status` with exactly `body` as `contentType` (any bytes, any shape)
        redirect     ///< answer `status` (a 3xx) with `Location: body`
    };

    Kind kind = Kind::statusJson;
    int status = 500;
    juce::String reason{"server_error"};
    juce::int64 bytes = 0;
    juce::int64 bytesPerSecond = 0;
    int delayMs = 0;
    int depth = 0;
    juce::String contentType{"application/json"};
    juce::String body;
    bool validators = true; ///< false: a file answer carries no ETag and no Last-Modified

    static Fault statusWithJson (int status, const juce::String& reason);
    static Fault statusWithHtml (int status);
    static Fault dropAfter (juce::int64 bodyBytes);
    static Fault rangeIgnored();
    static Fault wrongLength (juce::int64 declaredMinusReal);
    static Fault slow (juce::int64 bytesPerSecond);
    static Fault delayBeforeHeaders (int milliseconds);
    static Fault nonJsonBody();
    static Fault deeplyNestedJson (int depth = 100000);
    static Fault fileChanged();

    /** Another version of the file, `newSize` bytes long, with its own ETag and Last-Modified; ranges are
        served from it. */
    static Fault resized (juce::int64 newSize);

    /** An answer without a Content-Length whose body repeats until `sentBytes` went out: to a client that
        expects the real size, a body without end (a bound keeps a client that never stops from filling the
        disk). */
    static Fault runawayBody (juce::int64 sentBytes);
    static Fault answer (int status, const juce::String& body,
                         const juce::String& contentType = "application/json");
    static Fault redirectTo (int status, const juce::String& location);

    /** This fault, from a server that cannot say which version of a file it sends: no ETag, no
        Last-Modified. */
    Fault withoutValidators() const;
};

//==============================================================================
/** The row that "/api/getVersion?product=hub" answers with. The answer spells its keys in a mix:
    windows_latest_version, latest_version, windows_download_url, windows_build_number, release_notes in
    snake_case; windowsSha256, windowsMinSupportedVersion, macBuildNumber in camelCase; mac_download_url is
    the text "null" beside macDownloadURL. */
struct HubVersionRow final
{
    juce::String latest{"0.13.9"};
    juce::String build{"14"};
    juce::String floor{"0.12.0"};
    juce::String sha256;       ///< empty: the digest of the generated hub installer
    juce::String installerUrl; ///< empty: the service's own address of the generated hub installer
    bool publishSha256 = true; ///< false: the row carries no installer digest under either spelling
};

//==============================================================================
/** A local HTTP stand-in of the maker's web service, bound to 127.0.0.1 only.

    Tests start one in-process on an ephemeral port and steer it through this class; the executable
    ombrix-devservice wraps one and exposes the same controls on the loopback control endpoint.
    Accounts, codes, tokens and the download ledger live in memory; generated files live in the data folder.

    All member functions are thread-safe; requests are answered on the server's own worker threads.

    Sign-in answers (JSON envelope {"ok":false,"reason":...} on refusals):
    - POST /api/sendHubLoginCode {email}: 200 {"ok":true,"data":{"email","expires_in"}}; 400 "invalid_email";
      429 "too_many_requests" after maxCodeSendsPerWindow sends. A new code replaces the previous one.
    - POST /api/verifyHubLoginCode {email, code, accept_terms_version, ...}: 200
   {"ok":true,"data":{"token","email"}}; 400 "invalid_code" (no code sent, or wrong: counts a try); 429
   "code_locked" once maxWrongCodeTries wrong tries were made, even for the right code; 410 "code_expired";
   403 "consent_required" when consent is enforced and accept_terms_version is missing or not the current
   stamp (the code stays valid). A successful verification spends the code.
    - GET /api/legalVersions: {"ok":true,"data":{"terms_privacy_version","terms":{"url"},"privacy":{"url"}}}.
    - GET /api/googleStart: without parameters 200 {"ok":true,...}, or 503 "google_not_configured" when
   switched off; with `challenge` (43..128 base64url characters) and `state` an HTML page whose links lead to
      "ombrixhub://auth?code=...&state=..." and "ombrixhub://auth?error=denied&state=..."; an optional
      `login_hint` chooses the address signed in (else Options::googleEmail).
    - POST /api/googleFinish {code, verifier, accept_terms_version, ...}: 200
   {"ok":true,"data":{"token","email"}}; 400 "invalid_code" (unknown or already used), "code_expired",
   "invalid_verifier" (base64url of the verifier's SHA-256 is not the challenge); 403 "consent_required". Any
   attempt spends the code. Tokens are HS256 three-part tokens whose payload carries `sub`, `email`, `iat` and
   `exp`; Bearer endpoints answer 401 "unauthorized" for a missing, forged or expired token.

    Catalog and account answers:
    - GET /api/productsManifest (public): {"ok":true,"data":{"products":[...]}}, keys in both spellings,
      formats as a text and as arrays, releaseNotes as objects and lines, store chips, the hidden product
      "tamber", free products by flag and by id, and installer and image addresses with queries.
    - GET /api/getOwnedProducts?email= and GET /api/getSubscription (Bearer): owned_products rows with
      product_id and status; all_access, status, renewing, current_period_end. A different `email` than
      the token's answers 403 "forbidden".
    - POST /api/getBankManifest {product} (Bearer): at the root {"ok","valid","product","banks":[{bank_id,
      file, url, size_bytes, sha256}]} (one bank announced without url); 404 "unknown_product",
      403 "no_entitlement".
    - GET /api/getVersion?product=hub (public): see HubVersionRow; other products 404 "unknown_product".
    - GET /api/hub-feed.json: the bare {"posts":[...]} of the news feed, without the envelope.

    Samples answers:
    - GET /api/packDirectory (public): {"packs":[...]}; each downloadEndpoint is one of
      "/api/downloadPack?product=<id>", "/api/packs/<id>/download" or an absolute address.
    - GET /api/packSamples?product=<id>[&page=n] (public): four rows a page, "next" the following page or
      null on the last (see setEndlessPackList); 404 "unknown_pack".
    - GET /api/getPackDownloads (Bearer): the ledger lines.
    - GET <downloadEndpoint> with intent=preview|download (Bearer): 302 with Location (the archive)
      and a JSON body; 403 "not_owned" for a download of a pack not on the account, 400 "invalid_intent".

    Files: GET /files/<path> with Content-Length, ETag, Last-Modified, single Range requests (206 with
    Content-Range, 416 with a Content-Range that names only the size; with an If-Range that no longer names
    the served version, 200 with the whole file), and If-None-Match / If-Modified-Since
   (304). A known path asked with the other method answers 405 "method_not_allowed" with an Allow header; an
   unknown path 404 "not_found".
*/
class DevService final
{
public:
    struct Options final
    {
        /** Where generated files live; created and filled on start() when missing. Empty: a folder under
            the system's temporary directory that is shared by every run of the same build. */
        juce::File dataFolder;

        /** 0 picks a free ephemeral port. */
        int port = 0;

        /** When true, sign-in needs `accept_terms_version` equal to legalStamp, else "consent_required". */
        bool consentEnforced = true;

        juce::String legalStamp{"2026-03-01"};

        /** Lifetime of an e-mailed login code and of a Google code, in seconds of the service clock. */
        juce::int64 codeLifetimeSeconds = 600;

        /** Lifetime of a token issued at sign-in, in seconds of the service clock. */
        juce::int64 tokenLifetimeSeconds = 30 * 24 * 3600;

        /** Wrong tries after which a login code is locked ("code_locked"). */
        int maxWrongCodeTries = 5;

        /** Codes one address may request within codeSendWindowSeconds before "too_many_requests". */
        int maxCodeSendsPerWindow = 5;
        juce::int64 codeSendWindowSeconds = 600;

        /** The secret that signs tokens (HS256). */
        juce::String tokenSecret{"ombrix-devservice-secret"};

        /** The address a finished Google sign-in signs in as. */
        juce::String googleEmail{"google.user@example.com"};

        HubVersionRow hubVersion;

        /** Also generate the large file for throughput benchmarks (slow; off for tests). */
        bool generateLargeFile = false;

        /** Start time of the service clock in Unix seconds; 0 means the real time at construction. */
        juce::int64 clockStart = 0;

        /** Called on a server thread whenever a login code is "mailed". */
        std::function<void (const juce::String& email, const juce::String& code)> onLoginCodeMailed;
    };

    explicit DevService (Options options);
    ~DevService();

    //==============================================================================
    /** Generates missing data, binds 127.0.0.1 and starts answering. Returns false (and logs why) when the
        port cannot be bound or the data folder cannot be written. Blocks until the server is listening. */
    bool start();

    /** Stops answering and joins the server thread. Safe to call twice. */
    void stop();

    /** The bound port; 0 before start(). */
    int port() const;

    /** "http://127.0.0.1:<port>", without a trailing slash. */
    juce::String baseUrl() const;

    /** The address of the Google start page: baseUrl() + "/api/googleStart". */
    juce::String googleStartUrl() const;

    /** The data folder in use (resolved from Options). */
    juce::File dataFolder() const;

    /** The address of a generated file, e.g. fileUrl ("packs/drum-forge.zip"), each path part
        percent-escaped; see DevData.h for the paths.
     */
    juce::String fileUrl (const juce::String& relativePath) const;

    /** The address of the large throughput file (present only with Options::generateLargeFile). */
    juce::String largeFileUrl() const;

    /** The published SHA-256 (lower-case hex) of a generated file; empty when it is not one. */
    juce::String publishedDigest (const juce::String& relativePath) const;

    /** A model manifest (the JSON text the hub reads as its override file) for the generated de-reverb
        model this service serves: url, filename, size_mb and sha256. The generated model is small, so the
        manifest announces 1 MB; the hub's built-in manifest announces the real model's size instead. */
    juce::String modelManifestJson() const;

    //==============================================================================
    /** The newest login code "mailed" to the address (trimmed, case-insensitive); empty when none. */
    juce::String lastLoginCode (const juce::String& email) const;

    /** The Google code issued for a flow's `state` by the Google start page; empty when none. */
    juce::String googleCodeForState (const juce::String& state) const;

    /** false: the Google start address answers 503 (the hub then hides its Google button). */
    void setGoogleAvailable (bool available);

    /** Changes whether sign-in insists on the current legal stamp. */
    void setConsentEnforced (bool enforced);

    /** Changes the current legal stamp (what "/api/legalVersions" publishes and sign-in insists on). */
    void setLegalStamp (const juce::String& stamp);

    //==============================================================================
    /** The service clock in Unix seconds (real time plus every advanceClock). */
    juce::int64 now() const;

    /** Moves the service clock forward (or back, when negative): code and token expiry follow it. */
    void advanceClock (juce::int64 seconds);

    /** Mints a token for the address that expires at `expiresAtUnixSeconds`, signed like sign-in tokens. */
    juce::String signToken (const juce::String& email, juce::int64 expiresAtUnixSeconds) const;

    /** Mints a token for the address that expires tokenLifetimeSeconds from now(). */
    juce::String signToken (const juce::String& email) const;

    /** The e-mail of a token whose signature is good and whose `exp` lies after now(); empty otherwise. */
    juce::String emailOfValidToken (const juce::String& token) const;

    //==============================================================================
    /** Accounts. An address not configured here owns the free products only and has no subscription;
        the demo account "demo@ombrix.test" owns a few products, among them the hidden "tamber". Addresses are
       compared lower-cased. */
    void grantProduct (const juce::String& email, const juce::String& productId);
    void setOwnedProducts (const juce::String& email, const juce::StringArray& productIds);
    void setSubscription (const juce::String& email, bool allAccess, const juce::String& status);

    /** Adds a line to the account's pack download ledger ("/api/getPackDownloads"); an empty sampleId
        stands for the whole pack. */
    void recordPackDownload (const juce::String& email, const juce::String& packId,
                             const juce::String& sampleId);

    /** true: "/api/packSamples" for the pack announces a following page on every page, without end (each
        page lists the pack's first rows again, with ids made unique by the page number). */
    void setEndlessPackList (const juce::String& packId, bool endless);

    /** Replaces the row "/api/getVersion?product=hub" answers with. */
    void setHubVersion (const HubVersionRow& row);

    /** Publishes a product's latest version: the products manifest serves it from now on, under the key
        spelling the product already uses; its installer address stays as it was. An empty version goes back
        to the built-in one. */
    void publishProductVersion (const juce::String& productId, const juce::String& version);

    /** Publishes a new release of a plugin: its latest version as publishProductVersion does, and an
        installer that installs that version ("installers/<id>-setup-<version>.run", carrying
        installerPayloadBytes of made-up plugin binary) under the product's own installer key, with its
        digest and size where the product publishes those. False when the installer could not be written.
     */
    bool releaseProductVersion (const juce::String& productId, const juce::String& version,
                                juce::int64 installerPayloadBytes = 256 * 1024);

    /** Appends generated free products ("extra-<n>", every fifth a pack, the rest plugins at version
        "1.<n % 10>.0") after the built-in ones, for large catalogues. Their files are
        "generated/extra-<n>.zip" (packs) and "generated/extra-<n>.run" (plugins) under the data folder's
        "files", served when a caller puts them there. */
    void setExtraProducts (int count);

    //==============================================================================
    /** Makes requests whose path begins with `pathPrefix` misbehave. `count` > 0 arms the fault for that
        many requests; count <= 0 keeps it until clearFaults(). The newest matching fault wins. */
    void injectFault (const juce::String& pathPrefix, const Fault& fault, int count = 1);

    /** Disarms every fault. */
    void clearFaults();

    /** How many requests have reached the path (exact path, query excluded) since start(). */
    int requestCount (const juce::String& path) const;

    /** The headers of the newest request to the path, one "name: value" per line; empty when none. */
    juce::String lastRequestHeaders (const juce::String& path) const;

    /** The method of the newest request to the path ("GET", "POST", "DELETE", ...); empty when none. */
    juce::String lastRequestMethod (const juce::String& path) const;

    //==============================================================================
    /** Enables the loopback control endpoint (for the executable; off in-process). Every call needs the
        header "X-Devservice-Control: 1" and comes from 127.0.0.1; bodies are JSON:
        - POST /control/fault {path, kind, count, status, reason, bytes, bytesPerSecond, delayMs, depth,
       contentType, body}, kind one of "status_json", "status_html", "drop_after_bytes", "ignore_range",
       "wrong_content_length", "slow_body", "delay_headers", "not_json", "deep_json", "changed_file",
       "resized_file", "runaway_body", "raw_answer", "redirect" (status and Location in body), and
       validators (false: no ETag or Last-Modified); POST /control/clearFaults
        - POST /control/clock {advanceSeconds}; POST /control/google {available}; POST /control/consent
       {enforced, stamp}
        - GET /control/loginCode?email=; GET /control/googleCode?state=; GET /control/requests?path=
        - POST /control/token {email, expiresAt}; POST /control/account {email, owned, allAccess, status}
        - POST /control/hubVersion {latest, build, floor, sha256, installerUrl, publishSha256}
        - POST /control/productVersion {id, latest, release, installerPayloadBytes} (release true: as
       releaseProductVersion); POST /control/extraProducts {count}
        - POST /control/account also takes {grant} (one product added to the owned ones)
        - GET /control/requests?path= answers {count, headers, method} of the newest request to the path
        - POST /control/ledger {email, pack, sample}; POST /control/endlessPackList {pack, endless}
        - POST /control/tokenEmail {token}: the e-mail of a valid token, else empty
        - GET /control/digest?path=: the published SHA-256 of a generated file
        - GET /control/info: {port, dataFolder, now}
        - POST /control/reset: back to what a new service with default options holds (faults, accounts,
       codes, ledgers, clock, switches and request records), keeping the generated files */
    void enableControlEndpoint (bool enabled);

    struct Impl;

private:
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DevService)
};
} // namespace devservice
