/*
 * Damages seed inputs at random to make malformed text, value-tree streams and compressed states
 * for readers under test. The constructor fills three pools (texts, trees, and streams serialised
 * from those trees) and leaves at least one entry in each, which the later picks rely on. Each
 * next() draws one of fourteen recipes, which work on copies or build from nothing, so the pools
 * stay as they were. Every choice comes from one generator: a seed gives the same inputs only
 * while the number and order of draws stay the same, and an added draw shifts all that follow.
 */
#include "FuzzInputs.h"

#include "persistence/CompressedTreeStream.h"

#include <cstring>
#include <iterator>
#include <limits>
#include <string>

namespace velmo::test
{
namespace
{
// Texts at or past the limits of common number types, mixed with ones that are not numbers: 1e999
// overflows a double, and 2147483648 is one above the largest int. They go into XML attributes as
// they stand, and oddValue() also hands them out as string properties.
const char* const kOddNumberTexts[] = {
    "1e308",
    "-1e308",
    "1e999",
    "nan",
    "NaN",
    "inf",
    "-inf",
    "99999999999999999999",
    "-2147483648",
    "2147483648",
    "-9223372036854775808",
    "18446744073709551615",
    "4.9e-324",
    "0x7fffffff",
    "",
    " ",
    "-",
    "--1",
    "1,2,3,4,5,6,7",
    ",,,,",
    "1024",
    "-1",
    "0",
    "17",
    "1000",
    "1107",
    "128",
    "65536",
    "true",
    "yes",
    "&amp;",
    "\xc3\xa9",
    "\xff\xfe",
};

// A ValueTree is a handle to a shared node, so setting a property through an entry of the list
// changes the tree passed in. The root is added first, so the list has at least one entry.
void visitTrees (juce::ValueTree tree, std::vector<juce::ValueTree>& all)
{
    all.push_back (tree);
    for (auto child : tree)
        visitTrees (child, all);
}
} // namespace

FuzzInputs::FuzzInputs (juce::int64 seed, std::vector<juce::MemoryBlock> textSeeds,
                        std::vector<juce::ValueTree> treeSeeds)
    : random (seed), texts (std::move (textSeeds)), trees (std::move (treeSeeds))
{
    // Runs before the bare tree is added below, so without tree seeds streams is still empty here
    // and takes over the texts.
    for (const auto& tree : trees)
        streams.push_back (streamOf (tree));

    // Either kind of seed may be missing: the other kind (or random bytes) stands in.
    if (texts.empty())
        texts = streams;
    if (streams.empty())
        streams = texts;
    // Still empty only when neither kind of seed was given; both pools then hold the same random
    // block. nextInt() needs a range above zero, so no pool may stay empty.
    if (texts.empty())
        texts = streams = {randomBytes()};
    if (trees.empty())
        trees.push_back (juce::ValueTree ("Preset"));
}

juce::MemoryBlock FuzzInputs::streamOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    {
        // The inner scope ends the stream before the block is returned, because its destructor
        // trims the block to the bytes really written.
        juce::MemoryOutputStream stream (block, false);
        tree.writeToStream (stream);
    }
    return block;
}

juce::MemoryBlock FuzzInputs::bytesOf (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

const juce::MemoryBlock& FuzzInputs::pickText()
{
    return texts[(size_t) random.nextInt ((int) texts.size())];
}

const juce::MemoryBlock& FuzzInputs::pickStream()
{
    return streams[(size_t) random.nextInt ((int) streams.size())];
}

juce::MemoryBlock FuzzInputs::next()
{
    // Draws 0 to 13; 12 has no label and falls to the default, which stacks two XML mutations.
    switch (random.nextInt (14))
    {
    case 13:
        return nextCompressedState();
    case 0:
        return randomBytes();
    case 1:
        return flipBytes (pickText());
    case 2:
        return flipBytes (pickStream());
    case 3:
        return truncate (pickText());
    case 4:
        return truncate (pickStream());
    case 5:
        return spliceChunk (pickText(), pickText());
    case 6:
        return spliceChunk (pickStream(), pickStream());
    case 7:
        return bytesOf (replaceAttributeValues (pickText().toString()));
    case 8:
        return bytesOf (copyElement (pickText().toString()));
    case 9:
        return bytesOf (nestDeeply (pickText().toString()));
    case 10:
        return nestedStream();
    case 11:
        return streamOf (retypeProperties (trees[(size_t) random.nextInt ((int) trees.size())]));
    default:
        return bytesOf (replaceAttributeValues (copyElement (pickText().toString())));
    }
}

juce::MemoryBlock FuzzInputs::randomBytes()
{
    juce::MemoryBlock bytes ((size_t) random.nextInt (4096));
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) random.nextInt (256);

    // Now and then start like a real container so the readers get past their first check.
    if (bytes.getSize() > 8 && random.nextBool())
    {
        const char* start = random.nextBool() ? "<Preset " : "Patch";
        // "Patch" is copied with its terminating zero (6 bytes), "<Preset " without (8 bytes); the
        // size check above leaves room for either.
        bytes.copyFrom (start, 0, std::strlen (start) + (start[0] == 'P' ? 1 : 0));
    }
    return bytes;
}

