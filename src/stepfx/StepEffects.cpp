/*
 * Runs the step editing page between its knobs and the pattern model. A turned step knob changes a
 * cell of the grid, the row codec writes the changed row into the cue bank's entries, and a
 * callback reports the edit. Loading runs the other way, from entries to grid to knobs, under a
 * flag that stops the knobs from writing back. After the model is swapped, row writes wait until
 * reloadFromModel has filled the grid. The number of rows follows the input pattern with its cut
 * and fold, which a poll of limited length keeps current.
 */
#include "stepfx/StepEffects.h"

#include "controls/LitColours.h"
#include "matrix/PatternMatrixLayout.h"

#include "stepfx/CcLaneRules.h"
#include "stepfx/PatternFollowRows.h"
#include "stepfx/RatchetDelay.h"
#include "stepfx/StackGateRules.h"
#include "stepfx/StepFxAlternates.h"
#include "stepfx/StepFxLabels.h"
#include "stepfx/StepFxLookAndFeels.h"
#include "stepfx/StickyCarry.h"
#include "stepfx/TitleBarLayout.h"

#include <algorithm>

using namespace stepfx;

namespace
{
// The names of steps that follow the pattern: a light slate, apart from the white of names set by hand, that still
// reads on the playing row's highlight.
const juce::Colour kFollowedStepName (0xff9ab2bf);

// Indexed by column id in buildKnob, so the order here must match the order of the step columns.
const char* const kColumnTooltips[kStepColumnCount] = {"Step Direction", "Velocity",        "Rest",       "Gate",
                                                       "Duration",       "Step Stack Bank", "Stack Gate", "Ratchet #",
                                                       "Ratchet Type",   "Alternative"};

// Columns whose knob also carries a percentage, including the CC lanes, which begin at
// firstLaneColumn. A change of it arrives in onKnobPercent.
bool percentColumn (int column)
{
    return column == velocityColumn || column == restColumn || column == gateColumn || column == ratchetCountColumn ||
           column == stackBankColumn || column >= firstLaneColumn;
}

// A bank index read from the model may be out of range; the nearest valid bank is used so that
// indexing the bank array stays within bounds.
int clampBank (int bank)
{
    return std::clamp (bank, 0, StepFxPattern::kBankCount - 1);
}

// Columns that can open the interpolation menu. showInterpMenu and its result handler both ask
// here, so they agree on the columns.
bool interpolatingColumn (int column)
{
    return column == velocityColumn || column == gateColumn || (column >= firstLaneColumn && column < kColumnCount);
}

// Bit 0 stands for lane 1 and is forced on, so a row keeps at least one lane. A mask of 4 becomes
// 5, a negative mask becomes 1, and anything above 15 becomes 15, all four lanes.
int normalisedMask (int mask)
{
    return mask < 0 ? 1 : std::min (mask | 1, 15);
}

// Lanes count from 1 while bits count from 0: mask 5 has lanes 1 and 3 active.
bool laneActive (int mask, int lane)
{
    return (mask & (1 << (lane - 1))) != 0;
}

// A row's lane one entry owns its alternate settings, and the entries of the other lanes repeat
// them with their own lane number. Velocity, gate and the other played values of the target are
// left alone.
void copyAlternateSettings (const IntervalEntry& laneOne, IntervalEntry& target, int lane, int mask)
{
    target.alternateIndex = lane;
    target.alternateIndexMode = laneOne.alternateIndexMode;
    target.alternatePlaybackMode = laneOne.alternatePlaybackMode;
    target.alternateActiveMask = mask;
}
} // namespace

// The page keeps a pointer to the pattern, so the pattern must outlive the page or be exchanged
// through setModel or clearModel. The controls are created once and later only shown, hidden and
// moved. Order matters towards the end: the sync, sticky and visibility calls index the knob
// arrays, so each header and grid knob has to exist before them.
StepEffects::StepEffects (StepFxPattern& pattern)
    : model (&pattern), patternMatrix (stepFxNoArrowComboLF(), stepFxMatrixLaneMenuHitLF())
{
    // -1 means that no size has been seen yet, which makes the first poll record sizes instead of
    // changing gates.
    for (auto& bank : stackGateSizeCache)
        bank.fill (-1);
    // Writes to the pattern passed in: its banks are put into follow mode as soon as the page is
    // built.
    for (auto& bank : model->banks)
        bank.mode = kStepFxModeFollowPattern;

    buildTitleBar();

    addAndMakeVisible (intervalsTab);
    addAndMakeVisible (tabSeparator);
    addAndMakeVisible (stepsTab);
    addChildComponent (clockTab);
    addAndMakeVisible (stacksTab);
    addAndMakeVisible (midiTab);
    addAndMakeVisible (matrixTab);
    intervalsTab.setTooltip ("Intervals");
    stepsTab.setTooltip ("Steps");
    clockTab.setTooltip ("Clock");
    stacksTab.setTooltip ("Stacks");
    midiTab.setTooltip ("MIDI");
    matrixTab.setTooltip ("Pattern Matrix");
    intervalsTab.onClick = [this] { switchView (intervalsView); };
    stepsTab.onClick = [this] { switchView (stepsView); };
    stacksTab.onClick = [this] { switchView (stacksView); };
    midiTab.onClick = [this] { switchView (midiView); };
    matrixTab.onClick = [this] { switchView (patternMatrixView); };
    clockTab.onClick = nullptr;
    tabSeparator.setJustificationType (juce::Justification::centred);
    tabSeparator.setFont (juce::Font (13.0f, juce::Font::bold));
    tabSeparator.setColour (juce::Label::textColourId, juce::Colours::black.withAlpha (0.86f));

    for (auto* knob : {&cutKnob, &foldKnob, &offsetKnob})
    {
        // Each range holds a single value until refreshFoldKnobFor knows the pattern's length.
        knob->slider.setRange (knob == &foldKnob || knob == &offsetKnob ? 0.0 : 1.0,
                               knob == &foldKnob || knob == &offsetKnob ? 0.0 : 1.0, 1.0);
        addChildComponent (*knob);
    }
    cutKnob.setTooltip ("Cut");
    foldKnob.setTooltip ("Fold");
    offsetKnob.setTooltip ("Offset");
    cutKnob.ringStyle = 1;
    offsetKnob.ringStyle = 3;
    cutKnob.onValueChange = [this] (int v) { onCutKnobChanged (v); };
    foldKnob.onValueChange = [this] (int v) { onFoldKnobChanged (v); };

    // The page offers only "Pattern Follow"; its selector and the user-defined step controls stay hidden.
    patternFollowCombo.addItem ("Pattern Follow", 1);
    patternFollowCombo.setSelectedId (1, juce::dontSendNotification);
    patternFollowCombo.onChange = [this]
    {
        if (auto* cue = cueBankData())
            cue->mode = kStepFxModeFollowPattern;
        patternFollowCombo.setSelectedId (1, juce::dontSendNotification);
    };
    addChildComponent (patternFollowCombo);
    removeStepButton.setTooltip ("Remove Step");
    addStepButton.setTooltip ("Add Step");
    directionFollowButton.setTooltip ("Direction Follow");
    removeStepButton.onClick = [this] { removeStep(); };
    addStepButton.onClick = [this] { addStep(); };
    directionFollowButton.onClick = [this]
    {
        if (auto* cue = cueBankData())
            cue->userDefinedUsesDirection = directionFollowButton.getToggleState();
        notifyChanged();
    };
    for (juce::Component* c : {(juce::Component*) &removeStepButton, (juce::Component*) &addStepButton,
                               (juce::Component*) &directionFollowButton})
        addChildComponent (*c);

    for (int b = 0; b < 4; ++b)
    {
        // The three gestures differ in reach: a click chooses the bank to edit, a double click
        // promotes it to live, and a right click opens its menu. b is captured by value because
        // the loop variable is gone when a callback runs.
        auto& button = bankButtons[(size_t) b];
        button.setButtonText (juce::String::charToString ((juce::juce_wchar) ('A' + b)));
        button.setTooltip ("Pattern Banks");
        button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        button.setLookAndFeel (&vintageLookAndFeel);
        button.onClick = [this, b] { selectCueBank (b); };
        button.onDoubleClick = [this, b] { promoteToLive (b); };
        button.onRightClick = [this, b] { showBankContextMenu (b); };
        addChildComponent (button);
    }
    monoPolyCombo.addItem ("Monophonic", 1);
    monoPolyCombo.addItem ("Polyphonic", 2);
    monoPolyCombo.setSelectedId (1, juce::dontSendNotification);
    monoPolyCombo.setTooltip ("Mono / Poly");
    monoPolyCombo.setLookAndFeel (&vintageLookAndFeel);
    monoPolyCombo.onChange = [this] { onMonoPolyChosen(); };
    addChildComponent (monoPolyCombo);

    removeCcLaneButton.setTooltip ("Remove MIDI CC Lane");
    addCcLaneButton.setTooltip ("Add MIDI CC Lane");
    removeCcLaneButton.onClick = [this]
    {
        // With no lanes this asks for -1, which setMidiCcLaneCount clamps to 0 and then ignores as
        // no change. The add button does the same at the other end, asking for 9 when eight lanes
        // are in use.
        if (auto* cue = cueBankData())
            setMidiCcLaneCount (std::max (cue->midiCcLaneCount - 1, -1));
    };
    addCcLaneButton.onClick = [this]
    {
        if (auto* cue = cueBankData())
            setMidiCcLaneCount (std::clamp (cue->midiCcLaneCount + 1, 1, kMaxCcLanes + 1));
    };
    addChildComponent (removeCcLaneButton);
    addChildComponent (addCcLaneButton);
    for (int lane = 0; lane < kLaneColumnCount; ++lane)
        buildLaneHeaderKnob (lane);

    // The false leaves ownership with the page: rowContent is part of it, so the viewport must not
    // delete it.
    viewport.setViewedComponent (&rowContent, false);
    viewport.setScrollBarsShown (true, false);
    addChildComponent (viewport);
    scrollBarFader = std::make_unique<HoverFadingScrollBars> (viewport, rowContent, 5000);

    // Knobs are made for the largest possible row count. Adding rows later only shows knobs that
    // already exist, so code that walks the arrays needs no null checks.
    for (int column = 0; column < kColumnCount; ++column)
        for (int row = 0; row < kMaxRows; ++row)
            buildKnob (column, row);

    buildPatternMatrixControls();
    syncMidiLaneControlsFromModel();
    applyStickyVisuals();
    updateBankButtonAppearance();
    updateWidgetVisibility();
    switchView (intervalsView);
}

// Polling and callbacks go first, so nothing can call into a page that is being taken apart. The
// shared look-and-feel objects are then detached, since JUCE expects no component to refer to one
// that is being destroyed. The scroll bar fader is released while the viewport and the row content
// it was given still exist.
StepEffects::~StepEffects()
{
    stopProviderPoll();
    intervalRowLabelsProvider = nullptr;
    staticPatternNotesProvider = nullptr;
    stackBankSizeProvider = nullptr;
    permanentSequenceControlStateProvider = nullptr;
    onChange = nullptr;
    onViewChanged = nullptr;
    model = nullptr;
    patternBrowser.getButton().setLookAndFeel (nullptr);
    for (auto* combo : std::initializer_list<juce::ComboBox*>{&monoPolyCombo, &playModeCombo, &patternSyncCombo,
                                                              &midiInCombo, &clockMultiplierCombo, &midiOutCombo})
        combo->setLookAndFeel (nullptr);
    stepResetButton.setLookAndFeel (nullptr);
    velocityThroughButton.setLookAndFeel (nullptr);
    for (auto& button : bankButtons)
        button.setLookAndFeel (nullptr);
    scrollBarFader.reset();
}

