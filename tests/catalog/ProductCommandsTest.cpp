/*
 * Runs the product commands of the command-line tool as a child process against a local
 * development service and checks them end to end. It covers list, install, update and uninstall on
 * a signed-in machine, the exit status and message of each refusal, resuming an interrupted
 * download, and waiting on an installer lock held by another program. The fixture starts the
 * service, gives one account three owned products and signs a CommandMachine in, so every test
 * begins from that state. Results are read back through the files the command leaves (bundles,
 * installers, lock and partial files), through `list --json`, and through a catalog refresh run
 * in-process on the same folders.
 */
#include "catalog/CatalogRefresh.h"
#include "catalog/InstalledProducts.h"
#include "core/CommandLine.h"
#include "core/JsonGuard.h"
#include "downloads/Installers.h"
#include "platform/FileLock.h"
#include "support/OmbrixProcess.h"

#include <gtest/gtest.h>
#include <unistd.h> // the command runs as a child process: a test of the build machine

namespace hub
{
namespace
{
using devservice::Fault;
using test::CommandMachine;
using test::OmbrixInvocation;
using test::runOmbrixProcess;

// SetUp signs this account in and gives it three owned products; every test runs as this account
// unless it builds a machine of its own.
const juce::String account{"studio@example.com"};

struct ProductCommandsTest : ::testing::Test
{
    // Built with default options; SetUp must start it before anything else, and each test then
    // reconfigures it through this member (owned products, releases, faults).
    devservice::DevService service{devservice::DevService::Options{}};
    // Created only after the service has started and the account is set, because the machine is
    // bound to that service.
    std::unique_ptr<CommandMachine> machine;

    void SetUp() override
    {
        // A fatal assertion in SetUp makes gtest skip the test body, so no test runs against a
        // service that did not start.
        ASSERT_TRUE (service.start());
        // Only these three are owned; the other catalog products list as free or not owned in the
        // first test.
        service.setOwnedProducts (account, {"drosk", "koppa", "halden"});
        machine = std::make_unique<CommandMachine> (service);
        const auto login = machine->login (service, account);
        ASSERT_EQ (login.exitStatus, ombrixExit::ok) << login.errors;
    }

    // Path of a product's plugin bundle in the machine's VST3 folder, built from the upper-cased
    // id: drosk gives a name ending in DROSK.vst3. The file need not exist.
    juce::File bundle (const char* id) const
    {
        return machine->vst3().getChildFile ("Ombrix " + juce::String (id).toUpperCase() + ".vst3");
    }

    // Reads the version from the bundle's moduleinfo.json, so the checks see what was actually
    // installed rather than what the command printed.
    juce::String bundleVersion (const char* id) const
    {
        return versionFromModuleInfo (
            bundle (id).getChildFile ("Contents/Resources/moduleinfo.json").loadFileAsString());
    }

    /** `ombrix list --json ...` read back, by product id. */
    std::map<juce::String, juce::var> listed (const juce::StringArray& options = {}) const
    {
        juce::StringArray words{"list", "--json"};
        words.addArray (options);
        // A failing run is recorded but not fatal here, so the caller still gets whatever rows
        // were parsed.
        const auto run = machine->run (words);
        EXPECT_EQ (run.exitStatus, ombrixExit::ok) << run.errors;
        std::map<juce::String, juce::var> rows;

        // Output that does not parse to an array gives an empty map; if an id repeats, its last
        // row wins.
        const auto parsed = parseJsonGuarded (run.output);

        if (const auto* array = parsed.getArray())
            for (const auto& row : *array)
                rows[row["id"].toString()] = row;

        return rows;
    }

