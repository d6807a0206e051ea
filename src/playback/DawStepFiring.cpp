/*
 * Turns one step into scheduled notes. The ratchet shape is drawn first, then one of three paths
 * places the notes: hits that walk through the chord, delay echoes, or a normal step whose notes
 * may repeat. Each path works out onset and end in quarter notes, lets keepSoundingPart trim or
 * drop what lies before the block, and hands the rest to scheduleNote. The notes fired are then
 * recorded in the engine's state.
 */
#include "playback/DawBlockScheduler.h"

#include "playback/ChordOrder.h"
#include "playback/DelayEchoDistance.h"
#include "playback/Xorshift.h"

#include <algorithm>
#include <cmath>

// Ratchet shapes and controller lanes draw from this one engine state, so adding, removing or
// reordering a draw changes the values that later draws get.
[[gnu::hot]] double PlaybackEngine::DawBlockScheduler::nextRatchetUnit()
{
    return Xorshift::unitFromLow24Bits (Xorshift::next (engine.random.ratchet, RandomStates::kRatchetConstant));
}

[[gnu::hot]] RatchetShape PlaybackEngine::DawBlockScheduler::makeRatchetShape (const RuntimeScalarStepValues& values,
                                                                               double stepLengthPpq, float gate)
{
    // The leading :: is needed: inside the class the plain name finds this member, which hides the
    // free function.
    return ::makeRatchetShape (values.ratchetCount, values.ratchetTiming, stepLengthPpq, gate,
                               [this] { return nextRatchetUnit(); });
}

[[gnu::hot]] int PlaybackEngine::DawBlockScheduler::buildEntrances (const PlaybackStep& step,
                                                                    const RuntimeScalarStepValues& values,
                                                                    Entrances& out) const
{
    const int stackCount = values.soundingStackNoteCount();
    // One slot stays reserved for the main note, so the count returned, used + 1, never exceeds
    // the array.
    const int used = std::min (stackCount, kMaxEntrances - 1);

    if (values.arpMs == 0 || stackCount <= 0)
    {
        out[0] = ChordEntrance{step.note, 0.0, true, 0};
        for (int k = 1; k <= used; ++k)
            out[(size_t) k] = ChordEntrance{values.stackNotes[(size_t) (k - 1)], 0.0, false, k};
        return used + 1;
    }

    std::array<int, kMaxEntrances> notes{};
    ChordOrder::arpeggioOrder (step.note, values.stackNotes.data(), used, values.arpMs, notes);

    // Milliseconds to quarter notes: 100 ms at 120 bpm is 100 * 120 / 60000 = 0.2. The sign of
    // arpMs only matters to the ordering above; the spacing is always positive or zero.
    const double spacingPpq = std::abs (values.arpMs) * bpm / 60000.0;
    for (int j = 0; j <= used; ++j)
    {
        const int note = notes[(size_t) j];
        // The ordering returns bare pitches, so the main note is recognised by pitch. A stack note
        // of the same pitch therefore counts as main too and gets source 0.
        ChordEntrance entrance{note, j * spacingPpq, note == step.note, 0};
        if (!entrance.isMain)
        {
            // Recovers the stack position from the pitch: with stack notes 64 and 67, note 67 is
            // at index 1 and gets source 2. Equal stack notes all get the source of the first one.
            const auto* first = std::find (values.stackNotes.begin(), values.stackNotes.begin() + stackCount, note);
            entrance.sourceId =
                first != values.stackNotes.begin() + stackCount ? 1 + (int) (first - values.stackNotes.begin()) : -1;
        }
        out[(size_t) j] = entrance;
    }
    return used + 1;
}

[[gnu::hot]] bool PlaybackEngine::DawBlockScheduler::keepSoundingPart (double& onPpq, double& offPpq,
                                                                       bool lastOfEntrance) const
{
    // Outside a late step soundFromPpq is minus infinity, so every note passes here unchanged.
    if (onPpq >= soundFromPpq)
        return true;

    if (offPpq <= soundFromPpq)
    {
        // For a last note from 4.0 to 4.25, with sound from 4.5 and a share of 0.5, the new end is
        // 4.5 + 0.25 * 0.5 = 4.625.
        if (!lastOfEntrance)
            return false;
        // Over before the block began: the entrance still sounds, for its share of what is left of the step.
        offPpq = soundFromPpq + (offPpq - onPpq) * soundShare;
    }
    // Must come after the end is worked out, which still needs the original onset. A note that
    // spans the block start keeps its end and only loses its beginning.
    onPpq = soundFromPpq;
    return true;
}

