/*
 * Keeps the arrangement's list of blocks together with the lanes, zones, selection and flash that
 * depend on it. The selection and the flash point into the list by index, while madrigals refer to
 * blocks by id, so replacing the list means resetting the indices and keeping the stored ids.
 * Edits change a block first, then rebuild the zones, then call the hooks and repaint. The layout
 * and lookup rules come from XYArrangement; the methods here apply them to the loader's own lists.
 */
#include "xyloader/XYLoader.h"

#include "model/IdCounters.h"
#include "model/NoteNames.h"

#include <algorithm>

// The arrangement's state: construction, the rebuild from a preset, names, selection, tools, lanes and the flash.

namespace
{
constexpr double kFlashSeconds = 0.18;
constexpr float kFlashStartAlpha = 0.62f;
constexpr int kFlashTimerIntervalMs = 16;
} // namespace

// The block spans the whole keyboard and takes a new id on each call. It is already flagged as
// selected, so the caller has to point selectedBlockIndex at it.
XYLoader::PatternBlock XYLoader::makeInitBlock (bool active)
{
    PatternBlock block;
    block.lowNote = XYArrangement::kLowestNote;
    block.highNote = XYArrangement::kHighestNote;
    block.lane = 0;
    block.selected = true;
    block.active = active;
    block.id = takeNextId (blockIdCounter());
    block.type = 0;
    block.name = "Init";
    return block;
}

XYLoader::XYLoader()
{
    setWantsKeyboardFocus (true);
    wireGlobalMatrixLanes();

    blocks.push_back (makeInitBlock (true));
    // Matches the selected flag that makeInitBlock has set; selectBlock is not needed here.
    selectedBlockIndex = 0;

    assignLanes();
    rebuildMultiPatternRegions();
    syncModMatrixControls();
}

XYLoader::~XYLoader() = default;

//======================================================================================================================
// Names.

juce::String XYLoader::noteNameForMidi (int note)
{
    return ::noteNameForMidi (note);
}

std::array<ModMatrixRow, XYLoader::kGlobalMatrixRowCount> XYLoader::makeDefaultModMatrixRows()
{
    // A default-made row is the matrix's default row.
    return {};
}

juce::String XYLoader::getPatternNameForIndex (int index) const
{
    return XYArrangement::patternNameForIndex (blocks, index);
}

juce::String XYLoader::getSelectedPatternName() const
{
    return getPatternNameForIndex (selectedBlockIndex);
}

juce::String XYLoader::getRangeTextForBlock (const PatternBlock& block) const
{
    return XYArrangement::rangeText (block);
}

juce::String XYLoader::getSelectedRangeText() const
{
    return isValidBlockIndex (selectedBlockIndex) ? getRangeTextForBlock (blocks[(size_t) selectedBlockIndex])
                                                  : juce::String();
}

// With blocks present but none selected, no call is made and the listener keeps what it was last
// told. The "No Pattern Selected" text is sent only for an empty list.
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
    block.setPatternFile (file);
    // An existing name wins over the file's. A nameless block given "Bass.mid" becomes "Bass",
    // while clearing the file leaves the name as it is.
    if (block.name.isEmpty() && file != juce::File())
        block.name = file.getFileNameWithoutExtension();
    rebuildMultiPatternRegions();
    // The notify flag holds back only the selected-pattern hook; onStateChanged runs either way.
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
    // A name of nothing but spaces becomes empty, which lets the next pattern file supply one.
    blocks[(size_t) selectedBlockIndex].name = name.trim();
    rebuildMultiPatternRegions();
    if (notify)
        sendSelectedPatternInfo();
    if (onStateChanged)
        onStateChanged();
    // The rows and the bars' boxes both name the block.
    refreshIoRoutingControls();
    repaint();
}

