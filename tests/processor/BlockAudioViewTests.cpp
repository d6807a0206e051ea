/*
 * Drives a processor through edit, render, push and render again, and compares what the rendered
 * block does before and after the push. A table pairs each in-place edit with one way of pushing
 * it and one way of observing it: the main engine's sync mode, or the channel a controller comes
 * out on. The helpers set up the pass-through block and build the arrangement that one of the
 * pushes hands over.
 */
#include "model/DeviceState.h"
#include "support/ProcessorHost.h"

#include <gtest/gtest.h>

#include <functional>

// The pages write a block's state in place without the processor lock. processBlock must not read those writes
// (a data race): it reads the block's published copy, which only the message side's pushes refresh, under the lock.
namespace
{
using namespace velmo::test;

// The channel the block passes a controller of channel 1 through on in the next rendered block; 0 for none.
int passThroughChannel (ProcessorHost& rig)
{
    // Taken before the render, so that only events of the coming block are searched and not those
    // of an earlier call.
    const auto from = rig.host.getSamplePosition();
    rig.send (juce::MidiMessage::controllerEvent (1, 74, 99), 10);
    rig.renderBlock();
    for (const auto& event : eventsBetween (rig.events(), from, rig.host.getSamplePosition()))
        if (event.kind == HostEvent::Kind::controller && event.data1 == 74)
            return event.channel;
    return 0;
}

int renderedSyncMode (ProcessorHost& rig)
{
    // The engine's mode is read after a render, so that processBlock has had its chance to hand
    // over the settings it sees.
    rig.renderBlock();
    return rig.mainEngine (0).getPatternSyncMode();
}

void makeVoidThrough (ProcessorHost& rig, int outChannel)
{
    auto& state = rig.block (0).state;
    state.patternType = 1;
    state.stepFx.midiInChannel = 0;
    state.stepFx.midiOutChannel = outChannel;
    // Publishes the set-up itself; the later "before" reading of channel 9 depends on it.
    rig.processor->applyPlaybackSettingsToBlock (0);
}

// Copies the block's live state, so an edit to the type or the active flag travels in the
// arrangement. The other fields keep their defaults.
std::vector<PatternPresentation> presentationOf (const BlockEngine& block)
{
    PatternPresentation entry;
    entry.blockId = block.state.blockId;
    entry.patternType = block.state.patternType;
    entry.noteMin = block.state.noteMin;
    entry.noteMax = block.state.noteMax;
    entry.active = block.state.active;
    return {entry};
}

TEST (BlockAudioView, ProcessBlockSeesAPageWriteOnlyAfterThePush)
{
    using Edit = std::function<void (PatternState&)>;
    using Push = std::function<void (VelmoAudioProcessor&)>;
    using Observe = std::function<int (ProcessorHost&)>;

    const Push settingsApply = [] (VelmoAudioProcessor& p) { p.applyPlaybackSettingsToBlock (0); };
    const Push install = [] (VelmoAudioProcessor& p) { p.rebuildPattern (0, true); };
    const Push presentationSync = [] (VelmoAudioProcessor& p)
    { p.synchronizePatternPresentation (presentationOf (*p.blocks[0])); };
    // Captures the already edited state and applies it again, so the edit comes back as preset
    // data.
    const Push presetApply = [] (VelmoAudioProcessor& p)
    {
        DeviceState state;
        p.captureDeviceState (state);
        p.applyPresetData (state);
    };
    // The same round trip through the host's save and restore bytes.
    const Push stateRestore = [] (VelmoAudioProcessor& p)
    {
        juce::MemoryBlock data;
        p.getStateInformation (data);
        p.setStateInformation (data.getData(), (int) data.getSize());
    };

    const Edit syncToBar = [] (PatternState& s) { s.sequenceSettings.clockSyncMode = 2; };
    const Edit outOn5 = [] (PatternState& s) { s.stepFx.midiOutChannel = 5; };
    const Edit switchedOff = [] (PatternState& s) { s.active = false; };
    const Edit retyped = [] (PatternState& s) { s.patternType = 0; };
    // The test controller arrives on channel 1, so once input is limited to channel 3 nothing
    // passes and the observer gives 0.
    const Edit inOn3 = [] (PatternState& s) { s.stepFx.midiInChannel = 3; };

    const struct
    {
        const char* what;
        bool voidBlock;
        Edit edit;
        Push push;
        Observe observe;
        // "before" is expected with the edit made but not pushed, "after" once it is pushed. For
        // MIDI Out, the block still sends on 9 although the state says 5, then sends on 5.
        int before, after;
    } cases[] = {
        {"Pattern Sync, settings applied", false, syncToBar, settingsApply, renderedSyncMode, 0, 2},
        {"Pattern Sync, compile installed", false, syncToBar, install, renderedSyncMode, 0, 2},
        {"Pattern Sync, state restored", false, syncToBar, stateRestore, renderedSyncMode, 0, 2},
        {"void MIDI Out, settings applied", true, outOn5, settingsApply, passThroughChannel, 9, 5},
        {"void MIDI Out, preset applied", true, outOn5, presetApply, passThroughChannel, 9, 5},
        {"void MIDI In, settings applied", true, inOn3, settingsApply, passThroughChannel, 9, 0},
        {"void switched off, arrangement synced", true, switchedOff, presentationSync, passThroughChannel, 9, 0},
        {"void retyped, arrangement synced", true, retyped, presentationSync, passThroughChannel, 9, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each case, so that no push of an earlier case can have published
        // anything.
        ProcessorHost rig (44100.0, 512, VelmoAudioProcessor::RunMode::plugin);
        if (c.voidBlock)
            makeVoidThrough (rig, 9);

        c.edit (rig.block (0).state); // as a page writes: in place, no lock
        EXPECT_EQ (c.observe (rig), c.before) << "processBlock read the state before it was pushed";

        c.push (*rig.processor);
        EXPECT_EQ (c.observe (rig), c.after);
    }
}
} // namespace
