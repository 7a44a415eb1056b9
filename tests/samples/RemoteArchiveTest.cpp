/*
 * Tests the ZIP reading behind pack archives. The local-file reader is run on archives damaged one
 * field at a time. The byte-source reader is run on odd names, encrypted and folder members, zip64
 * layouts and compressed bytes that arrive in pieces, and the UTF-8 check is tested on its own. A
 * fixture then runs RemoteArchive against the local service, where a pack's download endpoint
 * redirects to the archive and the reader fetches only the byte ranges it needs; request counts
 * taken at the service show what is fetched and what is cached. Address lifetimes run on a clock
 * the fixture advances by hand, and offsets or sizes past the archive's end must be refused before
 * any range is asked for them.
 */
#include "samples/RemoteArchive.h"

#include "samples/ZipFixtures.h"
#include "support/LocalService.h"

namespace hub::samples
{
using namespace ziptest;
namespace
{
// This is the account the fixture's token is signed for and that products are granted to.
const juce::String account = "listener@example.com";

// Searches by exact, case-sensitive name and returns null when the name is absent. Tests compare
// against null to show that a member was not listed.
const ArchiveEntry* findEntry (const std::vector<ArchiveEntry>& entries, const std::string& name)
{
    for (const auto& entry : entries)
        if (entry.name == name)
            return &entry;

    return nullptr;
}
} // namespace

//==============================================================================
/** Archives on disk, broken in the ways real ones are. */
TEST (ZipReader, localArchivesBrokenInEachWay)
{
    const auto kick = someAudio (5000);
    // Kick.wav is deflated and Raw.bin is stored. findSignature's last argument picks which record
    // a case damages, with 0 for Kick's and 1 for Raw's.
    const auto plain = zipOf ({member ("Pack/Kick.wav", kick), member ("Pack/Raw.bin", "raw bytes", false)});

    // Each case damages one field of a fresh copy. In the end record, offset 10 is the entry
    // count, 12 the directory size and 16 the directory offset. There, 0xFFFF and 0xFFFFFFFF mean
    // the real value is in a zip64 record, and no such record exists here. In a central record,
    // offset 10 is the method, 16 the CRC and 24 the uncompressed size. A size one byte off in
    // either direction fails with both counts.
    const struct
    {
        const char* what;
        std::function<void (std::string&)> damage;
        const char* member;
        juce::String expectedError; ///< empty: the read works and gives `expected`
        std::string expected;
    } cases[] = {
        {"untouched", [] (std::string&) {}, "Pack/Kick.wav", {}, kick},
        {"0xFFFF entries without a zip64 locator",
         [] (std::string& z) { put16 (z, findSignature (z, 5, 6) + 10, 0xFFFF); },
         "Pack/Kick.wav",
         "zip64 gerekiyor ama yer belirleyici yok",
         {}},
        {"a directory offset of 0xFFFFFFFF without a locator",
         [] (std::string& z) { put32 (z, findSignature (z, 5, 6) + 16, 0xFFFFFFFFu); },
         "Pack/Kick.wav",
         "zip64 gerekiyor ama yer belirleyici yok",
         {}},
        {"no end record",
         [] (std::string& z) { z[findSignature (z, 5, 6)] = 'X'; },
         "Pack/Kick.wav",
         "arsivin sonu bulunamadi: EOCD imzasi son",
         {}},
        {"a stored member with CRC 0 is not checked",
         [] (std::string& z) { put32 (z, findSignature (z, 1, 2, 1) + 16, 0); },
         "Pack/Raw.bin",
         {},
         "raw bytes"},
        {"a wrong CRC",
         [] (std::string& z) { put32 (z, findSignature (z, 1, 2, 1) + 16, 0x1234abcdu); },
         "Pack/Raw.bin",
         "Pack/Raw.bin: CRC uyusmadi (arsiv 1234abcd, cikan ",
         {}},
        {"a deflated member one byte longer than it says",
         [] (std::string& z) { put32 (z, findSignature (z, 1, 2, 0) + 24, 4999); },
         "Pack/Kick.wav",
         "Pack/Kick.wav: 4999 bayt bekleniyordu, ",
         {}},
        {"a deflated member one byte shorter than it says",
         [] (std::string& z) { put32 (z, findSignature (z, 1, 2, 0) + 24, 5001); },
         "Pack/Kick.wav",
         "Pack/Kick.wav: 5001 bayt bekleniyordu, 5000 cikti",
         {}},
        {"an unknown method",
         [] (std::string& z) { put16 (z, findSignature (z, 1, 2, 0) + 10, 12); },
         "Pack/Kick.wav",
         "bu girdi 12 numarali yontemle sikistirilmis: Pack/Kick.wav",
         {}},
        {"a local header without its signature",
         [] (std::string& z) { z[findSignature (z, 3, 4, 0) + 2] = 9; },
         "Pack/Kick.wav",
         "yerel baslik imzasi yok: Pack/Kick.wav",
         {}},
        {"a declared size no deflate stream can reach",
         [] (std::string& z) { put32 (z, findSignature (z, 1, 2, 0) + 24, 0x7FFFFFFFu); },
         "Pack/Kick.wav",
         "Pack/Kick.wav: 2147483647 bayt, sinir 1073741824 bayt",
         {}},
        {"a declared ratio beyond deflate's",
         [] (std::string& z)
         {
             // Offsets 20 and 24 of the central record hold the compressed and uncompressed sizes.
             const auto at = findSignature (z, 1, 2, 0);
             // For example, a compressed size of 100 would declare 112000 bytes, a ratio beyond
             // what deflate can produce.
             put32 (z, at + 24, get32 (z, at + 20) * 1100 + 2000);
         },
         "Pack/Kick.wav",
         "Pack/Kick.wav: olanaksiz sikistirma orani (",
         {}},
        {"a directory cut off at the end",
         [] (std::string& z) { put32 (z, findSignature (z, 5, 6) + 12, 0); },
         "Pack/Kick.wav",
         "arsivin sonu bulunamadi: merkezi dizin bos",
         {}},
    };

    hub::test::TemporaryFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from the undamaged archive.
        auto bytes = plain;
        c.damage (bytes);
        const auto file = folder.path().getChildFile ("case.zip");
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

        std::vector<ArchiveEntry> entries;
        juce::String error;
        std::string out;
        // A directory error ends the case before any member is read. Member errors come from
        // readLocalEntry.
        bool ok = RemoteArchive::readLocalDirectory (file, entries, error);

        if (ok)
        {
            const auto* entry = findEntry (entries, c.member);
            ASSERT_NE (entry, nullptr);
            ok = RemoteArchive::readLocalEntry (file, *entry, out, error);
        }

        if (c.expectedError.isEmpty())
        {
            EXPECT_TRUE (ok) << error;
            EXPECT_EQ (out, c.expected);
        }
        else
        {
            EXPECT_FALSE (ok);
            // Only the start of each message is fixed, because some end in values the test does
            // not pin, such as the computed CRC.
            EXPECT_TRUE (error.startsWith (c.expectedError)) << error;
            // A failed read leaves no partial output behind.
            EXPECT_TRUE (out.empty());
        }
    }

