/*
 * Turns the display notes of a built pattern into playback steps that carry their StepFX values,
 * clock and stack. The main path collects the notes that count as steps, repeats that list until
 * user rows and varying choices have room to play out, then walks it in order. For a step it finds
 * the row, picks an alternate lane, settles the column modes, fills the step and hands it to the
 * clock and stack resolvers. StepFxWalk carries state between steps: Sticky values restart at a
 * pass start, whereas row visit counts run through the whole build. A separate routine builds a
 * lone step straight from the template entry.
 */
#include "model/StepFxAssignment.h"

#include "model/DirectionReadWalk.h"
#include "model/PositiveModulo.h"
#include "model/RunningStickyValues.h"
#include "model/SequenceRouting.h"
#include "model/StepClockResolution.h"
#include "model/StepStackResolution.h"

#include <algorithm>
#include <numeric>
#include <span>

namespace
{
constexpr int kFollowPattern = 1;
constexpr int kUserDefined = 2;
// Limits how far repetition may grow the step list; a pass that is already longer is kept whole.
constexpr int kMaxRepeatedSteps = 4096;
constexpr int kRandomVariationFactor = 16;
constexpr int kRoundRobinVariationFactor = 2;
constexpr int kRowSlotCount = 4;
constexpr int kDirectionReadRandom = 3;
constexpr int kSoft = 1;
constexpr int kSticky = 2;
constexpr int kRandomAlternates = 1;
constexpr int kRoundRobinAlternates = 2;

// Rows visited when each user row moves on by its own step direction; a row already visited ends the walk.
std::vector<int> userRowsByStepDirection (const std::vector<IntervalEntry>& rows, int rowCount, juce::Random& random)
{
    std::vector<int> order;
    std::vector<bool> visited ((std::size_t) rowCount, false);
    int row = 0;
    // Needs rowCount of at least 1, since row 0 is read at once. The loop marks a new row on each
    // turn, so it ends after at most rowCount turns.
    while (!visited[(std::size_t) row])
    {
        visited[(std::size_t) row] = true;
        order.push_back (row);

        // Rows past the stored list simply move on by one.
        const int direction =
            (std::size_t) row < rows.size() ? std::clamp (rows[(std::size_t) row].stepDirection, -12, 12) : 1;
        int next = 0;
        if (direction == 0)
        {
            if (rowCount < 2)
                break;
            // A draw that hits the current row is replaced by an offset of 1 to rowCount - 1, so
            // the walk does move. In row 3 of 4, a second draw of 1 gives (3 + 1 + 1) % 4 = 1.
            next = random.nextInt (rowCount);
            if (next == row)
                next = (row + random.nextInt (rowCount - 1) + 1) % rowCount;
        }
        else
        {
            // Directions wrap at both ends: row 1 of 5 with direction -3 gives -2, which becomes
            // row 3.
            next = (int) positiveModulo ((std::int64_t) row + direction, rowCount);
        }
        // A direction that is a multiple of rowCount lands on the same row and ends the walk.
        if (next == row)
            break;
        row = next;
    }
    return order;
}

// When used is false, rows stays empty and the user rows are read in plain order from the step
// index.
struct UserRowOrder
{
    std::vector<int> rows;
    bool used = false;
};

UserRowOrder userRowOrderOf (const StepBuildInputs& in, const PlaybackSequence& sequence, int rowCount,
                             juce::Random& random)
{
    UserRowOrder order;
    // Per-step directions win over the shared direction read when both are switched on.
    if (in.perStepDirection)
    {
        order.rows = userRowsByStepDirection (in.stepFxEntries, rowCount, random);
        order.used = true;
    }
    else if (in.userDefinedUsesDirection)
    {
        const std::span<const int> steps (sequence.directionSteps.data(), (std::size_t) sequence.directionStepCount);
        order.rows = sequence.directionRead == kDirectionReadRandom
                         ? walkRandomDirectionRead (rowCount, steps, random)
                         : walkDirectionRead (rowCount, steps, sequence.directionRead);
        order.used = true;
    }
    // The order length later serves as a divisor and as an argument of lcm, so an empty walk falls
    // back to row 0.
    if (order.used && order.rows.empty())
        order.rows = {0};
    return order;
}

// Only ever lengthens: three items with count 7 become a b c a b c a, and a count not above the
// size returns the list as it is. The list must not be empty when the count is above 0.
std::vector<int> repeatCyclically (const std::vector<int>& list, std::size_t count)
{
    if (count <= list.size())
        return list;
    std::vector<int> repeated;
    repeated.reserve (count);
    for (std::size_t i = 0; i < count; ++i)
        repeated.push_back (list[i % list.size()]);
    return repeated;
}

// Counts the slots that name a bank directly, letting the single fields stand in for slots 0 and
// 1. The caller treats a clock relation as a source of variation only from two such slots on.
int validClockSlotCount (const IntervalEntry& row)
{
    const int slotCount = std::clamp (row.clockBankCount, 1, kRowSlotCount);
    int valid = (row.clockBanks[0] >= 0 || row.clockBankOverride >= 0) ? 1 : 0;
    if (slotCount >= 2 && (row.clockBanks[1] >= 0 || row.clockBankB >= 0))
        ++valid;
    for (int d = 2; d < slotCount; ++d)
        if (row.clockBanks[(std::size_t) d] >= 0)
            ++valid;
    return valid;
}

// Lane 1 counts even if its bit is clear, so mask 0b1010 gives 3 lanes.
int alternateLaneCount (const IntervalEntry& row)
{
    int lanes = 1;
    for (int bit = 1; bit < 4; ++bit)
        if ((row.alternateActiveMask & (1 << bit)) != 0)
            ++lanes;
    return lanes;
}

// How many times the step list is repeated so that random and round-robin choices can vary between passes.
int variationFactorOf (const std::vector<IntervalEntry>& rows, int rowCount)
{
    bool randomChoice = false;
    bool clockRoundRobin = false;
    int roundRobinLanes = 1;
    for (int r = 0; r < rowCount; ++r)
    {
        const auto& row = rows[(std::size_t) r];
        const bool severalClockSlots = validClockSlotCount (row) >= 2;
        const int lanes = alternateLaneCount (row);
        randomChoice |= (severalClockSlots && row.clockRelation == 1) ||
                        (lanes >= 2 && row.alternatePlaybackMode == kRandomAlternates);
        clockRoundRobin |= severalClockSlots && row.clockRelation == 0;
        if (lanes >= 2 && row.alternatePlaybackMode == kRoundRobinAlternates)
            roundRobinLanes = std::max (roundRobinLanes, lanes);
    }
    // One random choice in any row decides the factor for the whole list, ahead of round robin.
    // With nothing that varies the result is 1 and the list keeps its length.
    if (randomChoice)
        return kRandomVariationFactor;
    if (clockRoundRobin)
        return kRoundRobinVariationFactor;
    return roundRobinLanes;
}

// A mask of 2 or more has a bit set above lane 1. rowCount must not exceed the size of rows, which
// the caller ensures by clamping it.
bool anyRowHasAlternates (const std::vector<IntervalEntry>& rows, int rowCount)
{
    return std::any_of (rows.begin(), rows.begin() + rowCount,
                        [] (const IntervalEntry& row) { return row.alternateActiveMask >= 2; });
}

// The modes of one step's StepFX columns, 0 none, 1 Soft, 2 Sticky.
struct ColumnModes
{
    int velocity = 0;
    int gate = 0;
    int duration = 0;
    int rest = 0;
    int ratchetCount = 0;
    int ratchetTiming = 0;
};

// Settles which columns of an entry play their own value. Stored modes are clamped first, and only
// Follow Pattern goes on to fill modes left at 0, first from the combined ratchet mode and then
// from the values themselves.
ColumnModes columnModesOf (const IntervalEntry& e, bool followPattern, bool implicitModesAllowed)
{
    ColumnModes modes;
    modes.velocity = std::clamp (e.velocityMode, 0, 2);
    modes.gate = std::clamp (e.gateMode, 0, 2);
    modes.duration = std::clamp (e.durationMode, 0, 2);
    modes.rest = std::clamp (e.restMode, 0, 2);
    modes.ratchetCount = std::clamp (e.ratchetCountMode, 0, 2);
    modes.ratchetTiming = std::clamp (e.ratchetTimingMode, 0, 2);
    if (!followPattern)
        return modes;

    // Older rows hold one combined ratchet mode.
    if (modes.ratchetCount == 0 && modes.ratchetTiming == 0 && e.ratchetMode != 0)
        modes.ratchetCount = modes.ratchetTiming = std::clamp (e.ratchetMode, 0, 2);

    // Rows written before the modes existed: a value that differs from the neutral one counts as Soft.
    if (implicitModesAllowed)
    {
        // Leaves a mode that is already set alone, so a Sticky column stays Sticky. A velocity of
        // 80 with mode 0 becomes Soft, while 100 with mode 0 keeps taking the running value.
        const auto softWhen = [] (int& mode, bool authored)
        {
            if (mode == 0 && authored)
                mode = kSoft;
        };
        softWhen (modes.velocity, e.velocity != 100);
        softWhen (modes.gate, e.noteLengthOverride > 0.0f);
        softWhen (modes.duration, e.noteDurationOverride > 0.0f);
        softWhen (modes.rest, e.stepRest != 0);
        softWhen (modes.ratchetCount, e.ratchetCount != 1);
        // Timing and both delays share one mode, so a delay alone is enough to make the column
        // Soft.
        softWhen (modes.ratchetTiming, e.ratchetTiming != 1 || e.ratchetDelayMs > 0 || e.ratchetDelaySyncValue > 0);
    }
    return modes;
}

struct AlternateChoice
{
    int lane = 1;
    int playbackMode = 0;
    int mask = 1;
};

// Everything one build keeps while it walks its steps.
struct StepFxWalk
{
    // Keeps a reference to the inputs, which must outlive the walk.
    explicit StepFxWalk (const StepBuildInputs& inputs) : in (inputs) {}

