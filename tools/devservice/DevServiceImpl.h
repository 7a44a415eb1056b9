#pragma once

#include "DevService.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace devservice
{
/** One answer before faults and ranges are applied: a status and either a text body or a file. */
struct Reply final
{
    int status = 200;
    std::string contentType{"application/json"};
    std::string body;
    juce::File file; ///< when set, the body is this file, served with ranges and conditional requests
    std::vector<std::pair<std::string, std::string>> headers;
};

/** {"ok":true,"data":data} with the given status. */
Reply okReply (const juce::var& data, int status = 200);

/** {"ok":false,"reason":reason} with the given status. */
Reply refusal (int status, const juce::String& reason);

/** A bare JSON payload, without the envelope. */
Reply jsonReply (const juce::var& payload, int status = 200);

Reply htmlReply (int status, const juce::String& html);

/** A JSON object built from name/value pairs, in order. */
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties);

struct SentCode final
{
    juce::String code;
    juce::int64 issuedAt = 0;
    int wrongTries = 0;
};

struct GoogleGrant final
{
    juce::String code, challenge, state, email;
    juce::int64 issuedAt = 0;
};

struct Account final
{
    juce::StringArray owned;
    bool allAccess = false;
    juce::String subscriptionStatus{"none"};
};

struct LedgerLine final
{
    juce::String product, sampleId, firstDownloadedAt, lastDownloadedAt;
    int downloadCount = 0;
};

struct ArmedFault final
{
    juce::String prefix;
    Fault fault;
    int remaining = 1; ///< <= 0: until cleared
};

using Handler = std::function<Reply (const httplib::Request&)>;

/** The service's state and its route handlers; the handlers live in one file per area. */
/** The installer of a version published after start: its file under the data folder's "files". */
struct ReleasedInstaller
{
    juce::String path;
    juce::String sha256;
    juce::int64 size = 0;
};

struct DevService::Impl final
{
    explicit Impl (Options o);

    /** The accounts and ledgers every new service starts with; call with the lock held or before start. */
    void seedAccounts();

    /** Forgets everything tests changed (see DevService::enableControlEndpoint, /control/reset). */
    void resetToFreshState();

    //==============================================================================
    void registerRoutes();
    void registerSignInRoutes();
    void registerCatalogRoutes();
    void applyPublishedVersions (juce::Array<juce::var>& products);
    void addExtraProducts (juce::Array<juce::var>& products);
    void registerSampleRoutes();
    void registerControlRoutes();

    void handle (const httplib::Request& request, httplib::Response& response, bool isPost);
    std::optional<Fault> takeFault (const juce::String& path);
    void send (const httplib::Request& request, httplib::Response& response, Reply reply,
               const std::optional<Fault>& fault);

    /** Waits up to `ms`, returning early when the service stops; false when it stopped. */
    bool pause (int ms);

    /** The e-mail of the request's valid Bearer token; empty when missing, forged or expired. */
    juce::String bearerEmail (const httplib::Request& request) const;

    /** The address under which a file of the data folder is served. */
    juce::String fileUrl (const juce::String& relativePath) const;

    juce::int64 now() const;
    Account accountFor (const juce::String& email) const;

    /** Whether the account may download the product: owned, free, or covered by its subscription. */
    bool entitled (const juce::String& email, const juce::String& productId) const;

    /** The generated file's published size and digest, from the index. */
    juce::int64 sizeOf (const juce::String& relativePath) const;
    juce::String digestOf (const juce::String& relativePath) const;

    /** Publishes a product's latest version and, with `release` and a version, writes the installer that
        installs it; takes the lock. False when the installer could not be written. */
    bool publishVersion (const juce::String& productId, const juce::String& version, bool release,
                         juce::int64 payloadBytes);

    /** Adds or bumps a line of the account's download ledger; takes the lock. */
    void recordDownload (const juce::String& email, const juce::String& packId, const juce::String& sampleId);

    /** A Bearer-protected route: answers 401 "unauthorized" unless the token is good. */
    Handler withAccount (std::function<Reply (const httplib::Request&, const juce::String& email)> handler);

    //==============================================================================
    Options options;
    juce::File data;
    httplib::Server server;
    std::thread serverThread;
    std::atomic<int> boundPort{0};
    std::atomic<bool> stopping{false};
    std::atomic<bool> controlEnabled{false};
    std::atomic<bool> googleAvailable{true};
    std::atomic<juce::int64> clockOffset{0};

    std::mutex stopMutex;
    std::condition_variable stopSignal;

    mutable std::mutex lock; // guards everything below
    std::map<juce::String, SentCode> codes;
    std::map<juce::String, std::vector<juce::int64>> sendTimes;
    std::map<juce::String, juce::String> lastCodes;
    std::map<juce::String, GoogleGrant> googleGrants; // by code
    std::map<juce::String, juce::String> googleCodesByState;
    std::map<juce::String, Account> accounts;
    std::vector<ArmedFault> faults;
    std::map<juce::String, int> requestCounts;
    std::map<juce::String, juce::String> requestHeaders;
    std::map<juce::String, juce::String> requestMethods;
    HubVersionRow hubVersion;
    std::map<juce::String, juce::String> publishedVersions;       // product id -> latest version served
    std::map<juce::String, ReleasedInstaller> releasedInstallers; // product id -> its newer installer
    int extraProducts = 0;                                   // generated products after the built-in ones
    std::map<juce::String, std::vector<LedgerLine>> ledgers; // by e-mail
    std::set<juce::String> endlessPackLists;                 // lower-cased pack ids
    juce::var index;                                         // written once in start(), read-only afterwards

    std::map<std::string, Handler> getRoutes, postRoutes;
};
} // namespace devservice
