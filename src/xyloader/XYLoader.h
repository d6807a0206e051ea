#pragma once

#include "model/DeviceState.h"
#include "model/MadrigalState.h"
#include "model/MidiPoolState.h"
#include "model/ModMatrixRow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// One pattern port of the matrix editors; built by the processor's port list.
struct MatrixPort;

// Kind of a block: 0 interval pattern ("Intervals"), 1 void pattern that passes MIDI through ("Void").
using PatternType = int;

// The preset's pattern blocks laid over the 88 keys. Until its grid and views exist it keeps its working copies
// (blocks, madrigals, Global Matrix rows, zone behaviours), answers the window's questions from them and lists
// its blocks.
class XYLoader : public juce::Component
{
public:
    static constexpr int kGlobalMatrixRowCount = DeviceState::kGlobalMatrixRowCount;

    struct PatternBlock
    {
        int lowNote = 60;
        int highNote = 72;
        int lane = 0;
        bool selected = false;
        bool active = true;
        std::uint64_t id = 0;
        PatternType type = 0;
        juce::String name;
        juce::File patternFile;

        // The name, else the pattern file's name without extension, else empty.
        juce::String displayName() const;
    };

    // One block's routing summary, built by the window for the routing views.
    struct PatternIoRoute
    {
        int blockIndex = -1;
        std::uint64_t blockId = 0;
        juce::String displayName;
        int midiInCode = 0;
        int internalMidiSource = -1;
        int midiOutCode = 1;
    };

    // One StepFX step of a block that plays alternates.
    struct AlternateStepTargetInfo
    {
        int step = 1;
        int laneCount = 2;
    };

    XYLoader();
    ~XYLoader() override = default;

    // The twenty slots, in this order.
    std::function<void (const juce::String& name, const juce::String& rangeText, const juce::File& patternFile)>
        onSelectedPatternChanged;
    std::function<void (int index, std::uint64_t id, int lowNote, int highNote)> onBlockAdded;
    std::function<void (int index)> onBlockDeleted;
    std::function<void (int index, int lowNote, int highNote)> onBlockRangeChanged;
    std::function<void()> onStateChanged;
    std::function<void()> onZoneBehavioursChanged;
    std::function<void (int index)> onCopyBlock;
    std::function<void (int index)> onPasteBlock;
    std::function<void (int index)> onResetBlock;
    std::function<void (int index, bool active)> onBlockActiveChanged;
    std::function<void (int index, PatternType type)> onBlockTypeChanged;
    std::function<void()> onGlobalMatrixChanged;
    std::function<std::vector<MatrixPort>()> getMatrixPorts;
    std::function<std::vector<AlternateStepTargetInfo> (std::uint64_t blockId)> getAlternateStepTargets;
    std::function<std::vector<PatternIoRoute>()> getPatternIoRoutes;
    std::function<void (int blockIndex, int midiInCode, int sourceBlockIndex)> onSetPatternMidiIn;
    std::function<void (int blockIndex, int midiOutCode)> onSetPatternMidiOut;
    std::function<std::array<MidiPoolState, MidiPoolState::kPoolCount>()> getMidiPoolStates;
    std::function<void (int poolIndex, const MidiPoolState& state)> onSetMidiPoolState;
    std::function<void (const std::vector<MadrigalState>& madrigals)> onMadrigalsChanged;

    // Working copies, read and written by the window.
    bool warnBeforeDeletingMadrigal = true;
    std::vector<PatternBlock> blocks;
    std::vector<MadrigalState> madrigals;
    std::array<ModMatrixRow, kGlobalMatrixRowCount> globalMatrixRows = makeDefaultModMatrixRows();
    std::map<std::string, int> multiPatternBehaviours;
    int selectedBlockIndex = -1;

    static juce::String noteNameForMidi (int note);
    static std::array<ModMatrixRow, kGlobalMatrixRowCount> makeDefaultModMatrixRows();
    juce::String getPatternNameForIndex (int index) const;
    juce::String getSelectedPatternName() const;
    juce::String getRangeTextForBlock (const PatternBlock& block) const;
    juce::String getSelectedRangeText() const;

    void sendSelectedPatternInfo();
    void setSelectedBlockPatternFile (const juce::File& file, bool notify);
    void setSelectedBlockPatternName (const juce::String& name, bool notify);
    void clearSelectedBlockPatternFileWithoutNotify();
    void rebuildFromPreset (const DeviceState& preset);

    void rebuildMultiPatternRegions();
    void syncMultiPatternControls();
    void refreshIoRoutingControls();
    void flashBlock (int index);
    int getFlashBlockIndex() const { return flashBlockIndex; }
    std::vector<int> getBlockIndicesForNoteByLane (int note) const;
    bool setMadrigalMemberMidiInRoute (int blockIndex, bool receivesMadrigalInput, int sourceBlockIndex);
    bool setMadrigalMemberMidiOutRoute (int blockIndex, bool usesMadrigalOutput);

    // The Global Matrix editor inside the XY Loader.
    void syncModMatrixControls();
    std::vector<ModMatrixRow> getModMatrixRowsForBlock (int blockIndex) const;
    std::vector<ModMatrixRow> getModMatrixRowsForNote (int note) const;
    bool handleIncomingMidiCCLearn (int controllerNumber);
    void refreshDynamicPatternRouteIdsForCurrentBlocks();

    void paint (juce::Graphics& g) override;

private:
    // The first madrigal that lists the block (by index) as a member; -1 none.
    int madrigalIndexForBlock (int blockIndex) const;
    bool isValidBlockIndex (int index) const { return index >= 0 && index < (int) blocks.size(); }
    void notifyMadrigalsChanged();

    int flashBlockIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XYLoader)
};
