#pragma once

#include "controls/HoverFadingScrollBars.h"
#include "panes/TextPaneLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class IntervalSequence;

// The pattern text pane: the focused pattern's note names, or the in-app manual entry of the hovered control. A
// manual entry taller than the pane scrolls (wheel or fading scroll bar) from its top.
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

    // The manual entry's scroller; the pattern readout never needs it.
    juce::Viewport& getManualViewport() { return viewport; }
    // The height the manual entry needs at the given width (0 when none is shown).
    int manualContentHeight (int width) const;

private:
    // The text itself, as tall as the shown entry needs.
    struct Readout : juce::Component
    {
        explicit Readout (TextDisplayPattern& p) : pane (p) { setInterceptsMouseClicks (false, false); }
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
