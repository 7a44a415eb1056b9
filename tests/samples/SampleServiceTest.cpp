/*
 * Tests SampleService in two ways: the naming helpers and the cache ceiling are called directly,
 * and a fixture over the local test service gets samples into the library and listens to them from
 * the previews cache. Each fixture test passes a Done record to getSample or listenSample, pumps
 * messages until the completion marks it called, then checks the file against the bytes the local
 * service serves, the fetch state, the request counts and the log. The access provider reads the
 * fixture's token each time it runs, so a test can sign out partway through by clearing it.
 */
#include "samples/SampleService.h"

#include "samples/SampleLibrary.h"
#include "samples/ZipFixtures.h"
#include "support/LocalService.h"
#include "support/MusicFolder.h"

namespace hub::samples
{
using namespace ziptest;
namespace
{
const juce::String account = "listener@example.com";
// Member path of a kick inside the drum-forge archive, shared by most fixture tests as the row's
// file.
const juce::String kickPath = "Drum Forge/One Shots/Kicks/Kick_OS_01.wav";

// Reads the whole file into memory and returns its raw bytes, so results can be compared byte for
// byte with what the archive holds.
std::string contentsOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// Runs call with folder as the current working directory and puts the previous one back
// afterwards; the symbolic-link test needs this so zip stores the link under its bare name.
bool workingIn (const juce::File& folder, const std::function<bool()>& call)
{
    const auto previous = juce::File::getCurrentWorkingDirectory();
    folder.setAsCurrentWorkingDirectory();
    const auto result = call();
    previous.setAsCurrentWorkingDirectory();
    return result;
}

// Builds a minimal row whose id is the pack name plus "-row"; an empty file with a preview URL is
// how a test makes a store-preview row rather than an archive member.
Row rowOf (const juce::String& pack, const juce::String& file, const juce::String& previewUrl = {})
{
    Row row;
    row.id = pack + "-row";
    row.title = "Row";
    row.pack = pack;
    row.file = file;
    row.previewURL = previewUrl;
    return row;
}
} // namespace

// Pins the copy names the service derives, because cached files are found again by name alone, and
// the containment rules for member paths.
TEST (SampleServiceNames, heardAndRenderCopiesAndMemberTargets)
{
    // Fixed hash values for an empty and a one-byte input; copy names below are built from this
    // hash, so it must not drift.
    EXPECT_EQ (SampleService::fnv1a (""), 0xcbf29ce484222325ull);
    EXPECT_EQ (SampleService::fnv1a ("a"), 0xaf63dc4c8601ec8cull);
    // The pack name is lowercased ("Drum-Forge" becomes "drum-forge") and the member's hash
    // follows as 16 hex digits; "a" has no extension, so the name ends there.
    EXPECT_EQ (SampleService::heardCopyName ("Drum-Forge", "a"), "drum-forge-af63dc4c8601ec8c");
    // A member with an extension keeps it, lowercased (".WAV" becomes ".wav"), after the
    // zero-padded hash.
    EXPECT_EQ (SampleService::heardCopyName ("drum-forge", "Loops/x.WAV"),
               "drum-forge-" +
                   juce::String::toHexString ((juce::int64) SampleService::fnv1a ("Loops/x.WAV"))
                       .paddedLeft ('0', 16) +
                   ".wav");
    // A pack name with nothing usable in it falls back to a fixed default prefix instead of an
    // empty one.
    EXPECT_EQ (SampleService::heardCopyName ("~", "a"), "ombrix-pack-af63dc4c8601ec8c");

    // Renders are keyed by their whole address: two rows whose renders share a file name never share a copy.
    const struct
    {
        const char* address;
        const char* name;
    } renders[] = {
        {"http://h/a/preview.wav", "render-9aa5667ef9c8a66e.wav"},
        {"http://h/b/preview.wav", "render-6bbfa885da166733.wav"},
        {"http://h/files/previews/p/p-01.ogg?sig=1", "render-ba1040133e8544ac.ogg"},
        {"http://h/files/previews/p/p-01.ogg?sig=2", "render-ba1043133e8549c5.ogg"},
        {"http://h/a/%3Cb%3E.ogg", "render-58decae177360b7f.ogg"},
        {"http://h/a/.hidden.ogg", "render-3def984f56bc2f05.ogg"},
        {"http://h/a/..", "render-7cd08c8b18cb543e"},
    };

    // Each address must map to exactly its listed name: the hash covers the whole address, query
    // included, while the extension comes only from the path's last segment, so "?sig=1" and
    // "?sig=2" differ yet both end in ".ogg" and ".." gets no extension.
    for (const auto& r : renders)
    {
        SCOPED_TRACE (r.address);
        EXPECT_EQ (SampleService::renderCopyName (r.address), r.name);
    }

    // Names from an archive or a row never lead out of the pack folder.
    hub::test::TemporaryFolder folder;
    const auto pack = folder.path().getChildFile ("pack");
    const struct
    {
        const char* path;
        const char* expected; ///< relative to the pack folder; empty: refused
    } cases[] = {
        {"Loops/Kick.wav", "Loops/Kick.wav"},
        {"../../../etc/evil.wav", "etc/evil.wav"},
        {"/etc/passwd", "etc/passwd"},
        {"a/./b//c.wav", "a/b/c.wav"},
        {"..\\..\\x.wav", "..-..-x.wav"},
        {"C:/Windows/x.dll", "C-/Windows/x.dll"},
        {"../..", ""},
        {"", ""},
        // A leading "~" is a name like any other, never the home folder.
        {"~/.config/autostart/evil.desktop", "~/.config/autostart/evil.desktop"},
        {"~root/x.wav", "~root/x.wav"},
        {"Loops/\tTab.wav", ""},
    };

    // Expected results show the rules: leading "..", leading slashes, "." and empty segments are
    // dropped; backslashes and colons become "-" so they cannot act as separators or drives; a
    // path that reduces to nothing or holds a tab is refused.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto target = SampleService::memberTarget (pack, c.path);

        // A refused path comes back as a default File, never as the pack folder itself.
        if (juce::String (c.expected).isEmpty())
            EXPECT_EQ (target, juce::File());
        else
            EXPECT_EQ (target, juce::File (pack.getFullPathName() + "/" + c.expected));
    }
}

