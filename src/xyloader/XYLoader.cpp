#include "xyloader/XYLoader.h"

#include "editor/PlaceholderPainting.h"
#include "model/IdCounters.h"
#include "model/PositiveModulo.h"

#include <algorithm>
#include <utility>

namespace
{
const char* const kNoteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

juce::File fileFromStoredPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

juce::String XYLoader::PatternBlock::displayName() const
{
    if (name.isNotEmpty())
        return name;
    if (patternFile != juce::File())
        return patternFile.getFileNameWithoutExtension();
    return {};
}

XYLoader::XYLoader()
{
    setWantsKeyboardFocus (true);

    PatternBlock first;
    first.lowNote = 21;
    first.highNote = 108;
    first.lane = 0;
    first.selected = true;
    first.active = true;
    first.id = takeNextId (blockIdCounter());
    first.type = 0;
    first.name = "Init";
    blocks.push_back (first);
    selectedBlockIndex = 0;

    rebuildMultiPatternRegions();
    syncModMatrixControls();
}

juce::String XYLoader::noteNameForMidi (int note)
{
    return juce::String (kNoteNames[pitchClassOf (note)]) + juce::String (note / 12 - 1);
}

std::array<ModMatrixRow, XYLoader::kGlobalMatrixRowCount> XYLoader::makeDefaultModMatrixRows()
{
    return {};
}

juce::String XYLoader::getPatternNameForIndex (int index) const
{
    if (!isValidBlockIndex (index))
        return "No Pattern Selected";
    const auto name = blocks[(size_t) index].displayName();
    return name.isNotEmpty() ? name : "New Pattern " + juce::String (index + 1);
}

juce::String XYLoader::getSelectedPatternName() const
{
    return getPatternNameForIndex (selectedBlockIndex);
}

juce::String XYLoader::getRangeTextForBlock (const PatternBlock& block) const
{
    return noteNameForMidi (block.lowNote) + " - " + noteNameForMidi (block.highNote);
}

juce::String XYLoader::getSelectedRangeText() const
{
    return isValidBlockIndex (selectedBlockIndex) ? getRangeTextForBlock (blocks[(size_t) selectedBlockIndex])
                                                  : juce::String();
}

void XYLoader::sendSelectedPatternInfo()
{
    if (!onSelectedPatternChanged)
        return;
    if (isValidBlockIndex (selectedBlockIndex))
    {
        const auto& block = blocks[(size_t) selectedBlockIndex];
        onSelectedPatternChanged (getPatternNameForIndex (selectedBlockIndex), getRangeTextForBlock (block),
                                  block.patternFile);
    }
    else if (blocks.empty())
        onSelectedPatternChanged ("No Pattern Selected", {}, juce::File());
}

void XYLoader::setSelectedBlockPatternFile (const juce::File& file, bool notify)
{
    if (!isValidBlockIndex (selectedBlockIndex))
        return;
    auto& block = blocks[(size_t) selectedBlockIndex];
    block.patternFile = file;
    if (block.name.isEmpty() && file != juce::File())
        block.name = file.getFileNameWithoutExtension();
    rebuildMultiPatternRegions();
    if (notify)
        sendSelectedPatternInfo();
    if (onStateChanged)
        onStateChanged();
    repaint();
}

void XYLoader::setSelectedBlockPatternName (const juce::String& name, bool notify)
{
    if (!isValidBlockIndex (selectedBlockIndex))
        return;
    blocks[(size_t) selectedBlockIndex].name = name.trim();
    rebuildMultiPatternRegions();
    if (notify)
        sendSelectedPatternInfo();
    if (onStateChanged)
        onStateChanged();
    repaint();
}

void XYLoader::clearSelectedBlockPatternFileWithoutNotify()
{
    if (!isValidBlockIndex (selectedBlockIndex))
        return;
    blocks[(size_t) selectedBlockIndex].patternFile = juce::File();
    rebuildMultiPatternRegions();
    if (onStateChanged)
        onStateChanged();
    repaint();
}

void XYLoader::rebuildFromPreset (const DeviceState& preset)
{
    blocks.clear();
    madrigals = preset.madrigals;
    selectedBlockIndex = -1;

    for (const auto& state : preset.blocks)
    {
        PatternBlock block;
        block.lowNote = state.noteMin;
        block.highNote = state.noteMax;
        block.lane = std::clamp (state.laneIndex, 0, 3);
        block.active = state.active;
        block.type = state.patternType;
        block.patternFile = fileFromStoredPath (state.patchFile);
        block.name = state.blockName.isNotEmpty() ? state.blockName : state.name;
        if (state.blockId != kInvalidBlockId)
        {
            block.id = state.blockId;
            raiseIdCounterPast (blockIdCounter(), state.blockId);
        }
        else
            block.id = takeNextId (blockIdCounter());
        blocks.push_back (block);
    }

    rebuildMultiPatternRegions();
    syncModMatrixControls();
    refreshIoRoutingControls();

    if (!blocks.empty())
    {
        selectedBlockIndex = std::clamp (preset.focusedBlock, 0, (int) blocks.size() - 1);
        for (int i = 0; i < (int) blocks.size(); ++i)
            blocks[(size_t) i].selected = i == selectedBlockIndex;
    }
    repaint();
}

void XYLoader::rebuildMultiPatternRegions()
{
    syncMultiPatternControls();
}

void XYLoader::syncMultiPatternControls() {}

void XYLoader::refreshIoRoutingControls()
{
    repaint();
}

void XYLoader::flashBlock (int index)
{
    if (!isValidBlockIndex (index))
        return;
    flashBlockIndex = index;
    repaint();
}

std::vector<int> XYLoader::getBlockIndicesForNoteByLane (int note) const
{
    std::vector<std::pair<int, int>> laneAndIndex;
    for (int i = 0; i < (int) blocks.size(); ++i)
    {
        const auto& block = blocks[(size_t) i];
        if (block.active && block.lowNote <= note && note <= block.highNote && madrigalIndexForBlock (i) < 0)
            laneAndIndex.emplace_back (block.lane, i);
    }
    std::stable_sort (laneAndIndex.begin(), laneAndIndex.end(),
                      [] (const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> indices;
    for (const auto& [lane, index] : laneAndIndex)
        indices.push_back (index);
    return indices;
}

int XYLoader::madrigalIndexForBlock (int blockIndex) const
{
    if (!isValidBlockIndex (blockIndex) || blocks[(size_t) blockIndex].id == kInvalidBlockId)
        return -1;
    const auto id = blocks[(size_t) blockIndex].id;
    for (int m = 0; m < (int) madrigals.size(); ++m)
    {
        const auto& members = madrigals[(size_t) m].memberBlockIds;
        if (std::find (members.begin(), members.end(), id) != members.end())
            return m;
    }
    return -1;
}

void XYLoader::notifyMadrigalsChanged()
{
    if (onMadrigalsChanged)
        onMadrigalsChanged (madrigals);
    repaint();
}

bool XYLoader::setMadrigalMemberMidiInRoute (int blockIndex, bool receivesMadrigalInput, int sourceBlockIndex)
{
    const int madrigal = madrigalIndexForBlock (blockIndex);
    if (madrigal < 0)
        return false;

    const bool validSource =
        sourceBlockIndex >= 0 && sourceBlockIndex != blockIndex && madrigalIndexForBlock (sourceBlockIndex) == madrigal;
    madrigals[(size_t) madrigal].setMemberReceivesMadrigalInput (blocks[(size_t) blockIndex].id, receivesMadrigalInput);
    if (onSetPatternMidiIn)
        onSetPatternMidiIn (blockIndex, validSource ? 1000 : -1, validSource ? sourceBlockIndex : -1);
    notifyMadrigalsChanged();
    return true;
}

bool XYLoader::setMadrigalMemberMidiOutRoute (int blockIndex, bool usesMadrigalOutput)
{
    const int madrigal = madrigalIndexForBlock (blockIndex);
    if (madrigal < 0)
        return false;
    madrigals[(size_t) madrigal].setMemberUsesMadrigalOutput (blocks[(size_t) blockIndex].id, usesMadrigalOutput);
    notifyMadrigalsChanged();
    return true;
}

void XYLoader::paint (juce::Graphics& g)
{
    juce::StringArray lines;
    for (int i = 0; i < (int) blocks.size(); ++i)
    {
        const auto& block = blocks[(size_t) i];
        lines.add ((i == selectedBlockIndex ? "> " : "   ") + getPatternNameForIndex (i) + "   " +
                   getRangeTextForBlock (block) + "   lane " + juce::String (block.lane) +
                   (block.type == 1 ? "   Void" : "") + (block.active ? "" : "   [Off]"));
    }
    if (blocks.empty())
        lines.add ("no blocks");
    paintPlaceholder (g, getLocalBounds(), "XYLoader", lines);
}
