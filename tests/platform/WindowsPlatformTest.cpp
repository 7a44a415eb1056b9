/*
 * Tests the Windows parts of the platform layer against the real system: data protection, the
 * registry reader, the Downloads lookup, SHA-256, durable and owner-only files, renaming over an
 * existing file, pinned files, the resumable writer, process start time, refresh rate and plugin
 * folders. Helpers in the anonymous namespace create and delete real registry keys, list leftover
 * files, and read the current user's SID and a file's access list as SDDL text. The test that
 * changes Explorer's Shell Folders value saves the old value first and puts it back at the end.
 */
#include "platform/windows/WindowsApi.h"

#include <aclapi.h>
#include <dpapi.h>
#include <sddl.h>

#include "platform/AtomicRename.h"
#include "platform/Crypto.h"
#include "platform/DurableFile.h"
#include "platform/KnownFolders.h"
#include "platform/PinnedFile.h"
#include "platform/PluginFolders.h"
#include "platform/SequentialFileWriter.h"
#include "platform/SystemInfo.h"
#include "platform/windows/WindowsDataProtection.h"
#include "platform/windows/WindowsRegistryReader.h"
#include "platform/windows/WindowsSystemSettings.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

using namespace hub::platform;

namespace
{
juce::MemoryBlock bytesOf (const char* text)
{
    // Copies the text without its terminating null.
    return juce::MemoryBlock (text, std::strlen (text));
}

bool contains (const juce::MemoryBlock& haystack, const juce::MemoryBlock& needle)
{
    const auto* begin = static_cast<const char*> (haystack.getData());
    const auto* end = begin + haystack.getSize();
    const auto* first = static_cast<const char*> (needle.getData());
    // std::search returns end only when no match exists; an empty needle matches at the start
    // unless the haystack is empty too.
    return std::search (begin, end, first, first + needle.getSize()) != end;
}

/** A fresh key under HKCU\Software for one test, deleted with everything under it afterwards. */
class ScopedTestKey final
{
public:
    // The random hex suffix keeps keys from different tests apart under one shared parent.
    ScopedTestKey()
        : path ("Software\\OmbrixHubTests\\" + juce::String::toHexString (juce::Random().nextInt64()))
    {
        ::RegCreateKeyExW (HKEY_CURRENT_USER, path.toWideCharPointer(), 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr);
    }

    // Deletes the shared parent with every test key beneath it, not just this object's own key.
    ~ScopedTestKey()
    {
        ::RegCloseKey (key);
        ::RegDeleteTreeW (HKEY_CURRENT_USER, L"Software\\OmbrixHubTests");
    }

    /** The key as the reader names it. */
    juce::String fullPath() const { return "HKEY_CURRENT_USER\\" + path; }

    // An ASSERT in this void helper returns only from the helper; the calling test continues after
    // a failed write.
    void setRaw (const wchar_t* name, DWORD type, const void* data, DWORD size)
    {
        ASSERT_EQ (::RegSetValueExW (key, name, 0, type, static_cast<const BYTE*> (data), size),
                   ERROR_SUCCESS);
    }

    void setString (const wchar_t* name, const wchar_t* text, DWORD type = REG_SZ)
    {
        // REG_SZ sizes are in bytes and include the terminating null; for example, "abc" is (3 +
        // 1) * 2 = 8 bytes.
        setRaw (name, type, text, static_cast<DWORD> ((std::wcslen (text) + 1) * sizeof (wchar_t)));
    }