// Creates one grid knob and wires its gestures to its column and row. The label function is chosen
// by column. Range, value and ring style are not set directly but taken from the grid cell at the
// end, so the grid stays the source of what a knob shows.
void StepEffects::buildKnob (int column, int row)
{
    std::function<juce::String (int)> label;
    switch (column)
    {
    case directionColumn:
        label = directionLabel;
        break;
    case velocityColumn:
        label = velLabel;
        break;
    case restColumn:
        // The text depends on the row's duration and on the duration lock, not just on the rest
        // value. Code that changes either of these must repaint the rest knob itself.
        label = [this, row] (int v) { return restLabel (v, grid.cell (durationColumn, row).value, durationLocked); };
        break;
    case gateColumn:
        label = gateLabel;
        break;
    case durationColumn:
        label = durLabel;
        break;
    case stackBankColumn:
        label = stackBankLabel;
        break;
    case stackGateColumn:
        label = stackGateLabel;
        break;
    case ratchetCountColumn:
        label = ratNLabel;
        break;
    case ratchetTypeColumn:
        // Reads the row's sync value at drawing time, so a delay can be named by its note value as
        // well as by its type.
        label = [this, row] (int v) { return ratchetTypeLabel (v, grid.ratchetDelaySyncValues[(size_t) row]); };
        break;
    case alternativeColumn:
        label = alternativeLabel;
        break;
    default:
        label = ccValLabel;
        break;
    }
    auto knob = std::make_unique<CircleKnob> ("grid", std::move (label));
    knob->setTooltip (column < kStepColumnCount ? kColumnTooltips[column] : "MIDI CC Value");
    knob->percentEnabled = percentColumn (column);
    if (column == ratchetTypeColumn)
    {
        // The secondary value is the ratchet delay in milliseconds, changed by 5 for each pixel
        // dragged. refreshRatchetDelayKnob enables it while the type is 5.
        knob->secondaryMin = 0;
        knob->secondaryMax = StepGridModel::kMaxRatchetDelayMs;
        knob->secondaryStepPerPixel = 5;
        knob->secondaryValueLabel = ratDelayLabel;
        knob->onSecondaryValueChange = [this, row] (int ms)
        {
            grid.setSecondary (ratchetTypeColumn, row, ms);
            // A row's delay is either free or synced, and 0 stands for free. Dragging the
            // milliseconds therefore drops a note value chosen earlier.
            grid.ratchetDelaySyncValues[(size_t) row] = 0;
            markTouched (ratchetTypeColumn, row);
            knobs[ratchetTypeColumn][(size_t) row]->repaint();
            // The touch can alter values carried into other rows, so all shown rows are compared
            // with what was last stored, not just this one.
            rereadAllRows();
            notifyChanged();
        };
        knob->onSecondaryClick = [this, row] { showRatchetDelaySyncMenu (row); };
    }
    knob->popupClickEnabled = column == alternativeColumn;
    if (column == alternativeColumn)
        knob->onPopupClick = [this, row] (const juce::MouseEvent&) { showAlternateMenu (row); };
    else if (interpolatingColumn (column))
        knob->onPopupClick = [this, column, row] (const juce::MouseEvent&) { showInterpMenu (column, row); };
    knob->onValueChange = [this, column, row] (int v) { onKnobValue (column, row, v); };
    knob->onPercentChange = [this, column, row] (int p) { onKnobPercent (column, row, p); };
    if (isStickyColumn (column))
        knob->onClick = [this, column, row] { handleStickyClick (column, row); };
    knob->setVisible (false);
    // Stored in the array before the next call, because pushCellToKnob looks the knob up there.
    knobs[(size_t) column][(size_t) row] = std::move (knob);
    pushCellToKnob (column, row);
    rowContent.addChildComponent (*knobs[(size_t) column][(size_t) row]);
}

// The knob's ringStyle doubles as the header's mode, number or slew. The label, the click handler
// and refreshLaneHeaders read it from there, so no second mode field has to be kept in step.
void StepEffects::buildLaneHeaderKnob (int lane)
{
    auto knob = std::make_unique<CircleKnob> (
        "ccLaneHeader", [this, lane] (int v)
        { return laneHeaderLabel ((LaneHeaderMode) ccLaneHeaderKnobs[(size_t) lane]->ringStyle, v); });
    knob->setTooltip ("MIDI CC Lane");
    knob->slider.setRange (0.0, 128.0, 1.0);
    knob->slider.setValue (1.0, juce::dontSendNotification);
    knob->ringStyle = (int) LaneHeaderMode::number;
    knob->onClick = [this, lane] { onLaneHeaderClicked (lane); };
    knob->onValueChange = [this, lane] (int v) { onLaneHeaderValue (lane, v); };
    addChildComponent (*knob);
    ccLaneHeaderKnobs[(size_t) lane] = std::move (knob);
}

// ---- Model binding -------------------------------------------------------------------------------------------

void StepEffects::setModel (StepFxPattern& pattern)
{
    // Only binds the new pattern; its values appear once reloadFromModel runs. Until then the grid
    // still holds the previous pattern's rows, and awaitingReload keeps a flush from writing them
    // into the new one.
    model = &pattern;
    // Results of menus opened for the previous pattern no longer match this number and are dropped
    // by guardedMenuResult.
    ++modelGeneration;
    awaitingReload = true;
    patternMatrix.patternChanged();
    activePlaybackStep.store (-1);
    resetStackGateSizeCache (-1);
    syncMidiLaneControlsFromModel();
    syncPatternMatrixControlsFromModel();
    updateWidgetVisibility();
    relayoutAndRepaint();
}

void StepEffects::clearModel()
{
    // From here on cueBankData returns null, which the edit handlers treat as nothing to do. The
    // generation rises here too, so an open menu cannot act on a pattern bound later.
    model = nullptr;
    ++modelGeneration;
    awaitingReload = true;
    patternMatrix.patternChanged();
    repaint();
}

// Null exactly when no model is bound. The result is mutable although the method is const, which
// lets const queries such as effectiveCountFor store their corrections.
StepFxBankData* StepEffects::cueBankData() const
{
    return model != nullptr ? &model->banks[(size_t) clampBank (model->cueBank)] : nullptr;
}

// Collects the page state the row codec needs beside model and grid. It is built afresh for each
// call, so a change of view, lock or provider takes effect with the next read or write. Without a
// provider or a model the matching field keeps its default.
stepfx::RowCodecContext StepEffects::codecContext() const
{
    RowCodecContext context;
    context.view = (int) view;
    context.perStepDirection = perStepDirectionEnabled;
    context.durationLocked = durationLocked;
    if (stackBankSizeProvider)
        context.stackBankSize = stackBankSizeProvider;
    if (model != nullptr)
        context.midiOutCode = effectiveMidiOutCode (*model, voidPatternMode);
    return context;
}

// Ends the waiting state set by setModel or clearModel and shows the bound pattern. Calling it
// again reloads the page from the entries, so knob changes that should survive must have been
// stored before.
void StepEffects::reloadFromModel (bool resetSlotCounts)
{
    if (model == nullptr)
        return;
    // Cleared first, because applyStickyVisuals leaves the cue bank's alternates and lanes aside
    // while the page still waits.
    awaitingReload = false;
    patternMatrix.setAwaitingReload (false);
    resetStackGateSizeCache (-1);
    if (resetSlotCounts)
    {
        auto& cue = *cueBankData();
        cue.stackBankSlotCount = 1;
        cue.clockBankSlotCount = 1;
        cue.multipleStackSlotsInUse = false;
        cue.multipleClockSlotsInUse = false;
    }
    // Fixes the row count before any values are loaded, since loading and showing depend on how
    // many rows there are.
    rebuildRowsForCurrentBank();
    syncMidiLaneControlsFromModel();
    syncPatternMatrixControlsFromModel();
    loadCueBankEntriesToWidgets();
    applyStickyVisuals();
    monoPolyCombo.setSelectedId (model->midiInputHandling == 1 ? 2 : 1, juce::dontSendNotification);
    updateBankButtonAppearance();
    updateWidgetVisibility();
    relayoutAndRepaint();
}

// Stores one shown row if it differs from what was last loaded or written, and tells whether it
// wrote. The comparison with storedRows keeps untouched entries as they were, so looking at a bank
// does not alter it. Nothing is written during a load, while the page waits for a reload, or for a
// hidden row.
bool StepEffects::readRowIntoEntry (int row)
{
    if (model == nullptr || loadingWidgets || awaitingReload || row < 0 || row >= grid.rowCount)
        return false;
    auto shown = grid.row (row);
    if (storedRows[(size_t) row] == shown)
        return false;
    stepfx::readRowIntoEntry (*model, grid, row, codecContext());
    storedRows[(size_t) row] = std::move (shown);
    // During a batch the copy to the other banks is left to rereadAllRows, which makes it once at
    // the end.
    if (!writingAllRows)
        copyPrimeCueBankToOtherBanks();
    return true;
}

// Declares the grid's content, hidden rows included, to be what the model holds. Without this
// after a load, the next flush would take each loaded row for an edit.
void StepEffects::rememberRowsAsStored()
{
    for (int row = 0; row < kMaxRows; ++row)
        storedRows[(size_t) row] = grid.row (row);
}

// Brings pending knob values into the entries. Call it before changing the row count, the cut or
// fold, or a flag the codec depends on, because afterwards the same cells could be stored for
// fewer rows or in another form.
void StepEffects::flushWidgetsToCueBankEntries()
{
    if (model == nullptr || awaitingReload)
        return;
    rereadAllRows();
}

// Rows go first: the lane pass copies entries into alternate snapshots and must find the rows'
// latest values there.
void StepEffects::commitCurrentStateToModel()
{
    flushWidgetsToCueBankEntries();
    writeMidiLaneConfigIntoEntries();
}

void StepEffects::rereadAllRows()
{
    bool written = false;
    {
        const juce::ScopedValueSetter<bool> batch (writingAllRows, true);
        // The call stands on the left of the ||, so a row is still read after an earlier one was
        // written.
        for (int row = 0; row < grid.rowCount; ++row)
            written = readRowIntoEntry (row) || written;
    }
    if (written)
        copyPrimeCueBankToOtherBanks();
}

// Fills the grid through the codec, settles sticky and alternate columns, and mirrors the cells to
// the knobs. The result is remembered as stored at the very end, because applyStickyVisuals can
// still change cells after the codec has filled them.
void StepEffects::loadCueBankEntriesToWidgets()
{
    if (model == nullptr)
        return;
    // While this is set, onKnobValue and onKnobPercent only update the grid, and readRowIntoEntry
    // refuses to write. The setter restores the earlier value, so a load may run inside another
    // guarded block.
    const juce::ScopedValueSetter<bool> loading (loadingWidgets, true);
    stepfx::loadCueBankEntries (*model, grid, codecContext());
    applyStickyVisuals();
    pushAllCellsToKnobs();
    rememberRowsAsStored();
}

std::vector<int> StepEffects::patternNotes() const
{
    return staticPatternNotesProvider ? staticPatternNotesProvider() : std::vector<int>{};
}

// At least 1, so an empty pattern still gives the cut knob a valid range.
int StepEffects::getFullPatternStepCount() const
{
    return std::max ((int) patternNotes().size(), 1);
}

// Writes its corrections into the cue bank whoever asks, so a cut read from a file or set against another pattern
// length is mended the first time it is used.
int StepEffects::getEffectivePatternStepCount() const
{
    return effectiveCountFor (patternNotes());
}

