#include "xyloader/XYLoader.h"

#include "controls/PopupClick.h"
#include "model/IdCounters.h"
#include "model/MidiCodes.h"

#include <algorithm>
#include <cmath>

// Editing by hand: the toolbar's clicks, drawing, moving, resizing and reordering blocks by dragging, the keys, and
// deleting with its undo. Every change is tried on a copy of the list and kept only when the lanes take it.

namespace
{
constexpr int kEdgeHandleWidth = 5;
constexpr int kReorderStep = 26; // one lane height of vertical travel per place in the list

// Places in the list for a vertical travel from the press, to the nearest place: 13 px either way is one place.
int reorderPlaces (int travel)
{
    const int places = (std::abs (travel) + kReorderStep / 2) / kReorderStep;
    return travel < 0 ? -places : places;
}
} // namespace

//======================================================================================================================
// The mouse.

void XYLoader::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    const auto point = e.getPosition();
    mouseDownPosition = point;
    dragBlockIndex = -1;
    dragMode = 0;

    if (handleToolbarPress (point))
        return;

    if (madrigalViewShown)
    {
        handleMadrigalSlotPress (e);
        repaint();
        return;
    }
    if (ioViewShown || poolViewShown || modMatrixViewShown)
        return;

    const int hit = hitTestBlock (point);
    if (hit >= 0)
    {
        if (isPopupClick (e))
        {
            selectBlock (hit);
            showBlockContextMenu (hit, e.getScreenPosition(), true);
        }
        else if (const auto typeButton = getPatternTypeButtonBounds (blocks[(size_t) hit]);
                 !typeButton.isEmpty() && typeButton.contains (point))
        {
            selectBlock (hit);
            showPatternTypeMenu (hit, localAreaToGlobal (typeButton));
        }
        else
        {
            selectBlock (hit);
            dragOrigin = blocks[(size_t) hit];
            dragBlockIndex = hit;
            dragMode = hitTestDragMode (dragOrigin, point);
        }
    }
    else if (toolMode == ToolMode::Draw && !e.mods.isRightButtonDown() && getLaneAreaBounds().contains (point))
    {
        // A Ctrl+left press counts as a popup click, which has nothing to open on empty space; with Draw lit it draws.
        drawNewBlock (point);
    }
    repaint();
}

void XYLoader::mouseDrag (const juce::MouseEvent& e)
{
    // A press that started no gesture (empty space, a button, a menu) drags nothing.
    if (dragMode == 0 || !isValidBlockIndex (selectedBlockIndex))
        return;

    if (dragMode == 2)
        reorderSelectedBlockFromDragY ((int) e.position.y);

    auto candidate = blocks;
    auto& target = candidate[(size_t) selectedBlockIndex];
    const int note = noteAtX ((int) e.position.x);
    const int lowest = XYArrangement::kLowestNote;
    const int highest = XYArrangement::kHighestNote;
    switch (dragMode)
    {
    case 1:
        target.lowNote = std::clamp (std::min (note, createAnchorNote), lowest, highest);
        target.highNote = std::clamp (std::max (note, createAnchorNote), lowest, highest);
        break;
    case 2:
    {
        const int start = noteAtX (mouseDownPosition.x);
        const int span = dragOrigin.highNote - dragOrigin.lowNote;
        int low = dragOrigin.lowNote + (note - start);
        low = low < lowest ? lowest : std::min (low, highest - span);
        target.lowNote = low;
        target.highNote = low + span;
        break;
    }
    case 3:
        target.lowNote = note < lowest ? lowest : std::min (note, target.highNote);
        break;
    case 4:
        target.highNote = note < target.lowNote ? target.lowNote : std::min (note, highest);
        break;
    default:
        break;
    }

    // A step that would put a fifth block over a note is refused; the next event tries again.
    if (!canAssignLanes (candidate))
        return;
    blocks = std::move (candidate);
    assignLanes();
    rebuildMultiPatternRegions();
    const auto& block = blocks[(size_t) selectedBlockIndex];
    if (onBlockRangeChanged)
        onBlockRangeChanged (selectedBlockIndex, block.lowNote, block.highNote);
    if (dragMode != 1)
        sendSelectedPatternInfo();
    repaint();
}

void XYLoader::mouseUp (const juce::MouseEvent&)
{
    const bool wasDrawing = dragMode == 1;
    dragMode = 0;
    dragBlockIndex = -1;
    if (!wasDrawing)
        return;

    if (isValidBlockIndex (selectedBlockIndex))
        undoStack.push_back ({blocks[(size_t) selectedBlockIndex], selectedBlockIndex, 1});
    rebuildMultiPatternRegions();
    sendSelectedPatternInfo();
    setToolMode (ToolMode::Select);
}

