#include "xyloader/XYLoader.h"

// The Global Matrix editor inside the XY Loader: the 64 rows as eight pages of lanes.

void XYLoader::syncModMatrixControls()
{
    refreshDynamicPatternRouteIdsForCurrentBlocks();
}

std::vector<ModMatrixRow> XYLoader::getModMatrixRowsForBlock (int) const
{
    return {globalMatrixRows.begin(), globalMatrixRows.end()};
}

std::vector<ModMatrixRow> XYLoader::getModMatrixRowsForNote (int) const
{
    return {globalMatrixRows.begin(), globalMatrixRows.end()};
}

bool XYLoader::handleIncomingMidiCCLearn (int)
{
    return false;
}

void XYLoader::refreshDynamicPatternRouteIdsForCurrentBlocks() {}

void XYLoader::layoutModMatrixControls() {}

void XYLoader::setModMatrixControlsVisible (bool) {}

void XYLoader::clampModMatrixScroll() {}

void XYLoader::drawModMatrixView (juce::Graphics&) {}
