/*
 * Wraps a juce::ValueTree or one element of a FlatTree in a small node with the same calls, so
 * that templated code can walk either. A visitor gets each property as its name and value, and
 * each child as a node of the same kind, ready to be walked in turn. Nodes refer to their tree
 * without holding it, so the tree must outlive them.
 */
#pragma once

#include "persistence/FlatTree.h"

#include <juce_data_structures/juce_data_structures.h>

// What the tree writers need of a node, for both kinds of tree they write: its type, its properties in order and its
// children in order.
namespace TreeWalk
{
struct ValueTreeNode
{
    const juce::ValueTree& tree;

    juce::Identifier type() const { return tree.getType(); }
    int numProperties() const { return tree.getNumProperties(); }
    int numChildren() const { return tree.getNumChildren(); }

    template <typename Visit>
    void forEachProperty (Visit&& visit) const
    {
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            // The name has just come from this tree, so the pointer is not null.
            visit (name, *tree.getPropertyPointer (name));
        }
    }

    template <typename Visit>
    void forEachChild (Visit&& visit) const
    {
        // The node refers to the loop's variable, so a visitor must not keep it after the call.
        for (const auto& child : tree)
            visit (ValueTreeNode{child});
    }
};

struct FlatTreeNode
{
    const FlatTree& tree;
    int index;

    const FlatTree::Element& element() const { return tree.element (index); }
    const juce::Identifier& type() const { return element().type; }
    int numProperties() const { return element().numProperties; }
    int numChildren() const { return element().numChildren; }

    template <typename Visit>
    void forEachProperty (Visit&& visit) const
    {
        for (int p = element().firstProperty; p != FlatTree::kNone; p = tree.property (p).next)
            visit (tree.property (p).name, tree.property (p).value);
    }

    template <typename Visit>
    void forEachChild (Visit&& visit) const
    {
        for (int c = element().firstChild; c != FlatTree::kNone; c = tree.element (c).nextSibling)
            visit (FlatTreeNode{tree, c});
    }
};
} // namespace TreeWalk