// Files are given chosen sizes and ages, then trimmed twice to check eviction order, the exemption
// of the playing file and the skipping of ".part" files.
TEST (SampleServiceCeiling, evictsTheOldestButNeverTheFileInUse)
{
    hub::test::TemporaryFolder folder;
    // Builds n KiB of filler, so sizes in the table are exact multiples of 1024 bytes.
    const auto kib = [] (int n) { return std::string ((size_t) n * 1024, 'x'); };
    const auto now = juce::Time::getCurrentTime();
    // 510 units against a ceiling of 500, the playing file the oldest.
    const struct
    {
        const char* name;
        int kib;
        int ageSeconds;
    } files[] = {{"playing.wav", 200, 400},
                 {"old.wav", 50, 300},
                 {"middle.wav", 60, 200},
                 {"new.wav", 200, 100},
                 {".x.part", 900, 500}};

    // Writes each file and backdates it by ageSeconds, since eviction orders by modification time.
    for (const auto& f : files)
    {
        const auto file = folder.path().getChildFile (f.name);
        ASSERT_TRUE (file.replaceWithData (kib (f.kib).data(), (size_t) f.kib * 1024));
        file.setLastModificationTime (now - juce::RelativeTime::seconds (f.ageSeconds));
    }

    hub::test::CapturingLogger log;
    // Counted files total 200+50+60+200 = 510 KiB against 500; the oldest, playing.wav, is spared,
    // so old.wav (50 KiB) goes next and leaves 460 KiB, under the ceiling, and the 900 KiB
    // ".x.part" is never counted.
    SampleService::keepCeiling (folder.path(), 500 * 1024, folder.path().getChildFile ("playing.wav"));
    EXPECT_TRUE (folder.path().getChildFile ("playing.wav").existsAsFile());
    EXPECT_FALSE (folder.path().getChildFile ("old.wav").existsAsFile());
    EXPECT_TRUE (folder.path().getChildFile ("middle.wav").existsAsFile());
    EXPECT_TRUE (folder.path().getChildFile ("new.wav").existsAsFile());
    EXPECT_TRUE (folder.path().getChildFile (".x.part").existsAsFile()); // never counted nor evicted
    // The freed 50 KiB is reported as 0 MB, so the log shows whole megabytes rounded down.
    EXPECT_TRUE (log.contains ("[Previews] tavan asildi: 1 dosya silindi, 0 MB"));

    // Once nothing plays, the oldest goes first.
    SampleService::keepCeiling (folder.path(), 300 * 1024, {});
    // With a 300 KiB ceiling and no file in use, 460 KiB remain; removing the oldest, playing.wav
    // at 200 KiB, leaves 260 KiB, so eviction stops before middle.wav.
    EXPECT_FALSE (folder.path().getChildFile ("playing.wav").existsAsFile());
    EXPECT_TRUE (folder.path().getChildFile ("middle.wav").existsAsFile());
    EXPECT_TRUE (folder.path().getChildFile ("new.wav").existsAsFile());
}

