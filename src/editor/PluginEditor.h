#pragma once

#include "controls/FileChooserLaunch.h"
#include "controls/HoverFadingScrollBars.h"
#include "controls/PointerActivityListener.h"
#include "editor/CopiedPattern.h"
#include "editor/EditorWiring.h"
#include "editor/FramePacer.h"
#include "editor/MajorSplitterComponent.h"
#include "editor/ManualHover.h"
#include "editor/NaturalSizeSnapConstrainer.h"
#include "editor/PlaybackPoll.h"
#include "editor/StandaloneKeyboardInput.h"
#include "editor/TooltipManager.h"
#include "editor/UnwrittenSaves.h"
#include "editor/WindowLayout.h"
#include "header/PresetHeader.h"
#include "model/PatternCompileOptions.h"
#include "model/PatternState.h"
#include "pages/IntervalInputComponent.h"
#include "pages/SequenceControls.h"
#include "panes/KbDisplayDynamic.h"
#include "panes/KbDisplayIdentity.h"
#include "panes/KbDisplayPiano.h"
#include "panes/MandalaDisplay.h"
#include "panes/PatternSettings.h"
#include "panes/TextDisplayPattern.h"
#include "panes/TextDisplayStats.h"
#include "panes/UserCommentsComponent.h"
#include "processor/MessageThreadGate.h"
#include "processor/WindowPresence.h"
#include "stepfx/StepEffects.h"
#include "xyloader/XYLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class BlockEngine;
class VelmoAudioProcessor;
struct CompiledPattern;
struct DeviceState;

// The plug-in window: the header bar, the piano above the XY Loader, the StepFX page with the Intervals page or the
// sequence panel laid over it, and the right column with the statistics strip over up to four stacked panes. Two
// splitters and the dividers between the panes resize the regions. It owns every page by value and binds the
// editing pages to the focused block's model inside the processor.
class VelmoAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::KeyListener
{
public:
    // The right column's panes, in their fixed order; the statistics strip's buttons use the same numbers.
    enum RightDisplayPane : int
    {
        dynamicDisplay = 0,
        textDisplay = 1,
        comments = 2,
        settings = 3
    };

    using MajorSplitterComponent = ::MajorSplitterComponent;
    using NaturalSizeSnapConstrainer = ::NaturalSizeSnapConstrainer;

    explicit VelmoAudioProcessorEditor (VelmoAudioProcessor& owner);
    ~VelmoAudioProcessorEditor() override;

    //==================================================================================================================
    // Layout.

    void resized() override;
    void paint (juce::Graphics& g) override;
    void layoutRightDisplayPanes (juce::Rectangle<int> area);
    // What the lower area keeps whole however tall the top band grows: one row of the current view, the shown panes.
    WindowLayout::LowerAreaContent lowerAreaContent() const;
    // The window's regions for its size and the two splitter values.
    WindowLayout::Regions computeWindowRegions() const;
    // The sequence panel in its scroller at `area` (empty hides both).
    void placeSequencePanel (juce::Rectangle<int> area);
    std::vector<RightDisplayPane> getVisibleRightDisplayPanes() const;
    // Shows or hides one pane; any other value only refreshes the toggles and lays out again.
    void toggleRightDisplayPane (RightDisplayPane pane);
    void updateRightDisplayHeaderToggles();

    // Dragging the dividers between the panes (these events reach the window only between its children).
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    //==================================================================================================================
    // The computer-keyboard piano of the standalone application.

    bool isStandaloneKeyboardEnabled() const;
    // The header's keyboard button: on only in the standalone application; off releases every held key.
    void setStandaloneKeyboardEnabled (bool on);
    int getStandaloneKeyboardNoteForChar (wchar_t key) const;
    void handleStandaloneKeyboardNoteOn (wchar_t key, int note);
    void handleStandaloneKeyboardNoteOff (wchar_t key);
    void releaseAllStandaloneKeyboardNotes();
    void changeStandaloneKeyboardOctave (int delta);
    void changeStandaloneKeyboardVelocity (int delta);
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;
    using juce::Component::keyStateChanged;

    //==================================================================================================================
    // The first fill of the view from the processor's state.

