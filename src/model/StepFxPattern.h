#pragma once

#include "model/ModMatrixRow.h"
#include "model/StepFxBankData.h"

#include <array>

// A pattern's StepFX state: which bank plays and which is edited, the pattern's MIDI routing, Mono or Poly,
// the prime bank, the four pattern banks and the Pattern Matrix. Field names are the pattern file's keys.
struct StepFxPattern
{
    static constexpr int kBankCount = 4;
    static constexpr int kPatternMatrixRowCount = 8;

    int liveBank = 0;
    int cueBank = 0;
    int midiInChannel = 0;  // the pattern's MIDI In code
    int midiOutChannel = 1; // the pattern's MIDI Out code
    int internalMidiSourceBlock = -1;
    int internalMidiClockMultiplier = 1;
    int midiInputHandling = 0; // 0 Monophonic, 1 Polyphonic
    int primeBank = -1;
    std::array<StepFxBankData, kBankCount> banks{};
    std::array<ModMatrixRow, kPatternMatrixRowCount> patternMatrix{};

    // On the first look at an untouched bank B, C or D, fills it from bank A while keeping its own MIDI routing.
    // Marks the bank initialised either way; returns true only when it copied.
    bool initialiseBankFromAIfUnvisited (int bank);

    // Gives `bank` the step data of `steps` (lists, counts, lanes, mode) while it keeps its own settings: its switch
    // and its MIDI input and output routing. Marks it initialised. Every copy, swap, reset and prime goes through
    // here, so no bank ever loses its own routing. Reuses the bank's storage, so a repeated copy allocates nothing.
    static void takeStepData (StepFxBankData& bank, const StepFxBankData& steps);
    // The whole-bank operations of the bank bar; out-of-range banks do nothing, and each returns whether it acted.
    bool copyBankStepData (int source, int destination);
    // Refused while a prime bank is set: every bank then holds the prime's steps.
    bool swapBankStepData (int first, int second);
    bool resetBankStepData (int bank);
    // Every bank, `source` included, takes bank `source`'s step data.
    bool spreadBankStepData (int source);

    bool operator== (const StepFxPattern&) const = default;
};
