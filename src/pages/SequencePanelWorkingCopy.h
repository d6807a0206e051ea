#pragma once

#include "model/PatternRuntimeState.h"
#include "model/SequenceSettings.h"

#include <array>

// What the sequence panel holds beside the bound settings: which keys route to a bank, the values its root, offset
// and transpose-bank knobs show, and the selected direction, stack and clock banks as shown. The widgets mirror it;
// the loads and saves below move it to and from the settings, so they can be checked without a window.
struct SequencePanelWorkingCopy
{
    static constexpr int kDegreeCount = 11;
    static constexpr int kPitchClassCount = 12;
    static constexpr int kMaxDirectionSteps = DirectionBank::kMaxSteps;
    static constexpr int kMaxStackNotes = 8;
    static constexpr int kMaxClockReads = ClockBank::kMaxClockReads;

    // Keys that route to a direction bank instead of an offset or the octave, and their clock twins.
    bool rootBankMode = false;
    std::array<bool, kDegreeCount> fixedKnobBankModes{};
    std::array<bool, kPitchClassCount> midiXposeBankModes{};
    bool rootClockBankMode = false;
    std::array<bool, kDegreeCount> fixedKnobClockBankModes{};
    std::array<bool, kPitchClassCount> midiXposeClockBankModes{};

    // The values the root (Starting Octave), Start Offset and MIDI Transpose Bank knobs show.
    int rootKnobValue = 9;
    std::array<int, kDegreeCount> startOffsetValues{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::array<int, kPitchClassCount> midiTransposeBankValues{};

    struct Direction
    {
        int direction = 0;
        int loopState = 0;
        bool stepRest = false;
        int stepCount = 1;
        std::array<int, kMaxDirectionSteps> stepValues{1, 1, 1, 1, 1, 1, 1, 1};
        bool operator== (const Direction&) const = default;
    } direction;

    struct Stack
    {
        int method = 0;
        bool reachIgnoresMethod = false;
        int ratchetMode = 0;
        int noteCount = 0;
        std::array<StackEntry, kMaxStackNotes> notes = defaultNotes();
        int arp = 0;
        int gate = 0;
        bool operator== (const Stack&) const = default;

        static constexpr std::array<StackEntry, kMaxStackNotes> defaultNotes()
        {
            std::array<StackEntry, kMaxStackNotes> n{};
            for (auto& e : n)
                e = StackEntry{1, false};
            return n;
        }
    } stack;

    struct Clock
    {
        int syncMode = 0;
        int clockMode = 0;
        int resolution = 3;
        int rhythm = 0;
        int swing = 55;
        int fitValue = 3;
        int linesPerBeat = 4;
        int lpbBeatUnit = 3;
        int readCount = 1;
        std::array<bool, kMaxClockReads> circles = ClockBank{}.clockCircles;
        bool durationLocked = false;
        bool operator== (const Clock&) const = default;
    } clock;

    int fullPatternLength = 0; // 0 = not set: the runtime length bounds the offsets
    int activeClockTick = -1;

    bool operator== (const SequencePanelWorkingCopy&) const = default;
};

namespace sequence_panel
{
int clampedDirectionBank (int bank);
int clampedStackBank (int bank);
int clampedClockBank (int bank);

// The bound of start offsets: the full pattern length when set, else the runtime length; at least 1.
int offsetBound (const SequencePanelWorkingCopy& copy, const PatternRuntimeState* runtime);
// The runtime pattern length, at least 1.
int runtimeLength (const PatternRuntimeState* runtime);

// Bank-mode flags from the routing entries: a key routes to a bank exactly when its entry is 0 or more.
void deriveRoutingModes (SequencePanelWorkingCopy& copy, const SequenceSettings& settings);
// The clock copy of the selected clock bank, values clamped to their ranges (what a rebinding derives).
void takeClockCopy (SequencePanelWorkingCopy& copy, const SequenceSettings& settings);

// What each routing knob shows in its current mode.
int rootKnobValueFor (const SequencePanelWorkingCopy& copy, const SequenceSettings& settings);
int startOffsetValueFor (const SequencePanelWorkingCopy& copy, const SequenceSettings& settings, int degree, int bound);
int midiTransposeBankValueFor (const SequencePanelWorkingCopy& copy, const SequenceSettings& settings, int pitchClass);
void configureRoutingKnobValues (SequencePanelWorkingCopy& copy, const SequenceSettings& settings, int bound);

// Direction bank `bank` into the copy; false (and nothing changed) outside 0..3. Without keepRange the bank's saved
// Range becomes the settings' Range.
bool loadDirectionBank (SequencePanelWorkingCopy& copy, SequenceSettings& settings, int bank, bool keepRange);
void saveDirectionBank (const SequencePanelWorkingCopy& copy, SequenceSettings& settings);

// Stack bank `bank` (clamped to 0..11) into the copy: at most as many notes as it stores entries, the gate within
// the note count (-1 sounds every note), the arpeggio as a direction sign in "Ent" ratchet mode.
void loadStackBank (SequencePanelWorkingCopy& copy, const SequenceSettings& settings, int bank);
void saveStackBank (const SequencePanelWorkingCopy& copy, SequenceSettings& settings);
// The note count clamped to 0..8 with the gate kept inside it.
void setStackNoteCount (SequencePanelWorkingCopy& copy, int count);
// "Ent" mode turns the arpeggio time into its sign; the other modes keep it within -500..500.
void applyStackRatchetModeToArp (SequencePanelWorkingCopy& copy);

// Clock bank `bank` into the copy, the duration lock as its read count makes it; false (and nothing changed) outside
// 0..3. Reads the settings only.
bool loadClockBank (SequencePanelWorkingCopy& copy, const SequenceSettings& settings, int bank);
// Writes the selected bank's read count back clamped, switches circle 0 on while reads exist and locks durations
// exactly then; returns the lock.
bool syncDurationFromClockRead (SequencePanelWorkingCopy& copy, SequenceSettings& settings);
void saveClockBank (const SequencePanelWorkingCopy& copy, SequenceSettings& settings);

// Everything only the panel holds, into the settings: the root, offset and transpose-bank knobs, then the three
// selected banks.
void commit (const SequencePanelWorkingCopy& copy, SequenceSettings& settings, const PatternRuntimeState* runtime);
} // namespace sequence_panel
