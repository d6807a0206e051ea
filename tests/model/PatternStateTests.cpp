/*
 * Checks the four bank layers of a pattern state and the defaults of a fresh one. Seeding copies
 * the main settings into all the layers, mirroring spreads the prime bank's layer over the others,
 * and the overlay goes the other way, from a layer onto a set of settings. The first two share the
 * initialised flag: mirroring seeds when it is not set, which throws away whatever the layers
 * held.
 */
#include "model/BankSequenceLayer.h"
#include "model/PatternState.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Each layer carries a value of its own so copies between layers show.
void markLayers (PatternState& state)
{
    for (int bank = 0; bank < PatternState::kBankCount; ++bank)
    {
        // Marks a plain field, an array inside a bank and a growable list, so a copy that misses
        // one of these kinds is noticed. Bank 2, for example, gets range 3 and step value -3.
        auto& layer = state.bankSequenceLayers[(std::size_t) bank];
        layer.rangeOctaves = bank + 1;
        layer.directionBanks[1].stepValues[0] = -(bank + 1);
        layer.stackBanks[5].entries = {StackEntry{bank, true}};
    }
}

TEST (BankSequenceLayers, SeedingCopiesTheMainSettingsIntoAllFourLayers)
{
    auto state = std::make_unique<PatternState>();
    state->sequenceSettings.fundamentalPC = 5;
    state->sequenceSettings.stackBanks[2].entries = {StackEntry{7, false}};
    // Stale marks in the layers prove that seeding overwrites them whole.
    markLayers (*state);

    state->resetStepFxBankSequenceLayersFromSequenceSettings();

    EXPECT_TRUE (state->stepFxBankSequenceLayersInitialised);
    for (const auto& layer : state->bankSequenceLayers)
        EXPECT_TRUE (layer == state->sequenceSettings);
}

// A prime bank outside 0..3 means there is none. Mirroring must then return before it seeds, so
// the flag stays false and the marks survive.
TEST (BankSequenceLayers, MirroringWithoutPrimeBankChangesNothing)
{
    for (int prime : {-1, 4, -7})
    {
        auto state = std::make_unique<PatternState>();
        markLayers (*state);
        state->stepFx.primeBank = prime;
        const auto before = state->bankSequenceLayers;

        state->mirrorPrimeStepFxBankSequenceLayer();

        EXPECT_TRUE (state->bankSequenceLayers == before) << prime;
        EXPECT_FALSE (state->stepFxBankSequenceLayersInitialised) << prime;
    }
}

TEST (BankSequenceLayers, MirroringCopiesThePrimeLayerIntoAllFour)
{
    auto state = std::make_unique<PatternState>();
    markLayers (*state);
    // Without the flag, mirroring would seed first and replace the marks with the main settings.
    state->stepFxBankSequenceLayersInitialised = true;
    state->stepFx.primeBank = 2;
    // Taken by value before the call, because mirroring writes into the array this layer lives in.
    const auto prime = state->bankSequenceLayers[2];

    state->mirrorPrimeStepFxBankSequenceLayer();

    for (const auto& layer : state->bankSequenceLayers)
        EXPECT_TRUE (layer == prime);
    EXPECT_EQ (state->bankSequenceLayers[0].rangeOctaves, 3);
}

// Seeding makes all four layers equal to the main settings, so copying the prime layer afterwards
// changes nothing more and the range of 7 shows everywhere.
TEST (BankSequenceLayers, MirroringSeedsUninitialisedLayersFirst)
{
    auto state = std::make_unique<PatternState>();
    markLayers (*state); // stale data that seeding must replace
    state->sequenceSettings.rangeOctaves = 7;
    state->stepFx.primeBank = 1;

    state->mirrorPrimeStepFxBankSequenceLayer();

    EXPECT_TRUE (state->stepFxBankSequenceLayersInitialised);
    for (const auto& layer : state->bankSequenceLayers)
        EXPECT_TRUE (layer == state->sequenceSettings);
}

// Five fields belong to the whole pattern and must survive the overlay: the clock sync mode and
// four void settings. Each differs between target and layer, so a wrong copy cannot go unnoticed.
TEST (BankSequenceLayers, OverlayKeepsPatternSyncAndVoidSettingsOfTheTarget)
{
    SequenceSettings target;
    target.clockSyncMode = 0;
    target.voidOctaveShift = -2;
    target.voidSemitoneShift = 5;
    target.voidShiftSemitoneMode = true;
    target.voidVelocityEnabled = false;
    target.fundamentalPC = 1;

    PatternBankSequenceState layer;
    layer.clockSyncMode = 2;
    layer.voidOctaveShift = 1;
    layer.voidSemitoneShift = -7;
    layer.voidShiftSemitoneMode = false;
    layer.voidVelocityEnabled = true;
    layer.fundamentalPC = 9;
    layer.sustainState = 3;
    layer.clockBanks[3].clockModeState = 2;
    layer.stackBanks[11].entries = {StackEntry{4, true}};

    overlayBankSequenceLayer (target, layer);

    EXPECT_EQ (target.clockSyncMode, 0);
    EXPECT_EQ (target.voidOctaveShift, -2);
    EXPECT_EQ (target.voidSemitoneShift, 5);
    EXPECT_TRUE (target.voidShiftSemitoneMode);
    EXPECT_FALSE (target.voidVelocityEnabled);

    // Built from the layer with the five kept values put back, so the comparison also covers every
    // field that the test does not name.
    auto expected = layer;
    expected.clockSyncMode = 0;
    expected.voidOctaveShift = -2;
    expected.voidSemitoneShift = 5;
    expected.voidShiftSemitoneMode = true;
    expected.voidVelocityEnabled = false;
    EXPECT_TRUE (target == expected);
}

TEST (PatternStateValue, FreshBlockDefaults)
{
    auto state = std::make_unique<PatternState>();
    EXPECT_EQ (state->blockId, 0u);
    // The default range runs from 21 to 108, A0 to C8.
    EXPECT_EQ (state->noteMin, 21);
    EXPECT_EQ (state->noteMax, 108);
    EXPECT_TRUE (state->active);
    EXPECT_FALSE (state->stepFxBankSequenceLayersInitialised);
    // No note has been played yet, hence -1, while the transpose root already has a usable value
    // of 60.
    EXPECT_EQ (state->runtimeState.lastPlayedMidiNote, -1);
    EXPECT_EQ (state->runtimeState.midiTransposeRoot, 60);
    EXPECT_EQ (state->runtimeState.patternLength, 1);
    EXPECT_EQ (state->stepFx.primeBank, -1);
    EXPECT_EQ (state->internalMidiSourceBlock, -1);
    EXPECT_EQ (state->internalMidiClockMultiplier, 1);
    for (const auto& row : state->stepFx.patternMatrix)
        EXPECT_FALSE (row.isActive());
}
} // namespace