    void addSubkey (const wchar_t* name)
    {
        HKEY child = nullptr;
        // The child handle is needed only to create the key, so it is closed at once.
        ASSERT_EQ (::RegCreateKeyExW (key, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
                   ERROR_SUCCESS);
        ::RegCloseKey (child);
    }

private:
    juce::String path;
    // Stays null if the constructor's create call fails.
    HKEY key = nullptr;
};

/** Every file in the folder except the target: temporary files that should not be there. */
juce::StringArray strayFiles (const juce::File& folder, const juce::File& target)
{
    juce::StringArray names;

    // The search is not recursive and includes folders, so a leftover temporary directory is
    // reported as well.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        if (f != target)
            names.add (f.getFileName());

    return names;
}

juce::String currentUserSid()
{
    HANDLE token = nullptr;
    EXPECT_TRUE (::OpenProcessToken (::GetCurrentProcess(), TOKEN_QUERY, &token));
    // The TOKEN_USER structure and the SID it points to are both written into this one buffer.
    std::vector<char> buffer (512);
    DWORD size = 0;
    EXPECT_TRUE (::GetTokenInformation (token, TokenUser, buffer.data(), (DWORD) buffer.size(), &size));
    ::CloseHandle (token);
    wchar_t* text = nullptr;
    ::ConvertSidToStringSidW (reinterpret_cast<TOKEN_USER*> (buffer.data())->User.Sid, &text);
    const juce::String sid (text);
    ::LocalFree (text);
    return sid;
}

/** The file's access list in SDDL form, e.g. "D:P(A;;FA;;;S-1-5-21-...)". */
juce::String accessListOf (const juce::File& file)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;

    // An empty string comes back when the access list cannot be read; the check below then finds
    // no entries and fails.
    if (::GetNamedSecurityInfoW (file.getFullPathName().toWideCharPointer(), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                                 &descriptor) != ERROR_SUCCESS)
        return {};

    wchar_t* text = nullptr;
    ::ConvertSecurityDescriptorToStringSecurityDescriptorW (descriptor, SDDL_REVISION_1,
                                                            DACL_SECURITY_INFORMATION, &text, nullptr);
    const juce::String sddl (text);
    ::LocalFree (text);
    ::LocalFree (descriptor);
    return sddl;
}
} // namespace

//==============================================================================
TEST (WindowsDataProtection, RoundTripsAnyBytesWithoutShowingThem)
{
    WindowsDataProtection protection;
    // 64 KiB of random bytes from a fixed seed, so any failure repeats the same way.
    juce::MemoryBlock binary (64 * 1024);
    juce::Random (7).fillBitsRandomly (binary.getData(), binary.getSize());

    // An empty block, a short JSON text and the binary block must each round-trip, and each blob
    // must be larger than what it protects.
    for (const auto& plain :
         {juce::MemoryBlock(), bytesOf (R"({"v":1,"email":"ana@example.com","token":"t.k.n"})"), binary})
    {
        SCOPED_TRACE (plain.getSize());
        const auto blob = protection.protect (plain);
        ASSERT_TRUE (blob.has_value());
        EXPECT_GT (blob->getSize(), plain.getSize());

        // Short inputs are skipped: a few bytes could turn up in random cipher text by chance, and
        // an empty block would match any blob.
        if (plain.getSize() > 8)
        {
            EXPECT_FALSE (contains (*blob, plain));
        }

        const auto back = protection.unprotect (*blob);
        ASSERT_TRUE (back.has_value());
        EXPECT_EQ (*back, plain);
    }
}

TEST (WindowsDataProtection, DamagedOrForeignBlobsAreRefused)
{
    WindowsDataProtection protection;
    // Large enough that the middle of the blob is cipher text whatever the blob's header holds.
    juce::MemoryBlock plain (4096);
    juce::Random (3).fillBitsRandomly (plain.getData(), plain.getSize());
    const auto blob = protection.protect (plain);
    ASSERT_TRUE (blob.has_value());

    std::vector<juce::MemoryBlock> refused;

    // The middle of the blob is cipher text, its last bytes the signature: a flip in either is caught.
    for (const auto position : {blob->getSize() / 2, blob->getSize() - 1})
    {
        auto damaged = *blob;
        // XOR with 0x20 flips exactly one bit at each chosen position.
        static_cast<char*> (damaged.getData())[position] ^= 0x20;
        refused.push_back (damaged);
    }

    refused.emplace_back (blob->getData(), blob->getSize() - 16); // cut short
    refused.push_back (plain);                                    // not a blob at all
    refused.emplace_back();                                       // an empty file

    // A blob bound to another secret stands in for one made by another user or on another machine.
    DATA_BLOB input{(DWORD) plain.getSize(), (BYTE*) plain.getData()};
    // CryptProtectData ties the blob to these six bytes of entropy, and CryptUnprotectData refuses
    // it without them.
    DATA_BLOB entropy{6, (BYTE*) "pepper"};
    DATA_BLOB foreign{};
    ASSERT_TRUE (::CryptProtectData (&input, L"other", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                                     &foreign));
    refused.emplace_back (foreign.pbData, foreign.cbData);
    ::LocalFree (foreign.pbData);

    for (size_t i = 0; i < refused.size(); ++i)
    {
        SCOPED_TRACE (i);
        // Each case is traced by its index, in the order the cases were added above.
        EXPECT_FALSE (protection.unprotect (refused[i]).has_value());
    }

    // Failed unprotect calls must not be taken to mean the key has gone.
    EXPECT_TRUE (protection.keyAvailable());
}

