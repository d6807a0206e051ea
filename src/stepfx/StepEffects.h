#pragma once

#include "model/IntervalEntry.h"
#include "model/StepFxPattern.h"
#include "stepfx/StepFxPlaybackConfig.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

// The StepFX page: every step of the focused pattern, per pattern bank, with its views, bank bar and title bar.
// Until its grid exists it keeps what the window hands it and answers the window's questions from its bound
// StepFxPattern: the playback configuration, the embedded panel and its rectangle, the view.
class StepEffects : public juce::Component
{
public:
    // The page's views; the numbers are what the window and getEmbeddedControlsView rely on.
    enum View : int
    {
        intervalsView = 0,
        stepsView = 1,
        clockView = 2,
        stacksView = 3,
        midiView = 4,
        patternMatrixView = 5
    };

    // The title bar's sequence values, as the window's provider reports them.
    struct PermanentSequenceControlState
    {
        int playModeIndex = 0;
        bool velocityThrough = true;
        int patternSyncMode = 0;
        int octaveShift = 0;
        int semitoneShift = 0;
        bool semitoneShiftMode = false;
        bool controlsEnabled = false;
    };

    // The pattern's madrigal membership, for the MIDI In and Out choices.
    struct MadrigalRoutingContext
    {
        bool isMadrigalMember = false;
        bool receivesMadrigalInput = true;
        bool usesMadrigalOutput = true;
        std::vector<std::pair<int, juce::String>> otherMemberPatterns;
    };

    explicit StepEffects (StepFxPattern& pattern);
    ~StepEffects() override;

    void setModel (StepFxPattern& pattern);
    StepFxPattern* getModel() const { return model; }
    void reloadFromModel (bool resetSlotCounts);
    void commitCurrentStateToModel();

    StepFxPlaybackConfig getPlaybackConfig() const;
    // Any thread: the row to highlight as playing, -1 none.
    void setActivePlaybackStep (int step);
    int getActivePlaybackStep() const { return activePlaybackStep.load(); }
    void followPlaybackAlternate (int stepFxRow, int alternateLane);
    void followCompiledAlternateSelections (const std::vector<IntervalEntry>& compiledEntries);
    void setMidiActiveBankMask (int mask);
    void updateBankButtonAppearance();
    // The bank the window last saw compiled, drawn as playing; -1 none. Written by the window.
    int compiledBankIndex = -1;

    void switchView (View newView);
    View getView() const { return view; }
    bool isIntersticesTab() const { return view == intervalsView; }
    // Which panel the window embeds: 0 none, 1 the Intervals page, 2 to 6 the sequence panel in that panel mode.
    int getEmbeddedControlsView() const;
    // The embedded panel's rectangle in the parent's coordinates.
    juce::Rectangle<int> getEmbeddedControlsBoundsInParent() const;

    void setVoidPatternMode (bool isVoid);
    bool isVoidPatternMode() const { return voidPatternMode; }
    void setSelectedPatternInfo (const juce::String& name, const juce::String& rangeText);
    void clearSelectedPatternInfo();
    void refreshPatternList();
    void selectPatternByFile (const juce::File& file);
    void selectPatternByName (const juce::String& name);

    void setDurationLocked (bool locked);
    void setPerStepDirectionEnabled (bool enabled);
    void syncRowsFromInput();

    // The Pattern Matrix view inside the page.
    void togglePatternMatrixOverlay();
    bool handleIncomingMidiCCLearn (int controllerNumber);
    bool patternMatrixVisible = false;

    void setIntervalRowLabelsProvider (std::function<std::vector<juce::String>()> provider);
    void setStaticPatternNotesProvider (std::function<std::vector<int>()> provider);
    void setStackBankSizeProvider (std::function<int (int stackBank)> provider);
    void setPermanentSequenceControlStateProvider (std::function<PermanentSequenceControlState()> provider);
    MadrigalRoutingContext getMadrigalRoutingContext() const;

    // Routing providers and slots.
    std::function<std::vector<std::pair<int, juce::String>>()> sourcePatternsProvider;
    std::function<bool (int pool)> canReceiveMidiPool;
    std::function<MadrigalRoutingContext (const StepFxPattern&)> madrigalRoutingContextProvider;
    std::function<void (bool receivesMadrigalInput, int sourcePatternIndex)> onMadrigalMidiInChanged;
    std::function<void (bool usesMadrigalOutput)> onMadrigalMidiOutChanged;

    // Page events.
    std::function<void()> onChange;
    std::function<void()> onViewChanged;
    std::function<void (int previousCueBank, int newCueBank, bool initialisedFromA)> onCueBankChanged;
    std::function<void (int source, int destination)> onBankCopied;
    std::function<void (int first, int second)> onBanksSwapped;
    std::function<void (int bank)> onBankReset;
    std::function<void (int bank, bool active)> onBankActiveChanged;
    std::function<void (int previousPrimeBank, int newPrimeBank, bool initialisedFromA)> onPrimeBankChanged;
    std::function<void()> onToggleCommentsPane;
    std::function<void()> onToggleSettingsPane;
    std::function<void()> onToggleDynamicDisplayPane;

    // Title bar events.
    std::function<void()> onLoadPatternRequested;
    std::function<void()> onSavePatternRequested;
    std::function<void (const juce::File&)> onPatternFileChosen;
    std::function<void (int playModeIndex)> onPlayModeChanged;
    std::function<void()> onStepResetClicked;
    std::function<void (bool on)> onVelocityThroughChanged;
    std::function<void (int mode)> onPatternSyncChanged;
    std::function<void (int shift)> onVoidOctaveShiftChanged;
    std::function<void (int shift)> onVoidSemitoneShiftChanged;
    std::function<void (bool semitoneMode)> onVoidShiftModeChanged;

    void notifyChanged();
    void paint (juce::Graphics& g) override;

private:
    StepFxPattern* model = nullptr;
    View view = intervalsView;
    bool voidPatternMode = false;
    juce::String selectedPatternName{"No Pattern Selected"};
    juce::String selectedRangeText;
    int rowCount = 1;
    bool perStepDirectionEnabled = false;
    bool durationLocked = false;
    int midiActiveBankMask = 0;
    std::atomic<int> activePlaybackStep{-1};

    std::function<std::vector<juce::String>()> intervalRowLabelsProvider;
    std::function<std::vector<int>()> staticPatternNotesProvider;
    std::function<int (int)> stackBankSizeProvider;
    std::function<PermanentSequenceControlState()> permanentSequenceControlStateProvider;

    JUCE_DECLARE_WEAK_REFERENCEABLE (StepEffects)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepEffects)
};
