#pragma once

#include "controls/CircleKnob.h"
#include "controls/PickReportingComboBox.h"
#include "matrix/GlobalMatrixLanes.h"
#include "model/DeviceState.h"
#include "model/MadrigalState.h"
#include "model/MidiPoolState.h"
#include "model/ModMatrixRow.h"
#include "xyloader/MadrigalSeat.h"
#include "xyloader/XYArrangement.h"
#include "xyloader/XYHoverTextButton.h"
#include "xyloader/XYPatternIoRoute.h"
#include "xyloader/XYPoolEdits.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// One pattern port of the matrix editors; built by the processor's port list.
struct MatrixPort;

// The preset's pattern blocks laid over the 88 keys A0..C8 as rounded bars in up to four lanes, with the zone strip
// above and the toolbar below. It keeps working copies of the blocks, pools, Global Matrix rows and zone behaviours,
// and shows the madrigals as they play; every change leaves through its slots, and everything it needs of the engine
// comes through its providers (it never calls the processor). The rules live in XYArrangement and the geometry in
// XYKeyboardGeometry; the members below call them. Message thread only.
class XYLoader : public juce::Component, public juce::TooltipClient
{
public:
    static constexpr int kGlobalMatrixRowCount = DeviceState::kGlobalMatrixRowCount;

    using PatternBlock = XYPatternBlock;
    using MultiPatternRegion = XYMultiPatternRegion;
    using HoverTextButton = XYHoverTextButton;

    enum class ToolMode
    {
        Select = 0,
        Draw = 1
    };

    // One block's routing summary, built by the window for the routing views.
    using PatternIoRoute = XYPatternIoRoute;

    // One row of the MIDI I/O view: a pattern's or a madrigal's name and its MIDI In and Out boxes; a row showing
    // neither (both indices -1) is hidden.
    struct IoRowControls
    {
        std::unique_ptr<juce::Label> rowLabel;
        std::unique_ptr<juce::ComboBox> midiInBox;
        std::unique_ptr<juce::ComboBox> midiOutBox;
        int blockIndex = -1;
        int madrigalIndex = -1;
    };

    // A bar's own MIDI In and Out boxes (entry i belongs to block i). A pair is made and filled when it is next
    // shown, so the hidden pairs of a long list cost nothing at a sync.
    struct PatternBubbleIoControls
    {
        std::unique_ptr<PickReportingComboBox> midiInBox;
        std::unique_ptr<PickReportingComboBox> midiOutBox;
        int blockIndex = -1;
        std::uint64_t blockId = 0;
        bool needsFill = true;
    };

    // One card of the Pools view: the sources button (its text names the pool and counts its sources), the input
    // rule, the toggle knob (shown for a Toggle pool only), the output behaviour, the evaluation and the MIDI out.
    struct MidiPoolLaneControls
    {
        std::unique_ptr<juce::TextButton> sourcesButton;
        std::unique_ptr<juce::ComboBox> inputRuleBox;
        std::unique_ptr<CircleKnob> toggleKnob;
        std::unique_ptr<juce::ComboBox> outputBehaviourBox;
        std::unique_ptr<juce::ComboBox> evaluationBox;
        std::unique_ptr<juce::ComboBox> midiOutBox;
    };

    static constexpr int kIoRowsPerPage = 8;
    static constexpr int kModMatrixSectionCount = 1;

    // One StepFX step of a block that plays alternates.
    struct AlternateStepTargetInfo
    {
        int step = 1;
        int laneCount = 2;
    };

    // One undo record: a deleted block (kind 0) or a block drawn (kind 1), with the list index it had, and a deleted
    // madrigal member's seat in its madrigal.
    struct DeletedBlock
    {
        PatternBlock block;
        int index = 0;
        int kind = 0;
        std::optional<MadrigalSeat> seat;
    };

    // What the rename dialog asks; its answer comes back as (1 OK or 0 Cancel, the text).
    struct RenameRequest
    {
        juce::String title;
        juce::String message;
        juce::String fieldLabel;
        juce::String text;
    };

    using MenuPresenter = std::function<void (const juce::PopupMenu& menu, juce::Rectangle<int> screenArea,
                                              std::function<void (int result)> onResult)>;
    using RenamePresenter = std::function<void (const RenameRequest& request,
                                                std::function<void (int result, juce::String text)> onResult)>;

