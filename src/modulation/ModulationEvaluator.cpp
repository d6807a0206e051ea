/*
 * Turns modulation rows into changes on a sequencer pattern: a row's source is read from a
 * snapshot as a value from 0 to 1, and that value moves a field of the entries, the settings or
 * the runtime state toward the row's target. Each pass walks the row list in order and reads back
 * the field it is about to write, so rows aimed at the same destination build on one another and
 * their order counts. Plain sources come straight from the snapshot, while cadence sources are
 * computed from a position, unless the caller supplies a held value for that row. Held values are
 * looked up by the row's place in the list that was passed in, so both must keep the same order.
 * Random draws advance a shared generator, which makes the number and order of reads part of the
 * result.
 */
#include "modulation/ModulationEvaluator.h"

#include "model/PositiveModulo.h"
#include "modulation/MatrixArithmetic.h"
#include "modulation/ModulationRangeRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
using namespace MatrixArithmetic;

constexpr int kSourceMidiCc = 2;
constexpr int kSourceRandom = 3;
constexpr int kSourceAftertouch = 4;
constexpr int kSourceVelocity = 5;
constexpr int kSourceSustain = 6;
constexpr int kSourceExpression = 7;
constexpr int kSourceModWheel = 8;
constexpr int kSourcePitchBend = 9;
constexpr int kSourceRoundRobin = 10;
constexpr int kSourcePendulum = 11;

constexpr int kLayerChoice = 2;
constexpr int kPatternBank = 3;
constexpr int kVelocity = 4;
constexpr int kGateLength = 5;
constexpr int kGateLengthSecond = 6;
constexpr int kRatchetCount = 7;
constexpr int kRatchetType = 8;
constexpr int kDuration = 9;
constexpr int kStackBankChoice = 11;
constexpr int kDirectionBankChoice = 12;
constexpr int kRange = 13;
constexpr int kOffset = 14;
constexpr int kOctShift = 15;
constexpr int kStackArpAmount = 16;
constexpr int kStackNoteGate = 17;
constexpr int kStepReset = 18;
constexpr int kAlternateKnob = 19;
constexpr int kOffsetOptimised = 20;
// The MIDI In destination of a pattern is this base plus its block index, so 30005 aims at block
// 5.
constexpr int kPatternMidiInBase = 30000;

constexpr int kMaxCadenceQuantity = 4096;
constexpr int kMaxRangeSemitones = 96;
constexpr int kStackBankCount = SequenceSettings::kStackBankCount;
constexpr int kMaxStackNotes = 8;
constexpr int kMaxChromaticChoice = 24;
// Bounds the summed semitone shift, whereas kMaxChromaticChoice bounds a single choice that goes
// into that sum.
constexpr int kMaxSemitoneShift = 96;
// The length in whole notes of each duration index; index 0 is none.
constexpr std::array<float, 8> kDurationLengths{0.0f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};

bool isCadenceSource (int sourceId)
{
    return ModMatrixRow::isCadenceSource (sourceId);
}

// The depth-and-target rule over a pass range: the current value moved toward the row's target.
int applyDepthAndTarget (const ModMatrixRow& row, double value, int current, int passLow, int passHigh)
{
    // The two halves of the depth do different work: f picks where in the row's range the target
    // lies, u sets how far the current value travels toward it.
    const auto depth = depthOf (row, value);
    const auto range = rowRangeWithin (row, passLow, passHigh);
    const int target = targetInRange (row, depth.f, range);
    // The current value is clamped first because it may come from a field that holds a "not set"
    // marker or lies outside the pass range.
    return moveToward (std::clamp (current, passLow, passHigh), target, depth.u, passLow, passHigh);
}

// Inverse of kDurationLengths. The thresholds sit just under the table's lengths so that a
// slightly rounded float still finds its own index, and a length between two entries falls to the
// shorter one: 3.0 passes 1.99 at i = 2 and gives 7 - 2 = 5, the index of 2.0.
int durationIndexOf (float length)
{
    // Written as a negated comparison because NaN fails every ordered comparison and would slip
    // through a plain "less than" test. Negative lengths also end here as index 0.
    if (!(length >= 0.124f)) // NaN too
        return 0;
    constexpr std::array<float, 7> thresholds{7.99f, 3.99f, 1.99f, 0.99f, 0.49f, 0.249f, 0.124f};
    for (size_t i = 0; i < thresholds.size(); ++i)
        if (length >= thresholds[i])
            return 7 - (int) i;
    return 0;
}

// The Round Robin ramp over cadence counter c: each count moves t along 0..r and wraps.
double roundRobinValue (std::int64_t counter, double t, int r)
{
    // The ramp has r + 1 places, 0 to r, hence the modulus. With t = 3 and r = 7 the counts 0, 1,
    // 2, 3 give 0, 3, 6 and 9 mod 8 = 1. The caller must not pass r = 0, since the result is
    // divided by it.
    double x = std::fmod ((double) counter * t, (double) r + 1.0);
    // fmod keeps the sign of its first operand, so a falling ramp needs lifting back into range: t
    // = -3 and r = 7 at count 1 gives -3, then 5.
    if (x < 0.0)
        x += (double) r + 1.0;
    // A fractional step can land between r and r + 1; the cap keeps the result from exceeding 1.
    return std::min (x, (double) r) / (double) r;
}