    const StepBuildInputs& in;
    int rowCount = 0;
    bool followPattern = false;
    bool implicitModesAllowed = false;
    std::vector<int> crossings; // per StepFX row, for the whole build
    RunningStickyValues sticky;
    // True while steps without a velocity of their own take the incoming one; set at a pass start
    // and cleared by a Sticky velocity.
    bool velocityFlag = false;
};

// Picks the lane a step reads and, for a Sticky index, makes that lane the running one. The
// settings come from the main row, not from the lane that is chosen.
AlternateChoice chooseAlternateLane (StepFxWalk& walk, const IntervalEntry& rowEntry, int row)
{
    AlternateChoice choice;
    // Lane 1 is forced on, which gives the downward search below a place to stop and keeps
    // laneCount at 1 or more.
    choice.mask = rowEntry.alternateActiveMask | 1;
    choice.playbackMode = std::clamp (rowEntry.alternatePlaybackMode, 0, 2);

    int authored =
        std::clamp (rowEntry.alternateIndexMode == 0 ? walk.sticky.alternateIndex : rowEntry.alternateIndex, 1, 4);
    // An inactive lane falls to the next lower active one: lane 4 under mask 0b0101 becomes lane
    // 3.
    while (authored > 1 && (choice.mask & (1 << (authored - 1))) == 0)
        --authored;

    // Packs the active lanes together so that a choice can be a plain index. Mask 0b1011 gives 1,
    // 2, 4, and an authored lane 4 then has place 2.
    std::array<int, 4> lanes{1, 0, 0, 0};
    int laneCount = 1;
    int authoredPlace = 0;
    for (int lane = 2; lane <= 4; ++lane)
    {
        if ((choice.mask & (1 << (lane - 1))) == 0)
            continue;
        if (lane == authored)
            authoredPlace = laneCount;
        lanes[(std::size_t) laneCount++] = lane;
    }

    choice.lane = authored;
    if (choice.playbackMode != 0)
    {
        const auto counter = (std::size_t) std::clamp (row, 0, std::max (1, walk.rowCount) - 1);
        // Counts the visits to this row and is not reset at a pass start, so the repeated passes
        // can reach different lanes. Steps whose source has no row number (-1) share counter 0.
        const int crossing = walk.crossings[counter]++;
        if (choice.playbackMode == kRandomAlternates)
            choice.lane = lanes[(std::size_t) randomAlternateLaneIndex (walk.in.runtimeState.lastPlayedMidiNote, row,
                                                                        crossing, laneCount)];
        else
            choice.lane = lanes[(std::size_t) ((authoredPlace + crossing) % laneCount)];
    }

    if (rowEntry.alternateIndexMode == kSticky)
    {
        // Stores the lane that was played, not the authored one, so a later step with index mode 0
        // starts from it.
        walk.sticky.alternateIndex = choice.lane;
        walk.sticky.alternatePlaybackMode = choice.playbackMode;
        walk.sticky.alternateActiveMask = choice.mask;
    }
    return choice;
}

// Falls back to the main row for lane 1, for a source without a row number, and for a lane that is
// null or too short. The result refers into the caller's data and is not a copy.
const IntervalEntry& laneEntryOf (const StepBuildInputs& in, const IntervalEntry& rowEntry, int row, int lane)
{
    if (lane < 2 || row < 0)
        return rowEntry;
    const auto* laneRows = in.alternateLanes[(std::size_t) (lane - 2)];
    if (laneRows == nullptr || (std::size_t) row >= laneRows->size())
        return rowEntry;
    return (*laneRows)[(std::size_t) row];
}

// Brings the stack arrays and the single stack fields of an entry into one set of slots. It has to
// run before setResolvedFields, which reads the slot count, banks and modes from the step.
void setAuthoredStackSlots (const IntervalEntry& e, PlaybackStep& step)
{
    int slotCount = std::clamp (e.stackBankCount, 1, kRowSlotCount);
    if (slotCount == 1 && e.stackBankB >= 0)
        slotCount = 2;
    step.stackSlotCount = slotCount;

    step.stackSlotBanks = e.stackBanks;
    if (e.stackBanks[0] < 0 && e.stackBankA >= 0)
        step.stackSlotBanks[0] = e.stackBankA;
    if (e.stackBanks[1] < 0 && e.stackBankB >= 0)
        step.stackSlotBanks[1] = e.stackBankB;

    for (std::size_t d = 0; d < (std::size_t) kRowSlotCount; ++d)
    {
        int mode = e.stackBankModes[d];
        if (d == 0 && mode == 0)
            mode = e.stackBankMode;
        // A slot without a bank gets mode 0, and a slot with one gets at least Soft, even if its
        // stored mode is 0.
        step.stackSlotModes[d] = step.stackSlotBanks[d] < 0 ? 0 : std::clamp (mode, 1, 2);

        float probability = e.probStackBanks[d];
        if (d < 2)
        {
            const float older = d == 0 ? e.probStackA : e.probStackB;
            // A probability of practically 1 in the array counts as not set, so a lower single
            // value replaces it.
            if (probability >= 0.999f && older < 0.999f)
                probability = older;
        }
        step.stackSlotProbs[d] = std::clamp (probability, 0.0f, 1.0f);
    }
    step.stackSlotRelation = e.stackRelation;
}

// Records the entry's own values, modes and probabilities beside the resolved ones, without
// applying Sticky. The traversal's rest and skip are stored separately because step.rest and
// step.skip may later also take in the entry's rest.
void setAuthoredFields (const IntervalEntry& e, const ColumnModes& modes, const PianoNoteEntry& display,
                        PlaybackStep& step)
{
    step.hasStepFx = true;
    step.traversalRest = display.rest;
    step.traversalSkip = display.skip;
    step.authoredVelocity = std::clamp (e.velocity, 0, 127);
    step.velocityMode = modes.velocity;
    step.probVelocity = std::clamp (e.probVelocity, 0.0f, 1.0f);
    step.authoredGate = e.noteLengthOverride;
    step.gateMode = modes.gate;
    step.probGate = std::clamp (e.probGate, 0.0f, 1.0f);
    step.authoredRest = std::clamp (e.stepRest, 0, 2);
    step.restMode = modes.rest;
    step.probRest = std::clamp (e.probRest, 0.0f, 1.0f);
    step.authoredRatchetCount = std::clamp (e.ratchetCount, 1, 8);
    step.authoredRatchetTiming = std::clamp (e.ratchetTiming, 1, 5);
    step.authoredRatchetDelayMs = e.ratchetDelayMs;
    step.authoredRatchetDelaySyncValue = e.ratchetDelaySyncValue;
    step.ratchetCountMode = modes.ratchetCount;
    step.ratchetTimingMode = modes.ratchetTiming;
    step.probRatchet = std::clamp (e.probRatchet, 0.0f, 1.0f);
    setAuthoredStackSlots (e, step);
}

// Soft and Sticky at build time: a step with an own value plays it (Sticky also hands it on to later steps of the
// pass); a step without one plays the running value.
void setResolvedFields (StepFxWalk& walk, const IntervalEntry& e, const ColumnModes& modes, bool passStart,
                        PlaybackStep& step)
{
    auto& sticky = walk.sticky;

    int velocity = sticky.velocity;
    // A Soft velocity turns the incoming velocity off for this step only; a Sticky one turns it
    // off for the rest of the pass.
    step.useInputVelocity = walk.velocityFlag;
    if (modes.velocity != 0)
    {
        velocity = e.velocity;
        step.useInputVelocity = false;
        if (modes.velocity == kSticky)
        {
            sticky.velocity = e.velocity;
            walk.velocityFlag = false;
        }
    }
    // The running value is kept as authored and only the step's copy is clamped. From a running
    // 100, a Sticky 80, a Soft 60 and a step with mode 0 play 80, 60, 80.
    step.velocity = std::clamp (velocity, 0, 127);

    step.noteLengthOverride = modes.gate != 0 ? e.noteLengthOverride : sticky.noteLengthOverride;
    if (modes.gate == kSticky)
        sticky.noteLengthOverride = e.noteLengthOverride;

    // On the first step of a pass a positive duration plays even in mode 0, but it is not handed
    // on unless the mode is Sticky.
    if (modes.duration != 0 || (passStart && e.noteDurationOverride > 0.0f))
        step.noteDurationOverride = e.noteDurationOverride;
    else
        step.noteDurationOverride = sticky.noteDurationOverride;
    if (modes.duration == kSticky)
        sticky.noteDurationOverride = e.noteDurationOverride;

    const int rest = std::clamp (modes.rest != 0 ? e.stepRest : sticky.stepRest, 0, 2);
    if (modes.rest == kSticky)
        sticky.stepRest = e.stepRest;
    // The entry can add a rest or skip but cannot lift one that came from the display note. Value
    // 2 sets both flags, value 1 only the rest.
    step.rest = step.rest || rest != 0;
    step.skip = step.skip || rest == 2;

    int ratchetCount = e.ratchetCount;
    if (modes.ratchetCount == 0)
        ratchetCount = sticky.ratchetCount;
    else if (modes.ratchetCount == kSticky)
        sticky.ratchetCount = e.ratchetCount;
    step.ratchetCount = std::clamp (ratchetCount, 1, 8);

    // Timing and its two delays move as a group, so a step never mixes its own timing with a
    // running delay.
    if (modes.ratchetTiming == 0)
    {
        step.ratchetTiming = sticky.ratchetTiming;
        step.ratchetDelayMs = sticky.ratchetDelayMs;
        step.ratchetDelaySyncValue = sticky.ratchetDelaySyncValue;
    }
    else
    {
        step.ratchetTiming = e.ratchetTiming;
        step.ratchetDelayMs = e.ratchetDelayMs;
        step.ratchetDelaySyncValue = e.ratchetDelaySyncValue;
        if (modes.ratchetTiming == kSticky)
        {
            sticky.ratchetTiming = e.ratchetTiming;
            sticky.ratchetDelayMs = e.ratchetDelayMs;
            sticky.ratchetDelaySyncValue = e.ratchetDelaySyncValue;
        }
    }
    step.ratchetTiming = std::clamp (step.ratchetTiming, 1, 5);

    for (std::size_t d = 0; d < (std::size_t) kRowSlotCount; ++d)
    {
        // Banks stored beyond the slot count are blanked to -1 here, although stackSlotBanks still
        // holds them.
        const int bank = (int) d < step.stackSlotCount ? step.stackSlotBanks[d] : -1;
        step.stackBanks[d] = bank;
        if (step.stackSlotModes[d] == kSticky && bank >= 0)
            sticky.stackBanks[d] = bank;
    }
    step.stackBankA = step.stackBanks[0];
    step.stackBankB = step.stackBanks[1];
    step.stackBankCount = step.stackSlotCount;

    // These fields have no mode: they come straight from the entry and nothing carries over from
    // earlier steps.
    step.portamento = e.portamento;
    step.stackNoteGateOverride = e.stackNoteGateOverride;
    step.arpOverrideMs = e.arpOverrideMs;
    step.stackRelation = e.stackRelation;
}

void setCcLanesAndOutput (const IntervalEntry& e, bool perStepDirection, PlaybackStep& step)
{
    // Without per-step direction the stored value is ignored and the step moves on by 1.
    step.stepDirection = perStepDirection ? std::clamp (e.stepDirection, -12, 12) : 1;

    step.ccLaneCount = std::clamp (e.midiCcLaneCount, 0, PlaybackStep::kMaxCcLanes);
    for (std::size_t j = 0; j < (std::size_t) step.ccLaneCount; ++j)
    {
        const auto& cell = e.ccLanes[j];
        step.ccLanes[j] = {std::clamp (cell.ccNumber, 0, 128), std::clamp (cell.ccShape, 0, 3),
                           std::clamp (cell.ccValue, 0, 127), cell.ccSlew, std::clamp (cell.ccProb, 0.0f, 1.0f)};
    }
    // Lanes 0 and 1 are mirrored at 12 and 13. This comes after the loop so that the mirrored
    // cells win over anything copied to those places.
    if (step.ccLaneCount >= 1)
        step.ccLanes[12] = step.ccLanes[0];
    if (step.ccLaneCount >= 2)
        step.ccLanes[13] = step.ccLanes[1];

    const int code = e.midiOutChannel;
    // Codes outside 1 to 18 fall back to 1.
    step.midiOutCode = (code >= 1 && code <= 18) ? code : 1;
}

// Which StepFX row supplies a step, by StepFX mode.
struct RowLookup
{
    // Stays null when nothing is authored for the step; otherwise it points into the build inputs
    // or the traversal's template entry.
    const IntervalEntry* entry = nullptr;
    int position = -1;
    // Set only in the two modes that read StepFX rows; -1 keeps alternate lanes out of play.
    int row = -1;
};

RowLookup lookUpRow (const StepBuildInputs& in, const StepTraversal& t, const StepFxWalk& walk, int foldCount,
                     const UserRowOrder& order, const PianoNoteEntry& display, int stepIndex)
{
    RowLookup lookup;
    const int rowCount = walk.rowCount;
    if (in.stepFxMode == kFollowPattern || in.stepFxMode == kUserDefined)
    {
        // Without rows there is nothing to take a remainder by, so the step gets a position but no
        // entry.
        if (rowCount == 0)
        {
            lookup.position = stepIndex;
            return lookup;
        }
        if (in.stepFxMode == kFollowPattern)
        {
            const std::int64_t sequenceIndex = display.sequenceIndex >= 0 ? display.sequenceIndex : stepIndex;
            // The position wraps over all rows before it is folded. With 8 rows, startStep 2,
            // sequenceIndex 4 and foldCount 4, the position is 6 and the row is 2.
            lookup.position = (int) positiveModulo (sequenceIndex + t.startStep, rowCount);
            lookup.row = lookup.position % foldCount;
        }
        else
        {
            lookup.row = order.used ? order.rows[(std::size_t) stepIndex % order.rows.size()] : stepIndex % rowCount;
            lookup.position = lookup.row;
        }
        if (lookup.row >= 0 && lookup.row < rowCount)
            lookup.entry = &in.stepFxEntries[(std::size_t) lookup.row];
        return lookup;
    }

    // Any other mode: the merged step entry whose interval produced the note.
    const int sourceRow = display.sourceRow;
    // Source row 0 is served by the template entry instead of entries[0]. A negative or too large
    // source row leaves the step without an entry.
    if (sourceRow == 0)
        lookup.entry = &t.templateEntry;
    else if (sourceRow > 0 && (std::size_t) sourceRow < in.entries.size())
        lookup.entry = &in.entries[(std::size_t) sourceRow];
    lookup.position = sourceRow >= 0 ? sourceRow : stepIndex;
    return lookup;
}
} // namespace