// Takes the notes from its caller, so a poll that needs them several times asks the provider once.
// Without notes it returns 1 before touching the bank, so a pattern that is empty for a moment
// does not lose its stored cut.
int StepEffects::effectiveCountFor (const std::vector<int>& notes) const
{
    auto* cue = cueBankData();
    if (cue == nullptr || notes.empty())
        return 1;
    const auto effective =
        effectivePatternStepCount ((int) notes.size(), cue->patternCutStepCount, cue->patternCutSourceStepCount);
    cue->patternCutStepCount = effective.cut;
    cue->patternCutSourceStepCount = effective.cutSource;
    return effective.kept;
}

int StepEffects::getPatternFoldLength() const
{
    auto* cue = cueBankData();
    return cue == nullptr ? 1 : foldLengthFor (getEffectivePatternStepCount(), cue->patternFoldStepCount);
}

juce::StringArray StepEffects::buildPatternFollowLabels() const
{
    return patternFollowLabelsFor (patternNotes());
}

// Always returns at least one label, "1" when there is no model or no note, so a row count derived
// from it is never zero.
juce::StringArray StepEffects::patternFollowLabelsFor (const std::vector<int>& notes) const
{
    if (notes.empty() || model == nullptr)
        return juce::StringArray{"1"};
    const int kept = effectiveCountFor (notes);
    auto labels = patternFollowLabels (notes, kept, foldLengthFor (kept, cueBankData()->patternFoldStepCount));
    labels.removeRange (kMaxRows, labels.size());
    return labels;
}

// Shows a value without reporting an edit. The range is set first because a slider limits its
// value to its range, and it is left alone when the limits already match.
void StepEffects::setBankBarKnob (CircleKnob& knob, int minimum, int maximum, int value)
{
    if ((int) knob.slider.getMinimum() != minimum || (int) knob.slider.getMaximum() != maximum)
        knob.slider.setRange (minimum, maximum, 1.0);
    knob.slider.setValue (value, juce::dontSendNotification);
}

void StepEffects::refreshFoldKnobForCurrentPattern()
{
    refreshFoldKnobFor (patternNotes());
}

// Brings the cut and fold knobs in line with the given notes, and mends the stored cut and fold on
// the way. Playback settings can therefore change here without a gesture, which is why the polling
// callers compare the configuration before and after.
void StepEffects::refreshFoldKnobFor (const std::vector<int>& notes)
{
    if (model == nullptr)
        return;
    cutKnob.ringStyle = 1;
    foldKnob.ringStyle = 0;
    offsetKnob.ringStyle = 3;
    cutKnob.setTooltip ("Cut");
    foldKnob.setTooltip ("Fold");
    offsetKnob.setTooltip ("Offset");
    if (!notes.empty())
    {
        const int n = (int) notes.size();
        // Run before the cut is read below, because it may correct patternCutStepCount in the
        // bank.
        const int kept = effectiveCountFor (notes);
        auto& cue = *cueBankData();
        // The knob shows the steps kept, not those cut away: 16 notes with 4 cut show 12.
        setBankBarKnob (cutKnob, 1, n, std::max (n - cue.patternCutStepCount, 1));
        // A fold of 0 is left as it is; only a fold that was set is brought to a length that fits
        // the kept steps.
        if (cue.patternFoldStepCount > 0)
            cue.patternFoldStepCount = foldLengthFor (kept, cue.patternFoldStepCount);
        foldDivisors = validFoldValuesForMax (kept);
        // The fold knob turns through positions in foldDivisors, not through lengths.
        // onFoldKnobChanged looks the length up by the same kind of position.
        setBankBarKnob (foldKnob, 0, (int) foldDivisors.size() - 1,
                        foldIndexFor (kept, foldLengthFor (kept, cue.patternFoldStepCount)));
    }
    else
    {
        setBankBarKnob (cutKnob, 1, 1, 1);
        foldDivisors = {1};
        setBankBarKnob (foldKnob, 0, 0, 0);
    }
    setBankBarKnob (offsetKnob, 0, 0, 0);
    cutKnob.repaint();
    foldKnob.repaint();
    offsetKnob.repaint();
}

// The knob gives the number of steps to keep. The bank stores the number cut away together with
// the pattern length it was measured against, and the rows, the fold knob and the entries are then
// rebuilt around the new count.
void StepEffects::onCutKnobChanged (int value)
{
    auto* cue = cueBankData();
    if (cue == nullptr || cue->mode > 1 || awaitingReload)
        return;
    // Stored under the old row count: after a shorter cut the flush would no longer reach the rows
    // that disappear.
    flushWidgetsToCueBankEntries();
    const int n = getFullPatternStepCount();
    const int kept = std::clamp (value, 1, n);
    // With 16 notes and the knob at 12, the bank stores a cut of 4 and a source length of 16.
    cue->patternCutStepCount = n - kept;
    cue->patternCutSourceStepCount = n;
    cue->patternFoldStepCount = kept; // a new cut clears the fold
    const auto labels = buildPatternFollowLabels();
    rowLabels = labels;
    grid.rowCount = std::clamp (labels.size(), 1, kMaxRows);
    ensureEntryCount (grid.rowCount, laneList (*cue, cue->editingAlternate));
    const int effective = getEffectivePatternStepCount();
    foldDivisors = validFoldValuesForMax (effective);
    // Set directly, since the general refresh is skipped while cutOrFoldHeld reports true, and a
    // new cut changes which folds are possible.
    setBankBarKnob (foldKnob, 0, (int) foldDivisors.size() - 1,
                    foldIndexFor (effective, foldLengthFor (effective, cue->patternFoldStepCount)));
    loadCueBankEntriesToWidgets();
    updateWidgetVisibility();
    relayoutAndRepaint();
    cutKnob.repaint();
    foldKnob.repaint();
    notifyChanged();
}

// Follows the same path as a new cut, but leaves the rows to rebuildRowsForCurrentBank. Rows are
// stored first, so those a smaller fold hides keep their last edits.
void StepEffects::onFoldKnobChanged (int index)
{
    auto* cue = cueBankData();
    if (cue == nullptr || cue->mode > 1 || awaitingReload)
        return;
    flushWidgetsToCueBankEntries();
    const auto divisors = validFoldValuesForMax (getEffectivePatternStepCount());
    // The position is clamped against a list made just now, because the kept count may have
    // changed since the knob got its range.
    cue->patternFoldStepCount = divisors[(size_t) std::clamp (index, 0, (int) divisors.size() - 1)];
    rebuildRowsForCurrentBank();
    loadCueBankEntriesToWidgets();
    updateWidgetVisibility();
    relayoutAndRepaint();
    notifyChanged();
}

// The count stops at 64 here and at 1 in removeStep.
void StepEffects::addStep()
{
    auto* cue = cueBankData();
    if (cue == nullptr || cue->userDefinedStepCount > 63)
        return;
    ++cue->userDefinedStepCount;
    afterUserDefinedStepCountChanged();
}

void StepEffects::removeStep()
{
    auto* cue = cueBankData();
    if (cue == nullptr || cue->userDefinedStepCount <= 1)
        return;
    --cue->userDefinedStepCount;
    afterUserDefinedStepCountChanged();
}

void StepEffects::afterUserDefinedStepCountChanged()
{
    // grid.rowCount still has its old value at this point, so each row shown so far is stored
    // before the rows are rebuilt.
    flushWidgetsToCueBankEntries();
    rebuildRowsForCurrentBank();
    loadCueBankEntriesToWidgets();
    updateWidgetVisibility();
    relayoutAndRepaint();
    notifyChanged();
}

// Sets labels and row count from the input pattern but loads no values. A caller has to follow it
// with loadCueBankEntriesToWidgets, or rows that appear would show what their knobs held before.
void StepEffects::rebuildRowsForCurrentBank()
{
    if (model == nullptr)
        return;
    // The rows follow the pattern (a bank of older data holds 0, which counts as that); the rows the bank holds no
    // entry for yet show fresh entries, stored when a row is first written.
    if (auto& cue = *cueBankData(); cue.mode == kStepFxModeUserDefined)
        cue.mode = kStepFxModeFollowPattern;
    // Skipped while cutOrFoldHeld reports true, so a refresh does not move a knob during its own
    // drag.
    if (!cutOrFoldHeld())
        refreshFoldKnobForCurrentPattern();
    const auto labels = buildPatternFollowLabels();
    rowLabels = labels;
    grid.rowCount = std::clamp (labels.size(), 1, kMaxRows);
    removeStepButton.setVisible (false);
    addStepButton.setVisible (false);
    directionFollowButton.setVisible (false);
}

// Switches the page to new labels and a new row count after the input pattern changed. The caller
// passes the playback configuration from before its refresh, so corrections to cut and fold made
// on the way are noticed too.
void StepEffects::applyFollowedRows (const juce::StringArray& labels, int count, const StepFxPlaybackConfig& before)
{
    const int previousCount = grid.rowCount;
    // Uses the old row count, so edits in rows about to be hidden still reach their entries.
    flushWidgetsToCueBankEntries();
    rowLabels = labels;
    grid.rowCount = count;
    // Rows that appear still hold whatever their knobs last showed (another bank or pattern): load them from their
    // entries. The other rows were just flushed, so loading them changes nothing.
    if (count > previousCount && !awaitingReload)
        loadCueBankEntriesToWidgets();
    updateWidgetVisibility();
    relayoutAndRepaint();
    notifyIfPlaybackChanged (before);
}

// The engine plays what the page reports: a new row count, cut or fold must reach it now, not at the next edit.
void StepEffects::notifyIfPlaybackChanged (const StepFxPlaybackConfig& before)
{
    const auto after = getPlaybackConfig();
    if (before.rowCount != after.rowCount || before.patternCutStepCount != after.patternCutStepCount ||
        before.patternFoldStepCount != after.patternFoldStepCount)
        notifyChanged();
}

// Does the work of a poll at once when a provider is installed. Unlike the poll it also goes
// through applyFollowedRows when the bank holds fewer entries than rows, even if the labels are
// unchanged.
void StepEffects::syncRowsFromInput()
{
    if (model == nullptr || cueBankData()->mode > 1)
        return;
    // Taken before the refresh, which may correct cut or fold in the bank. Read later, it would
    // already hold the corrected values and the change would go unreported.
    const auto before = getPlaybackConfig();
    const auto notes = patternNotes();
    if (!cutOrFoldHeld())
        refreshFoldKnobFor (notes);
    const auto labels = patternFollowLabelsFor (notes);
    const int count = std::clamp (labels.size(), 1, kMaxRows);
    if (labels == rowLabels && count == grid.rowCount && (int) cueBankData()->patternEntries.size() >= count)
        notifyIfPlaybackChanged (before);
    else
        applyFollowedRows (labels, count, before);
}

// One tick: first the stack bank sizes, then the input pattern. The notes are fetched once and
// passed on, so knobs and labels come from the same state of the pattern.
void StepEffects::pollProviders()
{
    if (model == nullptr)
        return;
    syncStackGateKnobsToStackBankSizes();
    if (cueBankData()->mode > 1)
        return;
    const auto before = getPlaybackConfig();
    const auto notes = patternNotes();
    if (!cutOrFoldHeld())
        refreshFoldKnobFor (notes);
    const auto labels = patternFollowLabelsFor (notes);
    // Equal labels mean the same rows, but cut or fold may still have been corrected, so the
    // configuration is compared even then.
    if (labels == rowLabels)
        notifyIfPlaybackChanged (before);
    else
        applyFollowedRows (labels, std::clamp (labels.size(), 1, kMaxRows), before);
}

void StepEffects::updateProviderTimer()
{
    if (hasPolledProviders())
        pollProvidersForAWhile();
    else
        stopProviderPoll();
}

