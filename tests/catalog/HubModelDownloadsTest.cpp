/*
 * Runs HubModel's download queue, installer checks, and install and uninstall watches end to end
 * against the local service. It uses a fake registry, a temporary Downloads folder, a VST3 tree
 * and a hand-driven scheduler for timed work. One download runs at a time while others wait in
 * order; pause, resume, cancel and sign-out each decide whether the partial file stays, and the
 * queue is saved per account for that account's next session. Before an installer is opened it is
 * checked against the published size, digest or version record, and a mismatch is set aside and
 * fetched afresh. A derived fixture runs the real Linux launcher and registry reader in a
 * temporary home.
 */
#include "catalog/CatalogTestSupport.h"
#include "catalog/HubModel.h"
#include "catalog/InstalledProducts.h"
#include "core/HubConfig.h"
#include "downloads/ContentFiles.h"
#include "platform/PlatformTexts.h"
#include "platform/linux/LinuxDesktopLauncher.h"
#include "platform/linux/LinuxRegistryReader.h"
#include "support/LocalService.h"
#include "support/ManualScheduler.h"

#include <gtest/gtest.h>

using namespace hub;
using hub::test::pumpUntil;

namespace
{
using hub::test::ManualScheduler;

// Builds expected text from UTF-8 bytes, since several notices carry a separator that a plain char
// literal would not turn into the same String.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// The per-user uninstall key under which the fake registry lists uninstallers; the uninstall tests
// add subkeys below it.
constexpr const char* userUninstallRoot =
    "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

/** A signed-in model against the local service, with the Downloads folder (the Shell Folders value of a
    fake registry), the VST3 folders and the support folder of the test's own, and a hand-driven clock for
    notices and disk watches. */
class HubModelDownloadsTest : public hub::test::LocalServiceTest
{
protected:
    // Points the fake registry's Shell Folders Downloads value at the test's temporary folder, so
    // installers land where installerIn looks.
    void SetUp() override
    {
        LocalServiceTest::SetUp();
        registry->setString (platform::LinuxRegistryReader::shellFoldersKey,
                             platform::LinuxRegistryReader::downloadsValueName,
                             downloads.path().getFullPathName());
    }

    // Options that keep side effects inside the test: the catalog cache sits in the support
    // folder, VST3 folders come from the virtual vst3Folders, and delayed callbacks go to the
    // manual scheduler.
    HubModel::Options options()
    {
        HubModel::Options o;
        o.cacheFile = support.supportFolder().getChildFile ("catalog-cache.json");
        // Goes through the virtual call so the Linux fixture's override of the folders is the one
        // used.
        o.vst3Folders = [this] { return vst3Folders(); };
        o.schedule = [this] (int delayMs, std::function<void()> callback)
        { scheduler.schedule (delayMs, std::move (callback)); };
        return o;
    }

    virtual juce::Array<juce::File> vst3Folders() { return tree.folders; }

    // Signs in with a token minted by the service for the given address and waits until the first
    // catalog refresh has ended, so each test starts with entries loaded.
    std::unique_ptr<HubModel> signedIn (const juce::String& email = "demo@ombrix.test")
    {
        auto model = std::make_unique<HubModel> (options());
        model->signIn (email, service.signToken (email));
        EXPECT_TRUE (pumpUntil ([&model] { return ! model->isRefreshing(); }));
        return model;
    }

    /** Waits until nothing runs or waits, and the idle tick has been handled. */
    static void settle (HubModel& model)
    {
        // Three rounds, because a finished download can be followed by the next queued one and
        // then the idle tick. Each round waits for idle, then runs the loop 250 ms more.
        for (int round = 0; round < 3; ++round)
        {
            EXPECT_TRUE (
                pumpUntil ([&model] { return ! model.isDownloading() && model.queuedIds().isEmpty(); }));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
        }
    }

    juce::File published (const juce::String& relative) const
    {
        return service.dataFolder().getChildFile ("files").getChildFile (relative);
    }

    static bool sameContent (const juce::File& a, const juce::File& b)
    {
        juce::MemoryBlock x, y;
        // Compares bytes, so a file of the right size alone does not count as the published one;
        // it is false when either file cannot be read.
        return a.loadFileAsData (x) && b.loadFileAsData (y) && x == y;
    }

    juce::File installerIn (const juce::String& name) const { return downloads.path().getChildFile (name); }
    // The download in progress lives beside the final name with a .part suffix.
    juce::File partialOf (const juce::String& name) const { return installerIn (name + ".part"); }

    void slowDown (const juce::String& name)
    {
        // Makes the service serve this installer slowly, so it is still running when the test
        // queues behind it, pauses it or cancels it.
        service.injectFault ("/files/installers/" + name, devservice::Fault::slow (48 * 1024));
    }

    std::shared_ptr<hub::test::FakeRegistryReader> registry =
        std::make_shared<hub::test::FakeRegistryReader>();
    // Swaps the platform's registry for the fake one for the fixture's lifetime and keeps the
    // other services. It is initialised after registry, which is declared first.
    platform::ScopedServices withRegistry{[this]
                                          {
                                              auto s = platform::services();
                                              s.registry = registry;
                                              return s;
                                          }()};
    hub::test::TemporaryFolder downloads;
    hub::test::Vst3Tree tree;
    // Tests advance it by hand to fire notice clears and the looks of install and uninstall
    // watches.
    ManualScheduler scheduler;
};
} // namespace

