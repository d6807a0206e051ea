#include "model/BankSequenceLayer.h"

void overlayBankSequenceLayer (SequenceSettings& target, const PatternBankSequenceState& layer)
{
    const int clockSyncMode = target.clockSyncMode;
    const int voidOctaveShift = target.voidOctaveShift;
    const int voidSemitoneShift = target.voidSemitoneShift;
    const bool voidShiftSemitoneMode = target.voidShiftSemitoneMode;
    const bool voidVelocityEnabled = target.voidVelocityEnabled;

    target = layer;

    target.clockSyncMode = clockSyncMode;
    target.voidOctaveShift = voidOctaveShift;
    target.voidSemitoneShift = voidSemitoneShift;
    target.voidShiftSemitoneMode = voidShiftSemitoneMode;
    target.voidVelocityEnabled = voidVelocityEnabled;
}