// Each call refills the tick budget, so repeated edits extend a running poll instead of starting a
// second one. Nothing starts without a provider to ask.
void StepEffects::pollProvidersForAWhile()
{
    if (!hasPolledProviders())
        return;
    providerPollTicksLeft = kProviderPollTicks;
    if (!isPollingProviders())
        startProviderPoll();
}

bool StepEffects::isPollingProviders() const
{
    // With a clock installed the clock does the ticking, and the page's own timer says nothing
    // about the poll.
    return providerPollClock != nullptr ? providerPollClock->isTimerRunning (this) : isTimerRunning();
}

// Moves the poll between an outside clock and the page's own timer. It must stop before the
// pointer changes, because stopProviderPoll can only reach the clock the pointer names; a running
// poll then resumes on the new one.
void StepEffects::setProviderPollClock (StandaloneStepClock* clock)
{
    if (clock == providerPollClock)
        return;
    const bool polling = isPollingProviders();
    stopProviderPoll();
    providerPollClock = clock;
    if (polling)
        startProviderPoll();
}

void StepEffects::startProviderPoll()
{
    if (providerPollClock != nullptr)
        providerPollClock->startTimer (this, kProviderPollIntervalMs, [this] { timerCallback(); });
    else
        startTimer (kProviderPollIntervalMs);
}

void StepEffects::stopProviderPoll()
{
    if (providerPollClock != nullptr)
        providerPollClock->stopTimer (this);
    // Stopped in either case; stopping a JUCE timer that is not running does nothing.
    stopTimer();
}

void StepEffects::timerCallback()
{
    pollProviders();
    // What the providers give changes only after an edit, which asks for another while.
    if (--providerPollTicksLeft <= 0)
        stopProviderPoll();
}

// Refreshes the MIDI related controls from the model without sending notifications, so the combos
// do not report a choice nobody made. The item, menu and header refreshes run even without a model
// and handle that case themselves.
void StepEffects::syncMidiLaneControlsFromModel()
{
    if (model != nullptr)
    {
        // Item 2 is Polyphonic and belongs to the value 1; other values show Monophonic.
        monoPolyCombo.setSelectedId (model->midiInputHandling == 1 ? 2 : 1, juce::dontSendNotification);
        clockMultiplierCombo.setSelectedId (normalisedClockMultiplier (getEffectiveMidiInput().multiplier),
                                            juce::dontSendNotification);
    }
    refreshMidiInComboItems();
    refreshMidiOutComboItems();
    refreshLaneHeaders();
}

// ---- MIDI CC lanes -------------------------------------------------------------------------------------------

void StepEffects::refreshLaneHeaders()
{
    auto* cue = cueBankData();
    if (cue == nullptr)
        return;
    for (int k = 0; k < kLaneColumnCount; ++k)
    {
        // A copy: showing a bank with an out-of-range controller or slew does not change the bank.
        auto lane = cue->midiCcLanes[(size_t) k];
        lane.ccNumber = normalisedCcNumber (lane.ccNumber);
        lane.ccSlew = clampedCcSlew (lane.ccSlew);
        // The header's mode belongs to the page: a header showing a slew shows the new bank's slew.
        auto& knob = *ccLaneHeaderKnobs[(size_t) k];
        const auto face = laneHeaderFace (lane, (LaneHeaderMode) knob.ringStyle);
        if ((int) knob.slider.getMinimum() != face.minimum || (int) knob.slider.getMaximum() != face.maximum)
            knob.slider.setRange (face.minimum, face.maximum, 1.0);
        knob.slider.setValue (face.value, juce::dontSendNotification);
        knob.repaint();
    }
}

// Applies a new lane count and brings entries, headers and knobs in line with it. Pending rows are
// stored first, then new lanes are prepared, then the settings are written into the entries, and
// only then are the knobs reloaded from those entries.
void StepEffects::setMidiCcLaneCount (int count)
{
    auto* cue = cueBankData();
    if (cue == nullptr || awaitingReload)
        return;
    const int newCount = clampedCcLaneCount (count);
    if (newCount == cue->midiCcLaneCount)
        return; // "+" at eight lanes or "-" at none
    flushWidgetsToCueBankEntries();
    const int oldCount = cue->midiCcLaneCount;
    cue->midiCcLaneCount = newCount;

    // A lane taken into use starts clean, whatever it held when it was last removed; removing keeps everything.
    auto& list = laneList (*cue, cue->editingAlternate);
    // Makes sure shown rows have entries, so the reset below reaches each of them.
    ensureEntryCount (grid.rowCount, list);
    // Only lanes beyond the old count are reset: going from 2 to 3 gives lane index 2 its default
    // controller 21 and a slew of 0, and leaves lanes 0 and 1 alone. A negative stored count
    // starts at 0.
    for (int j = std::max (oldCount, 0); j < newCount; ++j)
    {
        cue->midiCcLanes[(size_t) j] = {defaultCcForLane (j), 0};
        for (auto& entry : list.write())
        {
            entry.ccLanes[(size_t) j].ccValue = 0;
            entry.ccLanes[(size_t) j].ccProb = 1.0f;
        }
    }

    syncMidiLaneControlsFromModel();
    writeMidiLaneConfigIntoEntries();
    // The new lanes' knobs show what their entries now hold, so the next gesture does not write old values back.
    reloadWidgetsQuietly();
    updateWidgetVisibility();
    relayoutAndRepaint();
    notifyChanged();
}

// Stamps the bank's lane settings and output code into the entries of the alternate lane being
// edited. The lists of other lanes are not touched.
void StepEffects::writeMidiLaneConfigIntoEntries()
{
    auto* cue = cueBankData();
    if (cue == nullptr || awaitingReload)
        return;
    auto& list = laneList (*cue, cue->editingAlternate);
    // Lanes in use play from every shown row, which then holds them; without lanes a row not held yet needs none.
    if (clampedCcLaneCount (cue->midiCcLaneCount) > 0)
        ensureEntryCount (grid.rowCount, list);
    const int out = effectiveMidiOutCode (*model, voidPatternMode);
    // Kept within 1 to 4, because it is used below as an index into the four snapshots.
    const int lane = std::clamp (cue->editingAlternate, 1, 4);
    for (size_t row = 0; row < list.size(); ++row)
    {
        auto entry = list[row];
        writeLaneConfigIntoEntry (*cue, out, entry);
        // A shown row's snapshot of its lane follows the entry, as a row write leaves it: committing twice
        // changes nothing the second time.
        if ((int) row < grid.rowCount && grid.visibleAlternate[row] == lane && entry.altSnapsInited)
            copyEntryToAlternateSnapshot (entry, entry.altSnapshots[(size_t) lane - 1]);
        // Written only where it changes, so that a commit of an untouched bank leaves it as it was.
        if (!(entry == list[row]))
            list.write()[row] = std::move (entry);
    }
}

// A click keeps the value the header showed, then flips it between controller and slew. A header
// at 75 with a slew of 30 stores CC 74 and then shows 30 in the range 0 to 100.
void StepEffects::onLaneHeaderClicked (int lane)
{
    auto* cue = cueBankData();
    if (cue == nullptr || awaitingReload)
        return;
    auto& knob = *ccLaneHeaderKnobs[(size_t) lane];
    auto& settings = cue->midiCcLanes[(size_t) lane];
    const auto mode = toggleLaneHeader (settings, (LaneHeaderMode) knob.ringStyle, (int) knob.slider.getValue());
    knob.ringStyle = (int) mode;
    const auto face = laneHeaderFace (settings, mode);
    // Range before value: a position of 128 would be cut to 100 if the slew range were still in
    // place.
    knob.slider.setRange (face.minimum, face.maximum, 1.0);
    knob.slider.setValue (face.value, juce::dontSendNotification);
    knob.repaint();
    afterLaneSettingsChanged();
}

void StepEffects::onLaneHeaderValue (int lane, int value)
{
    auto* cue = cueBankData();
    if (cue == nullptr || awaitingReload)
        return;
    applyLaneHeaderValue (cue->midiCcLanes[(size_t) lane], (LaneHeaderMode) ccLaneHeaderKnobs[(size_t) lane]->ringStyle,
                          value);
    afterLaneSettingsChanged();
}

// The controller names above the grid are painted by the page itself, so the page is repainted
// along with the rows.
void StepEffects::afterLaneSettingsChanged()
{
    writeMidiLaneConfigIntoEntries();
    rowContent.repaint();
    repaint();
    notifyChanged();
}

// Describes the live bank, the one that plays, which need not be the cue bank being edited.
// Without a model only the direction flag is filled in.
StepFxPlaybackConfig StepEffects::getPlaybackConfig() const
{
    StepFxPlaybackConfig config;
    config.perStepDirection = perStepDirectionEnabled;
    if (model == nullptr)
        return config;

    const int live = clampBank (model->liveBank);
    const auto& bank = model->banks[(size_t) live];
    const bool followsPattern = bank.mode == 0 || bank.mode == 1;
    // Mode 0 counts as following the pattern and is reported as 1, so a reader of the
    // configuration meets one value for it.
    config.mode = bank.mode == 0 ? 1 : bank.mode;
    config.userDefinedUsesDirection = bank.userDefinedUsesDirection;
    // Cut and fold apply to rows that follow the pattern, and are reported as 0 in other modes.
    config.patternFoldStepCount = followsPattern ? bank.patternFoldStepCount : 0;
    config.patternCutStepCount = followsPattern ? bank.patternCutStepCount : 0;
    // For the bank on screen the grid knows the current row count. For another bank it has to be
    // worked out from its entries and fold.
    config.rowCount = live == clampBank (model->cueBank)
                          ? std::clamp (grid.rowCount, 1, kMaxRows)
                          : rowCountForBank ((int) bank.patternEntries.size(), bank.patternFoldStepCount);
    return config;
}

// Records the playing step and asks for a repaint later on the message thread. The exchange also
// detects a repeated step, which posts nothing, and negative steps all become -1, so stopping
// twice posts once.
void StepEffects::setActivePlaybackStep (int step)
{
    const int newStep = step < 0 ? -1 : step;
    if (activePlaybackStep.exchange (newStep) == newStep)
        return;
    ++postedPlaybackRepaints;
    // The page may be deleted before the posted call runs; the safe pointer is then null and the
    // call does nothing.
    juce::Component::SafePointer<StepEffects> page (this);
    juce::MessageManager::callAsync (
        [page]
        {
            if (auto* alive = page.getComponent())
                alive->rowContent.repaint();
        });
}

int StepEffects::getHighlightedRow() const
{
    const int step = activePlaybackStep.load();
    if (step < 0)
        return -1;
    // Playback counts on past the shown rows, so it wraps: step 9 with 4 rows highlights row 1.
    return step % std::max (grid.rowCount, 1);
}

// Runs in the window's frame for every fired step: the common case, nothing to change, returns before any work.
void StepEffects::followPlaybackAlternate (int stepFxRow, int alternateLane)
{
    if (model == nullptr || awaitingReload || stepFxRow < 0 || stepFxRow >= grid.rowCount)
        return;
    auto& cue = *cueBankData();
    if (stepFxRow >= (int) cue.patternEntries.size())
        return;
    const auto& laneOne = cue.patternEntries[(size_t) stepFxRow];
    // Rows in playback mode 0 are handled by followCompiledAlternateSelections instead.
    if (laneOne.alternatePlaybackMode <= 0)
        return;
    const int lane = std::clamp (alternateLane, 1, 4);
    const int mask = normalisedMask (laneOne.alternateActiveMask);
    if (!laneActive (mask, lane))
        return;
    auto& knob = *knobs[alternativeColumn][(size_t) stepFxRow];
    // A knob the user is holding is not moved to another lane under the hand.
    if (knob.isHeld())
        return;
    if (grid.visibleAlternate[(size_t) stepFxRow] == lane && (int) knob.slider.getValue() == lane)
        return;

    grid.visibleAlternate[(size_t) stepFxRow] = lane;
    auto& list = laneList (cue, lane);
    // The lane may hold fewer entries than there are rows, and the next line indexes this row.
    ensureEntryCount (grid.rowCount, list);
    copyAlternateSettings (laneOne, list.write()[(size_t) stepFxRow], lane, mask);
    // Only the display follows the playback. No change is reported, since nothing was edited.
    reloadWidgetsQuietly();
    updateWidgetVisibility();
    rowContent.repaint();
    repaint();
}