juce::MemoryBlock FuzzInputs::flipBytes (juce::MemoryBlock bytes)
{
    if (bytes.getSize() == 0)
        return bytes;
    // Overwrites 1 to 16 positions. A position can come up twice or receive the value it already
    // had, so the result may equal the input.
    for (int flips = 1 + random.nextInt (16); --flips >= 0;)
        bytes[(size_t) random.nextInt ((int) bytes.getSize())] = (char) random.nextInt (256);
    return bytes;
}

juce::MemoryBlock FuzzInputs::truncate (const juce::MemoryBlock& bytes)
{
    // The + 1 lets the whole block survive, and keeps the range at 1 for an empty block.
    return juce::MemoryBlock (bytes.getData(), (size_t) random.nextInt ((int) bytes.getSize() + 1));
}

juce::MemoryBlock FuzzInputs::spliceChunk (const juce::MemoryBlock& into, const juce::MemoryBlock& from)
{
    if (from.getSize() == 0)
        return into;
    const int start = random.nextInt ((int) from.getSize());
    // start is at most size - 1, so at least one byte is left to copy: with 10 bytes and start 7,
    // the length is 1 to 3.
    const int length = 1 + random.nextInt (juce::jmin (2048, (int) from.getSize() - start));
    const int at = random.nextInt ((int) into.getSize() + 1);

    juce::MemoryBlock result (into);
    result.insert (static_cast<const char*> (from.getData()) + start, (size_t) length, (size_t) at);
    return result;
}

// Replaces some attribute values with odd texts.
juce::String FuzzInputs::replaceAttributeValues (const juce::String& xml)
{
    juce::String result;
    int position = 0;
    for (int replacements = 1 + random.nextInt (12); --replacements >= 0;)
    {
        const int quote = xml.indexOfChar (position + random.nextInt (juce::jmax (1, xml.length() / 8)), '"');
        if (quote < 0)
            break;
        const int end = xml.indexOfChar (quote + 1, '"');
        if (end < 0)
            break;
        // Copies up to and including the opening quote, then the odd text; position moves to the
        // closing quote, which the next piece brings along. With nan, a="1" b="2" becomes a="nan"
        // b="2".
        result << xml.substring (position, quote + 1)
               << juce::String::fromUTF8 (kOddNumberTexts[random.nextInt ((int) std::size (kOddNumberTexts))]);
        position = end;
    }
    return result + xml.substring (position);
}

// Copies one element's opening tag line to another place, so elements repeat or land under the wrong parent.
juce::String FuzzInputs::copyElement (const juce::String& xml)
{
    const int start = xml.indexOfChar (random.nextInt (juce::jmax (1, xml.length())), '<');
    if (start < 0)
        return xml;
    int end = xml.indexOfChar (start, '>');
    if (end < 0)
        return xml;
    auto element = xml.substring (start, end + 1);
    // Half of the copied tags that are still open are closed on the spot and need no end tag; the
    // others leave the elements unbalanced.
    if (!element.endsWith ("/>") && random.nextBool())
        element = element.dropLastCharacters (1) + "/>";

    const int at = xml.indexOfChar (random.nextInt (juce::jmax (1, xml.length())), '<');
    if (at < 0)
        return xml + element;
    return xml.substring (0, at) + element + xml.substring (at);
}

juce::String FuzzInputs::nestDeeply (const juce::String& xml)
{
    // Either 50 to 79 levels or 1000 to 100999.
    const int depth = random.nextBool() ? 50 + random.nextInt (30) : 1000 + random.nextInt (100000);
    const std::string tag = random.nextBool() ? "Block" : "Entry";

    // Built as a standard string: appending to a juce::String measures it each time.
    std::string nested;
    // One level takes size + 2 characters to open and size + 3 to close, 15 for a five-letter tag.
    nested.reserve ((size_t) depth * (2 * tag.size() + 5));
    for (int i = 0; i < depth; ++i)
        nested += "<" + tag + ">";
    for (int i = 0; i < depth; ++i)
        nested += "</" + tag + ">";

    // The search starts at index 1 or later, past a tag that opens the text. If no further '<' is
    // found, the -1 becomes 0 and the nest goes in front.
    const int at = juce::jmax (0, xml.indexOfChar (1 + random.nextInt (juce::jmax (1, xml.length() - 1)), '<'));
    return xml.substring (0, at) + juce::String (nested) + xml.substring (at);
}

