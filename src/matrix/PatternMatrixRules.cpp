/*
 * Keeps what a Pattern Matrix row shows (the face: combo items, chosen ids, knob ranges) in step
 * with the stored row. syncRow goes from row to face and writes repaired values back into the row;
 * the apply functions adjust both after a choice in one control, and capture goes from face to
 * row. Range rules must run before amount rules, because the amount of an Oct Shift or Alternate
 * Knob row is read from what the range step has just stored. The pattern in the context may be
 * null; its banks decide which steps and lanes an Alternate Knob row can reach.
 */
#include "matrix/PatternMatrixRules.h"

#include "modulation/ModulationRangeRegistry.h"

#include <algorithm>
#include <cmath>

namespace patternmatrix
{
namespace
{
// Item ids follow controllerItemId, so CC0 is 1 and CC127 is 128; the ids 9000 and 9001 of the two
// leading items lie outside that span and cannot be mistaken for a controller.
std::vector<ComboItem> buildControllerDetailItems()
{
    std::vector<ComboItem> items{{matrixedits::kNoControllerItemId, "-"}, {matrixedits::kLearnItemId, "Learn"}};
    for (int cc = 0; cc < 128; ++cc)
        items.push_back ({matrixedits::controllerItemId (cc), "CC" + juce::String (cc)});
    return items;
}

// A source whose value can drive another row's amount: any listed source but "-" and Random, and a controller
// only once it has one.
bool drivesLaneAmount (const ModMatrixRow& row)
{
    const auto& sources = sourceItems();
    const bool listed =
        std::any_of (sources.begin(), sources.end(), [&] (const auto& i) { return i.id == row.sourceId; });
    // Random and "-" are in the source list too, so they have to be ruled out by id.
    if (!listed || row.sourceId == kSourceNone || row.sourceId == kSourceRandom)
        return false;
    // A Midi CC row whose detail is 9000 ("-") or 9001 ("Learn") fails this test, so no lane item
    // appears for it until a controller is stored.
    return row.sourceId != kSourceMidiCc || matrixedits::isControllerItemId (row.sourceDetailId);
}

// Ids 1, 4 and 5 are "-", Velocity and Gate Length in destinationItems. The answer decides the
// mode list, so it must be asked again whenever the destination changes.
bool offersTrigAndRatchet (int destinationId)
{
    return destinationId == 1 || destinationId == 4 || destinationId == 5 || destinationId == 6;
}

// An empty list gives 0, the same value selectableId returns when nothing matches.
int firstItemId (const std::vector<ComboItem>& items)
{
    return items.empty() ? 0 : items.front().id;
}

// A step's lanes as the alternate rules read them: lane 1 always, nothing for a negative mask.
int normalisedMask (int mask)
{
    // Bit 0 is set before the cap: 0 becomes 1, 4 becomes 5, and 20 becomes 21 and is then capped
    // to 15, which is all four lanes.
    return mask < 0 ? 0 : std::min (mask | 1, 15);
}

// Calls visit with the zero-based step and its mask for each step that uses a lane beyond the
// first. With several banks targeted the same step can be visited more than once, so callers must
// cope with repeats.
template <typename Visit>
void forEachTargetedStep (const StepFxPattern& pattern, int bankTargetId, int rowCount, Visit&& visit)
{
    for (int bank = 0; bank < StepFxPattern::kBankCount; ++bank)
    {
        // Targets 1 to 4 pick the bank one below them, so 3 reads bank index 2. Another value,
        // such as 0 for "All", skips nothing and reads every bank.
        if (bankTargetId >= 1 && bankTargetId <= 4 && bank != bankTargetId - 1)
            continue;
        const auto& entries = pattern.banks[(size_t) bank].patternEntries;
        // Bounds the loop by both the stored entries and the row count; a negative row count gives
        // no steps.
        const int steps = std::min ((int) entries.size(), std::max (rowCount, 0));
        for (int k = 0; k < steps; ++k)
        {
            const auto& entry = entries[(size_t) k];
            const int mask = normalisedMask (entry.alternateActiveMask);
            // A mask of 1 means lane 1 alone, which leaves no alternate to choose.
            if (entry.alternatePlaybackMode <= 0 && mask > 1)
                visit (k, mask);
        }
    }
}

// Combo ids are one above the stored targets ("All" is 1 on the face and 0 in the row), so the
// fallback to the face subtracts 1.
int bankTargetOf (const PatternMatrixRowFace& face, const ModMatrixRow* row)
{
    return row != nullptr ? row->destinationBankTargetId : face.bankTargetId - 1;
}
} // namespace

const std::vector<ComboItem>& sourceItems()
{
    // capture stores these ids in the row, so the order here may change but an id must keep its
    // meaning. That is why 10 and 11 can stand beside Random.
    static const std::vector<ComboItem> items{{1, "-"},
                                              {2, "Midi CC"},
                                              {3, "Random"},
                                              {10, "Round Robin"},
                                              {11, "Pendulum"},
                                              {4, "Midi Aftertouch"},
                                              {5, "Midi Velocity"},
                                              {6, "Sustain Pedal"},
                                              {7, "Expression Pedal"},
                                              {8, "Mod Wheel"},
                                              {9, "Pitch Bend"}};
    return items;
}

const std::vector<ComboItem>& controllerDetailItems()
{
    static const auto items = buildControllerDetailItems();
    return items;
}

const std::vector<ComboItem>& noDetailItems()
{
    static const std::vector<ComboItem> items{{1, "-"}};
    return items;
}

const std::vector<ComboItem>& bankTargetItems()
{
    static const std::vector<ComboItem> items{{1, "All"}, {2, "A"}, {3, "B"}, {4, "C"}, {5, "D"}};
    return items;
}

// Offers 1 up to the step count, and at least 1. A larger stored quantity gets an item of its own
// so it stays selectable: 16 steps with quantity 20 give 1 to 16 and then 20.
std::vector<ComboItem> cadenceQuantityItems (int fullStepCount, int quantity)
{
    const int steps = std::max (1, fullStepCount);
    std::vector<ComboItem> items;
    items.reserve ((size_t) steps + 1);
    for (int n = 1; n <= steps; ++n)
        items.push_back ({n, juce::String (n)});
    if (quantity > steps)
        items.push_back ({quantity, juce::String (quantity)});
    return items;
}

// Builds the list for one row, since the lane items at its end depend on what the other rows of
// the pattern store. Without a pattern the list holds Pattern Bank and the fixed items but no
// lanes.
std::vector<ComboItem> destinationItems (const StepFxPattern* pattern, int row)
{
    std::vector<ComboItem> items{{1, "-"}};
    // syncRow clears a row aimed at Pattern Bank under the same midiInputHandling value, so the
    // two conditions must stay alike.
    if (pattern == nullptr || pattern->midiInputHandling != 1)
        items.push_back ({3, "Pattern Bank"});
    static const std::vector<ComboItem> fixed{{4, "Velocity"},
                                              {5, "Gate Length"},
                                              {7, "Ratchet count"},
                                              {8, "Ratchet Type"},
                                              {9, "Duration"},
                                              {11, "Stack bank choice"},
                                              {12, "Direction bank choice"},
                                              {13, "Range"},
                                              {14, "Offset"},
                                              {20, "Offset (optimized)"},
                                              {15, "Oct Shift"},
                                              {16, "Stack Arp amount"},
                                              {17, "Stack Note Gate"},
                                              {18, "Step Reset"},
                                              {19, "Alternate Knob"}};
    items.insert (items.end(), fixed.begin(), fixed.end());
    if (pattern == nullptr)
        return items;
    bool first = true;
    for (int k = 0; k < kRowCount; ++k)
    {
        // A row is not offered its own amount, which would feed back into itself. The test reads
        // the stored rows, not their faces, so a source choice counts here only once it is
        // captured.
        if (k == row || !drivesLaneAmount (pattern->patternMatrix[(size_t) k]))
            continue;
        // Only the first lane item asks for a separator, setting the lanes apart from the fixed
        // destinations.
        items.push_back ({laneAmountDestination (k), "Lane " + juce::String (k + 1) + " Source Amount", first});
        first = false;
    }
    return items;
}

// Returns the id when the list offers it and 0 otherwise; callers treat 0 as nothing selected and
// choose their own fallback.
int selectableId (const std::vector<ComboItem>& items, int id)
{
    return std::any_of (items.begin(), items.end(), [id] (const auto& item) { return item.id == id; }) ? id : 0;
}

// The registry gives the range, except that both Offset destinations end at the pattern's step
// count. That end is at least 1 even for a count of 0.
std::pair<int, int> destinationRange (int destinationId, int fullStepCount)
{
    auto range = getModMatrixRangeSpecForDestination (destinationId);
    if (destinationId == kDestinationOffset || destinationId == kDestinationOffsetOptimised)
        range.second = std::max (1, fullStepCount);
    return range;
}

// Steps are counted from 1, as the choice grid labels them. The result is sorted and free of
// repeats: updateRangeKnobsForDestination searches it with a binary search, which needs that
// order.
std::vector<int> eligibleAlternateSteps (const StepFxPattern* pattern, int bankTargetId, int rowCount)
{
    if (pattern == nullptr)
        return {};
    std::vector<int> steps;
    forEachTargetedStep (*pattern, bankTargetId, rowCount, [&] (int k, int) { steps.push_back (k + 1); });
    std::sort (steps.begin(), steps.end());
    steps.erase (std::unique (steps.begin(), steps.end()), steps.end());
    return steps;
}

// The highest lane in use among the targeted steps, from 1 to 4, with 1 when no step qualifies or
// there is no pattern.
int highestAlternate (const StepFxPattern* pattern, int bankTargetId, int rowCount)
{
    int highest = 1;
    if (pattern == nullptr)
        return highest;
    forEachTargetedStep (*pattern, bankTargetId, rowCount,
                         [&] (int, int mask) {
                             // Visited masks are always above 1, so lane 2 is what remains once
                             // bits 8 and 4 are clear: mask 9 gives 4, mask 5 gives 3 and mask 3
                             // gives 2.
                             highest = std::max (highest, (mask & 8) != 0 ? 4 : (mask & 4) != 0 ? 3 : 2);
                         });
    return highest;
}

// Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
int roundedKnob (double value)
{
    return (int) std::lround (value);
}

// Rebuilds the mode list for the face's destination and writes the resulting mode into the row. A
// mode the destination does not offer is replaced by the first item in both places, so a caller
// that needs the old value must save it first.
void populateCadenceMode (PatternMatrixRowFace& face, ModMatrixRow* row, int mode)
{
    face.cadenceModeItems = matrixedits::cadenceModeItems (offersTrigAndRatchet (face.destinationId));
    face.cadenceModeId = selectableId (face.cadenceModeItems, mode);
    if (face.cadenceModeId == 0)
        face.cadenceModeId = firstItemId (face.cadenceModeItems);
    if (row != nullptr)
        row->sourceDetailId = face.cadenceModeId;
}

// Raises the quantity to at least 1 before building the list, which then contains it even when it
// exceeds the step count; the row gets the same value.
void populateCadenceQuantity (PatternMatrixRowFace& face, ModMatrixRow* row, int quantity, int fullStepCount)
{
    const int wanted = std::max (quantity, 1);
    face.detailItems = cadenceQuantityItems (fullStepCount, wanted);
    face.detailId = selectableId (face.detailItems, wanted);
    if (face.detailId == 0)
        face.detailId = 1;
    if (row != nullptr)
        row->sourceDetail2Id = face.detailId;
}

// Fits the row's range, choices and, for the two choice destinations, its amount to the
// destination on the face. With reset the row takes the destination's defaults; without it, stored
// values survive as far as they still fit. A null row leaves the face as it was.
void updateRangeKnobsForDestination (PatternMatrixRowFace& face, ModMatrixRow* row, const PatternMatrixContext& context,
                                     bool reset)
{
    if (row == nullptr)
        return;
    const int stored = row->destinationId;
    // With nothing selected on the face, the stored destination decides.
    const int d = face.destinationId != 0 ? face.destinationId : stored;
    int low = 0, high = 127;

    if (d == kDestinationOctShift)
    {
        std::vector<int> choices;
        if (!reset && stored == kDestinationOctShift)
        {
            choices = matrixedits::collectOctShiftChoices (*row);
            if (choices.empty())
            {
                // A row stored before shifts were chosen one by one holds an octave range instead.
                const int lo = std::clamp (std::min (row->rangeMin, row->rangeMax), -2, 2);
                const int hi = std::clamp (std::max (row->rangeMin, row->rangeMax), -2, 2);
                // A stored pair of -1 and 1 gives -12, 0 and 12. An empty list whose range is
                // already -24 to 24 is held to -2 to 2 and gives the five octaves from -24 to 24.
                for (int k = lo; k <= hi; ++k)
                    choices.push_back (12 * k);
            }
            else
            {
                // 0 is the neutral shift and joins a list that lacks it: stored 7 and -5 become
                // -5, 0 and 7.
                if (std::find (choices.begin(), choices.end(), 0) == choices.end() &&
                    (int) choices.size() < ModMatrixRow::kMaxEventChoices)
                    choices.push_back (0);
                std::sort (choices.begin(), choices.end());
            }
        }
        else
        {
            // A fresh Oct Shift row starts with all 49 semitone shifts chosen.
            for (int shift = -24; shift <= 24; ++shift)
                choices.push_back (shift);
            // Only a row coming from another destination gets the full amount; resetting a row
            // already on Oct Shift keeps the amount it has.
            if (stored != kDestinationOctShift)
                row->amount = 100;
        }
        matrixedits::writeChoiceList (*row, choices);
        row->rangeMin = -24;
        row->rangeMax = 24;
        low = -24;
        high = 24;
    }
    else if (d == kDestinationAlternateKnob)
    {
        // The bank target is read from the row, not the face, so a new bank choice must be stored
        // before this runs.
        const auto eligible = eligibleAlternateSteps (context.pattern, row->destinationBankTargetId, context.rowCount);
        const int a = highestAlternate (context.pattern, row->destinationBankTargetId, context.rowCount);
        const int h = std::max (1, a);
        if (reset || stored != kDestinationAlternateKnob)
        {
            matrixedits::writeChoiceList (*row, eligible);
            row->amount = a;
        }
        else
        {
            // Keeps stored steps that are still eligible, each once and in stored order. Steps
            // that have become eligible since are not added.
            std::vector<int> kept;
            const int count = std::clamp (row->eventChoiceCount, 0, ModMatrixRow::kMaxEventChoices);
            for (int i = 0; i < count; ++i)
            {
                const int step = row->eventChoices[(size_t) i];
                if (std::binary_search (eligible.begin(), eligible.end(), step) &&
                    std::find (kept.begin(), kept.end(), step) == kept.end())
                    kept.push_back (step);
            }
            matrixedits::writeChoiceList (*row, kept);
            // An amount below 1 is no lane and falls back to the highest one; a stored 4 becomes 3
            // when lane 3 is now the highest.
            row->amount = std::clamp (row->amount >= 1 ? row->amount : a, 1, h);
        }
        row->rangeMin = 1;
        row->rangeMax = h;
        low = 1;
        high = h;
    }
    else
    {
        std::tie (low, high) = destinationRange (d, context.fullStepCount);
        if (reset || d != stored)
        {
            row->rangeMin = low;
            row->rangeMax = high;
        }
        else
        {
            // Clamping the maximum against the new minimum as well keeps the pair in order. With
            // 16 steps, a stored Offset range of 20 to 30 becomes 16 to 16.
            row->rangeMin = std::clamp (row->rangeMin, low, high);
            row->rangeMax = std::max (std::clamp (row->rangeMax, low, high), row->rangeMin);
        }
    }

    face.rangeLow = low;
    face.rangeHigh = high;
    face.rangeMin = row->rangeMin;
    face.rangeMax = row->rangeMax;
    face.rangeLabelDestination = d;
    // The row takes the shown destination here, so one that syncRow could not find in the list is
    // stored as "-" from now on.
    row->destinationId = d;
}

// Sets the amount knob's range, label, value and active state, then stores the rounded value in
// the row. Oct Shift and Alternate Knob start from the row's amount, whereas other destinations
// start from the face's, which must therefore be current before the call.
void updateAmountKnobForSource (PatternMatrixRowFace& face, ModMatrixRow* row, const PatternMatrixContext& context)
{
    const int s = face.sourceId;
    const int d = face.destinationId;
    const int stored = row != nullptr ? row->amount : roundedKnob (face.amount);
    const bool roundRobinOrPendulum = s == kSourceRoundRobin || s == kSourcePendulum;

    if (d == kDestinationOctShift)
    {
        face.amountLow = -100;
        face.amountHigh = 100;
        face.amountLabel = AmountLabel::plain;
        face.amount = std::clamp (stored, -100, 100);
        face.amountActive = s != kSourceRandom;
    }
    else if (d == kDestinationAlternateKnob)
    {
        const int a = highestAlternate (context.pattern, bankTargetOf (face, row), context.rowCount);
        const int h = std::max (1, a);
        face.amountLow = 1;
        face.amountHigh = h;
        face.amountLabel = AmountLabel::alternateLane;
        face.amount = std::clamp (stored >= 1 ? stored : a, 1, h);
        // The knob is live only when there is a lane beyond the first to aim at and at least one
        // step is chosen.
        face.amountActive = a > 1 && row != nullptr && row->eventChoiceCount > 0;
    }
    else
    {
        int reach = 100;
        if (!roundRobinOrPendulum)
            face.amountLabel = AmountLabel::plain;
        else if (isPercentageScaledDestination (d))
            face.amountLabel = AmountLabel::percent;
        else
        {
            const auto [low, high] = destinationRange (d, context.fullStepCount);
            // Round Robin and Pendulum reach half the destination's span in its own units: 0 to
            // 127 gives 64 either way, and a span of 0 still gives 1.
            reach = std::max (1, (std::abs (high - low) + 1) / 2);
            face.amountLabel = AmountLabel::signedUnits;
        }
        face.amountLow = -reach;
        face.amountHigh = reach;
        face.amount = std::clamp (face.amount, (double) -reach, (double) reach);
        face.amountActive = roundRobinOrPendulum || s != kSourceRandom;
    }

    if (row != nullptr)
        row->amount = std::clamp (roundedKnob (face.amount), -100, 100);
}

// Resets the detail controls after a new source was picked. A cadence source writes its mode and
// quantity into the row at once; for the others only the face's detail changes, and capture stores
// it.
void applySourceChoice (PatternMatrixRowFace& face, ModMatrixRow* row, const PatternMatrixContext& context)
{
    if (isCadenceSource (face.sourceId))
    {
        populateCadenceMode (face, row, 1);
        populateCadenceQuantity (face, row, 1, context.fullStepCount);
        updateAmountKnobForSource (face, row, context);
        // An amount of 0 would leave these sources without effect. The row's amount was written
        // just before, so this 1 is on the face alone until capture carries it over.
        if ((face.sourceId == kSourceRoundRobin || face.sourceId == kSourcePendulum) && roundedKnob (face.amount) == 0)
            face.amount = 1.0;
        return;
    }
    face.cadenceModeItems.clear();
    face.cadenceModeId = 0;
    if (face.sourceId == kSourceMidiCc)
    {
        face.detailItems = controllerDetailItems();
        // Starts at the "-" item, because id 1 in this list is CC0 and not "no controller".
        face.detailId = matrixedits::kNoControllerItemId;
    }
    else
    {
        face.detailItems = noDetailItems();
        face.detailId = 1;
    }
    updateAmountKnobForSource (face, row, context);
}

// The mode list is rebuilt because the destination decides whether Trig and Ratchet are offered;
// the current mode stays if the new list has it.
void applyDestinationChoice (PatternMatrixRowFace& face, ModMatrixRow* row, const PatternMatrixContext& context)
{
    updateRangeKnobsForDestination (face, row, context, true);
    if (isCadenceSource (face.sourceId))
        populateCadenceMode (face, row, face.cadenceModeId);
    updateAmountKnobForSource (face, row, context);
}

// Only Alternate Knob rows derive their steps and lanes from the bank target, so other rows are
// left alone and false is returned. The new target must already be in the row; the row's chosen
// steps are then replaced by all eligible ones.
bool applyBankTargetChoice (PatternMatrixRowFace& face, ModMatrixRow& row, const PatternMatrixContext& context)
{
    if (row.destinationId != kDestinationAlternateKnob)
        return false;
    updateRangeKnobsForDestination (face, &row, context, true);
    updateAmountKnobForSource (face, &row, context);
    return true;
}

// Raising the minimum past the maximum takes the maximum along: 60 against a maximum of 40 makes
// both 60. applyRangeMaxChoice does the reverse.
void applyRangeMinChoice (PatternMatrixRowFace& face, double value)
{
    face.rangeMin = value;
    if (roundedKnob (face.rangeMax) < value)
        face.rangeMax = value;
}

void applyRangeMaxChoice (PatternMatrixRowFace& face, double value)
{
    face.rangeMax = value;
    if (value < roundedKnob (face.rangeMin))
        face.rangeMin = value;
}

// Stores the whole face in the row, except its enabled state and chosen steps or shifts. Ids of 0,
// meaning nothing selected, are stored as 1 so that the row never holds an empty selection.
void capture (PatternMatrixRowFace& face, ModMatrixRow& row, const PatternMatrixContext& context)
{
    row.sourceId = face.sourceId < 2 ? 1 : face.sourceId;
    if (isCadenceSource (row.sourceId))
    {
        row.sourceDetailId = face.cadenceModeId < 2 ? 1 : face.cadenceModeId;
        row.sourceDetail2Id = face.detailId < 2 ? 1 : face.detailId;
    }
    else
    {
        // While the row waits for a controller its detail shows "Learn": the controller it had stays until one
        // arrives, so touching the row meanwhile never silences it.
        if (!(row.sourceId == kSourceMidiCc && face.detailId == matrixedits::kLearnItemId))
            row.sourceDetailId = face.detailId < 2 ? 1 : face.detailId;
        row.sourceDetail2Id = 1;
    }
    row.destinationId = face.destinationId < 2 ? 1 : face.destinationId;
    // The face's 1 to 5 become 0 to 4. This comes before the highest lane is worked out, since
    // that depends on the stored target.
    row.destinationBankTargetId = face.bankTargetId <= 0 ? 0 : std::min (face.bankTargetId, 5) - 1;

    const int d = row.destinationId;
    const int knob = roundedKnob (face.amount);
    const int h = std::max (1, highestAlternate (context.pattern, row.destinationBankTargetId, context.rowCount));
    if (d == kDestinationAlternateKnob)
        row.amount = knob <= 0 ? 1 : std::min (knob, h);
    else
        row.amount = std::clamp (knob, -100, 100);

    const auto [low, high] = destinationRange (d, context.fullStepCount);
    if (d == kDestinationOctShift)
    {
        row.rangeMin = -24;
        row.rangeMax = 24;
    }
    else if (d == kDestinationAlternateKnob)
    {
        row.rangeMin = 1;
        row.rangeMax = h;
    }
    else
    {
        row.rangeMin = std::clamp (roundedKnob (face.rangeMin), low, high);
        row.rangeMax = std::clamp (roundedKnob (face.rangeMax), low, high);
    }
    // Lifts the maximum to the minimum if they crossed, then hands both back so the knobs show the
    // rounded, clamped values that were stored.
    row.rangeMax = std::max (row.rangeMax, row.rangeMin);
    face.rangeMin = row.rangeMin;
    face.rangeMax = row.rangeMax;
}

// Loads the face from the row and repairs the row on the way; index is the row's own position,
// needed to leave its own lane out of the destination list.
void syncRow (PatternMatrixRowFace& face, ModMatrixRow& row, const PatternMatrixContext& context, int index)
{
    if (row.destinationId == kDestinationRetired)
        row = ModMatrixRow{};
    // Pattern Bank is not offered with this midiInputHandling, so the whole row returns to its
    // defaults, source included.
    if (context.pattern != nullptr && context.pattern->midiInputHandling == 1 &&
        row.destinationId == kDestinationPatternBank)
        row = ModMatrixRow{};

    face.sourceItems = sourceItems();
    face.sourceId = selectableId (face.sourceItems, std::max (row.sourceId, 1));

    // The cadence lists are filled twice, the second time once the destination that decides them is shown; both
    // take the values stored before this sync, so a mode the first pass could not show is not lost.
    const int storedMode = row.sourceDetailId;
    const int storedQuantity = row.sourceDetail2Id;
    const bool cadence = isCadenceSource (face.sourceId);
    if (face.sourceId == kSourceMidiCc)
    {
        face.cadenceModeItems.clear();
        face.cadenceModeId = 0;
        face.detailItems = controllerDetailItems();
        face.detailId = selectableId (face.detailItems,
                                      row.sourceDetailId > 0 ? row.sourceDetailId : matrixedits::kNoControllerItemId);
        if (face.detailId == 0)
            face.detailId = matrixedits::kNoControllerItemId;
    }
    else if (cadence)
    {
        populateCadenceMode (face, &row, storedMode);
        populateCadenceQuantity (face, &row, storedQuantity, context.fullStepCount);
    }
    else
    {
        face.cadenceModeItems.clear();
        face.cadenceModeId = 0;
        face.detailItems = noDetailItems();
        face.detailId = 1;
    }

    // These must be set before updateAmountKnobForSource, which for most destinations takes the
    // amount from the face and would otherwise keep the value of the row shown before.
    face.amountLow = -100;
    face.amountHigh = 100;
    face.amount = std::clamp (row.amount, -100, 100);
    face.amountLabel = AmountLabel::plain;

    face.destinationItems = destinationItems (context.pattern, index);
    // A lane destination vanishes from the list once that lane's source no longer drives an
    // amount; such a row falls back to "-".
    face.destinationId = selectableId (face.destinationItems, std::max (row.destinationId, 1));
    if (face.destinationId == 0)
        face.destinationId = kDestinationNone;

    if (cadence)
    {
        populateCadenceMode (face, &row, storedMode);
        populateCadenceQuantity (face, &row, storedQuantity, context.fullStepCount);
    }

    face.bankTargetId = std::clamp (row.destinationBankTargetId, 0, 4) + 1;
    // Without reset, stored choices and ranges are kept where they fit. This runs first because
    // the amount step reads the choice count and amount it may have changed.
    updateRangeKnobsForDestination (face, &row, context, false);
    updateAmountKnobForSource (face, &row, context);
    face.enabled = row.enabled;
}

RowVisibility rowVisibility (const PatternMatrixRowFace& face)
{
    const int d = face.destinationId;
    RowVisibility shown;
    shown.cadenceMode = isCadenceSource (face.sourceId);
    shown.bankTarget = d != kDestinationNone && d != kDestinationPatternBank;
    // The choose button is laid out over the cells of both range knobs, so exactly one of the two
    // may be shown.
    shown.choose = d == kDestinationOctShift || d == kDestinationAlternateKnob;
    shown.rangeKnobs = !shown.choose;
    return shown;
}

juce::String chooseTooltip (const PatternMatrixRowFace& face)
{
    return face.destinationId == kDestinationOctShift
               ? "Choose semitone transpositions from -24 through +24; 0 remains neutral"
               : "Choose Alternate Steps";
}

float controlAlpha (const PatternMatrixRowFace& face)
{
    return face.enabled ? 1.0f : 0.58f;
}

// Alternate lanes read A1 to A4 and any other 0 reads "-". A value of 50 reads "50" when plain,
// "+50" in signed units and "+50%" as a percentage; negative values carry their own sign.
juce::String amountText (AmountLabel label, int value)
{
    if (label == AmountLabel::alternateLane)
        return "A" + juce::String (std::clamp (value, 1, 4));
    if (value == 0)
        return "-";
    const auto signedNumber = (value > 0 && label != AmountLabel::plain ? "+" : "") + juce::String (value);
    return label == AmountLabel::percent ? signedNumber + "%" : signedNumber;
}
} // namespace patternmatrix