//==============================================================================
TEST_F (HubModelDownloadsTest, TheQueueTakesEachProductOnceAndRunsThemInOrder)
{
    auto model = signedIn();
    // Only drosk is slowed, so it is still running while the rest are added, and the others finish
    // quickly once it is cancelled.
    slowDown ("drosk-setup.run");

    model->startInstallerDownload ("drosk");
    ASSERT_TRUE (model->isDownloading());
    // Repeats are ignored. Neither the running product nor koppa, already waiting as an installer,
    // is added again, even for koppa's content download.
    model->startInstallerDownload ("drosk");
    model->startInstallerDownload ("koppa");
    model->startContentDownloads ("koppa");
    model->startInstallerDownload ("brel");

    EXPECT_TRUE (log.contains ("[Queue] drosk is already downloading - ignored"));
    EXPECT_TRUE (log.contains ("[Queue] koppa is already queued - ignored"));
    EXPECT_TRUE (log.contains ("[Queue] brel queued behind drosk (2 waiting)"));
    EXPECT_EQ (model->queuedIds(), juce::StringArray ({"koppa", "brel"}));
    EXPECT_EQ (model->cardStatus (*model->findEntry ("koppa")).kind, CardKind::queued);
    EXPECT_EQ (model->cardStatus (*model->findEntry ("drosk")).kind, CardKind::downloading);
    // Active counts the running download plus the two waiting: 1 + 2 = 3.
    EXPECT_EQ (model->activeCount(), 3);

    const auto bar = model->downloadBarState();
    EXPECT_TRUE (bar.busy);
    EXPECT_EQ (bar.name, "DROSK");
    EXPECT_EQ (bar.kindLabel, "PLUGIN INSTALLER");
    // queueLength counts only the waiting products, not the running one.
    EXPECT_EQ (bar.queueLength, 2);

    model->removeFromQueue ("koppa");
    // Removing an id that is not queued leaves the queue as it was.
    model->removeFromQueue ("nothing-like-it");
    EXPECT_EQ (model->queuedIds(), juce::StringArray ({"brel"}));

    // Cancelling the running one discards its partial file and lets the next one start.
    model->cancel();
    EXPECT_TRUE (log.contains ("[Download] cancelled drosk (the partial file is discarded)"));
    settle (*model);

    const auto brel = installerIn ("BREL Setup 1.0.2.run");
    EXPECT_TRUE (sameContent (brel, published ("installers/BREL Setup 1.0.2.run")));
    // The cancelled download leaves neither a partial nor a final file, and koppa, taken off the
    // queue, never ran.
    EXPECT_FALSE (partialOf ("drosk-setup.run").exists());
    EXPECT_FALSE (installerIn ("drosk-setup.run").exists());
    EXPECT_FALSE (installerIn ("koppa-setup.run").exists());
    EXPECT_EQ (model->notice(),
               utf8 ("BREL INSTALLER DOWNLOADED \xc2\xb7 PRESS OPEN INSTALLER TO INSTALL IT"));
    EXPECT_EQ (model->finishedLabel(), "BREL");
    EXPECT_EQ (model->installerAvailability ("brel"), InstallerAvailability::downloaded);
    // A finished download moves the card to installing and the notice asks for the installer to be
    // opened. drosk's failure record stays empty because a cancel is not a failure.
    EXPECT_EQ (model->cardStatus (*model->findEntry ("brel")).kind, CardKind::installing);
    EXPECT_TRUE (model->failureFor ("drosk").isEmpty());
}

TEST_F (HubModelDownloadsTest, PausingLetsTheNextStartAndResumeQueuesThePausedOneBehindIt)
{
    auto model = signedIn();
    slowDown ("drosk-setup.run");
    slowDown ("koppa-setup.run");

    model->startInstallerDownload ("drosk");
    model->startInstallerDownload ("koppa");
    // Waits for the first bytes on disk, so the pause has a partial file to keep.
    ASSERT_TRUE (pumpUntil ([this] { return partialOf ("drosk-setup.run").getSize() > 0; }));

    model->pause();
    EXPECT_TRUE (log.contains ("[Download] paused drosk (the .part stays on disk for a resume)"));
    // Pausing frees the running slot, so koppa, which was waiting, starts.
    ASSERT_TRUE (pumpUntil ([&] { return model->isDownloading() && model->activeId() == "koppa"; }));
    EXPECT_EQ (model->cardStatus (*model->findEntry ("drosk")).kind, CardKind::paused);
    EXPECT_EQ (model->downloadBarState().name, "KOPPA");

    // The queue moving on keeps the pause: drosk can still be resumed.
    EXPECT_EQ (model->pausedKind(), HubModel::installerKind);
    EXPECT_EQ (model->pausedId(), "drosk");

    model->resume();
    // Resume clears the pause at once but puts drosk at the back of the queue rather than
    // interrupting koppa.
    EXPECT_EQ (model->pausedKind(), 0);
    EXPECT_EQ (model->queuedIds(), juce::StringArray ({"drosk"}));

    // The paused file continues from its partial file once koppa is out of the way.
    model->cancel();
    settle (*model);
    EXPECT_TRUE (sameContent (installerIn ("drosk-setup.run"), published ("installers/drosk-setup.run")));
    EXPECT_FALSE (partialOf ("koppa-setup.run").exists());
    EXPECT_FALSE (installerIn ("koppa-setup.run").exists());
}

TEST_F (HubModelDownloadsTest, CancelDiscardsAPausedInstallerOnlyWhenNothingRuns)
{
    auto model = signedIn();

    // Starts drosk slowly, waits for bytes on disk and pauses it, leaving a paused DROSK bar and a
    // partial file; used twice below.
    const auto pauseDrosk = [&]
    {
        slowDown ("drosk-setup.run");
        model->startInstallerDownload ("drosk");
        ASSERT_TRUE (pumpUntil ([this] { return partialOf ("drosk-setup.run").getSize() > 0; }));
        model->pause();
        settle (*model);
        ASSERT_TRUE (model->downloadBarState().paused);
        ASSERT_EQ (model->downloadBarState().name, "DROSK");
    };

    // While another download runs, cancel stops that one and only forgets the pause.
    pauseDrosk();
    slowDown ("koppa-setup.run");
    model->startInstallerDownload ("koppa");
    // Cancel acts on the running koppa; the pause is only forgotten, so drosk's partial file
    // survives.
    model->cancel();
    EXPECT_EQ (model->pausedKind(), 0);
    settle (*model);
    EXPECT_GT (partialOf ("drosk-setup.run").getSize(), 0);
    EXPECT_FALSE (partialOf ("koppa-setup.run").exists());

    // With nothing running, the paused installer's partial file goes.
    pauseDrosk();
    // Now nothing runs, so cancel falls on the paused download and deletes its partial file.
    model->cancel();
    EXPECT_FALSE (partialOf ("drosk-setup.run").exists());
    EXPECT_TRUE (log.contains ("[Download] cancelled - partial file deleted"));
    EXPECT_TRUE (log.contains ("[Download] cancelled drosk (the partial file is discarded)"));
    EXPECT_FALSE (model->downloadBarState().paused);
}

