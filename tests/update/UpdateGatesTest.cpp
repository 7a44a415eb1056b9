/*
 * Tests the checks a downloaded installer must pass before it runs. These cover reading a detached
 * Ed25519 signature file in raw or base64 form, the digest gate and then the signature gate run by
 * runUpdateGates, the file identity a passing run hands back, and which installer addresses may be
 * fetched. Signatures are made here with the dev service's signing helpers over the raw SHA-256
 * bytes of a file, so each case controls which key signed which digest. The fault table checks
 * both the outcome kind and how many gates ran, which also shows the signature is fetched only
 * after the digest matches.
 */
#include "update/UpdateGates.h"
#include "platform/Crypto.h"
#include "update/UpdateSigningKeys.h"

#include "support/TestEnvironment.h"

#include <DevCrypto.h>
#include <gtest/gtest.h>

namespace hub
{
namespace
{
// A second signing seed that is not the pinned test key, for signatures that verify under their
// own key but must still be refused.
juce::MemoryBlock otherSeed()
{
    juce::MemoryBlock seed;
    seed.loadFromHexString ("7d1c0f4a9be35e2211aa55aa55aa55aa0123456789abcdef0123456789abcdef");
    return seed;
}

// Turns a hex digest into the raw bytes that are signed and verified; a SHA-256 hex text gives 32
// bytes.
juce::MemoryBlock rawDigest (const juce::String& hex)
{
    juce::MemoryBlock bytes;
    bytes.loadFromHexString (hex);
    return bytes;
}

// The UTF-8 bytes of a text, without a terminating zero, used as a served file body.
juce::MemoryBlock textBlock (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** The signature file bytes: raw signature (and key), or their base64 text. */
juce::MemoryBlock signatureFile (const juce::MemoryBlock& seed, const juce::String& digestHex, bool withKey,
                                 bool asBase64)
{
    // The signature covers the decoded digest bytes, not the hex text, and is 64 bytes long; with
    // the 32-byte public key appended the file is 96 bytes.
    const auto digest = rawDigest (digestHex);
    auto bytes = devservice::ed25519Sign (seed, digest.getData(), digest.getSize());

    if (withKey)
        bytes.append (devservice::ed25519PublicKey (seed).getData(), 32);

    // The base64 form is returned as the bytes of its text, the way a server would send it.
    return asBase64 ? textBlock (juce::Base64::toBase64 (bytes.getData(), bytes.getSize())) : bytes;
}

// A successful fetch carrying the given bytes and no error text.
SignatureFetch served (juce::MemoryBlock bytes)
{
    return {true, std::move (bytes), {}};
}
} // namespace

// The test build trusts exactly the local service's test key; a release key never appears in it.
TEST (UpdateGates, theTestBuildPinsTheLocalServiceKey)
{
    // Comparing against a one-element array means any extra pinned key would fail the test; keys
    // are held as base64 of the 32 public-key bytes.
    const auto publicKey = devservice::ed25519PublicKey (devservice::hubUpdateTestKeySeed());
    EXPECT_EQ (pinnedUpdateKeys(), juce::StringArray (juce::Base64::toBase64 (publicKey.getData(), 32)));
}

TEST (UpdateGates, signatureFilesAreReadRawOrAsBase64)
{
    const auto digest = platform::sha256Hex ("x", 1);
    const auto seed = devservice::hubUpdateTestKeySeed();

    // All four file forms: bare or with the key appended, each raw or base64. Each must parse to a
    // 64-byte signature, and to a public key only when one was appended.
    for (const auto withKey : {false, true})
        for (const auto asBase64 : {false, true})
        {
            SCOPED_TRACE (juce::String (withKey ? "with key" : "bare") + (asBase64 ? " base64" : " raw"));
            const auto parsed = parseDetachedSignature (signatureFile (seed, digest, withKey, asBase64));
            ASSERT_TRUE (parsed.has_value());
            EXPECT_EQ (parsed->signature.getSize(), 64u);
            EXPECT_EQ (parsed->publicKey.getSize(), withKey ? 32u : 0u);
            // Verification uses the raw digest bytes, matching what signatureFile signed.
            EXPECT_TRUE (verifyEd25519 (devservice::ed25519PublicKey (seed), parsed->signature,
                                        rawDigest (digest).getData(), 32));
        }

    // One byte short of a bare signature: 63 bytes fits neither the 64- nor the 96-byte form, so
    // parsing refuses it, as it does an HTML error page and an empty body.
    auto truncated = signatureFile (seed, digest, false, false);
    truncated.setSize (63);
    EXPECT_FALSE (parseDetachedSignature (truncated).has_value());
    EXPECT_FALSE (parseDetachedSignature (textBlock ("<html>not found</html>")).has_value());
    EXPECT_FALSE (parseDetachedSignature ({}).has_value());
}

TEST (UpdateGates, eachFaultEndsWithItsKind)
{
    test::TemporaryFolder folder;
    const auto file = folder.path().getChildFile ("OmbrixHubSetup.exe");
    ASSERT_TRUE (file.replaceWithText ("MZ the genuine installer bytes"));
    // The digest of the file actually on disk; otherDigest, of different content, serves both as a
    // wrong published digest and as the target of signatures over another file.
    const auto digest = *platform::sha256HexOfFile (file);
    const auto otherDigest = platform::sha256Hex ("MZ another file", 15);
    const auto pinned = devservice::hubUpdateTestKeySeed();
    const auto keys = pinnedUpdateKeys();
    const auto good = signatureFile (pinned, digest, true, true);

    // Kinds here: 0 passed, 1 no digest published, 2 file not usable on disk, 3 digest mismatch, 4
    // signature missing, malformed or not matching, 5 valid signature by an unpinned key. One gate
    // run means the digest gate stopped the run; two means the signature gate ran too. An
    // upper-case published digest still passes. An unpinned signature is kind 5 only when its file
    // names its key; bare, it fails against the pinned keys and counts as kind 4.
    const struct
    {
        const char* name;
        juce::String expected;
        std::optional<SignatureFetch> signature; // nothing: the gate must not ask for it
        int outcome;
        int gatesRun;
    } cases[] = {
        {"passes", digest, served (good), 0, 2},
        {"digest published in upper case", digest.toUpperCase(), served (good), 0, 2},
        {"bare signature by a pinned key", digest, served (signatureFile (pinned, digest, false, false)), 0,
         2},
        {"no digest published", "", std::nullopt, 1, 1},
        {"digest mismatch", otherDigest, std::nullopt, 3, 1},
        {"no signature file", digest, SignatureFetch{false, {}, "http 404"}, 4, 2},
        {"malformed signature", digest, served (textBlock ("bm90IGEgc2lnbmF0dXJl")), 4, 2},
        {"signature of another file", digest, served (signatureFile (pinned, otherDigest, true, true)), 4, 2},
        {"bare signature of another file", digest, served (signatureFile (pinned, otherDigest, false, true)),
         4, 2},
        {"valid signature by an unpinned key", digest,
         served (signatureFile (otherSeed(), digest, true, true)), 5, 2},
        {"unpinned key without its key named", digest,
         served (signatureFile (otherSeed(), digest, false, true)), 4, 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A case with no signature expects zero calls; if the gate called anyway, value_or would
        // hand back an empty fetch, so this count is what catches it.
        int fetches = 0;
        const auto run = runUpdateGates (
            file, c.expected,
            [&]
            {
                ++fetches;
                return c.signature.value_or (SignatureFetch{});
            },
            keys);

        EXPECT_EQ (run.outcome, c.outcome);
        ASSERT_EQ ((int) run.results.size(), c.gatesRun);
        // One fetch exactly when the signature gate runs: two gates mean one fetch, one gate none.
        EXPECT_EQ (fetches, c.gatesRun - 1);
        // Only a passing run carries an identity; the last result holds the deciding gate's kind
        // and is marked refused for every failing kind.
        EXPECT_EQ (run.identity.has_value(), c.outcome == 0);
        EXPECT_EQ (run.results.back().kind, c.outcome);
        EXPECT_EQ (run.results.back().refused, c.outcome != 0);
    }

    // A file that does not exist ends as kind 2 at the first gate, so the empty fetch is never
    // called.
    const auto missing = runUpdateGates (folder.path().getChildFile ("gone.exe"), digest, {}, keys);
    EXPECT_EQ (missing.outcome, 2);
    EXPECT_TRUE (missing.results[0].detail.startsWith ("the downloaded file is not on disk: "));

    // A link in place of the installer is not followed: the file that is checked is the file that is named.
    const auto link = folder.path().getChildFile ("link.exe");
    // The second argument lets an existing link at that path be replaced.
    ASSERT_TRUE (file.createSymbolicLink (link, true));
    // Even with a good signature on offer, a run over the link ends as kind 2.
    EXPECT_EQ (runUpdateGates (
                   link, digest, [&] { return served (good); }, keys)
                   .outcome,
               2);

    const auto mismatch = runUpdateGates (file, otherDigest, {}, keys);
    // On a mismatch the digest gate's detail names the expected digest, then the one found; on a
    // pass it names the file's digest.
    EXPECT_EQ (mismatch.results[0].detail, "expected sha256 " + otherDigest + ", got " + digest);
    EXPECT_EQ (runUpdateGates (
                   file, digest, [&] { return served (good); }, keys)
                   .results[0]
                   .detail,
               "sha256 " + digest);
}

TEST (UpdateGates, theIdentityNamesThisVersionOfTheFile)
{
    test::TemporaryFolder folder;
    const auto file = folder.path().getChildFile ("a.exe");
    ASSERT_TRUE (file.replaceWithText ("first"));
    // The identity of the file as it is now; a PinnedFile opened on the same path must report the
    // same one.
    const auto before = platform::identityOfPath (file);
    ASSERT_TRUE (before.has_value());
    EXPECT_EQ (platform::PinnedFile (file).identity(), before);

    // Replaced by another file (a rename over it), or rewritten in place: either way it is not the same.
    const auto other = folder.path().getChildFile ("b.exe");
    // Same contents as the original, so only the replacement itself can make the identity differ.
    ASSERT_TRUE (other.replaceWithText ("first"));
    ASSERT_TRUE (other.moveFileTo (file));
    EXPECT_NE (platform::identityOfPath (file), before);

    const auto swapped = platform::identityOfPath (file);
    juce::Thread::sleep (5); // the file system's time stamps need to move on
    // Appending changes the file in place at the same path, and the identity must still change.
    ASSERT_TRUE (file.appendText ("x"));
    EXPECT_NE (platform::identityOfPath (file), swapped);
}

TEST (UpdateGates, onlyHttpsOrLoopbackAddressesAreAllowed)
{
    const struct
    {
        const char* address;
        bool allowed;
    } cases[] = {
        {"https://dl.ombrix.test/hub/setup.exe", true},
        {"HTTPS://dl.ombrix.test/setup.exe", true},
        {"http://127.0.0.1:8080/files/hub/setup.exe", true},
        {"http://localhost/setup.exe", true},
        {"http://dl.ombrix.test/setup.exe", false},
        {"http://127.0.0.1.evil.test/setup.exe", false},
        {"http://localhost.evil.test/setup.exe", false},
        {"ftp://dl.ombrix.test/setup.exe", false},
        {"file:///tmp/setup.exe", false},
        {"#", false},
        {"", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (isAllowedInstallerAddress (c.address), c.allowed);
    }
}
} // namespace hub
