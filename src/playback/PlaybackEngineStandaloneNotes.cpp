/*
 * Turns one fired step into sounding notes: a block chord, an arpeggio, a ratcheted run, or a
 * delay with echoes. The cadence is applied while scheduling, so the velocities and gates are
 * already fixed when the delayed actions run. Those actions carry the step's generation, except
 * echoes, which carry the branch generation. The notes fired are recorded in
 * state.lastFiredMainNote and state.lastFiredStackNotes, and the ending actions clear these
 * records again. A note must be ended with the source id it was started with, which is why the
 * chord slots travel along with the notes.
 */
#include "playback/PlaybackEngine.h"

#include "playback/RatchetShape.h"
#include "playback/StandaloneStepPlan.h"

#include <algorithm>
#include <optional>

// A fired step's notes on the standalone timers: what sounds at once and what the delayed actions play and end.

namespace
{
using StandaloneStepPlan::atLeastOneMs;
using StandaloneStepPlan::truncatedMs;
} // namespace

//======================================================================================================================
// What the delayed actions do

void PlaybackEngine::endStepNote (int note, int sourceId, bool isMain)
{
    noteOff (note, -1, sourceId);
    // The record is cleared only while it still names this note, so a late end cannot wipe the
    // record of a newer main note.
    if (isMain && state.lastFiredMainNote == note)
        state.lastFiredMainNote = -1;
}

// Ends a whole chord in one action. The main note goes through endStepNote so that its record is
// dropped too, while the stack record is emptied in one go because its notes end together.
void PlaybackEngine::endStepChord (int mainNote, int mainSourceId, const StepChordNotes& stackNotes)
{
    endStepNote (mainNote, mainSourceId, true);
    for (int k = 0; k < stackNotes.count; ++k)
        noteOff (stackNotes.notes[(size_t) k], -1, stackNotes.sourceIds[(size_t) k]);
    state.lastFiredStackNotes.clear();
}

void PlaybackEngine::appendFiredStackNote (int note)
{
    state.lastFiredStackNotes.push_back (note);
}

// A repeated hit first ends a still-sounding copy of its note.
void PlaybackEngine::playRatchetHit (int note, int velocity, bool isMain)
{
    noteOff (note, -1, -1);
    noteOn (note, velocity, -1, -1);
    if (isMain)
        state.lastFiredMainNote = note;
    else
        appendFiredStackNote (note);
}

// Unlike playRatchetHit, this does not end a sounding copy first, and it files the note as a stack
// note even when it is the chord's main note. fireDelayRatchets therefore records the main note
// itself.
void PlaybackEngine::playSingleNote (int note, int velocity)
{
    noteOn (note, velocity, -1, -1);
    appendFiredStackNote (note);
}

//======================================================================================================================
// Scheduling them

void PlaybackEngine::playEntranceOnce (int note, int offsetMs, int velocity, float gate, double stepMs, int generation)
{
    // Passing false marks this as a plain event, so lanes that count ratchet hits neither change
    // it nor advance.
    const auto cadence = applyPatternEventCadence (velocity, gate, false);
    const int hitVelocity = cadence.velocity;
    runAfterDelay (offsetMs, ActionGuard::step, generation,
                   [this, note, hitVelocity] { playSingleNote (note, hitVelocity); });
    // The end is counted from the onset: offset 30, gate 0.5 and a 200 ms step end the note at 130
    // ms. The max keeps a negative offset from pulling the end forward and shortening the note.
    runAfterDelay (std::max (0, offsetMs) + atLeastOneMs (cadence.gate * stepMs), ActionGuard::step, generation,
                   [this, note] { noteOff (note, -1, -1); });
}

// Schedules one hit as a start and end pair. The length arrives with the gate already multiplied
// in, and both actions use source -1 so that the end matches the start.
void PlaybackEngine::scheduleRatchetHit (int note, int onsetMs, int velocity, double lengthMs, bool isMain,
                                         int generation)
{
    runAfterDelay (onsetMs, ActionGuard::step, generation,
                   [this, note, velocity, isMain] { playRatchetHit (note, velocity, isMain); });
    runAfterDelay (std::max (0, onsetMs) + atLeastOneMs (lengthMs), ActionGuard::step, generation,
                   [this, note, isMain] { endStepNote (note, -1, isMain); });
}

