#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A popup click asks for a context menu or a secondary gesture: the right button, or
// the left button with Ctrl held. The framework's own test knows only the right button
// on Linux, so every control asks this one instead.
inline bool isPopupClick (const juce::ModifierKeys& mods)
{
    return mods.isRightButtonDown() || mods.isCtrlDown();
}

inline bool isPopupClick (const juce::MouseEvent& e)
{
    return isPopupClick (e.mods);
}
