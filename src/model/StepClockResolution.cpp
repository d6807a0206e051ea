/*
 * Works out how long a step lasts and which clock bank times it. The resolver computes the length
 * of the four banks once, then expects startPass at a pass start and, for a step with an entry,
 * resolveSlots before finishStep. The running bank links a step to the one before it, while Sticky
 * slot values live in the caller's RunningStickyValues. Random slot codes, probabilities and the
 * random relation draw from one shared generator, so changing the order of draws changes the
 * result.
 */
#include "model/StepClockResolution.h"

#include "model/ModelConversions.h"

#include <algorithm>
#include <cstdint>

namespace
{
constexpr int kLpbClockMode = 1;
constexpr int kFitClockMode = 2;
constexpr int kSlotCount = 4;

constexpr std::array<double, 3> kLpbBeatUnitLengths{4.0, 2.0, 1.0};
constexpr std::array<double, 5> kFitBarsPpq{32.0, 16.0, 8.0, 4.0, 2.0}; // "8 Bars" to "1/2 Bar"

// Random clock slot codes -2 to -12: the banks (bit k = bank k) one of which is drawn.
constexpr std::array<int, 11> kRandomSlotBankSets{0b0011, 0b0101, 0b1001, 0b0110, 0b1010, 0b1100,
                                                  0b0111, 0b1011, 0b1101, 0b1110, 0b1111};

bool isStepMode (const ClockBank& bank)
{
    return bank.clockModeState != kLpbClockMode && bank.clockModeState != kFitClockMode;
}

// Clock positions counted (position j reads circle j mod n) until the active ones among them reach `total`.
std::int64_t fitPositionCount (const ClockBank& bank)
{
    const int reads = std::clamp (bank.clockReadValue, 1, ClockBank::kMaxClockReads);
    const std::int64_t total = std::max (1, bank.clockTotalSteps);

    std::array<int, ClockBank::kMaxClockReads> activePositions{};
    int activeCount = 0;
    for (int j = 0; j < reads; ++j)
        if (bank.clockCircles[(std::size_t) j])
            activePositions[(std::size_t) activeCount++] = j;
    // With no active circle the search would never reach the total, and the division below would
    // be by zero, so positions are counted as if they were all active.
    if (activeCount == 0)
        return total;

    // Whole read cycles, then the cycle that holds the last active read needed.
    const std::int64_t fullCycles = (total - 1) / activeCount;
    // Example: 4 reads with circles 0 and 2 active and a total of 3 give one full cycle and
    // lastNeeded 0, so 4 + 0 + 1 = 5 positions.
    const auto lastNeeded = (std::size_t) ((total - 1) % activeCount);
    return fullCycles * reads + activePositions[lastNeeded] + 1;
}
} // namespace

double stepLengthOfClockBank (const ClockBank& bank)
{
    // Beat unit 3 with 4 reads gives 1.0 / 4 = 0.25 quarter notes; a read value of 0 divides by 1.
    if (bank.clockModeState == kLpbClockMode)
        return kLpbBeatUnitLengths[(std::size_t) (std::clamp (bank.clockLpbBeatUnit, 1, 3) - 1)] /
               std::max (1, bank.clockReadValue);
    if (bank.clockModeState == kFitClockMode)
        return kFitBarsPpq[(std::size_t) std::clamp (bank.clockFitValue, 0, 4)] / (double) fitPositionCount (bank);
    return stepLengthBeatsForClockResolution (bank.clockResolutionValue);
}

int rhythmOfClockBank (const ClockBank& bank)
{
    return isStepMode (bank) ? std::clamp (bank.clockRhythmMode, 0, 2) : 0;
}

// The bank array and the generator are held by reference and must outlive the resolver. Lengths
// are not recomputed if the banks change later.
StepClockResolver::StepClockResolver (const std::array<ClockBank, SequenceSettings::kClockBankCount>& clockBanks,
                                      int noteRoutedClockBank, juce::Random& randomSource)
    : banks (clockBanks), noteRoutedBank (std::clamp (noteRoutedClockBank, 0, 3)), runningBank (noteRoutedBank),
      random (randomSource)
{
    for (std::size_t b = 0; b < banks.size(); ++b)
        lengths[b] = stepLengthOfClockBank (banks[b]);
}

void StepClockResolver::startPass()
{
    // roundRobinCounter is left alone, so the rotation continues across passes.
    runningBank = noteRoutedBank;
}