void XYLoader::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&)
{
    if (!getGridBounds().contains (e.getPosition()))
        return;
    if (modMatrixViewShown)
    {
        layoutModMatrixControls();
        repaint();
    }
}

bool XYLoader::handleToolbarPress (juce::Point<int> point)
{
    const auto hits = [point] (juce::Rectangle<int> button) { return !button.isEmpty() && button.contains (point); };
    if (hits (getSelectButtonBounds()))
        setToolMode (ToolMode::Select);
    else if (hits (getDrawButtonBounds()))
        setToolMode (ToolMode::Draw);
    else if (hits (getMidiPoolButtonBounds()))
        toggleMidiPoolView();
    else if (hits (getIoButtonBounds()))
        toggleIoView();
    else if (hits (getMultiPatternButtonBounds()))
        toggleGlobalMatrixView();
    else if (hits (getMadrigalMinusButtonBounds()))
        removeSelectedMadrigal();
    else
    {
        for (int tab = 0; tab < (int) madrigals.size(); ++tab)
            if (hits (getMadrigalTabBounds (tab)))
            {
                showMadrigalView (tab);
                return true;
            }
        if (!hits (getMadrigalPlusButtonBounds()))
            return false;
        addMadrigal();
    }
    return true;
}

//======================================================================================================================
// Hit tests, drawing and reordering.

int XYLoader::hitTestBlock (juce::Point<int> point) const
{
    const auto isMember = madrigalMemberTest();
    for (int i = 0; i < (int) blocks.size(); ++i)
        if (!isMember (blocks[(size_t) i]) && blockToRect (blocks[(size_t) i]).contains (point.toFloat()))
            return i;
    return -1;
}

int XYLoader::hitTestDragMode (const PatternBlock& block, juce::Point<int> point) const
{
    const auto bar = blockToRect (block);
    if (!bar.contains (point.toFloat()))
        return 0;
    if ((float) point.x <= bar.getX() + kEdgeHandleWidth)
        return 3;
    if ((float) point.x >= bar.getRight() - kEdgeHandleWidth)
        return 4;
    return 2;
}

void XYLoader::drawNewBlock (juce::Point<int> point)
{
    PatternBlock block;
    block.lowNote = block.highNote = noteAtX (point.x);
    block.name = "New Pattern " + juce::String ((int) blocks.size() + 1);
    block.selected = true;
    block.active = true;
    block.id = takeNextId (blockIdCounter());
    block.type = 0;

    auto candidate = blocks;
    candidate.push_back (block);
    if (!canAssignLanes (candidate))
        return;
    blocks = std::move (candidate);
    const int index = (int) blocks.size() - 1;
    selectedBlockIndex = index;
    for (int i = 0; i < index; ++i)
        blocks[(size_t) i].selected = false;

    createAnchorNote = block.lowNote;
    dragOrigin = blocks[(size_t) index];
    dragBlockIndex = index;
    dragMode = 1;

    assignLanes();
    rebuildMultiPatternRegions();
    if (onBlockAdded)
        onBlockAdded (index, block.id, block.lowNote, block.highNote);
    if (onStateChanged)
        onStateChanged();
    syncIoControls();
    sendSelectedPatternInfo();
}

void XYLoader::reorderSelectedBlockFromDragY (int y)
{
    if (dragBlockIndex < 0 || !isValidBlockIndex (selectedBlockIndex))
        return;
    const int target =
        std::clamp (dragBlockIndex + reorderPlaces (y - mouseDownPosition.y), 0, (int) blocks.size() - 1);
    if (target == selectedBlockIndex)
        return;

    auto candidate = blocks;
    const auto moved = candidate[(size_t) selectedBlockIndex];
    candidate.erase (candidate.begin() + selectedBlockIndex);
    candidate.insert (candidate.begin() + target, moved);
    if (!canAssignLanes (candidate))
        return;
    blocks = std::move (candidate);
    selectedBlockIndex = target;
    for (int i = 0; i < (int) blocks.size(); ++i)
        blocks[(size_t) i].selected = i == target;
    sendSelectedPatternInfo();
    rebuildMultiPatternRegions();
}

//======================================================================================================================
// Block settings.

