#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace velmo::test
{
// Makes hostile inputs for the file and state readers from a fixed seed: random bytes, byte flips, truncations,
// chunks spliced between inputs, XML elements copied into other places, attribute values replaced by huge,
// negative or non-finite numbers, value trees whose properties take unexpected value types, deep nesting, and
// compressed states whose stream, compressed bytes or header are damaged.
class FuzzInputs
{
public:
    // Either list of seeds may be empty.
    FuzzInputs (juce::int64 seed, std::vector<juce::MemoryBlock> textSeeds, std::vector<juce::ValueTree> treeSeeds);

    // The next input: text-like (mutated XML or random bytes) or a binary value-tree stream, chosen at random.
    juce::MemoryBlock next();

    // A compressed state only (next() makes them among the rest).
    juce::MemoryBlock nextCompressedState();

    static juce::MemoryBlock streamOf (const juce::ValueTree& tree);
    static juce::MemoryBlock bytesOf (const juce::String& text);

private:
    juce::Random random;
    std::vector<juce::MemoryBlock> texts;
    std::vector<juce::ValueTree> trees;
    std::vector<juce::MemoryBlock> streams;

    const juce::MemoryBlock& pickText();
    const juce::MemoryBlock& pickStream();
    juce::MemoryBlock randomBytes();
    juce::MemoryBlock flipBytes (juce::MemoryBlock bytes);
    juce::MemoryBlock truncate (const juce::MemoryBlock& bytes);
    juce::MemoryBlock spliceChunk (const juce::MemoryBlock& into, const juce::MemoryBlock& from);
    juce::String replaceAttributeValues (const juce::String& xml);
    juce::String copyElement (const juce::String& xml);
    juce::String nestDeeply (const juce::String& xml);
    juce::ValueTree retypeProperties (const juce::ValueTree& tree);
    juce::MemoryBlock nestedStream();
    juce::var oddValue();
};
} // namespace velmo::test