// The Pendulum walk of counter c steps of t over 0..r, turning at the ends. The walk comes back to its start,
// moving the same way, after one period; only the counter's remainder past whole periods is walked again.
double pendulumValue (std::int64_t counter, double t, int r, bool fromTop)
{
    // With t = 3 and r = 7 from the bottom the walk is 0, 3, 6, 7, 4, 1, 0: an overshoot is cut
    // off at the end, not reflected, so the way down visits other places than the way up.
    const double top = (double) r;
    double position = fromTop ? top : 0.0;
    int direction = fromTop ? -1 : 1;
    const double startPosition = position;
    const int startDirection = direction;

    auto step = [&]
    {
        const double w = position + direction * t;
        if (w <= 0.0)
            direction = 1;
        else if (w >= top)
            direction = -1;
        position = std::clamp (w, 0.0, top);
    };

    for (std::int64_t walked = 1; walked <= counter; ++walked)
    {
        step();
        // Exact comparison of doubles works here because the start is an end of the range and the
        // clamp puts the position on exactly that number. The direction must match as well, so
        // that the walk continues as it did from the start.
        if (position == startPosition && direction == startDirection)
        {
            // In the walk above the start returns at walked = 6, so counter 20 leaves (20 - 6) % 6
            // = 2 more steps and ends at 6. Without this shortcut the cost would grow with the
            // counter.
            for (std::int64_t rest = (counter - walked) % walked; rest > 0; --rest)
                step();
            break;
        }
    }
    return position / top;
}

// Maps a position to the count that drives a cadence source; the source takes a new step, or a new
// random draw, when this count changes.
std::int64_t cadenceCounter (const ModMatrixRow& row, int position, int stepCount)
{
    // Quantities below 2 count as 1, which also keeps the divisions below from dividing by zero.
    // The 64-bit types hold q * f for large step counts.
    const std::int64_t q = row.sourceDetail2Id < 2 ? 1 : std::min (row.sourceDetail2Id, kMaxCadenceQuantity);
    const std::int64_t f = stepCount < 2 ? 1 : stepCount;
    const std::int64_t p = std::max (position, 0);
    switch (row.sourceDetailId)
    {
    case 1: // Step Qty
        // With q = 4, positions 0 to 3 give 0 and positions 4 to 7 give 1.
        return p / q;
    case 4: // Specific
        // The count rises once in each run of f steps, at step q. With f = 8 and q = 3, positions
        // 0 and 1 give 0, 2 to 9 give 1, and 10 gives 2. A q beyond the run is pulled back to its
        // last step, so the rise still happens.
        return p / f + (p % f >= std::min (f - 1, q - 1) ? 1 : 0);
    case 5: // Rotation
        // The count rises after q whole runs: with q = 2 and f = 8 it first changes at position
        // 16.
        return p / (q * f);
    default: // Trig, Ratchet and unknown modes count every position
        return p;
    }
}

// Reports whether the caller supplied a value for this row. A negative index, an index past the
// end, a negative entry and NaN all mean there is none, and `value` is then left untouched.
bool heldValueFor (ModulationEvaluator::HeldValues held, int rowIndex, float& value)
{
    if (rowIndex < 0 || (size_t) rowIndex >= held.size() || !(held[(size_t) rowIndex] >= 0.0f))
        return false;
    value = held[(size_t) rowIndex];
    return true;
}

// A row admitted by the passes: active, and with its gate open when it has one.
bool isAdmitted (const ModMatrixRow* row, const ModulationSourceSnapshot& snapshot)
{
    // Null entries in a row list are allowed and skipped here, so the passes may dereference a row
    // once this has returned true.
    return row != nullptr && row->isActive() && ModulationEvaluator::isGateOpen (*row, snapshot);
}

// The alternate lane an Alternate Knob row picks for an entry; 0 when the row leaves the entry alone.
int alternateLaneFor (const ModMatrixRow& row, const IntervalEntry& entry, double value)
{
    // An entry whose mask has no bit above the first offers no lane but lane 1, so there is
    // nothing to pick.
    if (entry.alternatePlaybackMode != 0 || (unsigned) entry.alternateActiveMask < 2u)
        return 0;

    // Bit 0 is forced on, so lane 1 is there to fall back on and the list below cannot be empty.
    const int mask = std::min ((entry.alternateActiveMask < 0 ? 1 : entry.alternateActiveMask) | 1, 15);
    // For this destination the amount is not a depth but the highest lane the row may reach, from
    // 1 to 4.
    const int highestLane = std::min (row.amount < 2 ? 1 : row.amount, 4);
    std::array<int, 4> lanes{1, 0, 0, 0};
    int laneCount = 1;
    for (int lane = 2; lane <= highestLane; ++lane)
        if ((mask & (1 << (lane - 1))) != 0)
            lanes[(size_t) laneCount++] = lane;

    // An open gate takes the highest lane that is both enabled and within reach, whatever the
    // value.
    if (row.isGated())
        return lanes[(size_t) laneCount - 1];

    // Random splits 0 to 1 into equal shares by flooring, while other sources round to the nearest
    // place so that both ends are reached. With lanes 1, 3 and 4 and a value of 0.3, Random gives
    // floor (0.9) = 0, lane 1, and another source gives round (0.6) = 1, lane 3.
    const double e = clamp01 (value);
    const int last = laneCount - 1;
    const int index =
        row.sourceId == kSourceRandom ? (int) std::floor (laneCount * std::min (e, kBelowOne)) : roundToInt (last * e);
    return lanes[(size_t) std::clamp (index, 0, last)];
}