/** The service over the local service's packs, with a library and a previews cache of the test's own. */
class SampleServiceTest : public hub::test::LocalServiceTest
{
protected:
    // The base SetUp must run first: the music setting needs the support folder it prepares, and
    // the token member is already signed by its service.
    void SetUp() override
    {
        hub::test::LocalServiceTest::SetUp();
        // Points the music folder at this test's own temporary folder, so the library every test
        // writes into starts empty.
        musicSetting.emplace (support.supportFolder().getParentDirectory(), music.path());
        ASSERT_TRUE (musicSetting->isSet());
        // Only drum-forge is granted up front; tests that need another pack grant it themselves.
        service.grantProduct (account, "drum-forge");
        samples = std::make_unique<SampleService> (SampleService::Options{&archive, 524288000, {}});
        // The provider builds the query-style endpoint from the pack id and reads token at call
        // time, not when it is installed.
        samples->setAccessProvider (
            [this] (const juce::String& id) {
                return PackAccess{"/api/downloadPack?product=" + id, token};
            });
    }

    // The service is destroyed before the base fixture tears down the local service it talks to.
    void TearDown() override
    {
        samples.reset();
        hub::test::LocalServiceTest::TearDown();
    }

    // What one completion delivered: a file on success, an error text on failure, and whether it
    // ran at all.
    struct Done
    {
        bool called = false;
        juce::File file;
        juce::String error;
    };

    // The completion holds done by reference, so done must outlive every pump that can run it.
    SampleService::Completion into (Done& done)
    {
        return [&done] (const juce::File& file, const juce::String& error)
        {
            done.called = true;
            done.file = file;
            done.error = error;
        };
    }

    // Reads a member's bytes straight from the archive the local service serves, as the expected
    // content; it returns an empty string if no entry has that name.
    std::string served (const std::string& member)
    {
        const auto file = service.dataFolder().getChildFile ("files/packs/drum-forge.zip");
        std::vector<ArchiveEntry> entries;
        juce::String error;
        std::string bytes;
        EXPECT_TRUE (RemoteArchive::readLocalDirectory (file, entries, error));

        for (const auto& e : entries)
        {
            if (e.name == member)
            {
                EXPECT_TRUE (RemoteArchive::readLocalEntry (file, e, bytes, error));
            }
        }

        return bytes;
    }

    // Sum of archive downloads and endpoint calls: an unchanged total across a call proves it was
    // answered from disk.
    int wireRequests() const
    {
        return service.requestCount ("/files/packs/drum-forge.zip") +
               service.requestCount ("/api/downloadPack");
    }