// Takes over the lane chosen in the compiled entries for rows whose playback mode is 0, and stores
// it as the row's selection. All rows are handled before a single reload, and no edit is reported.
void StepEffects::followCompiledAlternateSelections (const std::vector<IntervalEntry>& compiledEntries)
{
    if (model == nullptr || awaitingReload || compiledEntries.empty())
        return;
    auto& cue = *cueBankData();
    // The three lists can differ in length; only rows present in all of them are compared.
    const int rows = std::min ({(int) compiledEntries.size(), grid.rowCount, (int) cue.patternEntries.size()});
    bool changed = false;
    for (int r = 0; r < rows; ++r)
    {
        auto& laneOne = cue.patternEntries.write()[(size_t) r];
        const int mask = normalisedMask (laneOne.alternateActiveMask);
        // A mask of 1 leaves lane 1 alone, so there is no choice to follow.
        if (laneOne.alternatePlaybackMode != 0 || mask == 1)
            continue;
        const int lane = std::clamp (compiledEntries[(size_t) r].alternateIndex, 1, 4);
        // An inactive lane is ignored, and a row already on the chosen lane needs no work.
        if (!laneActive (mask, lane) || lane == resolveAlternateForMask (laneOne.alternateIndex, mask))
            continue;
        laneOne.alternateIndex = lane;
        grid.visibleAlternate[(size_t) r] = lane;
        auto& list = laneList (cue, lane);
        ensureEntryCount (grid.rowCount, list);
        copyAlternateSettings (laneOne, list.write()[(size_t) r], lane, mask);
        changed = true;
    }
    if (!changed)
        return;
    reloadWidgetsQuietly();
    updateWidgetVisibility();
    rowContent.repaint();
    repaint();
}

void StepEffects::reloadWidgetsQuietly()
{
    const juce::ScopedValueSetter<bool> loading (loadingWidgets, true);
    loadCueBankEntriesToWidgets();
}

void StepEffects::setMidiActiveBankMask (int mask)
{
    // One bit for each of the four banks; higher bits are dropped.
    midiActiveBankMask = mask & 0x0f;
    updateBankButtonAppearance();
}

juce::String StepEffects::midiNoteLabel (int note)
{
    return stepfx::midiNoteLabel (note);
}

// A bank from 0 to 3 forgets its own sizes, any other number those of all banks; callers pass -1
// for that. Forgetting makes the next poll record sizes without rewriting gates.
void StepEffects::resetStackGateSizeCache (int bank)
{
    if (bank >= 0 && bank < 4)
        stackGateSizeCache[(size_t) bank].fill (-1);
    else
        for (auto& sizes : stackGateSizeCache)
            sizes.fill (-1);
}

int StepEffects::getStackGateSizeCache (int bank, int stackBank) const
{
    return stackGateSizeCache[(size_t) clampBank (bank)][(size_t) std::clamp (stackBank, 0, 11)];
}

// Tries three sources in turn: the label of the window now playing, the label from the last
// rebuild, and the plain row number. The last one keeps a row named even without a model.
juce::String StepEffects::getPatternFollowLabelForVisibleRow (int row) const
{
    if (row < 0)
        return {};
    if (auto* cue = cueBankData(); cue != nullptr && cue->mode <= 1)
    {
        const auto notes = patternNotes();
        if (!notes.empty())
        {
            const int kept = effectiveCountFor (notes);
            const auto label = patternFollowLabelForRow (notes, kept, foldLengthFor (kept, cue->patternFoldStepCount),
                                                         activePlaybackStep.load(), row);
            if (label.isNotEmpty())
                return label;
        }
    }
    if (model != nullptr && row < rowLabels.size())
        return rowLabels[row];
    return juce::String (row + 1);
}

// Gives the same labels as the single-row query, but fetches notes, kept count and fold once for
// all rows, which matters because it runs in each paint of the row content.
juce::StringArray StepEffects::getVisibleRowLabels() const
{
    juce::StringArray labels;
    auto* cue = cueBankData();
    const auto notes = cue != nullptr && cue->mode <= 1 ? patternNotes() : std::vector<int>{};
    const int kept = effectiveCountFor (notes);
    const int fold = cue != nullptr ? foldLengthFor (kept, cue->patternFoldStepCount) : 1;
    const int step = activePlaybackStep.load();
    for (int row = 0; row < grid.rowCount; ++row)
    {
        auto label = notes.empty() ? juce::String() : patternFollowLabelForRow (notes, kept, fold, step, row);
        if (label.isEmpty())
            label = model != nullptr && row < rowLabels.size() ? rowLabels[row] : juce::String (row + 1);
        labels.add (label);
    }
    return labels;
}

// ---- Gestures ------------------------------------------------------------------------------------------------

void StepEffects::onKnobValue (int column, int row, int value)
{
    // The grid takes the value even during a load, so cell and knob do not drift apart. Only
    // storing and reporting are left out then.
    grid.setValue (column, row, value);
    auto& cell = grid.cell (column, row);
    cell.ringStyle = knobs[(size_t) column][(size_t) row]->ringStyle;
    if (loadingWidgets)
        return;

    if (column == alternativeColumn)
    {
        auto* cue = cueBankData();
        if (cue == nullptr || awaitingReload || row >= grid.rowCount)
            return;
        ensureEntryCount (grid.rowCount, cue->patternEntries);
        auto& laneOne = cue->patternEntries.write()[(size_t) row];
        // The lane on screen can differ from the stored selection while playback is followed, so
        // the visible lane is asked first and the stored one serves only when none is set.
        int current = grid.visibleAlternate[(size_t) row];
        if (current < 1)
            current = laneOne.alternateIndex;
        // Turning to the lane already shown is no edit, so nothing is stored or reported.
        if (std::clamp (value, 1, 4) == std::clamp (current, 1, 4))
            return;
        markTouched (column, row);
        // Stores the row while visibleAlternate still names the lane being left. Once it changes,
        // the same values would belong to the new lane.
        readRowIntoEntry (row);
        // The knob may stop on a lane that is switched off, so the choice is resolved against the
        // active lanes, with lane 1 always among them.
        laneOne.alternateIndex = resolveAlternateForMask (value, laneOne.alternateActiveMask | 1);
        laneOne.alternateIndexMode = modeFromKnob (grid.cell (alternativeColumn, row).ringStyle);
        grid.visibleAlternate[(size_t) row] = laneOne.alternateIndex;
        auto& list = laneList (*cue, laneOne.alternateIndex);
        ensureEntryCount (grid.rowCount, list);
        auto& shown = list.write()[(size_t) row];
        // The lane now shown repeats the row's alternate settings, as copyAlternateSettings does
        // elsewhere, so an entry read on its own knows its lane, modes and mask.
        shown.alternateIndex = laneOne.alternateIndex;
        shown.alternateIndexMode = laneOne.alternateIndexMode;
        shown.alternatePlaybackMode = laneOne.alternatePlaybackMode;
        shown.alternateActiveMask = laneOne.alternateActiveMask;
        loadCueBankEntriesToWidgets();
        updateWidgetVisibility();
        notifyChanged();
        return;
    }

    // Columns differ in how far an edit reaches. Where a touch can change carried values all rows
    // are compared and stored, while direction and the two stack columns store their own row.
    switch (column)
    {
    case directionColumn:
        readRowIntoEntry (row);
        break;
    case ratchetTypeColumn:
        markTouched (column, row);
        // Turning to type 5 with a delay of 5000 or more and the ratchet count at 100 percent
        // resets the delay to 0, before the row is stored.
        if (value == 5 && cell.secondary >= 5000 && grid.cell (ratchetCountColumn, row).percent == 100)
        {
            grid.setSecondary (column, row, 0);
            pushCellToKnob (column, row);
        }
        refreshRatchetDelayKnob (row);
        rereadAllRows();
        break;
    case stackBankColumn:
        markTouched (column, row);
        // A newly chosen stack bank opens its gate in full. This runs before the row is read, so
        // the entry receives bank and gate together.
        refreshStackGateKnobForRow (row, true);
        readRowIntoEntry (row);
        break;
    case stackGateColumn:
        cell.ringStyle = 0;
        pushCellToKnob (column, row);
        readRowIntoEntry (row);
        break;
    default:
        markTouched (column, row);
        rereadAllRows();
        // The rest labels are built from the durations, which may have changed in several rows by
        // carrying.
        if (column == durationColumn)
            for (int r = 0; r < grid.rowCount; ++r)
                knobs[restColumn][(size_t) r]->repaint();
        break;
    }
    notifyChanged();
}

void StepEffects::onKnobPercent (int column, int row, int percent)
{
    grid.setPercent (column, row, percent);
    if (loadingWidgets)
        return;
    // Only this row is compared and stored, as no sticky state is touched here.
    readRowIntoEntry (row);
    notifyChanged();
}

// Turning a knob by hand takes its cell out of sticky mode 2 and back to 0, while modes 0 and 1
// stay. The visuals are then refreshed for the whole grid, because one changed mode can affect the
// rows that depend on it.
void StepEffects::markTouched (int column, int row)
{
    if (!isStickyColumn (column))
        return;
    auto& state = grid.sticky (column, row);
    if (state.mode == 2)
        state.mode = 0;
    grid.cell (column, row).ringStyle = state.mode;
    pushCellToKnob (column, row);
    applyStickyVisuals();
}

// Each click moves the cell on through the modes 0, 1, 2 and back to 0. Carried values are worked
// out again before the rows are stored, so entries receive the values now on screen.
void StepEffects::handleStickyClick (int column, int row)
{
    if (row < 0 || row >= kMaxRows)
        return;
    auto& state = grid.sticky (column, row);
    state.mode = state.mode == 0 ? 1 : (state.mode == 1 ? 2 : 0);
    applyStickyVisuals();
    rereadAllRows();
    notifyChanged();
}

