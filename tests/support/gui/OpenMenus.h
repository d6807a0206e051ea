#pragma once

#include "support/gui/SyntheticInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

namespace velmo::test
{
// The open pop-up menu (a modal window of its own) once it shows, as a click on a combo box or a menu button opens it.
inline juce::Component* openMenuWindow()
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    return modal != nullptr && modal->isShowing() && dynamic_cast<juce::AlertWindow*> (modal) == nullptr ? modal
                                                                                                         : nullptr;
}

// The text field of a window: the search field of a quick-search list. Null for a window without one.
inline juce::TextEditor* searchFieldOf (juce::Component* window)
{
    if (window != nullptr)
        for (auto* child : window->getChildren())
            if (auto* field = dynamic_cast<juce::TextEditor*> (child))
                return field;
    return nullptr;
}

// The open quick-search list (the modal window with a text field), or null while the ordinary menu shows.
inline juce::Component* searchList()
{
    auto* window = juce::Component::getCurrentlyModalComponent();
    return searchFieldOf (window) != nullptr ? window : nullptr;
}

// The quick-search list's result rows from top to bottom, by the text each shows (the field and its label left out).
inline juce::StringArray searchListRowTexts (juce::Component* list)
{
    std::vector<juce::Component*> rows;
    if (list != nullptr)
        for (auto* child : list->getChildren())
            if (dynamic_cast<juce::TextEditor*> (child) == nullptr && dynamic_cast<juce::Label*> (child) == nullptr)
                rows.push_back (child);
    std::sort (rows.begin(), rows.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
    juce::StringArray texts;
    for (auto* row : rows)
        texts.add (row->getName());
    return texts;
}

// The menu's item of that text, as it names itself to accessibility clients.
inline juce::Component* menuItem (juce::Component& menu, const juce::String& text)
{
    for (auto* child : menu.getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
            return child;
    return nullptr;
}

// The texts of the menu's items from top to bottom, as a person reads them; separators name nothing and are left out.
inline juce::StringArray menuItemTexts (juce::Component& menu)
{
    std::vector<juce::Component*> items;
    for (auto* child : menu.getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle().isNotEmpty())
            items.push_back (child);
    std::stable_sort (items.begin(), items.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
    juce::StringArray texts;
    for (auto* item : items)
        texts.add (item->getAccessibilityHandler()->getTitle());
    return texts;
}

inline bool isHighlighted (juce::Component& item)
{
    auto* handler = item.getAccessibilityHandler();
    return handler != nullptr && handler->getCurrentState().isSelected();
}

// Steps down the open list with the arrow key to the item and takes it with Return, as the keyboard does in a list
// opened by a click. (A synthetic press and release cannot stand in for the pointer here: the menu asks the display
// for the buttons really held.) False when the item was never reached.
inline bool chooseMenuItem (juce::Component& menu, juce::Component& item)
{
    for (int step = 0; step < 40 && !isHighlighted (item); ++step)
    {
        sendKeyThroughPeer (menu, juce::KeyPress (juce::KeyPress::downKey));
        pumpMessages (10);
    }
    if (!isHighlighted (item))
        return false;
    sendKeyThroughPeer (menu, juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (20);
    return true;
}
} // namespace velmo::test
