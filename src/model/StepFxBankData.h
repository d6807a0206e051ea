#pragma once

#include "model/IntervalEntry.h"
#include "model/IntervalEntryList.h"

#include <array>
#include <vector>

// Row source of a pattern bank: 1 the StepFX rows follow the pattern's steps, 2 a user-defined step list.
// Older data holds 0, which counts as 1 everywhere.
using StepFxMode = int;
inline constexpr StepFxMode kStepFxModeFollowPattern = 1;
inline constexpr StepFxMode kStepFxModeUserDefined = 2;

// One pattern bank A to D: its StepFX rows, alternates, fold and cut, slot counts, CC lanes and MIDI settings.
// Field names are the pattern file's keys.
struct StepFxBankData
{
    // The bank's target and slew for one CC lane.
    struct MidiCcLane
    {
        int ccNumber = 1; // 128 addresses the internal matrix controller
        int ccSlew = 0;

        bool operator== (const MidiCcLane&) const = default;
    };

    static constexpr int kMidiCcLaneCount = 12;
    static constexpr int kDefaultUserDefinedStepCount = 8;

    bool patternBankInitialised = false; // visited or edited; an unvisited bank may still be filled from bank A
    bool patternBankActive = true;
    StepFxMode mode = kStepFxModeFollowPattern;
    IntervalEntryList intervalEntries;
    IntervalEntryList patternEntries; // alternate lane 1
    IntervalEntryList patternAlt2Entries;
    IntervalEntryList patternAlt3Entries;
    IntervalEntryList patternAlt4Entries;
    IntervalEntryList userEntries;
    int editingAlternate = 1; // lane list the StepFX page's whole-list passes write; not saved
    int userDefinedStepCount = kDefaultUserDefinedStepCount;
    bool userDefinedUsesDirection = false;
    int patternFoldStepCount = 0;
    int patternCutStepCount = 0;
    int patternCutSourceStepCount = 0;
    int stackBankSlotCount = 1;
    int clockBankSlotCount = 1;
    int midiCcLaneCount = 0;
    int midiInChannel = 0; // saved with the bank; routing reads midiInOverrideChannel instead
    bool separateMidiInput = false;
    int midiInOverrideChannel = 0;
    int internalMidiSourceBlock = -1;
    int internalMidiClockMultiplier = 1;
    bool separateMidiOutput = false;
    int midiOutChannel = 1;
    std::array<MidiCcLane, kMidiCcLaneCount> midiCcLanes{};
    // Whether more than one stack slot / clock slot is in use; derived from the slot counts, not saved.
    bool multipleStackSlotsInUse = false;
    bool multipleClockSlotsInUse = false;

    bool operator== (const StepFxBankData&) const = default;
};