    juce::String error;
    std::vector<ArchiveEntry> entries;
    // A missing file and a 2-byte file, too short to hold an end record, each fail with their own
    // message.
    EXPECT_FALSE (
        RemoteArchive::readLocalDirectory (folder.path().getChildFile ("missing.zip"), entries, error));
    EXPECT_EQ (error, "arsiv acilamadi: " + folder.path().getChildFile ("missing.zip").getFullPathName());
    const auto tiny = folder.path().getChildFile ("tiny.zip");
    ASSERT_TRUE (tiny.replaceWithText ("PK"));
    EXPECT_FALSE (RemoteArchive::readLocalDirectory (tiny, entries, error));
    EXPECT_EQ (error, "arsivin sonu bulunamadi: dosya 2 bayt");
}

TEST (ZipReader, namesFoldersEncryptedMembersAndZip64)
{
    // Byte 0x82 is not valid UTF-8, so this unflagged name falls back to Latin-1 and comes out as
    // two UTF-8 bytes.
    auto cp437 = member ("Pack/Caf\x82 Perc.wav", "one");
    // The literal is split because a hex escape takes every hex digit after it, and the following
    // 'a' would be read into it.
    auto flagged = member ("Pack/Se\xa4"
                           "al.wav",
                           "two");
    // This name is flagged as UTF-8 but is not UTF-8, so its fallback is the only one logged.
    flagged.utf8Flag = true;
    auto locked = member ("Pack/Locked.wav", "three");
    locked.encrypted = true;
    // A folder entry, which the listing leaves out.
    auto folderEntry = member ("Pack/Folder/", "", false);
    const auto utf8 = member ("Pack/Café.wav", "four");

    // The same members, in a plain and in a zip64 layout, must list and read back identically.
    for (const bool zip64 : {false, true})
    {
        SCOPED_TRACE (zip64 ? "zip64" : "plain");
        const auto bytes = zipOf ({cp437, flagged, locked, folderEntry, utf8}, zip64);
        std::vector<std::string> logged;
        // The archive is read from memory through the byte-source reader, and the callback
        // collects its log lines.
        zip::MemorySource source ((const uint8_t*) bytes.data(), bytes.size());
        std::vector<ArchiveEntry> entries;
        std::string error;
        ASSERT_TRUE (zip::readDirectory (source, "t.zip", entries, error,
                                         [&] (const std::string& line) { logged.push_back (line); }))
            << error;

        // The listing keeps archive order with the folder and encrypted members removed.
        std::vector<std::string> names;
        for (const auto& e : entries)
            names.push_back (e.name);

        // CP437 bytes that are not UTF-8 come out as Latin-1; well-formed UTF-8 stays UTF-8 with or without
        // the flag; folders and encrypted members are not listed.
        EXPECT_EQ (names, (std::vector<std::string>{"Pack/Caf\xc2\x82 Perc.wav",
                                                    "Pack/Se\xc2\xa4"
                                                    "al.wav",
                                                    "Pack/Café.wav"}));
        // The fallback is logged once, for the flagged name only.
        EXPECT_EQ (logged,
                   (std::vector<std::string>{"[PackArchive] UTF-8 bayrakli ad UTF-8 degil, latin1'e dusuldu",
                                             "[PackArchive] 1 sifreli girdi atlandi: t.zip"}));

        // Each listed member reads back as the bytes it was stored with.
        std::vector<std::string> contents;

        // Every listed member must read back. The encrypted one never reaches this loop because it
        // is not listed.
        for (const auto& e : entries)
        {
            std::string out;
            EXPECT_TRUE (zip::readEntry (source, e, out, error)) << error;
            contents.push_back (out);
        }

        EXPECT_EQ (contents, (std::vector<std::string>{"one", "two", "four"}));
    }
}

