#pragma once

#include "controls/IconActionButton.h"
#include "header/PresetHeaderButtons.h"
#include "header/PresetHeaderLayout.h"
#include "header/PresetTempoKnob.h"
#include "header/VelmoFileBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PlaybackEngine;

// The bar across the top of the window: the application icon and signature, a brass plaque holding the preset
// browser with its previous and next arrows and the load and save icons, then Panic and Transpose and, in the
// standalone application, the computer-keyboard toggle and Tempo. When narrow it drops elements in a fixed order so
// the preset name keeps its room. It owns no model: every action leaves through a callback the window assigns,
// except that Tempo also sets the focused engine's tempo. Message thread only.
class PresetHeader : public juce::Component
{
public:
    // True in the standalone application (an application instance exists).
    static bool shouldShowStandaloneControls();

    explicit PresetHeader (bool standalone = shouldShowStandaloneControls());
    ~PresetHeader() override;

    // A preset was picked in the browser or with an arrow; false when it did not load: the browser then keeps naming
    // the preset the window holds, and the arrows step on from the file that failed.
    std::function<bool (const juce::File&)> onPresetSelected;
    std::function<void()> onTempoChanged; // after the engine has the value; read tempoKnob
    std::function<void (bool on)> onKeyboardToggled;
    std::function<void()> onPanic;
    std::function<void (int semitones)> onTransposeChanged;
    std::function<void()> onSavePreset;
    std::function<void()> onLoadPreset;
    std::function<void()> onInitializePreset; // after the user confirmed

    PresetTempoKnob tempoKnob;
    PresetTempoKnob transposeKnob;
    PanicIconButton panicButton;
    KeyboardIconButton keyboardButton;
    ExternalQuoteIconButton quoteButton;
    VelmoFileBrowser presetBrowser;
    PresetNavButton previousButton{PresetNavButton::Direction::previous};
    PresetNavButton nextButton{PresetNavButton::Direction::next};
    IconActionButton saveButton;
    IconActionButton loadButton;

    // The branding artwork with its transparent margins trimmed.
    juce::Image appIconSource;
    juce::Image signatureSource;

    void setKeyboardInputEnabled (bool on, juce::NotificationType notification);
    // The focused block's main engine (null allowed); it receives the Tempo knob's value now and on every change.
    void setPlaybackEngine (PlaybackEngine* engine);
    PlaybackEngine* getPlaybackEngine() const { return playbackEngine; }

    // Points the browser at the Presets folder and rescans it.
    void refreshPresetList();
    // Previous is enabled above the first listed preset, next below the last; both off for an unlisted one. The
    // position is the one the arrows step from.
    void updateNavButtons();
    // A listed preset file that was picked but did not load: the arrows step on from it, past it, until another
    // preset is shown.
    void notePresetThatDidNotLoad (const juce::File& file);
    void selectPresetByFile (const juce::File& file);
    void selectPresetByName (const juce::String& name);
    // The preset the window holds: its file, rescanning a stale list first, when one is known and listed; otherwise
    // the name stored inside it (a restored state has no file, and several files may store one name).
    void showPreset (const juce::File& file, const juce::String& storedName);
    // Asks "Initialize Preset" and raises onInitializePreset on "Initialize" while the header still exists.
    void requestInitializePreset();

    // The hidden quote icon over the application icon.
    static juce::File getExternalQuotePayloadFile();
    bool externalQuotePayloadLooksValid() const;
    bool loadExternalQuotePayload();
    void setAppIconExternalQuoteUnlocked (bool unlocked);
    void showRandomExternalQuote();
    bool isExternalQuoteUnlocked() const { return quoteUnlocked; }
    const juce::StringArray& getQuotes() const { return quotes; }
    int getLastQuoteIndex() const { return lastQuoteIndex; }

    const PresetHeaderLayout& getLayout() const { return layout; }
    // Icon width and height, then signature width and height, as last prepared for painting (0 before).
    std::array<int, 4> getPreparedBrandingSizes() const { return preparedSizes; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void stepToNeighbour (int offset);
    // The failed pick while it is listed, else the browser's current file.
    juce::File stepOrigin() const;
    void updateQuoteButtonVisibility();
    void paintPlaque (juce::Graphics& g);
    void paintBranding (juce::Graphics& g);
    void ensureBrandingArtworkPrepared (int iconWidth, int iconHeight, int signatureWidth, int signatureHeight);

    const bool standaloneControls;
    PresetHeaderLayout layout;
    juce::Rectangle<int> plaqueArea, appIconArea, signatureArea;
    juce::Image appIconPrepared, signaturePrepared;
    std::array<int, 4> preparedSizes{};
    PlaybackEngine* playbackEngine = nullptr;
    juce::File failedPick; // the last pick that did not load, while no other preset has been shown since

    bool quoteUnlocked = false;
    juce::StringArray quotes;
    int lastQuoteIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetHeader)
};
