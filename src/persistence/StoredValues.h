#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstdint>
#include <cstring>

// Reads stored property values whatever form they arrive in: XML text holds every value as text, the binary
// stream keeps ints, 64-bit ints, bools, doubles and strings. A missing (or void) value gives the fallback; text
// without a number reads as 0. No input can overflow an integer or produce a non-finite number: integers
// saturate, and non-finite doubles (or doubles beyond a float's range where a float is wanted) give the fallback.
namespace StoredValues
{
// The leading decimal integer of the text after white space ("-12abc" gives -12), saturated to 64 bits.
std::int64_t leadingInteger (const juce::String& text);

int toInt (const juce::var& value, int fallback);
std::int64_t toInt64 (const juce::var& value, std::int64_t fallback);
bool toBool (const juce::var& value, bool fallback);
double toDouble (const juce::var& value, double fallback);
float toFloat (const juce::var& value, float fallback);
juce::String toString (const juce::var& value, const juce::String& fallback);

inline int readInt (const juce::ValueTree& tree, const juce::Identifier& key, int fallback)
{
    return toInt (tree.getProperty (key), fallback);
}

inline std::int64_t readInt64 (const juce::ValueTree& tree, const juce::Identifier& key, std::int64_t fallback)
{
    return toInt64 (tree.getProperty (key), fallback);
}

inline bool readBool (const juce::ValueTree& tree, const juce::Identifier& key, bool fallback)
{
    return toBool (tree.getProperty (key), fallback);
}

inline double readDouble (const juce::ValueTree& tree, const juce::Identifier& key, double fallback)
{
    return toDouble (tree.getProperty (key), fallback);
}

inline float readFloat (const juce::ValueTree& tree, const juce::Identifier& key, float fallback)
{
    return toFloat (tree.getProperty (key), fallback);
}

inline juce::String readString (const juce::ValueTree& tree, const juce::Identifier& key,
                                const juce::String& fallback = {})
{
    return toString (tree.getProperty (key), fallback);
}

// Reads into a field whose current value is the fallback.
inline void readInto (const juce::ValueTree& tree, const juce::Identifier& key, int& field)
{
    field = readInt (tree, key, field);
}

inline void readInto (const juce::ValueTree& tree, const juce::Identifier& key, bool& field)
{
    field = readBool (tree, key, field);
}

inline void readInto (const juce::ValueTree& tree, const juce::Identifier& key, float& field)
{
    field = readFloat (tree, key, field);
}

inline void readInto (const juce::ValueTree& tree, const juce::Identifier& key, double& field)
{
    field = readDouble (tree, key, field);
}

inline void readInto (const juce::ValueTree& tree, const juce::Identifier& key, juce::String& field)
{
    field = readString (tree, key, field);
}

// Writers: every floating-point field is stored as a double, every id as a 64-bit int. The tree is a value tree
// or anything that takes its setProperty (the savers write FlatTree nodes the same way).
template <typename Tree>
void writeInt (Tree& tree, const juce::Identifier& key, int value)
{
    tree.setProperty (key, value, nullptr);
}

template <typename Tree>
void writeInt64 (Tree& tree, const juce::Identifier& key, std::int64_t value)
{
    tree.setProperty (key, (juce::int64) value, nullptr);
}

template <typename Tree>
void writeBool (Tree& tree, const juce::Identifier& key, bool value)
{
    tree.setProperty (key, value, nullptr);
}

template <typename Tree>
void writeDouble (Tree& tree, const juce::Identifier& key, double value)
{
    tree.setProperty (key, value, nullptr);
}

template <typename Tree>
void writeString (Tree& tree, const juce::Identifier& key, const juce::String& value)
{
    tree.setProperty (key, value, nullptr);
}

// Whether the key is stored with a value (a void value counts as missing).
inline bool isStored (const juce::ValueTree& tree, const juce::Identifier& key)
{
    const auto* value = tree.getPropertyPointer (key);
    return value != nullptr && !value->isVoid() && !value->isUndefined();
}

// Calls visit (slot, child) for each child of the type, in order, whose index key names a slot from 0 to
// slotCount - 1; children of other types and children without such an index are passed over.
template <typename Visit>
void forEachIndexedChild (const juce::ValueTree& tree, const juce::Identifier& type, const juce::Identifier& indexKey,
                          int slotCount, Visit&& visit)
{
    for (const auto& child : tree)
    {
        if (!child.hasType (type))
            continue;
        const int index = readInt (child, indexKey, -1);
        if (index >= 0 && index < slotCount)
            visit ((std::size_t) index, child);
    }
}

// Each slot named by a child of the type takes load (child); a slot named twice keeps the last.
template <typename Slot, std::size_t N, typename Load>
void loadIndexedChildren (const juce::ValueTree& tree, const juce::Identifier& type, const juce::Identifier& indexKey,
                          std::array<Slot, N>& slots, Load&& load)
{
    forEachIndexedChild (tree, type, indexKey, (int) N,
                         [&] (std::size_t slot, const juce::ValueTree& child) { slots[slot] = load (child); });
}

// Splits at every "," (no tokens at all for an empty text; "1,,2" gives three tokens), keeping at most the first
// maxTokens tokens.
juce::StringArray splitAtCommas (const juce::String& text, int maxTokens);

// A big preset packs the same lists step after step (most hold their defaults): the text last made for a list of
// N values is handed out again while the values repeat, bit for bit, instead of being formatted anew.
template <typename Value, std::size_t N, typename Pack>
juce::String packRepeatable (const std::array<Value, N>& values, Pack&& pack)
{
    thread_local std::array<Value, N> lastValues{};
    thread_local juce::String lastText;
    if (lastText.isNotEmpty() && std::memcmp (lastValues.data(), values.data(), sizeof (values)) == 0)
        return lastText;

    lastText = pack();
    lastValues = values;
    return lastText;
}

// Decimal values joined by "," with no spaces.
template <std::size_t N>
juce::String packInts (const std::array<int, N>& values)
{
    return packRepeatable (values,
                           [&values]
                           {
                               juce::String text;
                               for (std::size_t i = 0; i < N; ++i)
                                   text << (i == 0 ? "" : ",") << values[i];
                               return text;
                           });
}

// Each value with exactly six digits after the decimal point, joined by ",".
template <std::size_t N>
juce::String packFloats (const std::array<float, N>& values)
{
    return packRepeatable (values,
                           [&values]
                           {
                               juce::String text;
                               for (std::size_t i = 0; i < N; ++i)
                                   text << (i == 0 ? "" : ",") << juce::String ((double) values[i], 6);
                               return text;
                           });
}

int clampToInt (std::int64_t value);

// Without tokens every value takes the filler; otherwise value i is the leading integer of token i and the
// positions past the last token take the filler. Tokens past the array's length are ignored.
template <std::size_t N>
void unpackInts (const juce::String& text, std::array<int, N>& values, int filler)
{
    values.fill (filler);
    const auto tokens = splitAtCommas (text, (int) N);
    for (int i = 0; i < tokens.size(); ++i)
        values[(std::size_t) i] = clampToInt (leadingInteger (tokens[i]));
}

// As unpackInts with the decimal value of each token and 1 as the filler; a non-finite token reads as 1.
template <std::size_t N>
void unpackFloats (const juce::String& text, std::array<float, N>& values)
{
    values.fill (1.0f);
    const auto tokens = splitAtCommas (text, (int) N);
    for (int i = 0; i < tokens.size(); ++i)
        values[(std::size_t) i] = toFloat (juce::var (tokens[i]), 1.0f);
}
} // namespace StoredValues