// Writes one row's effect into the entry. Where a field has a mode beside it, a mode of 0 is
// raised to 1 along with the write and a mode already set is kept.
void applyRowToEntry (IntervalEntry& entry, const ModMatrixRow& row, double value)
{
    switch (row.destinationId)
    {
    case kVelocity:
        entry.velocity = applyDepthAndTarget (row, value, entry.velocity, 0, 127);
        if (entry.velocityMode == 0)
            entry.velocityMode = 1;
        break;

    case kGateLength:
    case kGateLengthSecond:
    {
        // The row's range is in percent, 10 to 100, while the entry stores a fraction, so the
        // shared integer helper does not fit. An unset override starts from 1.0: with a target of
        // 0.4 and u = 0.5 it becomes 1.0 + 0.5 * (0.4 - 1.0) = 0.7.
        const auto depth = depthOf (row, value);
        const double target = targetInRange (row, depth.f, rowRangeWithin (row, 10, 100)) / 100.0;
        const double gate = entry.noteLengthOverride < 0.0f || std::isnan (entry.noteLengthOverride)
                                ? 1.0
                                : std::clamp ((double) entry.noteLengthOverride, 0.1, 1.0);
        entry.noteLengthOverride = (float) std::clamp (gate + depth.u * (target - gate), 0.1, 1.0);
        if (entry.gateMode == 0)
            entry.gateMode = 1;
        break;
    }

    case kRatchetCount:
        entry.ratchetCount = applyDepthAndTarget (row, value, entry.ratchetCount, 1, 8);
        if (entry.ratchetCountMode == 0)
            entry.ratchetCountMode = 1;
        // ratchetMode combines the count and timing modes, so it has to be recomputed after either
        // of them changes.
        entry.ratchetMode = std::max (entry.ratchetCountMode, entry.ratchetTimingMode);
        break;

    case kRatchetType:
        entry.ratchetTiming = applyDepthAndTarget (row, value, entry.ratchetTiming, 1, 5);
        if (entry.ratchetTimingMode == 0)
            entry.ratchetTimingMode = 1;
        entry.ratchetMode = std::max (entry.ratchetCountMode, entry.ratchetTimingMode);
        break;

    case kDuration:
    {
        // The move is made along the eight duration indices, not along the lengths, so each step
        // doubles or halves the note from index 1 upward. Index 0 writes the length 0.
        const int index = applyDepthAndTarget (row, value, durationIndexOf (entry.noteDurationOverride), 0, 7);
        entry.noteDurationOverride = kDurationLengths[(size_t) index];
        if (entry.durationMode == 0)
            entry.durationMode = 1;
        break;
    }

    case kAlternateKnob:
        if (const int lane = alternateLaneFor (row, entry, value); lane > 0)
        {
            entry.alternateIndex = lane;
            entry.alternateIndexMode = 1;
        }
        break;

    default:
        break;
    }
}

// Must agree with the cases of applyRowToEntry: a destination missing here is dropped before the
// walk, and one missing there is read but changes nothing.
bool isEntryDestination (int destinationId)
{
    return (destinationId >= kVelocity && destinationId <= kDuration) || destinationId == kAlternateKnob;
}

// One row of an entry pass with what it keeps while the pass walks the entries.
struct EntryPassRow
{
    // Points into the caller's rows, so those must outlive the pass.
    const ModMatrixRow* row = nullptr;
    // The place in the caller's full row list, not among the rows that passed the filter, because
    // held values are looked up by it.
    int index = 0;
    // Lives as long as the pass, which is what lets neighbouring entries share one random draw.
    ModulationEvaluator::RowRandomState state;
    std::vector<bool> listedSteps; // Alternate Knob: the entries the row acts on
};

// Finds the bank in force for an entry: its own first choice, then its older single field, then
// the global bank if valid, then the selected one. Negative entry fields mean "not set".
int stackBankOf (const IntervalEntry& entry, const SequenceSettings& settings)
{
    int bank = 0;
    if (entry.stackBanks[0] >= 0)
        bank = entry.stackBanks[0];
    else if (entry.stackBankA >= 0)
        bank = entry.stackBankA;
    else if (settings.globalStkBankIdx >= 0 && settings.globalStkBankIdx < kStackBankCount)
        bank = settings.globalStkBankIdx;
    else
        bank = std::clamp (settings.selectedStkBank, 0, kStackBankCount - 1);
    // The two entry fields are tested only for being non-negative, so the upper bound is applied
    // here, before the result is used as an index.
    return std::min (bank, kStackBankCount - 1);
}

