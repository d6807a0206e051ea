/*
 * Holds what a piano display shows: the notes of the built pattern and the live state of playback
 * and MIDI input. The setters for intervals and step effects store their input and call rebuild(),
 * which makes the whole sequence anew. playbackStepChanged() then looks steps up in that sequence,
 * updates the playing note and voices, and reports through optional callbacks. The trigger and
 * MIDI methods work on separate live state and don't rebuild.
 */
#include "panes/PianoDisplayState.h"

#include "model/SequenceRouting.h"

#include <algorithm>

namespace
{
// Equal inputs must give equal keys: a fresh random choice on every rebuild would make the keys flicker.
constexpr juce::int64 kDisplaySeed = 0x5eed;
} // namespace

// A plain list replaces entries set earlier; left in place, they would still be passed to the
// builder.
void PianoDisplayState::setIntervals (const std::vector<int>& list, int root)
{
    intervals = list;
    intervalEntries.clear();
    rootPitchClass = root;
    rebuild();
}

// Keeps the entries whole and derives the plain list from them. Semitones 0, 4, 7 give 4, 7, while
// a 0 further down stays in the list.
void PianoDisplayState::setIntervalEntries (const std::vector<IntervalEntry>& entries, int root)
{
    intervalEntries = entries;
    rootPitchClass = root;
    intervals.clear();
    // The fundamental row (a first entry of 0 semitones) is no step.
    for (size_t i = 0; i < entries.size(); ++i)
        if (i > 0 || entries[i].semitones != 0)
            intervals.push_back (entries[i].semitones);
    rebuild();
}

void PianoDisplayState::setStepFxPlaybackData (StepFxMode mode, const std::vector<IntervalEntry>& entries,
                                               int fullStepCount, bool usesDirection, int foldStepCount,
                                               bool noDirection, int cutStepCount,
                                               const std::vector<IntervalEntry>* alt2,
                                               const std::vector<IntervalEntry>* alt3,
                                               const std::vector<IntervalEntry>* alt4)
{
    // Mode 0 is stored as kStepFxModeFollowPattern, and negative counts become 0, so rebuild()
    // passes on neither.
    stepFxMode = mode == 0 ? kStepFxModeFollowPattern : mode;
    stepFxEntries = entries;
    fullPatternStepCount = std::max (fullStepCount, 0);
    userDefinedUsesDirection = usesDirection;
    patternFoldStepCount = std::max (foldStepCount, 0);
    noDirectionSteps = noDirection;
    patternCutStepCount = std::max (cutStepCount, 0);
    const std::array<const std::vector<IntervalEntry>*, 3> lanes{alt2, alt3, alt4};
    // A null lane is stored as empty, which also drops what an earlier call put there.
    for (size_t lane = 0; lane < lanes.size(); ++lane)
        alternateEntries[lane] = lanes[lane] != nullptr ? *lanes[lane] : std::vector<IntervalEntry>{};
    rebuild();
}

void PianoDisplayState::rebuild()
{
    // Everything is cleared before the early return, so without intervals or providers the display
    // is empty instead of showing the previous pattern.
    displayNotes.clear();
    rootNotes.clear();
    cycleNotes.clear();
    steps = {};
    displayLength = 0;
    displayBaseNote = -1;

    if ((intervalEntries.empty() && intervals.empty()) || !sequenceSettingsProvider || !patternRuntimeStateProvider)
        return;

    const auto& settings = sequenceSettingsProvider();
    juce::Random random (kDisplaySeed);
    auto built = buildPlaybackSequenceForPiano (
        intervals, intervalEntries, rootPitchClass, settings, patternRuntimeStateProvider(), stepFxMode, stepFxEntries,
        fullPatternStepCount, userDefinedUsesDirection, patternFoldStepCount, patternCutStepCount, noDirectionSteps,
        settings.midiVelocityEnabled, loopMode, &alternateEntries[0], &alternateEntries[1], &alternateEntries[2],
        random);
    displayNotes = std::move (built.displayNotes);
    rootNotes = std::move (built.cycleReturnNotes);
    cycleNotes = std::move (built.cycleNotes);
    displayBaseNote = built.firstNote;
    displayLength = built.playableStepCount;
    steps = std::move (static_cast<PlaybackSequence&> (built));

    // An empty result isn't announced: the callback runs just for a length above 0.
    if (displayLength > 0 && onDisplayLengthChanged)
        onDisplayLengthChanged (displayLength);
}