// The block keeps its name and its place in the list. The selected-pattern hook is not called, but
// onStateChanged still is, because the arrangement has changed.
void XYLoader::clearSelectedBlockPatternFileWithoutNotify()
{
    if (!isValidBlockIndex (selectedBlockIndex))
        return;
    blocks[(size_t) selectedBlockIndex].setPatternFile (juce::File());
    rebuildMultiPatternRegions();
    if (onStateChanged)
        onStateChanged();
    repaint();
}

//======================================================================================================================
// Rebuilding from a preset.

void XYLoader::rebuildFromPreset (const DeviceState& preset)
{
    // The old list's undo records and gesture mean nothing in the new one: a record could delete a loaded block that
    // carries a drawn block's id, or bring an old block into the new preset, and a drag would give a new block the
    // old one's span.
    undoStack.clear();
    dragMode = 0;
    dragBlockIndex = -1;

    blocks.clear();
    // Must be in place before assignLanes runs below, because membership decides which blocks take
    // a lane.
    madrigals = preset.madrigals;
    selectedMadrigalIndex = madrigals.empty() ? -1 : 0;
    madrigalViewShown = false;
    // The old index could point at an unrelated block of the new list, so nothing is selected
    // until the end of the rebuild.
    selectedBlockIndex = -1;

    blocks.reserve (preset.blocks.size());
    for (const auto& state : preset.blocks)
    {
        auto block = XYArrangement::blockFromStoredPattern (state);
        if (state.blockId != kInvalidBlockId)
        {
            // Stored ids are kept because the madrigals name their members by id. The counter is
            // moved past each one so that ids taken later do not repeat it.
            block.id = state.blockId;
            raiseIdCounterPast (blockIdCounter(), state.blockId);
        }
        else
            block.id = takeNextId (blockIdCounter());
        blocks.push_back (block);
    }

    // A list the lanes refuse (five blocks over one note, from a damaged preset) keeps its stored lanes.
    assignLanes();
    rebuildMultiPatternRegions();
    syncModMatrixControls();
    syncIoControls();
    syncMidiPoolControls();
    syncMadrigalControls();
    layoutIoControls();
    layoutMidiPoolControls();
    layoutMadrigalControls();
    setMadrigalControlsVisible (false);

    // An empty list must not reach the clamp, whose upper bound would be -1, below its lower bound
    // of 0. With three blocks, a stored focus of 9 selects index 2 and a focus of -1 selects index
    // 0.
    if (blocks.empty())
        setToolMode (ToolMode::Draw);
    else
        selectBlock (std::clamp (preset.focusedBlock, 0, (int) blocks.size() - 1));
    repaint();
}

//======================================================================================================================
// Madrigal membership.

int XYLoader::getMadrigalIndexForBlockId (std::uint64_t blockId) const
{
    return XYArrangement::madrigalIndexForBlockId (madrigals, blockId);
}

// An index outside the list counts as not being a member.
bool XYLoader::blockIsInMadrigal (int blockIndex) const
{
    if (!isValidBlockIndex (blockIndex))
        return false;
    return getMadrigalIndexForBlockId (blocks[(size_t) blockIndex].id) >= 0;
}

// Ids survive changes in the list's order, indices do not, so look the index up again after the
// list changes. Gives -1 when no block has the id.
int XYLoader::getBlockIndexForId (std::uint64_t blockId) const
{
    for (int i = 0; i < (int) blocks.size(); ++i)
        if (blocks[(size_t) i].id == blockId)
            return i;
    return -1;
}

XYArrangement::MadrigalMemberTest XYLoader::madrigalMemberTest() const
{
    // The test reads this loader's own list at each call, so it must not outlive the loader.
    return XYArrangement::memberOfAnyMadrigal (madrigals);
}

//======================================================================================================================
// Lanes and the note lookup.

bool XYLoader::canAssignLanes (std::vector<PatternBlock>& candidate) const
{
    // Writes lanes into the candidate even when it fails partway, so pass a copy if the old lanes
    // matter.
    return XYArrangement::canAssignLanes (candidate, madrigalMemberTest());
}

