/*
 * Checks that TreeAssembly::dismantle, which takes over a tree handle, takes apart just what
 * nobody else holds. Parts or whole trees that another handle still refers to must keep their
 * properties and children.
 */
#include "persistence/TreeAssembly.h"

#include <gtest/gtest.h>

namespace
{
// Root > A > (B > C, D): a small tree with a grandchild that has a child of its own.
juce::ValueTree chain()
{
    juce::ValueTree root ("Root");
    juce::ValueTree a ("A");
    juce::ValueTree b ("B");
    b.setProperty ("x", 1, nullptr);
    b.appendChild (juce::ValueTree ("C"), nullptr);
    a.appendChild (b, nullptr);
    a.appendChild (juce::ValueTree ("D"), nullptr);
    root.appendChild (a, nullptr);
    return root;
}

TEST (TreeAssembly, DismantlingLeavesWhatOthersHoldWhole)
{
    auto root = chain();
    // This second handle keeps B alive once the root is handed over.
    auto b = root.getChild (0).getChild (0);
    TreeAssembly::dismantle (std::move (root));
    EXPECT_FALSE (b.getParent().isValid()) << "a held part is let go of, as dropping the tree would";
    ASSERT_EQ (b.getNumChildren(), 1);
    EXPECT_TRUE (b.getChild (0).hasType ("C"));
    EXPECT_EQ ((int) b.getProperty ("x"), 1);

    auto tree = chain();
    // Both handles share one tree, so moving this one leaves another holder.
    auto sameTree = tree;
    const auto before = tree.createCopy();
    TreeAssembly::dismantle (std::move (sameTree));
    EXPECT_TRUE (tree.isEquivalentTo (before)) << "a tree someone else holds is not taken apart";

    // An invalid tree must be accepted without a crash.
    TreeAssembly::dismantle (juce::ValueTree());
}
} // namespace
