/*
 * Runs two engine setups on identical host positions and compares what they do: a lone engine that
 * processes each block, and a block that decides per engine whether to render it or pass it by.
 * The first test drives both through tempo changes, jumps, stops and a held note, then compares
 * their MIDI and, after each block, their clock state. The second hands work to a resting engine
 * and looks at the very next block. The third calls passOver directly with one condition changed
 * per case.
 */
#include "playback/BlockEngine.h"

#include "support/FakePlayHead.h"
#include "support/TestSequences.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// A block passes its resting engines by through their rest clocks. An engine passed by must come out exactly as one
// that rendered every block itself, and whatever hands it work must get it rendered in the very next block.
namespace
{
using namespace velmo::test;

constexpr double kSampleRate = 44100.0;
constexpr int kBlockSize = 64;

// An event is placed on the time line of the whole run, so that two recordings can be compared
// with one EXPECT_EQ. A wrong sample, a wrong byte or a different order makes them unequal.
struct TimedEvent
{
    std::int64_t sample = 0;
    std::vector<juce::uint8> bytes;

    bool operator== (const TimedEvent&) const = default;
};

// The bytes are copied because the buffer is cleared before the next block. With 64-sample blocks,
// an event at position 10 of the third block is stored at sample 128 + 10 = 138.
void collect (const juce::MidiBuffer& midi, std::int64_t blockStart, std::vector<TimedEvent>& into)
{
    for (const auto metadata : midi)
        into.push_back ({blockStart + metadata.samplePosition,
                         std::vector<juce::uint8> (metadata.data, metadata.data + metadata.numBytes)});
}

void prepare (PlaybackEngine& engine)
{
    engine.enableMidiOutput (true);
    engine.prepareToPlay (kSampleRate, kBlockSize);
    engine.setSequence (makeSequence ({60, 62, 64, 65}), false);
}

// A lone engine that renders every block itself, beside a block whose main engine is passed by while it rests.
struct RestingAndRenderingEngines
{
    // Both sides must have the same sync mode and the same preparation, or their output would
    // differ for reasons unrelated to resting. The lone engine takes the mode directly, while the
    // block takes it from its state through refreshAudioView.
    RestingAndRenderingEngines()
    {
        prepare (lone);
        block.state.sequenceSettings.clockSyncMode = 1; // beat: a restart after a jump finds the grid
        block.refreshAudioView();
        lone.setPatternSyncMode (1);
        block.forEachEngine ([] (PlaybackEngine& engine) { prepare (engine); });
    }

    void renderBlock()
    {
        // The host is read once per block, so both sides work from the same position. The play
        // head moves on only after both are done.
        const auto host = HostBlockPosition::read (&playHead);
        loneMidi.clear();
        blockMidi.clear();
        lone.processBlock (audio, kBlockSize, &loneMidi, host);
        bool mainRendered = false;
        // The callback runs only for engines the block does not pass by. If it never sees the main
        // engine, the block counts as passed by.
        block.forEachEngineToRender (host, kBlockSize,
                                     [&] (PlaybackEngine& engine)
                                     {
                                         mainRendered = mainRendered || &engine == block.engine.get();
                                         engine.processBlock (audio, kBlockSize, &blockMidi, host);
                                     });
        passedBy += mainRendered ? 0 : 1;
        collect (loneMidi, sample, loneEvents);
        collect (blockMidi, sample, blockEvents);
        sample += kBlockSize;
        playHead.advance (kBlockSize, kSampleRate);
    }

