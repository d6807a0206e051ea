/*
 * Works out, for each step of a build, the notes that every stack bank would add, and then picks
 * the bank the step plays. The constructor turns the traversal's intervals into prefix sums, so
 * that Reach entries can find a note any number of rows away without walking there. resolve fills
 * all banks first, then chooses one and copies its notes, arpeggio time and ratchet into the step.
 * The round-robin counter carries over from one step to the next, so the order of the resolve
 * calls affects which banks are chosen.
 */
#include "model/StepStackResolution.h"

#include "model/KeyboardRange.h"
#include "model/PositiveModulo.h"
#include "model/SequenceRouting.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr int kReachMethod = 1;
constexpr int kRandomRelation = 1;
constexpr int kStackSlotCount = 4;

// C++ division truncates towards zero, but negative positions need rounding down: -1 / 4 gives 0,
// and the correction makes it -1.
std::int64_t floorDivide (std::int64_t numerator, std::int64_t denominator)
{
    const std::int64_t quotient = numerator / denominator;
    return (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) ? quotient - 1 : quotient;
}

// Far beyond the keyboard either way; every caller clamps the note it gets.
std::int64_t saturatingMultiply (std::int64_t a, std::int64_t b)
{
    // A quarter of the range leaves room for callers to add the first note, a prefix sum and a
    // second such value without overflow.
    constexpr std::int64_t kFarAway = std::numeric_limits<std::int64_t>::max() / 4;
    std::int64_t product = 0;
    if (__builtin_mul_overflow (a, b, &product) || product > kFarAway || product < -kFarAway)
        return (a < 0) != (b < 0) ? -kFarAway : kFarAway;
    return product;
}

} // namespace

// `settings` and `stackList` are kept as references, so the settings and the traversal must
// outlive the resolver.
StepStackResolver::StepStackResolver (const SequenceSettings& sequenceSettings, const StepTraversal& traversal,
                                      juce::Random& randomSource)
    : settings (sequenceSettings), stackList (traversal.stackNotes), firstNote (traversal.firstNote),
      defaultBank (resolveDefaultStackBank (sequenceSettings)), random (randomSource)
{
    // One more sum than there are intervals: 4, 3, 5 give 0, 4, 7, 12, and the last is the shift
    // of one full cycle.
    intervalPrefixSums.reserve (traversal.intervals.size() + 1);
    std::int64_t sum = 0;
    intervalPrefixSums.push_back (0);
    for (const auto& interval : traversal.intervals)
        intervalPrefixSums.push_back (sum += interval.semitones);
}

std::int64_t StepStackResolver::notePositionValue (std::int64_t position) const
{
    const auto n = (std::int64_t) intervalPrefixSums.size() - 1;
    if (n <= 0)
        return firstNote;
    // With intervals 4, 3, 5 and position -1, cycles is -1 and the remainder is 2, giving first
    // note - 12 + 7, five semitones below the first note.
    const std::int64_t cycles = floorDivide (position, n);
    return firstNote + saturatingMultiply (cycles, intervalPrefixSums.back()) +
           intervalPrefixSums[(std::size_t) (position - cycles * n)];
}

int StepStackResolver::stackEntryNote (const StackBank& bank, const StackEntry& entry, int stepNote, int sequenceIndex,
                                       int stepIndex) const
{
    if (entry.isSemitone)
        return clampToKeyboard ((std::int64_t) stepNote + entry.offset);
    // The caller drops a negative result, so the entry adds no note.
    if (stackList.empty())
        return -1;

    const std::int64_t position = sequenceIndex >= 0 ? sequenceIndex : stepIndex;
    // Reach counts `offset` rows along the endless interval pattern and can go past the generated
    // notes; the other methods stay inside the stack list and wrap at its ends.
    if (bank.method == kReachMethod)
    {
        const std::int64_t reached = notePositionValue (position + entry.offset);
        if (bank.reachIgnoresMethod)
            return clampToKeyboard (reached);
        // Relative to the step's own note, so the stack follows the Range and Method moves of that note.
        return clampToKeyboard (stepNote + reached - notePositionValue (position));
    }

    const auto size = (std::int64_t) stackList.size();
    // A position outside the list falls back to the step's place, wrapped. With 5 notes, anchor 4
    // and offset 2, the entry takes index 1.
    const std::int64_t anchor = (position >= 0 && position < size) ? position : positiveModulo (stepIndex, size);
    return stackList[(std::size_t) positiveModulo (anchor + entry.offset, size)].note;
}