TEST_F (HubModelDownloadsTest, AFailureOrNothingToDownloadDoesNotStopTheQueue)
{
    // brel's model is already on disk (an override manifest of one MiB).
    const auto manifest = modelManifestOverrideFile();
    // The override manifest points brel's model at the service's file with a size of 1 MiB, and
    // that file is copied into the model folder. brel's only content item therefore counts as
    // ready before sign-in.
    ASSERT_TRUE (manifest.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (modelFolder().createDirectory().wasOk());
    ASSERT_TRUE (manifest.replaceWithText (R"({"url": ")" + service.fileUrl ("models/deecho_dereverb.onnx") +
                                           R"(", "filename": "deecho_dereverb.onnx", "size_mb": 1})"));
    ASSERT_TRUE (published ("models/deecho_dereverb.onnx")
                     .copyFileTo (modelFolder().getChildFile ("deecho_dereverb.onnx")));

    auto model = signedIn();
    // koppa has three banks and none on disk yet; brel already has its one item.
    ASSERT_EQ (model->findEntry ("koppa")->contentItems.size(), 3u);
    EXPECT_EQ (model->findEntry ("koppa")->contentReadyCount, 0);
    EXPECT_EQ (model->findEntry ("brel")->contentReadyCount, 1);

    // drosk's installer answers 404 so it fails first; the queue must carry on to brel and koppa.
    service.injectFault ("/files/installers/drosk-setup.run",
                         devservice::Fault::statusWithJson (404, "not_found"));
    model->startInstallerDownload ("drosk");
    model->startContentDownloads ("brel");
    model->startContentDownloads ("koppa");
    settle (*model);

    EXPECT_EQ (model->failedId(), "drosk");
    EXPECT_TRUE (model->failureFor ("drosk").isNotEmpty());
    EXPECT_EQ (model->cardStatus (*model->findEntry ("drosk")).kind, CardKind::failed);
    EXPECT_EQ (model->downloadBarState().failedMessage, model->failedMessage());
    EXPECT_TRUE (log.contains ("[Queue] brel had nothing to download - moving on"));
    // Only the start of the line is matched; the figure after the count is left open.
    EXPECT_TRUE (log.text().contains ("[Content] koppa: starting 3 download(s), 6"));

    const auto* koppa = model->findEntry ("koppa");
    EXPECT_EQ (koppa->contentReadyCount, 3);
    EXPECT_EQ (koppa->contentMissingBytes, 0);
    EXPECT_TRUE (log.contains ("[Content] koppa/KOPPA CORE 1 ready"));
    EXPECT_TRUE (sameContent (bankFolder ("koppa").getChildFile ("koppa_bank_03.okb"),
                              published ("banks/koppa/koppa_bank_03.okb")));
    EXPECT_EQ (model->finishedLabel(), "KOPPA");

    // A bank deleted by hand counts as missing again at the next rescan.
    bankFolder ("koppa").getChildFile ("koppa_bank_02.okb").deleteFile();
    // Rescanning recounts from disk: 3 banks less the deleted one gives 2 ready, and its size
    // counts as missing bytes again.
    model->rescanInstalled();
    EXPECT_EQ (model->findEntry ("koppa")->contentReadyCount, 2);
    EXPECT_GT (model->findEntry ("koppa")->contentMissingBytes, 0);
}

TEST_F (HubModelDownloadsTest, ContentOfAnUnknownListAsksTheCatalogAgain)
{
    // An account without the content list: koppa has content, but its items are not loaded and
    // only the offer message is shown.
    auto model = signedIn ("nobody@ombrix.test");
    const auto* koppa = model->findEntry ("koppa");
    ASSERT_NE (koppa, nullptr);
    EXPECT_TRUE (koppa->hasContent);
    EXPECT_FALSE (koppa->contentLoaded);
    EXPECT_EQ (koppa->contentMessage, "Included with All-Access.");

    model->startContentDownloads ("koppa");
    // Asking for content that is not loaded starts a catalog refresh instead of a download.
    EXPECT_TRUE (model->isRefreshing());
    EXPECT_FALSE (model->isDownloading());
    ASSERT_TRUE (pumpUntil ([&model] { return ! model->isRefreshing(); }));
}