    void initialiseEditorViewFromProcessorState (const DeviceState& state);
    juce::String getUserCommentForBlock (int blockIndex) const;

    //==================================================================================================================
    // Pattern and preset files, the pattern clipboard and restored states (PluginEditorPatternActions.cpp and
    // PluginEditorPresetActions.cpp). Message thread; block indices out of range do nothing.

    // Reads a "Patch" tree into the block and shows it; false, with the block untouched, when the tree does not read.
    bool installPatternTreeIntoBlock (const juce::ValueTree& tree, const juce::File& file, int blockIndex);
    // Reloads every page from the focused block's model and compiles it.
    void applyRestoredState();
    void resetFocusedBlockToDefault();
    void copyBlockToClipboard (int blockIndex);
    void pasteClipboardToBlock (int blockIndex);
    // Asks first; resets only on "Reset".
    void resetBlockFromXYMenu (int blockIndex);
    void setBlockActiveFromXYMenu (int blockIndex, bool active);
    void savePatternToFile();
    void loadPatternFromFile();
    // False when the file did not load into the focused block, which then stays as it was.
    bool loadPatternFromFile (const juce::File& file);

    void savePresetToFile();
    void loadPresetFromFile();
    // A preset chosen in the header's browser or its chooser; false, with nothing changed but a box that says so,
    // when the file does not read.
    bool loadPresetFile (const juce::File& file);
    // Makes the state live in the processor and brings every page, the XY Loader and the header into line with it.
    // The header shows the file the state was read from; without one (a restore, an initialise), the stored name.
    void applyLoadedPreset (const DeviceState& state, const juce::File& presetFile = {});
    // The window shows the preset the processor holds now, made live from `state` (or captured from it). The pages
    // were bound to the placeholder before the blocks they edited were replaced.
    void showLivePreset (const DeviceState& state, const juce::File& presetFile);
    // The header's "Initialize Preset", after the user confirmed it.
    void initialisePreset();
    void menuSavePreset();
    void menuLoadPreset();
    void menuInitializePreset();
    // Writes the pages into the focused block's model (before the processor captures its state).
    void commitEditorStateToModel();
    // Safe on any thread, under the processor lock: marks a restore that the next frame shows.
    void markStateRestored();
    // On the message thread: rebuilds the window from the processor once, however many restores were marked.
    bool rebuildIfStateRestored();
    // Another preset replaced the one every save begun so far was for (a load, an initialise, a host's restore):
    // those saves write nothing, and their name box, file chooser or question whether to replace a file closes.
    void endSavesBegunForTheOldPreset();

    CopiedPattern copiedPattern;
    std::unique_ptr<juce::FileChooser> fileChooser;
    FileChooserLauncher launchFileChooser;
    // The window's one chooser is open for a save, not answered yet.
    bool fileChooserAsksForASave = false;
    UnwrittenSaves unwrittenSaves;
    int visibleStepFxBankSequenceLayer = 0;
    std::atomic<bool> stateRestorePending{false};
    int restoredStateRebuilds = 0;
    // Rebuilds the window from a restored state before any message of the message thread touches it.
    int messageBoundaryWork = 0;
    int restoreBoundaryWork = 0;
    // The preset's tempo follows the knob only when the user turned it since the preset was applied: the knob
    // holds 40..200 and is hidden in the plug-in, so its value alone would clip a preset's 30 or 250.
    int tempoKnobValueAtPresetApply = 120;
    bool tempoKnobTurnedSincePresetApply = false;

    // The focused block and the pages (PluginEditorFocus.cpp): binding, pushes to the engines, the bank layers.

    enum class MainEditView : int
    {
        stepFx = 0
    };

