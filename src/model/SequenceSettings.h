#pragma once

#include "model/SequenceBanks.h"

#include <array>

// Everything about a pattern that is not a step. Field names, in declaration order, are the keys of the pattern
// file's "SeqSettings" element.
struct SequenceSettings
{
    static constexpr int kDirectionBankCount = 4;
    static constexpr int kClockBankCount = 4;
    static constexpr int kStackBankCount = 12;

    int fundamentalPC = 0; // root pitch class 0 to 11 in Fixed mode
    bool midiTransposeActive = true;
    int midiTransposeRoot = -1;
    bool midiVelocityEnabled = true;
    int clockSyncMode = 0; // Pattern Sync: 0 Free, 1 Beat, 2 Bar
    bool optimizeOffset = false;
    int savedStartingOctave = 9; // 0 to 8 fixed, 9 "MIDI"
    std::array<int, 11> savedStartOffsets{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int rootStartOffset = 1;
    std::array<int, 12> midiTransposeStartOffsets{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int midiOctaveShift = 0;   // -2 to 2
    int midiSemitoneShift = 0; // -7 to 7
    bool midiShiftSemitoneMode = false;
    int voidOctaveShift = 0;
    int voidSemitoneShift = 0;
    bool voidShiftSemitoneMode = false;
    bool voidVelocityEnabled = true;
    std::array<DirectionBank, kDirectionBankCount> directionBanks{};
    int selectedDirBank = 0;
    int globalDirBankIdx = 0;
    std::array<ClockBank, kClockBankCount> clockBanks{};
    int selectedClkBank = 0;
    int globalClkBankIdx = 0;
    std::array<StackBank, kStackBankCount> stackBanks{};
    int selectedStkBank = 0;
    int globalStkBankIdx = -1;
    int sustainState = 0; // Play Mode as stored: 0 Loop On, 1 Loop Off, 2 Trig Refresh, 3 Trig Free, 4 Trig Cycle
    int rangeOctaves = 4;
    int rangeSemitones = 0;
    bool rangeSemitoneMode = false;
    int rootDirectionBank = -1;
    int rootClockBank = -1;
    std::array<int, 11> fixedKnobDirBanks{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int, 11> fixedKnobClkBanks{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int, 12> midiXposeDirBanks{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int, 12> midiXposeClkBanks{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    bool operator== (const SequenceSettings&) const = default;
};

// The sequence-settings layer of one pattern bank: the same fields, layout and defaults as the main settings.
using PatternBankSequenceState = SequenceSettings;