void XYLoader::setBlockActive (int index, bool active)
{
    if (!isValidBlockIndex (index))
        return;
    blocks[(size_t) index].active = active;
    rebuildMultiPatternRegions();
    if (onBlockActiveChanged)
        onBlockActiveChanged (index, active);
    if (onStateChanged)
        onStateChanged();
    syncIoControls(); // the bar's boxes dim with it
    if (onZoneBehavioursChanged)
        onZoneBehavioursChanged();
    sendSelectedPatternInfo();
    repaint();
}

void XYLoader::setBlockType (int index, PatternType type)
{
    if (!isValidBlockIndex (index) || blocks[(size_t) index].type == type)
        return;
    blocks[(size_t) index].type = type;
    if (onBlockTypeChanged)
        onBlockTypeChanged (index, type);
    if (onStateChanged)
        onStateChanged();
    syncIoControls(); // a void pattern routes through the pattern's own settings, not its bank's
    sendSelectedPatternInfo();
    repaint();
}

//======================================================================================================================
// Keys.

bool XYLoader::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto character = juce::CharacterFunctions::toUpperCase (key.getTextCharacter());
    const auto keyCode = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());

    if (playsComputerKeyboardNote && playsComputerKeyboardNote (key))
        return false; // the window plays it
    if (character == 'Q')
    {
        drawHeldByModifier = false;
        setToolMode (ToolMode::Select);
        return true;
    }
    if (!(mods.isCtrlDown() || mods.isCommandDown()))
    {
        if (key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey))
        {
            deleteBlock (selectedBlockIndex, true);
            return true;
        }
        return false;
    }
    // Z with Shift is where other programs redo: there is no redo, and an undo there would remove a block for good.
    if ((character == 'Z' || keyCode == 'Z') && !mods.isShiftDown())
    {
        if (dragMode == 0)
            undoLastBlockAction();
        return true;
    }
    drawHeldByModifier = true;
    setToolMode (ToolMode::Draw);
    return true;
}

bool XYLoader::keyStateChanged (bool)
{
    const auto mods = currentModifiers();
    const bool held = mods.isCtrlDown() || mods.isCommandDown();
    if (held != drawHeldByModifier)
    {
        drawHeldByModifier = held;
        setToolMode (held ? ToolMode::Draw : ToolMode::Select);
    }
    // Not used up even when the tool changed: the window's computer keyboard must see every key go up.
    return false;
}

//======================================================================================================================
// Deleting and undo.

void XYLoader::deleteBlock (int index, bool recordUndo)
{
    if (!isValidBlockIndex (index))
        return;

    const auto id = blocks[(size_t) index].id;
    // A member's undo seats it again as it sits now, with the links to its fellows the madrigal is about to drop.
    std::optional<MadrigalSeat> seat;
    if (recordUndo && getMadrigalIndexForBlockId (id) >= 0)
        seat = MadrigalSeats::seatOf (madrigals, id,
                                      getPatternIoRoutes ? getPatternIoRoutes() : std::vector<PatternIoRoute>{});
    bool membersLeft = false;
    for (auto& madrigal : madrigals)
    {
        const auto before = madrigal.memberBlockIds.size();
        std::erase (madrigal.memberBlockIds, id);
        std::erase (madrigal.membersNotReceivingInput, id);
        membersLeft = membersLeft || madrigal.memberBlockIds.size() != before;
        const int lastMember = std::max (1, (int) madrigal.memberBlockIds.size()) - 1;
        madrigal.toggleMemberIndex =
            madrigal.toggleMemberIndex < 0 ? 0 : std::min (madrigal.toggleMemberIndex, lastMember);
        if (seat.has_value() && madrigal.madrigalId == seat->madrigalId)
            seat->toggleAfter = madrigal.toggleMemberIndex;
    }
    if (membersLeft)
        notifyMadrigalsChanged();

    if (onBlockDeleted)
        onBlockDeleted (index);
    if (recordUndo)
        undoStack.push_back ({blocks[(size_t) index], index, 0, std::move (seat)});

    // A drag in progress would otherwise go on with the next block and give it this block's span.
    dragMode = 0;
    dragBlockIndex = -1;

    blocks.erase (blocks.begin() + index);
    rebuildMultiPatternRegions();

    if (blocks.empty())
    {
        selectedBlockIndex = -1;
        stopFlash();
        setModMatrixControlsVisible (false);
        setToolMode (ToolMode::Draw);
        if (onZoneBehavioursChanged)
            onZoneBehavioursChanged();
        if (onStateChanged)
            onStateChanged();
        syncIoControls();
        if (onSelectedPatternChanged)
            onSelectedPatternChanged ({}, {}, juce::File());
    }
    else
    {
        const int next = std::clamp (index - 1, 0, (int) blocks.size() - 1);
        selectedBlockIndex = next;
        for (int i = 0; i < (int) blocks.size(); ++i)
            blocks[(size_t) i].selected = i == next;
        sendSelectedPatternInfo();
        assignLanes();
        rebuildMultiPatternRegions();
        if (onStateChanged)
            onStateChanged();
        syncIoControls();
    }
    // A member's publishing above filled the madrigal's input list while the block was still there, and a grid
    // block's deletion did not fill it at all: its items name blocks by their place, which has just changed.
    syncMadrigalControls();
    repaint();
}