    // The clocks are compared after each block, so a drift shows up at the block where it begins,
    // not later as a misplaced note. The end positions must match exactly, without a tolerance. A
    // failed ASSERT leaves only this helper, and the calling test carries on.
    void renderBlocks (int count)
    {
        for (int index = 0; index < count; ++index)
        {
            renderBlock();
            const auto& blockClock = block.engine->getRestClock();
            const auto& loneClock = lone.getRestClock();
            ASSERT_EQ (blockClock.lastHostPlaying, loneClock.lastHostPlaying) << "at sample " << sample;
            ASSERT_EQ (blockClock.previousBlockEndKnown, loneClock.previousBlockEndKnown) << "at sample " << sample;
            ASSERT_EQ (blockClock.previousBlockEndPpq, loneClock.previousBlockEndPpq) << "at sample " << sample;
        }
    }

    PlaybackEngine lone;
    BlockEngine block;
    FakePlayHead playHead;
    juce::AudioBuffer<float> audio{2, kBlockSize};
    juce::MidiBuffer loneMidi, blockMidi;
    std::vector<TimedEvent> loneEvents, blockEvents;
    std::int64_t sample = 0;
    int passedBy = 0;
};

// The first 180 blocks play no note, so the main engine may rest while the host changes under it.
// Then the same note is held on both sides for 2000 blocks, with a jump after 1500, and released.
// Timing lost while the engine was passed by would appear here as shifted events.
TEST (EngineRestClock, AnEnginePassedByWhileAtRestKeepsTimeAndPlaysExactlyAsOneThatRenderedEveryBlock)
{
    RestingAndRenderingEngines engines;
    auto& playHead = engines.playHead;

    engines.renderBlocks (40);
    playHead.bpm = 97.0; // a tempo change
    engines.renderBlocks (40);
    playHead.ppqPosition = 2.0; // the host loops back
    engines.renderBlocks (20);
    playHead.isPlaying = false; // stops, and the engines run on their own clock
    engines.renderBlocks (20);
    playHead.isPlaying = true;
    playHead.ppqPosition = 7.3; // starts again elsewhere
    engines.renderBlocks (30);
    playHead.bpm = juce::Optional<double>(); // a host that stops telling its tempo
    engines.renderBlocks (10);
    playHead.bpm = 140.0;
    engines.renderBlocks (20);
    // Taken before the note-on, so that the count covers the silent stretch alone.
    const int passedByAtRest = engines.passedBy;

    for (auto* engine : {&engines.lone, engines.block.engine.get()})
        engine->handleMidiNoteOn (62, 100);
    // 1500 blocks are 96000 samples, about 2.2 seconds or 5 beats at 140 bpm, enough for several
    // steps of the sequence.
    engines.renderBlocks (1500);
    playHead.ppqPosition = 1.0; // a jump while it plays
    engines.renderBlocks (500);
    for (auto* engine : {&engines.lone, engines.block.engine.get()})
        engine->handleMidiNoteOff (62);
    engines.renderBlocks (200);

    EXPECT_GT (passedByAtRest, 100) << "the resting engine was passed by in most blocks";
    // Without this, two empty recordings would compare equal and prove nothing.
    ASSERT_GT (engines.loneEvents.size(), 20u);
    EXPECT_EQ (engines.blockEvents, engines.loneEvents);
    EXPECT_FALSE (engines.block.restClocks[0].awake.load()) << "at rest again once its last note ended";
}

TEST (EngineRestClock, WhateverHandsARestingEngineWorkHasItRenderedInTheNextBlock)
{
    using Hand = std::function<void (PlaybackEngine&)>;
    struct Case
    {
        std::string name;
        Hand hand;
        bool sends; // the next block carries an event of it
    };
    const std::vector<Case> cases{
        {"a held note, fixed input", [] (PlaybackEngine& e) { e.handleMidiNoteOn (60, 100); }, true},
        {"a held note, transposing input",
         [] (PlaybackEngine& e)
         {
             e.setInputMode (PlaybackEngine::InputMode::midiTranspose);
             e.handleMidiNoteOn (60, 100);
         },
         true},
        {"a trigger from the matrix",
         [] (PlaybackEngine& e)
         {
             e.setSustainMode (PlaybackEngine::SustainMode::trigCycle);
             e.triggerFromMatrix (60, 100);
         },
         true},
        {"play", [] (PlaybackEngine& e) { e.play(); }, true},
        {"a note to send at once", [] (PlaybackEngine& e) { e.pushMidiNoteEvent (true, 60, 100, 1, -1, false, false); },
         true},
        {"a note-off to send", [] (PlaybackEngine& e) { e.pushResolvedMidiNoteOff (60, 1); }, true},
        {"MIDI output switched on again", [] (PlaybackEngine& e) { e.enableMidiOutput (true); }, false},
    };

    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.name);
        RestingAndRenderingEngines engines;
        // The engine must have come to rest first, or finding it awake after the hand-over would
        // say nothing. Each case builds new engines, so no work is left over from the one before.
        engines.renderBlocks (4);
        ASSERT_FALSE (engines.block.restClocks[0].awake.load());
        const int passedBy = engines.passedBy;

