#include "matrix/ChoiceGridSwipe.h"
#include "matrix/ClockReadChoiceToggle.h"
#include "matrix/MatrixRowEdits.h"
#include "stepfx/StepEffects.h"

#include <algorithm>

// The pop-up grids of the Pattern Matrix rows that act on a set of values: the steps an Alternate Knob row drives and
// the semitone shifts an Oct Shift row picks from. Every change in a grid is written into the row at once; there is
// no OK button, and a click outside closes the pop-up.

namespace
{
constexpr int alternateKnobDestination = 19;
constexpr int octShiftDestination = 15;
constexpr int lowestShift = -24, highestShift = 24;

using ChoiceCallback = std::function<void (const std::vector<int>&)>;

// What both grids share: "All" and "None" above a grid of check toggles, one drag across circles setting many.
class ChoiceGrid : public juce::PopupMenu::CustomComponent
{
public:
    ChoiceGrid (ChoiceCallback callback, bool skipsLockedOn)
        : juce::PopupMenu::CustomComponent (false), onChoicesChanged (std::move (callback)), swipe (skipsLockedOn)
    {
        addAndMakeVisible (allButton);
        addAndMakeVisible (noneButton);
        allButton.onClick = [this]
        {
            for (auto& toggle : toggles)
                setSelected (*toggle, true);
            emit();
        };
        noneButton.onClick = [this]
        {
            for (auto& toggle : toggles)
                setSelected (*toggle, toggle->lockedOn);
            emit();
        };
        swipe.onSwipeEnded = [this] { emit(); };
    }

    // Reports the checked values to the change callback.
    virtual void emit() = 0;

protected:
    void addToggle (const juce::String& label, int value, bool selected, bool lockedOn)
    {
        auto toggle = std::make_unique<ClockReadChoiceToggle> (
            label, value, selected, 100, [this] { emit(); }, false, lockedOn);
        swipe.add (*toggle);
        addAndMakeVisible (*toggle);
        toggles.push_back (std::move (toggle));
    }

    // Lays out the button row; the height of the row, where the toggles start below.
    int layOutButtons()
    {
        const auto innerWidth = juce::jmax (0, getWidth() - 10);
        const auto innerHeight = juce::jmax (0, getHeight() - 10);
        const auto buttonHeight = juce::jmin (innerHeight, 28);
        const auto allWidth = juce::jmin (innerWidth, 52);
        auto rest = innerWidth - allWidth;
        const auto gap = juce::jmin (rest, 4);
        rest -= gap;
        allButton.setBounds (5, 5, allWidth, buttonHeight);
        noneButton.setBounds (5 + allWidth + gap, 5, juce::jmin (rest, 52), buttonHeight);
        return buttonHeight;
    }

    std::vector<int> selectedValues (bool alwaysWithZero) const
    {
        std::vector<int> values;
        for (const auto& toggle : toggles)
            if (toggle->selected || (alwaysWithZero && toggle->value == 0))
                values.push_back (toggle->value);
        return values;
    }

    static void setSelected (ClockReadChoiceToggle& toggle, bool selected)
    {
        if (toggle.selected == selected)
            return;
        toggle.selected = selected;
        toggle.repaint();
    }

    ChoiceCallback onChoicesChanged;
    juce::TextButton allButton{"All"}, noneButton{"None"};
    std::vector<std::unique_ptr<ClockReadChoiceToggle>> toggles;
    ChoiceGridSwipe swipe;
};

// One toggle per step whose Alternate knob the row may drive, "Step 3", "Step 7", ...
class PatternMatrixAlternateStepGrid : public ChoiceGrid
{
public:
    PatternMatrixAlternateStepGrid (const std::vector<int>& eligibleSteps, const std::vector<int>& chosenSteps,
                                    ChoiceCallback callback)
        : ChoiceGrid (std::move (callback), false), columnCount (juce::jlimit (1, 8, (int) eligibleSteps.size()))
    {
        for (const auto step : eligibleSteps)
        {
            const auto chosen = std::find (chosenSteps.begin(), chosenSteps.end(), step) != chosenSteps.end();
            addToggle ("Step " + juce::String (step), step, chosen, false);
        }
        setName ("PatternMatrixAlternateStepGrid");
    }

    void resized() override
    {
        const auto buttonHeight = layOutButtons();
        // Eight 72 px columns do not fit the widest pop-up: narrower cells keep every column whole.
        const auto innerWidth = juce::jmax (0, getWidth() - 10);
        const auto cellWidth = columnCount * 72 > innerWidth ? innerWidth / columnCount : 72;
        for (size_t j = 0; j < toggles.size(); ++j)
            toggles[j]->setBounds (5 + ((int) j % columnCount) * cellWidth,
                                   5 + buttonHeight + ((int) j / columnCount) * 24, cellWidth, 24);
    }

    void getIdealSize (int& width, int& height) override
    {
        width = columnCount < 3 ? 180 : columnCount * 72 <= 496 ? columnCount * 72 + 16 : 520;
        const auto rows = ((int) toggles.size() + columnCount - 1) / columnCount;
        height = rows < 2 ? 70 : rows * 24 <= 256 ? rows * 24 + 38 : 300;
    }