// Settles what depends on sticky modes across rows, in this order: ring styles, the alternate lane
// each row shows, the values of rows that changed lane, then the carried values. The knobs are
// updated last, when the cells are final. Without a usable cue bank only the grid itself is
// carried through, with no CC lanes.
void StepEffects::applyStickyVisuals()
{
    grid.applyStickyRingStyles();
    // Kept so that a rest knob is repainted only where carrying changed the duration its label
    // depends on.
    std::array<int, kMaxRows> durationsBefore{};
    for (int row = 0; row < kMaxRows; ++row)
        durationsBefore[(size_t) row] = grid.cell (durationColumn, row).value;

    if (auto* cue = cueBankData(); cue != nullptr && !awaitingReload)
    {
        const int count = std::clamp (grid.rowCount, 1, kMaxRows);
        const auto moved = refreshAlternateColumn (grid, cue->patternEntries, count);
        if (moved.any())
        {
            // A row that now shows another lane takes that lane's values before anything is carried into it or
            // written back, so no lane is ever written with another lane's values.
            const juce::ScopedValueSetter<bool> loading (loadingWidgets, true);
            for (int row = 0; row < count; ++row)
            {
                if (!moved.test ((size_t) row))
                    continue;
                // Loading the row from its lane also replaces its alternative column, so state and
                // cell, which have just been worked out, are saved here and put back afterwards.
                const auto alternativeState = grid.sticky (alternativeColumn, row);
                const auto alternativeCell = grid.cell (alternativeColumn, row);
                loadRowFromLane (*cue, grid, row, grid.visibleAlternate[(size_t) row]);
                grid.sticky (alternativeColumn, row) = alternativeState;
                grid.cell (alternativeColumn, row) = alternativeCell;
                // The loaded cells bring their own ring styles, so those of this row are derived
                // again from the sticky modes.
                for (int column = 0; column < kColumnCount; ++column)
                    if (isStickyColumn (column))
                        grid.cell (column, row).ringStyle = grid.sticky (column, row).mode;
                // The loop at the end pushes sticky columns only, so a direction loaded from the
                // new lane is passed to its knob here.
                pushCellToKnob (directionColumn, row);
            }
        }
        // Comes after the lane changes, so values are carried from and into rows that already show
        // the right lane.
        refreshCarriedValues (grid, count, std::min (cue->midiCcLaneCount, kLaneColumnCount));
    }
    else
    {
        refreshCarriedValues (grid, grid.rowCount, 0);
    }

    for (int column = 0; column < kColumnCount; ++column)
        if (isStickyColumn (column))
            for (int row = 0; row < kMaxRows; ++row)
                pushCellToKnob (column, row);
    for (int row = 0; row < kMaxRows; ++row)
    {
        refreshRatchetDelayKnob (row);
        if (grid.cell (durationColumn, row).value != durationsBefore[(size_t) row])
            knobs[restColumn][(size_t) row]->repaint();
        // The gate depends on the stack bank of its row, which may have been carried, so its range
        // and enabled state are derived again without opening it in full.
        refreshStackGateKnobForRow (row, false);
    }
}

// ---- Menus -------------------------------------------------------------------------------------------------------

std::function<void (int)> StepEffects::guardedMenuResult (std::function<void (StepEffects&, int)> handler)
{
    // A menu answers later, when the page may be gone or bound to another pattern. The safe
    // pointer catches the first case and the generation number the second; in both the result is
    // dropped, so row and column indexes are not applied to a different pattern.
    juce::Component::SafePointer<StepEffects> page (this);
    const int generation = modelGeneration;
    return [page, generation, handler = std::move (handler)] (int result)
    {
        auto* alive = page.getComponent();
        if (alive == nullptr || alive->modelGeneration != generation)
            return;
        handler (*alive, result);
    };
}

// An installed presenter receives the menu as data and takes the place of the popup. The result
// callback is moved to whichever of the two is used.
void StepEffects::presentMenu (const MenuSpec& spec, juce::Component& target, std::function<void (int)> result)
{
    if (menuPresenter)
    {
        menuPresenter (spec, target, std::move (result));
        return;
    }
    toPopupMenu (spec).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), std::move (result));
}

void StepEffects::showInterpMenu (int column, int row)
{
    if (model == nullptr || !interpolatingColumn (column) || row < 0 || row >= kMaxRows)
        return;
    const auto& state = grid.sticky (column, row);
    // The interpolation choice belongs to sticky mode 1, so in modes 0 and 2 no menu opens.
    if (state.mode != 1)
        return;
    presentMenu (interpolationMenu (state.interp), *knobs[(size_t) column][(size_t) row],
                 guardedMenuResult ([column, row] (StepEffects& page, int result)
                                    { page.handleInterpMenuResult (column, row, result); }));
}

void StepEffects::handleInterpMenuResult (int column, int row, int result)
{
    if (model == nullptr || awaitingReload || !interpolatingColumn (column) || row < 0 || row >= kMaxRows)
        return;
    // Menu ids 1 to 4 stand for the stored values 0 to 3. A dismissed menu gives 0 and ends here.
    if (result < 1 || result > 4)
        return;
    auto& state = grid.sticky (column, row);
    // Choosing the current interpolation again is not reported as an edit.
    if (state.interp == result - 1)
        return;
    state.interp = result - 1;
    applyStickyVisuals();
    rereadAllRows();
    notifyChanged();
}

// More than a query: it stores pending rows and prepares the row's entry and snapshots before
// describing them. The flush comes first, so snapshots seeded here start from the values on
// screen.
MenuSpec StepEffects::alternateMenuForRow (int row)
{
    if (model == nullptr || row < 0 || row >= kMaxRows)
        return {};
    flushWidgetsToCueBankEntries();
    auto& cue = *cueBankData();
    ensureEntryCount (std::max (grid.rowCount, row + 1), cue.patternEntries);
    auto& laneOne = cue.patternEntries.write()[(size_t) row];
    seedAlternateSnapshotsIfNeeded (laneOne);
    return alternateMenu (laneOne.alternateActiveMask, laneOne.alternatePlaybackMode);
}

void StepEffects::showAlternateMenu (int row)
{
    if (model == nullptr || row < 0 || row >= kMaxRows)
        return;
    presentMenu (
        alternateMenuForRow (row), *knobs[alternativeColumn][(size_t) row],
        guardedMenuResult ([row] (StepEffects& page, int result) { page.handleAlternateMenuResult (row, result); }));
}

void StepEffects::handleAlternateMenuResult (int row, int result)
{
    // Lane items run from base + 1 to base + 4, mode items from base to base + 2. Other ids,
    // including that of a dismissed menu, are refused before anything is written.
    const bool laneItem = result > kAlternateLaneItemBase && result <= kAlternateLaneItemBase + 4;
    const bool modeItem = result >= kAlternateModeItemBase && result < kAlternateModeItemBase + 3;
    if (model == nullptr || awaitingReload || row < 0 || row >= grid.rowCount || !(laneItem || modeItem))
        return;
    auto& cue = *cueBankData();
    ensureEntryCount (grid.rowCount, cue.patternEntries);
    auto& laneOne = cue.patternEntries.write()[(size_t) row];
    seedAlternateSnapshotsIfNeeded (laneOne);

    if (modeItem)
    {
        laneOne.alternatePlaybackMode = result - kAlternateModeItemBase;
    }
    else if (const int lane = result - kAlternateLaneItemBase; lane >= 2)
    {
        const int before = normalisedMask (laneOne.alternateActiveMask);
        int mask = before;
        // Lanes are opened and closed as a run. Choosing lane 3 with only lane 1 active opens 2
        // and 3, giving mask 7; choosing lane 3 with all four active closes 3 and 4, giving mask
        // 3.
        if (laneActive (mask, lane))
            for (int k = lane; k <= 4; ++k)
                mask &= ~(1 << (k - 1));
        else
            for (int k = 2; k <= lane; ++k)
                mask |= 1 << (k - 1);
        mask = std::clamp (mask | 1, 1, 15);
        // A lane switched on starts from a fresh snapshot; its entry keeps whatever it held.
        for (int k = 2; k <= 4; ++k)
            if (laneActive (mask, k) && !laneActive (before, k))
                copyEntryToAlternateSnapshot (IntervalEntry{}, laneOne.altSnapshots[(size_t) k - 1]);
        laneOne.alternateActiveMask = mask;

        // The row stays on its lane if that is still active, and otherwise moves to one that is.
        const int shown = std::max (1, resolveAlternateForMask (grid.cell (alternativeColumn, row).value, mask));
        laneOne.alternateIndex = shown;
        grid.visibleAlternate[(size_t) row] = shown;
        // Range before value, because the slider would limit a newly opened lane to the old
        // highest one.
        updateAlternateKnobRange (row);
        grid.setValue (alternativeColumn, row, shown);
        pushCellToKnob (alternativeColumn, row);
        // Prepares the entry of the shown lane, so the reload on the next line has one to read.
        loadEditingAlternateToVisibleRow (row);
        reloadWidgetsQuietly();
        updateWidgetVisibility();
    }
    applyStickyVisuals();
    rereadAllRows();
    notifyChanged();
}

// Works on the entries and visibleAlternate, not on knobs. It moves the row's selection to an
// active lane, makes sure that lane has an entry for the row, copies the alternate settings into
// it and seeds its snapshots. The caller reloads the knobs afterwards.
void StepEffects::loadEditingAlternateToVisibleRow (int row)
{
    if (model == nullptr || row < 0 || row >= grid.rowCount)
        return;
    auto& cue = *cueBankData();
    ensureEntryCount (grid.rowCount, cue.patternEntries);
    auto& laneOne = cue.patternEntries.write()[(size_t) row];
    const int mask = normalisedMask (laneOne.alternateActiveMask);
    laneOne.alternateIndex = resolveAlternateForMask (laneOne.alternateIndex, mask);
    grid.visibleAlternate[(size_t) row] = laneOne.alternateIndex;
    auto& list = laneList (cue, laneOne.alternateIndex);
    ensureEntryCount (grid.rowCount, list);
    auto& shown = list.write()[(size_t) row];
    copyAlternateSettings (laneOne, shown, laneOne.alternateIndex, mask);
    seedAlternateSnapshotsIfNeeded (shown);
}

// The knob reaches up to the highest active lane, even if a lane below it is off; resolving a
// choice to an active lane happens when the value is used. A row without an entry offers lane 1
// only.
void StepEffects::updateAlternateKnobRange (int row)
{
    if (row < 0 || row >= kMaxRows)
        return;
    int highest = 1;
    if (auto* cue = cueBankData(); cue != nullptr && row < (int) cue->patternEntries.size())
        highest = highestActiveAlternate (normalisedMask (cue->patternEntries[(size_t) row].alternateActiveMask));
    grid.setRange (alternativeColumn, row, 1, highest);
    pushCellToKnob (alternativeColumn, row);
}

void StepEffects::showRatchetDelaySyncMenu (int row)
{
    // Only ratchet type 5 has a delay, so there is no note value to choose for the others.
    if (model == nullptr || row < 0 || row >= grid.rowCount || grid.cell (ratchetTypeColumn, row).value != 5)
        return;
    presentMenu (ratchetDelaySyncMenu (grid.ratchetDelaySyncValues[(size_t) row]),
                 *knobs[ratchetTypeColumn][(size_t) row],
                 guardedMenuResult ([row] (StepEffects& page, int result)
                                    { page.handleRatchetDelaySyncMenuResult (row, result); }));
}

// The note value keeps the stored milliseconds, so going back to free time finds them again.
void StepEffects::handleRatchetDelaySyncMenuResult (int row, int result)
{
    const auto sync = ratchetDelaySyncForMenuResult (result);
    if (!sync || model == nullptr || row < 0 || row >= grid.rowCount)
        return;
    grid.ratchetDelaySyncValues[(size_t) row] = *sync;
    markTouched (ratchetTypeColumn, row);
    knobs[ratchetTypeColumn][(size_t) row]->repaint();
    rereadAllRows();
    notifyChanged();
}

int StepEffects::selectedStackBankForGateRow (int row) const
{
    if (row < 0 || row >= kMaxRows)
        return -1;
    // Reads the cell rather than the stored entry, so a bank just turned to counts before its row
    // is written.
    return selectedStackBankForGateValue (grid.cell (stackBankColumn, row).value);
}

