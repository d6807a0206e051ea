#pragma once

#include "matrix/GlobalMatrixLaneRules.h"
#include "support/gui/SyntheticInput.h"
#include "xyloader/XYLoader.h"

namespace velmo::test
{
// A block drawn by hand with the Draw tool from one key to another, pressed in a lane (1 unless given) that must be
// empty there; the block then takes the first lane free over its keys.
inline void drawBlockByHand (XYLoader& xy, int low, int high, int lane = 1)
{
    SyntheticMouse mouse (xy);
    const float y = (float) xy.getLaneAreaBounds().getY() + 26.0f * (float) lane + 13.0f;
    xy.setToolMode (XYLoader::ToolMode::Draw);
    mouse.press ({xy.keyBoundsForNote (low).getCentreX(), y});
    mouse.drag ({xy.keyBoundsForNote (high).getCentreX(), y});
    mouse.releaseHere();
}

// A Global Matrix lane set by hand to a MIDI controller onto a destination, waiting for Learn: the next controller
// from the host is its source.
inline void setLaneLearningAController (XYLoader& xy, int laneIndex)
{
    if (!xy.modMatrixViewShown)
        xy.toggleGlobalMatrixView();
    auto& lane = xy.getGlobalMatrixLanes().lanes[(size_t) laneIndex];
    lane.sourceBox->setSelectedId (2, juce::sendNotificationSync); // Midi CC
    lane.destinationBox->setSelectedId (4, juce::sendNotificationSync);
    lane.amountKnob->slider.setValue (50, juce::sendNotificationSync);
    lane.sourceDetailBox->setSelectedId (GlobalMatrixLaneRules::kMidiCcLearnId, juce::sendNotificationSync);
}
} // namespace velmo::test
