/*
 * Works out what playback would use from the bound settings, the runtime state and the panel's
 * working copy. Settings and runtime may be null, and the answers then fall back to neutral values
 * such as 0, 60 or an empty list. The plain stack getters pass -1 to the per-bank ones, so the
 * choice of bank is made in one place. Clock and start-note answers can follow the last played
 * note, so they may change between two calls without any edit.
 */
#include "model/PositiveModulo.h"
#include "model/SequenceRouting.h"
#include "pages/SequenceControls.h"

#include <algorithm>

// Read-only answers about the bound pattern: which banks a note uses, what plays, where it starts.

namespace
{
// Stand in for null pointers, so that an unbound panel goes through the same routing functions as
// a bound one.
const SequenceSettings kDefaultSettings{};
const PatternRuntimeState kDefaultRuntime{};
} // namespace

int SequenceControls::resolveDirectionBankForNote (int note) const
{
    // The leading :: is required: the member has the same name and would otherwise hide the free
    // function.
    return ::resolveDirectionBankForNote (settings != nullptr ? *settings : kDefaultSettings, note);
}

int SequenceControls::resolveClockBankForNote (int note) const
{
    return ::resolveClockBankForNote (settings != nullptr ? *settings : kDefaultSettings,
                                      runtime != nullptr ? *runtime : kDefaultRuntime, note);
}

//======================================================================================================================
// Stacks: the active bank is the global one when set, else the selected one.

namespace
{
// Any bank number out of range, such as the -1 the plain getters pass, selects the default bank.
// The result refers into the settings and is valid only as long as they are.
const StackBank& stackBankOrActive (const SequenceSettings& s, int bank)
{
    const int b = bank >= 0 && bank < SequenceSettings::kStackBankCount ? bank : resolveDefaultStackBank (s);
    return s.stackBanks[(size_t) b];
}
} // namespace

std::vector<StackEntry> SequenceControls::getActiveStackEntries() const
{
    return settings != nullptr ? stackBankOrActive (*settings, -1).entries : std::vector<StackEntry>{};
}

int SequenceControls::getStackArpMs() const
{
    return getStackBankArpMs (-1);
}

bool SequenceControls::isStackRatchetEnabled() const
{
    // The mode is a number rather than a flag; each value above 0 counts as enabled.
    return getStackRatchetMode() > 0;
}

int SequenceControls::getStackRatchetMode() const
{
    return getStackBankRatchetMode (-1);
}

int SequenceControls::getStackMethod() const
{
    return getStackBankMethod (-1);
}

int SequenceControls::getStackBankMethod (int bank) const
{
    return settings != nullptr ? stackBankOrActive (*settings, bank).method : 0;
}

int SequenceControls::getStackBankArpMs (int bank) const
{
    return settings != nullptr ? stackBankOrActive (*settings, bank).arpMs : 0;
}

bool SequenceControls::isStackBankRatchetEnabled (int bank) const
{
    return getStackBankRatchetMode (bank) > 0;
}

int SequenceControls::getStackBankRatchetMode (int bank) const
{
    return settings != nullptr ? stackBankOrActive (*settings, bank).ratchetModeStack : 0;
}

//======================================================================================================================
// Direction, Range, length.

std::vector<int> SequenceControls::getStepPattern() const
{
    const auto& d = working.direction;
    // The count becomes an iterator offset, so it is clamped to keep the copy inside stepValues; 0
    // gives an empty list.
    const int count = std::clamp (d.stepCount, 0, SequencePanelWorkingCopy::kMaxDirectionSteps);
    return {d.stepValues.begin(), d.stepValues.begin() + count};
}

int SequenceControls::getLoopState() const
{
    return working.direction.loopState;
}

int SequenceControls::getDirection() const
{
    const int d = working.direction.direction;
    // Values outside 1 to 3 read as 0, so callers need to handle four cases only.
    return d >= 1 && d <= 3 ? d : 0;
}

int SequenceControls::getSustainState() const
{
    const int s = settings != nullptr ? settings->sustainState : 0;
    return s >= 1 && s <= 4 ? s : 0;
}

int SequenceControls::getSpanSemitones() const
{
    if (settings == nullptr)
        return 0;
    // Two octaves and 5 semitones give 29; the limits keep the result between 0 and 107.
    return std::clamp (settings->rangeOctaves, 0, 8) * 12 + std::clamp (settings->rangeSemitones, 0, 11);
}

