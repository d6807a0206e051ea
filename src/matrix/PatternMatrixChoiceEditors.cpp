#include "matrix/ChoiceGrid.h"
#include "matrix/MatrixRowEdits.h"
#include "matrix/PatternMatrixView.h"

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

// One toggle per step whose Alternate knob the row may drive, "Step 3", "Step 7", ...
class PatternMatrixAlternateStepGrid : public ChoiceGrid
{
public:
    PatternMatrixAlternateStepGrid (const std::vector<int>& eligibleSteps, const std::vector<int>& chosenSteps,
                                    ChoiceCallback callback)
        : ChoiceGrid (false), onChoicesChanged (std::move (callback)),
          columnCount (juce::jlimit (1, 8, (int) eligibleSteps.size()))
    {
        for (const auto step : eligibleSteps)
        {
            const auto chosen = std::find (chosenSteps.begin(), chosenSteps.end(), step) != chosenSteps.end();
            addToggle (*this, "Step " + juce::String (step), step, chosen, 100, false, false);
        }
        setName ("PatternMatrixAlternateStepGrid");
    }

    void resized() override
    {
        const auto buttonHeight = layOutButtons (28);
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

    void report() override
    {
        if (onChoicesChanged)
            onChoicesChanged (selectedValues (false));
    }

private:
    ChoiceCallback onChoicesChanged;
    int columnCount;
};

// The row's first stored choices (at most the row's capacity), in stored order.
std::vector<int> storedChoices (const ModMatrixRow& row)
{
    const auto count = juce::jlimit (0, ModMatrixRow::kMaxEventChoices, row.eventChoiceCount);
    return {row.eventChoices.begin(), row.eventChoices.begin() + count};
}

} // namespace

// The grid's change callback: writes the row through `write`, then refreshes the row's amount knob and look and
// announces the change, as every Pattern Matrix edit does.
ChoiceCallback PatternMatrixView::choiceWriter (int row, int destination,
                                                std::function<void (ModMatrixRow&, const std::vector<int>&)> write)
{
    juce::Component::SafePointer<PatternMatrixView> view (this);
    return [view, generation = this->generation, row, destination,
            write = std::move (write)] (const std::vector<int>& choices)
    {
        auto* alive = view.getComponent();
        // A pop-up outliving its page, or left open while the page was bound to another pattern, writes nothing;
        // nor does one whose row was meanwhile aimed elsewhere.
        if (alive == nullptr || alive->generation != generation)
            return;
        auto* target = alive->modelRow (row);
        if (target == nullptr || target->destinationId != destination)
            return;
        write (*target, choices);
        alive->updateAmountKnobForSource (row);
        alive->updateRowEnabledVisual (row);
        if (alive->onEdited)
            alive->onEdited();
        alive->repaintOwner();
    };
}

void PatternMatrixView::showAlternateChoices (int row)
{
    const auto* storedRow = modelRow (row);
    if (storedRow == nullptr)
        return;
    const auto& stored = *storedRow;
    if (stored.destinationId != alternateKnobDestination)
        return;
    const auto eligible = eligibleAlternateSteps (row);
    if (eligible.empty())
        return;

    std::vector<int> chosen;
    for (const auto step : storedChoices (stored))
        if (std::find (eligible.begin(), eligible.end(), step) != eligible.end())
            chosen.push_back (step);

    auto write = [] (ModMatrixRow& target, const std::vector<int>& steps)
    { matrixedits::writeChoiceList (target, steps); };
    ChoiceGrid::showNextTo (chooseButtons[(size_t) row],
                            std::make_unique<PatternMatrixAlternateStepGrid> (
                                eligible, chosen, choiceWriter (row, alternateKnobDestination, write)));
}

void PatternMatrixView::showOctShiftChoices (int row)
{
    const auto* storedRow = modelRow (row);
    if (storedRow == nullptr)
        return;
    const auto& stored = *storedRow;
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
    ChoiceGrid::showNextTo (chooseButtons[(size_t) row],
                            std::make_unique<OctShiftChoiceGrid> ("PatternMatrixOctShiftGrid",
                                                                  matrixedits::collectOctShiftChoices (stored),
                                                                  choiceWriter (row, octShiftDestination, write)));
}
