#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PlaybackEngine;

// The header's rotary knob (Tempo, Transpose) with its name or value below.
class PresetTempoKnob : public juce::Component
{
public:
    PresetTempoKnob();

    // Called with the new value, rounded toward zero.
    std::function<void (int)> onValueChange;

    void setRange (double minimum, double maximum, double step) { slider.setRange (minimum, maximum, step); }
    void setValue (double value, juce::NotificationType notification) { slider.setValue (value, notification); }
    double getValue() const { return slider.getValue(); }

private:
    juce::Slider slider;
};

// The computer-keyboard toggle of the standalone application.
class KeyboardIconButton : public juce::Button
{
public:
    KeyboardIconButton();
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

// The bar across the top of the window: branding, the preset browser and its arrows, save and load, Panic,
// Transpose and, in the standalone application, Tempo and the computer-keyboard toggle. Every action leaves
// through a callback the window assigns. Until the bar is drawn it shows the preset's name and the keyboard
// toggle.
class PresetHeader : public juce::Component
{
public:
    // True in the standalone application (an application instance exists).
    static bool shouldShowStandaloneControls();

    explicit PresetHeader (bool standalone = shouldShowStandaloneControls());
    ~PresetHeader() override = default;

    std::function<void (const juce::File&)> onPresetSelected;
    std::function<void()> onTempoChanged;
    std::function<void (bool on)> onKeyboardToggled;
    std::function<void()> onPanic;
    std::function<void (int semitones)> onTransposeChanged;
    std::function<void()> onSavePreset;
    std::function<void()> onLoadPreset;
    std::function<void()> onInitializePreset;

    PresetTempoKnob tempoKnob;
    PresetTempoKnob transposeKnob;
    KeyboardIconButton keyboardButton;

    // The branding artwork with its transparent margins trimmed.
    juce::Image appIconSource;
    juce::Image signatureSource;

    void setKeyboardInputEnabled (bool on, juce::NotificationType notification);
    // The focused block's main engine (null allowed); it receives the Tempo knob's value.
    void setPlaybackEngine (PlaybackEngine* engine);
    PlaybackEngine* getPlaybackEngine() const { return playbackEngine; }
    void refreshPresetList();
    void updateNavButtons();
    void selectPresetByFile (const juce::File& file);
    void selectPresetByName (const juce::String& name);
    void setAppIconExternalQuoteUnlocked (bool unlocked);
    void requestInitializePreset();
    void showRandomExternalQuote();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    const bool standaloneControls;
    PlaybackEngine* playbackEngine = nullptr;
    juce::String shownPresetName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetHeader)
};