    // std::map iterates in id order, so the result is sorted and can be compared with a literal
    // list such as drosk, koppa.
    static juce::StringArray idsOf (const std::map<juce::String, juce::var>& rows)
    {
        juce::StringArray ids;

        for (const auto& [id, row] : rows)
            ids.add (id);

        return ids;
    }
};

TEST_F (ProductCommandsTest, installsUpdatesAndUninstallsWithTheHubsFilesAndRules)
{
    // The catalog as the signed-in account sees it, before anything is installed.
    auto rows = listed();
    ASSERT_EQ (rows.count ("drosk"), 1u);
    EXPECT_EQ (rows["drosk"]["access"].toString(), "owned");
    EXPECT_EQ (rows["drosk"]["latestVersion"].toString(), "2.3.1");
    EXPECT_FALSE ((bool) rows["drosk"]["installed"]);
    EXPECT_EQ (rows["varnel"]["access"].toString(), "free");
    EXPECT_EQ (rows["brel"]["access"].toString(), "not owned");
    // halden is owned but has no installer, which is the case the second test refuses with
    // noInstaller.
    EXPECT_FALSE ((bool) rows["halden"]["installer"]);
    EXPECT_EQ (rows.count ("tamber"), 0u) << "the product hidden by policy stays hidden";

    // Ids are matched without regard to case, so KOPPA installs koppa; progress and results go to
    // the error stream, not the output.
    const auto install = machine->run ({"install", "drosk", "KOPPA"});
    ASSERT_EQ (install.exitStatus, ombrixExit::ok) << install.errors;
    EXPECT_TRUE (install.errors.contains ("DROSK installed, 2.3.1")) << install.errors;
    EXPECT_TRUE (install.errors.contains ("KOPPA installed, 1.8.0")) << install.errors;
    EXPECT_EQ (bundleVersion ("drosk"), "2.3.1");

    // The installer sits where the hub keeps it, with the record the hub reads.
    const auto installer = machine->downloads().getChildFile ("drosk-setup.run");
    ASSERT_TRUE (installer.existsAsFile());
    EXPECT_EQ (recordedInstallerVersion (installer).value_or ("<none>"), "2.3.1");
    // The lock file beside the installer is gone once the install ends; the fourth test shows the
    // command honouring such a lock while it exists.
    EXPECT_FALSE (machine->downloads().getChildFile ("drosk-setup.run.lock").exists());

    // Sorted by idsOf; --updates is empty because both installed versions equal the latest ones.
    EXPECT_EQ (idsOf (listed ({"--installed"})), juce::StringArray ({"drosk", "koppa"}));
    EXPECT_TRUE (listed ({"--updates"}).empty());

    // The hub's next catalog refresh on this machine shows what the command installed.
    {
        // The scoped variables point the in-process refresh at the local service and unset the
        // manifest override, and both are restored when the block ends.
        test::ScopedEnvironmentVariable api ("API_BASE_URL", service.baseUrl().toStdString());
        test::ScopedEnvironmentVariable manifest ("PRODUCTS_MANIFEST_URL", std::nullopt);
        RefreshRequest request;
        request.email = account;
        request.token = service.signToken (account);
        // Uses the same cache and VST3 folders as the machine, so the refresh finds the bundles
        // the child process wrote.
        request.cacheFile = machine->supportFolder().getChildFile ("catalog-cache.json");
        request.vst3Folders = {machine->vst3()};
        const auto refreshed = runCatalogRefresh (request, nullptr);
        const auto drosk = std::find_if (refreshed.entries.begin(), refreshed.entries.end(),
                                         [] (const ProductEntry& e) { return e.product.id == "drosk"; });
        ASSERT_NE (drosk, refreshed.entries.end());
        EXPECT_TRUE (drosk->installed);
        EXPECT_EQ (drosk->installedVersion, "2.3.1");
    }

    const auto table = machine->run ({"list", "--installed"});
    // The plain table has fixed-width columns; this checks the header and drosk's row exactly as
    // laid out.
    EXPECT_TRUE (table.output.startsWith ("ID     NAME   ACCESS  INSTALLED  LATEST  STATE")) << table.output;
    EXPECT_TRUE (table.output.contains ("drosk  DROSK  owned   2.3.1      2.3.1   up to date"))
        << table.output;

    // New releases; varnel's is for a product that is not installed, so it is left alone.
    ASSERT_TRUE (service.releaseProductVersion ("drosk", "2.4.0"));
    ASSERT_TRUE (service.releaseProductVersion ("koppa", "1.9.0"));
    ASSERT_TRUE (service.releaseProductVersion ("varnel", "1.3.0"));
    // varnel's release does not count as an update, because varnel is not installed.
    EXPECT_EQ (idsOf (listed ({"--updates"})), juce::StringArray ({"drosk", "koppa"}));

    const auto update = machine->run ({"update", "--all"});
    ASSERT_EQ (update.exitStatus, ombrixExit::ok) << update.errors;
    EXPECT_TRUE (update.errors.contains ("DROSK updated to 2.4.0")) << update.errors;
    EXPECT_TRUE (update.errors.contains ("KOPPA updated to 1.9.0")) << update.errors;
    EXPECT_EQ (bundleVersion ("drosk"), "2.4.0");
    EXPECT_EQ (bundleVersion ("koppa"), "1.9.0");
    // update --all did not install varnel.
    EXPECT_FALSE (bundle ("varnel").exists());

    // A second run with nothing newer still exits ok and writes a single line.
    const auto again = machine->run ({"update", "--all"});
    EXPECT_EQ (again.exitStatus, ombrixExit::ok);
    EXPECT_EQ (again.errors, "ombrix: everything installed is up to date");

    const auto uninstall = machine->run ({"uninstall", "drosk"});
    ASSERT_EQ (uninstall.exitStatus, ombrixExit::ok) << uninstall.errors;
    EXPECT_TRUE (uninstall.errors.contains ("DROSK removed")) << uninstall.errors;
    // Only drosk's bundle is removed; koppa stays installed.
    EXPECT_FALSE (bundle ("drosk").exists());
    EXPECT_TRUE (bundle ("koppa").exists());
    EXPECT_EQ (idsOf (listed ({"--installed"})), juce::StringArray ({"koppa"}));

    // Uninstalling something that is absent is not an error: the status is ok and the message
    // names the product.
    const auto twice = machine->run ({"uninstall", "drosk"});
    EXPECT_EQ (twice.exitStatus, ombrixExit::ok);
    EXPECT_EQ (twice.errors, "ombrix: DROSK is not installed");
}

TEST_F (ProductCommandsTest, whatCannotBeInstalledHasItsOwnStatus)
{
    // Built on the same service but never logged in, so commands run on it hit signInNeeded.
    CommandMachine signedOut (service);

    // Each case gives a label for the trace, the machine to run on, the arguments, the expected
    // exit status and a fragment the error stream must contain.
    const struct
    {
        const char* name;
        const CommandMachine* on;
        juce::StringArray arguments;
        int status;
        const char* says;
    } cases[] = {
        {"no installer for this system",
         machine.get(),
         {"install", "halden"},
         ombrixExit::noInstaller,
         "ombrix: HALDEN has no installer for this system"},
        {"not on the account",
         machine.get(),
         {"install", "brel"},
         ombrixExit::notOwned,
         "ombrix: BREL is not on your account; it is sold at https://store.ombrix.test/products/brel"},
        {"not in the catalog",
         machine.get(),
         {"install", "nope"},
         ombrixExit::usage,
         "there is no product nope in the catalog"},
        {"not signed in", &signedOut, {"install", "drosk"}, ombrixExit::signInNeeded, "not signed in"},
        {"not signed in, list", &signedOut, {"list"}, ombrixExit::signInNeeded, "not signed in"},
        {"two filters", machine.get(), {"list", "--installed", "--updates"}, ombrixExit::usage, "not both"},
        {"update of nothing", machine.get(), {"update"}, ombrixExit::usage, "ombrix update --all"},
        {"update of what is not installed",
         machine.get(),
         {"update", "drosk"},
         ombrixExit::usage,
         "drosk is not installed"},
        {"uninstall of two",
         machine.get(),
         {"uninstall", "drosk", "koppa"},
         ombrixExit::usage,
         "usage: ombrix uninstall ID"},
    };

    // SCOPED_TRACE names the case in any failure; each case runs as its own child process.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto run = c.on->run (c.arguments);
        EXPECT_EQ (run.exitStatus, c.status) << run.errors;
        EXPECT_TRUE (run.errors.contains (c.says)) << run.errors;
    }