    XYLoader();
    ~XYLoader() override;

    // The twenty slots, in this order.
    std::function<void (const juce::String& name, const juce::String& rangeText, const juce::File& patternFile)>
        onSelectedPatternChanged;
    std::function<void (int index, std::uint64_t id, int lowNote, int highNote)> onBlockAdded;
    std::function<void (int index)> onBlockDeleted;
    std::function<void (int index, int lowNote, int highNote)> onBlockRangeChanged;
    std::function<void()> onStateChanged;
    std::function<void()> onZoneBehavioursChanged;
    std::function<void (int index)> onCopyBlock;
    std::function<void (int index)> onPasteBlock;
    std::function<void (int index)> onResetBlock;
    std::function<void (int index, bool active)> onBlockActiveChanged;
    std::function<void (int index, PatternType type)> onBlockTypeChanged;
    std::function<void()> onGlobalMatrixChanged;
    std::function<std::vector<MatrixPort>()> getMatrixPorts;
    std::function<std::vector<AlternateStepTargetInfo> (std::uint64_t blockId)> getAlternateStepTargets;
    std::function<std::vector<PatternIoRoute>()> getPatternIoRoutes;
    std::function<void (int blockIndex, int midiInCode, int sourceBlockIndex)> onSetPatternMidiIn;
    std::function<void (int blockIndex, int midiOutCode)> onSetPatternMidiOut;
    std::function<std::array<MidiPoolState, MidiPoolState::kPoolCount>()> getMidiPoolStates;
    std::function<void (int poolIndex, const MidiPoolState& state)> onSetMidiPoolState;
    std::function<void (const std::vector<MadrigalState>& madrigals)> onMadrigalsChanged;

    // Whether the window's computer-keyboard piano plays the key as a note now: such a key is left to the window
    // rather than taken as a single-key shortcut here (Q for the Select tool).
    std::function<bool (const juce::KeyPress& key)> playsComputerKeyboardNote;

    // Whether a pattern may take the name: a pattern's name becomes its file's name when it is saved. A name refused
    // here is refused in the rename box with the reason, and the box comes back holding it. Unset: every name.
    std::function<bool (const juce::String& name)> takesPatternName;

    // The tool of the block grid, and which view replaces the grid (at most one flag is set).
    ToolMode toolMode = ToolMode::Select;
    bool ioViewShown = false;
    bool poolViewShown = false;
    bool modMatrixViewShown = false;
    bool madrigalViewShown = false;

    // Working copies, read and written by the window.
    bool warnBeforeDeletingMadrigal = true;
    std::vector<PatternBlock> blocks;
    // The madrigals as they play: a gesture edits them and hands them over (`onMadrigalsChanged`) before it ends,
    // and the window shows back what the engine made of them (`showMadrigals`).
    std::vector<MadrigalState> madrigals;
    int selectedMadrigalIndex = -1;
    std::vector<MultiPatternRegion> multiPatternRegions;
    bool syncingControls = false; // set while the views fill their widgets, so no handler reports a refill
    std::array<MidiPoolState, MidiPoolState::kPoolCount> midiPoolStatesCache = makeDefaultMidiPoolStates();
    std::array<ModMatrixRow, kGlobalMatrixRowCount> globalMatrixRows = makeDefaultModMatrixRows();
    std::map<std::string, int> multiPatternBehaviours;
    int selectedBlockIndex = -1;

    // The routing views: the routes of the last sync by block index, those of blocks outside the madrigals (the
    // rows and the pattern items come from these), the MIDI I/O page and widgets, and the bars' boxes.
    std::vector<PatternIoRoute> patternIoRoutes;
    std::vector<PatternIoRoute> gridPatternIoRoutes;
    int ioPageIndex = 0;
    // The first of each column's four lines on screen: a view too low for four rows a column shows a page a screen
    // of two lines, or of one, at a time.
    int ioFirstLine = 0;
    std::unique_ptr<juce::TextButton> ioPrevPageButton;
    std::unique_ptr<juce::TextButton> ioNextPageButton;
    std::unique_ptr<juce::Label> ioPageLabel;
    std::array<IoRowControls, kIoRowsPerPage> ioRows;
    std::vector<PatternBubbleIoControls> patternBubbleIo;
    std::array<MidiPoolLaneControls, MidiPoolState::kPoolCount> poolLanes; // pool 1 first, made by the first sync
    // The Pools view's screen (its first line) and page controls, shown while the cards do not all fit at once.
    int poolFirstLine = 0;
    std::unique_ptr<juce::TextButton> poolPrevPageButton;
    std::unique_ptr<juce::TextButton> poolNextPageButton;
    std::unique_ptr<juce::Label> poolPageLabel;
    int modMatrixSection = 0;

