#include "xyloader/XYLoader.h"

#include <algorithm>

// Switching what shows above the toolbar: the lanes, the MIDI I/O view, the Pools view or the Global Matrix editor
// (the Madrigal view switches itself). At most one view flag is set; the open view's button closes it, another
// view's button switches straight to that view, and choosing a tool returns to the lanes (setToolMode).

void XYLoader::toggleIoView()
{
    madrigalViewShown = false;
    setMadrigalControlsVisible (false);
    ioViewShown = !ioViewShown;
    poolViewShown = false;
    modMatrixViewShown = false;
    setModMatrixControlsVisible (false);

    syncIoControls();
    syncMidiPoolControls();
    layoutIoControls();
    layoutMidiPoolControls();
    setIoControlsVisible (ioViewShown);
    setMidiPoolControlsVisible (false);

    layoutMultiPatternControls();
    repaint();
}

void XYLoader::toggleMidiPoolView()
{
    madrigalViewShown = false;
    setMadrigalControlsVisible (false);
    poolViewShown = !poolViewShown;
    ioViewShown = false;
    modMatrixViewShown = false;
    setModMatrixControlsVisible (false);

    syncIoControls();
    syncMidiPoolControls();
    layoutMidiPoolControls();
    setIoControlsVisible (false);
    setMidiPoolControlsVisible (poolViewShown);

    layoutMultiPatternControls();
    repaint();
}

void XYLoader::toggleGlobalMatrixView()
{
    rebuildMultiPatternRegions();
    showModMatrixSection (0);
}

void XYLoader::showModMatrixSection (int section)
{
    madrigalViewShown = false;
    setMadrigalControlsVisible (false);

    section = std::clamp (section, 0, kModMatrixSectionCount - 1);
    if (modMatrixViewShown && modMatrixSection == section)
        modMatrixViewShown = false;
    else
    {
        modMatrixSection = section;
        modMatrixViewShown = true;
    }
    ioViewShown = false;
    poolViewShown = false;

    syncMultiPatternControls();
    syncModMatrixControls();
    layoutMultiPatternControls();
    layoutModMatrixControls();
    setModMatrixControlsVisible (modMatrixViewShown);

    setIoControlsVisible (false);
    setMidiPoolControlsVisible (false);

    layoutPatternBubbleIoControls();
    repaint();
}