void StepStackResolver::fillBankNotes (PlaybackStep& step, int bankIndex, int sequenceIndex, int stepIndex) const
{
    const auto& bank = settings.stackBanks[(std::size_t) bankIndex];
    auto& notes = step.stackBankNotes[(std::size_t) bankIndex];
    // Only the step's override is limited to 500 ms either way; the bank's own time passes as
    // stored.
    notes.arpMs =
        step.arpOverrideMs == IntervalEntry::kArpOverrideNone ? bank.arpMs : std::clamp (step.arpOverrideMs, -500, 500);
    notes.ratchet = bank.ratchetModeStack >= 1;
    notes.ratchetModeStack = bank.ratchetModeStack;
    notes.count = 0;

    // A negative gate means all entries. The gate counts entries, not notes, so an entry that
    // yields no note still uses up one place.
    const int gate = step.stackNoteGateOverride >= 0 ? step.stackNoteGateOverride : bank.gateCount;
    const auto usedEntries = gate >= 0 ? std::min (bank.entries.size(), (std::size_t) gate) : bank.entries.size();
    for (std::size_t e = 0; e < usedEntries && notes.count < StackBankNotes::kMaxNotes; ++e)
    {
        const int note = stackEntryNote (bank, bank.entries[e], step.note, sequenceIndex, stepIndex);
        if (note >= 0)
            notes.notes[(std::size_t) notes.count++] = note;
    }
}

int StepStackResolver::chooseBank (const PlaybackStep& step)
{
    std::array<int, kStackSlotCount> valid{};
    int validCount = 0;
    const int slotCount = std::clamp (step.stackBankCount, 1, kStackSlotCount);
    for (int d = 0; d < slotCount; ++d)
        if (step.stackBanks[(std::size_t) d] >= 0)
            valid[(std::size_t) validCount++] = step.stackBanks[(std::size_t) d];

    if (validCount == 0)
        return defaultBank;
    if (validCount == 1)
        return valid[0];
    if (step.stackRelation == kRandomRelation)
        return valid[(std::size_t) random.nextInt (validCount)];
    // The counter advances only here, for steps with two or more valid slots and no random
    // relation. Two valid slots therefore alternate 0, 1, 0 across such steps, whatever
    // single-bank steps lie between.
    return valid[(std::size_t) (roundRobinCounter++ % validCount)];
}

void StepStackResolver::resolve (PlaybackStep& step, int sequenceIndex, int stepIndex)
{
    // All banks are filled before the choice, because the chosen bank's notes are then copied into
    // the step.
    step.defaultStackBank = defaultBank;
    for (int b = 0; b < SequenceSettings::kStackBankCount; ++b)
        fillBankNotes (step, b, sequenceIndex, stepIndex);

    const int chosen = std::clamp (chooseBank (step), 0, SequenceSettings::kStackBankCount - 1);
    const auto& chosenNotes = step.stackBankNotes[(std::size_t) chosen];
    step.arpMs = chosenNotes.arpMs;
    step.stackRatchet = chosenNotes.ratchet;
    step.stackRatchetMode = chosenNotes.ratchetModeStack;
    step.stackNotes.assign (chosenNotes.notes.begin(), chosenNotes.notes.begin() + chosenNotes.count);
}