    // The time the flash fades by; tests step it.
    std::function<juce::Time()> clock = [] { return juce::Time::getCurrentTime(); };

    // How menus and the rename dialog are shown (asynchronous pop-up menus and an alert window unless replaced; tests
    // read them and answer), and where the key handling learns whether Ctrl is held right now.
    MenuPresenter menuPresenter;
    RenamePresenter renamePresenter;
    std::function<juce::ModifierKeys()> currentModifiers = []
    { return juce::ModifierKeys::getCurrentModifiersRealtime(); };

    // The gesture in progress: 0 none, 1 drawing, 2 moving, 3 resizing the low edge, 4 resizing the high edge.
    int dragMode = 0;
    juce::Point<int> mouseDownPosition;
    PatternBlock dragOrigin;
    int dragBlockIndex = -1;
    int createAnchorNote = 60;
    bool drawHeldByModifier = false;

    // Drawn and deleted blocks, newest last; there is no redo.
    std::vector<DeletedBlock> undoStack;
    // The ids of the deleted blocks an undo can still bring back; no other block that left the list returns.
    std::set<std::uint64_t> blockIdsUndoCanRestore() const;

    // Names.
    static juce::String noteNameForMidi (int note);
    static std::array<ModMatrixRow, kGlobalMatrixRowCount> makeDefaultModMatrixRows();
    juce::String getPatternNameForIndex (int index) const;
    juce::String getSelectedPatternName() const;
    juce::String getRangeTextForBlock (const PatternBlock& block) const;
    juce::String getSelectedRangeText() const;

    // The selected block's name, range text and file, to `onSelectedPatternChanged`.
    void sendSelectedPatternInfo();
    void setSelectedBlockPatternFile (const juce::File& file, bool notify);
    void setSelectedBlockPatternName (const juce::String& name, bool notify);
    void clearSelectedBlockPatternFileWithoutNotify();
    void rebuildFromPreset (const DeviceState& preset);

    // Membership of the madrigals.
    int getMadrigalIndexForBlockId (std::uint64_t blockId) const;
    bool blockIsInMadrigal (int blockIndex) const;
    int getBlockIndexForId (std::uint64_t blockId) const;

    // Lanes and the note lookup.
    bool canAssignLanes (std::vector<PatternBlock>& candidate) const;
    void assignLanes();
    static bool rangesOverlap (const PatternBlock& a, const PatternBlock& b);
    int getLaneCount() const;
    static int getContentHeight() { return 110; }
    std::vector<int> getBlockIndicesForNoteByLane (int note) const;
    int getBehaviourIdForNote (int note) const;

    // Geometry over the current bounds.
    juce::Rectangle<float> keyBoundsForNote (int note) const;
    juce::Rectangle<float> xForNoteLeft (int note) const;
    juce::Rectangle<float> xForNoteRight (int note) const;
    int noteAtX (int x) const;
    juce::Rectangle<float> blockToRect (const PatternBlock& block) const;
    juce::Rectangle<int> getPatternTypeButtonBounds (const PatternBlock& block) const;
    // Over a bar in the lanes: its whole label, which a narrow bar may cut.
    juce::String getTooltip() override;
    // What the bar's name ("[Off] " and the pattern's name) needs of its label; the bar's boxes give way to it.
    int barNameWidth (const PatternBlock& block) const;
    bool getPatternBubbleIoBounds (const PatternBlock& block, juce::Rectangle<int>& midiIn,
                                   juce::Rectangle<int>& midiOut) const;
    juce::Rectangle<int> getZoneTabBounds (int zoneIndex) const;
    juce::Rectangle<int> getToolbarBounds() const;
    juce::Rectangle<int> getGridBounds() const;
    juce::Rectangle<int> getHeaderStripBounds() const;
    juce::Rectangle<int> getLaneAreaBounds() const;
    juce::Rectangle<int> getSelectButtonBounds() const;
    juce::Rectangle<int> getDrawButtonBounds() const;
    juce::Rectangle<int> getMultiPatternButtonBounds() const;
    juce::Rectangle<int> getIoButtonBounds() const;
    juce::Rectangle<int> getMidiPoolButtonBounds() const;
    juce::Rectangle<int> getMadrigalMinusButtonBounds() const;
    juce::Rectangle<int> getMadrigalTabBounds (int tab) const;
    juce::Rectangle<int> getMadrigalPlusButtonBounds() const;
    juce::Rectangle<int> getModMatrixButtonBounds() const { return {}; }

