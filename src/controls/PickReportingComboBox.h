#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A combo box that also tells when the musician picks, from its list, the item it already shows: a plain combo box
// takes that pick as no change and says nothing, though picking it can be a choice of its own (a routing chosen
// again, which then stands against an undo). Otherwise it is the framework's box: its list, and what it tells
// accessibility clients (the list open while it is), are the framework's own.
class PickReportingComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    // Called after a pick of the shown item from the list; a pick of another item calls onChange as ever.
    std::function<void()> onShownItemPickedAgain;

    void showPopup() override;

private:
    void listClosed (int result);
};