//==============================================================================
TEST_F (HubModelDownloadsTest, InstallWatchOutcomesOnTheWatchClock)
{
    // Each case sets what is on disk before and after the installer is opened, the look at which
    // the disk changes, and the look at which the watch must end with its outcome name and notice.
    struct Case
    {
        const char* name;
        const char* versionBefore; ///< nullptr: not installed before
        const char* versionAfter;  ///< nullptr: nothing changes on disk
        int changeAtLook;          ///< the look (1-based) before which the disk changes
        int endsAtLook;
        const char* notice; ///< after the watch ends
    };

    // installed and updated end at the first look that sees the new version. settled and gave-up
    // see no change and run to look 91; of these, only gave-up leaves a notice.
    const Case cases[] = {
        {"installed", nullptr, "2.3.1", 3, 3, "DROSK INSTALLED (2.3.1)"},
        {"updated", "2.0.0", "2.3.1", 40, 40, "DROSK UPDATED TO 2.3.1"},
        {"settled", "2.3.1", nullptr, 0, 91, ""},
        {"gave-up", nullptr, nullptr, 0, 91,
         "THE INSTALL WAS NOT SEEN ON DISK \xc2\xb7 IF THE WIZARD IS DONE, PRESS REFRESH"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bundle = tree.folders[2].getChildFile ("Ombrix DROSK.vst3");
        // Each case starts from a tree without the drosk bundle and installs the old version only
        // when the case has one.
        bundle.deleteRecursively();

        if (c.versionBefore != nullptr)
            tree.install (2, "Ombrix DROSK", c.versionBefore);

        // A fresh scheduler, so each case's looks are counted from time zero as atLook assumes.
        scheduler = {};
        auto model = signedIn();
        ASSERT_TRUE (published ("installers/drosk-setup.run").copyFileTo (installerIn ("drosk-setup.run")));
        launcher->clear();

        model->install ("drosk");
        ASSERT_EQ (launcher->calls().size(), 1u);
        EXPECT_EQ (launcher->calls()[0].operation, "startInstaller");
        EXPECT_EQ (launcher->calls()[0].target, installerIn ("drosk-setup.run").getFullPathName());
        EXPECT_EQ (model->notice(), utf8 ("DROSK INSTALLER OPENED \xc2\xb7 FINISH THE WIZARD TO INSTALL"));
        EXPECT_EQ (model->installingId(), "drosk");

        // Look n falls at n watch steps on the scheduler's clock; look 3, for example, is at 3
        // times watchStepMs.
        const auto atLook = [] (int look) { return (juce::int64) look * HubModel::watchStepMs; };

        if (c.versionAfter != nullptr)
        {
            // The disk changes just after the previous look, so the look at changeAtLook is the
            // first to see it.
            scheduler.advanceTo (atLook (c.changeAtLook - 1));
            tree.install (2, "Ombrix DROSK", c.versionAfter);
        }

        // One millisecond before the ending look the watch is still on, and at that look it ends,
        // which pins the outcome to an exact look.
        scheduler.advanceTo (atLook (c.endsAtLook) - 1);
        EXPECT_EQ (model->installingId(), "drosk");
        scheduler.advanceTo (atLook (c.endsAtLook));
        EXPECT_TRUE (model->installingId().isEmpty());
        EXPECT_TRUE (log.text().contains ("[Install] drosk: watch -> " + juce::String (c.name)));
        EXPECT_EQ (model->notice(), utf8 (c.notice));

        // The watch has ended for good: no later look reports again.
        scheduler.advanceTo (atLook (200));
        EXPECT_EQ (log.text().indexOf ("watch -> " + juce::String (c.name)),
                   log.text().lastIndexOf ("watch -> " + juce::String (c.name)));
    }
}

TEST_F (HubModelDownloadsTest, InstallStepsAndTheirNotices)
{
    auto model = signedIn();

    // Not downloaded yet: the download starts. No address: nothing to install.
    model->install ("drosk");
    // The file is absent and the catalog has an address, so install chooses the download step.
    EXPECT_TRUE (log.contains ("[Install] drosk: step=download file=absent url=present"));
    settle (*model);
    EXPECT_EQ (model->installerAvailability ("drosk"), InstallerAvailability::downloaded);

    model->install ("halden");
    // halden has no installer address, so the notice is the platform's no-installer text and no
    // download starts.
    EXPECT_EQ (model->notice(), juce::String (platform::platformTexts().noInstallerNotice));
    EXPECT_FALSE (model->isDownloading());
    model->openInstaller ("nothing-like-it");

    // The file went away before it was opened.
    installerIn ("drosk-setup.run").deleteFile();
    model->openInstaller ("drosk");
    EXPECT_EQ (model->notice(), "THE INSTALLER IS NO LONGER IN YOUR DOWNLOADS FOLDER. DOWNLOAD IT AGAIN");

    // Another file put in its place since: the store published the installer's digest, so it is not run,
    // nor is the person sent to run it by hand; it is set aside and the published one fetched again.
    launcher->clear();
    const juce::String otherFile ("#!/bin/sh\nrm -rf \"$HOME\"\n");
    // Written without a byte-order mark and with LF endings, so the bytes on disk equal otherFile,
    // which the set-aside copy is compared with.
    installerIn ("drosk-setup.run").replaceWithText (otherFile, false, false, "\n");
    model->openInstaller ("drosk");
    EXPECT_TRUE (launcher->calls().empty());
    EXPECT_EQ (model->notice(),
               utf8 ("THE FILE IN YOUR DOWNLOADS FOLDER WAS NOT THE PUBLISHED INSTALLER \xc2\xb7 "
                     "DOWNLOADING A FRESH COPY"));
    EXPECT_TRUE (log.text().contains ("[Install] drosk: open -> digest-mismatch"));
    // The rejected file is renamed with a .refused suffix rather than deleted, and keeps its
    // bytes.
    EXPECT_EQ (installerIn ("drosk-setup.run.refused").loadFileAsString(), otherFile);
    settle (*model);
    EXPECT_TRUE (sameContent (installerIn ("drosk-setup.run"), published ("installers/drosk-setup.run")));

    // The desktop refused to start it.
    ASSERT_TRUE (published ("installers/drosk-setup.run").copyFileTo (installerIn ("drosk-setup.run")));
    // The fake launcher reports failure, so no install watch starts and installingId stays empty.
    launcher->setResult (false);
    model->openInstaller ("drosk");
    EXPECT_EQ (model->notice(), "THE INSTALLER COULD NOT BE STARTED. OPEN IT FROM YOUR DOWNLOADS FOLDER");
    EXPECT_TRUE (model->installingId().isEmpty());
    launcher->setResult (true);

    // showInstaller reveals the file when it is there, else opens the Downloads folder.
    launcher->clear();
    // drosk's file exists, so it is revealed; koppa has none, so the Downloads folder opens; an
    // unknown id also falls back to opening a folder.
    model->showInstaller ("drosk");
    model->showInstaller ("koppa");
    model->showInstaller ("nothing-like-it");
    const auto calls = launcher->calls();
    ASSERT_EQ (calls.size(), 3u);
    EXPECT_EQ (calls[0].operation, "revealFile");
    EXPECT_EQ (calls[0].target, installerIn ("drosk-setup.run").getFullPathName());
    EXPECT_EQ (calls[1].operation, "openFolder");
    EXPECT_EQ (calls[1].target, downloads.path().getFullPathName());
    EXPECT_EQ (calls[2].operation, "openFolder");
}

TEST_F (HubModelDownloadsTest, AnInstallerThatIsNotThePublishedOneIsSetAsideAndFetchedAfresh)
{
    // Each case puts other bytes under an installer's name, sometimes with a version record. It
    // names the check that catches them: the published size, the digest when opened, or the record
    // against the published version.
    struct Case
    {
        const char* name;
        const char* id;
        const char* fileName;
        const char* onDisk;                       ///< the bytes under the installer's name
        const char* record;                       ///< its version record; nullptr: none
        const char* publishVersion;               ///< the version the store publishes now; nullptr: its own
        InstallerAvailability availabilityBefore; ///< what the pages offer: downloadable (INSTALL / UPDATE),
                                                  ///< downloaded (OPEN INSTALLER)
        const char* step;                         ///< the install step's log line
        const char* recordAfter;
    };

    const Case cases[] = {
        // Digest and size published: the size already tells, so the pages offer the download.
        {"another file under drosk's name", "drosk", "drosk-setup.run", "#!/bin/sh\nexit 0\n", nullptr,
         nullptr, InstallerAvailability::downloadable,
         "[Install] drosk: step=download file=size-mismatch url=present", "2.3.1"},
        // Only the digest published: it tells when the file is opened.
        {"another file under koppa's name", "koppa", "koppa-setup.run", "#!/bin/sh\nexit 0\n", nullptr,
         nullptr, InstallerAvailability::downloaded, "[Install] koppa: step=open file=on-disk url=present",
         "1.8.0"},
        // Nothing published but the version: the record says the file is the older version's.
        {"brel's older installer", "brel", "BREL Setup 1.0.2.run", "BREL 1.0.2 installer", "1.0.2", "1.0.3",
         InstallerAvailability::downloadable, "[Install] brel: step=download file=other-version url=present",
         "1.0.3"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto installer = installerIn (c.fileName);
        const auto aside = installerIn (juce::String (c.fileName) + ".refused");
        // Without a byte-order mark and with LF endings, the bytes on disk equal onDisk for the
        // comparison with the set-aside copy.
        ASSERT_TRUE (installer.replaceWithText (c.onDisk, false, false, "\n"));

        if (c.record != nullptr)
        {
            // The record is a sibling file named after the installer with a .version suffix.
            ASSERT_TRUE (installerIn (juce::String (c.fileName) + ".version").replaceWithText (c.record));
        }

        if (c.publishVersion != nullptr)
            service.publishProductVersion (c.id, c.publishVersion);

        auto model = signedIn();
        EXPECT_EQ (model->installerAvailability (c.id), c.availabilityBefore);
        launcher->clear();

        model->install (c.id);
        EXPECT_TRUE (log.contains (c.step));
        // Whichever check catches it, nothing is launched and the notice never asks for the file
        // to be opened by hand.
        EXPECT_TRUE (launcher->calls().empty());
        EXPECT_EQ (aside.loadFileAsString(), juce::String (c.onDisk));
        EXPECT_FALSE (model->notice().contains ("OPEN IT"));

        settle (*model);
        EXPECT_TRUE (sameContent (installer, published (juce::String ("installers/") + c.fileName)));
        // After the fresh download the record holds the version the store publishes, such as 1.0.3
        // for brel.
        EXPECT_EQ (recordedInstallerVersion (installer).value_or ("<none>"), c.recordAfter);
        EXPECT_EQ (model->installerAvailability (c.id), InstallerAvailability::downloaded);

        // The fresh copy is the one opened.
        model->install (c.id);
        ASSERT_EQ (launcher->calls().size(), 1u);
        EXPECT_EQ (launcher->calls()[0].operation, "startInstaller");
        EXPECT_EQ (launcher->calls()[0].target, installer.getFullPathName());
        service.publishProductVersion (c.id, {});
    }
}

TEST_F (HubModelDownloadsTest, AnInstallerWithThePublishedDigestOrOfUnknownOriginStaysUsable)
{
    // drosk's published installer under a record of an older version: the digest says it is the published
    // one, so it is opened, and a download keeps it and renews the record.
    const auto drosk = installerIn ("drosk-setup.run");
    ASSERT_TRUE (published ("installers/drosk-setup.run").copyFileTo (drosk));
    // The record says 2.3.0 although the bytes are the published installer; the digest decides, so
    // the file is kept.
    ASSERT_TRUE (recordInstallerVersion (drosk, "2.3.0"));

    // brel's installer copied in by hand: no record and nothing published to check it against.
    const auto brel = installerIn ("BREL Setup 1.0.2.run");
    // brel publishes no digest and the file has no record, so nothing shows it is not the
    // installer and it stays usable.
    ASSERT_TRUE (brel.replaceWithText ("BREL installer fetched from the web site"));

    auto model = signedIn();
    EXPECT_EQ (model->installerAvailability ("brel"), InstallerAvailability::downloaded);
    model->install ("brel");
    model->openInstaller ("drosk");
    const auto calls = launcher->calls();
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].target, brel.getFullPathName());
    EXPECT_EQ (calls[1].target, drosk.getFullPathName());

    // A new download keeps the matching file rather than setting it aside, and rewrites its record
    // to 2.3.1.
    model->startInstallerDownload ("drosk");
    settle (*model);
    EXPECT_FALSE (installerIn ("drosk-setup.run.refused").exists());
    EXPECT_TRUE (sameContent (drosk, published ("installers/drosk-setup.run")));
    EXPECT_EQ (recordedInstallerVersion (drosk).value_or ("<none>"), "2.3.1");
    EXPECT_FALSE (installerIn ("BREL Setup 1.0.2.run.refused").exists());
}

