#include "downloads/PipelinedSha256.h"
#include "platform/Crypto.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace hub
{
namespace
{
juce::MemoryBlock randomBytes (juce::Random& random, int size)
{
    juce::MemoryBlock bytes ((size_t) size);

    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) random.nextInt (256);

    return bytes;
}
} // namespace

// A file written in pieces of any size while it is hashed, starting empty or from a partial already on disk,
// hashes the same as its whole content in one go.
TEST (PipelinedSha256, aFileWrittenInAnyPiecesHashesAsItsWholeContent)
{
    juce::Random random (42);
    test::TemporaryFolder folder;
    const auto file = folder.path().getChildFile ("download.part");

    struct Case
    {
        int alreadyWritten, pieces, largestPiece;
    };

    for (const auto& c :
         {Case{0, 0, 0}, Case{0, 1, 10}, Case{0, 300, 70000}, Case{3 << 20, 0, 0}, Case{5000, 40, 300000}})
    {
        SCOPED_TRACE (juce::String (c.alreadyWritten) + " + " + juce::String (c.pieces) + " pieces");
        auto whole = randomBytes (random, c.alreadyWritten);
        ASSERT_TRUE (file.replaceWithData (whole.getData(), whole.getSize()));

        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        PipelinedSha256 hasher (file, c.alreadyWritten);

        for (int i = 0; i < c.pieces; ++i)
        {
            const auto piece = randomBytes (random, random.nextInt (c.largestPiece + 1));
            out.write (piece.getData(), piece.getSize());
            out.flush();
            whole.append (piece.getData(), piece.getSize());
            hasher.writtenUpTo ((juce::int64) whole.getSize());
        }

        EXPECT_EQ (hasher.finishHex(), platform::sha256Hex (whole.getData(), whole.getSize()));
    }
}

// When the file cannot be read back as far as reported (it is missing, or was cut short under the hasher),
// there is no digest, never one of other bytes.
TEST (PipelinedSha256, aFileThatCannotBeReadBackThatFarGivesNoDigest)
{
    test::TemporaryFolder folder;
    const auto file = folder.path().getChildFile ("download.part");

    {
        PipelinedSha256 missing (file, 100);
        EXPECT_FALSE (missing.finishHex().has_value());
    }

    ASSERT_TRUE (file.replaceWithText ("short"));
    PipelinedSha256 cutShort (file, 5);
    cutShort.writtenUpTo (5 + 4 * PipelinedSha256::wakeAfterBytes);
    EXPECT_FALSE (cutShort.finishHex().has_value());
}
} // namespace hub
