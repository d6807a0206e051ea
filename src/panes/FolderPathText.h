#pragma once

#include <juce_core/juce_core.h>

// A folder as the settings pane names it: "~" for the home folder, "~" and the rest of the path for a folder inside
// it, else the full path.
juce::String pathForDisplay (const juce::File& folder, const juce::File& home);
