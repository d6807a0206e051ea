#pragma once

#include "processor/PatternPresentation.h"
#include "xyloader/XYArrangement.h"

#include <vector>

namespace XYArrangement
{
// The arrangement as the processor's block list takes it over, one record per block in list order. The path is the
// stored text (patchFilePath), so that a path from another system survives the sync and the next save.
std::vector<PatternPresentation> presentationOf (const std::vector<XYPatternBlock>& blocks);
} // namespace XYArrangement