// Notices stack banks that changed their size since the last look and sets the gates using them to
// the new size. If a bank grows from 4 to 6 notes, matching entries get a gate of 6, which also
// replaces a gate set by hand. The knobs are refreshed once, after all stack banks are handled.
void StepEffects::syncStackGateKnobsToStackBankSizes()
{
    if (!stackBankSizeProvider || model == nullptr)
        return;
    auto& cue = *cueBankData();
    auto& cache = stackGateSizeCache[(size_t) clampBank (model->cueBank)];
    bool snapped = false;
    for (int j = 0; j < kStackBankCount; ++j)
    {
        const int size = std::clamp (stackBankSizeProvider (j), 0, kMaxStackGate);
        // Stores the new size and hands back the previous one in a single step, so a change is
        // acted on once.
        const int seen = std::exchange (cache[(size_t) j], size);
        // A bank's first poll only records: switching banks or installing the provider snaps nothing.
        if (seen < 0 || seen == size)
            continue;
        // Covers the lists of the other alternates as well, so a lane that is not on screen does
        // not keep a gate made for the old size.
        for (auto* list : {&cue.intervalEntries, &cue.patternEntries, &cue.patternAlt2Entries, &cue.patternAlt3Entries,
                           &cue.patternAlt4Entries, &cue.userEntries})
            snapStackGateOverridesForBankInEntries (list->write(), j, size, grid.rowCount);
        snapped = true;
    }
    if (!snapped)
        return;
    for (int row = 0; row < kMaxRows; ++row)
        refreshStackGateKnobForRow (row, false);
    rowContent.repaint();
    repaint();
    notifyChanged();
}

// Derives the gate cell from the model and the row's stack bank, then updates the knob.
// resetToFull is passed when a new bank was chosen; other callers keep the stored gate.
void StepEffects::refreshStackGateKnobForRow (int row, bool resetToFull)
{
    if (model == nullptr || row < 0 || row >= kMaxRows)
        return;
    refreshStackGateCell (*model, grid, row, resetToFull, codecContext());
    auto& knob = *knobs[stackGateColumn][(size_t) row];
    const bool hasBank = grid.cell (stackBankColumn, row).value >= 1;
    // Without a stack bank there is nothing to gate, so the knob is dimmed and takes no input.
    knob.setEnabled (hasBank);
    knob.setAlpha (hasBank ? 1.0f : 0.34f);
    pushCellToKnob (stackGateColumn, row);
}

void StepEffects::refreshRatchetDelayKnob (int row)
{
    auto& knob = *knobs[ratchetTypeColumn][(size_t) row];
    const bool delay = grid.cell (ratchetTypeColumn, row).value == 5;
    // Repainted only on a real change, because this is called for all rows on each visibility
    // update.
    if (knob.secondaryEnabled != delay)
    {
        knob.secondaryEnabled = delay;
        knob.repaint();
    }
}

// Knobs mirror their cells without notification; only what changed is repainted.
void StepEffects::pushCellToKnob (int column, int row)
{
    auto& knob = *knobs[(size_t) column][(size_t) row];
    const auto& cell = grid.cell (column, row);
    bool changed = false;
    if ((int) knob.slider.getMinimum() != cell.minimum || (int) knob.slider.getMaximum() != cell.maximum)
    {
        knob.slider.setRange (cell.minimum,
                              std::max (cell.maximum, cell.minimum) + (cell.maximum > cell.minimum ? 0 : 0), 1.0);
        changed = true;
    }
    // Compared after the range was set, as a new range may already have moved the slider's value.
    if ((int) knob.slider.getValue() != cell.value)
    {
        knob.slider.setValue (cell.value, juce::dontSendNotification);
        changed = true;
    }
    if (knob.percent != cell.percent || knob.secondaryValue != cell.secondary || knob.ringStyle != cell.ringStyle)
    {
        knob.percent = cell.percent;
        knob.secondaryValue = cell.secondary;
        knob.ringStyle = cell.ringStyle;
        changed = true;
    }
    if (changed)
        knob.repaint();
}

void StepEffects::pushAllCellsToKnobs()
{
    for (int column = 0; column < kColumnCount; ++column)
        for (int row = 0; row < kMaxRows; ++row)
            pushCellToKnob (column, row);
    for (int row = 0; row < kMaxRows; ++row)
    {
        refreshRatchetDelayKnob (row);
        // A rest label can change while its own cell does not, because it also shows the duration
        // and the lock, so pushing the cells alone would miss it.
        knobs[restColumn][(size_t) row]->repaint();
    }
}

// ---- Views, visibility and layout ------------------------------------------------------------------------------

void StepEffects::switchView (View newView)
{
    // The clock view and numbers outside the known views are refused, and the present view stays.
    if (newView == clockView || newView < intervalsView || newView > patternMatrixView)
        return;
    view = newView;
    patternMatrixVisible = view == patternMatrixView;
    if (view == midiView)
        syncMidiLaneControlsFromModel();
    if (view == patternMatrixView)
        syncPatternMatrixControlsFromModel();
    // Sizes may have changed since the last poll ended, so gates are brought up to date before the
    // view appears.
    syncStackGateKnobsToStackBankSizes();
    updateViewButtonAppearance();
    updateWidgetVisibility();
    relayoutAndRepaint();
    // Called last, when visibility and layout already belong to the new view, so a listener can
    // ask for the page's bounds.
    if (onViewChanged)
        onViewChanged();
}

LitButton& StepEffects::getViewTab (View v)
{
    switch (v)
    {
    case stepsView:
        return stepsTab;
    case clockView:
        return clockTab;
    case stacksView:
        return stacksTab;
    case midiView:
        return midiTab;
    case patternMatrixView:
        return matrixTab;
    case intervalsView:
    default:
        return intervalsTab;
    }
}

void StepEffects::updateViewButtonAppearance()
{
    // The tabs are coloured from one comparison with the current view, so exactly one view can
    // look selected.
    for (auto v : {intervalsView, stepsView, clockView, stacksView, midiView, patternMatrixView})
    {
        auto& tab = getViewTab (v);
        const bool current = v == view;
        tab.setColour (juce::TextButton::buttonColourId, current ? LitColours::cornflower : juce::Colours::darkgrey);
        tab.setColour (juce::TextButton::textColourOffId, current ? juce::Colours::white : juce::Colours::lightgrey);
        tab.setLit (current);
    }
}

int StepEffects::getEmbeddedControlsView() const
{
    return embeddedPanelModeForView ((int) view);
}

juce::Rectangle<int> StepEffects::getEmbeddedControlsBoundsInParent() const
{
    const auto bounds = embeddedPanelBounds (getLocalBounds(), (int) view);
    // The rectangle is worked out in the page's coordinates and moved by its position to become
    // the parent's. An empty one in the MIDI view is passed on unmoved.
    return bounds.isEmpty() && view == midiView ? bounds : bounds.translated (getX(), getY());
}

// Answers for the current view and a given width. It measures on an imagined page 10000 high, so
// the height being asked for does not limit the layout it is derived from.
int StepEffects::smallestHeightShowingOneRow (int pageWidth) const
{
    if (view == patternMatrixView)
        return patternmatrix::smallestPageHeightShowingOneRow (patternMatrixPage (pageWidth, 10000),
                                                               patternMatrix.getScrollBarThickness());
    // Views without a step grid need no room for a row, so a body height of 0 is enough.
    if (view < stepsView || view > midiView)
        return pageHeightForBody ((int) view, pageWidth, 0);

    const auto rows = computePageLayout ({0, 0, pageWidth, 10000}, (int) view).viewport;
    const bool wider = getRequiredRowWidth (computeLayout()) > rows.getWidth();
    // A row wider than the viewport brings a horizontal scroll bar, which would cover part of the
    // single row unless its thickness is added.
    return pageHeightForOneGridRow ((int) view, pageWidth, wider ? viewport.getScrollBarThickness() : 0);
}

// Decides in one place what is visible from void mode, view, row count and lane count. Call it
// after changing one of these, and lay the page out afterwards. In void mode only the title bar is
// left.
void StepEffects::updateWidgetVisibility()
{
    for (int row = 0; row < kMaxRows; ++row)
        refreshRatchetDelayKnob (row);

    const bool normal = !voidPatternMode;
    for (auto* tab : {&intervalsTab, &stepsTab, &stacksTab, &midiTab, &matrixTab})
        tab->setVisible (normal);
    tabSeparator.setVisible (normal);
    clockTab.setVisible (false);
    offsetKnob.setVisible (false);
    updateTitleBarVisibility();
    cutKnob.setVisible (normal);
    foldKnob.setVisible (normal);
    monoPolyCombo.setVisible (normal);
    for (auto& button : bankButtons)
        button.setVisible (normal);

    const bool rowsShown = normal && view >= stepsView && view <= midiView;
    viewport.setVisible (rowsShown);
    const auto layout = computeLayout();
    for (int column = 0; column < kColumnCount; ++column)
    {
        // A width of 0 marks a column the current view does not show.
        const bool columnShown = rowsShown && layout[column].width > 0;
        for (int row = 0; row < kMaxRows; ++row)
            knobs[(size_t) column][(size_t) row]->setVisible (columnShown && row < grid.rowCount);
    }
    for (int row = 0; row < kMaxRows; ++row)
        refreshStackGateKnobForRow (row, false);

    const bool laneControlsShown = normal && view == midiView;
    const int lanes = model != nullptr ? clampedCcLaneCount (cueBankData()->midiCcLaneCount) : 0;
    removeCcLaneButton.setVisible (laneControlsShown);
    addCcLaneButton.setVisible (laneControlsShown);
    for (int k = 0; k < kLaneColumnCount; ++k)
        ccLaneHeaderKnobs[(size_t) k]->setVisible (laneControlsShown && k < lanes);
    setPatternMatrixControlsVisible (normal && view == patternMatrixView);
}

StepEffects::ColLayout StepEffects::computeLayout() const
{
    const auto* cue = cueBankData();
    // View, direction flag, duration lock and the number of CC lanes decide the columns.
    // Visibility, bounds and headers all use this result, so a knob and its heading are shown or
    // left out together.
    return stepfx::computeLayout ((int) view, perStepDirectionEnabled, durationLocked,
                                  cue != nullptr ? std::min (cue->midiCcLaneCount, kLaneColumnCount) : 0);
}

// Moves the knobs far outside the content, so knobs of rows not laid out cannot cover visible
// ones.
void StepEffects::hideRow (int row)
{
    for (int column = 0; column < kColumnCount; ++column)
        knobs[(size_t) column][(size_t) row]->setBounds (-10000, -10000, 10, 10);
}

void StepEffects::layoutRow (int row, int y, const ColLayout& layout)
{
    // The whole row is moved away first, because columns without a width get no bounds below and
    // would otherwise stay where an earlier view put them.
    hideRow (row);
    for (int column = 0; column < kColumnCount; ++column)
        if (layout[column].width > 0)
            knobs[(size_t) column][(size_t) row]->setBounds (layout[column].x, y + 1, layout[column].width, kKnobSize);
}

void StepEffects::relayoutAndRepaint()
{
    resized();
    rowContent.repaint();
    repaint();
}