// The direction bank whose range a Range row moves: the one the played note routes to, else the global one.
int rangeDirectionBank (const SequenceSettings& settings, const PatternRuntimeState& runtime)
{
    const int globalBank = std::clamp (settings.globalDirBankIdx, 0, SequenceSettings::kDirectionBankCount - 1);
    // With no note played yet there is no pitch class to route by.
    if (runtime.lastPlayedMidiNote < 0)
        return globalBank;

    const int pitchClass = runtime.lastPlayedMidiNote % 12;
    int assigned = -1;
    if (settings.midiTransposeActive)
    {
        assigned = settings.midiXposeDirBanks[(size_t) pitchClass];
    }
    else
    {
        // Degree 0 has a field of its own, so the array holds degrees 1 to 11 shifted down by one:
        // note 67 with fundamental 2 is pitch class 7, degree 5, element 4.
        const int degree = pitchClassOf (pitchClass - std::clamp (settings.fundamentalPC, 0, 11));
        assigned = degree == 0 ? settings.rootDirectionBank : settings.fixedKnobDirBanks[(size_t) degree - 1];
    }
    // A negative assignment means the note has no bank of its own.
    return assigned < 0 ? globalBank : std::min (assigned, SequenceSettings::kDirectionBankCount - 1);
}

// Octaves and semitones may hold extreme values, so the sum is made in 64 bits and then cut back
// to an int.
int rangeInSemitones (int octaves, int semitones)
{
    return (int) std::clamp<std::int64_t> ((std::int64_t) octaves * 12 + semitones, INT32_MIN, INT32_MAX);
}

void applyRangeRow (SequenceSettings& settings, const PatternRuntimeState& runtime, const ModMatrixRow& row,
                    double value)
{
    auto& bank = settings.directionBanks[(size_t) rangeDirectionBank (settings, runtime)];
    int current = rangeInSemitones (bank.rangeOctaves, bank.rangeSemitones);
    // A bank without a range of its own starts from the pattern's range. As both are written
    // below, a following Range row finds them equal, even when this one ends at 0.
    if (current <= 0)
        current = rangeInSemitones (settings.rangeOctaves, settings.rangeSemitones);
    current = std::clamp (current, 0, kMaxRangeSemitones);

    // For plain sources the square below turns an f of 0.5 into 0.25; cadence sources keep their
    // even steps.
    auto depth = depthOf (row, value);
    // Plain sources reach the wide ranges only near their top.
    if (!isCadenceSource (row.sourceId))
        depth.f *= depth.f;
    const int target = targetInRange (row, depth.f, rowRangeWithin (row, 0, kMaxRangeSemitones));
    const int range = moveToward (current, target, depth.u, 0, kMaxRangeSemitones);

    // The range is stored as whole octaves and a remainder, so 30 semitones become 2 and 6.
    bank.rangeOctaves = settings.rangeOctaves = range / 12;
    bank.rangeSemitones = settings.rangeSemitones = range % 12;
}

void applyOffsetRow (SequenceSettings& settings, const PatternRuntimeState& runtime, const ModMatrixRow& row,
                     double value, int stepCount, int scope)
{
    // The optimised destination moves the offset just as the ordinary one does and also switches
    // this flag on; nothing here switches it off.
    if (row.destinationId == kOffsetOptimised)
        settings.optimizeOffset = true;

    // The caller's step count wins, the runtime's pattern length stands in for it, and the result
    // is at least 1 so that the clamps below get a valid range.
    const int steps = std::max (stepCount > 0 ? stepCount : runtime.patternLength, 1);
    const auto depth = depthOf (row, value);
    int target = 1;
    // Pattern rows and gated rows aim inside the row's own range. For the others the source sweeps
    // all steps and the row's range is ignored: with 16 steps and f = 0.4 the target is round
    // (6.0) + 1 = 7.
    if (scope == ModulationEvaluator::kPatternScope || row.isGated())
        target = targetInRange (row, depth.f, rowRangeWithin (row, 1, steps));
    else
        target = std::clamp (roundToInt (depth.f * (steps - 1)) + 1, 1, steps);

    // Offsets count from 1. The root offset serves as the current value, and all the start offsets
    // are then set to the one result.
    const int offset = moveToward (std::clamp (settings.rootStartOffset, 1, steps), target, depth.u, 1, steps);
    settings.savedStartOffsets.fill (offset);
    settings.rootStartOffset = offset;
    settings.midiTransposeStartOffsets.fill (offset);
}

// The choice a plain source reaches: the amount sets how far out along the choices on its side the source may go.
int controllerChromaticOctShiftChoice (const ModMatrixRow& row, double v)
{
    if (row.amount == 0)
        return 0;

    std::vector<int> choices{0};
    for (const int choice : selectedChromaticOctShiftChoices (row))
        if (choice != 0 && (choice > 0) == (row.amount > 0))
            choices.push_back (choice);
    // The choices arrive in ascending order, which for negative ones is farthest first. Sorting by
    // distance puts 0 first and makes a larger index mean a larger shift on either side.
    std::stable_sort (choices.begin(), choices.end(), [] (int a, int b) { return std::abs (a) < std::abs (b); });

    const int last = (int) choices.size() - 1;
    // With choices 0, 7 and 12, an amount of 50 gives a reach of 1, so a full source value stops
    // at 7; an amount of 100 reaches 12.
    const int reach = std::clamp (roundToInt (last * clamp01 (magnitude (row.amount) / 100.0)), 0, last);
    if (reach < 1)
        return 0;
    return choices[(size_t) std::clamp (roundToInt (reach * v), 0, reach)];
}

