#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <list>
#include <map>
#include <vector>

// One sub-menu of a menu read for type-to-search: the root has an empty name and no parent.
struct QuickSearchMenuTree
{
    juce::String menuName;
    QuickSearchMenuTree* parentNode = nullptr;
    std::list<QuickSearchMenuTree> childMenus;
};

// One selectable item of the menu or of any of its sub-menus.
struct QuickSearchItem
{
    int itemId = 0;
    juce::String displayText;
    juce::String baseText; // what displayText is reset to before each match marks it
    juce::String searchText;
    const juce::PopupMenu::Item* menuItem = nullptr; // inside the menu that was read
    const QuickSearchMenuTree* parentMenu = nullptr;
};

namespace QuickSearchEntries
{
// Walks the menu in order, sub-menus depth first (each adds a node below root named after its item). Items with an
// id of 0 or less (separators, headers) and sub-menu items are no entries. A display-text override or search text
// given for an id replaces the item's text; an entry without display text is skipped, and one without search text
// is searched by its display text. The pointers refer into menu and root, which must outlive the entries.
std::vector<QuickSearchItem> readPopupMenuItems (const juce::PopupMenu& menu, QuickSearchMenuTree& root,
                                                 const std::map<int, juce::String>& searchTexts,
                                                 const std::map<int, juce::String>& displayTextOverrides);

// Keeps only the first entry of each display text (compared by 64-bit hash).
void removeDuplicateTexts (std::vector<QuickSearchItem>& entries);

// Tells entries with equal display texts apart by putting their sub-menu names in front, one level per pass
// ("Keys / Piano", "Synth / Piano"), until the texts differ or the paths are used up. Top-level entries keep their
// text.
void nameDuplicatesByPath (std::vector<QuickSearchItem>& entries);
} // namespace QuickSearchEntries