void XYLoader::assignLanes()
{
    // Works on a copy, so the lanes change together or not at all. If five blocks share a note,
    // the fifth finds no lane and all the blocks keep what they had. The boxes on the bars are
    // laid out in both cases, as a block's range may have changed.
    auto candidate = blocks;
    if (canAssignLanes (candidate))
        blocks = std::move (candidate);
    layoutPatternBubbleIoControls();
}

bool XYLoader::rangesOverlap (const PatternBlock& a, const PatternBlock& b)
{
    return XYArrangement::rangesOverlap (a, b);
}

int XYLoader::getLaneCount() const
{
    return XYArrangement::laneCount (blocks, madrigalMemberTest());
}

std::vector<int> XYLoader::getBlockIndicesForNoteByLane (int note) const
{
    return XYArrangement::blockIndicesForNoteByLane (blocks, note, madrigalMemberTest());
}

int XYLoader::getBehaviourIdForNote (int note) const
{
    // Answers from the zones as last rebuilt, so call rebuildMultiPatternRegions after a change to
    // blocks or behaviours before relying on this.
    return XYArrangement::behaviourIdForNote (multiPatternRegions, note);
}

//======================================================================================================================
// Tools and selection.

void XYLoader::setToolMode (ToolMode mode)
{
    // Choosing a tool also closes whichever view is open, even when the mode stays the same: the
    // four view flags drop and the controls of those views are hidden.
    toolMode = mode;
    ioViewShown = false;
    poolViewShown = false;
    modMatrixViewShown = false;
    madrigalViewShown = false;
    setModMatrixControlsVisible (false);
    setIoControlsVisible (false);
    setMidiPoolControlsVisible (false);
    setMadrigalControlsVisible (false);
    syncIoControls();
    layoutPatternBubbleIoControls();
    layoutMultiPatternControls();
    repaint();
}

void XYLoader::selectBlock (int index)
{
    // A bad index leaves the current selection alone instead of clearing it.
    if (!isValidBlockIndex (index))
        return;
    selectedBlockIndex = index;
    // The flags on the blocks repeat what the index says, so both are updated here and exactly one
    // block stays flagged. There is no repaint in this method; callers that need one do it
    // themselves.
    for (int i = 0; i < (int) blocks.size(); ++i)
        blocks[(size_t) i].selected = i == index;
    sendSelectedPatternInfo();
}

//======================================================================================================================
// The flash.

void XYLoader::flashBlock (int index)
{
    if (!isValidBlockIndex (index))
        return;
    // Only one block flashes at a time: a new flash replaces the block and restarts the time, even
    // while an earlier one is fading.
    flashBlockIndex = index;
    flashStartTime = clock();
    flashTimer.startTimer (kFlashTimerIntervalMs);
    repaint();
}

bool XYLoader::isFlashTimerRunning() const
{
    return flashTimer.isTimerRunning();
}

float XYLoader::flashAlphaAfter (double seconds)
{
    // A straight fade: 0.62 at the start, 0.31 after 0.09 s and 0 at 0.18 s. The result is not
    // limited, so later times give negative values.
    return kFlashStartAlpha - (float) (seconds * (kFlashStartAlpha / kFlashSeconds));
}

void XYLoader::advanceFlash()
{
    // Elapsed time is read from the clock, not counted in ticks, so late timer calls do not
    // stretch the fade. With exact 16 ms ticks the twelfth, at 192 ms, is the first to end it.
    if (flashBlockIndex >= 0 && (clock() - flashStartTime).inSeconds() >= kFlashSeconds)
        stopFlash();
    // Also needed after stopFlash, which does not repaint, to clear the last flash drawn.
    repaint();
}

void XYLoader::stopFlash()
{
    // An index of -1 means that no block is flashing.
    flashBlockIndex = -1;
    flashTimer.stopTimer();
}

//======================================================================================================================
// Mouse movement over the grid has no behaviour of its own.

void XYLoader::mouseMove (const juce::MouseEvent&) {}

void XYLoader::mouseExit (const juce::MouseEvent&) {}