    // Choosing a tool also closes any view and returns to the block grid.
    void setToolMode (ToolMode mode);
    void selectBlock (int index);
    void setBlockActive (int index, bool active);
    void setBlockType (int index, PatternType type);

    // Editing by hand: hit tests, reordering, deleting and undo.
    int hitTestBlock (juce::Point<int> point) const;
    int hitTestDragMode (const PatternBlock& block, juce::Point<int> point) const;
    void reorderSelectedBlockFromDragY (int y);
    void deleteBlock (int index, bool recordUndo);
    void deleteSelectedBlock();
    void undoLastBlockAction();
    void undoDelete();
    // After an undo seated a member in madrigal `madrigalIndex` again: the links between it and its fellow members
    // that its deletion switched off, and the madrigal published.
    void giveFellowLinksBack (int madrigalIndex, std::uint64_t blockId, const MadrigalSeat& seat);

    // The menus and the rename dialog; each answer acts on the block that had the id when it opened.
    void showPatternTypeMenu (int index, juce::Rectangle<int> screenArea);
    void showBlockContextMenu (int index, juce::Point<int> screenPosition, bool allowDelete);
    // Asks for a new name, holding `text` (the block's name when empty).
    void showRenameDialog (int index, const juce::String& text = {});

    // The toolbar's views and madrigals.
    void toggleMidiPoolView();
    void toggleIoView();
    void toggleGlobalMatrixView();
    void showModMatrixSection (int section);
    void removeSelectedMadrigal();
    void showMadrigalView (int madrigalIndex);
    void addMadrigal();

    // The Madrigal view: the shown madrigal's four pattern slots and its shared routing widgets (made by the first
    // sync, kept while the XY Loader lives). Warnings and refusals go through the alert presenter (an asynchronous
    // alert window with the warning icon unless replaced; tests read the request and answer 1 for the first button,
    // 0 for the second).
    struct MadrigalControls
    {
        std::unique_ptr<juce::Label> label;
        std::unique_ptr<juce::ComboBox> inputBox;
        std::unique_ptr<juce::ComboBox> modeBox;
        std::unique_ptr<CircleKnob> toggleKnob;
        std::unique_ptr<juce::ComboBox> outputBox;
    };
    struct AlertRequest
    {
        juce::String title;
        juce::String message;
        juce::StringArray buttons; // one button: a refusal; two: the action and "Cancel"
    };
    using AlertPresenter = std::function<void (const AlertRequest& request, std::function<void (int result)> onResult)>;
    MadrigalControls madrigalControls;
    AlertPresenter alertPresenter;
    void addPatternToMadrigal (int madrigalIndex);
    // A new "Init" pattern over the whole keyboard, selected, with a fresh id.
    static PatternBlock makeInitBlock (bool active);
    void deleteMadrigalAtIndex (int madrigalIndex);
    juce::Rectangle<int> getMadrigalPatternSlotBounds (int slot) const;
    int getMadrigalSlotAt (juce::Point<int> point) const;

    // A short white flash over a block that received a note: it fades from 0.62 to nothing in 0.18 s.
    void flashBlock (int index);
    int getFlashBlockIndex() const { return flashBlockIndex; }
    bool isFlashTimerRunning() const;
    static float flashAlphaAfter (double seconds);
    // The flash timer's tick (every 16 ms while a block flashes): ends the flash once its time is up.
    void advanceFlash();

    // Zones: one tab per zone in the strip above the lanes, in zone order, each opening the zone's behaviour menu;
    // the zone whose menu is open (-1 none).
    std::vector<std::unique_ptr<HoverTextButton>> multiPatternTabs;
    int openZoneMenuIndex = -1;
    static juce::String makeCombinationKey (const std::vector<std::uint64_t>& blockIds);
    static bool sameBlockSet (const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b);
    static juce::String behaviourNameForId (int behaviourId);
    void showZoneBehaviourMenu (int zoneIndex);
    void extrapolateZoneToMadrigal (int zoneIndex);