//==============================================================================
TEST (WindowsRegistryReader, ReadsStringValuesAndSubkeysOfRealKeys)
{
    ScopedTestKey key;
    key.setString (L"DisplayName", L"Ombrix KOPPA 1.2");
    key.setString (L"InstallLocation", L"%ProgramFiles%\\Ombrix", REG_EXPAND_SZ);
    key.setString (L"Unicode", L"T\u00e9l\u00e9chargements \u97f3\u697d");
    // An empty value name writes the key's default value.
    key.setString (L"", L"default value");
    const DWORD number = 7;
    key.setRaw (L"EstimatedSize", REG_DWORD, &number, sizeof (number));
    // Stored without its terminating null, as some installers write it.
    key.setRaw (L"Unterminated", REG_SZ, L"abc", 3 * sizeof (wchar_t));
    key.addSubkey (L"Ombrix Tamber");
    key.addSubkey (L"{6F1C0A3E-0000-4C4B-9F00-000000000001}");

    WindowsRegistryReader reader;
    const auto path = key.fullPath();
    // Turns HKEY_CURRENT_USER\Software\... into HKCU\Software\..., keeping the backslash that
    // follows the root.
    const auto abbreviated = "HKCU" + path.fromFirstOccurrenceOf ("\\", true, false);

    struct Case
    {
        juce::String keyPath;
        const wchar_t* valueName;
        juce::String expected;
    };

    // The cases cover the abbreviated root with a lower-case value name, an expandable string left
    // unexpanded, non-ASCII text, the default value and an unterminated string. The last four
    // cases (a number, a missing value, a missing key and an unknown root) each read as empty.
    const Case cases[]{
        {path, L"DisplayName", "Ombrix KOPPA 1.2"},
        {abbreviated, L"displayname", "Ombrix KOPPA 1.2"},
        {path, L"InstallLocation", "%ProgramFiles%\\Ombrix"}, // expandable strings stay as stored
        {path, L"Unicode",
         juce::CharPointer_UTF8 ("T\xc3\xa9l\xc3\xa9"
                                 "chargements \xe9\x9f\xb3\xe6\xa5\xbd")},
        {path, L"", "default value"},
        {path, L"Unterminated", "abc"},
        {path, L"EstimatedSize", ""}, // not a string
        {path, L"Missing", ""},
        {path + "\\Missing", L"DisplayName", ""},
        {"HKEY_NOWHERE\\Software", L"DisplayName", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keyPath + " : " + juce::String (c.valueName));
        EXPECT_EQ (reader.readString (c.keyPath, juce::String (c.valueName)), c.expected);
    }

    // subkeyNames gives no particular order, so the names are sorted before they are compared.
    auto names = reader.subkeyNames (path);
    names.sort (true);
    EXPECT_EQ (names, juce::StringArray ({"Ombrix Tamber", "{6F1C0A3E-0000-4C4B-9F00-000000000001}"}));
    // A key with no children, and a key that does not exist, both give an empty list.
    EXPECT_TRUE (reader.subkeyNames (path + "\\Ombrix Tamber").isEmpty());
    EXPECT_TRUE (reader.subkeyNames (path + "\\Missing").isEmpty());
}

