#include "persistence/CompressedTreeStream.h"

#include "persistence/PatternSerializer.h"
#include "persistence/PresetSerializer.h"
#include "support/FuzzInputs.h"
#include "support/PersistenceFixtures.h"
#include "support/VisitedBanksPreset.h"

#include <gtest/gtest.h>

// The compressed plug-in state: a big preset's state shrinks to a fraction, reads back to the same tree through the
// readers that take the plain stream too, and any damage to it reads as no tree at all.

namespace
{
using velmo::test::FuzzInputs;

juce::MemoryBlock compressedOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock state ("stale", 5);
    CompressedTreeStream::write (tree, state);
    return state;
}

juce::ValueTree readPreset (const juce::MemoryBlock& bytes)
{
    return PresetSerializer::presetFromMemoryBlock (bytes.getData(), (int) bytes.getSize());
}

// The inflated length (at 5) or the deflated one (at 9) in the header.
void setLength (juce::MemoryBlock& state, std::uint32_t length, size_t at = 5)
{
    for (size_t i = 0; i < 4; ++i)
        state[at + i] = (char) (length >> (8 * i));
}

TEST (CompressedState, ABigPresetShrinksAndReadsBackAsTheSameTree)
{
    const auto tree = PresetSerializer::savePreset (*velmo::test::presetWithEveryBankVisited (1));
    const auto plain = FuzzInputs::streamOf (tree);
    const auto state = compressedOf (tree);

    EXPECT_TRUE (CompressedTreeStream::hasHeader (state.getData(), state.getSize()));
    EXPECT_FALSE (CompressedTreeStream::hasHeader (plain.getData(), plain.getSize()));
    EXPECT_LT (state.getSize(), plain.getSize() / 20) << plain.getSize() << " bytes plain";
    EXPECT_LE (state.getSize(), 512u * 1024u);

    EXPECT_TRUE (readPreset (state).isEquivalentTo (tree));
    EXPECT_TRUE (readPreset (plain).isEquivalentTo (tree)) << "the plain stream of earlier states still reads";
    EXPECT_EQ (FuzzInputs::streamOf (readPreset (state)), plain) << "value types and order kept";

    // A pattern travels the same way.
    const auto patch = velmo::test::savePatternFixture (velmo::test::makeGoldenPattern());
    const auto patchState = compressedOf (patch);
    EXPECT_TRUE (PatternSerializer::patternFromMemoryBlock (patchState.getData(), (int) patchState.getSize())
                     .isEquivalentTo (patch));
}

TEST (CompressedState, DamageReadsAsNoTree)
{
    const auto state = compressedOf (PresetSerializer::savePreset (*velmo::test::makeGoldenDeviceState()));
    const auto plainSize =
        (std::uint32_t) FuzzInputs::streamOf (PresetSerializer::savePreset (*velmo::test::makeGoldenDeviceState()))
            .getSize();

    // A flipped bit of the zlib data either damages what it inflates to, and the read refuses it, or falls on a bit
    // that deflate leaves unused (the padding after the last block), and the read gives the very tree written.
    const auto original = readPreset (state);
    for (size_t at = CompressedTreeStream::kHeaderBytes; at < state.getSize(); at += 7)
    {
        auto flipped = state;
        flipped[at] = (char) (flipped[at] ^ 0x24);
        const auto read = readPreset (flipped);
        EXPECT_TRUE (!read.isValid() || read.isEquivalentTo (original)) << "byte " << at << " flipped";
    }

    std::vector<std::pair<std::string, juce::MemoryBlock>> damaged;
    for (size_t size = 0; size < state.getSize(); size += 1 + size / 8)
        damaged.emplace_back ("cut to " + std::to_string (size), juce::MemoryBlock (state.getData(), size));
    for (const std::uint32_t length :
         {0u, plainSize - 1, plainSize + 1, (std::uint32_t) CompressedTreeStream::kMaxInflatedBytes + 1, 0xffffffffu})
    {
        auto lying = state;
        setLength (lying, length);
        damaged.emplace_back ("a header promising " + std::to_string (length) + " bytes", lying);
    }
    const auto deflatedSize = (std::uint32_t) (state.getSize() - CompressedTreeStream::kHeaderBytes);
    for (const std::uint32_t length : {0u, deflatedSize / 2, deflatedSize + 1})
    {
        auto lying = state;
        setLength (lying, length, 9);
        damaged.emplace_back ("a header counting " + std::to_string (length) + " zlib bytes", lying);
    }
    auto otherFormat = state;
    otherFormat[4] = 2;
    damaged.emplace_back ("another format", otherFormat);
    auto otherChecksum = state;
    otherChecksum[14] = (char) (otherChecksum[14] ^ 1);
    damaged.emplace_back ("another checksum", otherChecksum);

    for (const auto& [what, bytes] : damaged)
        EXPECT_FALSE (readPreset (bytes).isValid()) << what;

    juce::MemoryBlock padded (state);
    padded.append ("trailing", 8);
    EXPECT_TRUE (readPreset (padded).isValid()) << "bytes after the state are ignored";
}

// Data that inflates far beyond what its header promises is refused once it passes the promise: it never inflates
// to more than that.
TEST (CompressedState, InflatesNoMoreThanItsHeaderPromises)
{
    juce::MemoryBlock zeros (64 * 1024 * 1024, true); // deflates to about 64 KB
    juce::MemoryBlock bomb;
    CompressedTreeStream::compress (zeros, bomb);
    ASSERT_LT (bomb.getSize(), zeros.getSize() / 100);

    setLength (bomb, 1000);
    EXPECT_FALSE (CompressedTreeStream::read (bomb.getData(), bomb.getSize()).isValid());
    setLength (bomb, (std::uint32_t) zeros.getSize());
    EXPECT_FALSE (CompressedTreeStream::read (bomb.getData(), bomb.getSize()).isValid()) << "zeros hold no tree";
}
} // namespace
