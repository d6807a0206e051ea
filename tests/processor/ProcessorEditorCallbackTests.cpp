/*
 * Feeds MIDI into a processor and checks what its editor callbacks receive, then does the same for
 * the output of a processor built in standalone mode. Notes are queued into a block, the block is
 * rendered and the message-thread work is run, after which the recorded calls are compared. The
 * closing test instead fills the callback slots with empty lambdas and looks at whether they are
 * emptied again. The standalone test calls processBlock and handleAsyncUpdate itself, on one
 * buffer that serves as both input and output.
 */
#include "processor/PluginProcessor.h"

#include "support/ProcessorHost.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The ten callbacks the editor installs on the processor, and the standalone application's silence towards MIDI.

namespace
{
using namespace velmo::test;

// Keeps one list per callback, in call order. The installed lambdas capture this, so a record must
// neither move nor die while the processor may still call it.
struct EditorRecord
{
    std::vector<std::tuple<bool, int, int>> inputNotes;
    std::vector<int> auxiliaryNoteBlocks;
    std::vector<int> compiledBlocks;
    std::vector<int> bankMaskChanges;
    std::vector<int> flashes;

    void installOn (VelmoAudioProcessor& processor)
    {
        processor.onMidiInputNote = [this] (bool isNoteOn, int note, int channel)
        { inputNotes.emplace_back (isNoteOn, note, channel); };
        processor.onPolyphonicAuxiliaryNote = [this] (int block, int) { auxiliaryNoteBlocks.push_back (block); };
        processor.onPatternCompiled = [this] (int block, const CompiledPattern&) { compiledBlocks.push_back (block); };
        processor.onActiveBankMaskChanged = [this] (int block) { bankMaskChanges.push_back (block); };
        processor.onBlockFlash = [this] (int block) { flashes.push_back (block); };
    }
};

TEST (ProcessorEditorCallbacks, TheCoordinatorsEventsReachTheEditor)
{
    ProcessorHost rig;
    EditorRecord editor;
    editor.installOn (*rig.processor);

    rig.send (juce::MidiMessage::noteOn (7, 64, (juce::uint8) 100));
    rig.sendAndRoute (juce::MidiMessage::noteOff (7, 64), 10);

    EXPECT_EQ (editor.inputNotes, (std::vector<std::tuple<bool, int, int>>{{true, 64, 7}, {false, 64, 7}}));
    // The note-on and note-off together yield a single entry.
    EXPECT_EQ (editor.auxiliaryNoteBlocks, (std::vector<int>{0}));
    EXPECT_EQ (editor.compiledBlocks, (std::vector<int>{0, 0}))
        << "twice for the monophonic note-on; its velocity changes a source, but no row modulates the block";

    // Called directly, with no block rendered and no update run before the check, so the callback
    // has to fire inside the call.
    rig.processor->stopPatternPlayback (0);
    EXPECT_EQ (editor.bankMaskChanges, (std::vector<int>{0}));
}

TEST (ProcessorEditorCallbacks, AZoneInRoundRobinFlashesTheBlockItChose)
{
    ProcessorHost rig;
    const int second = rig.appendBlock (21, 108);
    EditorRecord editor;
    editor.installOn (*rig.processor);
    // The key joins the two block ids, not their indices, with a comma and in block order. With
    // the value 3 the blocks take turns: note 60 flashes block 0 and note 62 flashes block 1.
    rig.processor->multiPatternBehaviours[std::to_string (rig.block (0).state.blockId) + "," +
                                          std::to_string (rig.block (second).state.blockId)] = 3;

    for (const int note : {60, 62})
        rig.send (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
    rig.renderBlock();
    rig.runAsyncWork();

    EXPECT_EQ (editor.flashes, (std::vector<int>{0, 1}));
}

TEST (ProcessorEditorCallbacks, ClosingTheEditorEmptiesEveryCallback)
{
    VelmoAudioProcessor processor;
    // A callback added to the processor has to be added both here and in noneSet, or this test
    // says nothing about it.
    const auto setAll = [&processor]
    {
        processor.onMidiInputNote = [] (bool, int, int) {};
        processor.onPatternToPatternStep = [] (int) {};
        processor.onPolyphonicAuxiliaryNote = [] (int, int) {};
        processor.onActiveBankMaskChanged = [] (int) {};
        processor.onBlockFlash = [] (int) {};
        processor.onPatternCompiled = [] (int, const CompiledPattern&) {};
        processor.onCommitEditorState = [] {};
        processor.onStateRestored = [] {};
        processor.onModulationSourcesChanged = [] {};
        processor.onMidiCCReceived = [] (int) {};
    };
    const auto noneSet = [&processor]
    {
        return !processor.onMidiInputNote && !processor.onPatternToPatternStep &&
               !processor.onPolyphonicAuxiliaryNote && !processor.onActiveBankMaskChanged && !processor.onBlockFlash &&
               !processor.onPatternCompiled && !processor.onCommitEditorState && !processor.onStateRestored &&
               !processor.onModulationSourcesChanged && !processor.onMidiCCReceived;
    };

    setAll();
    processor.clearEditorCallbacks();
    EXPECT_TRUE (noneSet());

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    // Filled after createEditor, so each slot is occupied whatever the editor installed itself;
    // the clearing seen next then comes from its destruction.
    setAll();
    editor.reset();
    EXPECT_TRUE (noneSet());
}

// Constructs the processor as the standalone application does: with an application factory set.
std::unique_ptr<VelmoAudioProcessor> makeStandaloneProcessor()
{
    // The factory is a process-wide static, put back right after construction so that processors
    // built later in the run are not affected. The mode has to be settled in the constructor:
    // runsStandalone() is asked after the restore and must still be true.
    const auto previous = juce::JUCEApplicationBase::createInstance;
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    auto processor = std::make_unique<VelmoAudioProcessor>();
    juce::JUCEApplicationBase::createInstance = previous;
    return processor;
}

TEST (ProcessorStandalone, TheStandaloneApplicationSendsNoMidi)
{
    TemporaryHome home;
    auto processor = makeStandaloneProcessor();
    ASSERT_TRUE (processor->runsStandalone());
    processor->prepareToPlay (44100.0, 256);
    EXPECT_FALSE (processor->isMidiOutputEnabled());

    auto& block = *processor->blocks[0];
    EXPECT_EQ (block.engine->sampler, &processor->standaloneSampler);
    EXPECT_TRUE (block.engine->getSynth().settings);
    EXPECT_FALSE (block.engine->isMidiOutputEnabled());

    // A void block over the keyboard would pass controllers through in the plug-in.
    block.state.patternType = 1;
    // Several causes of MIDI output are set up together: a void block with an output channel, a
    // panic and a direct pool note. The one check on the buffer at the end covers them all.
    block.state.stepFx.midiOutChannel = 2;
    processor->panicAllPlayback();
    processor->midiPools[0].midiOutChannel = 3;
    processor->postMidiPoolOutputEvent (0, true, 60, 100);

    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    // The first block takes the input, the update handles what it posted, and the second block is
    // where resulting output would leave. The buffer also held the input, so finding it empty
    // means the controller and the note were removed too.
    processor->processBlock (audio, midi);
    processor->handleAsyncUpdate();
    processor->processBlock (audio, midi);

    EXPECT_TRUE (midi.isEmpty());
    EXPECT_FALSE (processor->panicRequested.load());
}
} // namespace
