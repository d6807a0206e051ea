#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours of the window's frame: the tan background, the wooden panels and their gold trim.
namespace WindowPalette
{
inline const juce::Colour gold{0xffb89a58};
inline const juce::Colour panelTop{0xffa47f50};
inline const juce::Colour panelMiddle{0xff775637};
inline const juce::Colour panelBottom{0xff4a3422};
inline const juce::Colour innerBevel{0xff6f562c};
inline const juce::Colour insetScreen{0xff211914};
} // namespace WindowPalette
