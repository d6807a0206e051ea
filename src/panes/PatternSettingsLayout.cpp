/*
 * Works out the rectangles of the settings pane's controls by plain arithmetic, keeping no state
 * between calls. computeTabRow() splits the pane into tabs and the area below, which goes on to
 * computeGeneral() or computePlayback(). Both cut rows from a shrinking rectangle, so the order of
 * the cuts is the order on screen. In sample mode a short area makes computePlayback() place the
 * sample row twice.
 */
#include "panes/PatternSettingsLayout.h"

namespace PatternSettingsLayout
{
namespace
{
// A caption above a control, or a knob's letter below it, needs this much beside the control.
constexpr int kCaptionHeight = 13;
constexpr int kKnobLetterHeight = 12;
constexpr int kKnobGap = 6;
constexpr int kRowGap = 10;

// Centres the row across the area, but takes its top from the caller. Size 24 makes a row 114
// wide, which starts 43 pixels into an area 200 wide.
std::array<juce::Rectangle<int>, 4> knobRow (juce::Rectangle<int> area, int size, int top)
{
    const int rowWidth = 4 * size + 3 * kKnobGap;
    const int left = area.getX() + (area.getWidth() - rowWidth) / 2;
    std::array<juce::Rectangle<int>, 4> knobs;
    for (int k = 0; k < 4; ++k)
        knobs[(size_t) k] = {left + k * (size + kKnobGap), top, size, size};
    return knobs;
}
} // namespace

TabRow computeTabRow (juce::Rectangle<int> localBounds)
{
    auto area = localBounds.reduced (8);
    TabRow row;
    auto tabs = area.removeFromTop (28);
    row.generalTab = tabs.removeFromLeft (juce::jmax (1, tabs.getWidth() / 2));
    row.playbackTab = tabs;
    area.removeFromTop (8);
    row.below = area;
    return row;
}

int heightShowingTwoLines()
{
    const juce::Rectangle<int> tall (0, 0, 400, 1000);
    const auto below = computeTabRow (tall).below;
    // General is measured from y = 0 so that the tab offset is added just once: 44 + (24 + 4 + 24)
    // = 96. The 1000-pixel test height keeps both lines from being squeezed.
    return below.getY() + computeGeneral (below.withY (0)).warnDeleteMadrigals.getBottom();
}

General computeGeneral (juce::Rectangle<int> area)
{
    General layout;
    auto switches = area.removeFromTop (24);
    layout.manual = switches.removeFromLeft (juce::jmax (1, (switches.getWidth() - 6) / 2));
    switches.removeFromLeft (6);
    layout.tooltips = switches;

    area.removeFromTop (4);
    layout.warnDeleteMadrigals = area.removeFromTop (24);
    area.removeFromTop (3);
    layout.overlapHighlighting = area.removeFromTop (24);
    area.removeFromTop (8);

    auto folderRow = [&area] (juce::Rectangle<int>& label, juce::Rectangle<int>& choose)
    {
        auto row = area.removeFromTop (24);
        choose = row.removeFromRight (66);
        row.removeFromRight (6);
        label = row;
    };
    folderRow (layout.patternsLabel, layout.choosePatterns);
    area.removeFromTop (4);
    folderRow (layout.presetsLabel, layout.choosePresets);

    area.removeFromTop (6);
    layout.resetLocations = area.removeFromTop (24).removeFromLeft (164);
    area.removeFromTop (5);
    layout.about = area.removeFromTop (23).removeFromLeft (104);
    return layout;
}

Playback computePlayback (juce::Rectangle<int> area, bool sampleMode)
{
    Playback layout;
    area.removeFromTop (kCaptionHeight);
    auto sourceRow = area.removeFromTop (24);
    layout.polyphony = sourceRow.removeFromRight (58);
    sourceRow.removeFromRight (8);
    layout.soundSource = sourceRow.removeFromLeft (96);
    area.removeFromTop (kRowGap);

    // Both branches meet at width 114, where (114 - 18) / 4 is 24. From width 170 on the knobs
    // stay at 38.
    const int knobSize = area.getWidth() < 114 ? 24 : juce::jmin ((area.getWidth() - 18) / 4, 38);

    auto layOutSampleRow = [&area, &layout]
    {
        area.removeFromTop (kCaptionHeight);
        auto row = area.removeFromTop (28).reduced (0, 2);
        // 86 is what follows the load button: 5 + 24 + 5 + 52. Under a width of 150 the button
        // stays at 64, so the fundamental box is squeezed first.
        const int loadWidth = row.getWidth() < 150 ? 64 : juce::jmin (row.getWidth(), 236) - 86;
        layout.loadSample = row.removeFromLeft (juce::jmin (loadWidth, row.getWidth()));
        row.removeFromLeft (5);
        layout.clearSample = row.removeFromLeft (24);
        row.removeFromLeft (5);
        layout.fundamental = row.removeFromLeft (52);
        area.removeFromTop (kRowGap);
    };

    if (!sampleMode)
    {
        const int top = area.getY() + (juce::jmin (area.getHeight(), 39) - knobSize) / 2;
        layout.knobs = knobRow (area, knobSize, top);
        return layout;
    }

    // The lambda eats into area, so the untouched rectangle is kept for a second try.
    const auto full = area;
    layOutSampleRow();
    const int top = area.getY() + (juce::jmin (area.getHeight(), 39) - knobSize) / 2;
    // The knob letters must fit too: 38-pixel knobs need 50 pixels under the sample row.
    if (top + knobSize + kKnobLetterHeight <= area.getBottom())
    {
        layout.knobs = knobRow (area, knobSize, top);
        return layout;
    }

    // Too short for a knob row under the sample row (the window's default size): the knobs move up between the
    // source button and the voice box, and the sample row moves down to make room for their letters.
    const int between = layout.polyphony.getX() - layout.soundSource.getRight() - 2 * kKnobGap;
    // A tab 280 wide leaves 114 between the two controls, which gives knobs of (114 - 18) / 4 =
    // 24. The limits stop a narrow gap from giving a negative size.
    const int size = juce::jlimit (0, layout.soundSource.getHeight(), (between - 3 * kKnobGap) / 4);
    const auto gap = juce::Rectangle<int> (layout.soundSource.getRight() + kKnobGap, layout.soundSource.getY(),
                                           juce::jmax (0, between), layout.soundSource.getHeight());
    layout.knobs = knobRow (gap, size, layout.soundSource.getCentreY() - size / 2);

    // The row gap already gives 10 of the 12 pixels the letters need, so 2 more are trimmed.
    // Setting area again makes the second call overwrite the first sample row.
    area = full.withTrimmedTop (kKnobLetterHeight - kRowGap);
    layOutSampleRow();
    return layout;
}
} // namespace PatternSettingsLayout
