#pragma once

#include "model/MadrigalState.h"
#include "model/MidiPoolState.h"
#include "model/PatternState.h"
#include "stepfx/StepEffects.h"
#include "xyloader/XYLoader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class VelmoAudioProcessorEditor;
class BlockEngine;

// The handlers the window installs in its panels' slots and the processor's editor callbacks: the XY Loader's block
// list and routing, the StepFX page's providers and title bar, the sequence panel, the Intervals page, the piano, the
// header, the statistics strip, the comments and settings panes. Each handler runs on the message thread and acts
// only through the window it belongs to; the panels never call the processor themselves.
class EditorWiring
{
public:
    explicit EditorWiring (VelmoAudioProcessorEditor& owner);

    // Filled once by the window's constructor, in this order, after the panels exist and before the first layout.
    void installPaneHandlers();
    void installStepEffectsHandlers();
    void installHeaderHandlers();
    void installXYLoaderHandlers();
    void installProcessorHandlers();
    void installPanelHandlers();
    void installSettingsHandlers();

    //==================================================================================================================
    // The XY Loader's block list.

    void handleSelectedPatternChanged (const juce::String& name, const juce::String& rangeText,
                                       const juce::File& patternFile);
    // Shows the selection that waited for its block to reach the processor, when the XY Loader still selects that
    // block and the processor now has it; true when it was shown. The waiting selection is forgotten either way.
    bool showWaitingSelection();
    void handleBlockAdded (int index, std::uint64_t id, int lowNote, int highNote);
    void handleBlockDeleted (int index);
    void handleBlockRangeChanged (int index, int lowNote, int highNote);
    void handlePatternTypeChanged (int index, PatternType type);
    void handleMadrigalsChanged (const std::vector<MadrigalState>& list);
    // The XY Loader shows the madrigals as they play, read again once the processor changed them (or always).
    void showMadrigalsThatPlay (bool evenUnchanged = false);

    //==================================================================================================================
    // Routing.

    void setPatternMidiIn (int index, int code, int source);
    void setPatternMidiOut (int index, int code);
    void setMidiPoolState (int pool, const MidiPoolState& state);
    std::vector<XYLoader::PatternIoRoute> buildPatternIoRoutes() const;
    // The matrix ports of the blocks the grid shows.
    std::vector<MatrixPort> buildShownMatrixPorts() const;
    std::vector<XYLoader::AlternateStepTargetInfo> buildAlternateStepTargets (std::uint64_t blockId) const;
    StepEffects::MadrigalRoutingContext buildMadrigalRoutingContext (const StepFxPattern& pattern) const;
    std::vector<std::pair<int, juce::String>> buildPatternSourceChoices() const;
    void handleControllerReceived (int controllerNumber);

    //==================================================================================================================
    // The StepFX page and the sequence panel.

    StepEffects::PermanentSequenceControlState buildPermanentSequenceControlState() const;
    void handleStepEffectsModelChanged();
    void handleSequenceEdit();
    void handleMethodChanged (int loopState);
    void handleClockChanged();
    void handleMidiTransposeModeChanged();
    void handlePlayModeChanged();

    //==================================================================================================================
    // The header and the piano.

    void handlePanic();
    void handleTempoChanged();
    void handleTransposeChanged (int semitones);
    void pianoNoteOn (int note, int velocity);
    void pianoNoteVelocityChanged (int note, int velocity);
    void pianoNoteOff (int note);

    //==================================================================================================================
    // Look-ups the handlers share (null for an index outside the block list), and the no-pattern state. The
    // operations on the focused block are the window's own, called directly.

    BlockEngine* focusedBlock() const;
    BlockEngine* blockAt (int index) const;
    void enterNoPatternState();

    // External input notes held now, note number to channel; the panic and the no-pattern state empty it.
    std::map<int, int> heldInputNotes;
    // Blocks whose pattern file has been read into the model.
    std::set<std::uint64_t> loadedPatternBlockIds;

private:
    // A selected block, by id, that the processor did not have yet when the XY Loader reported it.
    struct WaitingSelection
    {
        std::uint64_t id = 0;
        juce::String name;
        juce::String rangeText;
        juce::File file;
    };

    void showSelectedBlock (int index, const juce::String& name, const juce::String& rangeText,
                            const juce::File& patternFile);

    VelmoAudioProcessorEditor& editor;
    std::optional<WaitingSelection> waitingSelection;
    std::uint64_t shownMadrigalRevision = 0;

    JUCE_DECLARE_NON_COPYABLE (EditorWiring)
};