void applyOctShiftRow (SequenceSettings& settings, const ModMatrixRow& row, double value, int scope)
{
    const double v = clamp01 (value);
    const bool hasChoices = row.eventChoiceCount >= 1;

    if (scope == ModulationEvaluator::kGlobalScope && row.isGated() && hasChoices)
    {
        // A chosen event value: the row's range holds the choice.
        const auto range = rowRangeWithin (row, -kMaxChromaticChoice, kMaxChromaticChoice);
        // This branch replaces any shift set earlier, unlike the one at the end, which adds to it.
        settings.midiOctaveShift = 0;
        settings.midiSemitoneShift = roundToInt (range.low + ((double) range.high - range.low) * v);
        return;
    }

    // Without choices the row moves whole octaves from -2 to 2 and leaves the semitone shift
    // alone.
    if (!hasChoices)
    {
        settings.midiOctaveShift = applyDepthAndTarget (row, value, settings.midiOctaveShift, -2, 2);
        return;
    }

    int choice = 0;
    if (row.sourceId == kSourceRandom)
    {
        // The list holds at least the choice 0, so the index is valid, and each choice gets an
        // equal share: with three choices, 0.7 gives floor (2.1) = 2, the last.
        const auto choices = selectedChromaticOctShiftChoices (row);
        const int index = (int) std::floor ((double) choices.size() * std::min (v, kBelowOne));
        choice = choices[(size_t) std::clamp (index, 0, (int) choices.size() - 1)];
    }
    else
    {
        choice = controllerChromaticOctShiftChoice (row, v);
    }
    // The earlier octave shift is folded into semitones: choice 7 on top of 2 semitones and 1
    // octave gives 7 + 2 + 12 = 21. The octave field is then cleared, or those 12 would count
    // twice.
    settings.midiSemitoneShift =
        clampInt ((std::int64_t) choice + settings.midiSemitoneShift + 12 * (std::int64_t) settings.midiOctaveShift,
                  -kMaxSemitoneShift, kMaxSemitoneShift);
    settings.midiOctaveShift = 0;
}

void applyRootNoteRow (PatternRuntimeState& runtime, const ModMatrixRow& row, double value)
{
    // Starts from the last played note, or from the transpose root while no note has been played
    // (a negative number).
    const int current = runtime.lastPlayedMidiNote >= 0 ? std::min (runtime.lastPlayedMidiNote.get(), 127)
                                                        : std::clamp (runtime.midiTransposeRoot.get(), 0, 127);
    const int note = std::clamp (applyDepthAndTarget (row, value, current, 21, 108), 0, 127);
    // Range rows later in the same list see this note, since rangeDirectionBank picks their bank
    // from it. Moving this row before or after them can therefore change the result.
    runtime.lastPlayedMidiNote = note;
    runtime.midiTransposeRoot = note;
}

// A pattern's last note read through a detail: a gate (1 or 0) for any note, one note or one pitch class, else the
// note value itself.
float patternNoteSourceValue (const ModulationSourceSnapshot& snapshot, int sourceId, int detail)
{
    // Checks the block against the snapshot before it is used as an index; a pattern past the end
    // reads as silent.
    if (!ModMatrixRow::isPatternNoteSource (sourceId) || sourceId - 10000 >= ModulationSourceSnapshot::kPatternCount)
        return 0.0f;
    const auto v = (float) clamp01 (snapshot.patternNote[(size_t) (sourceId - 10000)]);
    // The snapshot holds the note as a fraction of 127, so 60 / 127 is turned back into 60. A
    // value of 0 stands for no note.
    const int note = std::clamp (roundToInt (v * 127.0), 0, 127);
    const bool sounding = v > 0.0f;
    if (detail == 1)
        return sounding ? 1.0f : 0.0f;
    // Detail 1060 is 1 while note 60 sounds; detail 2000 below is 1 for any note whose remainder
    // by 12 is 0.
    if (detail >= 1000 && detail <= 1127)
        return sounding && note == detail - 1000 ? 1.0f : 0.0f;
    if (detail >= 2000 && detail <= 2011)
        return sounding && note % 12 == detail - 2000 ? 1.0f : 0.0f;
    return v;
}

// Shared by the layer and pattern bank choices: each matching row moves the choice left by the row
// before it, within 0 to count - 1.
int resolveChoice (const ModulationEvaluator& evaluator, ModulationEvaluator::RowList rows,
                   const ModulationSourceSnapshot& snapshot, int destinationId, int start, int count,
                   ModulationEvaluator::HeldValues held)
{
    // With one option or none there is nothing to choose, and no random number is drawn.
    if (count <= 1)
        return 0;
    int choice = std::clamp (start, 0, count - 1);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto* row = rows[i];
        if (!isAdmitted (row, snapshot) || row->destinationId != destinationId)
            continue;
        ModulationEvaluator::RowRandomState state;
        const float value = evaluator.getEntrySourceValue01 (snapshot, *row, (int) i, 0, 1, state, held);
        choice = applyDepthAndTarget (*row, value, choice, 0, count - 1);
    }
    return choice;
}
} // namespace

//======================================================================================================================

