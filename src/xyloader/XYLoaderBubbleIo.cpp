#include "xyloader/XYLoader.h"

// The MIDI In and Out boxes inside bars wide enough to hold them (XYKeyboardGeometry::barComboBounds).

void XYLoader::layoutPatternBubbleIoControls() {}
