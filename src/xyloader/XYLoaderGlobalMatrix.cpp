/*
 * Joins the loader's block and madrigal lists to globalMatrixLanes through callbacks, so the lanes
 * fetch current data when they need it. wireGlobalMatrixLanes installs those callbacks, and the
 * sync, layout and visibility methods then forward to the lanes with the grid's present bounds.
 * The row queries first turn the blocks into key ranges, one for each place in the list. Route ids
 * in globalMatrixRows are remapped against the current blocks in the beforeSync hook, because
 * blocks can be reordered, deleted or restored between syncs.
 */
#include "xyloader/XYLoader.h"

#include "modulation/MatrixPort.h"
#include "modulation/ModMatrixRouting.h"

#include <algorithm>

// The XY Loader's side of the Global Matrix view: it hands the lanes its rows and arrangement, places them over the
// grid, paints the panel behind them, presents their lane menus, and answers the window's queries about the rows.

namespace Rules = GlobalMatrixLaneRules;

void XYLoader::wireGlobalMatrixLanes()
{
    auto& lanes = globalMatrixLanes;
    lanes.getPorts = [this] { return getMatrixPorts ? getMatrixPorts() : std::vector<MatrixPort>(); };
    lanes.context = [this] (const std::vector<MatrixPort>& ports) { return globalMatrixContext (ports); };
    // Both steps renew what the lanes are about to read: the route ids held in the rows, and the
    // pool states that globalMatrixContext passes on. With no getMidiPoolStates set, the cache
    // keeps what it last held.
    lanes.beforeSync = [this]
    {
        refreshDynamicPatternRouteIdsForCurrentBlocks();
        if (getMidiPoolStates)
            midiPoolStatesCache = getMidiPoolStates();
    };
    lanes.isShown = [this] { return modMatrixViewShown; };
    lanes.onChanged = [this]
    {
        if (onGlobalMatrixChanged)
            onGlobalMatrixChanged();
    };
    lanes.onLaneMenuRequested = [this] (int lane) { showModMatrixLaneMenu (lane); };
    addAndMakeVisible (lanes);
}

Rules::Context XYLoader::globalMatrixContext (const std::vector<MatrixPort>& ports) const
{
    Rules::Context context{blocks, madrigals, multiPatternRegions, ports, midiPoolStatesCache, {}};
    // Without the window's callback, alternateSteps stays an empty function.
    if (getAlternateStepTargets)
        context.alternateSteps = [this] (std::uint64_t blockId)
        {
            std::vector<Rules::AlternateStep> steps;
            for (const auto& info : getAlternateStepTargets (blockId))
                steps.push_back ({info.step, info.laneCount});
            return steps;
        };
    return context;
}

void XYLoader::syncModMatrixControls()
{
    globalMatrixLanes.place (getGridBounds(), getHeaderStripBounds().getHeight());
    globalMatrixLanes.sync();
    layoutMultiPatternControls();
}

void XYLoader::layoutModMatrixControls()
{
    layoutMultiPatternControls();
    globalMatrixLanes.place (getGridBounds(), getHeaderStripBounds().getHeight());
    globalMatrixLanes.layOut();
}

void XYLoader::setModMatrixControlsVisible (bool visible)
{
    globalMatrixLanes.setControlsVisible (visible);
    if (visible)
        layoutModMatrixControls();
}

void XYLoader::notifyModMatrixChanged()
{
    globalMatrixLanes.announceChange();
}

bool XYLoader::handleIncomingMidiCCLearn (int controllerNumber)
{
    return globalMatrixLanes.handleControllerLearn (controllerNumber);
}

void XYLoader::showModMatrixLaneMenu (int lane)
{
    auto& lanes = globalMatrixLanes;
    if (lane < 0 || lane >= (int) lanes.lanes.size())
        return;
    // The row is looked up now and handed to the callback, because the menu answers later and the
    // lane may stand for another row by then.
    const int row = lanes.rowForLane (lane);
    juce::PopupMenu menu;
    menu.addItem (1, lanes.rowIsEnabled (row) ? "Deactivate" : "Activate");
    menu.addSeparator();
    menu.addItem (2, "Clear");
    menu.addSeparator();
    menu.addItem (3, "Copy");
    menu.addItem (4, "Paste", lanes.hasCopiedRow());
    const auto& button = *lanes.lanes[(size_t) lane].rowMenuButton;
    presentMenu (menu, button.getScreenBounds(),
                 [safe = juce::Component::SafePointer<XYLoader> (this), row] (int result)
                 {
                     // The safe pointer turns null if the loader is deleted while the menu is
                     // open. A result of 0 means the menu was closed without a choice.
                     if (safe != nullptr && result != 0)
                         safe->globalMatrixLanes.handleLaneMenuResult (row, result);
                 });
}

void XYLoader::drawModMatrixView (juce::Graphics& g)
{
    globalMatrixLanes.paintPanel (g);
}

//======================================================================================================================
// Queries and pattern references.

namespace
{
// Gives one range per block in list order, so ranges[i] belongs to block i. A madrigal member
// keeps its place with {128, -1}: 128 lies above the highest MIDI note, 127, and the low end is
// above the high end, so no note falls inside. Skipping members instead would shift the blocks
// after them to wrong indices.
std::vector<ModMatrixPatternRange> patternRangesOf (const XYLoader& loader)
{
    std::vector<ModMatrixPatternRange> ranges;
    ranges.reserve (loader.blocks.size());
    for (int i = 0; i < (int) loader.blocks.size(); ++i)
    {
        const auto& block = loader.blocks[(size_t) i];
        // A madrigal member plays through its madrigal, so it is in no zone.
        if (loader.blockIsInMadrigal (i))
            ranges.push_back ({128, -1});
        else
            ranges.push_back ({std::min (block.lowNote, block.highNote), std::max (block.lowNote, block.highNote)});
    }
    return ranges;
}
} // namespace

std::vector<ModMatrixRow> XYLoader::getModMatrixRowsForBlock (int blockIndex) const
{
    const auto ranges = patternRangesOf (*this);
    return getGlobalModMatrixRowsForBlock (globalMatrixRows, ranges, blockIndex);
}

std::vector<ModMatrixRow> XYLoader::getModMatrixRowsForNote (int note) const
{
    const auto ranges = patternRangesOf (*this);
    return getGlobalModMatrixRowsForNote (globalMatrixRows, ranges, note);
}

void XYLoader::refreshDynamicPatternRouteIdsForCurrentBlocks()
{
    // The ids are listed by place, so the remap sees the order the blocks have now.
    std::vector<std::uint64_t> ids;
    ids.reserve (blocks.size());
    for (const auto& block : blocks)
        ids.push_back (block.id);
    remapDynamicPatternRouteIds (globalMatrixRows, ids, true);
}