// Echoes are branch notes: they outlive their step and are counted per note, so a later step's cut leaves them
// sounding and one echo's end does not cut another echo of the same note.
void PlaybackEngine::scheduleEcho (int note, int onsetMs, int velocity, int lengthMs, int outCode, int generation)
{
    runAfterDelay (onsetMs, ActionGuard::branch, generation,
                   [this, note, velocity, outCode] { branchNoteOn (note, velocity, outCode); });
    // The length is added as it stands; callers have already raised it to at least 1 ms, so the
    // end falls after the start.
    runAfterDelay (std::max (0, onsetMs) + lengthMs, ActionGuard::branch, generation,
                   [this, note, outCode] { branchNoteOff (note, outCode); });
}

//======================================================================================================================
// A step without ratchets

void PlaybackEngine::fireStandaloneNormalStep (const PlaybackStep& step, const RuntimeScalarStepValues& values,
                                               int stepIndex, double stepMs, float gate, int generation,
                                               int clockPosition)
{
    // Emptied before the new notes are recorded, so the list does not mix this step's stack notes
    // with the previous step's.
    state.lastFiredStackNotes.clear();
    const int velocity = effectiveVelocity (values);
    const int stackCount = values.soundingStackNoteCount();
    bool cadenceSetAGate = false;

    if (values.arpMs == 0 || stackCount == 0)
    {
        // The chord at once, each note with its chord slot.
        StepChordNotes stackNotes;
        // Slot 0 is the main note and slot s is stack note s - 1, so two stack notes give slots 0,
        // 1 and 2. The slot doubles as the source id that the ending action must pass back.
        for (int slot = 0; slot <= stackCount; ++slot)
        {
            const int note = slot == 0 ? step.note : values.stackNotes[(size_t) slot - 1];
            // Called once per note, so a three-note chord counts as three events for the cadence
            // lanes, and its notes may get different velocities.
            const auto cadence = applyPatternEventCadence (velocity, gate, false);
            noteOn (note, cadence.velocity, -1, slot);
            if (slot > 0)
            {
                appendFiredStackNote (note);
                stackNotes.notes[(size_t) stackNotes.count] = note;
                stackNotes.sourceIds[(size_t) stackNotes.count++] = slot;
            }

            // A gate from the cadence gives this note its own end. The common end below is then
            // left out, so the chord is not ended twice.
            if (cadence.gateSet)
            {
                cadenceSetAGate = true;
                runAfterDelay (atLeastOneMs (cadence.gate * stepMs), ActionGuard::step, generation,
                               [this, note, slot] { endStepNote (note, slot, slot == 0); });
            }
        }

        broadcastStep (step.note, stepIndex, clockPosition);

        // At a full gate in a Loop mode nothing ends the chord: the next step cuts it, so full-gate notes play legato.
        if (!cadenceSetAGate && (gate < 1.0f || isTrigMode()))
            runAfterDelay (atLeastOneMs (gate * stepMs), ActionGuard::step, generation,
                           [this, mainNote = step.note, stackNotes] { endStepChord (mainNote, 0, stackNotes); });
        return;
    }

    // An arpeggio: the notes enter one after another, without chord slots.
    const auto chord =
        StandaloneStepPlan::buildEntrances (step.note, values.stackNotes.data(), stackCount, values.arpMs);
    // The stack notes are recorded before the first one enters, so the record covers the whole
    // arpeggio from the start. Source -1 matches the noteOn calls below, which pass no chord slot.
    StepChordNotes stackNotes;
    for (int j = 0; j < chord.count; ++j)
    {
        const auto& entrance = chord.entrances[(size_t) j];
        if (!entrance.isMain)
        {
            appendFiredStackNote (entrance.note);
            stackNotes.notes[(size_t) stackNotes.count] = entrance.note;
            stackNotes.sourceIds[(size_t) stackNotes.count++] = -1;
        }
    }

    int lastOffsetMs = 0;
    for (int j = 0; j < chord.count; ++j)
    {
        const auto& entrance = chord.entrances[(size_t) j];
        const auto cadence = applyPatternEventCadence (velocity, gate, false);
        const int note = entrance.note;
        const int entranceVelocity = cadence.velocity;
        runAfterDelay (entrance.offsetMs, ActionGuard::step, generation,
                       [this, note, entranceVelocity] { noteOn (note, entranceVelocity, -1, -1); });
        // The common end waits for the latest entrance: offsets 0, 50 and 100 with gate 0.5 and a
        // 200 ms step end all notes together at 200 ms, so early notes ring longer than late ones.
        lastOffsetMs = std::max (lastOffsetMs, entrance.offsetMs);

        if (cadence.gateSet)
        {
            cadenceSetAGate = true;
            // Here the gate runs from the note's own entrance: offset 50, gate 0.5 and a 200 ms
            // step end it at 150 ms. The floor of 1 keeps the end from falling at 0.
            runAfterDelay (std::max (1, entrance.offsetMs + truncatedMs (cadence.gate * stepMs)), ActionGuard::step,
                           generation, [this, note, isMain = entrance.isMain] { endStepNote (note, -1, isMain); });
        }
    }

    broadcastStep (step.note, stepIndex, clockPosition);

    // Unlike the block chord, an arpeggio gets its end scheduled at a full gate in a Loop mode as
    // well.
    if (!cadenceSetAGate)
        runAfterDelay (lastOffsetMs + atLeastOneMs (gate * stepMs), ActionGuard::step, generation,
                       [this, mainNote = step.note, stackNotes] { endStepChord (mainNote, -1, stackNotes); });
}

