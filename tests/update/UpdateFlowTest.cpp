/*
 * Tests drive UpdateBarController against the local service through its launch check, download,
 * checks and opening of the installer. The UpdateFlow fixture publishes a newer hub before each
 * test and builds controllers that download into a temporary folder, read the fixture's settable
 * clock, and append every state they report through onChanged to a shared list. Tests press the
 * bar's and overlay's buttons in the order a user would. They then compare the recorded states,
 * the bar and overlay texts, log lines and the launcher's recorded calls. The refusal test runs a
 * table of server faults and resets the folder, faults and states between cases.
 */
#include "core/HubPrefs.h"
#include "update/UpdateBarController.h"

#include "support/LocalService.h"
#include "support/SelfSignedCertificate.h"

#include <DevCrypto.h>
#include <DevData.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>

#include <thread>

namespace hub
{
namespace
{
using State = UpdateBarController::State;
constexpr const char* stamp = "0.13.9.14";

// Reads the literal as UTF-8 so expected texts with the middle dot compare equal to the
// controller's strings.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::String installerPath()
{
    return devservice::hubInstallerPath();
}

// The installer's signature is served beside it under /files/ with .sig appended; faults injected
// at this path change what the controller receives as the signature.
juce::String signaturePath()
{
    return "/files/" + installerPath() + ".sig";
}

/** A self-signed certificate for 127.0.0.1, for a loopback https server the downloader is told to trust. */
class UpdateFlow : public test::LocalServiceTest
{
protected:
    // The base set-up runs first so the service exists before a version row is published to it.
    void SetUp() override
    {
        LocalServiceTest::SetUp();
        publishNewerHub();
    }

    // Only latest and build are set; the rest keep the row's defaults, which the verdict log line
    // shows as floor 0.12.0 and not mandatory.
    void publishNewerHub()
    {
        devservice::HubVersionRow row;
        row.latest = "0.14.0";
        row.build = "3";
        service.setHubVersion (row);
    }

    // Options arrive by value so a case can set its byte limit and trusted certificate first. The
    // clock is read through this, so a later change to clock is seen by a controller already
    // built; the remind test relies on that.
    std::unique_ptr<UpdateBarController> makeBar (UpdateBarController::Options options = {})
    {
        const auto folder = downloads.path();
        options.downloadsFolder = [folder] { return folder; };
        options.nowSeconds = [this] { return clock; };
        options.timeouts.stallSeconds = 5;
        auto bar = std::make_unique<UpdateBarController> (stamp, options);
        bar->onChanged = [this, b = bar.get()] { states.push_back (b->state()); };
        return bar;
    }

    /** Runs the launch check and waits for the row. */
    void check (UpdateBarController& bar)
    {
        bar.launchCheck();
        // The launch check answers asynchronously, so its outcome is read only after the first
        // reported state; clearing states is what lets a later call wait again.
        ASSERT_TRUE (test::pumpUntil ([&] { return ! states.empty(); }));
    }

    // True as soon as the state matches any listed end; false if pumpUntil gives up. Listing
    // failed and available stops the wait early on a refusal or a cancel instead of running to the
    // timeout.
    static bool settleIn (UpdateBarController& bar, std::initializer_list<State> ends)
    {
        return test::pumpUntil (
            [&]
            {
                for (auto end : ends)
                    if (bar.state() == end)
                        return true;

                return false;
            });
    }

    /** DOWNLOAD, then OPEN INSTALLER once it is on disk; returns the state it ends in. */
    State downloadAndOpen (UpdateBarController& bar)
    {
        bar.primaryPressed();

        // Anything but downloaded is returned as is, so a failed download never reaches the second
        // press.
        if (! settleIn (bar, {State::downloaded, State::failed, State::available}) ||
            bar.state() != State::downloaded)
            return bar.state();

        // The second press runs the verification, which the expected state list in the first test
        // shows coming after downloaded.
        bar.primaryPressed();
        settleIn (bar, {State::opened, State::failed});
        return bar.state();
    }

    std::vector<juce::String> openedFiles() const
    {
        std::vector<juce::String> files;

        // Only startInstaller calls count; any other launcher operation is ignored.
        for (const auto& call : launcher->calls())
            if (call.operation == "startInstaller")
                files.push_back (call.target);

        return files;
    }

