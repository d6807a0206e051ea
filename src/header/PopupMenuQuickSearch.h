#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

// What the caller of showPopupMenuWithQuickSearch sets; the menu keeps a copy.
struct PopupMenuQuickSearchOptions
{
    // Options of the ordinary menu. Its target component, target screen area and standard item height also anchor
    // and size the search list.
    juce::PopupMenu::Options menuOptions;
    bool startInSearchMode = false;    // open the search list at once, with an empty field
    bool searchFieldAtBottom = false;  // else the field is at the bottom only when the list opens upward
    bool removeDuplicateTexts = false; // else equal texts are told apart by their sub-menu path
    int maxVisibleRows = 60;
    std::map<int, juce::String> displayTextOverrides; // per item id: shown in the search list instead of its text
    std::map<int, juce::String> searchTexts;          // per item id: what typed words are matched against
    // Asked every tenth of a second while the search list shows: true when it filled in newer search texts (by item
    // id, as above), which the list then matches the typed words against.
    std::function<bool (std::map<int, juce::String>& texts)> updatedSearchTexts;
    // Milliseconds on a steady clock; tests step it by hand so that a slow machine cannot change what a click does.
    std::function<double()> millisecondClock = [] { return juce::Time::getMillisecondCounterHiRes(); };
};

// Shows the menu; typing a character into it (or Tab) replaces it with a search list of every selectable item of
// the menu and its sub-menus, ranked by the typed words. Returns at once. The callback is called at most once, with
// the chosen id or 0 when cancelled, and not at all when the target component is gone by then (except with 0 when
// it is deleted while the search list shows). Message thread only.
void showPopupMenuWithQuickSearch (const juce::PopupMenu& menu, const PopupMenuQuickSearchOptions& options,
                                   std::function<void (int)> callback);