    hub::test::TemporaryFolder music;
    // Optional because it can only be built in SetUp, after the base fixture has prepared the
    // support folder.
    std::optional<hub::test::ScopedMusicFolder> musicSetting;
    // Signed when the fixture is constructed; tests clear or replace it to change what the access
    // provider hands out.
    juce::String token = service.signToken (account);
    RemoteArchive archive;
    std::unique_ptr<SampleService> samples;
};

// Checks that a store-preview row is refused, that two waiting callers share one job, and that a
// sample already in the library is served without one.
TEST_F (SampleServiceTest, getGoesToTheWireOnceForEveryWaitingCaller)
{
    Done store;
    // A row with no file but a preview URL is refused synchronously, before any job starts.
    samples->getSample (rowOf ("drum-forge", {}, service.fileUrl ("previews/x.ogg")), into (store));
    EXPECT_TRUE (store.called);
    EXPECT_EQ (store.error, "This row is a store preview, not a file in the pack.");
    EXPECT_EQ (samples->jobsStarted(), 0);

    Done first, second;
    const auto row = rowOf ("drum-forge", kickPath);
    // The second call for the same pack and member joins the first job instead of starting
    // another.
    samples->getSample (row, into (first));
    samples->getSample (row, into (second));
    // The job is registered before getSample returns, so the busy state is visible at once.
    EXPECT_TRUE (samples->isBusy ("drum-forge", kickPath));
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return first.called && second.called; }));
    EXPECT_EQ (samples->jobsStarted(), 1);
    EXPECT_EQ (first.error, "");
    EXPECT_EQ (first.file, second.file);
    // A got sample lands in the library's pack folder at its member path.
    EXPECT_EQ (first.file, library::packFolder ("drum-forge").getChildFile (kickPath));
    EXPECT_EQ (contentsOf (first.file), served (kickPath.toStdString()));
    // A successful fetch leaves no state behind; only failures are kept.
    EXPECT_FALSE (samples->fetchState ("drum-forge", kickPath).has_value());
    EXPECT_TRUE (log.text().contains ("[Get] drum-forge / Kick_OS_01.wav: door=archive-wire, tikdan sonra "));
    EXPECT_TRUE (log.text().contains ("| dizin ") && log.text().contains ("(telden) | imza "));
    EXPECT_TRUE (
        log.text().contains ("[Get] drum-forge/" + kickPath + ": satir IN LIBRARY (DRAG), tikdan sonra "));
    // No temporary file is left beside the sample.
    EXPECT_EQ (first.file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);

    // Now in the library: served at once, without a job or a request.
    const auto before = wireRequests();
    Done again;
    // The completion runs before getSample returns, since the file is already in the library.
    samples->getSample (row, into (again));
    EXPECT_TRUE (again.called);
    EXPECT_EQ (again.file, first.file);
    EXPECT_EQ (wireRequests(), before);
    EXPECT_TRUE (log.contains ("[Get] drum-forge / Kick_OS_01.wav: door=library 0 ms (zaten kutuphanede)"));
}

// Checks that a failure stays readable through fetchState until cleared, and that a sign-in error
// is reported as such.
TEST_F (SampleServiceTest, aFailedGetKeepsItsErrorUntilCleared)
{
    Done done;
    // A member path absent from the archive fails the job rather than producing an empty file.
    samples->getSample (rowOf ("drum-forge", "Drum Forge/Missing.wav"), into (done));
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return done.called; }));
    EXPECT_EQ (done.file, juce::File());
    EXPECT_EQ (done.error, "This sample is not in the pack's archive.");
    const auto state = samples->fetchState ("drum-forge", "Drum Forge/Missing.wav");
    ASSERT_TRUE (state.has_value());
    EXPECT_EQ (state->state, FetchState::failed);
    // The log keeps the reader's own words; the person reads them in English.
    EXPECT_TRUE (log.contains ("[SampleFetch] drum-forge/Drum Forge/Missing.wav: alinamadi: "
                               "Drum Forge/Missing.wav pack arsivinde yok"));
    EXPECT_EQ (state->error, done.error);
    // Clearing removes the record, so fetchState reports nothing again.
    samples->clearFailure ("drum-forge", "Drum Forge/Missing.wav");
    EXPECT_FALSE (samples->fetchState ("drum-forge", "Drum Forge/Missing.wav").has_value());

    // Signed out: the address text passes through.
    token = {};
    // The token was emptied just above, so the access provider now returns an endpoint with an
    // empty token.
    Done signedOut;
    samples->getSample (rowOf ("night-textures", "Night Textures/FX/Riser_01.ogg"), into (signedOut));
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return signedOut.called; }));
    EXPECT_EQ (signedOut.error, "Sign in again to download this sample.");
}

