#pragma once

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
} // namespace velmo::test