/** However the compressed bytes are cut on their way (a connection brings pieces of any size), the member
    comes out the same. */
TEST (ZipReader, membersComeOutTheSameWhateverPiecesTheirBytesArriveIn)
{
    // Serves whole reads but streams in pieces of a size the loop sets, to show that the output
    // does not depend on how the bytes are cut.
    struct Pieces final : zip::ByteSource
    {
        explicit Pieces (const std::string& b)
            : bytes (b)
        {
        }

        int64_t size() const override { return (int64_t) bytes.size(); }

        bool read (int64_t offset, int64_t n, std::string& out) override
        {
            out = bytes.substr ((size_t) offset, (size_t) n);
            return true;
        }

        // Hands the range to the sink `piece` bytes at a time, the last piece shorter. A sink that
        // returns false stops the stream and fails it.
        bool stream (int64_t offset, int64_t n, const zip::ByteSink& sink, std::string&) override
        {
            for (int64_t at = 0; at < n; at += piece)
                if (! sink ((const uint8_t*) bytes.data() + offset + at, (size_t) std::min (piece, n - at)))
                    return false;

            return true;
        }

        // This is a reference, so the archive string must outlive the source, as it does here.
        const std::string& bytes;
        int64_t piece = 1;
    };

    const auto kick = someAudio (300000);
    // A 300000-byte deflated member and a 70000-byte stored one, so both read paths are cut into
    // pieces.
    const auto bytes = zipOf ({member ("Kick.wav", kick), member ("Raw.bin", kick.substr (0, 70000), false)});
    Pieces source (bytes);
    std::vector<ArchiveEntry> entries;
    std::string error;
    ASSERT_TRUE (zip::readDirectory (source, "t.zip", entries, error, {})) << error;
    ASSERT_EQ (entries.size(), 2u);

    // Sizes run from single bytes to pieces larger than either member, including sizes just around
    // 64 KiB.
    for (const int64_t piece : {1, 7, 4096, 65536, 65537, 1 << 20})
    {
        SCOPED_TRACE (piece);
        source.piece = piece;
        std::string out;
        EXPECT_TRUE (zip::readEntry (source, entries[0], out, error)) << error;
        EXPECT_EQ (out, kick);
        EXPECT_TRUE (zip::readEntry (source, entries[1], out, error)) << error;
        EXPECT_EQ (out, kick.substr (0, 70000));
    }
}

