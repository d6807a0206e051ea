/*
 * Plays notes through a ProcessorHost and compares the MIDI that comes out, sample by sample, with
 * what the pattern should give. A sent note enters with the next rendered block, runAsyncWork then
 * routes it, and its output appears from the block after that; sendAndRoute does the first two
 * steps in one call. Expected positions are therefore read from the host right after routing.
 * Events pile up over the life of a rig, so each check sees everything since its start. Tests of
 * defaults and tempo use a bare processor that was never prepared.
 */
#include "processor/PluginProcessor.h"

#include "support/InitPatternEvents.h"
#include "support/ProcessorHost.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

// The whole processor in an offline host at 120 BPM: a host note travels through the hand-over queue to the message
// thread, which starts the default block's "Init" pattern (the twelve chromatic notes from the played root, one
// per quarter note), and the pattern comes back in later blocks on the exact samples.

namespace
{
using namespace velmo::test;

constexpr int kVelocity = 90;

// Both tested rates divide evenly: 44100 gives 22050 samples and 48000 gives 24000, so no step
// position is rounded.
std::int64_t quarterNoteSamples (double sampleRate)
{
    return (std::int64_t) (sampleRate / 2.0); // 120 BPM
}

// The parameters are the sample rate and the block size. The step length is derived from the rate,
// so expected positions hold for each combination.
class ProcessorInAHost : public ::testing::TestWithParam<std::tuple<double, int>>
{
protected:
    ProcessorHost rig{std::get<0> (GetParam()), std::get<1> (GetParam())};
    std::int64_t step = quarterNoteSamples (std::get<0> (GetParam()));
    int blockSize = std::get<1> (GetParam());
};

TEST_P (ProcessorInAHost, AHostNotePlaysTheInitPatternFromTheBlockAfterItIsRoutedUntilItsRelease)
{
    rig.renderBlocks (2);
    // The note sits a third into the block, at sample 21 of 64 or 170 of 512, to show that this
    // offset does not shift the pattern's start.
    rig.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) kVelocity), blockSize / 3);
    rig.renderBlock();
    EXPECT_TRUE (rig.events().empty()) << "the host's note never leaves the plug-in directly";
    EXPECT_TRUE (rig.processor->isAsyncWorkPending());

    EXPECT_GE (rig.runAsyncWork(), 1);
    const auto start = rig.host.getSamplePosition();
    // Three and a half steps let four notes start, at 0, 1, 2 and 3 steps, and put the release
    // between two steps.
    rig.renderUntil (start + step * 7 / 2);

    rig.sendAndRoute (juce::MidiMessage::noteOff (1, 60));
    // Read after routing, because the release acts from the next block and not from where the host
    // sent it.
    const auto stop = rig.host.getSamplePosition();
    // Two further steps would bring out any note that was still played after the release.
    rig.renderUntil (stop + step * 2);

    EXPECT_TRUE (
        sameEventsWithin (noteEvents (rig.events()), initPatternPlayed (60, kVelocity, 1, start, stop, step), 0));
    EXPECT_TRUE (soundingNotes (rig.events()).empty());
}

TEST_P (ProcessorInAHost, NotesRoutedInOneBatchEachStartFromWhereTheyWerePlayed)
{
    // Two blocks synced to the beat, each over half the keyboard. The first note comes just after beat 1 and counts
    // as a late start on it; the second comes between beats and waits for beat 2. Both reach the message thread in
    // one batch.
    auto& low = rig.block (0);
    low.state.noteMax = 59;
    low.state.stepFx.midiOutChannel = 1;
    const int highIndex = rig.appendBlock (60, 108);
    auto& high = rig.block (highIndex);
    high.state.stepFx.midiOutChannel = 2;
    for (auto* block : {&low, &high})
    {
        block->state.sequenceSettings.clockSyncMode = 1;
        block->resetStepFxBankSequenceLayersFromSequenceSettings();
    }

    // At 44100 Hz, with beat 1 at 22050, the first note falls at 22491 (441 samples late) and the
    // second at 30870, well before beat 2 at 44100.
    const auto lateOnBeatOne = step + step / 50;
    const auto betweenBeats = step + step * 2 / 5;
    // Stops at the block boundary at or before the first note, so the loop's first block contains
    // it: with blocks of 64, 22491 - 27 = 22464.
    rig.renderUntil (lateOnBeatOne - lateOnBeatOne % blockSize);
    // The position is tested before rendering, so the block holding the second note is still
    // rendered and the loop ends right after it.
    while (rig.host.getSamplePosition() <= betweenBeats)
    {
        const auto blockStart = rig.host.getSamplePosition();
        // Each note is sent once, in the one block whose range contains it, at its offset from
        // that block's start.
        for (const auto& [sample, note] : {std::pair{lateOnBeatOne, 48}, std::pair{betweenBeats, 72}})
            if (sample >= blockStart && sample < blockStart + blockSize)
                rig.send (juce::MidiMessage::noteOn (1, note, (juce::uint8) kVelocity), (int) (sample - blockStart));
        rig.renderBlock();
    }
    ASSERT_TRUE (rig.events().empty());

    rig.runAsyncWork();
    // Both notes have been played by now but beat 2 is still ahead. At 44100 Hz with blocks of 512
    // this is sample 31232, where the late note must start.
    const auto routed = rig.host.getSamplePosition();
    rig.renderUntil (step * 3);

    const auto lowStarts = eventsOfKind (notesOnChannel (rig.events(), 1), {HostEvent::Kind::noteOn});
    const auto highStarts = eventsOfKind (notesOnChannel (rig.events(), 2), {HostEvent::Kind::noteOn});
    ASSERT_GE (lowStarts.size(), 2u);
    ASSERT_GE (highStarts.size(), 1u);
    EXPECT_EQ (lowStarts[0], HostEvent::noteOn (routed, 48, kVelocity, 1)) << "late on beat 1: starts at once";
    EXPECT_EQ (lowStarts[1], HostEvent::noteOn (step * 2, 49, kVelocity, 1)) << "and goes on on the beat";
    EXPECT_EQ (highStarts[0], HostEvent::noteOn (step * 2, 72, kVelocity, 2)) << "between beats: waits for beat 2";
}

