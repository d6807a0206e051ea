#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class StandaloneSampler;

// The settings pane: the general switches, the Patterns and Presets folders and, in the standalone application,
// the sound source. Until its tabs exist it holds the four switches at their defaults and shows them.
class PatternSettings : public juce::Component
{
public:
    PatternSettings();
    ~PatternSettings() override = default;

    std::function<void (bool on)> onManualToggled;
    std::function<void (bool on)> onTooltipsToggled;
    std::function<void (bool on)> onWarnDeleteMadrigalsChanged;
    std::function<void (bool on)> onPolyphonicOverlapHighlightingChanged;
    std::function<void()> onPatternsDirectoryChanged;
    std::function<void()> onPresetsDirectoryChanged;

    // The four switches; their toggle states are the settings.
    juce::ToggleButton manualToggle{"Manual on/off"};
    juce::ToggleButton tooltipsToggle{"Tooltips on/off"};
    juce::ToggleButton warnDeleteMadrigalsToggle{"Warn when deleting madrigals"};
    juce::ToggleButton overlapHighlightingToggle{"Set Polyphonic Highlighting to Overlap"};

    // The standalone application's sound source, and whether its Playback tab is offered.
    void configurePlayback (StandaloneSampler* standaloneSampler, bool standalone);

    void paint (juce::Graphics& g) override;

private:
    StandaloneSampler* sampler = nullptr;
    bool isStandalone = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternSettings)
};
