/*
 * Checks what PlaybackEngine gives out for notes, controllers and bends, both with MIDI output on
 * and with its internal sound. With MIDI output, calls land in an immediate queue or a resolved
 * note-off queue, and the fixture's take helpers pop those until empty. With internal sound, the
 * engine drives its synth or a recording sampler, and callbacks collect what it publishes. Channel
 * codes steer both paths: 1 to 16 are channels, 17 is the Global Matrix route, and 18 makes no
 * internal sound.
 */
#include "playback/PlaybackEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace
{
using Event = PlaybackEngine::PendingMidiEvent;

// Only records what it is sent. A test can change source or loaded between two calls and see which
// sound source the engine picks for the next note.
struct RecordingSampler : StandaloneSamplerPort
{
    // Inside this struct the plain name Event finds the type of the base class, not the alias
    // above, so these are sampler events and not pending MIDI events.
    void pushEvent (const Event& event) override { events.push_back (event); }
    Source getSource() const override { return source; }
    bool hasSample() const override { return loaded; }
    // Differs from the notes sent while this sampler is attached, so a fundamental mixed up with a
    // note would show.
    int getFundamental() const override { return 57; }

    Source source = Source::sample;
    bool loaded = true;
    std::vector<StandaloneSamplerPort::Event> events;
};

// One published note as the matrix sees it: on, slot (-1 none), note, velocity.
using Published = std::tuple<bool, int, int, int>;

class EngineOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine->onInternalNote = [this] (bool on, int note, int velocity)
        { published.emplace_back (on, -1, note, velocity); };
        // Shares its list with the callback above, which keeps the order across both. A slot of -1
        // arriving here looks the same as a note without a slot.
        engine->onInternalSlotNote = [this] (bool on, int slot, int note, int velocity)
        { published.emplace_back (on, slot, note, velocity); };
        engine->onGlobalMatrixNote = [this] (bool on, int note, int velocity)
        { matrixNotes.emplace_back (on, -1, note, velocity); };
        engine->onInternalCc = [this] (int lane, int value) { internalCc.emplace_back (lane, value); };
    }

    std::vector<Event> takeImmediate()
    {
        std::vector<Event> events;
        Event event;
        while (engine->popImmediateEvent (event))
            events.push_back (event);
        return events;
    }

    std::vector<Event> takeResolved()
    {
        std::vector<Event> events;
        Event event;
        while (engine->popResolvedNoteOff (event))
            events.push_back (event);
        return events;
    }

    void useInternalSound()
    {
        engine->enableMidiOutput (false);
        engine->prepareToPlay (48000.0, 256);
    }

    // A voice that has had its note-off may still be found, so being found is not enough to count
    // as sounding. Tests that expect no voice at all ask findVoice directly.
    bool synthSounds (int note) const
    {
        const auto voice = engine->getSynth().findVoice (note);
        return voice.has_value() && voice->active && !voice->released;
    }

    std::unique_ptr<PlaybackEngine> engine = std::make_unique<PlaybackEngine>();
    std::vector<Published> published;
    std::vector<Published> matrixNotes;
    std::vector<std::pair<int, int>> internalCc;
    // The engine reads this through a pointer, so a test can change it between a note-on and its
    // note-off without telling the engine.
    int transpose = 0;
};

//======================================================================================================================
// MIDI output: events for the next audio block

TEST_F (EngineOutput, NotesBecomeTrackedEventsWithClampedValues)
{
    engine->enableMidiOutput (true);

    // Seven calls give six events: the negative note is dropped, while values out of range are
    // clamped. Note 200 and velocity 300 both become 127, and velocity -4 becomes 0.
    engine->noteOn (200, 300, 5, 2);
    engine->noteOn (-1, 100, 5, 0);
    engine->noteOn (60, -4, 17, 0);
    engine->noteOn (61, 90, 18, 1);
    engine->noteOn (62, 90, 0, 0);
    engine->noteOn (63, 90, -1, 0); // the current out code
    engine->noteOff (300, 9, 3);

    const auto events = takeImmediate();
    ASSERT_EQ (events.size(), 6u);
    // The fields run type, note, velocity, channel code, slot and the clamped note again, then
    // three flags. The second flag asks for publishing; it is clear for code 17 and for note-offs.
    EXPECT_EQ (events[0], (Event{0, 127, 127, 5, 2, 127, true, true, false}));
    EXPECT_EQ (events[1], (Event{0, 60, 0, 17, 0, 60, true, false, false})); // the matrix route is never published
    EXPECT_EQ (events[2], (Event{0, 61, 90, 18, 1, 61, true, true, false}));
    // Code 0 falls back to channel 1, as code 18 does for a MIDI note, while -1 takes the engine's
    // current out code.
    EXPECT_EQ (events[3].channelCode, 1);
    EXPECT_EQ (events[4].channelCode, engine->getCurrentOutCode());
    EXPECT_EQ (events[5], (Event{1, 127, 0, 9, 3, 127, true, false, false}));
    EXPECT_TRUE (published.empty()); // the scheduler publishes when it sends
}

