/*
 * Decides from a matrix row's own fields whether it can have an effect. isActive rules rows out in
 * stages and asks isGated early, because a gate may work with amount 0 but usually needs event
 * choices.
 */
#include "model/ModMatrixRow.h"

namespace
{
constexpr std::int32_t kSourceNone = 1;
constexpr std::int32_t kSourceMidiCc = 2;
constexpr std::int32_t kSourceRandom = 3;
constexpr std::int32_t kDestinationNone = 1;
constexpr std::int32_t kDestinationReserved = 10;
constexpr std::int32_t kDestinationAlternateKnob = 19;
constexpr std::int32_t kPatternMidiInOffset = 20000; // pattern-note source 10000 + k feeds MIDI In 30000 + k

bool inRange (std::int32_t value, std::int32_t low, std::int32_t high)
{
    return value >= low && value <= high;
}

bool isPoolToggleDestination (std::int32_t destinationId)
{
    return inRange (destinationId, 50000, 50007);
}

bool isMadrigalToggleDestination (std::int32_t destinationId)
{
    return inRange (destinationId, 51000, 51003);
}
} // namespace

bool ModMatrixRow::isGated() const
{
    // Detail 1060 gates on note 60 and 2004 on pitch class 4, which is E.
    return isPatternNoteSource (sourceId) &&
           (sourceDetailId == 1 || inRange (sourceDetailId, 1000, 1127) || inRange (sourceDetailId, 2000, 2011));
}

bool ModMatrixRow::isActive() const
{
    if (!enabled || sourceId == kSourceNone || destinationId == kDestinationNone ||
        destinationId == kDestinationReserved)
        return false;

    const bool gated = isGated();
    // Random rows and gates stay usable at amount 0; for other sources 0 means no modulation.
    if (!gated && sourceId != kSourceRandom && amount == 0)
        return false;

    // Pattern MIDI In and pool toggles need no event choices. Madrigal toggles are excused only
    // from the gate check.
    if (!isPatternMidiInDestination (destinationId) && !isPoolToggleDestination (destinationId))
    {
        if (gated && !isMadrigalToggleDestination (destinationId) && eventChoiceCount < 1)
            return false;
        if (destinationId == kDestinationAlternateKnob && eventChoiceCount < 1)
            return false;
    }

    if (sourceId == kSourceMidiCc)
        return inRange (sourceDetailId, 1, 128);

    if (!isPatternNoteSource (sourceId) || !isPatternMidiInDestination (destinationId))
        return true;

    // A pattern never routes its notes to its own MIDI In.
    if (sourceBlockId != 0 && destinationBlockId != 0)
        return sourceBlockId != destinationBlockId;
    // Without both block ids the indexes decide: source 10002 and destination 30002 both name
    // pattern 2, so the row is inactive.
    return destinationId != sourceId + kPatternMidiInOffset;
}
