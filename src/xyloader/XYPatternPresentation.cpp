/*
 * Translates the arrangement's pattern blocks into the records the processor takes over, building
 * a fresh list on each call; no blocks give an empty list.
 */
#include "xyloader/XYPatternPresentation.h"

namespace XYArrangement
{
std::vector<PatternPresentation> presentationOf (const std::vector<XYPatternBlock>& blocks)
{
    std::vector<PatternPresentation> list;
    // The loop pushes exactly one record per block, so this covers it without reallocating.
    list.reserve (blocks.size());
    for (const auto& block : blocks)
    {
        PatternPresentation record;
        record.blockId = block.id;
        record.patternType = block.type;
        record.noteMin = block.lowNote;
        record.noteMax = block.highNote;
        record.laneIndex = block.lane;
        record.active = block.active;
        record.patchFile = block.patchFilePath();
        record.displayName = block.displayName();
        list.push_back (record);
    }
    return list;
}
} // namespace XYArrangement