[[gnu::hot]] double
PlaybackEngine::DawBlockScheduler::delayEchoDistancePpq (const RuntimeScalarStepValues& values) const
{
    // Sync value 5 gives 0.25 quarter notes whatever the tempo; at 0 or below the milliseconds
    // count, so 250 ms at 120 bpm gives 0.5.
    if (values.ratchetDelaySyncValue >= 1)
        return DelayEchoDistance::syncedQuarterNotes (values.ratchetDelaySyncValue);

    return DelayEchoDistance::clampedMs (values.ratchetDelayMs) * bpm / 60000.0;
}

//======================================================================================================================

[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::firePlaybackStep (const PlaybackStep& step,
                                                                       const RuntimeScalarStepValues& values,
                                                                       double startPpq, double stepLengthPpq)
{
    // A rest leaves before any ratchet draw and leaves the record of the last fired notes
    // untouched.
    if (values.rest)
        return;

    // Drawn with a gate of 1, so the lengths are ungated; the paths multiply in the gate from
    // applyPatternEventCadence themselves. Applying it here as well would shorten the notes twice.
    const auto shape = makeRatchetShape (values, stepLengthPpq, 1.0f);
    const int hits = shape.count;
    const bool hasStackNotes = values.soundingStackNoteCount() > 0;
    const bool entrancesMode = values.stackRatchetMode == RuntimeScalarStepValues::kStackRatchetEntrances;
    const bool delay = hits >= 2 && values.ratchetTiming == RatchetShape::delay;

    if (hits >= 2 && entrancesMode && !delay && hasStackNotes)
        fireEntrancesRatchets (step, values, shape, startPpq);
    else if (delay)
        fireDelayRatchets (step, values, hits, startPpq, stepLengthPpq);
    else
        fireNormalStep (step, values, shape, startPpq, stepLengthPpq);

    auto& state = engine.state;
    state.lastFiredMainNote = step.note;

    // Delay echoes that walk through the chord end by themselves; the next step ends only the main note.
    if (delay && entrancesMode && hasStackNotes)
        return;

    // Appends only while there is spare capacity, so push_back never allocates on the audio
    // thread; stack notes beyond that are not recorded.
    for (int k = 0; k < values.soundingStackNoteCount(); ++k)
        if (state.lastFiredStackNotes.size() < state.lastFiredStackNotes.capacity())
            state.lastFiredStackNotes.push_back (values.stackNotes[(size_t) k]);
}

// The ratchet hits walk through the chord, each ending a still-sounding copy of its note first.
[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::fireEntrancesRatchets (const PlaybackStep& step,
                                                                            const RuntimeScalarStepValues& values,
                                                                            const RatchetShape& shape, double startPpq)
{
    std::array<int, kMaxEntrances> notes{};
    const int noteCount = ChordOrder::entrancesModeNotes (step.note, values.stackNotes.data(),
                                                          values.soundingStackNoteCount(), values.arpMs, notes);

    const int velocity = engine.effectiveVelocity (values);
    const int outCode = step.midiOutCode;
    for (int k = 0; k < shape.count; ++k)
    {
        // Wraps round when there are more hits than notes: five hits over three notes play indices
        // 0, 1, 2, 0, 1.
        const int note = notes[(size_t) (k % noteCount)];
        const auto cadence = engine.applyPatternEventCadence (velocity, values.gate, k != 0);
        double onset = startPpq + shape.offsets[(size_t) k];
        double end = onset + cadence.gate * shape.lengths[(size_t) k];
        if (!keepSoundingPart (onset, end, k + 1 == shape.count))
            continue;
        // Carries no note id, so it can end a copy left from an earlier hit or step. It is
        // scheduled before the new note, which has its own id and its own note-off.
        scheduleNoteOff (onset, note, outCode, -1);
        scheduleNote (onset, end, note, cadence.velocity, outCode, -1);
    }
}

// The chord sounds once, then echoes follow every echo distance, each lasting the whole gated step.
[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::fireDelayRatchets (const PlaybackStep& step,
                                                                        const RuntimeScalarStepValues& values,
                                                                        int hitCount, double startPpq,
                                                                        double stepLengthPpq)
{
    const double distance = delayEchoDistancePpq (values);
    Entrances entrances;
    const int entranceCount = buildEntrances (step, values, entrances);
    const int stackCount = values.soundingStackNoteCount();
    const bool echoesWalkTheChord =
        stackCount > 0 && values.stackRatchetMode == RuntimeScalarStepValues::kStackRatchetEntrances;
    const int velocity = engine.effectiveVelocity (values);
    const int outCode = step.midiOutCode;

    for (int j = 0; j < entranceCount; ++j)
    {
        const auto& entrance = entrances[(size_t) j];
        // When the echoes walk the chord, only the main note sounds at first; the stack notes come
        // in through the echoes below.
        if (echoesWalkTheChord && !entrance.isMain)
            continue;

        const auto cadence = engine.applyPatternEventCadence (velocity, values.gate, false);
        double onset = startPpq + entrance.offsetPpq;
        double end = onset + cadence.gate * stepLengthPpq;
        // Passes true because this is the entrance's guaranteed sounding: on a late step it is
        // kept even if already over, while the echoes below pass false and may be dropped.
        if (keepSoundingPart (onset, end, true))
            scheduleNote (onset, end, entrance.note, cadence.velocity, outCode, entrance.sourceId);
    }

    if (!echoesWalkTheChord)
    {
        for (int j = 0; j < entranceCount; ++j)
        {
            const auto& entrance = entrances[(size_t) j];
            if (!entrance.isMain && !values.stackRatchet)
                continue;

            // The first sounding counts as hit 0, so four hits make three echoes. With a start of
            // 8.0, an offset of 0.2 and a distance of 0.5, the second echo falls at 9.2.
            for (int k = 1; k < hitCount; ++k)
            {
                const auto cadence = engine.applyPatternEventCadence (velocity, values.gate, true);
                double onset = startPpq + entrance.offsetPpq + k * distance;
                double end = onset + cadence.gate * stepLengthPpq;
                if (keepSoundingPart (onset, end, false))
                    scheduleNote (onset, end, entrance.note, cadence.velocity, outCode, entrance.sourceId);
            }
        }
        return;
    }

    std::array<int, kMaxEntrances> chord{};
    const int chordSize = ChordOrder::echoChordNotes (values.stackNotes.data(), stackCount, values.arpMs, chord);

    for (int k = 1; k < hitCount; ++k)
    {
        // Echo 1 takes the first chord note, hence k - 1; with three notes, echoes 1 to 4 play
        // indices 0, 1, 2, 0.
        const int note = chord[(size_t) ((k - 1) % chordSize)];
        const auto cadence = engine.applyPatternEventCadence (velocity, values.gate, true);
        // Counted from the step start, without the main note's arpeggio offset.
        double onset = startPpq + k * distance;
        double end = onset + cadence.gate * stepLengthPpq;
        if (keepSoundingPart (onset, end, false))
            scheduleNote (onset, end, note, cadence.velocity, outCode, -1);
    }
}

// Every entrance sounds once for the gated step; the main note, and the stack notes when they ratchet too, repeat
// as the ratchet shape says. A hit ends at the latest where the next hit of its note starts: one channel cannot
// sound a pitch twice, so a longer hit (Fr draws lengths up to 15 % over their share) would otherwise end the next
// one early.
[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::fireNormalStep (const PlaybackStep& step,
                                                                     const RuntimeScalarStepValues& values,
                                                                     const RatchetShape& shape, double startPpq,
                                                                     double stepLengthPpq)
{
    Entrances entrances;
    const int entranceCount = buildEntrances (step, values, entrances);
    const int velocity = engine.effectiveVelocity (values);
    const int outCode = step.midiOutCode;

    for (int j = 0; j < entranceCount; ++j)
    {
        const auto& entrance = entrances[(size_t) j];
        const double entranceStart = startPpq + entrance.offsetPpq;

        // Stack notes that do not ratchet skip this branch and sound once for the gated step, even
        // while the main note repeats.
        if (shape.count >= 2 && (entrance.isMain || values.stackRatchet))
        {
            for (int k = 0; k < shape.count; ++k)
            {
                const auto cadence = engine.applyPatternEventCadence (velocity, values.gate, k != 0);
                double onset = entranceStart + shape.offsets[(size_t) k];
                double end = onset + cadence.gate * shape.lengths[(size_t) k];
                // With offsets 0 and 0.25 and a first length of 0.28 at full gate, the first hit
                // ends at 0.25. The last hit has no successor and keeps its full length.
                if (k + 1 < shape.count)
                    end = std::min (end, entranceStart + shape.offsets[(size_t) k + 1]);
                if (keepSoundingPart (onset, end, k + 1 == shape.count))
                    scheduleNote (onset, end, entrance.note, cadence.velocity, outCode, entrance.sourceId);
            }
            continue;
        }

        // A single sounding is gated against the step length, not a ratchet share, and is its
        // entrance's last, so a late step still lets it sound.
        const auto cadence = engine.applyPatternEventCadence (velocity, values.gate, false);
        double onset = entranceStart;
        double end = entranceStart + cadence.gate * stepLengthPpq;
        if (keepSoundingPart (onset, end, true))
            scheduleNote (onset, end, entrance.note, cadence.velocity, outCode, entrance.sourceId);
    }
}
