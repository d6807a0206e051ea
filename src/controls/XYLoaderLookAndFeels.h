#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The XY Loader views' two shared looks. Each is made on first use and lives until the process ends, so it outlives
// every control wearing it.

// A combo box as a plain box filled with the box's own background colour, centred text, no outline and no arrow.
juce::LookAndFeel_V4& noArrowComboLF();

// The fill of the views' boxes and box-like buttons.
inline const juce::Colour kXYLoaderBoxFill{0xff252a2d};

// The views' combo box: that look on the views' box colour, with its tooltip; clicks never take the keyboard focus.
std::unique_ptr<juce::ComboBox> makeNoArrowComboBox (const char* tooltip);

// A text button that draws nothing: a click area (with its tooltip) over something its owner paints.
juce::LookAndFeel_V4& matrixLaneMenuHitLF();

// The views' "<" and ">" page buttons: a lit box with a solid arrow, which reads at the header strip's small height
// where a glyph of the text would not.
juce::LookAndFeel_V4& pageArrowButtonLF();
void stylePageArrowButton (juce::TextButton& button);