// Chooses a lane by hashing the arguments instead of drawing from the generator, so equal
// arguments give the same lane again. Unsigned arithmetic makes the overflowing products wrap in a
// defined way. A negative note counts as 0, and a laneCount below 1 counts as 1, which keeps the
// remainder valid.
int randomAlternateLaneIndex (int lastPlayedMidiNote, int row, int crossing, int laneCount)
{
    const std::uint32_t seed = ((std::uint32_t) std::max (lastPlayedMidiNote, 0) + 1u) * 0x9E3779B1u;
    const std::uint32_t h = ((std::uint32_t) (row + 1) * 0x85EBCA77u) ^ seed;
    std::uint32_t x = ((std::uint32_t) (crossing + 1) * 0xC2B2AE3Du) ^ h;
    // The shifts and products mix the high bits into the low ones, on which the remainder depends.
    x ^= x >> 15;
    x *= 0x85EBCA77u;
    x ^= x >> 13;
    x *= 0xC2B2AE3Du;
    x ^= x >> 16;
    return (int) (x % (std::uint32_t) std::max (1, laneCount));
}

// Fills result.steps and result.passLength from result.displayNotes. The display notes, direction
// fields and cycleReturnNotes must already be in place, as they are read here.
void assignStepFx (const StepBuildInputs& in, const StepTraversal& t, juce::Random& random, PatternBuildResult& result)
{
    std::vector<int> stepNotes; // indices into the display notes
    stepNotes.reserve (result.displayNotes.size());
    for (std::size_t i = 0; i < result.displayNotes.size(); ++i)
        if (t.cycleEndIsStep || !result.displayNotes[i].cycleEnd)
            stepNotes.push_back ((int) i);
    // Leaves the step list untouched and reports a length of 1; going on would take a remainder by
    // zero notes.
    if (stepNotes.empty())
    {
        result.passLength = 1;
        return;
    }
    const auto passNotes = (std::int64_t) stepNotes.size();

    StepFxWalk walk (in);
    // Keeps the row count within the stored entries, which the helpers rely on when they index
    // rows.
    walk.rowCount = std::clamp (in.stepFxRowCount, 0, (int) in.stepFxEntries.size());
    walk.followPattern = in.stepFxMode == kFollowPattern;
    walk.implicitModesAllowed = !anyRowHasAlternates (in.stepFxEntries, walk.rowCount);
    walk.crossings.assign ((std::size_t) std::max (1, walk.rowCount), 0);
    const int rowCount = walk.rowCount;
    // A fold count of 0 or less means no folding. With no rows this is 0 or less, but lookUpRow
    // returns before dividing by it.
    const int foldCount = in.foldStepCount <= 0 ? rowCount : std::min (in.foldStepCount, rowCount);

    UserRowOrder order;
    if (in.stepFxMode == kUserDefined && rowCount >= 1)
    {
        order = userRowOrderOf (in, result, rowCount, random);
        const auto userLength = order.used ? (std::int64_t) order.rows.size() : (std::int64_t) rowCount;
        // The common multiple lets notes and user rows end together: 6 notes over 4 rows give 12
        // steps. The outer max keeps a pass above the cap from being cut.
        const std::int64_t aligned =
            std::max (passNotes, std::min<std::int64_t> (std::lcm (passNotes, userLength), kMaxRepeatedSteps));
        stepNotes = repeatCyclically (stepNotes, (std::size_t) aligned);
        result.passLength = (int) aligned;
    }
    else
    {
        result.passLength = (int) passNotes;
    }

    const auto current = (std::int64_t) stepNotes.size();
    // This further repetition does not change passLength: 12 aligned steps with a random choice
    // become 192, while passLength stays 12.
    const std::int64_t varied = std::max (
        current, std::min<std::int64_t> (current * variationFactorOf (in.stepFxEntries, rowCount), kMaxRepeatedSteps));
    stepNotes = repeatCyclically (stepNotes, (std::size_t) varied);

    // Uses the traversal's clock banks rather than those in the settings, because Fit lengths
    // depend on the totals they hold.
    StepClockResolver clock (t.fitClockBanks, t.noteRoutedClockBank, random);
    StepStackResolver stacks (in.settings, t, random);

    result.steps.reserve (stepNotes.size());
    for (std::size_t i = 0; i < stepNotes.size(); ++i)
    {
        const auto& display = result.displayNotes[(std::size_t) stepNotes[i]];
        const auto stepIndex = (int) i;
        // Measured on the original notes, not the aligned list: with 6 notes stretched to 12
        // steps, passes start at steps 0 and 6.
        const bool passStart = (std::int64_t) i % passNotes == 0;
        if (passStart)
        {
            // Sticky values, the velocity flag and the running clock bank restart together, so
            // nothing they hold leaks from one pass to the next.
            walk.sticky = {};
            walk.velocityFlag = in.velocityThrough;
            clock.startPass();
        }

        PlaybackStep step;
        step.note = display.note;
        step.rangeWrapped = display.rangeWrapped;
        step.cycleBoundary = result.cycleReturnNotes.count (display.note) > 0;
        step.rest = display.rest;
        step.skip = display.skip;
        step.passStart = passStart;
        // Has to be set before the clock resolver runs, which leaves it alone when no slot
        // supplies a bank.
        step.clockBank = t.noteRoutedClockBank;

        const auto lookup = lookUpRow (in, t, walk, foldCount, order, display, stepIndex);
        step.stepFxPosition = lookup.position;
        step.stepFxRow = lookup.entry != nullptr ? lookup.row : -1;

        if (lookup.entry == nullptr)
        {
            // Nothing authored: with Velocity Through the incoming velocity plays, as on an authored step in mode 0.
            step.useInputVelocity = walk.velocityFlag;
        }
        else
        {
            // The lane comes first because the modes and values below are read from the lane's
            // entry, which may differ from the main row.
            const auto alternate = chooseAlternateLane (walk, *lookup.entry, lookup.row);
            const auto& entry = laneEntryOf (in, *lookup.entry, lookup.row, alternate.lane);
            const auto modes = columnModesOf (entry, walk.followPattern, walk.implicitModesAllowed);

            setAuthoredFields (entry, modes, display, step);
            setResolvedFields (walk, entry, modes, passStart, step);
            step.alternateIndex = alternate.lane;
            step.alternatePlaybackMode = alternate.playbackMode;
            step.alternateActiveMask = alternate.mask;
            setCcLanesAndOutput (entry, result.perStepDirection, step);
            // Takes the same Sticky values as the other columns, so clock slots restart with them
            // at a pass start.
            clock.resolveSlots (entry, walk.sticky, step);
        }

        // Runs without an entry as well, so such a step still gets its rhythm and swing and
        // becomes the reference for the next one.
        clock.finishStep (step);
        stacks.resolve (step, display.sequenceIndex, stepIndex);
        result.steps.push_back (std::move (step));
    }
}

