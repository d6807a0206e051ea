#include "xyloader/XYLoader.h"

// Zones: where blocks share keys, the behaviour a note there gets, and the tabs in the strip above the lanes.
// Until the zones are computed there are none, so every note plays Combine.

void XYLoader::rebuildMultiPatternRegions()
{
    syncMultiPatternControls();
    syncModMatrixControls();
}

void XYLoader::syncMultiPatternControls()
{
    layoutMultiPatternControls();
}

void XYLoader::layoutMultiPatternControls() {}
