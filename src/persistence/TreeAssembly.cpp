#include "persistence/TreeAssembly.h"

namespace
{
// A node that no one holds but its parent and the caller: its children go before it does.
constexpr int kHeldByParentAndCaller = 2;

void removeChildrenFromLeavesUp (juce::ValueTree& node)
{
    for (int index = node.getNumChildren(); --index >= 0;)
    {
        if (auto child = node.getChild (index); child.getReferenceCount() == kHeldByParentAndCaller)
            removeChildrenFromLeavesUp (child);
        node.removeChild (index, nullptr);
    }
}
} // namespace

void TreeAssembly::dismantle (juce::ValueTree&& tree)
{
    auto held = std::move (tree);
    if (held.isValid() && held.getReferenceCount() == 1)
        removeChildrenFromLeavesUp (held);
}
