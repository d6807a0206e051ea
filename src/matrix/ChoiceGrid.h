#pragma once

#include "matrix/ChoiceGridSwipe.h"
#include "matrix/ClockReadChoiceToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The "Choose" pop-ups of both matrices: "All" and "None" above a set of check toggles, one drag across circles
// setting many. Every change is reported at once; there is no OK button, and a click outside closes the pop-up.
class ChoiceGrid : public juce::PopupMenu::CustomComponent
{
public:
    explicit ChoiceGrid (bool skipsLockedOn);

    // Hands the checked choices to the grid's owner.
    virtual void report() = 0;

    // Shows a grid as an asynchronous pop-up beside `anchor`.
    static void showNextTo (juce::Component& anchor, std::unique_ptr<juce::PopupMenu::CustomComponent> grid);

protected:
    ClockReadChoiceToggle& addToggle (juce::Component& parent, const juce::String& label, int value, bool selected,
                                      int percentage, bool showsPercent, bool lockedOn);

    // Lays out "All" and "None" in a button row of at most `rowHeight`; the row's height, where the toggles start.
    int layOutButtons (int rowHeight);
    // The width of the button row right of "None".
    int widthRightOfButtons() const;

    std::vector<int> selectedValues (bool alwaysWithZero) const;
    static void setSelected (ClockReadChoiceToggle& toggle, bool selected);

    juce::TextButton allButton{"All"}, noneButton{"None"};
    // Declared before the swipe, which points at them, so that it goes first.
    std::vector<std::unique_ptr<ClockReadChoiceToggle>> toggles;
    ChoiceGridSwipe swipe;
};

// The 49 shifts -24..+24 in seven rows of seven, -24 at the top left; 0 is always on and always reported.
class OctShiftChoiceGrid : public ChoiceGrid
{
public:
    using Callback = std::function<void (const std::vector<int>& shifts)>;

    OctShiftChoiceGrid (const juce::String& name, const std::vector<int>& chosenShifts, Callback onChange);

    void resized() override;
    void getIdealSize (int& width, int& height) override;
    void report() override;

private:
    Callback onShiftsChanged;
};