TEST (WindowsRegistryReader, MachineKeysAreReadInBothViewsWhateverThisBuild)
{
    // The Program Files folder is recorded in both of the machine's views, differently in each.
    const auto* keyName = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    // Reads ProgramFilesDir from the chosen registry view. The buffer starts zeroed and the size
    // leaves room for one final wide character, so the text always ends in a null and stays empty
    // if the key cannot be opened.
    const auto readDirectly = [keyName] (REGSAM view)
    {
        HKEY key = nullptr;
        std::vector<wchar_t> text (1024);
        DWORD size = (DWORD) ((text.size() - 1) * sizeof (wchar_t));

        if (::RegOpenKeyExW (HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ | view, &key) == ERROR_SUCCESS)
        {
            ::RegQueryValueExW (key, L"ProgramFilesDir", nullptr, nullptr, (BYTE*) text.data(), &size);
            ::RegCloseKey (key);
        }

        return juce::String (text.data());
    };

    const auto in64BitView = readDirectly (KEY_WOW64_64KEY);
    const auto in32BitView = readDirectly (KEY_WOW64_32KEY);
    ASSERT_TRUE (in64BitView.isNotEmpty());
    // The two views must differ, or the checks below could not tell which view the reader opened.
    ASSERT_NE (in64BitView, in32BitView);

    WindowsRegistryReader reader;
    // A plain HKLM path must be read in the 64-bit view, whatever the bitness of this build.
    EXPECT_EQ (reader.readString ("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                  "ProgramFilesDir"),
               in64BitView);
    // A path through WOW6432Node must give the 32-bit view's value.
    EXPECT_EQ (reader.readString ("HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion",
                                  "ProgramFilesDir"),
               in32BitView);

    // The Uninstall keys are searched in the machine's views first, then the user's.
    juce::StringArray labels;

    for (const auto& root : reader.uninstallRoots())
        labels.add (root.label);

    EXPECT_EQ (labels, juce::StringArray ({"HKLM", "HKLM32", "HKCU"}));
}

TEST (WindowsKnownFolders, DownloadsFollowExplorersShellFoldersValue)
{
    const auto* shellFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    const auto* downloadsId = L"{374DE290-123F-4565-9164-39C4925E467B}";
    HKEY key = nullptr;
    ASSERT_EQ (::RegCreateKeyExW (HKEY_CURRENT_USER, shellFolders, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
               ERROR_SUCCESS);

    // The user's own value is put back afterwards.
    std::vector<wchar_t> previous (2048);
    // The size is given in bytes for the whole buffer; on return it holds the stored size, which
    // is reused when the value is put back.
    DWORD previousSize = (DWORD) (previous.size() * sizeof (wchar_t));
    DWORD previousType = 0;
    const bool hadValue = ::RegQueryValueExW (key, downloadsId, nullptr, &previousType,
                                              (BYTE*) previous.data(), &previousSize) == ERROR_SUCCESS;

    const auto set = [&] (const wchar_t* text)
    {
        ::RegSetValueExW (key, downloadsId, 0, REG_SZ, (const BYTE*) text,
                          (DWORD) ((std::wcslen (text) + 1) * sizeof (wchar_t)));
    };

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Spaces around the path are trimmed.
    set (L"  D:\\Fetched Files  ");
    EXPECT_EQ (downloadsFolder(), juce::File ("D:\\Fetched Files"));
    // A relative path is not accepted, so Downloads under the home folder is used, just as when
    // the value is absent.
    set (L"relative\\folder");
    EXPECT_EQ (downloadsFolder(), home.getChildFile ("Downloads"));
    ::RegDeleteValueW (key, downloadsId);
    EXPECT_EQ (downloadsFolder(), home.getChildFile ("Downloads"));

    // The old value is restored with its original type and size; if there was none, the deletion
    // above stands.
    if (hadValue)
        ::RegSetValueExW (key, downloadsId, 0, previousType, (const BYTE*) previous.data(), previousSize);

    ::RegCloseKey (key);
}

//==============================================================================
TEST (BCryptCrypto, DigestsInAnyPiecesOnAnyThreadMatchTheOneShotDigest)
{
    // 1 MiB of random data from a fixed seed.
    juce::MemoryBlock data (1 << 20);
    juce::Random (99).fillBitsRandomly (data.getData(), data.getSize());
    const auto oneShot = sha256Hex (data);
    ASSERT_EQ (oneShot.length(), 64);

    // Hashes the data in growing pieces, each one three times the last plus one. From 7 the sizes
    // run 7, 22, 67, 202 and so on, and the last piece is cut to whatever remains.
    const auto inPieces = [&data] (size_t firstPiece)
    {
        Sha256 hash;
        const auto* bytes = static_cast<const char*> (data.getData());

        // Piece sizes vary so that no piece boundary lines up with SHA-256's 64-byte blocks for long.
        for (size_t done = 0, piece = firstPiece; done < data.getSize(); piece = piece * 3 + 1)
        {
            const auto size = std::min (piece, data.getSize() - done);
            hash.update (bytes + done, size);
            done += size;
        }

        return hash.finishHex();
    };

    std::vector<std::future<juce::String>> digests;

    // The first sizes sit at and around the 64-byte block size. Each run gets its own thread, so
    // several Sha256 objects work at the same time and must all match the one-shot digest.
    for (size_t firstPiece : {size_t (1), size_t (7), size_t (63), size_t (64), size_t (65), size_t (4096)})
        digests.push_back (std::async (std::launch::async, inPieces, firstPiece));

    for (auto& digest : digests)
        EXPECT_EQ (digest.get(), oneShot);
}

//==============================================================================
TEST (WindowsDurableFile, ReplacesAnExistingFileWhole)
{
    hub::test::TemporaryFolder temp;
    const auto target = temp.path().getChildFile ("catalog-cache.json");
    ASSERT_TRUE (target.replaceWithText ("old content that is longer than the new"));

    // The new content is shorter, and none of the old tail may remain.
    ASSERT_TRUE (replaceFileDurably (target, juce::String ("new")));
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_TRUE (strayFiles (temp.path(), target).isEmpty())
        << strayFiles (temp.path(), target).joinIntoString (", ");

    // A folder in the target's place is never replaced, and no temporary file is left behind.
    const auto folder = temp.path().getChildFile ("folder");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("keep").replaceWithText ("keep"));
    // A folder at the target path makes the call fail and leaves the folder's contents alone.
    EXPECT_FALSE (replaceFileDurably (folder, juce::String ("x")));
    EXPECT_EQ (folder.getChildFile ("keep").loadFileAsString(), "keep");
    // A missing parent folder also makes the call fail.
    EXPECT_FALSE (
        replaceFileDurably (temp.path().getChildFile ("missing").getChildFile ("f"), juce::String ("x")));
    // Only the folder made above remains beside the target, so neither failure left a temporary
    // file behind.
    EXPECT_EQ (strayFiles (temp.path(), target), juce::StringArray ("folder"));
}

TEST (WindowsDurableFile, SecretFilesAdmitTheUserOnly)
{
    hub::test::TemporaryFolder temp;
    const auto sid = currentUserSid();
    ASSERT_TRUE (sid.startsWith ("S-1-"));

    // The user has full access and no one else any; under Wine, which keeps access as Unix modes, the
    // system account is listed too, as it is for every file there.
    const auto admitsTheUserOnly = [&sid] (const juce::File& file) -> testing::AssertionResult
    {
        const auto sddl = accessListOf (file);
        // Splits what follows "D:" and its flags into the entries between parentheses. For
        // example, "D:P(A;;FA;;;S-1-5-21-...)" yields "A;;FA;;;S-1-5-21-...".
        auto entries =
            juce::StringArray::fromTokens (sddl.fromFirstOccurrenceOf ("(", true, false), "()", "");
        entries.removeEmptyStrings();
        bool userHasFullAccess = false;

        for (const auto& entry : entries)
        {
            // The trustee is an entry's last field. An entry for anyone other than the user or SY
            // fails the check, and the user's entry must be an allow entry granting FA.
            const auto trustee = entry.fromLastOccurrenceOf (";", false, false);

            if (trustee == sid && entry.startsWith ("A;") && entry.contains (";FA;"))
                userHasFullAccess = true;
            else if (trustee != "SY")
                return testing::AssertionFailure() << sddl;
        }

        // Passing also needs the user's full-access entry to be present; a list with only SY
        // fails.
        return userHasFullAccess ? testing::AssertionSuccess() : testing::AssertionFailure() << sddl;
    };

    const auto session = temp.path().getChildFile ("hub-session.dat");
    ASSERT_TRUE (replaceFileDurably (session, juce::String ("blob"), FileAccess::secret));
    EXPECT_TRUE (admitsTheUserOnly (session));
    // Replacing a secret file keeps it restricted to the user.
    ASSERT_TRUE (replaceFileDurably (session, juce::String ("blob 2"), FileAccess::secret));
    EXPECT_TRUE (admitsTheUserOnly (session));
    EXPECT_EQ (session.loadFileAsString(), "blob 2");

    const auto prefs = temp.path().getChildFile ("hub-prefs.json");
    ASSERT_TRUE (replaceFileDurably (prefs, juce::String ("{}"), FileAccess::normal));
    EXPECT_FALSE (admitsTheUserOnly (prefs)) << "a normal file takes its folder's access";

    const auto log = temp.path().getChildFile ("hub-lite.log");
    ASSERT_TRUE (log.replaceWithText ("earlier lines"));
    // A file written the ordinary way starts open to others, so the later check shows
    // restrictFileToOwner tightened it in place without touching its content.
    ASSERT_FALSE (admitsTheUserOnly (log));
    ASSERT_TRUE (restrictFileToOwner (log));
    EXPECT_TRUE (admitsTheUserOnly (log));
    EXPECT_EQ (log.loadFileAsString(), "earlier lines");

    const auto fresh = temp.path().getChildFile ("new.log");
    // A file that does not exist yet is created and restricted.
    ASSERT_TRUE (restrictFileToOwner (fresh));
    EXPECT_TRUE (fresh.existsAsFile());
    EXPECT_TRUE (admitsTheUserOnly (fresh));
    // A folder is refused.
    EXPECT_FALSE (restrictFileToOwner (temp.path()));
}

TEST (WindowsAtomicRename, MovesOverAFileButNeverOverAFolder)
{
    hub::test::TemporaryFolder temp;
    const auto part = temp.path().getChildFile ("Ombrix KOPPA.exe.part");
    const auto target = temp.path().getChildFile ("Ombrix KOPPA.exe");
    ASSERT_TRUE (part.replaceWithText ("new"));
    ASSERT_TRUE (target.replaceWithText ("old"));

    // renameOver replaces the existing target and removes the source.
    ASSERT_TRUE (renameOver (part, target));
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_FALSE (part.exists());

    const auto folder = temp.path().getChildFile ("folder");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (part.replaceWithText ("again"));
    // Over a folder the rename fails, and both the folder and the source file stay as they were.
    EXPECT_FALSE (renameOver (part, folder));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (part.loadFileAsString(), "again");
}

//==============================================================================
TEST (WindowsPinnedFile, IdentityNamesOneVersionOfOneFile)
{
    hub::test::TemporaryFolder temp;
    const auto file = temp.path().getChildFile ("installer.exe");
    ASSERT_TRUE (file.replaceWithText ("checked bytes"));

    const auto before = identityOfPath (file);
    ASSERT_TRUE (before.has_value());
    // 13 is the byte length of "checked bytes".
    EXPECT_EQ (before->size, 13);

    {
        PinnedFile pinned (file);
        ASSERT_TRUE (pinned.isOpen());
        // The pinned handle reports the same identity as the path did before pinning.
        EXPECT_EQ (pinned.identity(), before);

        // While pinned, nobody can change the bytes being checked.
        const auto writer = ::CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, 0, nullptr);
        // Opening for writing is expected to fail even with every share mode offered, so the
        // pinned handle must not admit writers.
        EXPECT_EQ (writer, INVALID_HANDLE_VALUE);

        if (writer != INVALID_HANDLE_VALUE)
            ::CloseHandle (writer);

        char buffer[64]{};
        // The first read returns all 13 bytes, and the zero-filled buffer supplies the terminator
        // for the string comparison. The second read is at the end of the file and returns 0.
        EXPECT_EQ (pinned.read (buffer, sizeof (buffer)), 13);
        EXPECT_STREQ (buffer, "checked bytes");
        EXPECT_EQ (pinned.read (buffer, sizeof (buffer)), 0);
    }

    // Another file put in its place, even of the same size, is another identity.
    const auto swapped = temp.path().getChildFile ("swapped.exe");
    // The replacement has the same 13-byte length, so size alone could not tell the two files
    // apart.
    ASSERT_TRUE (swapped.replaceWithText ("CHECKED BYTES"));
    ASSERT_TRUE (renameOver (swapped, file));
    const auto after = identityOfPath (file);
    ASSERT_TRUE (after.has_value());
    EXPECT_NE (*after, *before);

    // Folders and missing paths have no identity and cannot be pinned.
    EXPECT_FALSE (identityOfPath (temp.path()).has_value());
    EXPECT_FALSE (identityOfPath (temp.path().getChildFile ("missing")).has_value());
    EXPECT_FALSE (PinnedFile (temp.path()).isOpen());
    EXPECT_FALSE (PinnedFile (temp.path().getChildFile ("missing")).isOpen());
}

