/*
 * Builds JUCE popup menus by hand, has them flattened into a list of searchable entries and
 * compares that list with the expected one. The first test covers which items become entries and
 * which of the item text, search text and override each one shows. The second feeds one nested
 * menu with repeated names to the two ways of handling duplicates, which both change the entry
 * list in place. The order of the entries matters throughout, as the expectations go by index.
 */
#include "header/QuickSearchEntries.h"

#include <gtest/gtest.h>

using namespace QuickSearchEntries;

namespace
{
juce::PopupMenu subMenuOf (std::initializer_list<std::pair<int, const char*>> items)
{
    juce::PopupMenu menu;
    for (auto& [id, text] : items)
        menu.addItem (id, text);
    return menu;
}

juce::StringArray displayTexts (const std::vector<QuickSearchItem>& entries)
{
    juce::StringArray texts;
    for (auto& entry : entries)
        texts.add (entry.displayText);
    return texts;
}
} // namespace

TEST (QuickSearchEntries, ReadEverySelectableItemDepthFirstWithItsTexts)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Header");
    // The submenu carries a result id of its own, 77, yet yields no entry: just its two children
    // are listed, before the items that follow it.
    menu.addSubMenu ("Keys", subMenuOf ({{3, "Piano"}, {4, "Organ"}}), true, juce::Image(), false, 77);
    menu.addSeparator();
    // Disabled and ticked. It must still be listed, with both states readable through its
    // menuItem.
    menu.addItem (1, "Bass", false, true);
    menu.addItem (2, "Lead");
    menu.addItem (5, "Unnamed");
    menu.addItem (6, "");
    // A negative id is left out, as are the header and the separator, which leaves five entries.
    menu.addItem (-3, "Negative");

    QuickSearchMenuTree root;
    const std::map<int, juce::String> searchTexts{{1, "Bass Bass.vlmp #low"}, {4, ""}};
    // An override replaces the shown text: an empty one removes item 5 from the list, while
    // "Shown" brings in item 6, whose own text is empty.
    const std::map<int, juce::String> overrides{{5, ""}, {6, "Shown"}};
    auto entries = readPopupMenuItems (menu, root, searchTexts, overrides);

    ASSERT_EQ (entries.size(), 5u);
    struct Expected
    {
        int id;
        const char* display;
        const char* search;
        bool enabled;
        const char* menuName;
    };
    const Expected expected[] = {
        {3, "Piano", "Piano", true, "Keys"},
        {4, "Organ", "Organ", true, "Keys"}, // an empty search text falls back to the shown text
        {1, "Bass", "Bass Bass.vlmp #low", false, ""},
        {2, "Lead", "Lead", true, ""},
        {6, "Shown", "", true, ""}, // an empty item text is searched by its shown text
    };
    for (size_t i = 0; i < entries.size(); ++i)
    {
        auto& e = expected[i];
        SCOPED_TRACE (e.display);
        EXPECT_EQ (entries[i].itemId, e.id);
        EXPECT_EQ (entries[i].displayText, e.display);
        EXPECT_EQ (entries[i].baseText, e.display);
        // An empty expected search text stands for the shown text, so item 6 must be searchable as
        // "Shown".
        EXPECT_EQ (entries[i].searchText, juce::String (e.search).isEmpty() ? e.display : e.search);
        EXPECT_EQ (entries[i].menuItem->isEnabled, e.enabled);
        EXPECT_EQ (entries[i].parentMenu->menuName, e.menuName);
    }
    EXPECT_TRUE (entries[2].menuItem->isTicked);
    ASSERT_EQ (root.childMenus.size(), 1u);
    EXPECT_EQ (root.childMenus.front().parentNode, &root);
}

TEST (QuickSearchEntries, DuplicatesAreToldApartByTheirSubMenuPath)
{
    // "Piano" occurs five times and "Brass" twice. Two of the pianos sit in different submenus
    // that are both named "Warm", so the name of the nearest submenu can't separate them.
    juce::PopupMenu warm = subMenuOf ({{5, "Piano"}});
    juce::PopupMenu vintage;
    vintage.addSubMenu ("Warm", warm);
    juce::PopupMenu synth = subMenuOf ({{2, "Piano"}, {3, "Brass"}});
    synth.addSubMenu ("Vintage", vintage);
    juce::PopupMenu keys = subMenuOf ({{1, "Piano"}});
    keys.addSubMenu ("Warm", subMenuOf ({{7, "Piano"}}));

    juce::PopupMenu menu;
    menu.addSubMenu ("Keys", keys);
    menu.addSubMenu ("Synth", synth);
    menu.addItem (4, "Piano");
    menu.addItem (6, "Brass");

    struct Case
    {
        bool removeDuplicates;
        juce::StringArray texts;
    };
    // After the first pass ids 7 and 5 both read "Warm / Piano", so a second pass adds "Keys" and
    // "Vintage" to those two. "Synth" is not added to the latter, because its text is unique by
    // then.
    const Case cases[] = {
        // One level per pass, only as far as needed; a top-level entry keeps its text.
        {false,
         {"Keys / Piano", "Keys / Warm / Piano", "Synth / Piano", "Synth / Brass", "Vintage / Warm / Piano", "Piano",
          "Brass"}},
        {true, {"Piano", "Brass"}},
    };
    for (auto& c : cases)
    {
        // Each case reads the menu again, since the previous one has altered its entries.
        QuickSearchMenuTree root;
        auto entries = readPopupMenuItems (menu, root, {}, {});
        if (c.removeDuplicates)
            removeDuplicateTexts (entries);
        else
            nameDuplicatesByPath (entries);
        EXPECT_EQ (displayTexts (entries).joinIntoString ("|"), c.texts.joinIntoString ("|")) << c.removeDuplicates;
        if (c.removeDuplicates)
        {
            EXPECT_EQ (entries[0].itemId, 1); // the first of each text stays
            EXPECT_EQ (entries[1].itemId, 3);
        }
    }
}