    test::TemporaryFolder downloads;
    // Seconds; the remind test expects the stored remind-after to be this value plus 86400, one
    // day.
    juce::int64 clock = 1'800'000'000;
    std::vector<State> states;
};
} // namespace

TEST_F (UpdateFlow, aGenuineUpdateIsDownloadedCheckedAndOpenedOnce)
{
    auto bar = makeBar();
    check (*bar);
    EXPECT_EQ (bar->state(), State::available);
    EXPECT_EQ (bar->barView().title, "UPDATE AVAILABLE 0.14.0");
    EXPECT_EQ (bar->barView().status, "YOU HAVE 0.13.9");
    EXPECT_TRUE (bar->overlayView().visible);
    EXPECT_TRUE (
        log.contains ("[Update] launch check: installed=0.13.9 build=14 stamp=0.13.9.14 product=hub"));
    EXPECT_TRUE (
        log.contains ("[Update] verdict=update-available installed=0.13.9 installed_build=14 latest=0.14.0 "
                      "latest_build=3 bar=SHOWN overlay=SHOWN floor=0.12.0 mandatory=0 remind_after=0"));

    EXPECT_EQ (downloadAndOpen (*bar), State::opened);
    // The downloaded file takes the last path segment of the installer's address as its name
    // inside the downloads folder.
    const auto file =
        downloads.path().getChildFile (installerPath().fromLastOccurrenceOf ("/", false, false));
    EXPECT_EQ (bar->installerFile(), file);
    EXPECT_EQ (openedFiles(), std::vector<juce::String>{file.getFullPathName()});
    EXPECT_EQ (bar->barView().status, utf8 ("INSTALLER OPENED · QUIT HUB TO INSTALL"));
    EXPECT_EQ (bar->barView().secondary, "DISMISS");
    EXPECT_TRUE (
        log.contains ("[Update] gate=digest PASS -- sha256 " + service.publishedDigest (installerPath())));
    EXPECT_TRUE (log.contains ("[Update] user opened the installer: " + file.getFullPathName()));

    const std::vector<State> expected{State::available, State::downloading, State::downloaded,
                                      State::verifying, State::opened};
    EXPECT_EQ (states, expected);

    // Dismissing the overlay leaves the bar; DISMISS then hides the bar, and the installer is
    // still opened just once.
    bar->overlayDismissed();
    EXPECT_FALSE (bar->overlayView().visible);
    bar->secondaryPressed();
    EXPECT_EQ (bar->state(), State::hidden);
    EXPECT_EQ (openedFiles().size(), 1u);
}

// Every served installer below is refused, ends in the failed state with its own line, and nothing is opened.
TEST_F (UpdateFlow, everyAttackIsRefusedWithoutOpeningAnything)
{
    const auto digest = service.publishedDigest (installerPath());
    juce::MemoryBlock otherSeed;
    // A seed other than the pinned test key's, so a signature made with it is well formed but from
    // a key the controller does not pin.
    otherSeed.loadFromHexString ("7d1c0f4a9be35e2211aa55aa55aa55aa0123456789abcdef0123456789abcdef");
    const auto sigOf = [] (const juce::MemoryBlock& seed, const juce::String& hex)
    { return devservice::hubInstallerSignature (seed, hex); };

    // A loopback https server on any free port whose /hub.exe redirects to the plain http file
    // address. The controller trusts its certificate, so that case turns on the redirect and not
    // on certificate trust.
    test::TemporaryFolder tls;
    const auto certFile = tls.path().getChildFile ("cert.pem");
    const auto keyFile = tls.path().getChildFile ("key.pem");
    ASSERT_TRUE (test::writeSelfSignedCertificate (certFile, keyFile));
    httplib::SSLServer secure (certFile.getFullPathName().toRawUTF8(), keyFile.getFullPathName().toRawUTF8());
    ASSERT_TRUE (secure.is_valid());
    const auto plainAddress = service.fileUrl (installerPath());
    secure.Get ("/hub.exe", [plainAddress] (const httplib::Request&, httplib::Response& r)
                { r.set_redirect (plainAddress.toStdString()); });
    const auto securePort = secure.bind_to_any_port ("127.0.0.1");
    std::thread secureThread ([&secure] { secure.listen_after_bind(); });

    const struct
    {
        const char* name;
        std::function<void()> arrange;
        juce::String failure;
        // 1 << 30 bytes, one GiB, for every case but the oversized one, which lowers it to 64 *
        // 1024 = 65536 bytes.
        juce::int64 maxBytes = (juce::int64) 1 << 30;
    } cases[] = {
        {"no digest published",
         [&]
         {
             devservice::HubVersionRow row;
             row.latest = "0.14.0";
             row.publishSha256 = false;
             service.setHubVersion (row);
         },
         "UPDATE NOT OPENED: THE SERVER PUBLISHED NO CHECKSUM"},
        {"digest mismatch",
         [&]
         {
             devservice::HubVersionRow row;
             row.latest = "0.14.0";
             // Sixty-four hex characters, the length of a SHA-256 digest, that differ from the
             // file's own digest.
             row.sha256 = juce::String::repeatedString ("ab", 32);
             service.setHubVersion (row);
         },
         "UPDATE NOT OPENED: THE FILE DOES NOT MATCH THE SERVER"},
        {"no signature",
         [&] { service.injectFault (signaturePath(), devservice::Fault::statusWithJson (404, "not_found")); },
         "UPDATE NOT OPENED: THE FILE IS NOT CORRECTLY SIGNED"},
        {"truncated signature",
         [&]
         {
             // A signature by the pinned test key over the right digest, cut to its first 60
             // characters.
             service.injectFault (signaturePath(),
                                  devservice::Fault::answer (
                                      200,
                                      sigOf (devservice::hubUpdateTestKeySeed(), digest).substring (0, 60),
                                      "text/plain"));
         },
         "UPDATE NOT OPENED: THE FILE IS NOT CORRECTLY SIGNED"},
        {"signature of another file",
         [&]
         {
             // The pinned key signing a digest that is not the installer's.
             service.injectFault (signaturePath(),
                                  devservice::Fault::answer (200,
                                                             sigOf (devservice::hubUpdateTestKeySeed(),
                                                                    juce::String::repeatedString ("cd", 32)),
                                                             "text/plain"));
         },
         "UPDATE NOT OPENED: THE FILE IS NOT CORRECTLY SIGNED"},
        {"valid signature by an unpinned key",
         [&]
         {
             service.injectFault (signaturePath(),
                                  devservice::Fault::answer (200, sigOf (otherSeed, digest), "text/plain"));
         },
         "UPDATE NOT OPENED: THE FILE IS NOT SIGNED BY OMBRIX"},
        {"file changed on the server after its digest was published",
         [&] { service.injectFault ("/files/" + installerPath(), devservice::Fault::fileChanged(), 1); },
         "UPDATE NOT OPENED: THE FILE DOES NOT MATCH THE SERVER"},
        {"oversized body", [] {}, utf8 ("DOWNLOAD FAILED · THE FILE IS LARGER THAN ANY INSTALLER"),
         64 * 1024},
        {"https redirected to http",
         [&]
         {
             devservice::HubVersionRow row;
             row.latest = "0.14.0";
             row.installerUrl = "https://127.0.0.1:" + juce::String (securePort) + "/hub.exe";
             service.setHubVersion (row);
         },
         utf8 ("DOWNLOAD FAILED · NO USABLE INSTALLER ADDRESS")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The default row comes first, so cases that set their own row replace it and fault cases
        // start from it.
        publishNewerHub();
        c.arrange();
        UpdateBarController::Options options;
        options.maxInstallerBytes = c.maxBytes;
        options.trustedCertificate = certFile;
        auto bar = makeBar (options);
        check (*bar);
        ASSERT_EQ (bar->state(), State::available);

        EXPECT_EQ (downloadAndOpen (*bar), State::failed);
        EXPECT_EQ (bar->barView().status, c.failure);
        EXPECT_EQ (bar->barView().primary, "RETRY");
        EXPECT_TRUE (bar->silence().overlayReleased);
        EXPECT_FALSE (bar->overlayView().visible);
        EXPECT_TRUE (openedFiles().empty());
        // The name the user knows never holds a refused file.
        EXPECT_FALSE (bar->installerFile().existsAsFile());

        // The controller goes first so it no longer uses the folder that is then emptied and
        // recreated; clearing states lets the next case's check wait for its own first state.
        bar.reset();
        service.clearFaults();
        downloads.path().deleteRecursively();
        downloads.path().createDirectory();
        states.clear();
    }

    // The server thread must be stopped and joined before secure leaves scope.
    secure.stop();
    secureThread.join();
}

TEST_F (UpdateFlow, retryAfterARefusalFetchesAFreshCopy)
{
    service.injectFault ("/files/" + installerPath(), devservice::Fault::fileChanged(), 1);
    auto bar = makeBar();
    check (*bar);
    ASSERT_EQ (downloadAndOpen (*bar), State::failed);
    // The refused copy is kept under the installer's name plus .refused, so the name the user
    // knows stays empty.
    EXPECT_TRUE (
        bar->installerFile().getSiblingFile (bar->installerFile().getFileName() + ".refused").existsAsFile());

    // The fault has been used up, so this pass fetches the served file and opens it.
    EXPECT_EQ (downloadAndOpen (*bar), State::opened);
    EXPECT_EQ (openedFiles().size(), 1u);
}

TEST_F (UpdateFlow, theOverlaysUpdateOpensRightAfterTheDownload)
{
    auto bar = makeBar();
    check (*bar);
    // One press on the overlay runs download and opening without a second press on the bar.
    bar->overlayUpdatePressed();
    ASSERT_TRUE (settleIn (*bar, {State::opened, State::failed}));
    EXPECT_EQ (bar->state(), State::opened);
    EXPECT_TRUE (log.contains ("[Update] UPDATE pressed on the launch overlay"));
    EXPECT_EQ (openedFiles().size(), 1u);
}

TEST_F (UpdateFlow, cancelLaterAndAVanishedInstaller)
{
    // A slow first response keeps the download running long enough to read progress and cancel.
    service.injectFault ("/files/" + installerPath(), devservice::Fault::slow (64 * 1024), 1);
    auto bar = makeBar();
    check (*bar);
    bar->primaryPressed();
    // The press moves the state synchronously, before any bytes arrive.
    ASSERT_EQ (bar->state(), State::downloading);
    EXPECT_TRUE (bar->barView().cancel);
    ASSERT_TRUE (test::pumpUntil ([&] { return bar->barView().bytesDone > 0; }));
    EXPECT_TRUE (bar->barView().status.contains (" OF "));
    bar->later(); // not offered while downloading
    EXPECT_EQ (bar->state(), State::downloading);
    bar->cancelDownload();
    ASSERT_TRUE (settleIn (*bar, {State::available}));
    EXPECT_TRUE (log.contains ("[Update] download cancelled by the user (the .part stays for a resume)"));

    ASSERT_TRUE (settleIn (*bar, {State::available}));
    bar->primaryPressed();
    ASSERT_TRUE (settleIn (*bar, {State::downloaded}));
    ASSERT_TRUE (bar->installerFile().deleteFile());
    // The press finds the downloaded file gone and falls back to available at once instead of
    // opening.
    bar->primaryPressed();
    EXPECT_EQ (bar->state(), State::available);
    EXPECT_TRUE (log.contains ("[Update] installer is gone from disk - offering the download again"));

    bar->secondaryPressed();
    EXPECT_EQ (bar->state(), State::hidden);
    EXPECT_FALSE (bar->overlayView().visible);
    EXPECT_TRUE (openedFiles().empty());
}

TEST_F (UpdateFlow, remindMeLaterPostponesTheOverlayForADayUnlessMandatory)
{
    {
        auto bar = makeBar();
        check (*bar);
        ASSERT_TRUE (bar->overlayView().visible);
        EXPECT_TRUE (bar->overlayView().showRemindLater);
        bar->remindMeLater();
        EXPECT_FALSE (bar->overlayView().visible);
        EXPECT_EQ (bar->state(), State::available); // the bar stays
        EXPECT_EQ ((juce::int64) HubPrefs::readPref (remindAfterPref), clock + 86400);
    }

    states.clear();
    auto nextLaunch = makeBar();
    check (*nextLaunch);
    EXPECT_FALSE (nextLaunch->overlayView().visible);
    // The overlay's visibility is worked out when read, from the clock, so advancing it one day
    // shows the overlay without a new check.
    clock += 86400;
    EXPECT_TRUE (nextLaunch->overlayView().visible);

    devservice::HubVersionRow row;
    row.latest = "0.14.0";
    row.floor = "0.14.0";
    service.setHubVersion (row);
    states.clear();
    // Moves the clock back inside the postponed day, so the mandatory overlay below shows despite
    // the stored remind-after.
    clock -= 86400;
    auto mandatory = makeBar();
    check (*mandatory);
    const auto view = mandatory->overlayView();
    EXPECT_TRUE (view.visible);
    EXPECT_EQ (view.decision.title, "// UPDATE REQUIRED");
    EXPECT_FALSE (view.showRemindLater);
    mandatory->remindMeLater();
    EXPECT_TRUE (log.contains ("[Update] LATER refused -- installed 0.13.9 is below the floor 0.14.0"));
    EXPECT_TRUE (mandatory->overlayView().visible);
}

TEST_F (UpdateFlow, nothingIsOfferedWhenTheServiceCannotBeRead)
{
    // A 503 from the version endpoint leaves the controller hidden, with no bar and no overlay.
    service.injectFault ("/api/getVersion", devservice::Fault::statusWithJson (503, "maintenance"));
    auto bar = makeBar();
    check (*bar);
    EXPECT_EQ (bar->state(), State::hidden);
    EXPECT_FALSE (bar->overlayView().visible);
    EXPECT_TRUE (
        log.contains ("[Update] version row unreadable for 'hub' reason=maintenance http=503 -> nothing is "
                      "claimed"));
}
} // namespace hub
