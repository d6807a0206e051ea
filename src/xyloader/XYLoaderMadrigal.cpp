#include "xyloader/XYLoader.h"

// Madrigals: the view of a madrigal's member slots and its widgets, and the routes of its members.

void XYLoader::notifyMadrigalsChanged()
{
    if (onMadrigalsChanged)
        onMadrigalsChanged (madrigals);
    // Members leave the lanes and the zones; blocks that left a madrigal come back to both.
    assignLanes();
    rebuildMultiPatternRegions();
    repaint();
}

bool XYLoader::setMadrigalMemberMidiInRoute (int blockIndex, bool receivesMadrigalInput, int sourceBlockIndex)
{
    if (!isValidBlockIndex (blockIndex))
        return false;
    const int madrigal = getMadrigalIndexForBlockId (blocks[(size_t) blockIndex].id);
    if (madrigal < 0)
        return false;

    const bool validSource = sourceBlockIndex != blockIndex && isValidBlockIndex (sourceBlockIndex) &&
                             getMadrigalIndexForBlockId (blocks[(size_t) sourceBlockIndex].id) == madrigal;
    madrigals[(size_t) madrigal].setMemberReceivesMadrigalInput (blocks[(size_t) blockIndex].id, receivesMadrigalInput);
    if (onSetPatternMidiIn)
        onSetPatternMidiIn (blockIndex, validSource ? 1000 : -1, validSource ? sourceBlockIndex : -1);
    notifyMadrigalsChanged();
    return true;
}

bool XYLoader::setMadrigalMemberMidiOutRoute (int blockIndex, bool usesMadrigalOutput)
{
    if (!isValidBlockIndex (blockIndex))
        return false;
    const int madrigal = getMadrigalIndexForBlockId (blocks[(size_t) blockIndex].id);
    if (madrigal < 0)
        return false;
    madrigals[(size_t) madrigal].setMemberUsesMadrigalOutput (blocks[(size_t) blockIndex].id, usesMadrigalOutput);
    notifyMadrigalsChanged();
    return true;
}

void XYLoader::syncMadrigalControls() {}

void XYLoader::layoutMadrigalControls() {}

void XYLoader::setMadrigalControlsVisible (bool) {}

void XYLoader::drawMadrigalView (juce::Graphics&) {}

void XYLoader::removeSelectedMadrigal() {}

void XYLoader::showMadrigalView (int) {}

void XYLoader::addMadrigal() {}

// Turning a zone into a madrigal comes with the madrigal editor; until then the command changes nothing.
void XYLoader::extrapolateZoneToMadrigal (int) {}
