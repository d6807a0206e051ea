#pragma once

#include "controls/CircleKnob.h"
#include "controls/HoverFadingScrollBars.h"
#include "controls/IconActionButton.h"
#include "controls/LitButton.h"
#include "controls/PickReportingComboBox.h"
#include "controls/VelmoVintageControlsLookAndFeel.h"
#include "header/VelmoFileBrowser.h"
#include "matrix/PatternMatrixView.h"
#include "model/IntervalEntry.h"
#include "model/StepFxPattern.h"
#include "playback/StandaloneStepClock.h"
#include "stepfx/MidiRoutingItems.h"
#include "stepfx/StepFxLayout.h"
#include "stepfx/StepFxMenus.h"
#include "stepfx/StepFxPlaybackConfig.h"
#include "stepfx/StepGridModel.h"
#include "stepfx/StepRowCodec.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The StepFX page: every step of the focused pattern's cue bank as a row of knobs, in the Steps, Stacks and MIDI
// views, with the view tabs, the bank bar and the title plate. The knobs mirror a plain grid model; every gesture
// writes its cell, then the row into the bound StepFxPattern, then raises onChange.
class StepEffects : public juce::Component, private juce::Timer
{
public:
    using StickyState = stepfx::StickyState;
    using ColLayout = stepfx::ColLayout;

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

    // A pattern bank's button: a click cues the bank, a double click makes it play, and a popup click (right click
    // or Ctrl-click) opens its menu without pressing the button.
    class BankButton : public LitButton
    {
    public:
        ~BankButton() override = default;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        std::function<void()> onRightClick;
        std::function<void()> onDoubleClick;

    private:
        // A popup press never presses the button, so neither its drag nor its release may click it.
        bool popupPress = false;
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
    int getMidiActiveBankMask() const { return midiActiveBankMask; }
    void updateBankButtonAppearance();

    // The bank bar. A click shows a bank for editing while the live bank keeps playing; a double click makes it the
    // live bank too. Each writes the bound pattern and tells the window through the bank callbacks.
    void selectCueBank (int bank);
    void promoteToLive (int bank);
    void showBankContextMenu (int bank);
    // What the bank menu's result does; ids the menu of that bank does not offer now are refused.
    void handleBankMenuResult (int bank, int result);
    // Step data moves between banks; each bank keeps its own switch and MIDI routing.
    void copyBankData (int source, int destination);
    void swapBankData (int first, int second);
    void resetBankData (int bank);
    void setPrimeBank (int bank);
    int getCopiedBankIndex() const { return copiedBankIndex; }
    void onModeChanged();
    // The bank the window last saw compiled, drawn as playing; -1 none. Written by the window.
    int compiledBankIndex = -1;

    void switchView (View newView);
    View getView() const { return view; }
    bool isIntersticesTab() const { return view == intervalsView; }
    // Which panel the window embeds: 0 none, 1 the Intervals page, 2 to 6 the sequence panel in that panel mode.
    int getEmbeddedControlsView() const;
    // The embedded panel's rectangle in the parent's coordinates.
    juce::Rectangle<int> getEmbeddedControlsBoundsInParent() const;
    // The least height at a page width that shows the title, the tabs and one whole row of the current view. The
    // Intervals view's rows are the embedded page's: there the body is left empty, for the window to add that page's.
    int smallestHeightShowingOneRow (int pageWidth) const;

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
    std::function<bool (const juce::File&)> onPatternFileChosen;
    std::function<void (int playModeIndex)> onPlayModeChanged;
    std::function<void()> onStepResetClicked;
    std::function<void (bool on)> onVelocityThroughChanged;
    std::function<void (int mode)> onPatternSyncChanged;
    std::function<void (int shift)> onVoidOctaveShiftChanged;
    std::function<void (int shift)> onVoidSemitoneShiftChanged;
    std::function<void (bool semitoneMode)> onVoidShiftModeChanged;

    void notifyChanged();
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Pitch-class name of a note without octave; "?" for a negative note.
    static juce::String midiNoteLabel (int note);
    // Forgets the measured stack bank sizes of one bank 0..3, or of all four for any other value.
    void resetStackGateSizeCache (int bank);
    int getStackGateSizeCache (int bank, int stackBank) const;

    // Forgets the bound pattern, as destruction does: reload, commit and the labels then do nothing.
    void clearModel();

