#pragma once

#include "editor/OpenAlerts.h"
#include "model/DeviceState.h"
#include "persistence/AtomicFileWriter.h"
#include "persistence/PatternSerializer.h"
#include "persistence/PresetSerializer.h"
#include "persistence/VelmoPaths.h"
#include "processor/PluginProcessor.h"
#include "support/TemporaryHome.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <functional>
#include <memory>

namespace velmo::test
{
// A plug-in window over a real processor, in a temporary home with its Patterns and Presets folders, whose file
// choosers are answered by the test: `answer` at once, or, with `holdChooser`, whenever the test calls choose().
struct FileActionsRig
{
    TemporaryHome home;
    EditorRig rig;
    juce::File patterns = VelmoPaths::getPatternsDirectory();
    juce::File presets = VelmoPaths::getPresetsDirectory();
    juce::File outside = home.folder().getChildFile ("Elsewhere");

    juce::File answer;
    bool holdChooser = false;
    std::function<void (const juce::File&)> pendingChooser;
    FileChooserRequest lastRequest;
    int choosersOpened = 0;

    FileActionsRig()
    {
        patterns.createDirectory();
        presets.createDirectory();
        outside.createDirectory();
        rig.open();
        editor().launchFileChooser = [this] (const FileChooserRequest& request, auto done)
        {
            lastRequest = request;
            ++choosersOpened;
            // A chooser's answer arrives in a message of its own.
            if (holdChooser)
                pendingChooser = std::move (done);
            else
                inAMessage ([&] { done (answer); });
        };
    }

    ~FileActionsRig()
    {
        closeAllAlerts();
        rig.editor.reset();
        closeAllAlerts();
    }

    VelmoAudioProcessorEditor& editor() { return *rig.editor; }
    VelmoAudioProcessor& processor() { return rig.processor(); }
    PatternState& block (int index) { return processor().blocks[(size_t) index]->state; }

    // What the host's saved state holds, read back; empty when it does not read.
    DeviceState savedState()
    {
        juce::MemoryBlock data;
        processor().getStateInformation (data);
        DeviceState state;
        if (!PresetSerializer::loadPresetOrMidiThroughState (
                PresetSerializer::presetFromMemoryBlock (data.getData(), (int) data.getSize()), state))
            return {};
        return state;
    }

    void choose (const juce::File& file)
    {
        auto done = std::exchange (pendingChooser, nullptr);
        if (done)
            inAMessage ([&] { done (file); });
    }

    // Three blocks "A", "B" and "C" over 21..50, 51..80 and 81..108, in lanes 0 to 2, focused on the first.
    void loadThreeBlocks()
    {
        auto state = std::make_unique<DeviceState>();
        state->name = "Three";
        state->uuid = juce::Uuid().toString();
        const char* names[] = {"A", "B", "C"};
        const int lows[] = {21, 51, 81};
        for (int i = 0; i < 3; ++i)
        {
            PatternState pattern;
            pattern.name = pattern.blockName = names[i];
            pattern.noteMin = lows[i];
            pattern.noteMax = i == 2 ? 108 : lows[i + 1] - 1;
            pattern.laneIndex = i;
            pattern.uuid = juce::Uuid().toString();
            pattern.userComment = juce::String ("comment ") + names[i];
            pattern.resetStepFxBankSequenceLayersFromSequenceSettings();
            state->blocks.push_back (pattern);
        }
        inAMessage ([&] { editor().applyLoadedPreset (*state); });
    }
};

// The rig's window on screen, where a test clicks Save as a musician does: its choosers held for the test to answer,
// the mouse away from the window and the window's first messages done.
struct SaveOnScreen
{
    SaveOnScreen()
    {
        files.holdChooser = true;
        juce::Desktop::setMousePosition ({0, 0});
        pumpMessages (30);
    }

    FileActionsRig files;
    VelmoAudioProcessorEditor& editor = files.editor();
    OnScreen screen{editor, editor.getWidth(), editor.getHeight()};
};

// A pattern file with a recognisable pattern: every layer's semitone shift names its layer (1 to 4), the main settings
// carry 5, and the first interval row is 7 semitones.
inline juce::ValueTree makePatternTree (const juce::String& name, int cueBank = 0, bool withLayers = true)
{
    IntervalPattern intervals;
    intervals.rows.push_back ({});
    intervals.rows.back().semitones = 7;
    StepFxPattern stepFx;
    stepFx.cueBank = cueBank;
    SequenceSettings settings;
    settings.midiSemitoneShift = 5;
    PatternSerializer::BankSequenceLayers layers{};
    for (int k = 0; k < 4; ++k)
        layers[(size_t) k].midiSemitoneShift = k + 1;
    return PatternSerializer::savePattern (name, "uuid-of-" + name, intervals, stepFx, settings, "note " + name,
                                           withLayers ? &layers : nullptr, withLayers);
}

inline juce::File writePatternFile (const juce::File& file, const juce::ValueTree& tree)
{
    file.getParentDirectory().createDirectory();
    AtomicFileWriter::writeText (file, PatternSerializer::patternToXml (tree));
    return file;
}
} // namespace velmo::test