    // Zones and the views' refills.
    void rebuildMultiPatternRegions();
    void syncMultiPatternControls();
    void refreshIoRoutingControls();
    // Refetches the routes and pools and refills the MIDI I/O rows and the bars' boxes; fires no callback.
    void syncIoControls();
    void layoutIoControls();
    void layoutPatternBubbleIoControls();
    int getIoPageCount() const;
    // Where the MIDI I/O rows go: the lane area under the header strip, or, where that strip is too low for the page
    // controls, the grid under the strip they take; and how many lines of a page it shows at once (none where not
    // even one line is legible).
    juce::Rectangle<int> getIoRowsArea() const;
    int getIoLinesPerScreen() const;
    // The pool cards lie on the rows' grid: all eight in the lane area while it holds four legible lines of them;
    // lower, the Pools view's page controls take their strip and the cards show a screen at a time, as the rows do.
    bool poolsFitOneScreen() const;
    juce::Rectangle<int> getPoolCardsArea() const;
    int getPoolLinesPerScreen() const;
    // Refills the eight pool cards from the pools (refetched when the provider is set); fires no callback.
    void syncMidiPoolControls();
    void layoutMidiPoolControls();
    // The sources menu of pool 0..7, under its sources button; its answer edits the pool and hands it on.
    void showMidiPoolSourceMenu (int pool);
    bool setMadrigalMemberMidiInRoute (int blockIndex, bool receivesMadrigalInput, int sourceBlockIndex);
    bool setMadrigalMemberMidiOutRoute (int blockIndex, bool usesMadrigalOutput);
    // The madrigals as they play, shown in place of the list: what the engine made of a list handed over, or of a
    // member given a new pattern. Fires no callback.
    void showMadrigals (const std::vector<MadrigalState>& playing);

    // Madrigal routing and zone extrapolation: a refusal is told through the alert presenter, with one "OK".
    void showRefusal (const juce::String& title, const juce::String& text);

private:
    void fillMadrigalIoBoxes (juce::ComboBox& midiIn, juce::ComboBox& midiOut, const MadrigalState& madrigal) const;
    bool poolIsFedByMadrigal (int pool, const MadrigalState& madrigal) const;
    void handleMadrigalRowMidiInChanged (int madrigalIndex, int itemId);
    void handleMadrigalRowMidiOutChanged (int madrigalIndex, int itemId);
    void fillMadrigalMemberIo (PatternBubbleIoControls& pair, int madrigalIndex);
    bool getMemberSlotIoBounds (std::uint64_t blockId, juce::Rectangle<int>& midiIn,
                                juce::Rectangle<int>& midiOut) const;
    void handleMemberMidiInChanged (const PatternBubbleIoControls& pair);
    void handleMemberMidiOutChanged (const PatternBubbleIoControls& pair);

public:
    // The Global Matrix view inside the XY Loader: the lanes are a component of their own over the grid, editing
    // globalMatrixRows (src/xyloader/XYLoaderGlobalMatrix.cpp wires them).
    GlobalMatrixLanes& getGlobalMatrixLanes() { return globalMatrixLanes; }
    // Refills the lanes from the rows (their pattern references and the pools brought up to date first).
    void syncModMatrixControls();
    std::vector<ModMatrixRow> getModMatrixRowsForBlock (int blockIndex) const;
    std::vector<ModMatrixRow> getModMatrixRowsForNote (int note) const;
    bool handleIncomingMidiCCLearn (int controllerNumber);
    void refreshDynamicPatternRouteIdsForCurrentBlocks();
    void notifyModMatrixChanged();
    int getModMatrixSectionForBlock (int) const { return 0; }
    void layoutModMatrixControls();
    void setModMatrixControlsVisible (bool visible);
    // The lane menu of the lane's row, under its menu button; the answer acts on that row.
    void showModMatrixLaneMenu (int lane);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    class FlashTimer : public juce::Timer
    {
    public:
        explicit FlashTimer (XYLoader& loader) : owner (loader) {}
        ~FlashTimer() override { stopTimer(); }
        void timerCallback() override { owner.advanceFlash(); }

    private:
        XYLoader& owner;
    };

