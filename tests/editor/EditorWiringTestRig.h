#pragma once

#include "model/IdCounters.h"
#include "processor/PluginProcessor.h"
#include "support/gui/EditorRig.h"
#include "support/gui/InAMessage.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace velmo::test
{
// A window over the real processor whose panels are driven through their slots, as the panels themselves call them.
class WiredWindow : public ::testing::Test
{
protected:
    explicit WiredWindow (VelmoAudioProcessor::RunMode mode = VelmoAudioProcessor::RunMode::plugin) : rig (mode)
    {
        rig.open();
        processor().onPatternCompiled = [this] (int block, const CompiledPattern&) { compiled.push_back (block); };
        processor().onMidiInputNote = [this] (bool on, int note, int) { inputNotes.emplace_back (on, note); };
    }

    VelmoAudioProcessor& processor() { return rig.processor(); }
    VelmoAudioProcessorEditor& editor() { return *rig.editor; }
    XYLoader& xy() { return editor().xyLoader; }
    PatternState& stateOf (int index) { return processor().blocks[(size_t) index]->state; }
    PlaybackEngine& engineOf (int index) { return *processor().blocks[(size_t) index]->engine; }

    // Draws a block as the XY Loader does, in one message: the block joins its list with a fresh id, then the window
    // hears of it.
    int drawBlock (int low, int high)
    {
        return inAMessage (
            [&]
            {
                XYPatternBlock block;
                block.lowNote = low;
                block.highNote = high;
                block.id = takeNextId (blockIdCounter());
                xy().blocks.push_back (block);
                xy().assignLanes();
                const int index = (int) xy().blocks.size() - 1;
                xy().onBlockAdded (index, block.id, low, high);
                return index;
            });
    }

    // Selects a block as a click on it does.
    void selectBlock (int index)
    {
        inAMessage ([&] { xy().selectBlock (index); });
    }

    EditorRig rig;
    std::vector<int> compiled;                    // block indices, one per compile
    std::vector<std::pair<bool, int>> inputNotes; // (note on, note) as the processor routed them
};
} // namespace velmo::test