TEST_F (EngineOutput, TheImmediateQueueHolds256EventsAndDropsThe257th)
{
    engine->enableMidiOutput (true);
    // The remainder keeps controller numbers below 120 and so clear of 128, which would go to the
    // internal lane and never reach this queue.
    for (int event = 0; event < 257; ++event)
        engine->pushMidiControllerEvent (event % 120, 1, 1);

    const auto events = takeImmediate();
    ASSERT_EQ (events.size(), 256u);
    // 255 % 120 is 15. Had a full queue overwritten its oldest entry, the last one would be event
    // 256 with 16.
    EXPECT_EQ (events.back().data1, 255 % 120);
}

TEST_F (EngineOutput, TheResolvedNoteOffQueueHolds2048NoteOffs)
{
    for (int noteOff = 0; noteOff < 2049; ++noteOff)
        engine->pushResolvedMidiNoteOff (noteOff % 128, 40);

    const auto events = takeResolved();
    ASSERT_EQ (events.size(), 2048u);
    // Note 0 is still first after 2049 pushes, so a full queue refuses the newcomer and keeps the
    // note-offs already waiting. Channel 40 is limited to 16.
    EXPECT_EQ (events[0], (Event{1, 0, 0, 16, -1, -1, false, false, false}));
}

TEST_F (EngineOutput, ControllersGoToAChannelOrToTheInternalLane)
{
    engine->enableMidiOutput (true);
    engine->ccLaneSourceOffset = 4;

    // 128 is recognised before any clamping and wins over channel 3. Controller 300 on code 0 is
    // clamped to 127 instead and leaves as an ordinary controller.
    engine->pushMidiControllerEvent (128, 200, 3); // the internal matrix controller
    engine->pushMidiControllerEvent (10, 50, 17);  // the Global Matrix route publishes instead of sending
    engine->pushMidiControllerEvent (10, 50, 18);  // nothing
    engine->pushMidiControllerEvent (300, -9, 17); // clamped before publishing
    engine->pushMidiControllerEvent (300, 999, 0); // no channel: channel 1
    engine->controllerChange (400, 64, 16);

    EXPECT_EQ (internalCc, (std::vector<std::pair<int, int>>{{4, 127}, {4, 50}, {4, 0}}));
    const auto events = takeImmediate();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0], (Event{2, 127, 127, 1, -1, -1, false, false, false}));
    EXPECT_EQ (events[1], (Event{2, 127, 64, 16, -1, -1, false, false, false}));

    // Without MIDI output there is nobody to hear a controller change.
    engine->enableMidiOutput (false);
    engine->controllerChange (7, 64, 1);
    EXPECT_TRUE (takeImmediate().empty());
}

TEST_F (EngineOutput, PitchBendSpansFourteenBitsAroundTheCentre)
{
    struct Case
    {
        int value;
        int lsb;
        int msb;
    };

    // The bend is raised by 8192 and split into two 7-bit halves, low half first. 100 becomes 8292
    // = 64 * 128 + 100, and -1 becomes 8191 = 63 * 128 + 127. Values beyond -8192 to 8191 are
    // clamped first.
    for (const auto& [value, lsb, msb] : std::vector<Case>{
             {0, 0, 64}, {9000, 127, 127}, {8191, 127, 127}, {-9000, 0, 0}, {-1, 127, 63}, {100, 100, 64}})
    {
        engine->pushMidiPitchBendEvent (value, 4);
        const auto events = takeImmediate();
        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ (events[0], (Event{3, lsb, msb, 4, -1, -1, false, false, false})) << value;
        EXPECT_EQ (lsb + 128 * msb, std::clamp (value, -8192, 8191) + 8192);
    }

    // Of these three codes above 16 just one yields an event, and it lands on channel 1 instead of
    // being clamped to 16.
    engine->pushMidiPitchBendEvent (100, 17);
    engine->pushMidiPitchBendEvent (100, 18);
    engine->pushMidiPitchBendEvent (100, 44);
    const auto events = takeImmediate();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].channelCode, 1);
}

