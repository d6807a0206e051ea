/*
 * Moves sequence settings between the main settings and the per-bank layers. The initialised flag
 * tells whether the layers hold data; while it is false, taking the cue layer or mirroring the
 * prime one first seeds them all from the main settings.
 */
#include "model/PatternState.h"

#include "model/BankSequenceLayer.h"

#include <algorithm>

void PatternState::resetStepFxBankSequenceLayersFromSequenceSettings()
{
    bankSequenceLayers.fill (sequenceSettings);
    stepFxBankSequenceLayersInitialised = true;
}

void PatternState::takeCueBankSequenceLayer()
{
    // A cue bank out of range reads the nearest bank's layer. In the seeding case the main
    // settings stay unchanged.
    if (stepFxBankSequenceLayersInitialised)
        overlayBankSequenceLayer (sequenceSettings,
                                  bankSequenceLayers[(std::size_t) std::clamp (stepFx.cueBank, 0, kBankCount - 1)]);
    else
        resetStepFxBankSequenceLayersFromSequenceSettings();
}

void PatternState::mirrorPrimeStepFxBankSequenceLayer()
{
    // Checked before any seeding, so an invalid prime bank leaves both the layers and the flag
    // untouched.
    const int prime = stepFx.primeBank;
    if (prime < 0 || prime >= kBankCount)
        return;

    if (!stepFxBankSequenceLayersInitialised)
        resetStepFxBankSequenceLayersFromSequenceSettings();

    // Copy first: the prime layer is one of the targets.
    const PatternBankSequenceState primeLayer = bankSequenceLayers[(std::size_t) prime];
    bankSequenceLayers.fill (primeLayer);
}
