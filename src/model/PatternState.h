#pragma once

#include "model/IntervalPattern.h"
#include "model/OwnMidiRouting.h"
#include "model/PatternRuntimeState.h"
#include "model/SequenceSettings.h"
#include "model/StepFxPattern.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>

// The stored state of one pattern block, copied whole.
struct PatternState
{
    static constexpr int kBankCount = StepFxPattern::kBankCount;

    std::uint64_t blockId = 0;
    int patternType = 0; // 0 interval pattern, 1 void pattern (passes MIDI through)
    IntervalPattern intervalPattern{};
    StepFxPattern stepFx{};
    SequenceSettings sequenceSettings{};
    PatternRuntimeState runtimeState{};
    std::array<PatternBankSequenceState, kBankCount> bankSequenceLayers{};
    bool stepFxBankSequenceLayersInitialised = false;
    int noteMin = 21;
    int noteMax = 108;
    int laneIndex = 0;
    bool active = true;
    juce::String patchFile;
    juce::String blockName;
    int internalMidiSourceBlock = -1; // preset copies; a preset load copies them into stepFx
    int internalMidiClockMultiplier = 1;
    juce::String name;
    juce::String uuid;
    juce::String userComment;
    // While the pattern is a madrigal member: its own MIDI In and Out from before the madrigal's routing took over.
    std::optional<OwnMidiRouting> routingBeforeMadrigal;

    // All four bank layers become copies of the main settings and count as initialised.
    void resetStepFxBankSequenceLayersFromSequenceSettings();

    // As a pattern read from a file or a state plays: the cue bank's layer over the main settings, or, with layers
    // never set, the layers seeded from the main settings.
    void takeCueBankSequenceLayer();

    // Copies the prime bank's layer into all four layers (seeding them first if needed); nothing without a prime bank.
    void mirrorPrimeStepFxBankSequenceLayer();

    bool operator== (const PatternState&) const = default;
};
