#pragma once

#include <juce_graphics/juce_graphics.h>

// The faces of lit buttons and tabs: a chosen tool or view, a live, cued or global bank. Each keeps its hue but is deep
// enough that the white (or, on a live bank, light blue) text on it reads 4.5 times over, as small text must; unlit
// faces stay grey, so lit and unlit still tell apart at a glance.
namespace LitColours
{
// The XY Loader's chosen tool, its shown view and its shown madrigal's tab.
inline const juce::Colour toolbarBlue{0xff2862c7};
// A shown view's tab, a bank that plays and is edited, the sequence panel's global bank: cornflower blue, deepened.
inline const juce::Colour cornflower{0xff3765b8};
// A bank holding a note: deep sky blue, deepened.
inline const juce::Colour skyBlue{0xff007399};
// A bank that is edited but does not play, the sequence panel's selected bank: goldenrod, deepened.
inline const juce::Colour goldenrod{0xff856413};
// A bank that is edited, does not play and holds a note: orange, deepened.
inline const juce::Colour orange{0xff946000};
} // namespace LitColours