TEST (WindowsSequentialFileWriter, StartsAfreshOrResumesAtTheOffset)
{
    hub::test::TemporaryFolder temp;
    const auto part = temp.path().getChildFile ("bank.zip.part");
    ASSERT_TRUE (part.replaceWithText ("stale content from an earlier try"));

    {
        // Offset 0 truncates the stale content rather than writing over its beginning.
        SequentialFileWriter writer (part, 0);
        ASSERT_TRUE (writer.isOpen());
        EXPECT_TRUE (writer.write ("first ", 6));
        EXPECT_TRUE (writer.finish());
    }
    EXPECT_EQ (part.loadFileAsString(), "first ");

    {
        // Offset 6 resumes right after "first " and appends from there.
        SequentialFileWriter writer (part, 6);
        ASSERT_TRUE (writer.isOpen());
        EXPECT_TRUE (writer.write ("second", 6));
        EXPECT_TRUE (writer.finish());
        // Once finish has been called, the writer accepts no more data.
        EXPECT_FALSE (writer.write ("late", 4));
    }
    EXPECT_EQ (part.loadFileAsString(), "first second");

    // A path whose parent folder is missing cannot be opened.
    EXPECT_FALSE (SequentialFileWriter (temp.path().getChildFile ("missing").getChildFile ("x"), 0).isOpen());
}

