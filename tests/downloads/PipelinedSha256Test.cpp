#include "downloads/PipelinedSha256.h"
#include "platform/Crypto.h"

#include <gtest/gtest.h>

namespace hub
{
// Any split of the data into pieces, fewer than a wake-up batch or many more than may wait, hashes the same
// as the data in one go.
TEST (PipelinedSha256, anySplitGivesTheDigestOfTheWhole)
{
    juce::Random random (42);

    for (const auto pieces : {0, 1, 3, (int) PipelinedSha256::wakeAfter, 100})
    {
        SCOPED_TRACE (pieces);
        juce::MemoryBlock whole;
        PipelinedSha256 hasher;
        std::vector<char> piece;

        for (int i = 0; i < pieces; ++i)
        {
            piece.resize ((size_t) random.nextInt (70000));

            for (auto& c : piece)
                c = (char) random.nextInt (256);

            whole.append (piece.data(), piece.size());
            hasher.add (piece);
            EXPECT_TRUE (piece.empty());
        }

        EXPECT_EQ (hasher.finishHex(), platform::sha256Hex (whole.getData(), whole.getSize()));
    }
}
} // namespace hub