// Checks that listening fills the previews cache without touching the library, and that a later
// get reuses the heard copy.
TEST_F (SampleServiceTest, listenThenGetIsServedFromTheHeardCopyWithoutTheWire)
{
    const auto row = rowOf ("drum-forge", kickPath);
    Done heard, alsoHeard;
    // Two listens to one row share a single job, as gets do.
    samples->listenSample (row, into (heard));
    samples->listenSample (row, into (alsoHeard));
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return heard.called && alsoHeard.called; }));
    ASSERT_EQ (heard.error, "");
    EXPECT_EQ (alsoHeard.file, heard.file);
    EXPECT_EQ (samples->jobsStarted(), 1);
    EXPECT_EQ (heard.file, samples->previewsFolder().getChildFile (
                               SampleService::heardCopyName ("drum-forge", kickPath)));
    EXPECT_EQ (contentsOf (heard.file), served (kickPath.toStdString()));
    // The library's pack folder is not even created by listening.
    EXPECT_FALSE (library::packFolder ("drum-forge").exists()); // listening writes nothing into the library

    // Listening again is a cache hit.
    const auto before = wireRequests();
    Done again;
    // Called synchronously: the heard copy is already in the previews folder.
    samples->listenSample (row, into (again));
    EXPECT_TRUE (again.called);
    EXPECT_TRUE (log.text().contains ("[Listen] drum-forge / Kick_OS_01.wav: door=heard-cache "));

    Done got;
    // The get is still asynchronous but copies the heard file, so the request count must stay
    // unchanged.
    samples->getSample (row, into (got));
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return got.called; }));
    EXPECT_EQ (got.error, "");
    EXPECT_EQ (contentsOf (got.file), contentsOf (heard.file));
    EXPECT_EQ (wireRequests(), before);
    EXPECT_TRUE (
        log.contains ("[SampleFetch] drum-forge / Kick_OS_01.wav: dinlenen kopyadan alindi, tel yok"));
}

// Checks that a row whose render cannot be fetched is heard from the archive instead, and that an
// existing render is downloaded once and then reused.
TEST_F (SampleServiceTest, aRenderAnswered404FallsBackToTheArchive)
{
    // The row has both a member path and a render address that the local service answers with 404.
    const auto row = rowOf ("drum-forge", kickPath, service.fileUrl ("previews/drum-forge/none.ogg"));
    Done done;
    samples->listenSample (row, into (done));
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return done.called; }));
    EXPECT_EQ (done.error, "");
    EXPECT_EQ (contentsOf (done.file), served (kickPath.toStdString()));
    EXPECT_TRUE (
        log.text().contains ("[Listen] yayinlanan onizleme kullanilamadi (onizleme alinamadi (404)), "));
    EXPECT_TRUE (log.text().contains ("door=archive-wire "));
    EXPECT_TRUE (log.text().contains (" ms (render "));

    // A render that exists is downloaded, then served from the cache.
    const auto renderRow =
        rowOf ("drum-forge", {}, service.fileUrl ("previews/drum-forge/drum-forge-01.ogg"));
    // This row has no member path, so its only source is the render itself.
    Done render, cached;
    samples->listenSample (renderRow, into (render));
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return render.called; }));
    ASSERT_EQ (render.error, "");
    // The cached render is named by renderCopyName over the full address.
    EXPECT_EQ (render.file.getFileName(),
               SampleService::renderCopyName (service.fileUrl ("previews/drum-forge/drum-forge-01.ogg")));
    EXPECT_EQ (contentsOf (render.file), contentsOf (service.dataFolder().getChildFile (
                                             "files/previews/drum-forge/drum-forge-01.ogg")));
    // Answered at once from the render cache, with no second download.
    samples->listenSample (renderRow, into (cached));
    EXPECT_TRUE (cached.called);
    EXPECT_TRUE (log.text().contains ("door=render-cache"));
}