    // Nothing was downloaded for any of them.
    EXPECT_EQ (machine->downloads().findChildFiles (juce::File::findFiles, false).size(), 0);
}

TEST_F (ProductCommandsTest, ctrlCKeepsThePartialInstallerAndTheNextRunResumesIt)
{
    // The installer's path on the service; both the fault and the Range check below are keyed on
    // it.
    const auto path = juce::String ("/files/installers/drosk-setup.run");
    const auto partial = machine->downloads().getChildFile ("drosk-setup.run.part");
    // Slows the installer's download so that the first run can be interrupted part way through the
    // file.
    service.injectFault (path, Fault::slow (48 * 1024), 1);

    OmbrixInvocation invocation;
    invocation.arguments = {"install", "drosk"};
    invocation.environment = machine->environment();
    // Checked while the child runs; it fires once at least 64 KiB (65536 bytes) sit in the .part
    // file, so the interrupt lands mid-download.
    invocation.interruptWhen = [partial] (const juce::String&)
    { return partial.existsAsFile() && partial.getSize() >= 64 * 1024; };

    const auto stopped = runOmbrixProcess (invocation);
    // An interrupted run exits with the stopped status and says that the partial file is kept.
    ASSERT_EQ (stopped.exitStatus, ombrixExit::stopped) << stopped.errors;
    EXPECT_TRUE (stopped.errors.contains ("the partial file stays")) << stopped.errors;
    ASSERT_TRUE (partial.existsAsFile());
    const auto kept = partial.getSize();
    EXPECT_GE (kept, 64 * 1024);
    EXPECT_FALSE (bundle ("drosk").exists());

    const auto resumed = machine->run ({"install", "drosk"});
    ASSERT_EQ (resumed.exitStatus, ombrixExit::ok) << resumed.errors;
    // The resumed request asks for the rest of the file from the kept size: with 70000 bytes kept,
    // the header reads Range: bytes=70000-.
    EXPECT_TRUE (service.lastRequestHeaders (path).contains ("Range: bytes=" + juce::String (kept) + "-"))
        << service.lastRequestHeaders (path);
    EXPECT_EQ (bundleVersion ("drosk"), "2.3.1");
    // The .part file is gone once the install completes.
    EXPECT_FALSE (partial.exists());
}

TEST_F (ProductCommandsTest, waitsWhileAnotherProgramDownloadsTheSameInstaller)
{
    // Another program (the hub) is writing drosk's installer: it holds the lock beside it.
    ASSERT_TRUE (machine->downloads().createDirectory());
    // Holds the lock the command must respect; the callback below releases it.
    std::unique_ptr<platform::FileLock> hubsLock;
    ASSERT_EQ (
        platform::FileLock::tryAcquire (machine->downloads().getChildFile ("drosk-setup.run.lock"), hubsLock),
        platform::FileLock::Outcome::acquired);

    bool sawWaiting = false;
    OmbrixInvocation invocation;
    invocation.arguments = {"install", "drosk"};
    invocation.environment = machine->environment();
    // A 30-second limit, so a command that never stops waiting fails the test instead of hanging
    // it.
    invocation.limitMs = 30000;
    // Used only as a hook on the error stream: it always returns false, so the run is never
    // interrupted.
    invocation.interruptWhen = [&] (const juce::String& errors)
    {
        // While the lock is held the command must not touch the file.
        if (hubsLock != nullptr &&
            errors.contains ("is downloading drosk-setup.run; waiting for it to finish"))
        {
            // The null check makes this block run once; after the reset, later waiting lines are
            // ignored.
            sawWaiting = true;
            // Gives the waiting command time in which any write to the .part file would show up.
            juce::Thread::sleep (300);
            EXPECT_FALSE (machine->downloads().getChildFile ("drosk-setup.run.part").exists());
            // Releasing the lock lets the command go on and finish the install.
            hubsLock.reset();
        }

        return false;
    };

    const auto run = runOmbrixProcess (invocation);
    // Proves the command really waited, rather than never meeting the lock at all.
    EXPECT_TRUE (sawWaiting) << run.errors;
    ASSERT_EQ (run.exitStatus, ombrixExit::ok) << run.errors;
    EXPECT_EQ (bundleVersion ("drosk"), "2.3.1");
}
} // namespace
} // namespace hub