    // The grid: its working model, a knob by column and row, the row labels, the playing row drawn.
    const stepfx::StepGridModel& getGrid() const { return grid; }
    CircleKnob& getKnob (int column, int row) { return *knobs[(size_t) column][(size_t) row]; }
    int getRowCount() const { return grid.rowCount; }
    juce::String getPatternFollowLabelForVisibleRow (int row) const;
    // The labels of every shown row, reading the pattern's notes once.
    juce::StringArray getVisibleRowLabels() const;

    // Rows that follow the pattern: the notes the provider gives (1 without), the steps the cut keeps (its
    // corrections are written into the cue bank), the window length, and the first window's labels.
    int getFullPatternStepCount() const;
    int getEffectivePatternStepCount() const;
    int getPatternFoldLength() const;
    juce::StringArray buildPatternFollowLabels() const;
    void refreshFoldKnobForCurrentPattern();
    CircleKnob& getOffsetKnob() { return offsetKnob; }
    juce::ComboBox& getPatternFollowCombo() { return patternFollowCombo; }
    juce::Button& getRemoveStepButton() { return removeStepButton; }
    juce::Button& getAddStepButton() { return addStepButton; }
    juce::Button& getDirectionFollowButton() { return directionFollowButton; }
    void addStep();
    void removeStep();
    // What one tick of the provider poll does: stack gates follow their banks, rows follow the pattern.
    void pollProviders();
    // The providers are polled at 12 Hz for a short while after something may have changed what they give (an edit,
    // a compile, the pointer or the keys on the window), not all the time: this starts or prolongs that while.
    void pollProvidersForAWhile();
    bool isPollingProviders() const;
    static constexpr int kProviderPollTicks = 6;
    static constexpr int kProviderPollIntervalMs = 1000 / 12;
    // The clock the poll runs on; null for the message thread's own timer (tests run it in virtual time). A running
    // poll moves over.
    void setProviderPollClock (StandaloneStepClock* clock);

    // The note-value menu of a type-5 Ratchet Type knob; nothing on other rows.
    void showRatchetDelaySyncMenu (int row);
    void handleRatchetDelaySyncMenuResult (int row, int result);
    // Snaps stored stack gates when a stack bank of the cue bank changed size since it was last polled.
    void syncStackGateKnobsToStackBankSizes();
    // The stack bank 0..11 a row's Stack Gate ranges over; -1 for "Off" or a row outside the grid.
    int selectedStackBankForGateRow (int row) const;
    bool isDurationLocked() const { return durationLocked; }
    int getHighlightedRow() const;
    int getPostedPlaybackRepaintCount() const { return postedPlaybackRepaints.load(); }
    ColLayout computeLayout() const;
    juce::Viewport& getViewport() { return viewport; }
    juce::Component& getRowArea() { return rowContent; }
    LitButton& getViewTab (View v);
    BankButton& getBankButton (int bank) { return bankButtons[(size_t) std::clamp (bank, 0, 3)]; }
    CircleKnob& getCutKnob() { return cutKnob; }
    CircleKnob& getFoldKnob() { return foldKnob; }
    juce::ComboBox& getMonoPolyCombo() { return monoPolyCombo; }
    juce::Rectangle<int> getPatternTitleBarBounds() const;
    int getPermanentTitleControlsWidth() const;

    // Whether the row was written: one that shows what the bank holds is not.
    bool readRowIntoEntry (int row);
    void flushWidgetsToCueBankEntries();
    void loadCueBankEntriesToWidgets();
    void updateWidgetVisibility();
    void rebuildRowsForCurrentBank();
    // Carries sticky values down every column (the Alternative column first, so a row that now shows another lane is
    // loaded from that lane before any value is carried into it), then shows the cells on the knobs.
    void applyStickyVisuals();