// Two renders share the file name preview.wav in different folders; each must be heard as its own
// bytes, since copies are keyed by the whole address.
TEST_F (SampleServiceTest, rendersThatShareAFileNameAreEachHeardAsThemselves)
{
    const std::string first = "first render", second = "second render, another sound";

    // Places each render in the local service's served files under its own folder.
    for (const auto& [folder, bytes] : {std::pair{"a", first}, std::pair{"b", second}})
    {
        const auto file = service.dataFolder().getChildFile ("files/renders").getChildFile (folder);
        ASSERT_TRUE (file.createDirectory().wasOk());
        ASSERT_TRUE (file.getChildFile ("preview.wav").replaceWithData (bytes.data(), bytes.size()));
    }

    // The signature in the query is a secret of the account: it never reaches the log.
    const auto rowA = rowOf ("drum-forge", {}, service.fileUrl ("renders/a/preview.wav") + "?sig=SECRET-A");
    // Both addresses differ only by folder and signature; neither signature may appear in the log.
    const auto rowB = rowOf ("drum-forge", {}, service.fileUrl ("renders/b/preview.wav") + "?sig=SECRET-B");
    Done a, b, againA;
    samples->listenSample (rowA, into (a));
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return a.called; }));
    samples->listenSample (rowB, into (b));
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return b.called; }));
    // Listening to the first render again must come from the cache with its own bytes, not the
    // second one's.
    samples->listenSample (rowA, into (againA));
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return againA.called; }));

    EXPECT_EQ (contentsOf (a.file), first);
    EXPECT_EQ (contentsOf (b.file), second);
    EXPECT_EQ (contentsOf (againA.file), first);
    EXPECT_TRUE (log.text().contains ("[Listen] drum-forge / preview.wav: door=render-wire "));
    EXPECT_TRUE (log.text().contains ("[Listen] drum-forge / preview.wav: door=render-cache "));
    EXPECT_FALSE (log.text().contains ("SECRET"));
}

