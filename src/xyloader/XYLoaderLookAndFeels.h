#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The XY Loader views' two shared looks. Each is made on first use and lives until the process ends, so it outlives
// every control wearing it.

// A combo box as a plain box filled with the box's own background colour, centred text, no outline and no arrow.
juce::LookAndFeel_V4& noArrowComboLF();

// A text button that draws nothing: a click area (with its tooltip) over something its owner paints.
juce::LookAndFeel_V4& matrixLaneMenuHitLF();