float ModulationEvaluator::getSourceValue01 (const ModulationSourceSnapshot& snapshot, int sourceId,
                                             int sourceDetailId) const
{
    auto read = [] (float value) { return (float) clamp01 (value); };

    switch (sourceId)
    {
    case kSourceMidiCc:
        // Controller details count from 1, the array from 0. Details outside the array read as 0.
        return sourceDetailId >= 1 && sourceDetailId <= ModulationSourceSnapshot::kControllerCount
                   ? read (snapshot.cc[(size_t) sourceDetailId - 1])
                   : 0.0f;
    case kSourceRandom:
        // Each call draws a new number; holding a draw over several steps is the work of
        // getEntrySourceValue01.
        return random->nextFloat();
    case kSourceAftertouch:
        return read (snapshot.aftertouch);
    case kSourceVelocity:
        return read (snapshot.velocity);
    case kSourceSustain:
        return read (snapshot.sustain);
    case kSourceExpression:
        return read (snapshot.expression);
    case kSourceModWheel:
        return read (snapshot.modWheel);
    case kSourcePitchBend:
        return read (snapshot.pitchBend);
    default:
        break;
    }

    if (ModMatrixRow::isPatternNoteSource (sourceId))
        return patternNoteSourceValue (snapshot, sourceId, sourceDetailId);

    if (ModMatrixRow::isPatternLaneSource (sourceId))
    {
        // A lane code is 20000 + 100 * block + lane, so 20305 is lane 5 of block 3.
        const int block = (sourceId - 20000) / 100;
        const int lane = (sourceId - 20000) % 100;
        if (block >= ModulationSourceSnapshot::kPatternCount)
            return 0.0f;
        return read (snapshot.patternLane[(size_t) block][(size_t) lane]);
    }

    return 0.0f;
}

float ModulationEvaluator::getEntrySourceValue01 (const ModulationSourceSnapshot& snapshot, const ModMatrixRow& row,
                                                  int rowIndex, int position, int stepCount, RowRandomState& state,
                                                  HeldValues held) const
{
    // Plain sources leave before the held values are looked at, so holding affects cadence sources
    // alone.
    if (!isCadenceSource (row.sourceId))
        return getSourceValue01 (snapshot, row.sourceId, row.sourceDetailId);

    if (float value = 0.0f; heldValueFor (held, rowIndex, value))
        return (float) clamp01 (value);

    const auto counter = cadenceCounter (row, position, stepCount);

    if (row.sourceId == kSourceRandom)
    {
        // Draws again when the count has moved on. In Step Qty mode with a quantity of 4, entries
        // 0 to 3 share one number and entry 4 gets the next, provided the caller passes the same
        // state for all of them.
        if (!state.hasValue || state.heldCounter != (int) counter)
        {
            state.heldValue = random->nextFloat();
            state.heldCounter = (int) counter;
            state.hasValue = true;
        }
        return state.heldValue;
    }

    int span = 0;
    double stepSize = 1.0;
    bool negative = false;
    if (row.destinationId == kAlternateKnob)
    {
        // One step here is one lane, and the amount sets how many lanes there are: an amount of 3
        // gives a span of 2, so Round Robin returns 0, 0.5, 1 and then 0 again.
        const int lanes = std::min (row.amount < 2 ? 1 : row.amount, 4);
        if (lanes == 1)
            return 0.0f;
        span = lanes - 1;
    }
    else
    {
        const auto [low, high] = getModMatrixRangeSpecForDestination (row.destinationId);
        const auto range = rowRangeWithin (row, low, high);
        span = range.high - range.low;
        if (span == 0)
            return 0.0f;
        // Scaling by span + 1 matches the ramp's modulus: an amount of 25 over a span of 127 steps
        // by 32, so Round Robin runs 0, 32, 64, 96 and is back at 0 on the fourth count. For other
        // destinations the amount is the step itself.
        stepSize = isPercentageScaledDestination (row.destinationId) ? magnitude (row.amount) * 0.01 * (span + 1.0)
                                                                     : magnitude (row.amount);
        // A zero step would leave the source standing still, so the row reads as 0.
        if (!(stepSize > 0.0))
            return 0.0f;
        negative = row.amount < 0;
    }

    // A negative amount makes Round Robin run downward and Pendulum start from the top; the step
    // given to Pendulum stays positive because its direction carries the sign.
    const double value = row.sourceId == kSourceRoundRobin
                             ? roundRobinValue (counter, negative ? -stepSize : stepSize, span)
                             : pendulumValue (counter, stepSize, span, negative);
    return (float) clamp01 (value);
}

// For passes without a walk over entries: the position is 0 and the random state lasts for this
// one call, so a cadence source advances here only through its held value.
float ModulationEvaluator::rowValue (const ModulationSourceSnapshot& snapshot, const ModMatrixRow& row, int rowIndex,
                                     int stepCount, HeldValues held) const
{
    RowRandomState state;
    return getEntrySourceValue01 (snapshot, row, rowIndex, 0, stepCount, state, held);
}

bool ModulationEvaluator::isGateOpen (const ModMatrixRow& row, const ModulationSourceSnapshot& snapshot)
{
    // A row without a gate counts as open. A gated row is open while the note, or the pitch class,
    // that its detail names is sounding.
    return !row.isGated() || patternNoteSourceValue (snapshot, row.sourceId, row.sourceDetailId) > 0.0f;
}