        each.hand (*engines.block.engine);
        // The flag must be up as soon as the call returns, because the next block decides by it.
        EXPECT_TRUE (engines.block.restClocks[0].awake.load());
        engines.renderBlock();

        EXPECT_EQ (engines.passedBy, passedBy) << "rendered, not passed by";
        EXPECT_EQ (engines.blockMidi.getNumEvents() > 0, each.sends);
    }
}

// The starting state plays on seamlessly: the last block ended at 8.0 and the host stands at 8.0.
// Being off by 0.005 beats still passes as drift, while 0.05 counts as a jump. With no known end
// there is nothing to compare the position with, so the block is passed over.
TEST (EngineRestClock, PassesABlockOverOnlyWhenTheHostPlaysOnAtAKnownTempo)
{
    struct Case
    {
        std::string name;
        std::function<void (EngineRestClock&, HostBlockPosition&)> change;
        bool passesOver;
    };
    const std::vector<Case> cases{
        {"plays on", [] (EngineRestClock&, HostBlockPosition&) {}, true},
        {"nothing known of the last block",
         [] (EngineRestClock& c, HostBlockPosition&) { c.previousBlockEndKnown = false; }, true},
        {"woken", [] (EngineRestClock& c, HostBlockPosition&) { c.awake = true; }, false},
        {"the host stopped", [] (EngineRestClock&, HostBlockPosition& h) { h.playing = false; }, false},
        {"the host starts", [] (EngineRestClock& c, HostBlockPosition&) { c.lastHostPlaying = false; }, false},
        {"no tempo", [] (EngineRestClock&, HostBlockPosition& h) { h.bpm = 0.0; }, false},
        {"a jump back", [] (EngineRestClock&, HostBlockPosition& h) { h.ppqPosition = 1.0; }, false},
        {"a jump ahead", [] (EngineRestClock&, HostBlockPosition& h) { h.ppqPosition = 8.05; }, false},
        {"a small tempo drift", [] (EngineRestClock&, HostBlockPosition& h) { h.ppqPosition = 8.005; }, true},
    };

    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.name);
        EngineRestClock clock;
        clock.awake = false;
        clock.lastHostPlaying = true;
        clock.previousBlockEndKnown = true;
        clock.previousBlockEndPpq = 8.0;
        clock.setSampleRate (48000.0);
        HostBlockPosition host;
        host.playing = true;
        host.ppqPosition = 8.0;
        host.bpm = 120.0;
        each.change (clock, host);

        const double endBefore = clock.previousBlockEndPpq;
        EXPECT_EQ (clock.passOver (host, 480), each.passesOver);
        // 480 samples at 120 bpm and 48000 Hz are 0.02 beats, so plain playing ends at 8.02. The
        // drift case ends at 8.025, because the end is counted from the host's position and not
        // from the remembered one. A refused block leaves the old end in place.
        EXPECT_EQ (clock.previousBlockEndPpq,
                   each.passesOver ? host.ppqPosition + 480 * (120.0 / 60.0 / 48000.0) : endBefore);
    }
}
} // namespace