int StepClockResolver::resolveSlotCode (int code)
{
    if (code >= 0 && code <= 3)
        return code;
    // Code -2 picks set 0b0011, so bank 0 or 1 is drawn; -12 picks from all four. Codes outside
    // both ranges, -1 included, mean no bank.
    if (code <= -2 && code >= -12)
    {
        const int bankSet = kRandomSlotBankSets[(std::size_t) (-code - 2)];
        std::array<int, 4> candidates{};
        int count = 0;
        for (int b = 0; b < 4; ++b)
            if ((bankSet & (1 << b)) != 0)
                candidates[(std::size_t) count++] = b;
        return candidates[(std::size_t) random.nextInt (count)];
    }
    return -1;
}

void StepClockResolver::useClockBank (int bank, PlaybackStep& step) const
{
    step.clockBank = bank;
    step.lengthPpq = lengths[(std::size_t) bank];
}

void StepClockResolver::resolveSlots (const IntervalEntry& entry, RunningStickyValues& sticky, PlaybackStep& step)
{
    int slotCount = std::clamp (entry.clockBankCount, 1, kSlotCount);
    // A bank in the separate B field counts as a second slot even when the stored count is 1.
    if (slotCount == 1 && entry.clockBankB >= 0)
        slotCount = 2;
    step.clockSlotCount = slotCount;

    std::array<int, kSlotCount> slots{};
    for (int d = 0; d < kSlotCount; ++d)
    {
        const auto slot = (std::size_t) d;
        int code = entry.clockBanks[slot];
        int mode = entry.clockBankModes[slot];
        float probability = entry.probClockBanks[slot];
        int runningValue = sticky.clockBanks[slot];
        if (d == 0)
        {
            // For slots 0 and 1 the single fields fill in only where the array holds no value, so
            // an array value wins.
            if (code < 0 && entry.clockBankOverride >= 0)
                code = entry.clockBankOverride;
            if (mode == 0)
                mode = entry.clockBankMode;
            if (probability >= 0.999f && entry.probClockBank < 0.999f)
                probability = entry.probClockBank;
            if (runningValue < 0 && sticky.clockBankOverride >= 0)
                runningValue = sticky.clockBankOverride;
        }
        else if (d == 1)
        {
            if (code < 0 && entry.clockBankB >= 0)
                code = entry.clockBankB;
            if (runningValue < 0 && sticky.clockBankB >= 0)
                runningValue = sticky.clockBankB;
        }
        mode = std::clamp (mode, 0, 2);
        probability = std::clamp (probability, 0.0f, 1.0f);

        // The order of these tests matters: a number is drawn only for a used slot with a mode and
        // a probability strictly between 0 and 1.
        const bool keepsRunningValue = d >= slotCount || mode == 0 || probability <= 0.0f ||
                                       (probability < 1.0f && random.nextDouble() >= probability);
        slots[slot] = keepsRunningValue ? runningValue : resolveSlotCode (code);
        // A failed draw writes the running value back, while a Sticky slot whose code is -1 stores
        // -1 and so clears it.
        if (mode == 2)
            sticky.clockBanks[slot] = slots[slot];
    }

    step.clockSlotBanks = slots;
    step.clockBankB = slots[1];
    step.clockRelation = entry.clockRelation;
    sticky.clockRelation = entry.clockRelation;

    // Slot 0 times the step unless the relation below finds at least two valid slots and chooses
    // again.
    if (slots[0] >= 0 && slots[0] <= 3)
        useClockBank (slots[0], step);

    std::array<int, kSlotCount> valid{};
    int validCount = 0;
    for (int d = 0; d < slotCount; ++d)
        if (slots[(std::size_t) d] >= 0)
            valid[(std::size_t) validCount++] = slots[(std::size_t) d];
    if (validCount < 2 || entry.clockRelation < 0)
        return;

    // With valid banks 0 and 2, round robin gives 0, 2, 0 and so on. A relation above 1 keeps the
    // bank the previous step ended on.
    int chosen = runningBank;
    if (entry.clockRelation == 0)
        chosen = valid[(std::size_t) (roundRobinCounter++ % validCount)];
    else if (entry.clockRelation == 1)
        chosen = valid[(std::size_t) random.nextInt (validCount)];
    useClockBank (std::clamp (chosen, 0, 3), step);
}

void StepClockResolver::finishStep (PlaybackStep& step)
{
    const int bank = std::clamp (step.clockBank, 0, 3);
    step.clockBank = bank;
    step.rhythm = rhythmOfClockBank (banks[(std::size_t) bank]);
    step.swingPercent = std::clamp (banks[(std::size_t) bank].clockSwingPercent, 10, 90);
    // Must come after resolveSlots, which still needs the previous step's bank.
    runningBank = bank;
}