// Test names may hold only letters, digits and underscores, so the rate is cast to int; as a
// double it would print with a decimal point. A result is 44100Hz_Block64.
std::string rateAndBlockSize (const ::testing::TestParamInfo<std::tuple<double, int>>& info)
{
    return std::to_string ((int) std::get<0> (info.param)) + "Hz_Block" + std::to_string (std::get<1> (info.param));
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlockSizes, ProcessorInAHost,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0), ::testing::Values (64, 512)),
                          rateAndBlockSize);

TEST (ProcessorPlayback, ANewInstancePlaysOneInitBlockOverTheWholeKeyboard)
{
    VelmoAudioProcessor processor;
    ASSERT_EQ (processor.blocks.size(), 1u);
    const auto& block = processor.blocks.front()->state;
    EXPECT_EQ (block.name, "Init");
    EXPECT_EQ (block.blockName, "Init");
    EXPECT_EQ (block.noteMin, 21);
    EXPECT_EQ (block.noteMax, 108);
    EXPECT_EQ (block.laneIndex, 0);
    EXPECT_TRUE (block.active);
    EXPECT_NE (block.blockId, 0u);
    // A single row of one semitone over a fundamental of 0 is enough for the chromatic run,
    // because the row repeats.
    ASSERT_EQ (block.intervalPattern.rows.size(), 1u);
    EXPECT_EQ (block.intervalPattern.rows[0].semitones, 1);
    EXPECT_EQ (block.intervalPattern.fundamental.semitones, 0);

    EXPECT_EQ (processor.presetName, "Init");
    EXPECT_EQ (processor.currentPatternName, "Init");
    EXPECT_TRUE (juce::Uuid (processor.presetUuid) != juce::Uuid::null());
    EXPECT_EQ (processor.focusedBlockIndex, 0);
    EXPECT_EQ (processor.tempo, 120.0);
    EXPECT_TRUE (processor.hasPatternBlocks);
    EXPECT_FALSE (processor.runsStandalone());
    EXPECT_FALSE (processor.isMidiOutputEnabled()) << "MIDI output waits for the host's prepareToPlay";

    // The table exists even with no routes, and then each of its 64 masks is zero.
    const auto table = processor.getMatrixMidiRouteTable();
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->destinationMasks, (std::array<std::uint64_t, 64>{}));
}