void XYLoader::deleteSelectedBlock()
{
    deleteBlock (selectedBlockIndex, true);
}

void XYLoader::undoLastBlockAction()
{
    if (undoStack.empty())
        return;
    if (undoStack.back().kind == 1)
    {
        const auto id = undoStack.back().block.id;
        undoStack.pop_back();
        if (const int index = getBlockIndexForId (id); index >= 0)
            deleteBlock (index, false);
        return;
    }
    undoDelete();
}

std::set<std::uint64_t> XYLoader::blockIdsUndoCanRestore() const
{
    std::set<std::uint64_t> ids;
    for (const auto& record : undoStack)
        if (record.kind == 0)
            ids.insert (record.block.id);
    return ids;
}

void XYLoader::undoDelete()
{
    if (undoStack.empty())
        return;
    const auto record = undoStack.back();

    // A member goes back into its madrigal, where it needs no lane, while that madrigal can take it; otherwise it comes
    // back to the grid. With no free lane over its keys there, the block cannot come back yet. Its record stays on
    // top, so that the next Ctrl+Z tries it again once there is room instead of undoing something older past it.
    auto candidate = blocks;
    const int index = std::clamp (record.index, 0, (int) candidate.size());
    candidate.insert (candidate.begin() + index, record.block);
    auto seatedMadrigals = madrigals;
    const int seatedIn =
        record.seat.has_value() ? MadrigalSeats::seatAgain (seatedMadrigals, record.block.id, *record.seat) : -1;
    if (!XYArrangement::canAssignLanes (candidate, XYArrangement::memberOfAnyMadrigal (seatedMadrigals)))
        return;
    undoStack.pop_back();
    blocks = std::move (candidate);
    madrigals = std::move (seatedMadrigals);
    selectedBlockIndex = index;
    for (int i = 0; i < (int) blocks.size(); ++i)
        blocks[(size_t) i].selected = i == index;
    sendSelectedPatternInfo();
    assignLanes();
    rebuildMultiPatternRegions();
    if (onStateChanged)
        onStateChanged();
    if (seatedIn >= 0)
        giveFellowLinksBack (seatedIn, record.block.id, *record.seat);
    syncIoControls(); // routes to the restored block name it again
    // So do the Global Matrix's lists and the rows that name it, now that the window has the block again.
    syncModMatrixControls();
    // A block back on the grid is offered as a madrigal's input again, and the blocks after it under their new places.
    syncMadrigalControls();
    repaint();
}

void XYLoader::giveFellowLinksBack (int madrigalIndex, std::uint64_t blockId, const MadrigalSeat& seat)
{
    if (madrigalIndex < 0 || madrigalIndex >= (int) madrigals.size())
        return;
    // The block is back in the processor's list now, so the routes name it.
    const auto routes = getPatternIoRoutes ? getPatternIoRoutes() : std::vector<PatternIoRoute>{};
    const auto links = MadrigalSeats::linksToGiveBack (madrigals[(size_t) madrigalIndex], blockId, seat, routes);
    for (const auto& [listener, source] : links)
    {
        const int listenerIndex = getBlockIndexForId (listener);
        const int sourceIndex = getBlockIndexForId (source);
        if (listenerIndex < 0 || sourceIndex < 0)
            continue;
        // A fellow that played the block's notes takes its input setting back with its link.
        if (source == blockId)
            madrigals[(size_t) madrigalIndex].setMemberReceivesMadrigalInput (
                listener, MadrigalSeats::listenerTakesInput (seat, listener));
        if (onSetPatternMidiIn)
            onSetPatternMidiIn (listenerIndex, MidiCodes::otherPattern, sourceIndex);
    }
    notifyMadrigalsChanged();
}