    void focusBlock (int blockIndex, bool force);
    // The one rule for the block list, run after every change of it (draw, delete, undo, type change, rename, paste,
    // preset load, initialise, host restore) before anything else reads the pages: a selection that waited for the
    // list is shown, and every page edits the focused block's live state, or the placeholder while no pattern is shown.
    void followBlockList();
    // The id of the block whose state the pages edit; kInvalidBlockId while they edit the placeholder.
    std::uint64_t pagesBlockId() const { return boundBlockId; }
    // The right-hand displays show the focused pattern's notes: none for a void block or while no pattern is shown.
    void presentFocusedPatternInDisplays();
    bool displaysShowPatternNotes() const;
    void applySettingsToEngine (int blockIndex);
    // Every block's engine callbacks are installed again; the index is not needed.
    void wireNonFocusedEngineCallbacks (int blockIndex);
    void commitFocusedUserComment();
    void setUserCommentForBlock (int blockIndex, const juce::String& text);
    bool isFocusedBlockVoidPattern() const;
    // The focused void block's settings; null without one.
    SequenceSettings* getFocusedVoidSequenceSettings();
    void rebuildSequenceForBlock (int blockIndex);
    void mergeAndPushToEngine (bool keepPosition);
    // A member given a new pattern or routing keeps to its madrigal's rules; the XY Loader shows what that made of
    // the madrigal. Nothing for a block that is no member.
    void keepMemberToItsMadrigal (int blockIndex);
    void pushClockReadMaskToEngine();
    static PatternBankSequenceState captureStepFxBankSequenceLayer (const SequenceSettings& settings);
    static void applyStepFxBankSequenceLayer (SequenceSettings& settings, const PatternBankSequenceState& layer);
    void captureVisibleStepFxBankSequenceLayer();
    void switchStepFxBankSequenceLayer (int fromBank, int toBank, bool toBankInitialisedFromA);
    void handlePrimeBankChanged (int oldPrimeBank, int newPrimeBank, bool newBankInitialisedFromA);
    void handleStepFxBankCopied (int source, int destination);
    void handleStepFxBanksSwapped (int first, int second);
    void handleStepFxBankReset (int bank);
    void handleStepFxBankActiveChanged (int bank, bool active);
    void syncXYLoaderStateToProcessor();
    void setMainEditView (MainEditView view);
    // The compile options the pages ask for: the StepFX row count and the piano's note path length.
    PatternCompileOptions compileOptionsFromPages() const;

    // Whether the focused block holds the hidden trigger pattern (never without a focused pattern), and the header's
    // quote icon unlocked or locked by it (PluginEditorHiddenPattern.cpp). Run after every focus change, every push
    // to the engine and every pattern or preset the window installs.
    bool focusedPatternMatchesHiddenTrigger() const;
    void updateHiddenEasterEggState();

    //==================================================================================================================
    // What plays, live (PluginEditorPlayback.cpp): the window's frames poll the engines' mailboxes and act on the
    // processor's reports, which its callbacks only record (they arrive under the processor lock). Frames run at the
    // display's rate while an engine plays, a hover is being timed or a report waits, and not at all otherwise:
    // whatever has news wakes them.

    // One frame of live work; returns whether another frame is needed.
    bool runFrame();
    // Message thread: frames run again from the next one.
    void wakeFrames();
    void pollPlaybackStepForUi();
    // bank -1: the focused block's cue bank.
    void refreshFocusedPatternPlaybackIndicators (int bank);
    void runRecordedProcessorReports();
    // A block left the list at this position: nothing it played stays lit on the piano.
    void forgetPlaybackOfBlockAt (int blockIndex);

    //==================================================================================================================
    // Piano overlays and the auxiliary displays (PluginEditorOverlays.cpp).

    bool blockReceivesDirectP2PFrom (int receiver, int source) const;
    bool blockIsDirectP2PSource (int blockIndex) const;
    bool blockBankAcceptsMidiIn (int blockIndex, int bank, int channel) const;
    bool isBlockMidiOutNoneForDisplay (int blockIndex) const;
    std::vector<int> currentPianoPlaybackNotesForBlock (int blockIndex) const;
    KbDisplayPiano::OtherPatternOverlay buildPianoOverlayForBlock (int blockIndex) const;
    void beginFocusedP2PSourceDisplayStep (int blockIndex);
    void refreshPianoOtherPatternOverlays();
    void refreshVoidPianoSoundingNotes();
    void refreshFocusedPolyphonicPianoDisplayState();
    void rememberFocusedPolyphonicAuxiliaryDisplayNote (int note);
    std::vector<int> buildAuxiliaryDisplaySequenceForAnchor (int anchor) const;
    void refreshFocusedAuxiliaryPatternDisplays();
    void updateFocusedDisplayFromCompiledPattern (int blockIndex, const CompiledPattern& compiled);