TEST (ZipReader, wellFormedUtf8)
{
    // Well-formed sequences pass. The rejected ones are an overlong form, a surrogate, a value
    // past the Unicode range, a cut-off sequence and a stray continuation byte.
    const struct
    {
        const char* bytes;
        bool wellFormed;
    } cases[] = {
        {"plain", true},         {"caf\xc3\xa9", true},       {"\xf0\x9f\x8e\xb5", true}, {"\xc0\xaf", false},
        {"\xed\xa0\x80", false}, {"\xf4\x90\x80\x80", false}, {"\xe2\x82", false},        {"\x80", false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (zip::isWellFormedUtf8 ((const uint8_t*) c.bytes, strlen (c.bytes)), c.wellFormed)
            << c.bytes;
}

//==============================================================================
/** The remote reader against the local service's packs, with the requests counted at the service. */
class RemoteArchiveTest : public hub::test::LocalServiceTest
{
protected:
    // The night-textures pack is reached through a per-pack download path and every other pack
    // through the downloadPack query. Both carry the fixture's token.
    RemoteArchive::Access accessOf (const juce::String& packId) const
    {
        const auto endpoint = packId == "night-textures" ? "/api/packs/" + packId + "/download"
                                                         : "/api/downloadPack?product=" + packId;
        return {endpoint, token};
    }

    // Reads the member straight from the service's copy of the pack with the local reader. These
    // are the bytes a remote fetch must match.
    std::string served (const juce::String& packId, const std::string& member)
    {
        const auto file = service.dataFolder().getChildFile ("files/packs/" + packId + ".zip");
        std::vector<ArchiveEntry> entries;
        juce::String error;
        std::string bytes;
        EXPECT_TRUE (RemoteArchive::readLocalDirectory (file, entries, error)) << error;
        const auto* entry = findEntry (entries, member);
        EXPECT_NE (entry, nullptr);
        if (entry != nullptr)
        {
            EXPECT_TRUE (RemoteArchive::readLocalEntry (file, *entry, bytes, error)) << error;
        }
        return bytes;
    }

    // Counts only range requests for the archive file itself, as recorded by the service.
    int rangeRequests (const juce::String& packId) const
    {
        return service.requestCount ("/files/packs/" + packId + ".zip");
    }

    /** Serves a crafted archive from the service's files; the address to read it at. */
    juce::String serve (const std::string& bytes)
    {
        // A fresh name per call keeps crafted archives from different cases apart.
        const auto name = "crafted-" + juce::Uuid().toDashedString() + ".zip";
        crafted = service.dataFolder().getChildFile ("files").getChildFile (name);
        EXPECT_TRUE (crafted.replaceWithData (bytes.data(), bytes.size()));
        return service.fileUrl (name);
    }

    void TearDown() override
    {
        // Removes the last crafted file before the service fixture tears down.
        crafted.deleteFile();
        hub::test::LocalServiceTest::TearDown();
    }

    juce::String token = service.signToken (account);
    juce::File crafted;
    // Milliseconds handed to the archive through the lambda below. Tests advance it to age cached
    // addresses.
    juce::int64 clock = 1000000;
    RemoteArchive archive{[this] { return clock; }};
};

TEST_F (RemoteArchiveTest, coldThenWarmFetchesCostTheRequestsTheyShould)
{
    // Granted so that the download endpoint redirects instead of refusing.
    service.grantProduct (account, "drum-forge");
    const std::string first = "Drum Forge/One Shots/Kicks/Kick_OS_01.wav";
    const std::string second = "Drum Forge/One Shots/Hats/Hat_Closed_OS_01.wav"; // stored, not deflated
    std::string bytes;
    juce::String error;
    std::vector<std::pair<juce::int64, juce::int64>> progress;
    FetchTimings timings;

    // The pack id is given in mixed case here and in lowercase below, and both share one cache.
    ASSERT_TRUE (archive.fetchEntry (
        "Drum-Forge", first, accessOf ("drum-forge"), RemoteArchive::Intent::download, bytes, error,
        [&] (auto r, auto e) { progress.emplace_back (r, e); }, &timings))
        << error;
    EXPECT_EQ (bytes, served ("drum-forge", first));
    EXPECT_EQ (service.requestCount ("/api/downloadPack"), 1);
    EXPECT_EQ (rangeRequests ("drum-forge"), 4); // tail, directory, header, data
    EXPECT_FALSE (timings.directoryWasCached);
    EXPECT_TRUE (timings.addressWasCached); // the directory read just fetched it
    ASSERT_FALSE (progress.empty());
    // The last progress report has received equal to expected.
    EXPECT_EQ (progress.back().first, progress.back().second);
    // The log names the pack as given, together with the archive's size in bytes.
    EXPECT_TRUE (log.text().contains (
        "[RemoteArchive] Drum-Forge: " +
        juce::String (service.dataFolder().getChildFile ("files/packs/drum-forge.zip").getSize()) +
        " baytlik arsivin dizini "));
    // The address request is logged with its query redacted.
    EXPECT_TRUE (log.text().contains ("[API] GET " + service.baseUrl() + "/api/downloadPack?<redacted>"));
    EXPECT_TRUE (log.contains ("[API] downloadPack intent=download -> 302"));

    // Warm: exactly two range requests and no address request.
    ASSERT_TRUE (archive.fetchEntry ("drum-forge", second, accessOf ("drum-forge"),
                                     RemoteArchive::Intent::download, bytes, error, {}, &timings))
        << error;
    // The second fetch reuses the cached directory and address, so it costs only header and data
    // ranges: 4 plus 2 makes 6.
    EXPECT_EQ (bytes, served ("drum-forge", second));
    EXPECT_EQ (service.requestCount ("/api/downloadPack"), 1);
    EXPECT_EQ (rangeRequests ("drum-forge"), 6);
    EXPECT_TRUE (timings.directoryWasCached);

    // A name that differs only in case is another name.
    EXPECT_FALSE (archive.fetchEntry ("drum-forge", "drum forge/One Shots/Kicks/Kick_OS_01.wav",
                                      accessOf ("drum-forge"), RemoteArchive::Intent::download, bytes,
                                      error));
    // Names match exactly. The failed lookup uses the cached directory, so the count stays at 6.
    EXPECT_EQ (error, "drum forge/One Shots/Kicks/Kick_OS_01.wav pack arsivinde yok");
    EXPECT_EQ (rangeRequests ("drum-forge"), 6);
}

TEST_F (RemoteArchiveTest, zip64PacksOddNamesAndEncryptedMembersEndToEnd)
{
    std::string bytes;
    juce::String error;
    const std::string texture = "Night Textures/Textures/Night Pad 70 Em.ogg";
    // A preview fetch from a zip64 pack.
    ASSERT_TRUE (archive.fetchEntry ("night-textures", texture, accessOf ("night-textures"),
                                     RemoteArchive::Intent::preview, bytes, error))
        << error;
    EXPECT_EQ (bytes, served ("night-textures", texture));
    EXPECT_EQ (rangeRequests ("night-textures"), 5); // tail, zip64 record, directory, header, data

    std::vector<ArchiveEntry> entries;
    // The encrypted member is not listed, and the name stored in Latin-1 bytes is listed in its
    // UTF-8 form.
    ASSERT_TRUE (archive.readDirectory ("odd-corners", accessOf ("odd-corners"),
                                        RemoteArchive::Intent::preview, entries, error))
        << error;
    EXPECT_EQ (findEntry (entries, "Odd Corners/Locked/Secret Hit.wav"), nullptr);
    EXPECT_NE (findEntry (entries, "Odd Corners/Perc/Café Perc 100.wav"), nullptr); // Latin-1 bytes
    EXPECT_TRUE (log.contains ("[PackArchive] 1 sifreli girdi atlandi: odd-corners.zip"));
    const std::string deep = "Odd Corners/Deep/Very/Deep/Folder/Kick_OS_09.wav";
    ASSERT_TRUE (archive.fetchEntry ("odd-corners", deep, accessOf ("odd-corners"),
                                     RemoteArchive::Intent::preview, bytes, error))
        << error;
    EXPECT_EQ (bytes, served ("odd-corners", deep));
}

TEST_F (RemoteArchiveTest, addressFailuresAndAges)
{
    // Every case must fail with the shown text. The product is granted only after this loop.
    const struct
    {
        const char* what;
        std::function<void()> arrange;
        RemoteArchive::Access access;
        juce::String error;
    } cases[] = {
        {"signed out",
         [] {},
         {"/api/downloadPack?product=drum-forge", ""},
         "Sign in again to download this sample."},
        {"not owned", [] {}, accessOf ("drum-forge"), "This pack is not on your account any more."},
        {"no endpoint", [] {}, {"", token}, "drum-forge icin yetkili indirme adresi yayinlanmamis"},
        {"nobody listening",
         [] {},
         {deadAddress() + "/api/downloadPack?product=drum-forge", token},
         "Check your connection."},
        {"200 with JSON instead of a redirect",
         [this]
         { service.injectFault ("/api/downloadPack", devservice::Fault::statusWithJson (200, "later")); },
         accessOf ("drum-forge"), "indirme adresi alinamadi (200 later)"},
        {"a 500",
         [this] { service.injectFault ("/api/downloadPack", devservice::Fault::statusWithHtml (500)); },
         accessOf ("drum-forge"), "indirme adresi alinamadi (500)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Any fault is put in before the address is asked for.
        c.arrange();
        juce::String address, error;
        EXPECT_FALSE (
            archive.resolveAddress ("drum-forge", c.access, RemoteArchive::Intent::download, address, error));
        EXPECT_EQ (error, c.error);
    }

    // A listening address lasts 225 s, a downloading one 45 min.
    service.grantProduct (account, "drum-forge");
    juce::String address, error;
    const auto asked = [this] { return service.requestCount ("/api/downloadPack"); };

    for (const auto intent : {RemoteArchive::Intent::preview, RemoteArchive::Intent::download})
    {
        // An address stays cached for exactly its life. For a preview, at 225000 - 1 ms after
        // resolving it is reused, and one millisecond later it is asked for again; a download
        // works the same way with 2700000.
        const auto life = intent == RemoteArchive::Intent::preview ? 225000 : 2700000;
        const auto before = asked();
        ASSERT_TRUE (archive.resolveAddress ("drum-forge", accessOf ("drum-forge"), intent, address, error))
            << error;
        EXPECT_EQ (address, service.fileUrl ("packs/drum-forge.zip"));
        clock += life - 1;
        // The pack id in upper case hits the same cache entry.
        ASSERT_TRUE (archive.resolveAddress ("DRUM-FORGE", accessOf ("drum-forge"), intent, address, error));
        EXPECT_EQ (asked(), before + 1);
        clock += 1;
        ASSERT_TRUE (archive.resolveAddress ("drum-forge", accessOf ("drum-forge"), intent, address, error));
        EXPECT_EQ (asked(), before + 2);
    }
}

TEST_F (RemoteArchiveTest, rangeAnswersThatAreNotWhatWasAsked)
{
    const auto kick = someAudio (40000);
    // Kick.wav is deflated and Empty.wav is stored with no bytes.
    const auto address = serve (zipOf ({member ("Kick.wav", kick), member ("Empty.wav", "", false)}));
    const auto path = "/files/" + crafted.getFileName();
    std::vector<ArchiveEntry> entries;
    juce::String error;
    std::string bytes;

    // A server that ignores Range answers the whole file with 200: every read fails, nothing is kept.
    service.injectFault (path, devservice::Fault::rangeIgnored(), 0);
    // A 200 answer to a range request is refused even though it carries the bytes.
    EXPECT_FALSE (RemoteArchive::readDirectoryAt (address, entries, error));
    EXPECT_EQ (error, "sunucu menzil istegini karsilamadi (200)");
    service.clearFaults();

    ASSERT_TRUE (RemoteArchive::readDirectoryAt (address, entries, error)) << error;
    ASSERT_EQ (entries.size(), 2u);

    // A member of compressed size 0 costs the header request alone.
    juce::int64 length = 0;
    // The length out-parameter supplies the archive size that fetchEntryAt needs.
    ASSERT_TRUE (RemoteArchive::readDirectoryAt (address, entries, error, &length)) << error;
    auto before = service.requestCount (path);
    // Empty.wav has a compressed size of 0, so only its local header is read.
    ASSERT_TRUE (RemoteArchive::fetchEntryAt (address, length, entries[1], bytes, error)) << error;
    EXPECT_TRUE (bytes.empty());
    EXPECT_EQ (service.requestCount (path), before + 1);

    // A body cut short, or a range served from elsewhere, fails with what arrived.
    service.injectFault (path, devservice::Fault::dropAfter (100), 2);
    // A body cut off after 100 bytes fails the fetch.
    EXPECT_FALSE (RemoteArchive::fetchEntryAt (address, length, entries[0], bytes, error));
    EXPECT_TRUE (error.contains ("bayt istendi")) << error;

    service.injectFault (path, devservice::Fault::rangeIgnored(), 1);
    EXPECT_FALSE (RemoteArchive::fetchEntryAt (address, length, entries[0], bytes, error));
    EXPECT_EQ (error, "sunucu menzil istegini karsilamadi (200)");

    before = service.requestCount (path);
    // An undisturbed fetch costs two requests, one for the header and one for the data.
    ASSERT_TRUE (RemoteArchive::fetchEntryAt (address, length, entries[0], bytes, error)) << error;
    EXPECT_EQ (bytes, kick);
    EXPECT_EQ (service.requestCount (path), before + 2);

    // Range requests follow a redirect (a storage front sending the client on to the bytes).
    service.injectFault (path, devservice::Fault::redirectTo (302, service.fileUrl ("packs/drum-forge.zip")),
                         0);
    // The request is redirected to the drum-forge pack, so its many entries are read instead of
    // the crafted two.
    ASSERT_TRUE (RemoteArchive::readDirectoryAt (address, entries, error)) << error;
    EXPECT_GT (entries.size(), 5u);
    service.clearFaults();

    // Nothing is listening.
    EXPECT_FALSE (RemoteArchive::readDirectoryAt (deadAddress() + "/x.zip", entries, error));
    // A connection failure has its own message, separate from a refused range.
    EXPECT_EQ (error, "menzil istegine gecerli bir cevap gelmedi");
}

/** Offsets and sizes from the directory may be anything up to 2^63 - 1: one that passes the archive's end is
    refused before any range is asked for there, by the remote reader and the one for files alike. */
TEST_F (RemoteArchiveTest, membersPlacedPastTheArchivesEndAreRefusedWithoutAskingForThem)
{
    // zip64, so the directory holds 64-bit offsets. Kick.wav's data starts at byte 58 (30 header bytes, 8 of
    // name, 20 of zip64 extra).
    const auto plain = zipOf ({member ("Kick.wav", someAudio (40000))}, true);
    const auto length = (juce::int64) plain.size();
    const auto lengthText = juce::String (length);
    // The central record has 46 fixed bytes, then the 8-byte name, then the extra field's 4-byte
    // header. After that come 8 bytes each of uncompressed size, compressed size and local header
    // offset.
    const auto zip64Extra = findSignature (plain, 1, 2) + 46 + 8 + 4; // uncompressed, compressed, offset
    // The low 32 bits of the compressed size, which fits in them here, are used for the expected
    // text.
    const auto compressed = juce::String (get32 (plain, zip64Extra + 8));
    const auto pastTheEnd = ", past its end (" + lengthText + " bytes)";

    // Each case moves the local header or stretches its fields. `requests` counts the ranges spent
    // on the member before it is refused: none when the header itself is out of range, and one
    // (the header) when only the data would be. An offset of length - 29 puts the 30-byte header's
    // last byte at index length, one past the end.
    const struct
    {
        const char* what;
        std::function<void (std::string&)> damage;
        juce::String error;
        int requests; ///< range requests for the member
    } cases[] = {
        {"a local header at 2^63 - 16",
         [&] (std::string& z) { put64 (z, zip64Extra + 16, 9223372036854775792ull); },
         "Kick.wav: the archive puts this member's local header at byte 9223372036854775792" + pastTheEnd, 0},
        {"a local header at 2^63 - 1",
         [&] (std::string& z) { put64 (z, zip64Extra + 16, 9223372036854775807ull); },
         "Kick.wav: the archive puts this member's local header at byte 9223372036854775807" + pastTheEnd, 0},
        {"a local header whose last byte is past the end",
         [&] (std::string& z) { put64 (z, zip64Extra + 16, (juce::uint64) length - 29); },
         "Kick.wav: the archive puts this member's local header at byte " + juce::String (length - 29) +
             pastTheEnd,
         0},
        {"compressed bytes running past the end",
         [&] (std::string& z) { put64 (z, zip64Extra + 8, (juce::uint64) length); },
         "Kick.wav: the archive puts this member's " + lengthText + " compressed bytes at byte 58" +
             pastTheEnd,
         1},
        {"a local header whose name and extra field lead past the end",
         [&] (std::string& z)
         {
             // Name and extra lengths of 0xFFFF each put the data at 0 + 30 + 65535 + 65535 =
             // 131100, past the end.
             put16 (z, findSignature (z, 3, 4) + 26, 0xFFFF);
             put16 (z, findSignature (z, 3, 4) + 28, 0xFFFF);
         },
         "Kick.wav: the archive puts this member's " + compressed + " compressed bytes at byte 131100" +
             pastTheEnd,
         1},
    };

    hub::test::TemporaryFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto bytes = plain;
        c.damage (bytes);
        // The damaged archive is served remotely and later written to disk. Both readers must
        // refuse it with the same message.
        const auto address = serve (bytes);
        std::vector<ArchiveEntry> entries;
        juce::int64 archiveLength = 0;
        juce::String error;
        std::string out;
        ASSERT_TRUE (RemoteArchive::readDirectoryAt (address, entries, error, &archiveLength)) << error;
        ASSERT_EQ (entries.size(), 1u);
        EXPECT_EQ (archiveLength, length);

        const auto path = "/files/" + crafted.getFileName();
        const auto before = service.requestCount (path);
        // The directory reads fine; the bad placement shows only when the member is fetched.
        EXPECT_FALSE (RemoteArchive::fetchEntryAt (address, archiveLength, entries[0], out, error));
        EXPECT_EQ (error, c.error);
        EXPECT_EQ (service.requestCount (path) - before, c.requests);
        EXPECT_TRUE (out.empty());
        // Deleted here because serve makes a new file on each pass.
        crafted.deleteFile();

        const auto file = folder.path().getChildFile ("case.zip");
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        ASSERT_TRUE (RemoteArchive::readLocalDirectory (file, entries, error)) << error;
        ASSERT_EQ (entries.size(), 1u);
        // The local reader gives the same message without reading out of range.
        EXPECT_FALSE (RemoteArchive::readLocalEntry (file, entries[0], out, error));
        EXPECT_EQ (error, c.error);
    }
}

/** The same for the end records: a zip64 record or a directory said to lie past the end is not asked for. */
TEST_F (RemoteArchiveTest, endRecordsPointingPastTheArchivesEndAreRefusedWithoutAskingForThem)
{
    const auto plain = zipOf ({member ("Kick.wav", someAudio (4000))}, true);

    // Offset 8 of the zip64 locator holds the zip64 end record's position, and offset 48 of that
    // record holds the directory's. `requests` counts what is fetched before the refusal: the tail
    // alone, or the tail plus the zip64 record.
    const struct
    {
        const char* what;
        std::function<void (std::string&)> damage;
        juce::String error;
        int requests; ///< tail, zip64 record
    } cases[] = {
        {"a zip64 end record at 2^63 - 16",
         [] (std::string& z) { put64 (z, findSignature (z, 6, 7) + 8, 9223372036854775792ull); },
         "the archive's zip64 end record is said to lie at byte 9223372036854775792, past the archive's end",
         1},
        {"a central directory at 2^63 - 16",
         [] (std::string& z) { put64 (z, findSignature (z, 6, 6) + 48, 9223372036854775792ull); },
         "the archive's central directory is said to lie at byte 9223372036854775792, past the archive's end",
         2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto bytes = plain;
        c.damage (bytes);
        const auto address = serve (bytes);
        const auto path = "/files/" + crafted.getFileName();
        std::vector<ArchiveEntry> entries;
        juce::String error;
        EXPECT_FALSE (RemoteArchive::readDirectoryAt (address, entries, error));
        EXPECT_EQ (error, c.error);
        // The file is fresh, so this total shows that no range was asked for at the bogus
        // position.
        EXPECT_EQ (service.requestCount (path), c.requests);
        crafted.deleteFile();
    }
}
} // namespace hub::samples