    bool isValidBlockIndex (int index) const { return index >= 0 && index < (int) blocks.size(); }
    XYArrangement::MadrigalMemberTest madrigalMemberTest() const;
    void notifyMadrigalsChanged();
    // The lanes, zones and views that show the madrigals, filled again.
    void refreshMadrigalViews();
    void stopFlash();

    bool handleToolbarPress (juce::Point<int> point);
    void drawNewBlock (juce::Point<int> point);
    void presentMenu (const juce::PopupMenu& menu, juce::Rectangle<int> screenArea, std::function<void (int)> onResult);

    // Painting of the block grid and the toolbar.
    void drawGrid (juce::Graphics& g, juce::Rectangle<int> area);
    void drawBlocks (juce::Graphics& g, juce::Rectangle<int> gridArea);
    void drawFlash (juce::Graphics& g, juce::Rectangle<int> gridArea);
    void drawZoneStrip (juce::Graphics& g);
    void drawToolbar (juce::Graphics& g, juce::Rectangle<int> toolbar);

    // The views' own painting, widgets and layout, and the zone tabs and bar combos: each view fills its hooks.
    void drawIoView (juce::Graphics& g, bool asPools);
    void drawModMatrixView (juce::Graphics& g);
    void drawMadrigalView (juce::Graphics& g);
    void layoutMultiPatternControls();
    void setIoControlsVisible (bool visible);
    // The "<", ">" and label of a paged view of the routing grid (MIDI I/O, Pools), and their place in its strip.
    void createPageControls (std::unique_ptr<juce::TextButton>& previous, std::unique_ptr<juce::TextButton>& next,
                             std::unique_ptr<juce::Label>& label, std::function<void (int direction)> onStep);
    juce::Rectangle<int> getRoutingPageStrip() const;
    void placePageControls (juce::Component& previous, juce::Component& next, juce::Component& label) const;
    void stepIoScreen (int direction);
    void stepPoolScreen (int direction);
    void refreshPoolPager();
    // The page controls' label and buttons for the page and screen shown, the screen first fitted to the height.
    void refreshIoPager();
    // How many lines of its page the last MIDI I/O page fills.
    int ioLinesOnLastPage() const;
    void createIoRow (int row);
    void fillPatternIoBoxes (juce::ComboBox& midiIn, juce::ComboBox& midiOut, const PatternIoRoute& route) const;
    void handleIoRowMidiInChanged (int row);
    void handleIoRowMidiOutChanged (int row);
    void syncPatternBubbleIoControls();
    void matchPatternBubbleIoToBlocks();
    void fillPatternBubbleIo (PatternBubbleIoControls& pair);
    void handleBubbleMidiInChanged (int pairIndex);
    void handleBubbleMidiOutChanged (int pairIndex);
    const PatternIoRoute* findPatternIoRoute (std::uint64_t blockId) const;
    void createPoolLane (int pool);
    void handlePoolControlChanged (int pool, XYPoolEdits::PoolControl control);
    void applyPoolSourceMenuChoice (int pool, int result, const std::vector<PatternIoRoute>& listedAtOpen);
    void setMidiPoolControlsVisible (bool visible);
    void syncMadrigalControls();
    void layoutMadrigalControls();
    void setMadrigalControlsVisible (bool visible);
    void createMadrigalControls();
    void handleMadrigalControlChanged (int control);
    bool applyMadrigalInputChoice (MadrigalState& madrigal, int itemId);
    void handleMadrigalSlotPress (const juce::MouseEvent& e);
    void presentAlert (const AlertRequest& request, std::function<void (int)> onResult);
    void wireGlobalMatrixLanes();
    GlobalMatrixLaneRules::Context globalMatrixContext (const std::vector<MatrixPort>& ports) const;

    bool publishingMadrigals = false; // set while `onMadrigalsChanged` runs
    int flashBlockIndex = -1;
    juce::Time flashStartTime;
    int zoneMenuSerial = 0; // the latest zone menu; an older menu's close leaves the open index alone

    static_assert (kGlobalMatrixRowCount == GlobalMatrixLaneRules::Rows().size());
    GlobalMatrixLanes globalMatrixLanes{globalMatrixRows};

    // Declared last, so it is destroyed (and stopped) first.
    FlashTimer flashTimer{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XYLoader)
};