//======================================================================================================================
// A step with ratchets

double PlaybackEngine::nextStandaloneUnit (juce::Random& stepRandom)
{
    // A generator set on the engine takes precedence, so its sequence covers these draws too; the
    // step's own generator is the fallback.
    return standaloneRandom != nullptr ? standaloneRandom->nextDouble() : stepRandom.nextDouble();
}

void PlaybackEngine::fireStandaloneRatchetStep (const PlaybackStep& step, const RuntimeScalarStepValues& values,
                                                int stepIndex, double stepMs, float gate, int generation,
                                                int clockPosition)
{
    // At least two hits, whatever count arrives, and no more than the shape has room for.
    const int hits = std::clamp (values.ratchetCount, 2, RatchetShape::kMaxHits);
    const int velocity = effectiveVelocity (values);
    const int stackCount = values.soundingStackNoteCount();

    // Delay timing leaves before a shape is made, so it takes no random numbers for hit lengths.
    if (values.ratchetTiming == RatchetShape::delay)
    {
        fireDelayRatchets (step, values, hits, stepMs, gate, generation);
        broadcastStep (step.note, stepIndex, clockPosition);
        return;
    }

    // Fr lengths draw from a generator made for this step.
    std::optional<juce::Random> stepRandom;
    const auto shape = makeRatchetShape (hits, values.ratchetTiming, stepMs, 1.0f,
                                         [&]
                                         {
                                             // Created at the first draw and then kept, so a
                                             // timing that draws nothing builds no generator and
                                             // later draws continue the same sequence.
                                             if (!stepRandom.has_value())
                                                 stepRandom.emplace();
                                             return nextStandaloneUnit (*stepRandom);
                                         });

    if (values.stackRatchetMode == RuntimeScalarStepValues::kStackRatchetEntrances && stackCount > 0)
    {
        // The hits walk through the chord.
        std::array<int, StandaloneStepPlan::kMaxChordNotes> notes{};
        const int noteCount =
            ChordOrder::entrancesModeNotes (step.note, values.stackNotes.data(), stackCount, values.arpMs, notes);
        for (int j = 0; j < shape.count; ++j)
        {
            // The walk wraps around: three notes and five hits play notes 0, 1, 2, 0, 1.
            const int note = notes[(size_t) (j % noteCount)];
            // The first hit counts as a plain event and the later ones as ratchet hits, so a
            // ratchet-counting lane starts acting at the second hit.
            const auto cadence = applyPatternEventCadence (velocity, gate, j != 0);
            // Main is decided by pitch here, so a stack note equal to the step's note is recorded
            // and ended as the main note.
            scheduleRatchetHit (note, truncatedMs (shape.offsets[(size_t) j]), cadence.velocity,
                                cadence.gate * shape.lengths[(size_t) j], note == step.note, generation);
        }
        broadcastStep (step.note, stepIndex, clockPosition);
        return;
    }

    // The main note, and the stack notes when they ratchet too, repeat as the shape says; other notes sound once.
    const auto chord =
        StandaloneStepPlan::buildEntrances (step.note, values.stackNotes.data(), stackCount, values.arpMs);
    for (int e = 0; e < chord.count; ++e)
    {
        const auto& entrance = chord.entrances[(size_t) e];
        // Without stack ratcheting, a stack note enters once at its arpeggio offset and takes its
        // length from the step, not from the shape.
        if (!entrance.isMain && !values.stackRatchet)
        {
            playEntranceOnce (entrance.note, entrance.offsetMs, velocity, gate, stepMs, generation);
            continue;
        }

        // The whole shape is shifted by the entrance: a note entering at 50 ms with a hit offset
        // of 100 ms sounds at 150 ms. The cadence counts all hits of one note before going on to
        // the next note, which is not the order in time.
        for (int j = 0; j < shape.count; ++j)
        {
            const auto cadence = applyPatternEventCadence (velocity, gate, j != 0);
            scheduleRatchetHit (entrance.note, entrance.offsetMs + truncatedMs (shape.offsets[(size_t) j]),
                                cadence.velocity, cadence.gate * shape.lengths[(size_t) j], entrance.isMain,
                                generation);
        }
    }
    broadcastStep (step.note, stepIndex, clockPosition);
}

