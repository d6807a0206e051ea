#pragma once

#include <juce_graphics/juce_graphics.h>

// An embedded PNG (an icon or the header artwork) by its file name, decoded once
// through the image cache; an invalid image when there is no such file.
juce::Image loadEmbeddedImage (const juce::String& fileName);
