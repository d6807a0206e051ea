#include "editor/EditorWiringTestRig.h"

#include "persistence/PresetSerializer.h"
#include "processor/MessageThreadGate.h"
#include "support/TemporaryHome.h"
#include "support/gui/InAMessage.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace velmo::test;

// A state the program saved, taken in again on any path and shown in the window, saves the same bytes at once and a
// moment later: showing a block writes nothing into it, and whatever a load fills in or derives it does itself, the
// same way on every path.

namespace
{
juce::MemoryBlock savedOnAHostThread (VelmoAudioProcessor& processor)
{
    juce::MemoryBlock data;
    std::thread ([&] { processor.getStateInformation (data); }).join();
    return data;
}

DeviceState stateIn (const juce::MemoryBlock& data)
{
    DeviceState state;
    PresetSerializer::loadPresetOrMidiThroughState (
        PresetSerializer::presetFromMemoryBlock (data.getData(), (int) data.getSize()), state);
    return state;
}

// The lines of the two states' trees that differ, for a failure's message.
juce::String differencesBetween (const juce::MemoryBlock& expected, const juce::MemoryBlock& actual)
{
    const auto lines = [] (const juce::MemoryBlock& data)
    {
        juce::StringArray text;
        text.addLines (PresetSerializer::presetFromMemoryBlock (data.getData(), (int) data.getSize()).toXmlString());
        return text;
    };
    const auto a = lines (expected), b = lines (actual);
    juce::String shown;
    for (int line = 0, count = 0; line < std::max (a.size(), b.size()) && count < 12; ++line)
        if (a[line] != b[line])
        {
            shown << "\n  line " << line << ": " << a[line].trim() << "\n       now: " << b[line].trim();
            ++count;
        }
    return shown;
}

// Three blocks as a musician leaves them: banks never opened, a Fit clock bank reading three positions with one off,
// a cut, a block listening to another at x4, and a bank with an input of its own; the clock bank's block is focused.
DeviceState presetWithUnopenedBanksAClockBankAndBankInputs()
{
    DeviceState state;
    state.name = "Shown";
    state.uuid = "shown-uuid";
    state.focusedBlock = 1;
    for (int index = 0; index < 3; ++index)
    {
        PatternState pattern;
        pattern.name = pattern.blockName = "B" + juce::String (index + 1);
        pattern.blockId = (std::uint64_t) (1000 + index);
        pattern.laneIndex = index;
        pattern.noteMin = 21 + 20 * index;
        pattern.noteMax = 40 + 20 * index;
        for (const int semitones : {2, 5, -3, 4, 1, 7, -2})
        {
            IntervalPatternRow row;
            row.semitones = semitones;
            pattern.intervalPattern.rows.push_back (row);
        }
        state.blocks.push_back (pattern);
    }
    state.blocks[0].stepFx.banks[0].patternCutStepCount = 3;
    auto& clock = state.blocks[1].sequenceSettings.clockBanks[0];
    clock.clockModeState = 2;
    clock.clockReadValue = 3;
    clock.clockCircles[1] = false;
    state.blocks[2].internalMidiSourceBlock = 0;
    state.blocks[2].internalMidiClockMultiplier = 4;
    state.blocks[2].stepFx.banks[1].separateMidiInput = true;
    state.blocks[2].stepFx.banks[1].midiInOverrideChannel = 3;
    return state;
}

// What a plug-in without a window saves of the preset once it took it in.
juce::MemoryBlock savedByTheProgram (const DeviceState& preset)
{
    VelmoAudioProcessor processor (VelmoAudioProcessor::RunMode::plugin);
    processor.prepareToPlay (44100.0, 512);
    juce::MemoryBlock data;
    PresetSerializer::saveCompressedState (preset, data);
    processor.setStateInformation (data.getData(), (int) data.getSize());
    processor.getStateInformation (data);
    return data;
}

// What a plug-in saves that never took anything in: its own "Init".
juce::MemoryBlock savedByAFreshProgram()
{
    VelmoAudioProcessor processor (VelmoAudioProcessor::RunMode::plugin);
    juce::MemoryBlock data;
    processor.getStateInformation (data);
    return data;
}

class ShownStateSavesAsGiven : public WiredWindow
{
protected:
    ShownStateSavesAsGiven() { pumpMessages (200); }

    // Takes the state in on every path in turn, each time saving on a host's thread at once and after the window
    // has shown it for a second.
    void expectEveryPathToSaveItAsGiven (const juce::MemoryBlock& given)
    {
        const auto file = home.folder().getChildFile ("Shown.vlmp");
        ASSERT_TRUE (PresetSerializer::savePresetToFile (stateIn (given), file));

        const std::pair<const char*, std::function<void()>> paths[] = {
            {"a host's restore on its own thread",
             [&] {
                 std::thread ([&] { processor().setStateInformation (given.getData(), (int) given.getSize()); }).join();
             }},
            {"a host's restore on the message thread",
             [&] { processor().setStateInformation (given.getData(), (int) given.getSize()); }},
            {"the header's Load", [&] { inAMessage ([&] { editor().loadPresetFile (file); }); }},
            {"a restore while the window is closed, then the window opened",
             [&]
             {
                 rig.editor.reset();
                 std::thread ([&] { processor().setStateInformation (given.getData(), (int) given.getSize()); }).join();
                 rig.open();
             }},
            {"the window closed over it and opened again",
             [&]
             {
                 rig.editor.reset();
                 const auto closed = savedOnAHostThread (processor());
                 EXPECT_EQ (closed, given) << "saved with the window closed:" << differencesBetween (given, closed);
                 rig.open();
             }},
        };
        for (const auto& [path, takeIn] : paths)
        {
            takeIn();
            const auto atOnce = savedOnAHostThread (processor());
            EXPECT_EQ (atOnce, given) << path << ", saved at once:" << differencesBetween (given, atOnce);
            // A second of the window's timers, each of them ticking however slowly the machine runs them.
            ASSERT_TRUE (pumpTimerTicks (KeptWholeState::kAfterEditMs, 10)) << path;
            const auto later = savedOnAHostThread (processor());
            EXPECT_EQ (later, given) << path << ", saved a second later:" << differencesBetween (given, later);
        }
    }

    TemporaryHome home;
};
} // namespace

TEST_F (ShownStateSavesAsGiven, APresetWithUnopenedBanksAClockBankAndBankInputs)
{
    expectEveryPathToSaveItAsGiven (savedByTheProgram (presetWithUnopenedBanksAClockBankAndBankInputs()));
}

TEST_F (ShownStateSavesAsGiven, TheInitPresetOfAProgramThatTookNothingIn)
{
    expectEveryPathToSaveItAsGiven (savedByAFreshProgram());
}
