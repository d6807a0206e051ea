/*
 * Builds a tree in two arrays, elements and properties, linked by index in the order things were
 * added. An open Scope makes its tree the current one for the thread, and a Node made then adds an
 * element there and keeps only the tree and the index. Its setters forward to that tree; a Node
 * made with no Scope open ignores them.
 */
#include "persistence/FlatTree.h"

namespace
{
thread_local FlatTree* openArena = nullptr;

// Names are pooled: one name, one text pointer.
std::uint64_t nameBit (const juce::Identifier& name)
{
    const auto address = (std::uint64_t) reinterpret_cast<std::uintptr_t> (name.getCharPointer().getAddress());
    // The top six bits of the product pick one of 64 bits, so different names can share one.
    return std::uint64_t{1} << ((address * 0x9e3779b97f4a7c15ull) >> 58);
}
} // namespace

FlatTree::Scope::Scope (FlatTree& tree) : previous (openArena)
{
    openArena = &tree;
}

FlatTree::Scope::~Scope()
{
    // Restoring the previous tree lets scopes nest, provided they end in reverse order.
    openArena = previous;
}

FlatTree::Node::Node (const juce::Identifier& type)
{
    if (openArena != nullptr)
    {
        arena = openArena;
        index = arena->add (type);
    }
}

void FlatTree::Node::setProperty (const juce::Identifier& name, const juce::var& value, juce::UndoManager*)
{
    if (arena != nullptr)
        arena->set (index, name, value);
}

void FlatTree::Node::appendChild (const Node& child, juce::UndoManager*)
{
    // An index means something only in its own tree, so a child from another one is ignored.
    if (arena != nullptr && child.arena == arena)
        arena->append (index, child.index);
}

int FlatTree::add (const juce::Identifier& type)
{
    Element element;
    element.type = type;
    return elements.add (std::move (element));
}

void FlatTree::set (int elementIndex, const juce::Identifier& name, const juce::var& value)
{
    auto& node = elements[elementIndex];
    const auto bit = nameBit (name);
    // A clear bit proves the name is new and saves the search. A set bit may come from another
    // name, so the list decides.
    if ((node.namesSeen & bit) != 0)
    {
        for (int p = node.firstProperty; p != kNone; p = properties[p].next)
        {
            if (properties[p].name == name)
            {
                // A repeated name keeps its first position and takes the new value.
                properties[p].value = value;
                return;
            }
        }
    }
    node.namesSeen |= bit;

    const int added = properties.add ({name, value, kNone});
    if (node.lastProperty == kNone)
        node.firstProperty = added;
    else
        properties[node.lastProperty].next = added;
    node.lastProperty = added;
    ++node.numProperties;
}

void FlatTree::append (int parentIndex, int childIndex)
{
    auto& child = elements[childIndex];
    // A node hangs from one parent only, the root from none, and no node from itself or its own descendants.
    if (child.parent != kNone || childIndex == root())
        return;
    // The climb starts at the parent itself, which also catches a node appended to itself. A cycle
    // would keep later climbs from ending.
    for (int ancestor = parentIndex; ancestor != kNone; ancestor = elements[ancestor].parent)
        if (ancestor == childIndex)
            return;
    child.parent = parentIndex;

    auto& parent = elements[parentIndex];
    if (parent.lastChild == kNone)
        parent.firstChild = childIndex;
    else
        elements[parent.lastChild].nextSibling = childIndex;
    parent.lastChild = childIndex;
    ++parent.numChildren;
}