void StepEffects::resized()
{
    const auto local = getLocalBounds();
    const auto page = computePageLayout (local, (int) view);
    // The title bar is laid out in void mode too, so it comes before the return.
    layoutPatternTitleControls (titleAreaForPage (local));
    if (voidPatternMode)
        return;

    const auto tabs = computeTabRow (page.tabRow, view < 6);
    intervalsTab.setBounds (tabs.intervals);
    tabSeparator.setBounds (tabs.separator);
    stepsTab.setBounds (tabs.steps);
    stacksTab.setBounds (tabs.stacks);
    midiTab.setBounds (tabs.midi);
    matrixTab.setBounds (tabs.matrix);
    clockTab.setBounds ({});
    offsetKnob.setBounds ({});
    cutKnob.setBounds (tabs.cut);
    foldKnob.setBounds (tabs.fold);
    monoPolyCombo.setBounds (tabs.monoPoly);
    for (size_t b = 0; b < 4; ++b)
        bankButtons[b].setBounds (tabs.banks[b]);

    // Outside the MIDI view a default layout is applied, so the lane controls do not keep the
    // bounds of an earlier visit.
    const auto lanes = view == midiView ? computeLaneHeaderLayout (page.laneColumn) : LaneHeaderLayout{};
    removeCcLaneButton.setBounds (lanes.remove);
    addCcLaneButton.setBounds (lanes.add);
    for (size_t k = 0; k < (size_t) kLaneColumnCount; ++k)
        ccLaneHeaderKnobs[k]->setBounds (lanes.headers[k]);

    if (view < stepsView || view > midiView)
    {
        for (int row = 0; row < kMaxRows; ++row)
            hideRow (row);
        if (view == patternMatrixView)
            layoutPatternMatrixRows();
        return;
    }

    const auto layout = computeLayout();
    viewport.setBounds (page.viewport);
    const int required = getRequiredRowWidth (layout);
    // Only a row wider than the viewport needs the horizontal bar, and that bar then takes its
    // thickness from the visible height.
    const bool wider = required > page.viewport.getWidth();
    const int barThickness = wider ? viewport.getScrollBarThickness() : 0;
    // The content fills at least the visible area. Subtracting the bar keeps a short grid from
    // becoming too tall by the bar's thickness, which would bring up a vertical scroll bar as
    // well.
    rowContent.setSize (std::max (page.viewport.getWidth(), required),
                        std::max (grid.rowCount * kRowPitch + 3, page.viewport.getHeight() - barThickness));
    viewport.setScrollBarsShown (true, wider);
    if (scrollBarFader != nullptr)
        scrollBarFader->setScrollBarsNeeded (true, wider);
    for (int row = 0; row < kMaxRows; ++row)
    {
        if (row < grid.rowCount)
            layoutRow (row, getRowY (row), layout);
        else
            hideRow (row);
    }
}

juce::Rectangle<int> StepEffects::getPatternTitleBarBounds() const
{
    return patternTitleBarBounds (getLocalBounds(), getPermanentTitleControlsWidth(), voidPatternMode);
}

int StepEffects::getPermanentTitleControlsWidth() const
{
    // The clock multiplier takes room only while the input is another pattern, so the width of the
    // title controls depends on the input in effect.
    const bool multiplier = model != nullptr && effectiveMidiInput (*model, false).isFromPattern();
    return permanentTitleControlsWidth (voidPatternMode, multiplier);
}

// ---- Title bar and page state ----------------------------------------------------------------------------------

void StepEffects::setDurationLocked (bool locked)
{
    // Set before the loop, because the rest labels repainted there read the lock.
    durationLocked = locked;
    for (int row = 0; row < kMaxRows; ++row)
    {
        auto& duration = *knobs[durationColumn][(size_t) row];
        duration.setAlpha (locked ? 0.35f : 1.0f);
        duration.setEnabled (!locked);
        duration.setTooltip (durationTooltip (locked));
        duration.repaint();
        knobs[restColumn][(size_t) row]->repaint();
    }
    if (auto* cue = cueBankData(); cue != nullptr && !awaitingReload)
    {
        // Only the shown rows: the knobs of hidden rows may still hold another bank's or pattern's values.
        auto& list = laneList (*cue, cue->editingAlternate);
        const int n = std::min ((int) list.size(), grid.rowCount);
        for (int row = 0; row < n; ++row)
        {
            // Written only where it changes: a bank shown under the lock it was stored with stays as it was.
            const auto& cell = grid.cell (durationColumn, row);
            const int mode = modeFromKnob (cell.ringStyle);
            // Under the lock the entry stores 0, while the grid cell keeps its value. Unlocking
            // therefore writes the shown duration back.
            const float duration = locked ? 0.0f : (float) durationBeats (cell.value);
            if (list[(size_t) row].durationMode == mode && list[(size_t) row].noteDurationOverride == duration)
                continue;
            auto& entry = list.write()[(size_t) row];
            entry.durationMode = mode;
            entry.noteDurationOverride = duration;
        }
    }
    updateWidgetVisibility();
    relayoutAndRepaint();
    notifyChanged();
}

void StepEffects::setPerStepDirectionEnabled (bool enabled)
{
    if (perStepDirectionEnabled == enabled)
        return;
    // Pending rows are stored while the old setting still holds, because the codec receives this
    // flag and may treat the direction differently afterwards.
    flushWidgetsToCueBankEntries();
    perStepDirectionEnabled = enabled;
    updateWidgetVisibility();
    relayoutAndRepaint();
    notifyChanged();
}

void StepEffects::setIntervalRowLabelsProvider (std::function<std::vector<juce::String>()> provider)
{
    intervalRowLabelsProvider = std::move (provider);
    syncRowsFromInput();
    updateProviderTimer();
}

void StepEffects::setStaticPatternNotesProvider (std::function<std::vector<int>()> provider)
{
    staticPatternNotesProvider = std::move (provider);
    // Done before the return below, so polling starts or stops with the provider even when no
    // pattern is bound.
    updateProviderTimer();
    auto* cue = cueBankData();
    if (cue == nullptr || cue->mode > 1)
        return;
    refreshFoldKnobForCurrentPattern();
    rebuildRowsForCurrentBank();
    // Another provider may give another number of rows, so the values are loaded again for the
    // rows now shown.
    loadCueBankEntriesToWidgets();
    updateWidgetVisibility();
    relayoutAndRepaint();
}

void StepEffects::setStackBankSizeProvider (std::function<int (int)> provider)
{
    stackBankSizeProvider = std::move (provider);
    // Sizes from the previous provider are forgotten. Otherwise the next poll would take the
    // difference between two providers for a resized bank and overwrite stored gates.
    resetStackGateSizeCache (-1);
    for (int row = 0; row < kMaxRows; ++row)
        refreshStackGateKnobForRow (row, false);
    updateProviderTimer();
}

void StepEffects::setPermanentSequenceControlStateProvider (std::function<PermanentSequenceControlState()> provider)
{
    permanentSequenceControlStateProvider = std::move (provider);
    refreshPermanentSequenceControlsFromModel();
}

StepEffects::MadrigalRoutingContext StepEffects::getMadrigalRoutingContext() const
{
    if (model != nullptr && madrigalRoutingContextProvider)
        return madrigalRoutingContextProvider (*model);
    return {};
}

// Every edit ends here: while the cue bank is the prime bank, what was edited beside the rows (cut, fold, the
// duration lock, a lane's alternates) reaches the other banks too, as the rows do.
void StepEffects::notifyChanged()
{
    // While the page waits for a reload nothing is copied between banks, but the callback below
    // still runs.
    if (!awaitingReload)
        copyPrimeCueBankToOtherBanks();
    if (onChange)
        onChange();
}

// ---- Painting ----------------------------------------------------------------------------------------------------

void StepEffects::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::darkgrey.withAlpha (0.08f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    const auto plate = getPatternTitleBarBounds().toFloat();
    g.setColour (juce::Colour (0xff202124));
    g.fillRoundedRectangle (plate, 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.42f));
    g.drawRoundedRectangle (plate, 4.0f, 1.0f);

    if (voidPatternMode)
        return;
    if (view >= stepsView && view <= midiView)
        paintGridHeaders (g);
    if (view == patternMatrixView)
        paintPatternMatrix (g);
}

// The headings lie above the viewport and are painted by the page, so they stay in place when the
// rows scroll vertically. Horizontal scrolling is followed by shifting the text.
void StepEffects::paintGridHeaders (juce::Graphics& g)
{
    const auto port = viewport.getBounds();
    // The strip needs 16 pixels above the viewport; without that room nothing is drawn.
    if (port.getY() < 16 || port.getWidth() <= 0)
        return;
    g.setColour (juce::Colour (0xff1f2326));
    const auto frame =
        juce::Rectangle<int> (port.getX() - 2, port.getY() - 20, port.getWidth() + 4, port.getHeight() + 22).toFloat();
    g.fillRoundedRectangle (frame, 5.0f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawRoundedRectangle (frame, 5.0f, 1.0f);

    const juce::Rectangle<int> strip (port.getX(), port.getY() - 16, port.getWidth(), kHeaderStripHeight);
    juce::Graphics::ScopedSaveState state (g);
    // Headings of columns scrolled out to the side would otherwise run over the frame.
    g.reduceClipRegion (strip);
    g.setFont (juce::Font (9.5f));
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    const int scroll = viewport.getViewPositionX();
    const int x0 = strip.getX() - scroll;
    g.drawText ("Target", x0 + 2, strip.getY(), kLabelColumnWidth - 2, strip.getHeight(),
                juce::Justification::centredLeft);

    const auto layout = computeLayout();
    auto header = [&] (int column, const juce::String& text)
    {
        const auto& slot = layout[column];
        // The text gets 6 pixels more on each side than its knob, so short names fit above narrow
        // columns. Columns without a width are skipped, which lets the callers name columns the
        // view may not show.
        if (slot.width > 0)
            g.drawText (text, x0 + slot.x - 6, strip.getY(), slot.width + 12, strip.getHeight(),
                        juce::Justification::centred);
    };
    if (view == stepsView)
    {
        header (directionColumn, "Dir");
        header (velocityColumn, "Vel");
        header (restColumn, "Rest");
        header (gateColumn, "Gate");
        header (durationColumn, "Dur");
        header (ratchetCountColumn, "Rat#");
        header (ratchetTypeColumn, "RatT");
    }
    else if (view == stacksView)
    {
        header (ratchetCountColumn, "Rat#");
        header (ratchetTypeColumn, "RatT");
        header (stackBankColumn, "Stk");
        header (stackGateColumn, "SnG");
    }
    else if (view == midiView && model != nullptr)
    {
        const auto& cue = *cueBankData();
        // Goes through all lanes; those not in use have no width and draw nothing.
        for (int k = 0; k < kLaneColumnCount; ++k)
        {
            header (laneColumn (k), ccLaneName (cue.midiCcLanes[(size_t) k].ccNumber));
        }
    }
    header (alternativeColumn, "Alt");
}

void StepEffects::RowContent::paint (juce::Graphics& g)
{
    if (page.view < stepsView || page.view > midiView)
        return;
    const int rows = page.grid.rowCount;
    const int highlighted = page.getHighlightedRow();
    const auto clip = g.getClipBounds();
    // Fetched once for the whole paint, because building the labels asks the notes provider.
    const auto labels = page.getVisibleRowLabels();
    const bool followsPattern =
        page.model != nullptr && (page.cueBankData()->mode == 1 || page.cueBankData()->mode == 2);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    for (int r = 0; r < rows; ++r)
    {
        const int y = getRowY (r);
        // Rows outside the area being repainted are skipped, which keeps small repaints cheap with
        // many rows.
        if (y > clip.getBottom() || y + kRowPitch < clip.getY())
            continue;
        if (r % 2 == 0)
        {
            g.setColour (juce::Colours::white.withAlpha (0.04f));
            g.fillRect (0, y, getWidth(), 28);
        }
        if (r == highlighted)
        {
            const auto box =
                juce::Rectangle<float> (1.0f, (float) y + 1.0f, (float) std::max (getWidth(), 0) - 2.0f, 26.0f);
            g.setColour (juce::Colour (0xff9fd4ff).withAlpha (0.105f));
            g.fillRoundedRectangle (box, 4.0f);
            g.setColour (juce::Colour (0xff9fd4ff).withAlpha (0.18f));
            g.drawRoundedRectangle (box, 4.0f, 1.0f);
        }
        g.setColour (followsPattern ? kFollowedStepName : juce::Colours::white.withAlpha (0.88f));
        g.drawFittedText (labels[r], 2, y, 76, 28, juce::Justification::centredLeft, 1);
    }
    g.setColour (juce::Colours::grey.withAlpha (0.15f));
    // Separates the names from the knobs; the text above ends at 78, two pixels before the line.
    g.drawVerticalLine (80, 0.0f, (float) getHeight());
}
