/*
 * Finds the controls of a pop-up grid by walking its component tree and clicks them with synthetic
 * mouse input. Each call searches afresh, so it sees the tree as it stands; the pointers and
 * references returned last only as long as those components do. `component` must be set first, as
 * every lookup and click goes through it.
 */
#pragma once

#include "matrix/ClockReadChoiceToggle.h"
#include "support/gui/SyntheticInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace velmo::test
{
// Every component of type T below parent, depth first.
template <typename T>
void collectBelow (juce::Component& parent, std::vector<T*>& found)
{
    for (auto* child : parent.getChildren())
    {
        // The search goes on below a match, so nested matches are found too; parent itself is not
        // tested.
        if (auto* t = dynamic_cast<T*> (child))
            found.push_back (t);
        collectBelow (*child, found);
    }
}

// An open "Choose" pop-up grid of either matrix, as the person sees it: its toggles, its "All" and "None", and
// clicks on a toggle's label or circle.
struct ChoiceGridDriver
{
    juce::Component* component = nullptr;

    std::vector<ClockReadChoiceToggle*> toggles() const
    {
        std::vector<ClockReadChoiceToggle*> found;
        collectBelow (*component, found);
        return found;
    }

    ClockReadChoiceToggle& toggle (int value) const
    {
        for (auto* t : toggles())
            if (t->value == value)
                return *t;
        // Throwing makes a missing toggle fail the test with its value named, where a null would
        // have to be checked by each caller.
        throw std::runtime_error ("no toggle for " + std::to_string (value));
    }

    juce::TextButton& button (const juce::String& text) const
    {
        std::vector<juce::TextButton*> buttons;
        collectBelow (*component, buttons);
        for (auto* b : buttons)
            if (b->getButtonText() == text)
                return *b;
        throw std::runtime_error ("no button " + text.toStdString());
    }

    std::vector<int> checked() const
    {
        // Values come in tree order, not sorted.
        std::vector<int> values;
        for (auto* t : toggles())
            if (t->selected)
                values.push_back (t->value);
        return values;
    }

    juce::Point<int> idealSize() const
    {
        int w = 0, h = 0;
        // The cast to a reference throws std::bad_cast if the component is not a pop-up menu's
        // custom component.
        dynamic_cast<juce::PopupMenu::CustomComponent&> (*component).getIdealSize (w, h);
        return {w, h};
    }

    void clickLabel (int value) const { clickAt (value, 40.0f); }
    void clickCircle (int value) const { clickAt (value, 8.0f); }

private:
    void clickAt (int value, float x) const
    {
        auto& t = toggle (value);
        // The point is relative to the toggle, at half its height: for one 24 high, clickCircle
        // presses at (8, 12) and clickLabel at (40, 12).
        SyntheticMouse (t).click ({x, (float) t.getHeight() / 2.0f});
    }
};
} // namespace velmo::test