    // The interpolation menu of an anchor cell in the Velocity, Gate or a MIDI CC lane column; nothing elsewhere.
    void showInterpMenu (int column, int row);
    void handleInterpMenuResult (int column, int row, int result);
    // The alternate menu of a row: which lanes are active and how playback picks one.
    void showAlternateMenu (int row);
    // What the alternate menu of a row offers; first writes the widgets and seeds the row's lane-1 entry.
    stepfx::MenuSpec alternateMenuForRow (int row);
    void handleAlternateMenuResult (int row, int result);
    // Makes the row's lane-1 choice the lane it shows, and gives that lane's entry the row's alternate settings.
    void loadEditingAlternateToVisibleRow (int row);
    void updateAlternateKnobRange (int row);
    // Shows a menu; the result reaches the callback, or 0 when dismissed. Tests replace it to read and answer menus.
    std::function<void (const stepfx::MenuSpec&, juce::Component& target, std::function<void (int)> result)>
        menuPresenter;
    // Wraps a menu result so that it does nothing once the page is gone or bound to another pattern.
    std::function<void (int)> guardedMenuResult (std::function<void (StepEffects&, int)> handler);
    void refreshPermanentSequenceControlsFromModel();
    void syncMidiLaneControlsFromModel();
    // MIDI CC lanes of the cue bank: the count (0..8; new lanes start on their default controller, slew 0 and value
    // 0 in the edited lane list), and the bank's lane settings and output code carried into that list's entries.
    void setMidiCcLaneCount (int count);
    void writeMidiLaneConfigIntoEntries();
    juce::Button& getAddCcLaneButton() { return addCcLaneButton; }
    juce::Button& getRemoveCcLaneButton() { return removeCcLaneButton; }
    // Lane 0..7's header knob; its ring style holds its mode (0 controller number, 1 slew).
    CircleKnob& getCcLaneHeaderKnob (int lane) { return *ccLaneHeaderKnobs[(size_t) std::clamp (lane, 0, 7)]; }
    // ---- Pattern Matrix view: the focused pattern's eight modulation rows, a view of their own (matrix/).
    PatternMatrixView& getPatternMatrixView() { return patternMatrix; }
    void syncPatternMatrixControlsFromModel();
    void setPatternMatrixControlsVisible (bool visible);
    void setPatternMatrixOverlayVisible (bool visible);
    // The row menu: Deactivate/Activate, Clear, Copy, Paste.
    void showPatternMatrixRowMenu (int row);
    stepfx::MenuSpec patternMatrixRowMenu (int row) const;
    void handlePatternMatrixRowMenuResult (int row, int result);
    // Where the rows lie on the page; empty rectangles for a page too small to hold them.
    juce::Rectangle<int> getPatternMatrixRowBounds (int row) const;
    // The page as the Matrix rows lie on it, at a size: the rows follow the body down when the tab row grows.
    static patternmatrix::Page patternMatrixPage (int width, int height);
    // The Matrix view's rows lie in this; it scrolls them on a page too short for all eight.
    juce::Viewport& getPatternMatrixViewport() { return patternMatrix; }
    // Bumped by setModel: an asynchronous menu result from before it belongs to another pattern.
    int getModelGeneration() const { return modelGeneration; }

    // ---- The title bar: the pattern cluster and the permanent sequence controls -----------------------------------
    // Places the title row's controls in the area (the page's bounds less 4 px, at most 40 px high).
    void layoutPatternTitleControls (juce::Rectangle<int> area);
    // Play Mode's items for a play-mode index (0 Loop On .. 4 Trig Free); Trig Cycle only for a pattern input.
    void refreshSustainComboItems (int playModeIndex);
    void refreshMidiInComboItems();
    void refreshMidiOutComboItems();
    // The routing the title bar shows and edits: the cue bank's own input when it has one (never in void mode).
    stepfx::MidiInput getEffectiveMidiInput() const;
    VelmoFileBrowser& getPatternBrowser() { return patternBrowser; }
    juce::Label& getKeyRangeLabel() { return keyRangeLabel; }
    juce::Label& getVoidPatternLabel() { return voidPatternLabel; }
    juce::Button& getLoadPatternButton() { return loadPatternButton; }
    juce::Button& getSavePatternButton() { return savePatternButton; }
    juce::Button& getRightPanelButton() { return rightPanelButton; }
    // 0, 1 or 2: the next click raises onToggleCommentsPane, onToggleSettingsPane or onToggleDynamicDisplayPane.
    int getRightPanelButtonState() const { return rightPanelButtonState; }
    juce::ComboBox& getPlayModeCombo() { return playModeCombo; }
    juce::ComboBox& getPatternSyncCombo() { return patternSyncCombo; }
    juce::ComboBox& getMidiInCombo() { return midiInCombo; }
    juce::ComboBox& getMidiOutCombo() { return midiOutCombo; }
    juce::ComboBox& getClockMultiplierCombo() { return clockMultiplierCombo; }
    juce::Button& getStepResetButton() { return stepResetButton; }
    juce::Button& getVelocityThroughButton() { return velocityThroughButton; }
    CircleKnob& getVoidOctaveShiftKnob() { return voidOctaveShiftKnob; }

private:
    // The scrolled area holding the rows' knobs; paints stripes, labels and the playing row.
    class RowContent : public juce::Component
    {
    public:
        explicit RowContent (StepEffects& owner) : page (owner) {}
        void paint (juce::Graphics& g) override;