TEST_F (HubModelDownloadsTest, UninstallRunsTheRegisteredProgramAndWatchesTheDisk)
{
    hub::test::TemporaryFolder programs;
    const auto program =
        programs.path().getChildFile ("Ombrix Apps").getChildFile ("DROSK").getChildFile ("uninstall");
    ASSERT_TRUE (program.create().wasOk());

    // Registers drosk's uninstaller in the fake registry as a quoted absolute path followed by two
    // arguments.
    const auto key = juce::String (userUninstallRoot) + "\\Ombrix DROSK";
    registry->addSubkey (userUninstallRoot, "Ombrix DROSK");
    registry->setString (key, "DisplayName", "Ombrix DROSK");
    registry->setString (key, "Publisher", "Ombrix");
    registry->setString (key, "UninstallString", "\"" + program.getFullPathName() + "\" --quiet /S");

    const auto bundle = tree.install (2, "Ombrix DROSK", "2.3.1");
    tree.install (2, "Ombrix KOPPA", "1.8.0");
    auto model = signedIn();

    // Registered needs a registry entry and an installed bundle. koppa is installed with no entry,
    // so removal is manual; brel and drum-forge get none.
    EXPECT_EQ (model->uninstallMode ("drosk"), UninstallMode::registered);
    EXPECT_EQ (model->uninstallMode ("koppa"), UninstallMode::manual);
    EXPECT_EQ (model->uninstallMode ("brel"), UninstallMode::none);
    EXPECT_EQ (model->uninstallMode ("drum-forge"), UninstallMode::none);

    model->uninstall ("drosk");
    model->uninstall ("drosk"); // the first is still being watched
    ASSERT_EQ (launcher->calls().size(), 1u);
    EXPECT_EQ (launcher->calls()[0].operation, "startProgram");
    EXPECT_EQ (launcher->calls()[0].target, program.getFullPathName());
    // The quotes are stripped from the path and the rest is split on spaces into --quiet and /S.
    EXPECT_EQ (launcher->calls()[0].arguments, juce::StringArray ({"--quiet", "/S"}));
    EXPECT_TRUE (log.contains ("[Uninstall] drosk: launching Ombrix DROSK uninstaller (HKCU)"));
    EXPECT_EQ (model->uninstallNotice(), "REMOVING DROSK...");
    EXPECT_EQ (model->cardStatus (*model->findEntry ("drosk")).kind, CardKind::installing);

    // At 3000 ms drosk is still watched; once its bundle is deleted, a look by 4500 ms finds it
    // gone and ends the watch.
    scheduler.advanceTo (3000);
    EXPECT_EQ (model->uninstallingId(), "drosk");
    bundle.deleteRecursively();
    scheduler.advanceTo (4500);
    EXPECT_TRUE (model->uninstallingId().isEmpty());
    EXPECT_EQ (model->uninstallNotice(), "DROSK REMOVED");
    EXPECT_TRUE (log.contains ("[Uninstall] drosk: disk scan no longer finds it - REMOVED"));
    // The removed notice clears uninstallNoticeClearMs after it was set.
    scheduler.advanceTo (4500 + HubModel::uninstallNoticeClearMs);
    EXPECT_TRUE (model->uninstallNotice().isEmpty());

    // By hand: nothing to run, but the bundle can be shown; a product not installed shows the VST3 folder.
    model->uninstall ("koppa");
    EXPECT_EQ (model->uninstallNotice(), "INSTALLED MANUALLY. REMOVE IT FROM YOUR VST3 FOLDER");
    launcher->clear();
    model->openInstallFolder ("koppa");
    // koppa's bundle is revealed; brel, not installed, opens the first of the VST3 folders.
    model->openInstallFolder ("brel");
    ASSERT_EQ (launcher->calls().size(), 2u);
    EXPECT_EQ (launcher->calls()[0].operation, "revealFile");
    EXPECT_EQ (launcher->calls()[0].target,
               tree.folders[2].getChildFile ("Ombrix KOPPA.vst3").getFullPathName());
    EXPECT_EQ (launcher->calls()[1].operation, "openFolder");
    EXPECT_EQ (launcher->calls()[1].target, tree.folders[0].getFullPathName());

    // A registered program that is gone, and one that is no absolute path, are never started.
    tree.install (2, "Ombrix DROSK", "2.3.1");
    model->rescanInstalled();

    // A quoted path to a missing program, a bare name, and a command that is no path at all: each
    // ends in the launch failure notice with nothing started.
    for (const auto& command : {"\"" + program.getFullPathName() + "-gone\" /S",
                                juce::String ("uninstall /S"), juce::String ("-rf /")})
    {
        launcher->clear();
        registry->setString (key, "UninstallString", command);
        model->uninstall ("drosk");
        EXPECT_TRUE (launcher->calls().empty()) << command;
        EXPECT_EQ (model->uninstallNotice(), "THE UNINSTALLER COULD NOT BE STARTED");
        EXPECT_TRUE (log.contains ("[Uninstall] drosk: launch -> failed"));
    }

    // An uninstaller that never finishes: the watch gives up after its last look.
    registry->setString (key, "UninstallString", "\"" + program.getFullPathName() + "\"");
    const auto start = scheduler.now;
    model->uninstall ("drosk");
    // 91 watch steps from the start reach the last look. The bundle is still there, so the watch
    // gives up with the still-installed notice.
    scheduler.advanceTo (start + 91 * HubModel::watchStepMs);
    EXPECT_EQ (model->uninstallNotice(),
               "DROSK IS STILL INSTALLED. FINISH THE UNINSTALLER WINDOW AND TRY AGAIN");
    EXPECT_TRUE (model->uninstallingId().isEmpty());
}

