#pragma once

#include "editor/PluginEditor.h"
#include "support/gui/ContrastRatio.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

namespace velmo::test
{
// Screenshots of the whole window at one placing of its splitters, under screenshots/<folder>/ as "<split>-<name>.png",
// and close-ups of its parts enlarged three times; a blank render fails.
class WindowShooter
{
public:
    WindowShooter (VelmoAudioProcessorEditor& e, juce::String folderName) : editor (e), folder (std::move (folderName))
    {
    }

    // A size past a splitter's range is clamped to its end.
    void setSplit (int topBand, int rightColumn, const juce::String& name)
    {
        editor.topBandHeight = topBand;
        editor.rightColumnWidth = rightColumn;
        editor.resized();
        pumpMessages (10);
        prefix = name;
    }

    juce::Image shoot (const juce::String& name)
    {
        pumpMessages (5);
        window = renderComponent (editor);
        EXPECT_FALSE (isUniform (window)) << name;
        saveScreenshot (window, folder + "/" + prefix + "-" + name + ".png");
        return window;
    }

    // The last shot as a reader who does not tell hues apart sees it, as "<split>-<name>-grey.png".
    void saveGreyscale (const juce::String& name)
    {
        saveScreenshot (inGreyscale (window), folder + "/" + prefix + "-" + name + "-grey.png");
    }

    // The part (or an area of it) as the last shot drew it, in colour or in greyscale; nothing when it is not on
    // screen.
    void closeUp (juce::Component& part, const juce::String& name, juce::Rectangle<int> area = {}, bool grey = false)
    {
        if (area.isEmpty())
            area = part.getLocalBounds();
        const auto inWindow = editor.getLocalArea (&part, area).getIntersection (editor.getLocalBounds());
        if (!part.isShowing() || inWindow.isEmpty())
            return;
        const auto image = window.getClippedImage (inWindow);
        saveScreenshot (enlarged (grey ? inGreyscale (image) : image, 3),
                        folder + "/" + prefix + "-" + name + (grey ? "-grey" : "") + "-x3.png");
    }

private:
    VelmoAudioProcessorEditor& editor;
    juce::String folder, prefix;
    juce::Image window;
};
} // namespace velmo::test
