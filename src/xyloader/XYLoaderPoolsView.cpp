#include "xyloader/XYLoader.h"

// The Pools view's widgets: the eight pool cards' controls over the cards that drawIoView paints.

void XYLoader::syncMidiPoolControls() {}

void XYLoader::layoutMidiPoolControls() {}

void XYLoader::setMidiPoolControlsVisible (bool) {}
