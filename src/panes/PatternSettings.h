#pragma once

#include "controls/CircleKnob.h"
#include "controls/FileChooserLaunch.h"
#include "controls/HoverFadingScrollBars.h"
#include "panes/FundamentalNoteBox.h"
#include "panes/GeneralSettingsFile.h"
#include "panes/PatternSettingsLookAndFeel.h"
#include "panes/PolyphonyCountBox.h"
#include "panes/ThrottledSave.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class StandaloneSampler;

// The settings pane of the window's right column. The General tab holds four switches that survive restarts (kept in
// "PatternSettings.xml"), the Patterns and Presets folders and the About box; the Playback tab sets up the standalone
// application's own sound. The pane never calls the processor: its changes leave through the callbacks below, the
// folder services and the standalone sampler. Message thread only.
class PatternSettings : public juce::Component
{
public:
    enum class Tab
    {
        General = 0,
        Playback = 1
    };

    PatternSettings();
    ~PatternSettings() override;

    std::function<void (bool on)> onManualToggled;
    std::function<void (bool on)> onTooltipsToggled;
    std::function<void (bool on)> onWarnDeleteMadrigalsChanged;
    std::function<void (bool on)> onPolyphonicOverlapHighlightingChanged;
    std::function<void()> onPatternsDirectoryChanged;
    std::function<void()> onPresetsDirectoryChanged;

    // Every chooser of the pane opens through this; the native dialog by default, answered by tests.
    FileChooserLauncher launchFileChooser;

    juce::TextButton generalTabButton{"General"};
    juce::TextButton playbackTabButton{"Playback"};

    // The four switches; their toggle states are the settings, read by the window at start.
    juce::ToggleButton manualToggle{"Manual on/off"};
    juce::ToggleButton tooltipsToggle{"Tooltips on/off"};
    juce::ToggleButton warnDeleteMadrigalsToggle{"Warn when deleting madrigals"};
    juce::ToggleButton overlapHighlightingToggle{"Set Polyphonic Highlighting to Overlap"};

    juce::Label patternsFolderLabel;
    juce::Label presetsFolderLabel;
    juce::TextButton choosePatternsFolderButton{"Choose..."};
    juce::TextButton choosePresetsFolderButton{"Choose..."};
    juce::TextButton resetLocationsButton{"Reset directory locations"};
    juce::TextButton aboutButton{"About Velmo"};

    // The Playback tab (standalone only).
    juce::TextButton soundSourceButton{"Sine Wave"};
    juce::TextButton loadSampleButton{"Load Sample"};
    juce::TextButton clearSampleButton;
    FundamentalNoteBox fundamentalBox;
    PolyphonyCountBox polyphonyBox;
    CircleKnob attackKnob{"", {}};
    CircleKnob decayKnob{"", {}};
    CircleKnob sustainKnob{"", {}};
    CircleKnob releaseKnob{"", {}};

    // Each sets its switch, rewrites the settings file and, unless told not to notify, fires its callback once.
    void setManualOn (bool on, juce::NotificationType notification);
    void setTooltipsOn (bool on, juce::NotificationType notification);
    void setWarnWhenDeletingMadrigals (bool on, juce::NotificationType notification);

    // The Playback tab is shown only in the standalone application.
    void setCurrentTab (Tab tab);
    Tab getCurrentTab() const { return currentTab; }

    void refreshFileLocationControls();
    void loadGeneralSettings();
    void persistGeneralSettings() const;
    GeneralSettingsFile::States currentGeneralStates() const;

    // true: the Patterns folder, false: the Presets folder.
    void launchDirectoryChooser (bool patternsFolder);
    void resetFileLocations();
    void showAboutBox();
    static juce::String aboutText();

    // The standalone application's sound source, and whether its Playback tab is offered.
    void configurePlayback (StandaloneSampler* standaloneSampler, bool standalone);

    // The Playback tab's widgets from the sampler's settings, without notification.
    void refreshPlaybackControls();
    void refreshEnvelopeKnobs();
    void refreshPolyphonyControl();
    void updatePlaybackWidgetStates();

    // The Playback tab's actions; each does nothing without a sampler or outside the standalone application.
    void applyEnvelopeFromKnobs();
    void persistSampler();
    void launchLoadChooser();
    void clearSample();
    // Sine wave to sampler and back; needs only a sampler.
    void switchSoundSource();

    bool isSampleMode() const;
    // A sample's name as its button shows it: longer than 18 characters, its first 17 and an ellipsis.
    static juce::String sampleNameForDisplay (const juce::String& name);

    // The end of a gesture on a knob or box: a save it held back happens now.
    void mouseUp (const juce::MouseEvent& e) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Everything under the tab row lies in this; it scrolls when the pane is shorter than the tab's controls.
    juce::Viewport& getScroller() { return scroller; }

private:
    // The scrolled content: the current tab's controls, and the Playback tab's captions painted among them.
    struct Page : juce::Component
    {
        std::function<void (juce::Graphics&)> onPaint;
        void paint (juce::Graphics& g) override
        {
            if (onPaint)
                onPaint (g);
        }
    };

    // The height the current tab's controls need at the given content width, and their layout in that area.
    int neededPageHeight (int width, int visibleHeight) const;
    void layOutPage();

    void styleTextButton (juce::TextButton& button, juce::Colour off, juce::Colour on);
    std::vector<juce::Component*> generalWidgets();
    std::vector<juce::Component*> playbackWidgets();
    std::vector<juce::TextButton*> textButtons();
    void buildPlaybackWidgets();
    void layOutPlaybackTab (juce::Rectangle<int> below);
    void paintPlaybackCaptions (juce::Graphics& g);
    void loadSampleFile (const juce::File& file);
    bool isPlaybackGestureRunning() const;
    // Saves the sampler's settings, at most every 250 ms while a knob or box is being dragged.
    void saveSamplerSettings();
    void switchClicked (juce::ToggleButton& toggle, const std::function<void (bool)>& callback);
    void setSwitch (juce::ToggleButton& toggle, bool on, juce::NotificationType notification,
                    const std::function<void (bool)>& callback);

    Tab currentTab = Tab::General;
    StandaloneSampler* sampler = nullptr;
    bool isStandalone = false;

    std::unique_ptr<juce::FileChooser> activeChooser;
    // Bumped by every chooser launched, so only the newest chooser's answer counts.
    int chooserGeneration = 0;
    PatternSettingsLookAndFeel lookAndFeel;
    Page page;
    juce::Viewport scroller;
    std::unique_ptr<HoverFadingScrollBars> scrollBars;
    ThrottledSave samplerSave{[this] { persistSampler(); }, 250};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternSettings)
};