TEST (ProcessorPlayback, ReleasingTheHeldNoteOfAVoidBlockEndsTheNoteItsNoteOnSent)
{
    ProcessorHost rig;
    auto& block = rig.block (0);
    block.state.patternType = 1;
    block.state.stepFx.midiOutChannel = 3;
    // Note 60 moved by one octave and two semitones sounds as 60 + 12 + 2 = 74. With the velocity
    // switch off, the output carries 100 and not the 33 that was played.
    block.state.sequenceSettings.voidOctaveShift = 1;
    block.state.sequenceSettings.voidSemitoneShift = 2;
    block.state.sequenceSettings.voidVelocityEnabled = false;

    std::vector<int> passedThrough;
    rig.processor->onPatternToPatternStep = [&] (int index) { passedThrough.push_back (index); };

    rig.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 33));
    rig.renderBlock();

    // The shifts change while the note is held; its note-off still ends the note that sounded.
    block.state.sequenceSettings.voidOctaveShift = -2;
    // Computed from the new shift, the release would go to 60 - 24 + 2 = 38 and leave 74 sounding.
    rig.sendAndRoute (juce::MidiMessage::noteOff (1, 60));
    rig.renderBlock();

    const auto blockSize = rig.host.getBlockSize();
    // Each sendAndRoute takes one block and its result comes in the next, so the note starts at
    // block 1 and ends at block 3.
    EXPECT_EQ (noteEvents (rig.events()),
               (HostEvents{HostEvent::noteOn (blockSize, 74, 100, 3), HostEvent::noteOff (3 * blockSize, 74, 3)}));
    // The callback is expected for the note-on and again for the note-off, while the event count
    // below rises only for the note-on.
    EXPECT_EQ (passedThrough, (std::vector<int>{0, 0}));
    EXPECT_EQ (rig.processor->sourceValues.patternNoteSourceValues[0].load(), 74.0f / 127.0f);
    EXPECT_EQ (rig.processor->sourceValues.patternNoteEventCounts[0].load(), 1);
}

TEST (ProcessorPlayback, PanicSendsSustainOffEveryNoteOffAndBothAllOffControllersOnEveryChannelInTheNextBlock)
{
    ProcessorHost rig;
    rig.renderBlock();
    rig.processor->panicAllPlayback();
    rig.renderBlock();

    const auto& events = rig.events();
    // Each channel gets 1 + 128 + 2 = 131 events, and 16 channels make 2096.
    ASSERT_EQ (events.size(), 2096u);
    size_t index = 0;
    for (int channel = 1; channel <= 16; ++channel)
    {
        SCOPED_TRACE (channel);
        // Controller 64 is the sustain pedal, 120 is all sound off and 123 is all notes off.
        // Sample 512 is the start of the second block, the first one rendered after the panic.
        EXPECT_EQ (events[index++], HostEvent::controller (512, 64, 0, channel));
        for (int note = 0; note < 128; ++note)
            EXPECT_EQ (events[index++], HostEvent::noteOff (512, note, channel));
        EXPECT_EQ (events[index++], HostEvent::controller (512, 120, 0, channel));
        EXPECT_EQ (events[index++], HostEvent::controller (512, 123, 0, channel));
    }

    rig.renderBlock();
    EXPECT_EQ (rig.events().size(), 2096u) << "one panic, one burst";
}

TEST (ProcessorPlayback, PlaybackTempoIsClampedAndReachesEveryEngine)
{
    VelmoAudioProcessor processor;
    // Requests are limited to 1 through 999, so 0 and -40 are stored as 1 and 1200 as 999.
    const struct
    {
        int requested;
        int stored;
    } cases[] = {{0, 1}, {-40, 1}, {1, 1}, {90, 90}, {999, 999}, {1200, 999}};
    for (const auto& c : cases)
    {
        processor.setPlaybackTempo (c.requested);
        EXPECT_EQ (processor.tempo, (double) c.stored) << c.requested;
    }

    processor.setPlaybackTempo (93);
    EXPECT_EQ (processor.blocks[0]->engine->getClockSettings().tempo, 93);
    EXPECT_EQ (processor.blocks[0]->bankEngines[3]->getClockSettings().tempo, 93);
}

TEST (ProcessorPlayback, StoppingAllPlaybackSilencesThePatternAndForgetsVoidNotes)
{
    ProcessorHost rig;
    const int voidBlock = rig.appendBlock (21, 108);
    rig.block (voidBlock).state.patternType = 1;
    rig.block (voidBlock).state.stepFx.midiOutChannel = 2;

    rig.sendAndRoute (juce::MidiMessage::noteOn (1, 64, (juce::uint8) kVelocity));
    rig.renderBlocks (3);
    ASSERT_TRUE (rig.mainEngine (0).isPlaying());
    // While the key is held, the stack for played note 64 keeps the note that was sent for it. It
    // must be filled here, or finding it empty later would prove nothing.
    ASSERT_EQ (rig.block (voidBlock).transposedNoteStacks[64].size(), 1u);

    rig.processor->stopAllPlayback();
    rig.renderBlocks (100);

    EXPECT_FALSE (rig.mainEngine (0).isPlaying());
    EXPECT_TRUE (rig.block (voidBlock).transposedNoteStacks[64].empty());
    // The void block's own note is the host's to end; the pattern's notes end with the stop.
    auto sounding = soundingNotes (rig.events());
    // The pair is channel 2, note 64. Erasing it leaves only notes that the stop itself should
    // have ended.
    sounding.erase ({2, 64});
    EXPECT_TRUE (sounding.empty());
}
} // namespace
