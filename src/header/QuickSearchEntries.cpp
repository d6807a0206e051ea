/*
 * Flattens a popup menu into a list of searchable entries and rebuilds its sub-menu structure as a
 * tree of nodes beside it. Entries with equal texts can then be dropped or told apart by path; the
 * second way climbs from each entry's parentMenu through parentNode, so it needs the tree from the
 * reading step. Both judge equality by the hash of the display text, in which upper and lower case
 * differ.
 */
#include "header/QuickSearchEntries.h"

#include <set>

namespace QuickSearchEntries
{
namespace
{
void readLevel (const juce::PopupMenu& menu, QuickSearchMenuTree& node, const std::map<int, juce::String>& searchTexts,
                const std::map<int, juce::String>& displayTextOverrides, std::vector<QuickSearchItem>& entries)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Tested before the id, so a sub-menu is entered even when its own item has an id of 0.
        if (item.subMenu != nullptr)
        {
            // A std::list keeps its elements in place as it grows, so the addresses stored in
            // parentNode and parentMenu stay valid when siblings are added.
            auto& child = node.childMenus.emplace_back();
            child.menuName = item.text;
            child.parentNode = &node;
            readLevel (*item.subMenu, child, searchTexts, displayTextOverrides, entries);
            continue;
        }
        if (item.itemID <= 0)
            continue;

        QuickSearchItem entry;
        entry.itemId = item.itemID;
        entry.displayText = item.text;
        entry.searchText = item.text;
        if (auto found = searchTexts.find (item.itemID); found != searchTexts.end())
            entry.searchText = found->second;
        if (auto found = displayTextOverrides.find (item.itemID); found != displayTextOverrides.end())
            entry.displayText = found->second;
        // Tested after the overrides: an empty override hides an item, and a non-empty one brings
        // in an item that has no text.
        if (entry.displayText.isEmpty())
            continue;
        if (entry.searchText.isEmpty())
            entry.searchText = entry.displayText;
        entry.baseText = entry.displayText;
        entry.menuItem = &item;
        entry.parentMenu = &node;
        entries.push_back (std::move (entry));
    }
}
} // namespace

std::vector<QuickSearchItem> readPopupMenuItems (const juce::PopupMenu& menu, QuickSearchMenuTree& root,
                                                 const std::map<int, juce::String>& searchTexts,
                                                 const std::map<int, juce::String>& displayTextOverrides)
{
    std::vector<QuickSearchItem> entries;
    readLevel (menu, root, searchTexts, displayTextOverrides, entries);
    return entries;
}

void removeDuplicateTexts (std::vector<QuickSearchItem>& entries)
{
    // insert() reports whether the hash was new, so the first entry in list order is kept and
    // later ones are dropped.
    std::set<juce::int64> seen;
    std::vector<QuickSearchItem> kept;
    kept.reserve (entries.size());
    for (auto& entry : entries)
        if (seen.insert (entry.displayText.hashCode64()).second)
            kept.push_back (std::move (entry));
    entries = std::move (kept);
}

void nameDuplicatesByPath (std::vector<QuickSearchItem>& entries)
{
    // The next sub-menu to put in front of each entry. It moves up separately, so parentMenu keeps
    // naming the entry's real menu.
    std::vector<const QuickSearchMenuTree*> pathNode;
    pathNode.reserve (entries.size());
    for (auto& entry : entries)
        pathNode.push_back (entry.parentMenu);

    for (;;)
    {
        // Groups are rebuilt on each pass because new prefixes can still collide: "Lead" in A /
        // Bank and in B / Bank becomes "Bank / Lead" twice, and only the second pass gives "A /
        // Bank / Lead" and "B / Bank / Lead".
        std::map<juce::int64, std::vector<size_t>> groups;
        for (size_t i = 0; i < entries.size(); ++i)
            groups[entries[i].displayText.hashCode64()].push_back (i);

        bool anyDuplicate = false;
        bool anyChanged = false;
        for (auto& [hash, members] : groups)
        {
            if (members.size() < 2)
                continue;
            anyDuplicate = true;
            for (auto i : members)
            {
                auto* node = pathNode[i];
                // The root has an empty name, so the climb ends there. Other members of the group
                // still get their prefix.
                if (node == nullptr || node->menuName.isEmpty())
                    continue;
                entries[i].displayText = node->menuName + " / " + entries[i].displayText;
                entries[i].baseText = entries[i].displayText;
                pathNode[i] = node->parentNode;
                anyChanged = true;
            }
        }
        // Two "Piano" items in the same sub-menu stay equal after their path is used up; without
        // the anyChanged test they would keep the loop running forever.
        if (!anyDuplicate || !anyChanged)
            return;
    }
}
} // namespace QuickSearchEntries
