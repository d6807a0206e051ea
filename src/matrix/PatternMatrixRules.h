#pragma once

#include "matrix/MatrixRowEdits.h"
#include "model/StepFxPattern.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// The rules of the Pattern Matrix rows on the StepFX page, kept apart from the widgets: what each of a row's
// controls shows (its face), how a stored row is shown and repaired, and how the shown controls are written back.
// The page mirrors faces onto its widgets and feeds user changes back into them.
namespace patternmatrix
{
using matrixedits::ComboItem;

inline constexpr int kRowCount = StepFxPattern::kPatternMatrixRowCount;

// Source and destination codes the rows use.
inline constexpr int kSourceNone = 1, kSourceMidiCc = 2, kSourceRandom = 3, kSourceRoundRobin = 10,
                     kSourcePendulum = 11;
inline constexpr int kDestinationNone = 1, kDestinationPatternBank = 3, kDestinationRetired = 10,
                     kDestinationOffset = 14, kDestinationOctShift = 15, kDestinationAlternateKnob = 19,
                     kDestinationOffsetOptimised = 20, kDestinationFirstLaneAmount = 40000;

inline constexpr int laneAmountDestination (int row)
{
    return kDestinationFirstLaneAmount + row;
}

// How the amount knob words its value.
enum class AmountLabel
{
    plain,        // "-" for 0, else the number
    percent,      // "-" for 0, else the signed percentage ("+25%")
    signedUnits,  // "-" for 0, else the signed step in the destination's units ("+2")
    alternateLane // "A2": the highest alternate lane reached
};

// What one row's widgets show. Combo selections are item ids, 0 when nothing is selected; knob values are kept
// unrounded, as a knob holds them.
struct PatternMatrixRowFace
{
    std::vector<ComboItem> sourceItems;
    int sourceId = 0;
    std::vector<ComboItem> cadenceModeItems;
    int cadenceModeId = 0;
    std::vector<ComboItem> detailItems;
    int detailId = 0;
    int amountLow = -100, amountHigh = 100;
    double amount = 0.0;
    AmountLabel amountLabel = AmountLabel::plain;
    bool amountActive = true;
    std::vector<ComboItem> destinationItems;
    int destinationId = 0;
    int bankTargetId = 1; // 1 "All", 2..5 banks A..D
    int rangeLow = 0, rangeHigh = 127;
    double rangeMin = 0.0, rangeMax = 127.0;
    int rangeLabelDestination = kDestinationNone;
    bool enabled = true;

    bool operator== (const PatternMatrixRowFace&) const = default;
};

// What the rules need of the page: the bound pattern (null when none), the rows the page shows and the notes of
// the full pattern (at least 1).
struct PatternMatrixContext
{
    StepFxPattern* pattern = nullptr;
    int rowCount = 1;
    int fullStepCount = 1;
};

// Item lists.
const std::vector<ComboItem>& sourceItems();
const std::vector<ComboItem>& controllerDetailItems(); // "-", "Learn", "CC0".."CC127"
const std::vector<ComboItem>& noDetailItems();         // "-"
const std::vector<ComboItem>& bankTargetItems();       // "All", "A".."D"
std::vector<ComboItem> cadenceQuantityItems (int fullStepCount, int quantity);
// The destinations row `row` may aim at: "Pattern Bank" only for a monophonic or unbound pattern, then the amount
// of every other row with a usable source.
std::vector<ComboItem> destinationItems (const StepFxPattern* pattern, int row);
// The id when the list holds it, else 0 (nothing selected).
int selectableId (const std::vector<ComboItem>& items, int id);

inline constexpr bool isCadenceSource (int sourceId)
{
    return ModMatrixRow::isCadenceSource (sourceId);
}

// A destination's value range; the offsets reach only as far as the pattern has notes.
std::pair<int, int> destinationRange (int destinationId, int fullStepCount);

// Alternate steps an Alternate Knob row can switch: 1-based step numbers, ascending, of the targeted banks' steps
// (bank target 1..4 one bank, else all four) that pick their lane from the knob (mode "Off") and have a lane
// beyond the first. The highest lane any of them reaches, at least 1.
std::vector<int> eligibleAlternateSteps (const StepFxPattern* pattern, int bankTargetId, int rowCount);
int highestAlternate (const StepFxPattern* pattern, int bankTargetId, int rowCount);

// Knob values are read rounded, halves away from zero.
int roundedKnob (double value);

// The cadence lists. Each selects the wanted item (falling back to the first) and stores the selection into the row
// when there is one, without announcing it.
void populateCadenceMode (PatternMatrixRowFace& face, ModMatrixRow* row, int mode);
void populateCadenceQuantity (PatternMatrixRowFace& face, ModMatrixRow* row, int quantity, int fullStepCount);

// The range knobs follow the destination shown and the row's range and choices are normalised for it; `reset`
// starts the destination afresh. Stores the destination shown. Does nothing without a row.
void updateRangeKnobsForDestination (PatternMatrixRowFace& face, ModMatrixRow* row, const PatternMatrixContext& context,
                                     bool reset);
// The amount knob's range, label, value and active state for the source and destination shown; stores the amount
// when there is a row.
void updateAmountKnobForSource (PatternMatrixRowFace& face, ModMatrixRow* row, const PatternMatrixContext& context);

// A user's choice, already on the face, as the row's handlers carry it into the other controls before the row is
// written back. A new cadence source starts on "Step Qty" 1, a controller on "-"; Round Robin and Pendulum never
// start at a zero step.
void applySourceChoice (PatternMatrixRowFace& face, ModMatrixRow* row, const PatternMatrixContext& context);
void applyDestinationChoice (PatternMatrixRowFace& face, ModMatrixRow* row, const PatternMatrixContext& context);
// After the row took its new bank target: an Alternate Knob row re-chooses the steps of the banks now targeted.
// True when the row must be written again.
bool applyBankTargetChoice (PatternMatrixRowFace& face, ModMatrixRow& row, const PatternMatrixContext& context);
// A range end moved past the other one takes it along.
void applyRangeMinChoice (PatternMatrixRowFace& face, double value);
void applyRangeMaxChoice (PatternMatrixRowFace& face, double value);

// Writes the shown controls into the row and puts the stored range back on the range knobs.
void capture (PatternMatrixRowFace& face, ModMatrixRow& row, const PatternMatrixContext& context);

// Shows row `index` of the bound pattern, repairing what cannot stand (a retired destination, a pattern bank on a
// polyphonic pattern) in place.
void syncRow (PatternMatrixRowFace& face, ModMatrixRow& row, const PatternMatrixContext& context, int index);

// Which controls a row shows while the view is shown.
struct RowVisibility
{
    bool cadenceMode = false;
    bool bankTarget = false;
    bool rangeKnobs = false;
    bool choose = false;
};
RowVisibility rowVisibility (const PatternMatrixRowFace& face);
juce::String chooseTooltip (const PatternMatrixRowFace& face);
// A switched-off row's controls are dimmed; its menu button never is.
float controlAlpha (const PatternMatrixRowFace& face);
juce::String amountText (AmountLabel label, int value);
} // namespace patternmatrix