void ModulationEvaluator::applyRowsToEntries (std::vector<IntervalEntry>& entries, RowList rows,
                                              const ModulationSourceSnapshot& snapshot, HeldValues held) const
{
    if (entries.empty() || rows.empty())
        return;

    // Gates and destinations do not change during the pass, so the rows are filtered once here
    // instead of at every entry.
    std::vector<EntryPassRow> passRows;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto* row = rows[i];
        if (!isAdmitted (row, snapshot) || !isEntryDestination (row->destinationId))
            continue;
        EntryPassRow passRow{row, (int) i, {}, {}};
        if (row->destinationId == kAlternateKnob)
        {
            // The event choices of an Alternate Knob row are step numbers counted from 1. Steps
            // outside the pattern are ignored, duplicates do no harm, and a row with no valid step
            // acts on no entry.
            passRow.listedSteps.assign (entries.size(), false);
            const int count = std::clamp (row->eventChoiceCount, 0, ModMatrixRow::kMaxEventChoices);
            for (int c = 0; c < count; ++c)
                if (const int step = row->eventChoices[(size_t) c]; step >= 1 && (size_t) step <= entries.size())
                    passRow.listedSteps[(size_t) step - 1] = true;
        }
        passRows.push_back (std::move (passRow));
    }

    const int stepCount = (int) std::min<size_t> (entries.size(), (size_t) INT32_MAX);
    // Entries form the outer loop, so each entry gets all its rows in list order. Swapping the
    // loops would change which row receives which random draw.
    for (int b = 0; b < stepCount; ++b)
    {
        auto& entry = entries[(size_t) b];
        for (auto& passRow : passRows)
        {
            // Skipped before the source is read, so an unlisted entry uses up no random number.
            if (passRow.row->destinationId == kAlternateKnob && !passRow.listedSteps[(size_t) b])
                continue;
            const float value =
                getEntrySourceValue01 (snapshot, *passRow.row, passRow.index, b, stepCount, passRow.state, held);
            applyRowToEntry (entry, *passRow.row, value);
        }
    }
}

void ModulationEvaluator::applyPatternStackRows (std::vector<IntervalEntry>& entries, const SequenceSettings& settings,
                                                 RowList rows, const ModulationSourceSnapshot& snapshot,
                                                 HeldValues held) const
{
    if (entries.empty() || rows.empty())
        return;

    std::vector<EntryPassRow> passRows;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto* row = rows[i];
        if (isAdmitted (row, snapshot) &&
            (row->destinationId == kStackBankChoice || row->destinationId == kStackArpAmount ||
             row->destinationId == kStackNoteGate))
            passRows.push_back ({row, (int) i, {}, {}});
    }
    if (passRows.empty())
        return;

    const int stepCount = (int) std::min<size_t> (entries.size(), (size_t) INT32_MAX);
    // Moves `value` by every row aimed at the destination; whether any row was.
    auto pass = [&] (int destinationId, int b, int& value, int low, int high)
    {
        // Callers store the moved value only when a row acted; otherwise the entry would gain an
        // override equal to its default.
        bool acted = false;
        for (auto& passRow : passRows)
        {
            if (passRow.row->destinationId != destinationId)
                continue;
            const float rowValue =
                getEntrySourceValue01 (snapshot, *passRow.row, passRow.index, b, stepCount, passRow.state, held);
            value = applyDepthAndTarget (*passRow.row, rowValue, value, low, high);
            acted = true;
        }
        return acted;
    };

    for (int b = 0; b < stepCount; ++b)
    {
        auto& entry = entries[(size_t) b];

        // The bank is settled before the arp and note gate because their defaults come from the
        // chosen bank.
        int bank = stackBankOf (entry, settings);
        if (pass (kStackBankChoice, b, bank, 0, kStackBankCount - 1))
        {
            // The entry needs a count of at least 1 for the bank written into its first place; a
            // higher count is kept.
            entry.stackBankCount = std::max (entry.stackBankCount, 1);
            entry.stackBanks[0] = entry.stackBankA = bank;
            entry.stackBankModes[0] = entry.stackBankMode = 1;
        }

        // Looked up again, since the pass above may have moved the entry to another bank.
        const auto& stack = settings.stackBanks[(size_t) stackBankOf (entry, settings)];
        int arp = entry.arpOverrideMs == IntervalEntry::kArpOverrideNone ? stack.arpMs : entry.arpOverrideMs;
        arp = std::clamp (arp, -500, 500);
        if (pass (kStackArpAmount, b, arp, -500, 500))
            entry.arpOverrideMs = arp;

        const int notes = (int) std::min<size_t> (stack.entries.size(), (size_t) kMaxStackNotes);
        // The entry's own override wins, capped at the notes the stack has. Otherwise the stack's
        // count is used, and one out of range means all notes: for 5 notes a count of 9 gives 5
        // and a count of 2 gives 2.
        int gate = entry.stackNoteGateOverride >= 0                   ? std::min (entry.stackNoteGateOverride, notes)
                   : (stack.gateCount < 0 || stack.gateCount > notes) ? notes
                                                                      : stack.gateCount;
        if (pass (kStackNoteGate, b, gate, 0, notes))
            entry.stackNoteGateOverride = gate;
    }
}

