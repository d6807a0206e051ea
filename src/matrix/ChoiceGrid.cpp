/*
 * Holds the toggles of a pop-up grid and turns user changes into calls of report(), which the
 * derived grid implements. The buttons set toggles quietly and report once, a swipe reports when
 * it ends, and label clicks and percentage drags report through the toggle's own callback.
 * OctShiftChoiceGrid adds one toggle per shift and passes on the checked values.
 */
#include "matrix/ChoiceGrid.h"

#include <algorithm>

// The false keeps a click inside the grid from triggering the menu item, which would close the
// pop-up.
ChoiceGrid::ChoiceGrid (bool skipsLockedOn) : juce::PopupMenu::CustomComponent (false), swipe (skipsLockedOn)
{
    addAndMakeVisible (allButton);
    addAndMakeVisible (noneButton);
    allButton.onClick = [this]
    {
        for (auto& toggle : toggles)
            setSelected (*toggle, true);
        report();
    };
    noneButton.onClick = [this]
    {
        // "None" leaves locked-on toggles checked.
        for (auto& toggle : toggles)
            setSelected (*toggle, toggle->lockedOn);
        report();
    };
    swipe.onSwipeEnded = [this] { report(); };
}

void ChoiceGrid::showNextTo (juce::Component& anchor, std::unique_ptr<juce::PopupMenu::CustomComponent> grid)
{
    juce::PopupMenu menu;
    // The menu takes ownership of the grid. The result callback is empty because the grid reports
    // its changes itself.
    menu.addCustomItem (1, std::move (grid));
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&anchor), [] (int) {});
}

ClockReadChoiceToggle& ChoiceGrid::addToggle (juce::Component& parent, const juce::String& label, int value,
                                              bool selected, int percentage, bool showsPercent, bool lockedOn)
{
    auto toggle = std::make_unique<ClockReadChoiceToggle> (
        label, value, selected, percentage, [this] { report(); }, showsPercent, lockedOn);
    // The swipe keeps a plain pointer; moving the unique_ptr into the vector leaves the toggle at
    // the same address.
    swipe.add (*toggle);
    parent.addAndMakeVisible (*toggle);
    toggles.push_back (std::move (toggle));
    return *toggles.back();
}

int ChoiceGrid::layOutButtons (int rowHeight)
{
    const int innerWidth = std::max (0, getWidth() - 10);
    const int buttonRowHeight = std::min (std::max (0, getHeight() - 10), rowHeight);
    const int allWidth = std::min (innerWidth, 52);
    // "None" gives way first when space is short: a width of 70 leaves 60 inside, 52 for "All", a
    // gap of 4 and 4 for "None".
    int rest = innerWidth - allWidth;
    const int gap = std::min (rest, 4);
    rest -= gap;
    allButton.setBounds (5, 5, allWidth, buttonRowHeight);
    noneButton.setBounds (5 + allWidth + gap, 5, std::min (rest, 52), buttonRowHeight);
    return buttonRowHeight;
}

int ChoiceGrid::widthRightOfButtons() const
{
    return std::max (0, getWidth() - 5 - noneButton.getRight());
}

std::vector<int> ChoiceGrid::selectedValues (bool alwaysWithZero) const
{
    std::vector<int> values;
    // Values come in the order the toggles were added.
    for (const auto& toggle : toggles)
        if (toggle->selected || (alwaysWithZero && toggle->value == 0))
            values.push_back (toggle->value);
    return values;
}

void ChoiceGrid::setSelected (ClockReadChoiceToggle& toggle, bool selected)
{
    if (toggle.selected == selected)
        return;
    toggle.selected = selected;
    toggle.repaint();
}

OctShiftChoiceGrid::OctShiftChoiceGrid (const juce::String& name, const std::vector<int>& chosenShifts,
                                        Callback onChange)
    : ChoiceGrid (true), onShiftsChanged (std::move (onChange))
{
    setName (name);
    for (int shift = -24; shift <= 24; ++shift)
    {
        const bool chosen =
            shift == 0 || std::find (chosenShifts.begin(), chosenShifts.end(), shift) != chosenShifts.end();
        addToggle (*this, shift > 0 ? "+" + juce::String (shift) : juce::String (shift), shift, chosen, 100, false,
                   shift == 0);
    }
}

void OctShiftChoiceGrid::resized()
{
    const int buttonRowHeight = layOutButtons (28);
    // Index 24, the shift 0, falls in column 3 of row 3, at x = 5 + 3 * 52 = 161.
    for (size_t j = 0; j < toggles.size(); ++j)
        toggles[j]->setBounds (5 + ((int) j % 7) * 52, 5 + buttonRowHeight + ((int) j / 7) * 24, 52, 24);
}

void OctShiftChoiceGrid::getIdealSize (int& width, int& height)
{
    width = 380;
    // Adding 6 rounds the row count up: 49 toggles give 55 / 7 = 7 rows and a height of 206. The
    // 38 is the button row of 28 with 5 above and below.
    height = 24 * (((int) toggles.size() + 6) / 7) + 38;
}

void OctShiftChoiceGrid::report()
{
    if (onShiftsChanged)
        onShiftsChanged (selectedValues (true));
}
