#pragma once

#include "support/gui/SyntheticInput.h"
#include "xyloader/XYLoader.h"

namespace velmo::test
{
// A block drawn by hand with the Draw tool from one key to another, in lane 1.
inline void drawBlockByHand (XYLoader& xy, int low, int high)
{
    SyntheticMouse mouse (xy);
    const float y = (float) xy.getLaneAreaBounds().getY() + 26.0f + 13.0f;
    xy.setToolMode (XYLoader::ToolMode::Draw);
    mouse.press ({xy.keyBoundsForNote (low).getCentreX(), y});
    mouse.drag ({xy.keyBoundsForNote (high).getCentreX(), y});
    mouse.releaseHere();
}
} // namespace velmo::test