void ModulationEvaluator::applyRowsToSettings (SequenceSettings& settings, PatternRuntimeState& runtime, RowList rows,
                                               const ModulationSourceSnapshot& snapshot, int blockIndex, int stepCount,
                                               int scope, HeldValues held) const
{
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto* row = rows[i];
        if (!isAdmitted (row, snapshot))
            continue;

        const int destination = row->destinationId;
        // A row aimed at this block's own MIDI In sets its root note, except when its source is a
        // pattern's notes. The sum is made in 64 bits so that a large block index cannot overflow,
        // and a negative index matches no row.
        const bool rootNote = blockIndex >= 0 && destination == (std::int64_t) kPatternMidiInBase + blockIndex &&
                              !ModMatrixRow::isPatternNoteSource (row->sourceId);
        // Rows that do not belong here leave before their source is read, so they draw no random
        // number.
        if (destination != kDirectionBankChoice && destination != kRange && destination != kOffset &&
            destination != kOffsetOptimised && destination != kOctShift && !rootNote)
            continue;

        const float value = rowValue (snapshot, *row, (int) i, stepCount, held);
        switch (destination)
        {
        case kDirectionBankChoice:
            settings.globalDirBankIdx = settings.selectedDirBank = applyDepthAndTarget (
                *row, value, settings.globalDirBankIdx, 0, SequenceSettings::kDirectionBankCount - 1);
            break;
        case kRange:
            applyRangeRow (settings, runtime, *row, value);
            break;
        case kOffset:
        case kOffsetOptimised:
            applyOffsetRow (settings, runtime, *row, value, stepCount, scope);
            break;
        case kOctShift:
            applyOctShiftRow (settings, *row, value, scope);
            break;
        // Reached by root note rows alone, thanks to the filter above. A new destination must be
        // added to that filter and given its own case, or it would set the root note.
        default:
            applyRootNoteRow (runtime, *row, value);
            break;
        }
    }
}

int ModulationEvaluator::resolveLayerChoice (RowList rows, const ModulationSourceSnapshot& snapshot,
                                             int layerCount) const
{
    // Starts from layer 0 on every call and passes no held values, so a cadence row is read at
    // position 0.
    return resolveChoice (*this, rows, snapshot, kLayerChoice, 0, layerCount, {});
}

int ModulationEvaluator::resolvePatternBankChoice (RowList rows, const ModulationSourceSnapshot& snapshot,
                                                   int currentBank, int bankCount, HeldValues held) const
{
    return resolveChoice (*this, rows, snapshot, kPatternBank, currentBank, bankCount, held);
}

bool ModulationEvaluator::isStepResetHigh (const ModMatrixRow& row, const ModulationSourceSnapshot& snapshot) const
{
    if (!row.isActive() || row.destinationId != kStepReset || !isGateOpen (row, snapshot))
        return false;
    // Index -1 and the empty list mean no held value is used; a caller that has one can go to
    // isStepResetHighForValue directly, which does not check the gate.
    return isStepResetHighForValue (row, rowValue (snapshot, row, -1, 1, {}));
}

bool ModulationEvaluator::isStepResetHighForValue (const ModMatrixRow& row, float value)
{
    if (!row.isActive() || row.destinationId != kStepReset)
        return false;
    const auto depth = depthOf (row, value);
    // The range acts as an on/off pair. From 0 to 1 gives low 0 and high 1, so f * u must reach
    // 0.5. With both ends positive f drops out and u decides; with neither positive the result is
    // false.
    const double low = row.rangeMin > 0 && row.rangeMax > 0 ? 1.0 : 0.0;
    const double high = row.rangeMin > 0 || row.rangeMax > 0 ? 1.0 : 0.0;
    return (low + (high - low) * depth.f) * depth.u >= 0.5;
}

//======================================================================================================================

const ModMatrixRow& inactiveMatrixRow()
{
    // One shared row, built at the first call and kept until the program ends, so callers may
    // store its address in a row list.
    static const ModMatrixRow row = []
    {
        ModMatrixRow disabled;
        disabled.enabled = false;
        return disabled;
    }();
    return row;
}

std::vector<const ModMatrixRow*> matrixRowList (std::span<const ModMatrixRow> rows)
{
    // The pointers refer to the caller's rows and are valid as long as those stay in place.
    // Inactive rows are listed too, so a place in the list equals the row's index.
    std::vector<const ModMatrixRow*> list;
    list.reserve (rows.size());
    for (const auto& row : rows)
        list.push_back (&row);
    return list;
}

std::vector<int> selectedChromaticOctShiftChoices (const ModMatrixRow& row)
{
    std::vector<int> choices{0};
    const int count = std::clamp (row.eventChoiceCount, 0, ModMatrixRow::kMaxEventChoices);
    // Widened to 64 bits because the absolute value of the smallest int does not fit in an int.
    // Choices beyond 24 semitones are dropped, not clamped.
    for (int c = 0; c < count; ++c)
        if (const int choice = row.eventChoices[(size_t) c]; std::abs ((std::int64_t) choice) <= kMaxChromaticChoice)
            choices.push_back (choice);
    // unique removes only neighbouring duplicates, hence the sort before it. Stored choices 7, -5,
    // 7 and 30 come out as -5, 0, 7.
    std::sort (choices.begin(), choices.end());
    choices.erase (std::unique (choices.begin(), choices.end()), choices.end());
    return choices;
}