    private:
        StepEffects& page;
    };

    void timerCallback() override;
    // The title bar's own handlers (StepEffectsTitleBar.cpp).
    void buildTitleBar();
    void updateTitleBarVisibility();
    PermanentSequenceControlState currentPermanentSequenceControlState() const;
    void applyOctaveShiftState (const PermanentSequenceControlState& state);
    void onMonoPolyChosen();
    void onPlayModeChosen();
    void onPatternSyncChosen();
    void onVelocityThroughClicked();
    void onRightPanelButtonClicked();
    void showRightPanelButtonState();
    void onMidiInChosen();
    void onMidiOutChosen();
    void onClockMultiplierChosen();
    void onVoidOctaveShiftValue (int value);
    void onVoidOctaveShiftToggled();
    void selectMidiInItemFromModel();
    void updateProviderTimer();
    bool hasPolledProviders() const
    {
        return intervalRowLabelsProvider || staticPatternNotesProvider || stackBankSizeProvider;
    }
    void startProviderPoll();
    void stopProviderPoll();
    int providerPollTicksLeft = 0;
    StandaloneStepClock* providerPollClock = nullptr;
    // The queries above on notes read once.
    int effectiveCountFor (const std::vector<int>& notes) const;
    juce::StringArray patternFollowLabelsFor (const std::vector<int>& notes) const;
    void refreshFoldKnobFor (const std::vector<int>& notes);
    void notifyIfPlaybackChanged (const StepFxPlaybackConfig& before);
    std::vector<int> patternNotes() const;
    bool cutOrFoldHeld() const { return cutKnob.isHeld() || foldKnob.isHeld(); }
    void setBankBarKnob (CircleKnob& knob, int minimum, int maximum, int value);
    void onCutKnobChanged (int value);
    void onFoldKnobChanged (int index);
    void afterUserDefinedStepCountChanged();
    // Applies new rows after the pattern changed: flushes the old rows, loads the rows that appear, and tells the
    // engine when what it plays (row count, cut, fold) changed since `before`.
    void applyFollowedRows (const juce::StringArray& labels, int count, const StepFxPlaybackConfig& before);
    void buildKnob (int column, int row);
    void onKnobValue (int column, int row, int value);
    void onKnobPercent (int column, int row, int percent);
    void markTouched (int column, int row);
    void handleStickyClick (int column, int row);
    void presentMenu (const stepfx::MenuSpec& spec, juce::Component& target, std::function<void (int)> result);
    void reloadWidgetsQuietly();
    void rereadAllRows();
    // While the cue bank is the prime bank, the other banks take its step data after every row write.
    void copyPrimeCueBankToOtherBanks();
    // After a bank operation changed the cue bank's step data: its rows, lanes and knobs follow.
    void reloadCueBankAfterBankEdit();
    void clearPrimeBank();
    void toggleBankActive (int bank);
    void toggleSeparateMidiInput (int bank);
    void toggleSeparateMidiOutput (int bank);
    void resetCueBankFollowControls();
    void pushCellToKnob (int column, int row);
    void pushAllCellsToKnobs();
    void refreshStackGateKnobForRow (int row, bool resetToFull);
    void refreshRatchetDelayKnob (int row);
    void updateViewButtonAppearance();
    void layoutRow (int row, int y, const ColLayout& layout);
    void hideRow (int row);
    void relayoutAndRepaint();
    stepfx::RowCodecContext codecContext() const;
    StepFxBankData* cueBankData() const;
    void paintGridHeaders (juce::Graphics& g);
    void buildLaneHeaderKnob (int lane);
    void refreshLaneHeaders();
    void onLaneHeaderClicked (int lane);
    void onLaneHeaderValue (int lane, int value);
    void afterLaneSettingsChanged();
    // Pattern Matrix view.
    void buildPatternMatrixControls();
    void layoutPatternMatrixRows();
    void paintPatternMatrix (juce::Graphics& g);