// Four voices already present keep their contents; otherwise all four are made anew, each with its
// bank number.
void PianoDisplayState::ensureFourVoices()
{
    if (polyVoices.size() == 4)
        return;
    polyVoices.assign (4, {});
    for (int bank = 0; bank < 4; ++bank)
        polyVoices[(size_t) bank].bank = bank;
}

void PianoDisplayState::playbackStepChanged (int note, int step, int bank)
{
    const bool stepExists = step >= 0 && step < (int) steps.steps.size();
    const PlaybackStep* built = stepExists ? &steps.steps[(size_t) step] : nullptr;

    // A step built from a step effect row reports that row. Otherwise the step number itself is
    // passed on, also when it is negative or beyond the built sequence.
    const int row = built != nullptr && built->stepFxRow >= 0 ? built->stepFxRow : step;
    if (onPlaybackRowChanged)
        onPlaybackRowChanged (row);

    playingNote = note;
    playingStep = step;
    playingStackNotes = built != nullptr ? built->stackNotes : std::vector<int>{};

    // With a bank, a negative step empties that bank's voice and leaves the other three. Without
    // one, a negative step clears them all, while a valid step in polyphonic mode leaves them as
    // they are.
    if (bank >= 0 && polyphonicDisplayMode)
    {
        ensureFourVoices();
        auto& voice = polyVoices[(size_t) std::clamp (bank, 0, 3)];
        voice.note = step < 0 ? -1 : note;
        voice.step = step < 0 ? -1 : step;
        voice.notes = step < 0 ? std::vector<int>{} : playingStackNotes;
        voice.startTime = step < 0 ? 0 : millisecondCounter();
    }
    else if (step < 0 || !polyphonicDisplayMode)
    {
        polyVoices.clear();
    }

    if (!onActiveClockTickChanged)
        return;
    int tick = -1;
    if (step >= 0 && sequenceSettingsProvider && patternRuntimeStateProvider)
    {
        const auto& settings = sequenceSettingsProvider();
        const auto& runtime = patternRuntimeStateProvider();
        // The step's own clock bank comes first, then the one resolved for the last played note,
        // then the global one.
        int clockBank = 0;
        if (built != nullptr && built->clockBank >= 0)
            clockBank = built->clockBank;
        else if (runtime.lastPlayedMidiNote >= 0)
            clockBank = resolveClockBankForNote (settings, runtime, runtime.lastPlayedMidiNote);
        else
            clockBank = settings.globalClkBankIdx;
        clockBank = std::clamp (clockBank, 0, 3);
        // The lower limit of 1 also keeps the modulo from dividing by zero. Step 10 with 4 reads
        // gives tick 2.
        const int reads = std::clamp (settings.clockBanks[(size_t) clockBank].clockReadValue, 1, 32);
        tick = step % reads;
    }
    onActiveClockTickChanged (tick);
}

bool PianoDisplayState::setPolyphonicDisplayMode (bool on)
{
    if (on == polyphonicDisplayMode)
        return false;
    polyphonicDisplayMode = on;
    // Switching off forgets the trigger notes as well; the voices are dropped on a switch either
    // way. Held MIDI notes stay.
    if (!on)
    {
        polyphonicTriggerNotes.clear();
        bankTriggerNotes.fill (-1);
        shownTriggerNote = -1;
        shownTriggerBank = 0;
        lastIncomingMidiNote = -1;
    }
    polyVoices.clear();
    return true;
}

