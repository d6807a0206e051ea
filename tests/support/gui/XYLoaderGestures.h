#pragma once

#include "matrix/GlobalMatrixLaneRules.h"
#include "support/gui/InAMessage.h"
#include "support/gui/SyntheticInput.h"
#include "xyloader/XYLoader.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

namespace velmo::test
{
// A block drawn by hand with the Draw tool from one key to another, pressed in a lane (1 unless given) that must be
// empty there; the block then takes the first lane free over its keys.
inline void drawBlockByHand (XYLoader& xy, int low, int high, int lane = 1)
{
    SyntheticMouse mouse (xy);
    const float y = (float) xy.getLaneAreaBounds().getY() + 26.0f * (float) lane + 13.0f;
    inAMessage ([&] { xy.setToolMode (XYLoader::ToolMode::Draw); });
    mouse.press ({xy.keyBoundsForNote (low).getCentreX(), y});
    mouse.drag ({xy.keyBoundsForNote (high).getCentreX(), y});
    mouse.releaseHere();
}

// The shown madrigal's slot that holds the block; empty when none does.
inline juce::Rectangle<int> madrigalSlotOf (XYLoader& xy, std::uint64_t id)
{
    if (xy.selectedMadrigalIndex < 0 || xy.selectedMadrigalIndex >= (int) xy.madrigals.size())
        return {};
    const auto& members = xy.madrigals[(size_t) xy.selectedMadrigalIndex].memberBlockIds;
    const auto slot = std::find (members.begin(), members.end(), id) - members.begin();
    return slot < (std::ptrdiff_t) members.size() ? xy.getMadrigalPatternSlotBounds ((int) slot)
                                                  : juce::Rectangle<int>();
}

// A right-click on the block's bar, or on its madrigal slot while the Madrigal view shows, and the item chosen from
// the block menu that opens. False when no menu opened.
inline bool chooseFromBlockMenu (XYLoader& xy, std::uint64_t id, int item)
{
    const int index = xy.getBlockIndexForId (id);
    if (index < 0)
        return false;
    auto at = xy.blockToRect (xy.blocks[(size_t) index]).getCentre();
    if (xy.madrigalViewShown)
        at = madrigalSlotOf (xy, id).getCentre().toFloat();
    int answer = item;
    bool opened = false;
    xy.menuPresenter = [&answer, &opened] (const juce::PopupMenu&, juce::Rectangle<int>, std::function<void (int)> done)
    {
        opened = true;
        done (std::exchange (answer, 0));
    };
    SyntheticMouse (xy).click (at, rightButton());
    xy.menuPresenter = nullptr;
    return opened;
}

// A Global Matrix lane set by hand to a MIDI controller onto a destination, waiting for Learn: the next controller
// from the host is its source.
inline void setLaneLearningAController (XYLoader& xy, int laneIndex)
{
    inAMessage (
        [&]
        {
            if (!xy.modMatrixViewShown)
                xy.toggleGlobalMatrixView();
            auto& lane = xy.getGlobalMatrixLanes().lanes[(size_t) laneIndex];
            lane.sourceBox->setSelectedId (2, juce::sendNotificationSync); // Midi CC
            lane.destinationBox->setSelectedId (4, juce::sendNotificationSync);
            lane.amountKnob->slider.setValue (50, juce::sendNotificationSync);
            lane.sourceDetailBox->setSelectedId (GlobalMatrixLaneRules::kMidiCcLearnId, juce::sendNotificationSync);
        });
}
} // namespace velmo::test