TEST_F (EngineOutput, PassThroughNotesKeepTheirPitchAndNeverPublishToTheMatrixRoute)
{
    engine->enableMidiOutput (true);
    // Publishing is requested here, yet the flag comes out clear because code 17 is the matrix
    // route itself. The same request on channel 3 is kept.
    engine->passthroughMidiNoteOn (130, 200, 17, true);
    engine->passthroughMidiNoteOn (64, 80, 3, true);
    engine->passthroughMidiNoteOff (64, 3);
    engine->passthroughMidiNoteOn (-5, 80, 3, true);

    const auto events = takeImmediate();
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[0], (Event{0, 127, 127, 17, -1, 127, true, false, true}));
    EXPECT_EQ (events[1], (Event{0, 64, 80, 3, -1, 64, true, true, true}));
    EXPECT_EQ (events[2], (Event{1, 64, 0, 3, -1, 64, true, false, true}));
}

TEST_F (EngineOutput, AReleasedMidiNoteEndsOnTheChannelItWasSentOn)
{
    engine->enableMidiOutput (true);
    // Source note 60 sounds as 62 in slot 0. The drain has to end 62, the pitch that was really
    // sent. Channel code 30 comes out as 16.
    engine->getLedger().add (60, 62, 30, 0, MidiNoteLedger::OutputRoute::midiOut, true, nullptr, nullptr);

    engine->drainActiveNotes();
    EXPECT_EQ (published, (std::vector<Published>{{false, 0, 62, 0}}));
    const auto events = takeResolved();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0], (Event{1, 62, 0, 16, -1, -1, false, false, false}));
}

// A queued note-on can be dropped before it is sent, but a resolved note-off ends a note that
// already sounds. Losing it would leave that note hanging.
TEST_F (EngineOutput, ClearingTheQueuedEventsKeepsTheResolvedNoteOffs)
{
    engine->enableMidiOutput (true);
    engine->noteOn (60, 100, 1, 0);
    engine->pushResolvedMidiNoteOff (61, 1);

    engine->clearQueuedMidiEvents();
    EXPECT_EQ (engine->getImmediateEventCount(), 0);
    EXPECT_EQ (engine->getResolvedNoteOffCount(), 1);
}

//======================================================================================================================
// Internal sound

TEST_F (EngineOutput, InternalNotesSoundTransposedAndEndByTheirSourceNote)
{
    useInternalSound();
    engine->globalTransposeSource = &transpose;
    transpose = 5;

    engine->noteOn (60, 100, 1, 0);
    EXPECT_TRUE (synthSounds (65));
    EXPECT_EQ (published, (std::vector<Published>{{true, 0, 65, 100}}));

    // The transpose moves on while the note sounds; its note-off still finds it.
    transpose = -3;
    // Working out the pitch afresh would give 57 and leave 65 sounding. The engine looks up what
    // source note 60 started instead.
    engine->noteOff (60, 1, 0);
    EXPECT_FALSE (synthSounds (65));
    EXPECT_EQ (published.back(), (Published{false, 0, 65, 0}));
    EXPECT_EQ (engine->getLedger().activeCount(), 0);
}

// The attached sampler is loaded and selected, so its empty event list shows that code 17 bypasses
// the choice of sound source altogether.
TEST_F (EngineOutput, TheMatrixRouteTakesCode17NotesAndNothingSoundsThem)
{
    useInternalSound();
    RecordingSampler sampler;
    engine->sampler = &sampler;

    engine->noteOn (60, 90, 17, -1);
    engine->noteOff (60, 17, -1);

    EXPECT_EQ (matrixNotes, (std::vector<Published>{{true, -1, 60, 90}, {false, -1, 60, 0}}));
    EXPECT_TRUE (published.empty());
    EXPECT_TRUE (sampler.events.empty());
    EXPECT_FALSE (engine->getSynth().findVoice (60).has_value());
}

