#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <memory>
#include <vector>

// A tree made only to be written out: the savers' nodes with their properties and children, in two flat arrays,
// for the writers to walk. Saving a big preset as a value tree allocates every node and grows every property list on
// its own, and frees it all again after, which costs more than writing the bytes does.
//
// A node is written exactly as a value tree built by the same calls would be: properties in the order they were
// first set (setting a key again replaces its value in place), children in the order they were appended.
//
// Nodes are made in the arena of the FlatTree::Scope open on the calling thread, so that the savers can make them
// as they make value trees. A node made with no scope open is invalid and ignores every call.
class FlatTree
{
public:
    static constexpr int kNone = -1;

    struct Property
    {
        juce::Identifier name;
        juce::var value;
        int next = kNone;
    };

    struct Element
    {
        juce::Identifier type;
        int firstProperty = kNone, lastProperty = kNone, numProperties = 0;
        int firstChild = kNone, lastChild = kNone, nextSibling = kNone, numChildren = 0;
        int parent = kNone;

        // One bit for each name set (a hash of it): a name whose bit is clear is new, and needs no search.
        std::uint64_t namesSeen = 0;
    };

    // A handle on one node, as the savers use a value tree.
    class Node
    {
    public:
        Node() = default;
        explicit Node (const juce::Identifier& type);

        bool isValid() const { return arena != nullptr; }
        void setProperty (const juce::Identifier& name, const juce::var& value, juce::UndoManager*);

        // The child must be a free node of the same arena and not this node or one it hangs from (as a value tree
        // refuses it); anything else is ignored.
        void appendChild (const Node& child, juce::UndoManager*);

    private:
        friend class FlatTree;
        Node (FlatTree* owner, int element) : arena (owner), index (element) {}

        FlatTree* arena = nullptr;
        int index = kNone;
    };

    // While it is open, nodes made on this thread go into the arena (scopes nest; the inner one counts).
    class Scope
    {
    public:
        explicit Scope (FlatTree& tree);
        ~Scope();
        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

    private:
        FlatTree* previous;
    };

    // The root is the first node made in the arena; kNone while there is none.
    int root() const { return elements.empty() ? kNone : 0; }
    const Element& element (int index) const { return elements[index]; }
    const Property& property (int index) const { return properties[index]; }

private:
    // Grows in pieces of a fixed size that never move: a big preset's millions of properties in one array would be
    // copied each time it grew, into fresh memory the system maps (and faults in) page by page.
    template <typename Item>
    class Pieces
    {
    public:
        static constexpr int kPieceBits = 11;
        static constexpr int kPieceSize = 1 << kPieceBits;

        bool empty() const { return count == 0; }
        int size() const { return count; }
        Item& operator[] (int index)
        {
            return pieces[(size_t) (index >> kPieceBits)][(size_t) (index & (kPieceSize - 1))];
        }
        const Item& operator[] (int index) const
        {
            return pieces[(size_t) (index >> kPieceBits)][(size_t) (index & (kPieceSize - 1))];
        }

        // The index of a new item with the value given.
        int add (Item item)
        {
            if ((count & (kPieceSize - 1)) == 0)
                pieces.push_back (std::make_unique<Item[]> ((size_t) kPieceSize));
            (*this)[count] = std::move (item);
            return count++;
        }

    private:
        std::vector<std::unique_ptr<Item[]>> pieces;
        int count = 0;
    };

    int add (const juce::Identifier& type);
    void set (int element, const juce::Identifier& name, const juce::var& value);
    void append (int parent, int child);

    Pieces<Element> elements;
    Pieces<Property> properties;
};