// Checks that a pack archive already in the library is read without downloading, and that member
// names trying to escape are kept inside the pack folder.
TEST_F (SampleServiceTest, aWholeArchiveInTheLibraryIsReadWithoutTheWireAndCannotWriteOutside)
{
    const auto kick = someAudio (3000);
    // The pack name is sanitised into a folder name: lowercased, with "/" and ":" turned into "-".
    const auto packFolder = library::packFolder ("My/Pack:1");
    EXPECT_EQ (packFolder.getFileName(), "my-pack-1");
    ASSERT_TRUE (packFolder.createDirectory().wasOk());
    // Two members carry escaping names, a parent-climbing path and an absolute one; they are
    // archived with the extra argument false.
    const auto bytes = zipOf ({member ("Kit/Kick.wav", kick), member ("../../../escape.wav", "evil", false),
                               member ("/tmp/absolute.wav", "abs", false)});
    ASSERT_TRUE (packFolder.getChildFile ("pack.zip").replaceWithData (bytes.data(), bytes.size()));

    Done done;
    samples->getSample (rowOf ("My/Pack:1", "Kit/Kick.wav"), into (done));
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return done.called; }));
    EXPECT_EQ (done.error, "");
    EXPECT_EQ (contentsOf (done.file), kick);
    EXPECT_TRUE (log.text().contains ("[SampleFetch] My/Pack:1 / Kick.wav: arsivden "));
    EXPECT_EQ (service.requestCount ("/api/downloadPack"), 0);

    // Both escaping names are still served, each under a path inside the pack folder.
    for (const auto* path : {"../../../escape.wav", "/tmp/absolute.wav"})
    {
        Done evil;
        samples->getSample (rowOf ("My/Pack:1", path), into (evil));
        ASSERT_TRUE (hub::test::pumpUntil ([&] { return evil.called; }));
        EXPECT_EQ (evil.error, "");
        EXPECT_TRUE (evil.file.isAChildOf (packFolder)) << evil.file.getFullPathName();
    }

    // Nothing landed beside the pack folders, above the library, or in /tmp.
    EXPECT_EQ (music.path().findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
    // Only the one pack folder sits under the library root.
    EXPECT_EQ (library::root().findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
    EXPECT_FALSE (juce::File ("/tmp/absolute.wav").existsAsFile() &&
                  contentsOf (juce::File ("/tmp/absolute.wav")) == "abs");
    // A pack name made only of spaces and forbidden characters gets the fixed default folder name.
    EXPECT_EQ (library::packFolder (" /:*? ").getFileName(), "ombrix-pack");
}

/** A member that inflates past the size its archive declares is refused by a listen and a get alike, and
    leaves nothing in the previews cache or the library: it is written aside and never moved into place. */
TEST_F (SampleServiceTest, aMemberInflatingPastItsDeclaredSizeLeavesNothingBehind)
{
    // The oversized member is placed in a local pack archive, so no download is involved.
    const auto packFolder = library::packFolder ("bomb-pack");
    ASSERT_TRUE (packFolder.createDirectory().wasOk());
    // Builds the archive with the helper's two size arguments, shifted into bytes.
    const auto bytes = bombArchive ((juce::int64) 16 << 20, 1 << 20);
    ASSERT_TRUE (packFolder.getChildFile ("pack.zip").replaceWithData (bytes.data(), bytes.size()));
    const auto row = rowOf ("bomb-pack", "zeros.bin");

    Done heard;
    samples->listenSample (row, into (heard));
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return heard.called; }));
    EXPECT_EQ (heard.file, juce::File());
    EXPECT_EQ (heard.error, "The pack's archive is damaged, so this sample cannot be taken out of it.");
    // Stopped in the first 64 KiB inflated past the member's declared size.
    EXPECT_TRUE (log.text().contains ("zeros.bin: 1048576 bayt bekleniyordu, 1114112 cikti")) << log.text();
    // The previews folder holds no files at all: the partly inflated copy was written aside and
    // removed.
    EXPECT_EQ (samples->previewsFolder().findChildFiles (juce::File::findFiles, false, "*").size(), 0);

    Done got;
    // The get fails on the same member; afterwards only the archive itself is left in the pack
    // folder.
    samples->getSample (row, into (got));
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return got.called; }));
    EXPECT_EQ (got.file, juce::File());
    const auto left = packFolder.findChildFiles (juce::File::findFilesAndDirectories, true, "*");
    ASSERT_EQ (left.size(), 1);
    EXPECT_EQ (left[0].getFileName(), "pack.zip");
}

// Checks that a member archived as a symbolic link is extracted as a plain file holding the link's
// target text, not as a link.
TEST_F (SampleServiceTest, aMemberStoredAsASymbolicLinkBecomesARegularFile)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "under Wine 8 CreateSymbolicLinkW fails, and the build machine's zip cannot be started";
#endif
    // The test needs the system zip program, since only it is used here to store a link as a link.
    if (! juce::File ("/usr/bin/zip").existsAsFile())
        GTEST_SKIP() << "zip is missing (scripts/setup installs it)";

    hub::test::TemporaryFolder work;
    // The link points at /etc/hostname; its target is never read by the sample service.
    ASSERT_TRUE (
        juce::File ("/etc/hostname").createSymbolicLink (work.path().getChildFile ("link.wav"), true));
    const auto packFolder = library::packFolder ("link-pack");
    ASSERT_TRUE (packFolder.createDirectory().wasOk());
    juce::ChildProcess zip;
    ASSERT_TRUE (workingIn (work.path(),
                            [&]
                            {
                                // "-y" makes zip store link.wav as a symbolic link rather than the
                                // file it points to.
                                return zip.start (juce::StringArray{
                                    "/usr/bin/zip", "-q", "-y",
                                    packFolder.getChildFile ("pack.zip").getFullPathName(), "link.wav"});
                            }));
    // Waits up to 20 seconds for zip to finish writing the archive.
    zip.waitForProcessToFinish (20000);

    Done done;
    samples->getSample (rowOf ("link-pack", "link.wav"), into (done));
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return done.called; }));
    ASSERT_EQ (done.error, "");
    // The extracted file is a regular file, and its bytes are the link's target path text.
    EXPECT_FALSE (done.file.isSymbolicLink());
    EXPECT_EQ (contentsOf (done.file), "/etc/hostname");
}
} // namespace hub::samples