juce::var FuzzInputs::oddValue()
{
    switch (random.nextInt (12))
    {
    case 0:
        return std::numeric_limits<double>::quiet_NaN();
    case 1:
        return std::numeric_limits<double>::infinity();
    case 2:
        return -std::numeric_limits<double>::infinity();
    case 3:
        return 1.0e300 * (random.nextBool() ? 1 : -1);
    case 4:
        return (juce::int64) std::numeric_limits<juce::int64>::min();
    case 5:
        return (juce::int64) std::numeric_limits<juce::int64>::max();
    case 6:
        return std::numeric_limits<int>::min();
    case 7:
        return juce::var (juce::Array<juce::var>{1, "x", 2.5});
    case 8:
        return juce::var (juce::MemoryBlock ("\x01\x02", 2));
    case 9:
        return random.nextBool();
    case 10:
        return juce::var();
    default:
        return juce::String::fromUTF8 (kOddNumberTexts[random.nextInt ((int) std::size (kOddNumberTexts))]);
    }
}

// Gives properties of a copy value types the text container never holds.
juce::ValueTree FuzzInputs::retypeProperties (const juce::ValueTree& tree)
{
    // The copy is deep; without it the edits would reach the seed tree through its shared nodes
    // and pile up over calls.
    auto copy = tree.createCopy();
    std::vector<juce::ValueTree> all;
    visitTrees (copy, all);
    for (int changes = 1 + random.nextInt (40); --changes >= 0;)
    {
        auto node = all[(size_t) random.nextInt ((int) all.size())];
        // A node without properties still uses up one of the 1 to 40 changes, so the loop ends
        // even when no node has any.
        if (node.getNumProperties() == 0)
            continue;
        node.setProperty (node.getPropertyName (random.nextInt (node.getNumProperties())), oddValue(), nullptr);
    }
    return copy;
}

// A compressed state of an intact, damaged or retyped stream, itself left whole or damaged: its bytes flipped,
// truncated or spliced, or its header promising another length (zero, one byte off, or more than any state holds).
juce::MemoryBlock FuzzInputs::nextCompressedState()
{
    juce::MemoryBlock stream;
    switch (random.nextInt (3))
    {
    case 0:
        stream = pickStream();
        break;
    case 1:
        stream = random.nextBool() ? flipBytes (pickStream()) : truncate (pickStream());
        break;
    default:
        stream = streamOf (retypeProperties (trees[(size_t) random.nextInt ((int) trees.size())]));
        break;
    }

    juce::MemoryBlock state;
    CompressedTreeStream::compress (stream, state);
    // Nothing follows the header here, and the truncation below needs a range above zero.
    if (state.getSize() <= CompressedTreeStream::kHeaderBytes)
        return state;

    switch (random.nextInt (6))
    {
    case 0:
    case 1:
        return state;
    case 2:
        return flipBytes (state);
    case 3:
        // Keeps the header whole and cuts at least one byte of what follows, so the lengths it
        // promises no longer match the data.
        return juce::MemoryBlock (
            state.getData(),
            CompressedTreeStream::kHeaderBytes +
                (size_t) random.nextInt ((int) (state.getSize() - CompressedTreeStream::kHeaderBytes)));
    case 4:
        return spliceChunk (state, pickStream());
    default:
    {
        // For an empty stream, size - 1 wraps round to 0xffffffff.
        const std::uint32_t lengths[] = {0, (std::uint32_t) stream.getSize() - 1, (std::uint32_t) stream.getSize() + 1,
                                         (std::uint32_t) CompressedTreeStream::kMaxInflatedBytes + 1, 0xffffffffu};
        const auto length = lengths[random.nextInt ((int) std::size (lengths))];
        const size_t at = random.nextBool() ? 5 : 9; // the inflated or the deflated length
        // Writes the length with its lowest byte first: 0x0102 becomes 02 01 00 00.
        for (size_t i = 0; i < 4; ++i)
            state[at + i] = (char) (length >> (8 * i));
        return state;
    }
    }
}

// A chain of trees nested deeper than any reader allows.
juce::MemoryBlock FuzzInputs::nestedStream()
{
    // 60 to 79 levels half the time, otherwise 60 to 200059. The stream is written directly in a
    // flat loop, since building and serialising real trees this deep would recurse once per level.
    const int depth = 60 + random.nextInt (random.nextBool() ? 20 : 200000);
    juce::MemoryOutputStream stream;
    for (int level = 0; level < depth; ++level)
    {
        stream.writeString (level == 0 ? "Preset" : "Block");
        stream.writeCompressedInt (0);
        // Each level is a type name, a property count of 0 and a child count. Depth 3 gives Preset
        // 0 1, Block 0 1, Block 0 0, so the stream is complete and only its depth is unusual.
        stream.writeCompressedInt (level + 1 < depth ? 1 : 0);
    }
    return stream.getMemoryBlock();
}
} // namespace velmo::test