//==============================================================================
TEST (WindowsSystemInfo, ProcessCreationTimeIsJustBeforeNow)
{
    const auto created = processCreationTimeMillis();
    ASSERT_TRUE (created.has_value());
    const auto now = juce::Time::currentTimeMillis();
    EXPECT_LE (*created, now);
    // The process must have been created within the last ten minutes.
    EXPECT_GT (*created, now - 10 * 60 * 1000);
}

TEST (WindowsSystemSettings, RefreshRateKeeps60ForTheHardwareDefault)
{
    struct Case
    {
        unsigned long frequency;
        double expected;
    };

    // 0 and 1 both map to 60; other values pass through as hertz, so 59 stays 59 and 144 stays
    // 144.
    for (const auto& c : {Case{0, 60.0}, Case{1, 60.0}, Case{59, 59.0}, Case{144, 144.0}})
        EXPECT_EQ (WindowsSystemSettings::refreshRateFrom (c.frequency), c.expected) << c.frequency;

    WindowsSystemSettings settings;
    // Displays differ from machine to machine, so the live rate is only checked to be at least 24
    // Hz.
    EXPECT_GE (settings.displayRefreshRateHz(), 24.0);
}

TEST (WindowsPluginFolders, CommonFolderFirstThenTheUsers)
{
    const hub::test::ScopedEnvironmentVariable common ("CommonProgramFiles",
                                                       "C:\\Program Files\\Common Files");
    const auto folders = vst3Folders();
    // The common folder taken from CommonProgramFiles comes first, then the per-user folder under
    // local app data.
    ASSERT_EQ (folders.size(), 2);
    EXPECT_EQ (folders[0], juce::File ("C:\\Program Files\\Common Files\\VST3"));
    EXPECT_EQ (folders[1], juce::File::getSpecialLocation (juce::File::windowsLocalAppData)
                               .getChildFile ("Programs\\Common\\VST3"));

    // With the variable unset, the common folder is derived from the applications folder instead.
    const hub::test::ScopedEnvironmentVariable unset ("CommonProgramFiles", std::nullopt);
    EXPECT_EQ (vst3Folders()[0], juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
                                     .getChildFile ("Common Files\\VST3"));
}