    //==================================================================================================================
    // Hover help: the tooltip bubbles and the manual readout in the text pane.

    // Once per frame: the manual section of the control the pointer rests on.
    void updateManualTooltipDisplay();
    // Forgets the hover and clears the readout.
    void clearManualTooltipDisplay();
    // The settings pane's two switches.
    void setManualOn (bool on);
    void setTooltipsOn (bool on);

    //==================================================================================================================
    // Members, in the order they are built.

    bool noPatternSelected = false;
    bool updatingFromModel = false;

    WindowLayout::PaneFlags rightPaneVisible{true, true, false, false};
    WindowLayout::PaneHeights rightPaneHeights{170, 82, 82, 82};
    WindowLayout::PaneHeights rightPaneHeightsAtDragStart{170, 82, 82, 82};
    std::array<juce::Rectangle<int>, 3> paneDividerBounds;
    int draggedPaneDivider = -1;
    juce::Point<int> paneDragStart;

    VelmoAudioProcessor& velmoProcessor;
    // The window is built and taken down when a host asks, outside the run loop's messages: as one message, which a
    // host saving or restoring on another thread waits for. Held from before the first part that touches the model to
    // after the last.
    std::optional<MessageThreadGate::ScopedMessage> buildingOrTakingDown{std::in_place};
    // First of the parts that touch the model, last to go.
    WindowPresence windowPresence;
    const bool standalone;

    // The computer keyboard's notes reach the processor through this sink.
    std::unique_ptr<KeyboardNoteSink> keyboardNoteSink;
    StandaloneKeyboardInput standaloneKeyboard;

    NaturalSizeSnapConstrainer snapConstrainer;

    // The top band's height and the right column's width as the musician chose them with the splitters; each layout
    // shows them clamped to what its view and the window's size allow.
    int topBandHeight = WindowLayout::kDefaultTopBandHeight;
    int rightColumnWidth = WindowLayout::kDefaultRightColumnWidth;
    int topBandHeightAtDragStart = WindowLayout::kDefaultTopBandHeight;
    int rightColumnWidthAtDragStart = WindowLayout::kDefaultRightColumnWidth;
    MajorSplitterComponent horizontalSplitter{MajorSplitterComponent::Axis::horizontal};
    MajorSplitterComponent verticalSplitter{MajorSplitterComponent::Axis::vertical};

    juce::Rectangle<int> topBandBounds;
    juce::Rectangle<int> rightColumnBounds;
    juce::Rectangle<int> leftAreaBounds;

    // The model the editing pages are bound to while the processor has no focused block.
    PatternState placeholderPattern;
    // Set wherever the pages are bound, through setBoundBlockId; read through pagesBlockId().
    std::uint64_t boundBlockId = 0;
    // The pages are bound to this block now (kInvalidBlockId: the placeholder); the piano drops the playing marks of
    // the block they leave.
    void setBoundBlockId (std::uint64_t blockId);

    IntervalInputComponent intervalInput;
    StepEffects stepEffects;
    SequenceControls sequenceControls;
    UserCommentsComponent userComments;
    PresetHeader presetHeader;
    TextDisplayPattern textDisplayPattern;
    TextDisplayStats textDisplayStats;
    KbDisplayIdentity kbDisplayIdentity;
    KbDisplayPiano kbDisplayPiano;
    XYLoader xyLoader;
    PatternSettings patternSettings;
    KbDisplayDynamic kbDisplayDynamic;
    MandalaDisplay mandalaDisplay;
    juce::Viewport dynamicDisplayViewport{juce::String()};
    std::unique_ptr<HoverFadingScrollBars> dynamicDisplayScrollBars;
    // The sequence panel scrolls when its place on the StepFX page is shorter than its controls need.
    juce::Viewport sequenceScroller{juce::String()};
    std::unique_ptr<HoverFadingScrollBars> sequenceScrollBars;

    // Exists exactly while tooltipsOn is set.
    std::unique_ptr<TooltipManager> tooltipManager;
    bool manualOn = true;
    bool tooltipsOn = true;
    int tooltipDelayMs = 3000;
    ManualHover manualHover;
    // Wakes the frames while the pointer moves over the window, so a hover is timed only then.
    PointerActivityListener pointerActivity;

