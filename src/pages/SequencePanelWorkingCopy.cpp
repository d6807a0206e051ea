/*
 * Moves sequence settings into a working copy for the panel's controls and writes the edited copy
 * back. The load functions replace one section of the copy from a bank, clamping most numbers on
 * the way, and commit writes the routing knobs and then all three sections. deriveRoutingModes has
 * to run before configureRoutingKnobValues, because the flags decide whether a knob shows a bank
 * or an octave or offset. The save functions write to the bank selected in the settings at that
 * moment, so the selection must still name the bank the copy was loaded from, or the edits land in
 * another one.
 */
#include "pages/SequencePanelWorkingCopy.h"

#include <algorithm>

namespace sequence_panel
{
// Makes any number a valid array index; an index of -1 becomes bank 0.
int clampedDirectionBank (int bank)
{
    return std::clamp (bank, 0, SequenceSettings::kDirectionBankCount - 1);
}

int clampedStackBank (int bank)
{
    return std::clamp (bank, 0, SequenceSettings::kStackBankCount - 1);
}

int clampedClockBank (int bank)
{
    return std::clamp (bank, 0, SequenceSettings::kClockBankCount - 1);
}

// No runtime, or a length below 1, counts as length 1, so the result can serve as the upper end of
// a clamp that starts at 1.
int runtimeLength (const PatternRuntimeState* runtime)
{
    return runtime != nullptr ? std::max (runtime->patternLength, 1) : 1;
}

int offsetBound (const SequencePanelWorkingCopy& copy, const PatternRuntimeState* runtime)
{
    return copy.fullPatternLength > 0 ? copy.fullPatternLength : runtimeLength (runtime);
}

// A flag is on only when the entry names a bank of its own. A key switched into bank mode whose
// entry is still -1 therefore falls back out of it if this runs before a bank is picked.
void deriveRoutingModes (SequencePanelWorkingCopy& copy, const SequenceSettings& s)
{
    copy.rootBankMode = s.rootDirectionBank >= 0;
    copy.rootClockBankMode = s.rootClockBank >= 0;
    for (size_t d = 0; d < copy.fixedKnobBankModes.size(); ++d)
    {
        copy.fixedKnobBankModes[d] = s.fixedKnobDirBanks[d] >= 0;
        copy.fixedKnobClockBankModes[d] = s.fixedKnobClkBanks[d] >= 0;
    }
    for (size_t p = 0; p < copy.midiXposeBankModes.size(); ++p)
    {
        copy.midiXposeBankModes[p] = s.midiXposeDirBanks[p] >= 0;
        copy.midiXposeClockBankModes[p] = s.midiXposeClkBanks[p] >= 0;
    }
}

// Reads the selected bank. Unlike loadClockBank it takes the read count and the duration lock as
// stored and leaves activeClockTick alone.
void takeClockCopy (SequencePanelWorkingCopy& copy, const SequenceSettings& s)
{
    const auto& bank = s.clockBanks[(size_t) clampedClockBank (s.selectedClkBank)];
    auto& c = copy.clock;
    c.syncMode = std::clamp (s.clockSyncMode, 0, 2);
    c.clockMode = std::clamp (bank.clockModeState, 0, 2);
    c.resolution = std::clamp (bank.clockResolutionValue, 1, 10);
    c.rhythm = std::clamp (bank.clockRhythmMode, 0, 2);
    c.swing = std::clamp (bank.clockSwingPercent, 10, 90);
    c.fitValue = bank.clockFitValue;
    c.linesPerBeat = bank.clockLinesPerBeat;
    c.lpbBeatUnit = bank.clockLpbBeatUnit;
    c.readCount = bank.clockReadValue;
    c.circles = bank.clockCircles;
    c.circles[0] = true; // playback always plays the first read, so it is shown on
    c.durationLocked = bank.durationLocked;
}

namespace
{
// A routing knob in bank mode shows its entry, or the global direction bank while the entry is -1.
int bankShown (int entry, const SequenceSettings& s)
{
    return std::clamp (entry >= 0 ? entry : s.globalDirBankIdx, 0, 3);
}
} // namespace

// commit calls this again to see whether the knob was turned, so a change to the clamping here
// also changes when the octave is written.
int rootKnobValueFor (const SequencePanelWorkingCopy& copy, const SequenceSettings& s)
{
    return copy.rootBankMode ? bankShown (s.rootDirectionBank, s) : std::clamp (s.savedStartingOctave, 0, 9);
}

int startOffsetValueFor (const SequencePanelWorkingCopy& copy, const SequenceSettings& s, int d, int bound)
{
    return copy.fixedKnobBankModes[(size_t) d] ? bankShown (s.fixedKnobDirBanks[(size_t) d], s)
                                               : std::clamp (s.savedStartOffsets[(size_t) d], 1, std::max (bound, 1));
}

// Outside bank mode the 0 carries no choice, and commit does not write it.
int midiTransposeBankValueFor (const SequencePanelWorkingCopy& copy, const SequenceSettings& s, int p)
{
    return copy.midiXposeBankModes[(size_t) p] ? bankShown (s.midiXposeDirBanks[(size_t) p], s) : 0;
}

// The bound should be the one commit gets from offsetBound. If an offset stored as 12 were shown
// as 8 here while commit expected 10, the untouched knob would look turned and 8 would be stored.
void configureRoutingKnobValues (SequencePanelWorkingCopy& copy, const SequenceSettings& s, int bound)
{
    copy.rootKnobValue = rootKnobValueFor (copy, s);
    for (int d = 0; d < SequencePanelWorkingCopy::kDegreeCount; ++d)
        copy.startOffsetValues[(size_t) d] = startOffsetValueFor (copy, s, d, bound);
    for (int p = 0; p < SequencePanelWorkingCopy::kPitchClassCount; ++p)
        copy.midiTransposeBankValues[(size_t) p] = midiTransposeBankValueFor (copy, s, p);
}

bool loadDirectionBank (SequencePanelWorkingCopy& copy, SequenceSettings& s, int bank, bool keepRange)
{
    // A bank out of range is refused before anything changes, rather than clamped to another bank.
    if (bank < 0 || bank >= SequenceSettings::kDirectionBankCount)
        return false;
    const auto& b = s.directionBanks[(size_t) bank];
    auto& d = copy.direction;
    d.direction = b.directionState;
    d.loopState = b.loopState;
    d.stepRest = b.directionStepRest;
    // The range lives in the settings and not in the copy, which is why loading can change the
    // settings. With keepRange the current range stays, and the next save stores it in the
    // selected bank.
    if (!keepRange)
    {
        s.rangeOctaves = b.rangeOctaves;
        s.rangeSemitones = b.rangeSemitones;
    }
    d.stepCount = std::clamp (b.stepKnobCount, 0, SequencePanelWorkingCopy::kMaxDirectionSteps);
    // Values past the step count are loaded and saved too, so a step taken away and added back can
    // still have its value.
    for (size_t i = 0; i < d.stepValues.size(); ++i)
        d.stepValues[i] = std::clamp (b.stepValues[i], -12, 12);
    return true;
}

void saveDirectionBank (const SequencePanelWorkingCopy& copy, SequenceSettings& s)
{
    auto& b = s.directionBanks[(size_t) clampedDirectionBank (s.selectedDirBank)];
    const auto& d = copy.direction;
    b.directionState = d.direction;
    b.stepKnobCount = d.stepCount;
    b.loopState = d.loopState;
    b.directionStepRest = d.stepRest;
    b.rangeOctaves = s.rangeOctaves;
    b.rangeSemitones = s.rangeSemitones;
    b.stepValues = d.stepValues;
}

// The gate can never exceed the note count: a gate of 4 becomes 2 when the count drops to 2, and
// raising the count again does not bring the 4 back.
void setStackNoteCount (SequencePanelWorkingCopy& copy, int count)
{
    auto& st = copy.stack;
    st.noteCount = std::clamp (count, 0, SequencePanelWorkingCopy::kMaxStackNotes);
    st.gate = std::clamp (st.gate, 0, st.noteCount);
}

void applyStackRatchetModeToArp (SequencePanelWorkingCopy& copy)
{
    auto& st = copy.stack;
    // In mode 2 just the sign is kept: 120 becomes 1, -40 becomes -1 and 0 stays 0. The old amount
    // is overwritten, so leaving mode 2 does not restore it.
    st.arp = st.ratchetMode == 2 ? (st.arp > 0) - (st.arp < 0) : std::clamp (st.arp, -500, 500);
}

void loadStackBank (SequencePanelWorkingCopy& copy, const SequenceSettings& s, int bank)
{
    const auto& b = s.stackBanks[(size_t) clampedStackBank (bank)];
    auto& st = copy.stack;
    // Taking the smaller of the knob count and the entries present keeps the loop at the end from
    // reading past the bank's entries.
    const int n =
        std::clamp (std::min (b.knobCount, (int) b.entries.size()), 0, SequencePanelWorkingCopy::kMaxStackNotes);
    // Starting from the defaults keeps notes of the bank loaded before from showing up past the
    // new count.
    st.notes = SequencePanelWorkingCopy::Stack::defaultNotes();
    setStackNoteCount (copy, n);
    st.arp = std::clamp (b.arpMs, -500, 500);
    // A negative gate count stands for all notes: with four notes, -1 and 9 both give 4, while 2
    // stays 2. This comes after setStackNoteCount, which has clamped the previous bank's gate.
    st.gate = b.gateCount < 0 ? n : std::min (b.gateCount, n);
    st.ratchetMode = b.ratchetModeStack;
    // This reads both arp and ratchetMode, so it must follow the two assignments.
    applyStackRatchetModeToArp (copy);
    st.method = b.method;
    st.reachIgnoresMethod = b.reachIgnoresMethod;
    for (int i = 0; i < n; ++i)
        st.notes[(size_t) i] = {std::clamp (b.entries[(size_t) i].offset, -24, 24), b.entries[(size_t) i].isSemitone};
}

void saveStackBank (const SequencePanelWorkingCopy& copy, SequenceSettings& s)
{
    auto& b = s.stackBanks[(size_t) clampedStackBank (s.selectedStkBank)];
    const auto& st = copy.stack;
    b.knobCount = st.noteCount;
    b.arpMs = st.arp;
    // An empty stack has its gate clamped to 0; it is stored as -1, which loadStackBank reads as a
    // gate over all notes.
    b.gateCount = st.noteCount > 0 ? st.gate : -1;
    b.ratchetModeStack = st.ratchetMode;
    b.method = st.method;
    b.reachIgnoresMethod = st.reachIgnoresMethod;
    // Resizing drops the entries past the count, so the bank does not remember removed notes.
    b.entries.resize ((size_t) st.noteCount);
    for (int i = 0; i < st.noteCount; ++i)
        b.entries[(size_t) i] = st.notes[(size_t) i];
}

// The bank is put in order first and the copy then follows it, so circle edits held only in the
// copy are replaced. One read or more locks the duration and turns the first circle on in the bank
// itself; the result tells whether the duration is locked.
bool syncDurationFromClockRead (SequencePanelWorkingCopy& copy, SequenceSettings& s)
{
    auto& bank = s.clockBanks[(size_t) clampedClockBank (s.selectedClkBank)];
    const int reads = std::clamp (bank.clockReadValue, 0, SequencePanelWorkingCopy::kMaxClockReads);
    bank.clockReadValue = reads;
    if (reads > 0)
        bank.clockCircles[0] = true;
    copy.clock.circles = bank.clockCircles;
    copy.clock.readCount = reads;
    copy.clock.durationLocked = bank.durationLocked = reads > 0;
    return reads > 0;
}

bool loadClockBank (SequencePanelWorkingCopy& copy, const SequenceSettings& s, int bank)
{
    if (bank < 0 || bank >= SequenceSettings::kClockBankCount)
        return false;
    const auto& b = s.clockBanks[(size_t) bank];
    auto& c = copy.clock;
    c.syncMode = std::clamp (s.clockSyncMode, 0, 2);
    c.clockMode = std::clamp (b.clockModeState, 0, 2);
    c.resolution = std::clamp (b.clockResolutionValue, 1, 10);
    c.rhythm = std::clamp (b.clockRhythmMode, 0, 2);
    c.swing = std::clamp (b.clockSwingPercent, 10, 90);
    c.fitValue = b.clockFitValue;
    c.linesPerBeat = b.clockLinesPerBeat;
    c.lpbBeatUnit = b.clockLpbBeatUnit;
    c.readCount = std::clamp (b.clockReadValue, 0, SequencePanelWorkingCopy::kMaxClockReads);
    c.circles = b.clockCircles;
    c.circles[0] = true; // playback always plays the first read, so it is shown on
    // The lock comes from the count just clamped, not from the bank's stored flag, so the two
    // cannot disagree in the copy.
    c.durationLocked = c.readCount > 0;
    copy.activeClockTick = -1;
    return true;
}

void saveClockBank (const SequencePanelWorkingCopy& copy, SequenceSettings& s)
{
    // What the copy shows of its own (the first read on, the duration lock) is derived from the read count, which the
    // gestures that change it store: a bank saved unchanged stays as it was.
    auto& b = s.clockBanks[(size_t) clampedClockBank (s.selectedClkBank)];
    const auto& c = copy.clock;
    // The sync mode belongs to the settings as a whole, so saving one clock bank changes it for
    // all of them.
    s.clockSyncMode = std::clamp (c.syncMode, 0, 2);
    b.clockModeState = c.clockMode;
    b.clockResolutionValue = c.resolution;
    b.clockRhythmMode = std::clamp (c.rhythm, 0, 2);
    b.clockSwingPercent = std::clamp (c.swing, 10, 90);
    b.clockFitValue = c.fitValue;
    b.clockLinesPerBeat = c.linesPerBeat;
    b.clockLpbBeatUnit = c.lpbBeatUnit;
    b.clockReadValue = std::clamp (c.readCount, 0, SequencePanelWorkingCopy::kMaxClockReads);
    // Loading forces the first circle on in the copy. Keeping the bank's own value across the
    // assignment means a bank that stored it as off still has it off after a save.
    const bool firstRead = b.clockCircles[0];
    b.clockCircles = c.circles;
    b.clockCircles[0] = firstRead;
}

void commit (const SequencePanelWorkingCopy& copy, SequenceSettings& s, const PatternRuntimeState* runtime)
{
    // A key just switched into bank mode keeps its entry at -1 and follows the global bank: its knob shows that
    // bank only as a reminder, so writing it would pin the key to whichever bank is global now. Every bank picked on
    // such a key is written at once by its knob or key.
    const auto commitBank = [] (int& entry, int shown)
    {
        // An entry of 2 with the knob showing 3 becomes 3, while an entry of -1 stays -1 whatever
        // is shown.
        if (entry >= 0)
            entry = std::clamp (shown, 0, 3);
    };
    // A knob is written only when it shows something other than what it would show of the settings: the octave and
    // the offsets are shown within the knobs' ranges, and a value beyond them (a shorter pattern than the offset was
    // set on) stays stored as it was until the knob is turned.
    if (copy.rootBankMode)
        commitBank (s.rootDirectionBank, copy.rootKnobValue);
    else if (copy.rootKnobValue != rootKnobValueFor (copy, s))
        s.savedStartingOctave = std::clamp (copy.rootKnobValue, 0, 9);

    const int bound = offsetBound (copy, runtime);
    // With a bound of 8, a stored 12 shows as 8 and is left alone; turning the knob to 5 stores 5.
    for (size_t d = 0; d < copy.startOffsetValues.size(); ++d)
    {
        if (copy.fixedKnobBankModes[d])
            commitBank (s.fixedKnobDirBanks[d], copy.startOffsetValues[d]);
        else if (copy.startOffsetValues[d] != startOffsetValueFor (copy, s, (int) d, bound))
            s.savedStartOffsets[d] = std::clamp (copy.startOffsetValues[d], 1, bound);
    }
    for (size_t p = 0; p < copy.midiTransposeBankValues.size(); ++p)
        if (copy.midiXposeBankModes[p])
            commitBank (s.midiXposeDirBanks[p], copy.midiTransposeBankValues[p]);

    // These run whether or not anything was edited, so the copy's direction, stack and clock
    // sections must all be loaded before the first commit.
    saveDirectionBank (copy, s);
    saveStackBank (copy, s);
    saveClockBank (copy, s);
}
} // namespace sequence_panel