// Builds the one step directly from the template entry, without modes, probabilities, Sticky
// values or alternate lanes. No random number is drawn.
PlaybackStep buildSingleStep (const StepBuildInputs& in, const StepTraversal& t)
{
    const auto& entry = t.templateEntry;
    PlaybackStep step;
    step.note = t.firstNote;
    step.cycleBoundary = true;
    step.stepFxPosition = 0;
    // The entry's velocity is still stored below; this flag only marks that the incoming one is
    // wanted.
    step.useInputVelocity = in.velocityThrough;

    step.velocity = std::clamp (entry.velocity, 0, 127);
    step.noteLengthOverride = entry.noteLengthOverride;
    step.noteDurationOverride = entry.noteDurationOverride;
    step.stackBankA = entry.stackBankA;
    step.stackBankB = entry.stackBankB;
    step.stackBanks = entry.stackBanks;
    step.stackBankCount = std::clamp (entry.stackBankCount, 1, kRowSlotCount);
    step.stackRelation = entry.stackRelation;
    step.ratchetCount = std::clamp (entry.ratchetCount, 1, 8);
    step.ratchetTiming = std::clamp (entry.ratchetTiming, 1, 5);
    step.ratchetDelayMs = entry.ratchetDelayMs;
    step.ratchetDelaySyncValue = entry.ratchetDelaySyncValue;
    step.clockSlotBanks = entry.clockBanks;
    step.clockBankB = entry.clockBankB;
    step.clockSlotCount = std::clamp (entry.clockBankCount, 1, kRowSlotCount);
    step.clockRelation = entry.clockRelation;

    const auto& clockBanks = in.settings.clockBanks;
    step.clockBank = t.noteRoutedClockBank;
    if (entry.clockBankOverride >= 0 && entry.clockBankOverride <= 3)
    {
        // Its own saved total: a single step has no playable count to fit.
        step.clockBank = entry.clockBankOverride;
        step.lengthPpq = stepLengthOfClockBank (clockBanks[(std::size_t) step.clockBank]);
    }
    // Indexes without a clamp, so noteRoutedClockBank must lie in 0 to 3 when the entry has no
    // valid override.
    const auto& clockBank = clockBanks[(std::size_t) step.clockBank];
    step.rhythm = rhythmOfClockBank (clockBank);
    step.swingPercent = std::clamp (clockBank.clockSwingPercent, 10, 90);

    // The resolved index is between 0 and 11, so it can be used on stackBanks as it is.
    step.defaultStackBank = resolveDefaultStackBank (in.settings);
    const auto& stackBank = in.settings.stackBanks[(std::size_t) step.defaultStackBank];
    step.arpMs = stackBank.arpMs;
    step.stackRatchet = stackBank.ratchetModeStack >= 1;
    step.stackRatchetMode = stackBank.ratchetModeStack;
    return step;
}