namespace hub::samples
{
// Checks that an attached SamplesModel supplies each pack's download endpoint, and that the supply
// stops once the model is destroyed.
TEST_F (SampleServiceTest, theCatalogueSuppliesEachPacksAccessWhileItLives)
{
    // Grants a second pack so its path-style endpoint can be used.
    service.grantProduct (account, "night-textures");
    SamplesAccount links;
    // The model reads the fixture's token when asked, so it follows the same sign-in as the
    // service.
    links.sessionToken = [this] { return token; };
    links.ownsProduct = [] (const juce::String&) { return false; };
    auto model = std::make_unique<SamplesModel> (links);
    model->refresh();
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return model->directoryState() == SamplesModel::loaded; }));
    // Attaching is done only after the directory has loaded, since endpoints come from it.
    model->attachSampleService (samples.get());

    // This pack publishes its endpoint as a path of its own, without a query.
    const juce::String riser = "Night Textures/FX/Riser_01.ogg";
    Done done;
    // This get reaches the pack's own endpoint, as the request count shows.
    samples->getSample (rowOf ("night-textures", riser), into (done));
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return done.called; }));
    EXPECT_EQ (done.error, "");
    EXPECT_EQ (service.requestCount ("/api/packs/night-textures/download"), 1);

    // Gone with the model: no endpoint any more.
    model.reset();
    // With the model destroyed, a pack the fixture's provider knows nothing about gets no
    // published endpoint.
    Done after;
    samples->getSample (rowOf ("odd-corners", "Odd Corners/Bass/Sub Loop 174 Gm.wav"), into (after));
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return after.called; }));
    EXPECT_EQ (after.error, "This pack has no download published yet. Try again later.");
}
} // namespace hub::samples

namespace hub::samples
{
// Checks that a slow get reports partial progress through fetchState while the member's bytes are
// arriving.
TEST_F (SampleServiceTest, aGetShowsItsProgressWhileTheMemberArrives)
{
    Done warm;
    // A first get on another member completes at full speed before the slow fault is set.
    samples->getSample (rowOf ("drum-forge", "Drum Forge/One Shots/Claps/Clap_OS_01.wav"), into (warm));
    ASSERT_TRUE (hub::test::pumpUntil ([&] { return warm.called; }));
    ASSERT_EQ (warm.error, "");

    // Slows every later archive request, so progress can be seen between pumps.
    service.injectFault ("/files/packs/drum-forge.zip", devservice::Fault::slow (40000), 0);
    Done done;
    samples->getSample (rowOf ("drum-forge", kickPath), into (done));
    bool sawProgress = false;
    ASSERT_TRUE (hub::test::pumpUntil (
        [&]
        {
            const auto state = samples->fetchState ("drum-forge", kickPath);
            // Progress counts only while busy and strictly between zero and the expected size; any
            // one such poll is enough.
            sawProgress = sawProgress || (state.has_value() && state->state == FetchState::busy &&
                                          state->received > 0 && state->received < state->expected);
            return done.called;
        }));
    EXPECT_TRUE (sawProgress);
    EXPECT_EQ (done.error, "");
    // Once finished, the state is gone, as after any success.
    EXPECT_FALSE (samples->fetchState ("drum-forge", kickPath).has_value());
}
} // namespace hub::samples