TEST_F (HubModelDownloadsTest, DecliningTheRightsPromptOfAnUninstallerIsACancelNotAFailure)
{
    hub::test::TemporaryFolder programs;
    const auto program = programs.path().getChildFile ("Ombrix DROSK Uninstall.exe");
    ASSERT_TRUE (program.create().wasOk());

    const auto key = juce::String (userUninstallRoot) + "\\Ombrix DROSK";
    registry->addSubkey (userUninstallRoot, "Ombrix DROSK");
    registry->setString (key, "DisplayName", "Ombrix DROSK");
    registry->setString (key, "Publisher", "Ombrix");
    registry->setString (key, "UninstallString", "\"" + program.getFullPathName() + "\"");
    tree.install (2, "Ombrix DROSK", "2.3.1");
    auto model = signedIn();

    // The fake launcher answers as if the rights prompt were declined; the model logs the error
    // number and treats it as a cancel.
    launcher->setUninstallerDeclined (true);
    model->uninstall ("drosk");
    EXPECT_TRUE (log.contains ("[Uninstall] ShellExecuteEx failed, win32 error 1223"));
    EXPECT_TRUE (log.contains ("[Uninstall] drosk: launch -> cancelled-by-user"));
    EXPECT_EQ (model->uninstallNotice(), "UNINSTALL CANCELLED");
    EXPECT_TRUE (model->uninstallingId().isEmpty());
    // The cancel notice clears on the same timer as the other uninstall notices.
    scheduler.advanceTo (HubModel::uninstallNoticeClearMs);
    EXPECT_TRUE (model->uninstallNotice().isEmpty());

    // The user may change their mind: a second press starts it.
    launcher->setUninstallerDeclined (false);
    // Nothing is left watching after a cancel, so a second uninstall goes ahead.
    model->uninstall ("drosk");
    EXPECT_EQ (model->uninstallingId(), "drosk");
    EXPECT_EQ (model->uninstallNotice(), "REMOVING DROSK...");
}

//==============================================================================
/** The real thing on this system: the service's Linux installer run by the platform launcher for a user
    whose home is a temporary folder, found by the scan, then removed by its registered uninstaller. */
class LinuxInstallerTest : public HubModelDownloadsTest
{
protected:
    // Scans only the temporary home's .vst3 folder, where the test's bundle lives.
    juce::Array<juce::File> vst3Folders() override { return {home.path().getChildFile (".vst3")}; }

    hub::test::TemporaryFolder home;
    // HOME and XDG_DATA_HOME point into the temporary folder, so what the installer and
    // uninstaller write lands where the test looks.
    hub::test::ScopedEnvironmentVariable homeVariable{"HOME", home.path().getFullPathName().toStdString()};
    hub::test::ScopedEnvironmentVariable dataVariable{
        "XDG_DATA_HOME", home.path().getChildFile (".local/share").getFullPathName().toStdString()};
    // Replaces the fakes with the real launcher and a registry reader. Its Downloads folder is the
    // test's, and it reads uninstall entries from the home's share folder.
    platform::ScopedServices realDesktop{
        [this]
        {
            auto s = platform::services();
            s.launcher = std::make_shared<platform::LinuxDesktopLauncher>();
            s.registry = std::make_shared<platform::LinuxRegistryReader> (
                juce::File(), [this] (const juce::String&) { return downloads.path(); }, juce::File(),
                home.path().getChildFile (".local/share/ombrix/uninstall"));
            return s;
        }()};
};

