#pragma once

#include "playback/ChordOrder.h"
#include "playback/HostBlockPosition.h"
#include "playback/PlaybackEngine.h"
#include "playback/RatchetShape.h"

#include <array>
#include <limits>

// One audio block of an engine with MIDI output. Built on the stack by PlaybackEngine::processBlock, it maps
// quarter notes onto the block's samples, runs the engine's step machine for exactly the span of the block and
// writes the events that fall inside it; later events wait in the engine's pending queue. All lasting state lives
// in the engine. Audio thread only, under the processor lock; allocates nothing.
//
// What every block or step runs, here and in the processor, ledger and hand-over it calls, is marked [[gnu::hot]]:
// the compiler packs those functions side by side, so a block that finds them out of the cache (most blocks in a
// host, between other plug-ins) loads a few pages of code rather than a line or two from each of a dozen files.
class PlaybackEngine::DawBlockScheduler
{
public:
    // One note of a step's chord.
    struct ChordEntrance
    {
        int note = -1;          // not yet clamped
        double offsetPpq = 0.0; // arpeggio offset from the step start
        bool isMain = false;
        int sourceId = -1; // 0 the main note, k the k-th stack note, -1 none
    };

    static constexpr int kMaxEntrances = ChordOrder::kMaxChordNotes;
    using Entrances = std::array<ChordEntrance, kMaxEntrances>;

    DawBlockScheduler (PlaybackEngine& engineToRender, int numSamples, juce::MidiBuffer& midiOut,
                       const HostBlockPosition& host);

    // The block's work, in a fixed order.
    void run();

    double getBlockStartPpq() const { return blockStartPpq; }
    double getBlockEndPpq() const { return blockEndPpq; }
    bool isHostPlaying() const { return hostPlaying; }

private:
    // Block order (PlaybackEngineAudio.cpp).
    bool handleTransportEdge();
    void handleHostJump();
    bool engineAtRest() const;
    void noteWhetherAtRest();
    void renderBlockEvents();
    void processTriggerMode();
    void handlePendingResetOrReanchor();
    void placeFirstTickOnSyncGrid();
    void fireImmediateFirstStep();
    void processClockedSteps();
    void finishLoopOffIfTailDrained();
    void runEndOfPlayback();
    void restartPosition();
    int findStepToFire (RuntimeScalarStepValues& values, bool loopOffEndsSearch, bool& reachedLoopOffEnd);
    double tickAdvancePpq (double lengthPpq) const;
    double nextTickPpq (double linePpq, double tickPpq, double lengthPpq) const;
    bool stepLeftOnLine (double linePpq, double tickPpq, double lengthPpq) const;
    void fireStepFromLine (const PlaybackStep& step, const RuntimeScalarStepValues& values, double linePpq,
                           double tickPpq, double lengthPpq);

    // Placing events (DawBlockOutput.cpp).
    int sampleOffsetOf (double ppq) const;
    bool isDueInThisBlock (double ppq) const { return ppq < nextBlockDuePpq; }
    void emitEvent (const PendingMidiEvent& event, int sampleOffset, std::uint32_t noteId = 0);
    void emitReleasedNote (const MidiNoteLedger::Record& record, int sampleOffset);
    // A channel message's three bytes, written straight into the block's buffer as juce::MidiMessage builds them: its
    // factories live out of line, far from this code, and a cold step block would fetch them as well.
    void addChannelMessage (int status, int channel, int data1, int data2, int sampleOffset);
    void addEventMessage (const PendingMidiEvent& event, int sampleOffset);
    void placeEvent (double ppq, const PendingMidiEvent& event, std::uint32_t noteId = 0);
    void drainResolvedNoteOffQueue();
    void drainImmediateQueue (bool noteOffsOnly);
    void renderPendingUpTo (double ppq);
    void dropPendingNotes();
    void cutCurrentNotes();
    void endPreviousStepNotes (int sampleOffset);
    void centrePitchWheel (int outCode, int sampleOffset);
    // A note a step plays: its note-on and its own note-off share a fresh note id, so that the note-off ends this
    // note only and never a later note of the same pitch.
    std::uint32_t nextNoteId();
    void scheduleNote (double onPpq, double offPpq, int note, int velocity, int outCode, int sourceId);
    void scheduleNoteOn (double ppq, int note, int velocity, int outCode, int sourceId, std::uint32_t noteId);
    // Without a note id the note-off ends the oldest sounding note of its pitch and slot.
    void scheduleNoteOff (double ppq, int note, int outCode, int sourceId, std::uint32_t noteId = 0);
    void scheduleController (double ppq, int controller, int value, int outCode);

    // Sounding a step (DawStepFiring.cpp).
    void firePlaybackStep (const PlaybackStep& step, const RuntimeScalarStepValues& values, double startPpq,
                           double stepLengthPpq);
    RatchetShape makeRatchetShape (const RuntimeScalarStepValues& values, double stepLengthPpq, float gate);
    int buildEntrances (const PlaybackStep& step, const RuntimeScalarStepValues& values, Entrances& out) const;
    void fireEntrancesRatchets (const PlaybackStep& step, const RuntimeScalarStepValues& values,
                                const RatchetShape& shape, double startPpq);
    void fireDelayRatchets (const PlaybackStep& step, const RuntimeScalarStepValues& values, int hitCount,
                            double startPpq, double stepLengthPpq);
    void fireNormalStep (const PlaybackStep& step, const RuntimeScalarStepValues& values, const RatchetShape& shape,
                         double startPpq, double stepLengthPpq);
    double delayEchoDistancePpq (const RuntimeScalarStepValues& values) const;
    double nextRatchetUnit();
    // While a step that began on a grid line before the block is fired, the part of a note that lies before the
    // block is cut off; a note over by then is dropped, unless it is the last of its entrance (false then).
    bool keepSoundingPart (double& onPpq, double& offPpq, bool lastOfEntrance) const;

    // Controller lanes (DawCcLanes.cpp).
    void fireCcLanes (const PlaybackStep& step, double startPpq, double stepLengthPpq);
    void fireCcLane (const PlaybackStep::CcLane& lane, std::array<double, 128>& memory, double startPpq,
                     double stepLengthPpq, int outCode, int laneIndex);

    PlaybackEngine& engine;
    int numSamples = 0;
    juce::MidiBuffer& midiOut;
    HostBlockPosition host;
    bool hostPlaying = false;
    double bpm = 120.0;
    double ppqPerSample = 0.0;
    double blockStartPpq = 0.0;
    double blockEndPpq = 0.0;
    // Events from this time on round to the block's end sample, which is the next block's first: they wait for it.
    double nextBlockDuePpq = 0.0;
    double renderedUpToPpq = 0.0; // events due by this time go out at once, later ones wait in the pending queue
    // The grid line of a first tick that the sync grid placed before this block, which fires at the block start; NaN
    // when there is none.
    double lateFirstTickPpq = std::numeric_limits<double>::quiet_NaN();
    // While a step that began on such a line is fired: where its sound starts (the block start), and the share of its
    // length that is left from there. No step is being cut while soundFromPpq is minus infinity.
    double soundFromPpq = -std::numeric_limits<double>::infinity();
    double soundShare = 1.0;
};
