#pragma once

#include "panes/StatsStripLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

class IntervalSequence;

// The strip at the head of the right column: a short readout of the focused pattern and the four buttons that
// show or hide the right column's panes. The strip only reports a click; the window decides and tells it back.
class TextDisplayStats : public juce::Component, public juce::ChangeListener
{
public:
    // The pane a button stands for; the same numbering as the window's right-column panes.
    enum PaneButton : int
    {
        dynamicDisplay = 0,
        textDisplay = 1,
        comments = 2,
        settings = 3
    };

    TextDisplayStats();
    ~TextDisplayStats() override;

    std::function<void (PaneButton)> onPaneButtonClicked;

    void setIntervalSequence (IntervalSequence* sequence);
    void setIntervals (const std::vector<int>& newIntervals);
    void changeListenerCallback (juce::ChangeBroadcaster*) override { updateStatsDisplay(); }
    void setPaneToggleStates (bool dynamicShown, bool textShown, bool commentsShown, bool settingsShown);
    const std::array<bool, 4>& getPaneToggleStates() const { return paneShown; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    // A copy of the icon in one colour that keeps each pixel's alpha; null for null.
    static juce::Image tintIcon (const juce::Image& icon, juce::Colour tint);
    // The eighth note from the notation font, centred and sized to the box; a plain character without the font.
    static void drawEighthNoteGlyph (juce::Graphics& g, juce::Rectangle<float> box);

    const StatsStrip::Readout& getReadout() const { return readout; }
    juce::ImageButton& getPaneButton (PaneButton which) { return *buttons[(size_t) which]; }
    // Where the readout's parts went in the last paint.
    const StatsStrip::TextPlacement& getLastTextPlacement() const { return lastPlacement; }
    int getRepaintCount() const { return repaintCount; }

private:
    void updateStatsDisplay();
    void loadIconButtons();
    void refreshButtonImages();
    void requestRepaint();

    IntervalSequence* intervalSequence = nullptr;
    std::vector<int> intervals;
    StatsStrip::Readout readout;
    juce::ImageButton dynamicButton, textButton, commentsButton, settingsButton;
    std::array<juce::ImageButton*, 4> buttons{&dynamicButton, &textButton, &commentsButton, &settingsButton};
    std::array<juce::Image, 4> shownIcons, hiddenIcons;
    std::array<bool, 4> paneShown{true, true, false, false};
    StatsStrip::TextPlacement lastPlacement;
    int repaintCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextDisplayStats)
};
