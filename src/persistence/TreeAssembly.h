#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Building and letting go of big value trees without the framework's notification walks adding up. Appending a
// tree walks its whole subtree, and so does detaching one, which its parent's destruction does for every child: a
// tree built leaves first, or simply dropped, has each node walked once for every ancestor it has.
namespace TreeAssembly
{
// Hangs `tree` from `parent` (when there is one). Called after the tree's own properties are written and before its
// children are added, each child is walked once, as it is appended.
template <typename Tree>
void attach (Tree* parent, Tree& tree)
{
    if (parent != nullptr)
        parent->appendChild (tree, nullptr);
}

// Lets go of a tree, taking it apart from its leaves up so that each node is detached without children of its own.
// A tree, or any part of it, that someone else still holds is left whole to them (as dropping it would leave it).
void dismantle (juce::ValueTree&& tree);
} // namespace TreeAssembly