TEST_F (EngineOutput, Code18NotesArePublishedButNeverSound)
{
    useInternalSound();
    engine->noteOn (64, 90, 18, -1);
    EXPECT_FALSE (engine->getSynth().findVoice (64).has_value());
    EXPECT_EQ (published, (std::vector<Published>{{true, -1, 64, 90}}));

    engine->noteOff (64, 18, -1);
    EXPECT_EQ (published.back(), (Published{false, -1, 64, 0}));
    EXPECT_TRUE (matrixNotes.empty());
}

TEST_F (EngineOutput, TheSamplerPlaysWhenItHoldsTheChosenSampleAndItsNotesAlsoEndOnTheSynth)
{
    useInternalSound();
    RecordingSampler sampler;
    engine->sampler = &sampler;

    engine->noteOn (60, 80, 1, 0);
    ASSERT_EQ (sampler.events.size(), 1u);
    EXPECT_EQ (sampler.events[0].type, StandaloneSamplerPort::noteOnEvent);
    EXPECT_EQ (sampler.events[0].source, engine.get());
    EXPECT_EQ (sampler.events[0].note, 60);
    EXPECT_EQ (sampler.events[0].velocity, 80);
    EXPECT_EQ (sampler.events[0].fundamental, 57);
    EXPECT_FALSE (engine->getSynth().findVoice (60).has_value());

    // The source was switched while the note sounded: both sides hear the note-off.
    sampler.source = StandaloneSamplerPort::Source::sine;
    engine->noteOn (62, 80, 1, 0);
    EXPECT_TRUE (synthSounds (62));
    engine->noteOff (60, 1, 0);
    engine->noteOff (62, 1, 0);
    // One note-on and two note-offs: the sampler also hears about 62, which the synth played. An
    // implementation of the port must therefore accept a note-off for a note it never started.
    ASSERT_EQ (sampler.events.size(), 3u);
    EXPECT_EQ (sampler.events[1].type, StandaloneSamplerPort::noteOffEvent);
    EXPECT_EQ (sampler.events[1].note, 60);
    EXPECT_EQ (sampler.events[2].note, 62);
    EXPECT_FALSE (synthSounds (62));

    // Without a loaded sample the synth plays.
    sampler.source = StandaloneSamplerPort::Source::sample;
    sampler.loaded = false;
    engine->noteOn (65, 80, 1, 0);
    EXPECT_TRUE (synthSounds (65));
}

TEST_F (EngineOutput, PitchBendAndPressureReachTheSoundingVoices)
{
    useInternalSound();
    RecordingSampler sampler;
    sampler.loaded = false;
    engine->sampler = &sampler;

    engine->noteOn (60, 100, 1, 0);
    // The retune reaches the sampler even while it holds no sample. The synth voice is still found
    // under 60 although its pitch is now 72, so the note-off for 60 can find it later.
    engine->pitchBendTo (72);
    ASSERT_EQ (sampler.events.size(), 1u);
    EXPECT_EQ (sampler.events[0].type, StandaloneSamplerPort::retuneEvent);
    EXPECT_EQ (sampler.events[0].note, 72);
    EXPECT_EQ (engine->getSynth().findVoice (60)->note, 72);

    // Pressure 0 is raised to 1, which gives a target of 1 / 127 * 0.25, about 0.002. The voice
    // turns very quiet but is not ended by pressure.
    engine->passthroughMidiPressure (60, 0, 1);
    EXPECT_FLOAT_EQ (engine->getSynth().findVoice (60)->level.target, 1.0f / 127.0f * 0.25f);
    engine->passthroughMidiPressure (60, 90, 18); // no sound on code 18
    EXPECT_FLOAT_EQ (engine->getSynth().findVoice (60)->level.target, 1.0f / 127.0f * 0.25f);

    sampler.loaded = true;
    // Unlike the retune, pressure needs a loaded sample to reach the sampler: the earlier call on
    // channel 1 added nothing to its list.
    engine->passthroughMidiPressure (200, 300, 2);
    ASSERT_EQ (sampler.events.size(), 2u);
    EXPECT_EQ (sampler.events[1].type, StandaloneSamplerPort::velocityChangeEvent);
    EXPECT_EQ (sampler.events[1].note, 127);
    EXPECT_EQ (sampler.events[1].velocity, 127);

    // With MIDI output neither reaches the internal sound.
    engine->enableMidiOutput (true);
    engine->pitchBendTo (50);
    engine->passthroughMidiPressure (60, 20, 1);
    EXPECT_EQ (sampler.events.size(), 2u);
}

