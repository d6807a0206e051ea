#include "model/PatternState.h"

void PatternState::resetStepFxBankSequenceLayersFromSequenceSettings()
{
    bankSequenceLayers.fill (sequenceSettings);
    stepFxBankSequenceLayersInitialised = true;
}

void PatternState::mirrorPrimeStepFxBankSequenceLayer()
{
    const int prime = stepFx.primeBank;
    if (prime < 0 || prime >= kBankCount)
        return;

    if (!stepFxBankSequenceLayersInitialised)
        resetStepFxBankSequenceLayersFromSequenceSettings();

    // Copy first: the prime layer is one of the targets.
    const PatternBankSequenceState primeLayer = bankSequenceLayers[(std::size_t) prime];
    bankSequenceLayers.fill (primeLayer);
}
