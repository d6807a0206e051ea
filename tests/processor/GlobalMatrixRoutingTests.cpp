#include "processor/PluginProcessor.h"

#include "support/RoutingRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Global Matrix rows in the live processor: a row from one pattern's notes to another's MIDI In makes the other play
// when the first plays, routes follow their patterns by block id when the list changes, a stopped source stops what it
// feeds, and a pattern on the route (MIDI Out 17) stays on it through the processor's state and refreshes.

namespace
{
using namespace velmo::test;

constexpr int kChannelOne = 1;
constexpr int kGlobalRoute = 17;

// Block 0 of the rig is silent; the tests add the blocks they play.
class GlobalMatrixRouting : public ::testing::Test
{
protected:
    VelmoAudioProcessor& processor() { return rig.processor(); }

    // Row `index` routes any note of block `from` onto 60..72 of block `to`'s MIDI In.
    void routeAnyNote (int index, int from, int to)
    {
        auto& row = (*rows)[(size_t) index];
        row.sourceId = 10000 + from;
        row.sourceDetailId = 1;
        row.destinationId = 30000 + to;
        row.rangeMin = 60;
        row.rangeMax = 72;
    }

    void applyRows() { processor().setGlobalModMatrixRows (*rows); }

    // A polyphonic destination: each routed note takes a bank, compiled for the note on the message thread.
    int addRouteDestination (int outChannel)
    {
        const int index = rig.addPatternBlock (kGlobalRoute, outChannel);
        const ProcessorLock::ScopedLockType lock (processor().processorLock);
        rig.block (index).state.stepFx.midiInputHandling = 1;
        return index;
    }

    // A host key on channel 1 and what the following second of playing sends.
    HostEvents playKey (int note)
    {
        const auto start = rig.host.events().size();
        rig.host.sendAndRoute (juce::MidiMessage::noteOn (kChannelOne, note, (juce::uint8) 100));
        for (int block = 0; block < 86; ++block)
        {
            rig.host.renderBlock();
            rig.host.runAsyncWork();
        }
        rig.host.sendAndRoute (juce::MidiMessage::noteOff (kChannelOne, note));
        rig.host.renderBlocks (20);
        const auto& all = rig.host.events();
        return noteEvents (HostEvents (all.begin() + (std::ptrdiff_t) start, all.end()));
    }

    static std::vector<int> noteOnsOn (const HostEvents& events, int channel)
    {
        return RoutingRig::noteOnNotes (RoutingRig::onChannel (events, channel));
    }