int SequenceControls::getTotalSteps() const
{
    return sequence_panel::runtimeLength (runtime);
}

//======================================================================================================================
// Clock reads as playback sees them: the bank the last played note routes to.

int SequenceControls::getClockReadCount() const
{
    if (settings == nullptr)
        return 1;
    // Stays -1 without a runtime, and the bank is then resolved for no particular note.
    const int note = runtime != nullptr ? runtime->lastPlayedMidiNote.get() : -1;
    return std::clamp (settings->clockBanks[(size_t) resolveClockBankForNote (note)].clockReadValue, 1, 32);
}

bool SequenceControls::isClockTickActive (int position) const
{
    // The range test must come before the array accesses below, which use position as an index.
    if (position < 0 || position >= SequencePanelWorkingCopy::kMaxClockReads || settings == nullptr)
        return false;
    const int note = runtime != nullptr ? runtime->lastPlayedMidiNote.get() : -1;
    const auto& bank = settings->clockBanks[(size_t) resolveClockBankForNote (note)];
    if (bank.clockReadValue <= 0 || position == 0)
        return position == 0;
    // A played note makes the stored bank decide; before that, the circles of the working copy
    // answer, so the panel's own state shows.
    if (note >= 0)
        return bank.clockCircles[(size_t) position];
    if (working.clock.readCount <= 0)
        return position == 0;
    return working.clock.circles[(size_t) position];
}

//======================================================================================================================
// Where the pattern starts.

bool SequenceControls::isOctaveMidiMode() const
{
    // In the root bank modes the saved setting is read instead of the knob. The value 9 stands for
    // following the played note, as in getStartMidiNote().
    if (settings != nullptr && (working.rootBankMode || working.rootClockBankMode))
        return settings->savedStartingOctave == 9;
    return (int) startingOctaveKnob.slider.getValue() == 9;
}

// Yields a note from 21 to 108. While transposing, the pitch class is ignored and the live root is
// shifted; otherwise the note is built from pitch class and octave, so pitch class 0 in octave 3
// gives 48.
int SequenceControls::getStartMidiNote (int pitchClass) const
{
    if (settings == nullptr)
        return 60;
    const auto& s = *settings;
    int base = 0;
    if (s.midiTransposeActive)
    {
        base = runtime != nullptr ? runtime->midiTransposeRoot.get() : 60;
    }
    else
    {
        int octave = std::clamp (s.savedStartingOctave, 0, 9);
        if (octave == 9)
        {
            const int last = runtime != nullptr ? runtime->lastPlayedMidiNote.get() : -1;
            // Undoes the octave + 1 used below: note 64 gives 64 / 12 - 1 = 4. With no note played
            // yet, octave 4 is used.
            octave = last >= 0 ? last / 12 - 1 : 4;
        }
        base = pitchClassOf (pitchClass) + 12 * (octave + 1);
        // Moving by a whole octave keeps the pitch class, which a plain clamp would lose: octave 0
        // with pitch class 0 gives 12 and becomes 24, not 21. For saved octaves 0 to 8 one move is
        // enough.
        if (base < 21)
            base += 12;
        if (base > 108)
            base -= 12;
    }
    base = std::clamp (base, 21, 108);
    // The shift is added to a root already in range, so the result needs its own clamp: 60 with
    // one octave up and 2 semitones down gives 70, while 100 with two octaves up ends at 108.
    if (s.midiTransposeActive)
        base += std::clamp (s.midiOctaveShift, -2, 2) * 12 + std::clamp (s.midiSemitoneShift, -7, 7);
    return std::clamp (base, 21, 108);
}

int SequenceControls::getStartOffsetForDegree (int degree) const
{
    if (settings == nullptr)
        return 1;
    // Degrees 1 to 11 map to entries 0 to 10; the root has no entry, and
    // resolveStartOffsetForNote() answers 1 for it.
    const int v = settings->savedStartOffsets[(size_t) (std::clamp (degree, 1, 11) - 1)];
    return v <= 0 ? 1 : std::min (v, sequence_panel::runtimeLength (runtime));
}

int SequenceControls::resolveStartOffsetForNote (int note) const
{
    // The outer pitchClassOf is needed because the difference can be negative: note 60 with root 9
    // gives -9, which is degree 3.
    const int degree = pitchClassOf (pitchClassOf (note) - getRootPC());
    return degree == 0 ? 1 : getStartOffsetForDegree (degree);
}
