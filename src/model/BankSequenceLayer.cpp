/*
 * Replaces settings with a bank's sequence layer while five pattern-wide fields survive, lifted
 * out before the overwrite and put back after it.
 */
#include "model/BankSequenceLayer.h"

PatternWideSequenceFields PatternWideSequenceFields::of (const SequenceSettings& settings)
{
    // Values match fields by position: swapping the two shift values would compile and exchange
    // them unnoticed.
    return {settings.clockSyncMode, settings.voidOctaveShift, settings.voidSemitoneShift,
            settings.voidShiftSemitoneMode, settings.voidVelocityEnabled};
}

void PatternWideSequenceFields::applyTo (SequenceSettings& settings) const
{
    settings.clockSyncMode = clockSyncMode;
    settings.voidOctaveShift = voidOctaveShift;
    settings.voidSemitoneShift = voidSemitoneShift;
    settings.voidShiftSemitoneMode = voidShiftSemitoneMode;
    settings.voidVelocityEnabled = voidVelocityEnabled;
}

void overlayBankSequenceLayer (SequenceSettings& target, const PatternBankSequenceState& layer)
{
    const auto patternWide = PatternWideSequenceFields::of (target);
    target = layer;
    patternWide.applyTo (target);
}