    RoutingRig rig;
    std::unique_ptr<GlobalMatrixRows> rows = std::make_unique<GlobalMatrixRows>();
};

TEST_F (GlobalMatrixRouting, AKeyOnTheSourcePlaysTheDestinationFromTheMappedNoteAndTheSourceSendsNothing)
{
    const int source = rig.addPatternBlock (kChannelOne, kGlobalRoute);
    const int destination = addRouteDestination (2);
    routeAnyNote (0, source, destination);
    applyRows();

    const auto played = playKey (40);
    const auto destinationNotes = noteOnsOn (played, 2);
    ASSERT_FALSE (destinationNotes.empty());
    EXPECT_EQ (destinationNotes.front(), 63) << "40 stretched from the keyboard onto 60..72";
    EXPECT_EQ (RoutingRig::onChannel (played, 2).size(), played.size()) << "only the destination sends";
    EXPECT_TRUE (soundingNotes (played).empty())
        << "the source's step in the block of the key's release routed a note the release must not start";
}

TEST_F (GlobalMatrixRouting, AStoppedSourceStopsTheBlocksItsRowsFeedButNotAnotherBlockOnTheRoute)
{
    const int source = rig.addPatternBlock (RoutingRig::kInputOff, kGlobalRoute);
    const int fed = addRouteDestination (2);
    const int notFed = addRouteDestination (3);
    routeAnyNote (5, source, fed);
    applyRows();
    ASSERT_TRUE (processor().getMatrixMidiRouteTable()->feeds (source, fed));

    rig.host.mainEngine (source).handleMidiNoteOn (60, 100);
    for (const int index : {fed, notFed})
        rig.block (index).bankEngines[1]->handleMidiNoteOn (60, 100);
    rig.block (fed).matrixPolyAllocationCount = 2;

    rig.host.mainEngine (source).stop();
    EXPECT_FALSE (rig.block (fed).bankEngines[1]->isPlaying());
    EXPECT_EQ (rig.block (fed).matrixPolyAllocationCount, 0);
    EXPECT_TRUE (rig.block (notFed).bankEngines[1]->isPlaying());
}

// Blocks: 0 silent, A (key on channel 1, route out), X (the same, no rows), B and C (route in, channels 2 and 3).
// Row: A to B. While A is out of the list, X holds A's old index and C holds B's: a route kept by index would play C.
TEST_F (GlobalMatrixRouting, ARouteFollowsItsSourceOutOfTheListAndBackByItsId)
{
    const int a = rig.addPatternBlock (kChannelOne, kGlobalRoute);
    rig.addPatternBlock (kChannelOne, kGlobalRoute);
    const int b = addRouteDestination (2);
    addRouteDestination (3);
    routeAnyNote (0, a, b);
    applyRows();
    const auto idOfA = rig.block (a).state.blockId;
    ASSERT_EQ (processor().globalModMatrixRows[0].sourceBlockId, idOfA) << "bound when the rows were set";

    std::vector<PatternPresentation> arrangement;
    for (const auto& block : processor().blocks)
    {
        PatternPresentation shown;
        shown.blockId = block->state.blockId;
        arrangement.push_back (shown);
    }

    processor().removeBlock (a);
    EXPECT_EQ (processor().globalModMatrixRows[0].sourceId, 10064);
    EXPECT_EQ (processor().globalModMatrixRows[0].destinationId, 30000 + b - 1);
    auto played = playKey (40);
    EXPECT_TRUE (noteOnsOn (played, 2).empty());
    EXPECT_TRUE (noteOnsOn (played, 3).empty()) << "no route from the block that took A's index";

    ASSERT_TRUE (processor().synchronizePatternPresentation (arrangement));
    ASSERT_EQ (processor().blockIndexForId (idOfA), a);
    EXPECT_EQ (processor().globalModMatrixRows[0].sourceId, 10000 + a);
    played = playKey (40);
    const auto destinationNotes = noteOnsOn (played, 2);
    ASSERT_FALSE (destinationNotes.empty());
    EXPECT_EQ (destinationNotes.front(), 63);
    EXPECT_TRUE (noteOnsOn (played, 3).empty());

    // Reordered: the route keeps its blocks.
    std::swap (arrangement[(size_t) a], arrangement.back());
    ASSERT_TRUE (processor().synchronizePatternPresentation (arrangement));
    const int movedA = processor().blockIndexForId (idOfA);
    EXPECT_EQ (processor().globalModMatrixRows[0].sourceId, 10000 + movedA);
    EXPECT_TRUE (processor().getMatrixMidiRouteTable()->feeds (movedA, b));
}

// A block the route keeps starting is deleted: between the window's stop and the removal the lock is free, and the
// route on the audio thread starts it again. Whether the deletion's undo record is then dropped or undone, every note
// it sounded ends, and brought back it plays nothing until something starts it.
TEST_F (GlobalMatrixRouting, ARouteRestartingADeletedBlockLeavesNoNoteSounding)
{
    const int source = rig.addPatternBlock (kChannelOne, kGlobalRoute);
    const int destination = rig.addPatternBlock (kGlobalRoute, 2); // monophonic: the route starts its main engine
    routeAnyNote (0, source, destination);
    applyRows();
    const auto destinationId = rig.block (destination).state.blockId;

    std::vector<PatternPresentation> arrangement;
    for (const auto& block : processor().blocks)
    {
        PatternPresentation shown;
        shown.blockId = block->state.blockId;
        shown.noteMin = block->state.noteMin;
        shown.noteMax = block->state.noteMax;
        arrangement.push_back (shown);
    }

    // Renders until the destination starts a note; false when it does not within a few seconds.
    const auto renderUntilDestinationStarts = [this]
    {
        for (int block = 0; block < 400; ++block)
        {
            const auto before = rig.host.events().size();
            rig.host.renderBlock();
            rig.host.runAsyncWork();
            const auto& all = rig.host.events();
            if (!noteOnsOn (HostEvents (all.begin() + (std::ptrdiff_t) before, all.end()), 2).empty())
                return true;
        }
        return false;
    };

    for (const bool undone : {true, false})
    {
        SCOPED_TRACE (undone ? "undone" : "dropped");
        const auto start = rig.host.events().size();
        rig.host.sendAndRoute (juce::MidiMessage::noteOn (kChannelOne, 40, (juce::uint8) 100));
        ASSERT_TRUE (renderUntilDestinationStarts()) << "the route plays the destination";

        processor().stopPatternPlayback (destination);
        ASSERT_TRUE (renderUntilDestinationStarts()) << "the route starts it again after the window's stop";
        processor().removeBlock (destination);
        if (!undone)
            processor().dropRetiredBlocksExcept ({});

        rig.host.sendAndRoute (juce::MidiMessage::noteOff (kChannelOne, 40));
        rig.host.renderBlocks (45);
        if (undone)
        {
            const auto undoneAt = rig.host.events().size();
            ASSERT_TRUE (processor().synchronizePatternPresentation (arrangement));
            ASSERT_EQ (processor().blockIndexForId (destinationId), destination);
            rig.host.renderBlocks (45);
            const auto& all = rig.host.events();
            EXPECT_TRUE (noteOnsOn (HostEvents (all.begin() + (std::ptrdiff_t) undoneAt, all.end()), 2).empty())
                << "brought back, it waits for a trigger";
        }

        const auto& all = rig.host.events();
        EXPECT_TRUE (soundingNotes (HostEvents (all.begin() + (std::ptrdiff_t) start, all.end())).empty());
    }
}

TEST_F (GlobalMatrixRouting, ARowNamingNoBlockRoutesNothingAndRangesAndPortsDescribeTheBlocks)
{
    const int source = rig.addPatternBlock (kChannelOne, kGlobalRoute);
    routeAnyNote (0, source, source + 1); // no block there
    applyRows();
    EXPECT_EQ (processor().globalModMatrixRows[0].destinationId, 30064);
    EXPECT_EQ (processor().getMatrixMidiRouteTable()->destinationMasks[(size_t) source], 0u);

    const int added = processor().addBlock (40, 80);
    EXPECT_EQ (processor().getMatrixMidiRouteTable()->destinationMasks[(size_t) source], 0u)
        << "a row is bound when it is set, not by a block that comes later";

    MadrigalState madrigal;
    madrigal.memberBlockIds = {rig.block (0).state.blockId};
    processor().setMadrigalStates ({madrigal});
    const auto ranges = processor().getModMatrixPatternRanges();
    ASSERT_EQ (ranges.size(), 3u);
    EXPECT_EQ (ranges[0], (ModMatrixPatternRange{128, -1})) << "a madrigal member";
    EXPECT_EQ (ranges[1], (ModMatrixPatternRange{21, 108}));
    EXPECT_EQ (ranges[2], (ModMatrixPatternRange{40, 80}));

    const auto ports = processor().buildMatrixPortList();
    ASSERT_EQ (ports.size(), 3u);
    EXPECT_EQ (ports[2].label, "New Pattern 3");
    EXPECT_EQ (ports[2].blockId, rig.block (added).state.blockId);
    EXPECT_FALSE (ports[1].acceptsGlobalMatrixMidi);
}

// What the editor does when the window opens or the focus moves, and the host's save and restore, leave a pattern on
// the Global Matrix route on it; the window's pages, once they exist, keep this test green.
TEST_F (GlobalMatrixRouting, APatternOnTheRouteStaysOnItThroughTheStateAndTheRefreshesOfAFocusChange)
{
    const int source = rig.addPatternBlock (kChannelOne, kGlobalRoute);
    const int destination = addRouteDestination (2);
    routeAnyNote (0, source, destination);
    applyRows();

    juce::MemoryBlock saved;
    processor().getStateInformation (saved);
    ProcessorHost restored;
    restored.processor->setStateInformation (saved.getData(), (int) saved.getSize());
    auto& fresh = *restored.processor;
    ASSERT_EQ (fresh.blocks.size(), 3u);

    fresh.refreshPlaybackEngineCallbacks();
    fresh.refreshMidiRoutingState();
    std::vector<PatternPresentation> arrangement;
    for (const auto& block : fresh.blocks)
    {
        PatternPresentation shown;
        shown.blockId = block->state.blockId;
        shown.noteMin = block->state.noteMin;
        shown.noteMax = block->state.noteMax;
        arrangement.push_back (shown);
    }
    fresh.synchronizePatternPresentation (arrangement);
    {
        auto state = std::make_unique<DeviceState>();
        fresh.captureDeviceState (*state);
        fresh.applyPresetData (*state);
    }
    EXPECT_EQ (restored.block (source).state.stepFx.midiOutChannel, kGlobalRoute);

    const auto start = restored.events().size();
    restored.sendAndRoute (juce::MidiMessage::noteOn (kChannelOne, 40, (juce::uint8) 100));
    for (int block = 0; block < 40; ++block)
    {
        restored.renderBlock();
        restored.runAsyncWork();
    }
    const auto played =
        noteEvents (HostEvents (restored.events().begin() + (std::ptrdiff_t) start, restored.events().end()));
    const auto destinationNotes = noteOnsOn (played, 2);
    ASSERT_FALSE (destinationNotes.empty());
    EXPECT_EQ (destinationNotes.front(), 63);
    EXPECT_EQ (RoutingRig::onChannel (played, 2).size(), played.size()) << "the source sends on no channel";
}

// A polyphonic destination whose banks A to D send on channels 2 to 5, fed through the route by keys 40 and 60 in
// turn. Key 40 routes 63 (bank A); key 60 routes 65 (bank A again, the stop freed it) and, a step later, 66 (bank B).
// Each bank plays the Init line up from its own note on its own channel, and every routed note recompiles the
// destination for the row that reads it. The message thread compiles with the processor lock let go, and the audio
// thread may render blocks meanwhile, or not: no note may depend on which.
TEST (GlobalMatrixRoutingWhileCompiling, EachBankPlaysItsOwnLineOnItsOwnChannelHoweverTheBlocksFallDuringCompiles)
{
    struct Case
    {
        const char* name;
        int blocksDuringEachCompile;
    };
    const Case cases[] = {
        {"the audio thread waits for every compile", 0},
        {"it renders a block during every compile", 1},
        {"it renders three blocks during every compile", 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RoutingRig rig;
        auto& processor = rig.processor();
        const int source = rig.addPatternBlock (kChannelOne, kGlobalRoute);
        const int destination = rig.addPatternBlock (kGlobalRoute, 2);
        {
            const VelmoAudioProcessor::ScopedModelEdit edit (processor);
            auto& stepFx = rig.block (destination).state.stepFx;
            stepFx.midiInputHandling = 1;
            for (int bank = 0; bank < BlockEngine::kBankCount; ++bank)
            {
                stepFx.banks[(size_t) bank].separateMidiOutput = true;
                stepFx.banks[(size_t) bank].midiOutChannel = 2 + bank;
            }
        }
        auto rows = std::make_unique<GlobalMatrixRows>();
        auto& row = (*rows)[0];
        row.sourceId = 10000 + source;
        row.sourceDetailId = 1;
        row.destinationId = 30000 + destination;
        row.rangeMin = 60;
        row.rangeMax = 72;
        processor.setGlobalModMatrixRows (*rows);

        bool rendering = false;
        processor.processorLock.onReleaseChanged = [&] (bool released)
        {
            if (!released || rendering)
                return;
            rendering = true;
            rig.host.renderBlocks (c.blocksDuringEachCompile);
            rendering = false;
        };

        // Each key is held for 100 blocks (a little over a second: three steps of the source), however many of them
        // render during compiles, with the message thread's work done after every block, then released.
        std::vector<HostEvents> runs;
        for (const int key : {40, 60})
        {
            const auto start = rig.host.events().size();
            rig.host.sendAndRoute (juce::MidiMessage::noteOn (kChannelOne, key, (juce::uint8) 100));
            const auto releaseAt = rig.host.host.getSamplePosition() + 100 * rig.host.host.getBlockSize();
            while (rig.host.host.getSamplePosition() < releaseAt)
            {
                rig.host.renderBlock();
                rig.host.runAsyncWork();
            }
            rig.host.sendAndRoute (juce::MidiMessage::noteOff (kChannelOne, key));
            rig.host.renderBlocks (4);
            const auto& all = rig.host.events();
            runs.push_back (noteEvents (HostEvents (all.begin() + (std::ptrdiff_t) start, all.end())));
        }
        processor.processorLock.onReleaseChanged = nullptr;

        // Each channel hears one bank's line: its routed note first, then a semitone up every step, round the
        // pattern's twelve notes.
        struct FirstNote
        {
            int run;
            int channel;
            int note;
        };
        for (const auto& expected : {FirstNote{0, 2, 63}, FirstNote{1, 2, 65}, FirstNote{1, 3, 66}})
        {
            const auto played =
                RoutingRig::noteOnNotes (RoutingRig::onChannel (runs[(size_t) expected.run], expected.channel));
            ASSERT_FALSE (played.empty()) << "run " << expected.run << ", channel " << expected.channel;
            EXPECT_EQ (played.front(), expected.note) << "run " << expected.run << ", channel " << expected.channel;
        }
        for (int run = 0; run < 2; ++run)
            for (int channel = 2; channel <= 5; ++channel)
            {
                const auto played = RoutingRig::noteOnNotes (RoutingRig::onChannel (runs[(size_t) run], channel));
                for (size_t next = 1; next < played.size(); ++next)
                    EXPECT_EQ (((played[next] - played[next - 1]) % 12 + 12) % 12, 1)
                        << "run " << run << ", channel " << channel << ": " << played[next - 1] << " then "
                        << played[next] << " (note-on " << next << ")";
            }
        for (const auto& run : runs)
        {
            std::set<std::pair<int, int>> sounding; // (channel, note)
            for (const auto& event : run)
            {
                const auto entry = std::pair{event.channel, event.data1};
                if (event.kind == HostEvent::Kind::noteOn)
                    EXPECT_TRUE (sounding.insert (entry).second)
                        << "note " << event.data1 << " on channel " << event.channel << " struck again at "
                        << event.sample;
                else
                    sounding.erase (entry);
            }
            EXPECT_TRUE (sounding.empty()) << "the release stops every bank";
        }
    }
}
} // namespace