// Keeps the first four different notes after clamping: 60, 60, 200, 64 become 60, 127, 64. The
// result tells whether this list changed.
bool PianoDisplayState::setTriggerNotes (const std::vector<int>& notes)
{
    std::vector<int> fresh;
    for (int note : notes)
    {
        const int n = std::clamp (note, 0, 127);
        if (std::find (fresh.begin(), fresh.end(), n) == fresh.end())
            fresh.push_back (n);
        if (fresh.size() == 4)
            break;
    }

    if (!fresh.empty())
    {
        const auto isOld = [this] (int n) {
            return std::find (polyphonicTriggerNotes.begin(), polyphonicTriggerNotes.end(), n) !=
                   polyphonicTriggerNotes.end();
        };
        int lastNew = -1;
        for (int n : fresh)
            if (!isOld (n))
                lastNew = n;
        // The latest incoming note wins if it is in the list, then the last newly added one.
        // Failing both, the shown note stays, or the last in the list is taken if none was shown.
        // This must run before the old list is replaced, as it decides which notes are new.
        if (lastIncomingMidiNote >= 0 && std::find (fresh.begin(), fresh.end(), lastIncomingMidiNote) != fresh.end())
            shownTriggerNote = std::min (lastIncomingMidiNote, 127);
        else if (lastNew >= 0)
            shownTriggerNote = lastNew;
        else if (shownTriggerNote < 0)
            shownTriggerNote = fresh.back();
    }

    if (fresh == polyphonicTriggerNotes)
        return false;
    polyphonicTriggerNotes = std::move (fresh);
    return true;
}

bool PianoDisplayState::setBankTriggerNotes (std::array<int, 4> notes)
{
    // Out-of-range notes become -1, which means no note, instead of being clamped.
    for (auto& note : notes)
        if (note < 0 || note > 127)
            note = -1;
    if (notes == bankTriggerNotes)
        return false;
    ensureFourVoices();
    for (size_t bank = 0; bank < 4; ++bank)
    {
        if (notes[bank] == bankTriggerNotes[bank])
            continue;
        // A changed bank loses its old voice, while unchanged banks keep theirs. If banks 1 and 2
        // both get new notes, the one in bank 2 is shown, as the later bank overwrites the
        // earlier.
        polyVoices[bank] = PolyVoice{(int) bank, -1, -1, {}, 0};
        if (notes[bank] >= 0)
        {
            shownTriggerNote = notes[bank];
            shownTriggerBank = (int) bank;
        }
    }
    bankTriggerNotes = notes;
    return true;
}

void PianoDisplayState::midiInputNoteOn (int note)
{
    const int n = std::clamp (note, 0, 127);
    // Stays set after the note-off, so setTriggerNotes() can still prefer this note while it is in
    // the list.
    lastIncomingMidiNote = n;
    heldMidiInputNotes.insert (n);
}

void PianoDisplayState::midiInputNoteOff (int note)
{
    // Clamped like the note-on: a note-on beyond the range is held at its end, so its note-off must release it.
    heldMidiInputNotes.erase (std::clamp (note, 0, 127));
}

// Returns false when the tested state is already empty, so a caller can tell that nothing was
// cleared. The playing note and step are left alone.
bool PianoDisplayState::allMidiInputNotesOff()
{
    if (heldMidiInputNotes.empty() && polyphonicTriggerNotes.empty() && polyVoices.empty() &&
        voidSoundingNotes.empty() && shownTriggerNote < 0)
        return false;
    heldMidiInputNotes.clear();
    polyphonicTriggerNotes.clear();
    polyVoices.clear();
    voidSoundingNotes.clear();
    bankTriggerNotes.fill (-1);
    shownTriggerNote = -1;
    shownTriggerBank = 0;
    lastIncomingMidiNote = -1;
    return true;
}