    // The handlers in the panels' slots and the processor's editor callbacks.
    EditorWiring wiring{*this};

    // Focus and playback state.
    MainEditView mainEditView = MainEditView::stepFx;
    PlaybackPoll playbackPoll;
    PianoOverlayState pianoOverlays;
    // The processor's reports since the last tick (message thread only), and the block whose flash the audio thread
    // may have asked for (-1 none).
    ProcessorReports recordedReports;
    std::atomic<int> pendingFlashBlock{-1};
    FramePacer framePacer;

private:
    friend class EditorWiring;

    // The focused block's state, or the placeholder when the processor has no focused block.
    PatternState& modelForPages();
    bool hasFocusedBlock() const;
    void installSplitterHandlers();
    void reconcileFirstBlockId();
    void applyFocusedBlockSequenceLayer();
    void loadPagesFromFocusedBlock();
    void paintPanel (juce::Graphics& g, juce::Rectangle<int> area) const;
    void createHoverHelp();
    void applyHelpSwitchesFromSettings();
    void installProcessorReportCallbacks();
    void installStepFxBankCallbacks();
    // The focused block's engine block, or null.
    BlockEngine* focusedBlock() const;
    BlockEngine* blockAt (int blockIndex) const;
    // The pages written back into the focused block (Intervals pattern, StepFX, sequence panel).
    void commitPagesIntoBlock (BlockEngine& block);
    // Whether the pages edit this block's model now (a host restore may have replaced it under them).
    bool pagesAreBoundTo (const BlockEngine& block) const;
    // Points the pages at the placeholder, which no change of the block list can take away.
    void bindPagesToPlaceholder();
    // Only the pointers of the pages, with the StepFX page left unbound: safe under the processor lock.
    void detachPagesFromBlocks();
    // The arrangement handed to the processor, without the pages following it (the closing window has none to follow).
    void handXYLoaderStateToProcessor();
    // Stores the main settings into the cue bank's layer (seeding the layers first when needed).
    void storeCueLayer (BlockEngine& block);
    void refreshSequencePanelFromLayer();
    void reloadPagesAndPush();

    // File actions (PluginEditorPatternActions.cpp, PluginEditorPresetActions.cpp).
    void wireFileActions();
    void bindPagesToBlock (int blockIndex);
    void focusBlockForFileAction (int blockIndex);
    void compileBlock (int blockIndex, bool keepPosition);
    void writeFocusedIntervalPageIntoModel();
    void attachPatternFile (int blockIndex, const juce::File& file);
    // Every chooser of the window opens here, through launchFileChooser.
    void openFileChooser (const FileChooserRequest& request, std::function<void (const juce::File&)> done);
    void writeChosenPatternFile (UnwrittenSaves::Save save, const juce::ValueTree& tree, const juce::File& chosen,
                                 std::uint64_t blockId);
    void writePatternFile (const juce::ValueTree& tree, const juce::File& target, std::uint64_t blockId);
    void writeChosenPresetFile (UnwrittenSaves::Save save, const juce::File& chosen);
    void writePresetFile (const juce::File& target);
    // The file in the Presets folder that a preset name proposes.
    static juce::File presetFileProposedFor (const juce::String& name);
    // The name box of "Save Preset", holding the text.
    void askForPresetName (UnwrittenSaves::Save save, const juce::String& text);
    // The chooser of "Save Preset", proposing the file.
    void chooseFileForPresetSave (UnwrittenSaves::Save save, const juce::File& proposed);
    // The chooser of "Save Pattern" for the block's pattern as the tree holds it, proposing the file.
    void choosePatternFileToSave (UnwrittenSaves::Save save, const juce::ValueTree& tree, std::uint64_t blockId,
                                  const juce::File& proposed);
    // Says why a typed name makes no file name ("Preset" or "Pattern"); once read, `askAgain` asks for the name again
    // while the save stands.
    void refuseNameOfSave (UnwrittenSaves::Save save, const juce::String& kind, std::function<void()> askAgain);
    void showNoPatternState();
    void noteTempoKnobApplied (double tempo);
    void takeTurnedTempoKnobIntoPreset();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoAudioProcessorEditor)
};
