#include "xyloader/XYLoader.h"

// The MIDI I/O view: every pattern's MIDI In and Out in a paged list (its Pools form shows the pool cards).
// Until the view exists its hooks keep the grid as it is.

void XYLoader::refreshIoRoutingControls()
{
    repaint();
}

void XYLoader::syncIoControls()
{
    layoutPatternBubbleIoControls();
}

void XYLoader::layoutIoControls() {}

void XYLoader::setIoControlsVisible (bool) {}

void XYLoader::drawIoView (juce::Graphics&, bool) {}

void XYLoader::toggleIoView() {}
