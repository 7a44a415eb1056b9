/*
 * Tests the Windows installer signature check. checkInstallerSignature returns a verdict with a
 * numeric kind and a detail text. An unsigned file or a missing file gives kind 4, with the trust
 * result or the missing path in the detail. The check must not call the subject's
 * detached-signature fetcher. trustResultWord turns result codes into words or hex text, and
 * signerVerdict compares the signer name with the expected name exactly, giving kind 0 on a match
 * and 5 otherwise, with the thumbprint appended when it is known.
 */
#include "platform/windows/AuthenticodeSignature.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace hub::platform
{
TEST (AuthenticodeSignature, anUnsignedProgramIsNotCorrectlySigned)
{
    test::TemporaryFolder folder;
    const auto file = folder.path().getChildFile ("OmbrixHubSetup.exe");
    ASSERT_TRUE (file.replaceWithText ("MZ not a signed program"));

    // The braced subject sets the file first and the expected signer last, leaving the three
    // fields in between at their defaults.
    const auto verdict = checkInstallerSignature ({file, {}, {}, {}, "Ombrix Audio Ltd"});
    EXPECT_EQ (verdict.kind, 4);
    EXPECT_EQ (verdict.detail, "WinVerifyTrust: no signature");

    const auto gone = folder.path().getChildFile ("gone.exe");
    const auto missing = checkInstallerSignature ({gone, {}, {}, {}, "Ombrix Audio Ltd"});
    EXPECT_EQ (missing.kind, 4);
    // The detail of a missing file names its full path.
    EXPECT_EQ (missing.detail, "the downloaded file is not on disk: " + gone.getFullPathName());
}

TEST (AuthenticodeSignature, theDetachedSignatureIsNeverAskedFor)
{
    test::TemporaryFolder folder;
    const auto file = folder.path().getChildFile ("setup.exe");
    ASSERT_TRUE (file.replaceWithText ("MZ"));
    int fetches = 0;

    InstallerSignatureSubject subject;
    subject.file = file;
    // The fetcher counts its calls, so a count of zero afterwards shows the check never asked for
    // a detached signature.
    subject.fetchDetachedSignature = [&]
    {
        ++fetches;
        return SignatureFetch{};
    };
    subject.expectedSigner = "Ombrix Audio Ltd";
    checkInstallerSignature (subject);
    EXPECT_EQ (fetches, 0);
}

TEST (AuthenticodeSignature, resultCodesHaveTheirWords)
{
    EXPECT_EQ (trustResultWord (0x800B0100u), "no signature");
    EXPECT_EQ (trustResultWord (0x80096010u), "bad digest (the file was changed after signing)");
    EXPECT_EQ (trustResultWord (0x800B0109u), "untrusted root");
    // Any other code is named by its number, as Windows documents it.
    EXPECT_EQ (trustResultWord (0x80004005u), "0x80004005");
}

TEST (AuthenticodeSignature, onlyTheExpectedSignerPasses)
{
    const juce::String expected = "Ombrix Audio Ltd";
    const juce::String thumbprint = "3F2A9C0D11E4B56A7788990011AABBCCDDEEFF00";

    // The comparison is exact: a name that differs in letter case or has more text after it fails.
    // A signer that could not be read is shown as <unreadable> and refused.
    const struct
    {
        const char* name;
        std::optional<juce::String> signer;
        juce::String thumbprint;
        int kind;
        juce::String detail;
    } cases[] = {
        {"exactly the maker", expected, thumbprint, 0,
         "Authenticode trusted, signer \"Ombrix Audio Ltd\" thumbprint=" + thumbprint},
        {"thumbprint unknown", expected, "", 0, "Authenticode trusted, signer \"Ombrix Audio Ltd\""},
        {"another company", juce::String ("Umbrix Audio Ltd"), thumbprint, 5,
         "signed by \"Umbrix Audio Ltd\", expected \"Ombrix Audio Ltd\" thumbprint=" + thumbprint},
        {"the name in other letter case", juce::String ("OMBRIX AUDIO LTD"), "", 5,
         "signed by \"OMBRIX AUDIO LTD\", expected \"Ombrix Audio Ltd\""},
        {"the name with more after it", juce::String ("Ombrix Audio Ltd (test)"), "", 5,
         "signed by \"Ombrix Audio Ltd (test)\", expected \"Ombrix Audio Ltd\""},
        {"unreadable name", std::nullopt, thumbprint, 5,
         "signed by \"<unreadable>\", expected \"Ombrix Audio Ltd\" thumbprint=" + thumbprint},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The detail ends with " thumbprint=..." only when a thumbprint is given; the empty one in
        // the second case leaves the detail ending at the signer's name.
        const auto verdict = signerVerdict (c.signer, c.thumbprint, expected);
        EXPECT_EQ (verdict.kind, c.kind);
        EXPECT_EQ (verdict.detail, c.detail);
    }
}
} // namespace hub::platform