    // Worn by the bank bar's combo box and buttons; declared before them, so it outlives them.
    VelmoVintageControlsLookAndFeel vintageLookAndFeel;
    StepFxPattern* model = nullptr;
    View view = intervalsView;
    bool voidPatternMode = false;
    stepfx::StepGridModel grid;
    // Each row as the page last loaded it from the cue bank or wrote it there: a row that still shows exactly that
    // is stored already, so writing it again (a commit, the flush before a bank gesture) stores nothing, and a bank
    // the musician did not touch stays as it was.
    std::array<std::optional<stepfx::StepGridModel::Row>, stepfx::kMaxRows> storedRows{};
    void rememberRowsAsStored();
    juce::StringArray rowLabels{"1"};
    bool loadingWidgets = false;
    // Set while every row is re-read, so the prime bank's copy runs once at the end rather than once per row.
    bool writingAllRows = false;
    // Between setModel and the next reload the knobs still show the previous pattern: nothing is written back.
    bool awaitingReload = false;
    int modelGeneration = 0;
    bool perStepDirectionEnabled = false;
    bool durationLocked = false;
    int midiActiveBankMask = 0;
    int copiedBankIndex = -1;
    std::array<std::array<int, 12>, 4> stackGateSizeCache{};
    std::atomic<int> activePlaybackStep{-1};
    std::atomic<int> postedPlaybackRepaints{0};

    LitButton intervalsTab{"Intervals"}, stepsTab{"Steps"}, clockTab{"Clock"}, stacksTab{"Stacks"}, midiTab{"Midi"},
        matrixTab{"Matrix"};
    juce::Label tabSeparator{{}, "|"};
    // The title bar.
    VelmoFileBrowser patternBrowser;
    juce::Label keyRangeLabel;
    // The key range whole; the label shows it or its short form, as the title's width allows.
    juce::String keyRangeText;
    juce::Label voidPatternLabel{{}, "Void Pattern"};
    IconActionButton loadPatternButton, savePatternButton;
    // Cycles the window's right panes: its state is the pane the next click shows or hides.
    IconActionButton rightPanelButton;
    int rightPanelButtonState = 0; // 0 comments, 1 settings, 2 dynamic display
    juce::ComboBox playModeCombo, patternSyncCombo, clockMultiplierCombo, midiOutCombo;
    PickReportingComboBox midiInCombo;
    juce::TextButton stepResetButton{"*"}, velocityThroughButton{"Vel"};
    CircleKnob voidOctaveShiftKnob{"Oct Shift",
                                   [] (int v) { return v > 0 ? "+" + juce::String (v) : juce::String (v); }};
    CircleKnob cutKnob{"Cut", [] (int v) { return juce::String (v); }};
    // Fold shows the window length at its index in the kept steps' divisor list.
    CircleKnob foldKnob{
        "Fold", [this] (int v)
        { return juce::String (foldDivisors[(size_t) std::clamp (v, 0, (int) foldDivisors.size() - 1)]); }};
    CircleKnob offsetKnob{"Offset", [] (int v) { return juce::String (v); }};
    std::vector<int> foldDivisors{1};
    juce::ComboBox patternFollowCombo;
    juce::TextButton removeStepButton{"-"}, addStepButton{"+"};
    juce::ToggleButton directionFollowButton{"dir"};
    juce::ComboBox monoPolyCombo;
    std::array<BankButton, 4> bankButtons;
    juce::TextButton removeCcLaneButton{"-"}, addCcLaneButton{"+"};
    std::array<std::unique_ptr<CircleKnob>, stepfx::kLaneColumnCount> ccLaneHeaderKnobs;
    RowContent rowContent{*this};
    juce::Viewport viewport;
    std::unique_ptr<HoverFadingScrollBars> scrollBarFader;
    std::array<std::array<std::unique_ptr<CircleKnob>, stepfx::kMaxRows>, stepfx::kColumnCount> knobs;

    std::function<std::vector<juce::String>()> intervalRowLabelsProvider;
    std::function<std::vector<int>()> staticPatternNotesProvider;
    std::function<int (int)> stackBankSizeProvider;
    std::function<PermanentSequenceControlState()> permanentSequenceControlStateProvider;
    PatternMatrixView patternMatrix;

    JUCE_DECLARE_WEAK_REFERENCEABLE (StepEffects)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepEffects)
};
