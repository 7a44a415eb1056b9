/*
 * Checks every SHA-256 entry point against fixed digests: the pointer and MemoryBlock one-shot
 * forms, the raw 32-byte result in hex, a Sha256 object fed one byte at a time, chunked file
 * hashing, and randomBytes' length and variation. The first vector, the empty input, also serves
 * as the expected digest for the null, empty-block, unfed-hasher and empty-file cases.
 */
#include "platform/Crypto.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace hub::platform;

namespace
{
// An input string and its expected lowercase hex digest.
struct Vector
{
    const char* input;
    const char* digest;
};

constexpr Vector knownVectors[]{
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
};
} // namespace

TEST (Crypto, Sha256KnownVectors)
{
    for (const auto& vector : knownVectors)
    {
        // Labels any failure with the input that caused it.
        SCOPED_TRACE (vector.input);
        const auto size = std::strlen (vector.input);

        EXPECT_EQ (sha256Hex (vector.input, size), vector.digest);
        EXPECT_EQ (sha256Hex (juce::MemoryBlock (vector.input, size)), vector.digest);
        // A group size of 0 writes the 32 bytes as 64 digits with no separators, the same form
        // sha256Hex returns.
        EXPECT_EQ (juce::String::toHexString (sha256 (vector.input, size).getData(), 32, 0), vector.digest);

        Sha256 pieces;

        // One-byte updates cross every internal block boundary, so the incremental result must
        // still match the one-shot digest.
        for (size_t i = 0; i < size; ++i)
            pieces.update (vector.input + i, 1);

        EXPECT_EQ (pieces.finishHex(), vector.digest);
    }
}

TEST (Crypto, Sha256OfNullEmptyInput)
{
    EXPECT_EQ (sha256Hex (nullptr, 0), knownVectors[0].digest);
    EXPECT_EQ (sha256Hex (juce::MemoryBlock()), knownVectors[0].digest);
    EXPECT_EQ (Sha256().finishHex(), knownVectors[0].digest);
}

TEST (Crypto, Sha256OfMillionAs)
{
    const std::string million (1000000, 'a');
    EXPECT_EQ (sha256Hex (million.data(), million.size()),
               "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST (Crypto, FileDigestMatchesOneShotDigestAcrossChunks)
{
    hub::test::TemporaryFolder temp;

    // 2.5 MiB of varied bytes: three reads of the 1 MiB chunking, the last one partial.
    juce::MemoryBlock data (5 * 512 * 1024 + 17);
    // The size is 2,621,457 bytes: two full 1,048,576-byte reads, then one of 524,305. The fixed
    // seed keeps the contents the same on every run.
    juce::Random random (1234);
    random.fillBitsRandomly (data.getData(), data.getSize());

    const auto file = temp.path().getChildFile ("big.bin");
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

    const auto fromFile = sha256HexOfFile (file);
    ASSERT_TRUE (fromFile.has_value());
    EXPECT_EQ (*fromFile, sha256Hex (data));

    const auto empty = temp.path().getChildFile ("empty.bin");
    ASSERT_TRUE (empty.create().wasOk());
    EXPECT_EQ (sha256HexOfFile (empty), juce::String (knownVectors[0].digest));
}

TEST (Crypto, FileDigestOfUnreadableThingsIsNothing)
{
    hub::test::TemporaryFolder temp;
    EXPECT_FALSE (sha256HexOfFile (temp.path().getChildFile ("missing.bin")).has_value());
    // A folder is not a readable file either, so it also gives no value.
    EXPECT_FALSE (sha256HexOfFile (temp.path()).has_value());
}

TEST (Crypto, RandomBytesHaveTheLengthAskedAndDiffer)
{
    // Zero bytes is still a success, with an empty block.
    for (size_t count : {size_t (0), size_t (1), size_t (32), size_t (4096)})
    {
        const auto bytes = randomBytes (count);
        ASSERT_TRUE (bytes.has_value());
        EXPECT_EQ (bytes->getSize(), count);
    }

    const auto a = randomBytes (32);
    const auto b = randomBytes (32);
    ASSERT_TRUE (a.has_value() && b.has_value());
    // Two 32-byte draws must differ, and the first must not equal the 32 zero bytes that
    // MemoryBlock (32, true) holds.
    EXPECT_NE (*a, *b);
    EXPECT_NE (*a, juce::MemoryBlock (32, true));
}