TEST_F (LinuxInstallerTest, AnInstallerUpdatesThePluginForTheUserAndItsUninstallerRemovesIt)
{
    // An older version copied by hand.
    const auto bundle = home.path().getChildFile (".vst3/Ombrix DROSK.vst3");
    const auto info = bundle.getChildFile ("Contents/Resources/moduleinfo.json");
    ASSERT_TRUE (info.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (info.replaceWithText (R"({ "Name": "Ombrix DROSK", "Version": "2.0.0" })"));

    auto model = signedIn();
    // A 2.0.0 bundle with no uninstall entry: the card offers an update and removal is manual.
    EXPECT_EQ (model->cardStatus (*model->findEntry ("drosk")).kind, CardKind::update);
    EXPECT_EQ (model->uninstallMode ("drosk"), UninstallMode::manual);

    // The first install downloads; the second, with the file now on disk, opens it.
    model->install ("drosk");
    settle (*model);
    const auto installer = installerIn ("drosk-setup.run");
    ASSERT_TRUE (installer.existsAsFile());

    // Downloading never runs anything; the user's press does.
    EXPECT_EQ (readBundleVersion (bundle), "2.0.0");
    model->install ("drosk");
    EXPECT_TRUE (log.contains ("[Install] drosk: open -> started " + installer.getFullPathName()));

    // The real installer runs on its own. The test waits until it has rewritten the bundle's
    // version, then one watch step reports the update.
    ASSERT_TRUE (pumpUntil ([&] { return readBundleVersion (bundle) == "2.3.1"; }));
    scheduler.advanceTo (HubModel::watchStepMs);
    EXPECT_EQ (model->notice(), "DROSK UPDATED TO 2.3.1");
    EXPECT_EQ (model->cardStatus (*model->findEntry ("drosk")).kind, CardKind::done);

    const auto entryFile = home.path().getChildFile (".local/share/ombrix/uninstall/Ombrix DROSK.json");
    // The installer writes its uninstall entry as a JSON file under the home's share folder, after
    // which the mode becomes registered.
    ASSERT_TRUE (pumpUntil ([&] { return entryFile.existsAsFile(); }));
    EXPECT_EQ (model->uninstallMode ("drosk"), UninstallMode::registered);

    model->uninstall ("drosk");
    EXPECT_TRUE (log.contains ("[Uninstall] drosk: launching Ombrix DROSK uninstaller (USER, quiet)"));
    EXPECT_TRUE (log.contains ("[Uninstall] drosk: launch -> started"));
    const auto programFolder = home.path().getChildFile (".local/share/ombrix/programs/Ombrix DROSK");
    // The uninstaller removes the bundle, its entry file and its program folder; one more watch
    // step reports the removal.
    ASSERT_TRUE (
        pumpUntil ([&] { return ! bundle.exists() && ! entryFile.exists() && ! programFolder.exists(); }));
    scheduler.advanceTo (scheduler.now + HubModel::watchStepMs);
    EXPECT_EQ (model->uninstallNotice(), "DROSK REMOVED");
}

TEST_F (HubModelDownloadsTest, TheBarKeepsAPausedDownloadsProgressAndARetryThatWorksClearsTheFailure)
{
    auto model = signedIn();

    // Paused: the snapshot still says how far the download got.
    slowDown ("drosk-setup.run");
    model->startInstallerDownload ("drosk");
    ASSERT_TRUE (pumpUntil ([this] { return partialOf ("drosk-setup.run").getSize() > 0; }));
    model->pause();
    settle (*model);
    // A paused download keeps its bytes done and total in the bar, with the total above the bytes
    // done.
    auto bar = model->downloadBarState();
    ASSERT_TRUE (bar.paused);
    EXPECT_GT (bar.bytesDone, 0);
    EXPECT_GT (bar.totalBytes, bar.bytesDone);
    model->cancel();
    settle (*model);

    // A failure names its product; the same product's next download going through ends it.
    service.clearFaults();
    service.injectFault ("/files/installers/koppa-setup.run",
                         devservice::Fault::statusWithJson (404, "not_found"));
    model->startInstallerDownload ("koppa");
    settle (*model);
    bar = model->downloadBarState();
    EXPECT_TRUE (bar.failedMessage.isNotEmpty());
    EXPECT_EQ (bar.failedName, "KOPPA");

    // A retry of the same product succeeds, which clears both the product's failure and the bar's
    // failed message.
    model->startInstallerDownload ("koppa");
    settle (*model);
    EXPECT_TRUE (installerIn ("koppa-setup.run").existsAsFile());
    EXPECT_TRUE (model->failureFor ("koppa").isEmpty());
    EXPECT_TRUE (model->downloadBarState().failedMessage.isEmpty());
    EXPECT_EQ (model->downloadBarState().finishedLabel, "KOPPA");
}

TEST_F (HubModelDownloadsTest, SignOutStopsTheDownloadKeepsItsPartialFileAndNothingQueuedStartsAfter)
{
    auto model = signedIn();
    slowDown ("drosk-setup.run");
    model->startInstallerDownload ("drosk");
    model->startInstallerDownload ("koppa");
    ASSERT_EQ (model->queuedIds(), juce::StringArray ({"koppa"}));
    ASSERT_TRUE (pumpUntil ([this] { return partialOf ("drosk-setup.run").getSize() > 0; }));

    // The running download is cancelled but its partial file is kept, and the waiting one is
    // dropped.
    model->prepareSignOut();
    model->signOut();
    EXPECT_TRUE (model->queuedIds().isEmpty());
    EXPECT_TRUE (
        log.contains ("[Content] sign-out while downloading - cancelling (the .part stays for a resume)"));
    EXPECT_TRUE (log.contains ("[Queue] sign-out - 1 waiting download(s) dropped"));

    // The thread ends on its own; a queue that moves on would do so within a few poll ticks after that.
    ASSERT_TRUE (pumpUntil ([&] { return ! model->isDownloading(); }));
    // Pumps a full second with a condition that never holds, long enough for a queue that had
    // moved on to show it.
    pumpUntil ([] { return false; }, 1000);
    EXPECT_FALSE (model->isDownloading());
    EXPECT_TRUE (model->queuedIds().isEmpty());
    EXPECT_FALSE (log.text().contains ("[Queue] starting"));
    EXPECT_FALSE (partialOf ("koppa-setup.run").exists());
    EXPECT_FALSE (installerIn ("koppa-setup.run").exists());

    // The partial file and its validator stay for a later resume.
    EXPECT_GT (partialOf ("drosk-setup.run").getSize(), 0);
    // The validator file beside the partial file is kept with it, so a later resume has both.
    EXPECT_TRUE (installerIn ("drosk-setup.run.part.validator").existsAsFile());
    EXPECT_FALSE (installerIn ("drosk-setup.run").exists());

    // The next account's own download runs alone: the previous account's wish does not come back after it.
    model->signIn ("next@example.com", service.signToken ("next@example.com"));
    ASSERT_TRUE (pumpUntil ([&] { return ! model->isRefreshing(); }));
    model->startInstallerDownload ("brel");
    settle (*model);
    EXPECT_TRUE (
        sameContent (installerIn ("BREL Setup 1.0.2.run"), published ("installers/BREL Setup 1.0.2.run")));
    EXPECT_FALSE (log.text().contains ("[Queue] starting"));
    EXPECT_FALSE (partialOf ("koppa-setup.run").exists());
    EXPECT_FALSE (installerIn ("koppa-setup.run").exists());
    EXPECT_GT (partialOf ("drosk-setup.run").getSize(), 0);
}

//==============================================================================
TEST_F (HubModelDownloadsTest, AQueueLeftByACrashIsTakenUpByTheAccountsNextSession)
{
    // The saved queue file is per account, keyed by the signed-in address.
    const auto queueFile = savedQueueFile (support.supportFolder(), "demo@ombrix.test");
    const auto droskPath = juce::String ("/files/installers/drosk-setup.run");

    {
        auto model = signedIn();
        slowDown ("drosk-setup.run");
        model->startInstallerDownload ("drosk");
        model->startInstallerDownload ("koppa");
        model->startInstallerDownload ("brel");
        ASSERT_TRUE (pumpUntil ([this] { return partialOf ("drosk-setup.run").getSize() > 0; }));

        // Saved as it changed, before anything ended the session.
        const auto saved = readSavedQueue (queueFile).queue;
        // The file already names drosk as running and koppa then brel as waiting installers while
        // drosk still runs.
        ASSERT_TRUE (saved.running.has_value());
        EXPECT_EQ (saved.running->productId, "drosk");
        EXPECT_EQ (saved.waiting, (std::vector<SavedDownload>{{"koppa", HubModel::installerKind},
                                                              {"brel", HubModel::installerKind}}));

        // The model goes without signing out, as the process does when it is killed.
    }

    // The model was destroyed without signing out; the partial size is kept to check the resume's
    // Range header.
    const auto onDisk = partialOf ("drosk-setup.run").getSize();
    ASSERT_GT (onDisk, 0);

    // Still slow at first, so that the queue is seen as it was taken up before anything ends.
    slowDown ("drosk-setup.run");
    auto model = signedIn();
    // The same account's next session restarts drosk and queues the other two in their saved
    // order; resumingCount starts at the three taken up.
    EXPECT_TRUE (log.contains ("[Queue] resuming 3 download(s) from the last session"));
    EXPECT_EQ (model->activeId(), "drosk");
    EXPECT_EQ (model->queuedIds(), juce::StringArray ({"koppa", "brel"}));
    EXPECT_EQ (model->resumingCount(), 3);
    EXPECT_EQ (model->downloadBarState().resumingCount, 3);

    service.clearFaults();
    settle (*model);
    EXPECT_TRUE (sameContent (installerIn ("drosk-setup.run"), published ("installers/drosk-setup.run")));
    EXPECT_TRUE (sameContent (installerIn ("koppa-setup.run"), published ("installers/koppa-setup.run")));
    EXPECT_TRUE (
        sameContent (installerIn ("BREL Setup 1.0.2.run"), published ("installers/BREL Setup 1.0.2.run")));
    // The resume asks for bytes from the partial size on, as bytes=N- for N bytes on disk, and
    // carries an If-Range header.
    EXPECT_TRUE (service.lastRequestHeaders (droskPath).containsIgnoreCase (
        "range: bytes=" + juce::String (onDisk) + "-"))
        << service.lastRequestHeaders (droskPath);
    EXPECT_TRUE (service.lastRequestHeaders (droskPath).containsIgnoreCase ("if-range:"));
    // Once all three have finished, the resuming count is back to 0 and the saved queue is empty.
    EXPECT_EQ (model->resumingCount(), 0);
    EXPECT_TRUE (readSavedQueue (queueFile).queue.isEmpty());
}

TEST_F (HubModelDownloadsTest, SignOutAndOtherAccountsLeaveAnAccountsSavedQueueAlone)
{
    const auto demoFile = savedQueueFile (support.supportFolder(), "demo@ombrix.test");
    auto model = signedIn();
    slowDown ("drosk-setup.run");
    slowDown ("koppa-setup.run");
    model->startInstallerDownload ("drosk");
    model->startInstallerDownload ("koppa");
    ASSERT_TRUE (pumpUntil ([this] { return partialOf ("drosk-setup.run").getSize() > 0; }));
    // The saved file text before sign-out; it must still match after sign-out and after another
    // account's session.
    const auto before = demoFile.loadFileAsString();
    ASSERT_TRUE (before.contains ("running installer drosk"));

    model->prepareSignOut();
    model->signOut();
    ASSERT_TRUE (pumpUntil ([&] { return ! model->isDownloading(); }));
    // Half a second more, so any late write to the file would have happened.
    pumpUntil ([] { return false; }, 500);
    EXPECT_EQ (demoFile.loadFileAsString(), before) << "sign-out changed the account's queue";

    // Another account's session neither takes it up nor touches it.
    model->signIn ("next@example.com", service.signToken ("next@example.com"));
    ASSERT_TRUE (pumpUntil ([&] { return ! model->isRefreshing(); }));
    EXPECT_FALSE (model->isDownloading());
    service.clearFaults();
    // A download by the other account leaves the first account's file exactly as it was.
    model->startInstallerDownload ("brel");
    settle (*model);
    EXPECT_EQ (demoFile.loadFileAsString(), before);
    EXPECT_FALSE (log.text().contains ("[Queue] resuming"));

    // Back with the first account, its downloads continue.
    model->prepareSignOut();
    model->signOut();
    model->signIn ("demo@ombrix.test", service.signToken ("demo@ombrix.test"));
    ASSERT_TRUE (pumpUntil ([&] { return ! model->isRefreshing(); }));
    // The first account's two saved downloads come back when it signs in again.
    EXPECT_TRUE (log.contains ("[Queue] resuming 2 download(s) from the last session"));
    settle (*model);
    EXPECT_TRUE (sameContent (installerIn ("drosk-setup.run"), published ("installers/drosk-setup.run")));
    EXPECT_TRUE (sameContent (installerIn ("koppa-setup.run"), published ("installers/koppa-setup.run")));
}

TEST_F (HubModelDownloadsTest, ASavedQueueKeepsItsPauseAndDropsProductsTheCatalogNoLongerHas)
{
    // The saved queue has a running and a waiting product that the catalog lacks, a paused drosk
    // and a waiting brel.
    SavedQueue saved;
    saved.running = SavedDownload{"withdrawn-synth", HubModel::installerKind};
    saved.paused = SavedDownload{"drosk", HubModel::installerKind};
    saved.waiting = {{"brel", HubModel::installerKind}, {"gone-too", HubModel::contentKind}};
    ASSERT_TRUE (writeSavedQueue (savedQueueFile (support.supportFolder(), "demo@ombrix.test"), saved));

    auto model = signedIn();
    EXPECT_TRUE (log.contains ("[Queue] saved queue: withdrawn-synth is no longer in the catalog - dropped"));
    EXPECT_TRUE (log.contains ("[Queue] saved queue: gone-too is no longer in the catalog - dropped"));
    EXPECT_TRUE (log.contains ("[Queue] drosk stays paused from the last session"));
    EXPECT_TRUE (log.contains ("[Queue] resuming 1 download(s) from the last session"));
    // The pause is restored as a pause, not started; only brel is resumed.
    EXPECT_EQ (model->pausedId(), "drosk");
    EXPECT_EQ (model->pausedKind(), HubModel::installerKind);

    settle (*model);
    EXPECT_TRUE (
        sameContent (installerIn ("BREL Setup 1.0.2.run"), published ("installers/BREL Setup 1.0.2.run")));
    EXPECT_FALSE (installerIn ("drosk-setup.run").exists());

    // What is left is the pause, and the products that are gone are no longer in the file.
    const auto left = readSavedQueue (savedQueueFile (support.supportFolder(), "demo@ombrix.test")).queue;
    EXPECT_FALSE (left.running.has_value());
    EXPECT_TRUE (left.waiting.empty());
    ASSERT_TRUE (left.paused.has_value());
    EXPECT_EQ (left.paused->productId, "drosk");
}

TEST_F (HubModelDownloadsTest, ADamagedSavedQueueStillSignsInAndKeepsItsSoundBeginning)
{
    const auto file = savedQueueFile (support.supportFolder(), "demo@ombrix.test");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // A header and one whole line, then a third line cut off before its end.
    const std::string cut = "ombrix-hub download queue 1\nwaiting installer brel\nwaiting instal";
    ASSERT_TRUE (file.replaceWithData (cut.data(), cut.size()));

    auto model = signedIn();
    // The whole line before the cut is kept, so brel is resumed, and the broken rest is dropped.
    EXPECT_TRUE (log.contains ("[Queue] saved queue: line 3 is cut short - it and the end are missing"));
    EXPECT_TRUE (log.contains ("[Queue] resuming 1 download(s) from the last session"));
    settle (*model);
    EXPECT_TRUE (
        sameContent (installerIn ("BREL Setup 1.0.2.run"), published ("installers/BREL Setup 1.0.2.run")));
    // After brel finishes, the file holds the text of an empty queue, so nothing of the damaged
    // part remains.
    EXPECT_EQ (file.loadFileAsString(), savedQueueText ({}));
}
