#include "persistence/FlatTree.h"

namespace
{
thread_local FlatTree* openArena = nullptr;
} // namespace

FlatTree::Scope::Scope (FlatTree& tree) : previous (openArena)
{
    openArena = &tree;
}

FlatTree::Scope::~Scope()
{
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
    if (arena != nullptr && child.arena == arena && child.index != index)
        arena->append (index, child.index);
}

int FlatTree::add (const juce::Identifier& type)
{
    elements.push_back ({});
    elements.back().type = type;
    return (int) elements.size() - 1;
}

void FlatTree::set (int elementIndex, const juce::Identifier& name, const juce::var& value)
{
    auto& node = elements[(size_t) elementIndex];
    for (int p = node.firstProperty; p != kNone; p = properties[(size_t) p].next)
    {
        if (properties[(size_t) p].name == name)
        {
            properties[(size_t) p].value = value;
            return;
        }
    }

    properties.push_back ({name, value, kNone});
    const int added = (int) properties.size() - 1;
    if (node.lastProperty == kNone)
        node.firstProperty = added;
    else
        properties[(size_t) node.lastProperty].next = added;
    node.lastProperty = added;
    ++node.numProperties;
}

void FlatTree::append (int parentIndex, int childIndex)
{
    auto& child = elements[(size_t) childIndex];
    // A node hangs from one parent only, and the root from none.
    if (child.attached || childIndex == root())
        return;
    child.attached = true;

    auto& parent = elements[(size_t) parentIndex];
    if (parent.lastChild == kNone)
        parent.firstChild = childIndex;
    else
        elements[(size_t) parent.lastChild].nextSibling = childIndex;
    parent.lastChild = childIndex;
    ++parent.numChildren;
}