    void emit() override
    {
        if (onChoicesChanged)
            onChoicesChanged (selectedValues (false));
    }

private:
    int columnCount;
};

// Seven rows of seven shifts, -24 at the top left to +24 at the bottom right; 0 is always on.
class PatternMatrixOctShiftGrid : public ChoiceGrid
{
public:
    PatternMatrixOctShiftGrid (const std::vector<int>& chosenShifts, ChoiceCallback callback)
        : ChoiceGrid (std::move (callback), true)
    {
        for (int shift = lowestShift; shift <= highestShift; ++shift)
        {
            const auto chosen =
                shift == 0 || std::find (chosenShifts.begin(), chosenShifts.end(), shift) != chosenShifts.end();
            addToggle (shift > 0 ? "+" + juce::String (shift) : juce::String (shift), shift, chosen, shift == 0);
        }
        setName ("PatternMatrixOctShiftGrid");
    }

    void resized() override
    {
        const auto buttonHeight = layOutButtons();
        for (size_t j = 0; j < toggles.size(); ++j)
            toggles[j]->setBounds (5 + ((int) j % 7) * 52, 5 + buttonHeight + ((int) j / 7) * 24, 52, 24);
    }

    void getIdealSize (int& width, int& height) override
    {
        width = 380;
        height = (((int) toggles.size() + 6) / 7) * 24 + 38;
    }

    void emit() override
    {
        if (onChoicesChanged)
            onChoicesChanged (selectedValues (true));
    }
};

// The row's first stored choices (at most the row's capacity), in stored order.
std::vector<int> storedChoices (const ModMatrixRow& row)
{
    const auto count = juce::jlimit (0, ModMatrixRow::kMaxEventChoices, row.eventChoiceCount);
    return {row.eventChoices.begin(), row.eventChoices.begin() + count};
}

void showGridNextTo (juce::Component& target, std::unique_ptr<juce::PopupMenu::CustomComponent> grid)
{
    juce::PopupMenu menu;
    menu.addCustomItem (1, std::move (grid));
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), [] (int) {});
}

// The grid's change callback: writes the row through `write`, then refreshes the row's amount knob and look and
// announces the change, as every Pattern Matrix edit does.
ChoiceCallback choiceWriter (StepEffects& owner, int row, int destination,
                             std::function<void (ModMatrixRow&, const std::vector<int>&)> write)
{
    juce::Component::SafePointer<StepEffects> page (&owner);
    const auto generation = owner.getModelGeneration();
    return [page, generation, row, destination, write = std::move (write)] (const std::vector<int>& choices)
    {
        auto* alive = page.getComponent();
        // A pop-up outliving its page, or left open while the page was bound to another pattern, writes nothing;
        // nor does one whose row was meanwhile aimed elsewhere.
        if (alive == nullptr || alive->getModelGeneration() != generation || alive->getModel() == nullptr)
            return;
        auto& target = alive->getModel()->patternMatrix[(size_t) row];
        if (target.destinationId != destination)
            return;
        write (target, choices);
        alive->updatePatternMatrixAmountKnobForSource (row);
        alive->updatePatternMatrixLaneEnabledVisual (row);
        alive->notifyChanged();
        alive->repaint();
    };
}
} // namespace

void StepEffects::showPatternMatrixAlternateChoicesEditor (int row)
{
    if (model == nullptr || row < 0 || row >= (int) model->patternMatrix.size())
        return;
    const auto& stored = model->patternMatrix[(size_t) row];
    if (stored.destinationId != alternateKnobDestination)
        return;
    const auto eligible = getPatternMatrixEligibleAlternateSteps (row);
    if (eligible.empty())
        return;

    std::vector<int> chosen;
    for (const auto step : storedChoices (stored))
        if (std::find (eligible.begin(), eligible.end(), step) != eligible.end())
            chosen.push_back (step);

    auto write = [] (ModMatrixRow& target, const std::vector<int>& steps)
    { matrixedits::writeChoiceList (target, steps); };
    showGridNextTo (patternMatrixChooseButtons[(size_t) row],
                    std::make_unique<PatternMatrixAlternateStepGrid> (
                        eligible, chosen, choiceWriter (*this, row, alternateKnobDestination, write)));
}

void StepEffects::showPatternMatrixOctShiftChoicesEditor (int row)
{
    if (model == nullptr || row < 0 || row >= (int) model->patternMatrix.size())
        return;
    const auto& stored = model->patternMatrix[(size_t) row];
    if (stored.destinationId != octShiftDestination)
        return;

    auto write = [] (ModMatrixRow& target, const std::vector<int>& shifts)
    {
        std::vector<int> clamped;
        clamped.reserve (shifts.size());
        for (const auto shift : shifts)
            clamped.push_back (juce::jlimit (lowestShift, highestShift, shift));
        matrixedits::writeChoiceList (target, clamped);
        target.rangeMin = lowestShift;
        target.rangeMax = highestShift;
    };
    // The grid checks 0 whether or not the row stores it.
    showGridNextTo (
        patternMatrixChooseButtons[(size_t) row],
        std::make_unique<PatternMatrixOctShiftGrid> (matrixedits::collectOctShiftChoices (stored),
                                                     choiceWriter (*this, row, octShiftDestination, write)));
}
