#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmo::test
{
// Puts a component on the virtual display in a window of its own, so it is painted
// as a person would see it. The window goes when this object does.
class OnScreen
{
public:
    OnScreen (juce::Component& content, int width, int height);
    ~OnScreen();

    juce::Component& window() { return *host; }

private:
    std::unique_ptr<juce::Component> host;
    juce::Component& content;
};

// Paints the component into an image at its current size (scale 1 unless given).
juce::Image renderComponent (juce::Component& component, float scale = 1.0f);

// Every pixel of the image as a square of factor x factor pixels, so that a few pixels of text can be judged by eye.
juce::Image enlarged (const juce::Image& image, int factor);

// The screen as a person sees it within the area: every visible window on the desktop, painted in stacking order.
juce::Image renderScreenArea (juce::Rectangle<int> screenArea);

// The area of the screen as the display server holds it: what the windows last drew there, stale pictures included,
// not what the components would paint now. Read through a connection of its own; parts outside the screen stay black.
juce::Image grabScreenArea (juce::Rectangle<int> screenArea);

// Writes <build>/screenshots/<relativePath>; returns the file written.
juce::File saveScreenshot (const juce::Image& image, const juce::String& relativePath);
juce::File saveScreenshot (juce::Component& component, const juce::String& relativePath);

// Pixel checks that catch a blank or broken render.
int countPixelsMatching (const juce::Image& image, std::function<bool (juce::Colour)> test);
int countDistinctColours (const juce::Image& image, int limit = 64);
bool isUniform (const juce::Image& image);
juce::Colour pixelAt (const juce::Image& image, int x, int y);
bool coloursClose (juce::Colour a, juce::Colour b, int tolerance = 3);

juce::File screenshotRoot();
} // namespace velmo::test
