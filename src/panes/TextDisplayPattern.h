#pragma once

#include "controls/HoverFadingScrollBars.h"
#include "panes/TextPaneLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class IntervalSequence;

// The pattern text pane: the focused pattern's note names, or the in-app manual entry of the hovered control. Either
// readout, when taller than the pane, scrolls from its top with the wheel or the fading scroll bar.
class TextDisplayPattern : public juce::Component, public juce::ChangeListener
{
public:
    TextDisplayPattern();
    ~TextDisplayPattern() override;

    void setIntervalSequence (IntervalSequence* sequence);
    void updatePatternText();
    void setIntervals (const std::vector<int>& newIntervals);
    void setDisplayMidiSequenceOverride (std::vector<int> notes);
    void clearDisplayMidiSequenceOverride();
    void showManualText (const juce::String& title, const juce::String& text);
    void clearManualText();
    bool isShowingManualText() const { return manualShown; }
    const juce::String& getManualTitle() const { return manualTitle; }
    const juce::String& getManualText() const { return manualText; }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { updatePatternText(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::StringArray& getNoteNames() const { return noteNames; }
    int getRepaintCount() const { return repaintCount; }
    // The real fonts' widths, as the readouts measure them.
    static TextPane::MeasureWidth fontMeasure();

    // The readouts' scroller.
    juce::Viewport& getViewport() { return viewport; }
    // The height the shown readout needs at the given width, its lines all laid out.
    int contentHeight (int width) const;

private:
    // The text itself, as tall as the shown readout needs. It takes the pointer, so that the wheel over the text
    // reaches the scroller and the window sees the pointer resting on the pane.
    struct Readout : juce::Component
    {
        explicit Readout (TextDisplayPattern& p) : pane (p) {}
        void paint (juce::Graphics& g) override;
        TextDisplayPattern& pane;
    };

    void drawPatternReadout (juce::Graphics& g, juce::Rectangle<float> area) const;
    void drawManualReadout (juce::Graphics& g, juce::Rectangle<float> area) const;
    void layOutReadout();
    void requestRepaint();

    static constexpr int kScrollBarThickness = 8;

    IntervalSequence* intervalSequence = nullptr;
    std::vector<int> intervals;
    bool overrideActive = false;
    std::vector<int> overrideNotes;
    juce::StringArray noteNames;
    bool manualShown = false;
    juce::String manualTitle;
    juce::String manualText;
    int repaintCount = 0;
    Readout readout{*this};
    juce::Viewport viewport;
    HoverFadingScrollBars scrollBars{viewport, viewport, 5000};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextDisplayPattern)
};