TEST_F (EngineOutput, InternalPassThroughOnCode18IsRememberedButSilent)
{
    useInternalSound();
    // Set to show that pass-through ignores it: 50 is published as 50, and 52 sounds as 52 and not
    // as 59.
    transpose = 7;
    engine->globalTransposeSource = &transpose;

    engine->passthroughMidiNoteOn (50, 100, 18, true);
    EXPECT_EQ (engine->getLedger().activeCount(), 1);
    EXPECT_FALSE (engine->getSynth().findVoice (50).has_value());
    EXPECT_EQ (published, (std::vector<Published>{{true, -1, 50, 100}}));

    // The last argument turns publishing off, and that also holds for the note-off. The two
    // published entries at the end both belong to note 50.
    engine->passthroughMidiNoteOn (52, 100, 1, false);
    EXPECT_TRUE (synthSounds (52)); // untransposed

    engine->passthroughMidiNoteOff (50, 18);
    engine->passthroughMidiNoteOff (52, 1);
    EXPECT_EQ (engine->getLedger().activeCount(), 0);
    EXPECT_EQ (published.size(), 2u);
    EXPECT_FALSE (synthSounds (52));
}

TEST_F (EngineOutput, WhenTheLedgerOverflowsTheOverwrittenNoteStillEnds)
{
    useInternalSound();
    for (int note = 0; note < MidiNoteLedger::kCapacity; ++note)
        engine->noteOn (note % 128, 100, 18, -1);
    published.clear();

    // No place is free, so the oldest entry gives way. Its note-off must go out now, because after
    // the overwrite nothing would be left to match it.
    engine->noteOn (99, 100, 18, -1);

    // The oldest note (note 0) is ended before the new one is published.
    EXPECT_EQ (published, (std::vector<Published>{{false, -1, 0, 0}, {true, -1, 99, 100}}));
    EXPECT_EQ (engine->getLedger().activeCount(), MidiNoteLedger::kCapacity);
}

//======================================================================================================================
// Branch notes

TEST_F (EngineOutput, BranchNotesEndOnlyWhenTheLastEchoOfTheNoteEnds)
{
    engine->enableMidiOutput (true);
    engine->branchNoteOn (70, 100, 2);
    engine->branchNoteOn (70, 100, 2);
    engine->branchNoteOn (-3, 100, 2);
    EXPECT_EQ (engine->getBranchNoteCount (70), 2);
    EXPECT_EQ (takeImmediate().size(), 2u);

    engine->noteOffMainUnlessBranching (70, 2, 0); // a step's cut leaves the echoes sounding
    // Takes the count from 2 to 1 and sends nothing. The next call reaches 0 and sends the single
    // note-off, so the first echo to finish does not cut the other.
    engine->branchNoteOff (70, 2);
    EXPECT_TRUE (takeImmediate().empty());
    EXPECT_EQ (engine->getBranchNoteCount (70), 1);

    engine->branchNoteOff (70, 2);
    auto events = takeImmediate();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].type, 1);
    EXPECT_EQ (events[0].sourceId, -1);

    // An echo off for a note that is not counted still sends its note-off.
    engine->branchNoteOff (71, 2);
    EXPECT_EQ (takeImmediate().size(), 1u);
    engine->noteOffMainUnlessBranching (71, 2, 0);
    EXPECT_EQ (takeImmediate().size(), 1u);
}

TEST_F (EngineOutput, ClearingBranchNotesEndsEachCountedNoteOnce)
{
    engine->enableMidiOutput (true);
    engine->branchNoteOn (60, 100, 3);
    engine->branchNoteOn (60, 100, 3);
    engine->branchNoteOn (200, 100, 3);
    takeImmediate();
    const int generation = engine->getBranchGeneration();

    // Note 60 has a count of 2 but gets one note-off. Note 200 was counted under its clamped
    // value, so it ends as 127.
    engine->clearBranchNotes();

    const auto events = takeImmediate();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].data1, 60);
    EXPECT_EQ (events[1].data1, 127);
    EXPECT_EQ (engine->getBranchNoteCount (60), 0);
    // One clear moves the generation by exactly one, so code that remembers the number can tell
    // that a clear came in between.
    EXPECT_EQ (engine->getBranchGeneration(), generation + 1);
}
} // namespace
