#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

// A stored tree names the same few dozen types and keys hundreds of thousands of times: a reader turns each name into
// an Identifier (a look-up in the framework's global string pool, under its lock) once per read instead of once per
// use. The names are views into the bytes being read, which must outlive the cache.
class IdentifierCache
{
public:
    // The identifier of the UTF-8 name; a null identifier when its text is empty.
    const juce::Identifier& get (std::string_view name)
    {
        if (const auto found = identifiers.find (name); found != identifiers.end())
            return found->second;
        const auto text = juce::String::fromUTF8 (name.data(), (int) name.size());
        return identifiers.emplace (name, text.isEmpty() ? juce::Identifier() : juce::Identifier (text)).first->second;
    }

    // Elements of one type list the same keys in the same order, element after element: the name at each place is
    // first compared with the one the last element of the type had there, before it is looked up.
    using KeysOfType = std::vector<std::pair<std::string_view, const juce::Identifier*>>;

    KeysOfType& keysOf (const juce::Identifier& type) { return keysLastSeen[&type]; }

    const juce::Identifier& key (KeysOfType& keys, size_t place, std::string_view name)
    {
        if (place < keys.size() && keys[place].first == name)
            return *keys[place].second;

        const auto& identifier = get (name);
        if (place < keys.size())
            keys[place] = {name, &identifier};
        else if (place == keys.size())
            keys.emplace_back (name, &identifier);
        return identifier;
    }

private:
    // FNV-1a: names are short, and the standard hash costs more than the look-up it serves.
    struct NameHash
    {
        size_t operator() (std::string_view name) const noexcept
        {
            std::uint64_t hash = 14695981039346656037ull;
            for (const char c : name)
                hash = (hash ^ (std::uint8_t) c) * 1099511628211ull;
            return (size_t) hash;
        }
    };

    std::unordered_map<std::string_view, juce::Identifier, NameHash> identifiers;
    std::unordered_map<const juce::Identifier*, KeysOfType> keysLastSeen;
};