// The chord sounds once, then echoes follow every echo distance, each lasting the whole gated step.
void PlaybackEngine::fireDelayRatchets (const PlaybackStep& step, const RuntimeScalarStepValues& values, int hits,
                                        double stepMs, float gate, int generation)
{
    state.lastFiredStackNotes.clear();
    const int velocity = effectiveVelocity (values);
    const int stackCount = values.soundingStackNoteCount();
    const bool echoesWalkTheChord =
        stackCount > 0 && values.stackRatchetMode == RuntimeScalarStepValues::kStackRatchetEntrances;
    const auto chord =
        StandaloneStepPlan::buildEntrances (step.note, values.stackNotes.data(), stackCount, values.arpMs);

    for (int e = 0; e < chord.count; ++e)
    {
        const auto& entrance = chord.entrances[(size_t) e];
        // When the echoes walk the chord, only the main note sounds first; the stack notes are
        // heard as the echoes.
        if (!echoesWalkTheChord || entrance.isMain)
            playEntranceOnce (entrance.note, entrance.offsetMs, velocity, gate, stepMs, generation);
    }
    // Needed because playSingleNote files the main note with the stack notes.
    state.lastFiredMainNote = step.note;

    // Worked out once from the current tempo, so a tempo change does not move echoes already
    // scheduled.
    const int distanceMs =
        StandaloneStepPlan::delayEchoDistanceMs (values.ratchetDelaySyncValue, values.ratchetDelayMs, clock.tempo);
    // Read once so that all echoes of this step share one generation; the step's own generation
    // guards the first sounding alone.
    const int branch = branchGeneration.load();
    const int outCode = step.midiOutCode;

    if (echoesWalkTheChord)
    {
        std::array<int, StandaloneStepPlan::kMaxChordNotes> notes{};
        const int noteCount = ChordOrder::echoChordNotes (values.stackNotes.data(), stackCount, values.arpMs, notes);
        // The hit count includes the first sounding: 4 hits at a distance of 150 ms give echoes at
        // 150, 300 and 450 ms. With two chord notes these play notes 0, 1 and 0.
        for (int k = 1; k < hits; ++k)
        {
            const auto cadence = applyPatternEventCadence (velocity, gate, true);
            scheduleEcho (notes[(size_t) ((k - 1) % noteCount)], k * distanceMs, cadence.velocity,
                          atLeastOneMs (cadence.gate * stepMs), outCode, branch);
        }
        return;
    }

    for (int e = 0; e < chord.count; ++e)
    {
        const auto& entrance = chord.entrances[(size_t) e];
        if (!entrance.isMain && !values.stackRatchet)
            continue;

        // Echoes keep the note's arpeggio offset: an entrance at 40 ms with a distance of 150 ms
        // echoes at 190 and 340 ms, so the spread of the chord is repeated.
        for (int k = 1; k < hits; ++k)
        {
            const auto cadence = applyPatternEventCadence (velocity, gate, true);
            scheduleEcho (entrance.note, entrance.offsetMs + k * distanceMs, cadence.velocity,
                          atLeastOneMs (cadence.gate * stepMs), outCode, branch);
        }
    }
}
