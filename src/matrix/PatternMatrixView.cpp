/*
 * Shows the pattern's modulation rows as combos, knobs and buttons in a scrolling area and carries
 * user changes back into the pattern. A handler puts the new selection or value on the row's entry
 * in faces, lets a rule adjust it where one applies, and calls captureRow to store the row,
 * refresh the widgets and report the edit. In the other direction syncFromModel rebuilds the faces
 * from the pattern and mirrorRow pushes them onto the widgets, with the mirroring flag set so that
 * the handlers stay quiet. mirrorRow sets visibility but not positions, so a change in which
 * controls are shown must be followed by relayOut.
 */
#include "matrix/PatternMatrixView.h"
#include "matrix/MatrixRowEdits.h"
#include "matrix/PatternMatrixLayout.h"
#include "matrix/PatternMatrixRules.h"
#include "modulation/ModulationRangeRegistry.h"

// The Pattern Matrix view of the StepFX page: eight modulation rows of the focused pattern. Every row's widgets show
// its face; the rules decide the faces, this file moves values between faces, widgets and the pattern.

using namespace patternmatrix;

namespace
{
const juce::Colour kBoxBackground{0xff252a2d};
const juce::Colour kChooseOnColour{0xff30363a};
const juce::Colour kCardColour{0xff202326};

bool validRow (int row)
{
    return row >= 0 && row < kRowCount;
}

// Rebuilds the list only when it differs from the one last shown, or when the box holds a
// different number of entries, as a box that was never filled does. Separators carry no id and are
// not counted by getNumItems, so the count compares with items.size(). Clearing the box also drops
// its selection, which is why the selection is set after the rebuild; an id of 0 leaves nothing
// selected.
void fillCombo (juce::ComboBox& box, const std::vector<ComboItem>& items, const std::vector<ComboItem>& shownItems,
                int selectedId)
{
    if (items != shownItems || box.getNumItems() != (int) items.size())
    {
        box.clear (juce::dontSendNotification);
        for (const auto& item : items)
        {
            if (item.separatorBefore)
                box.addSeparator();
            box.addItem (item.text, item.id);
        }
    }
    if (box.getSelectedId() != selectedId)
        box.setSelectedId (selectedId, juce::dontSendNotification);
}

// The slider is left alone when both ends already match. Setting a range can pull the slider's
// current value inside it, so callers set the value afterwards.
void setKnobRange (CircleKnob& knob, int low, int high)
{
    if ((int) knob.slider.getMinimum() != low || (int) knob.slider.getMaximum() != high)
        knob.slider.setRange (low, high, 1.0);
}

// The returned function holds its own copy of the destination, so it does not follow later
// changes: mirrorRow has to install a new one when the face's rangeLabelDestination changes.
std::function<juce::String (int)> rangeLabelFor (int destination)
{
    return [destination] (int value)
    { return labelForModMatrixRangeValue (destination, value, ModMatrixRangeLabelStyle::patternMatrix); };
}
} // namespace

// ---- Building ----------------------------------------------------------------------------------------------------

PatternMatrixView::PatternMatrixView (juce::LookAndFeel& comboLookToUse, juce::LookAndFeel& rowMenuButtonLookToUse)
    : comboLook (comboLookToUse), rowMenuButtonLook (rowMenuButtonLookToUse)
{
    // The strips are painted by the scrolled content, behind its child widgets, so they move along
    // with the rows.
    content.onPaint = [this] (juce::Graphics& g) { paintStrips (g); };
    // The false keeps ownership of content with this view; the viewport must not delete it.
    setViewedComponent (&content, false);
    setScrollBarsShown (true, false);
    scrollBars = std::make_unique<HoverFadingScrollBars> (*this, *this, 5000);
    for (int row = 0; row < kRowCount; ++row)
        buildRow (row);
}

PatternMatrixView::~PatternMatrixView()
{
    // The scroll bar helper was given references to this view, so it goes first, while the view is
    // still whole. The content is then detached, because as a member it is destroyed before the
    // viewport base class.
    scrollBars.reset();
    setViewedComponent (nullptr, false);
}

// Runs once per row from the constructor. The widgets are added as hidden children and stay hidden
// until mirrorRow decides what the row shows. The handlers capture the row index rather than a
// pointer to a face or model row, so each call looks up the current one.
void PatternMatrixView::buildRow (int row)
{
    const auto r = (size_t) row;
    auto styleBox = [this] (juce::ComboBox& box, const char* tooltip)
    {
        box.setLookAndFeel (&comboLook);
        box.setColour (juce::ComboBox::backgroundColourId, kBoxBackground);
        box.setColour (juce::ComboBox::textColourId, juce::Colours::white.withAlpha (0.88f));
        box.setTooltip (tooltip);
        content.addChildComponent (box);
    };
    auto makeKnob = [this] (const char* tooltip, int low, int high, int value, std::function<juce::String (int)> label)
    {
        auto knob = std::make_unique<CircleKnob> (tooltip, std::move (label));
        knob->slider.setRange (low, high, 1.0);
        knob->slider.setValue (value, juce::dontSendNotification);
        knob->valuePlacement = CircleKnob::ValuePlacement::below; // a row's knob is too small to write on
        knob->setTooltip (tooltip);
        content.addChildComponent (*knob);
        return knob;
    };

    styleBox (sourceBoxes[r], "Source");
    styleBox (cadenceModeBoxes[r], "Source Detail 1");
    styleBox (detailBoxes[r], "Source Detail 2");
    // This label and the kDestinationNone labels below must match the defaults of
    // PatternMatrixRowFace. shownFaces starts from those defaults, and mirrorRow replaces a label
    // only when the face differs from the one shown before.
    amountKnobs[r] = makeKnob ("Amount", -100, 100, 0, [] (int v) { return amountText (AmountLabel::plain, v); });
    styleBox (destinationBoxes[r], "Destination");
    styleBox (bankTargetBoxes[r], "Destination Pattern Bank");
    // The bank list is the same for each row and does not change, so it is filled once here, with
    // an empty shown list. Id 1 is "All".
    fillCombo (bankTargetBoxes[r], bankTargetItems(), {}, 1);
    rangeMinKnobs[r] = makeKnob ("Range Min", 0, 127, 0, rangeLabelFor (kDestinationNone));
    rangeMaxKnobs[r] = makeKnob ("Range Max", 0, 127, 127, rangeLabelFor (kDestinationNone));

    auto& choose = chooseButtons[r];
    choose.setButtonText ("Choose");
    choose.setTooltip ("Choose Alternate Steps");
    choose.setColour (juce::TextButton::buttonColourId, kBoxBackground);
    choose.setColour (juce::TextButton::buttonOnColourId, kChooseOnColour);
    choose.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.88f));
    choose.setColour (juce::TextButton::textColourOnId, juce::Colours::white.withAlpha (0.88f));
    content.addChildComponent (choose);
    auto& menu = rowMenuButtons[r];
    menu.setTooltip ("Matrix Row Menu");
    menu.setLookAndFeel (&rowMenuButtonLook);
    content.addChildComponent (menu);

    sourceBoxes[r].onChange = [this, row] { onSourceChanged (row); };
    cadenceModeBoxes[r].onChange = [this, row] { onCadenceModeChanged (row); };
    detailBoxes[r].onChange = [this, row] { onDetailChanged (row); };
    destinationBoxes[r].onChange = [this, row] { onDestinationChanged (row); };
    bankTargetBoxes[r].onChange = [this, row] { onBankTargetChanged (row); };
    amountKnobs[r]->onValueChange = [this, row] (int)
    {
        if (mirroring)
            return;
        // The face takes the slider's own double, not the int handed to the callback, because
        // faces keep knob values unrounded.
        faces[(size_t) row].amount = amountKnobs[(size_t) row]->slider.getValue();
        captureRow (row);
    };
    rangeMinKnobs[r]->onValueChange = [this, row] (int)
    {
        if (mirroring)
            return;
        // The rule may move the other end too: dragging the minimum to 90 while the maximum is 60
        // takes the maximum to 90. Both knobs therefore need mirroring, and the mirrorRow after
        // captureRow does this even when no pattern is bound, where captureRow returns early.
        applyRangeMinChoice (faces[(size_t) row], rangeMinKnobs[(size_t) row]->slider.getValue());
        captureRow (row);
        mirrorRow (row);
    };
    rangeMaxKnobs[r]->onValueChange = [this, row] (int)
    {
        if (mirroring)
            return;
        applyRangeMaxChoice (faces[(size_t) row], rangeMaxKnobs[(size_t) row]->slider.getValue());
        captureRow (row);
        mirrorRow (row);
    };
    choose.onClick = [this, row]
    {
        // The destination is read at the moment of the click, since one button serves both
        // choosers.
        if (faces[(size_t) row].destinationId == kDestinationOctShift)
            showOctShiftChoices (row);
        else
            showAlternateChoices (row);
    };
    menu.onClick = [this, row]
    {
        if (onRowMenuRequested)
            onRowMenuRequested (row);
    };
}

// ---- Faces and widgets -------------------------------------------------------------------------------------------

PatternMatrixContext PatternMatrixView::currentContext() const
{
    // Asked afresh on each call, so a newly bound pattern is picked up at once. Without a callback
    // the result is a null pattern with one row and one step.
    return context ? context() : PatternMatrixContext{};
}

// Returns a pointer into the bound pattern itself, so writing through it changes the pattern. Null
// means that no pattern is bound or the row is outside 0 to kRowCount - 1; callers rely on this as
// their bounds check. Fetch it again for each action instead of keeping it, because the binding
// can change.
ModMatrixRow* PatternMatrixView::modelRow (int row) const
{
    auto* pattern = currentContext().pattern;
    return pattern != nullptr && validRow (row) ? &pattern->patternMatrix[(size_t) row] : nullptr;
}

// An index out of range gives the nearest row's face: -1 gives the first row and kRowCount the
// last.
const PatternMatrixRowFace& PatternMatrixView::getFace (int row) const
{
    return faces[(size_t) std::clamp (row, 0, kRowCount - 1)];
}

// Copies one face onto its widgets and never writes to the pattern. shownFaces holds the face from
// the previous call and decides which lists and labels need replacing. Only visibility is set
// here; positions come from layOut.
void PatternMatrixView::mirrorRow (int row)
{
    if (!validRow (row))
        return;
    const auto r = (size_t) row;
    const auto& face = faces[r];
    auto& shown = shownFaces[r];
    // The handlers return at once while this is set, so a widget that reports a change during
    // mirroring cannot write a half-updated row back. The setter restores the old value when the
    // function ends.
    const juce::ScopedValueSetter<bool> mirroringNow (mirroring, true);

    fillCombo (sourceBoxes[r], face.sourceItems, shown.sourceItems, face.sourceId);
    fillCombo (cadenceModeBoxes[r], face.cadenceModeItems, shown.cadenceModeItems, face.cadenceModeId);
    fillCombo (detailBoxes[r], face.detailItems, shown.detailItems, face.detailId);
    fillCombo (destinationBoxes[r], face.destinationItems, shown.destinationItems, face.destinationId);
    // The same list is passed twice because it does not change, which leaves only the entry count
    // to trigger a refill.
    fillCombo (bankTargetBoxes[r], bankTargetItems(), bankTargetItems(), face.bankTargetId);

    auto& amount = *amountKnobs[r];
    // The range must be in place before the value, as a slider limits values to its range: a knob
    // still on 0 to 127 would turn -12 into 0. The range knobs below follow the same order.
    setKnobRange (amount, face.amountLow, face.amountHigh);
    amount.slider.setValue (face.amount, juce::dontSendNotification);
    if (face.amountLabel != shown.amountLabel)
        amount.valueLabel = [label = face.amountLabel] (int v) { return amountText (label, v); };
    amount.setInteractive (face.amountActive);
    // A new label can change the text while the value stays the same, so the repaint is asked for
    // explicitly.
    amount.repaint();

    for (auto* knob : {rangeMinKnobs[r].get(), rangeMaxKnobs[r].get()})
    {
        setKnobRange (*knob, face.rangeLow, face.rangeHigh);
        if (face.rangeLabelDestination != shown.rangeLabelDestination)
            knob->valueLabel = rangeLabelFor (face.rangeLabelDestination);
        knob->repaint();
    }
    rangeMinKnobs[r]->slider.setValue (face.rangeMin, juce::dontSendNotification);
    rangeMaxKnobs[r]->slider.setValue (face.rangeMax, juce::dontSendNotification);
    chooseButtons[r].setTooltip (chooseTooltip (face));

    const auto visible = rowVisibility (face);
    // No control is shown while the rows are hidden, whatever its face says; the face decides only
    // about the optional ones.
    const bool on = rowsShown;
    for (auto* c : std::initializer_list<juce::Component*>{&sourceBoxes[r], &detailBoxes[r], amountKnobs[r].get(),
                                                           &destinationBoxes[r], &rowMenuButtons[r]})
        c->setVisible (on);
    cadenceModeBoxes[r].setVisible (on && visible.cadenceMode);
    bankTargetBoxes[r].setVisible (on && visible.bankTarget);
    rangeMinKnobs[r]->setVisible (on && visible.rangeKnobs);
    rangeMaxKnobs[r]->setVisible (on && visible.rangeKnobs);
    chooseButtons[r].setVisible (on && visible.choose);
    updateRowEnabledVisual (row);
    // Stored last, because the comparisons above need the previous face.
    shown = face;
}

// Rebuilds each row's face from the bound pattern and mirrors it. Without a pattern the faces and
// widgets stay as they were. Repairs made on the way are stored without calling onEdited, so
// callers that changed something report it themselves.
void PatternMatrixView::syncFromModel()
{
    // A learn started on another pattern must not rewrite this one's row.
    if (learnGeneration != generation)
        learnRow = -1;
    const auto rows = currentContext();
    if (rows.pattern == nullptr)
        return;
    // Between setModel and the reload the page still counts the previous pattern's rows: the rows are shown, but
    // their repairs (which drop alternate steps beyond that count) wait for the reload's sync.
    for (int row = 0; row < kRowCount; ++row)
    {
        auto& face = faces[(size_t) row];
        auto& stored = rows.pattern->patternMatrix[(size_t) row];
        if (awaitingReload)
        {
            // syncRow repairs the row it is handed, so it gets a copy that is thrown away
            // afterwards.
            auto shown = stored;
            syncRow (face, shown, rows, row);
        }
        else
        {
            syncRow (face, stored, rows, row);
        }
        // The row still waiting for a controller keeps showing it.
        if (row == learnRow && face.sourceId == kSourceMidiCc)
            face.detailId = matrixedits::kLearnItemId;
        // Comes after the Learn override, so the combo shows "Learn" instead of the stored
        // controller.
        mirrorRow (row);
    }
}

// Hiding the view is not enough, since each control has its own visibility; mirroring the rows
// again applies the new state. The faces are not read again from the pattern.
void PatternMatrixView::setRowsShown (bool visible)
{
    rowsShown = visible;
    setVisible (visible);
    for (int row = 0; row < kRowCount; ++row)
        mirrorRow (row);
}

void PatternMatrixView::populateCadenceMode (int row, int mode)
{
    if (!validRow (row))
        return;
    // The namespace has to be spelled out, because inside the class the plain name finds this
    // member function. The rule stores its selection in the row when there is one; onEdited is not
    // called here or in the three wrappers below.
    patternmatrix::populateCadenceMode (faces[(size_t) row], modelRow (row), mode);
    mirrorRow (row);
}

void PatternMatrixView::populateCadenceQuantity (int row, int quantity)
{
    if (!validRow (row))
        return;
    patternmatrix::populateCadenceQuantity (faces[(size_t) row], modelRow (row), quantity,
                                            currentContext().fullStepCount);
    mirrorRow (row);
}

void PatternMatrixView::updateRangeKnobsForDestination (int row, bool reset)
{
    if (!validRow (row))
        return;
    patternmatrix::updateRangeKnobsForDestination (faces[(size_t) row], modelRow (row), currentContext(), reset);
    mirrorRow (row);
}

void PatternMatrixView::updateAmountKnobForSource (int row)
{
    if (!validRow (row))
        return;
    patternmatrix::updateAmountKnobForSource (faces[(size_t) row], modelRow (row), currentContext());
    mirrorRow (row);
}

// Goes by the bank target stored in the row, not the one on the face, so a new target counts only
// after captureRow has written it. Gives an empty list when there is no stored row.
std::vector<int> PatternMatrixView::eligibleAlternateSteps (int row) const
{
    const auto* stored = modelRow (row);
    const auto rows = currentContext();
    return stored != nullptr
               ? patternmatrix::eligibleAlternateSteps (rows.pattern, stored->destinationBankTargetId, rows.rowCount)
               : std::vector<int>{};
}

// Reads the stored bank target as eligibleAlternateSteps does. Without a stored row the answer is
// 1, the lowest value the rule can give.
int PatternMatrixView::highestAlternate (int row) const
{
    const auto* stored = modelRow (row);
    const auto rows = currentContext();
    return stored != nullptr
               ? patternmatrix::highestAlternate (rows.pattern, stored->destinationBankTargetId, rows.rowCount)
               : 1;
}

// Changes opacity only; the dimmed controls still take input. It works from the face, so code that
// switches a stored row on or off must update the face before calling this.
void PatternMatrixView::updateRowEnabledVisual (int row)
{
    if (!validRow (row))
        return;
    const auto r = (size_t) row;
    const float alpha = controlAlpha (faces[r]);
    for (auto* c : std::initializer_list<juce::Component*>{
             &sourceBoxes[r], &cadenceModeBoxes[r], &detailBoxes[r], amountKnobs[r].get(), &destinationBoxes[r],
             &bankTargetBoxes[r], rangeMinKnobs[r].get(), rangeMaxKnobs[r].get(), &chooseButtons[r]})
        c->setAlpha (alpha);
    rowMenuButtons[r].setAlpha (1.0f);
}

// ---- Writing rows ------------------------------------------------------------------------------------------------

void PatternMatrixView::captureRow (int row)
{
    // The common end of the handlers: the face is written into the row, mirrored, and the edit
    // reported. The mirroring is needed because capture can change the face, putting the stored
    // range back on the range knobs. Without a stored row nothing happens at all, not even the
    // mirroring, so handlers that must refresh the widgets in that case call mirrorRow themselves.
    auto* stored = modelRow (row);
    if (stored == nullptr)
        return;
    capture (faces[(size_t) row], *stored, currentContext());
    mirrorRow (row);
    if (onEdited)
        onEdited();
}

void PatternMatrixView::clearRow (int row)
{
    auto* stored = modelRow (row);
    if (stored == nullptr)
        return;
    *stored = ModMatrixRow{};
    // All rows are synced, not just this one, because the other rows may list this row's amount as
    // a destination and the cleared row no longer offers it.
    syncFromModel();
    relayOut();
    if (onEdited)
        onEdited();
    repaintOwner();
}

// Ends the wait only if this row is the one waiting, so editing one row does not cancel a learn on
// another.
void PatternMatrixView::endLearnFor (int row)
{
    if (learnRow == row)
        learnRow = -1;
}

// The rule fills in the controls that depend on the source before the row is stored. The full sync
// follows because a row with a usable source appears in the other rows' destination lists: once
// the third row (index 2) gets one, the others can offer 40000 + 2 = 40002. The new source may
// also show or hide the cadence mode box, hence the new layout.
void PatternMatrixView::onSourceChanged (int row)
{
    if (mirroring)
        return;
    auto& face = faces[(size_t) row];
    face.sourceId = sourceBoxes[(size_t) row].getSelectedId();
    endLearnFor (row);
    applySourceChoice (face, modelRow (row), currentContext());
    mirrorRow (row);
    captureRow (row);
    syncFromModel();
    relayOut();
    repaintOwner();
}

void PatternMatrixView::onCadenceModeChanged (int row)
{
    if (mirroring)
        return;
    auto& face = faces[(size_t) row];
    face.cadenceModeId = cadenceModeBoxes[(size_t) row].getSelectedId();
    // The quantity list is rebuilt around the quantity now selected. An id of 0 means nothing is
    // selected and is raised to 1.
    populateCadenceQuantity (row, std::max (face.detailId, 1));
    // For a cadence source sourceDetailId holds the mode, while for a MIDI controller the same
    // field holds the controller's item id, as in handleControllerLearn. Code that reads it must
    // check the source first.
    if (auto* stored = modelRow (row))
        stored->sourceDetailId = std::max (face.cadenceModeId, 1);
    captureRow (row);
}

void PatternMatrixView::onDetailChanged (int row)
{
    if (mirroring)
        return;
    auto& face = faces[(size_t) row];
    face.detailId = detailBoxes[(size_t) row].getSelectedId();
    // Choosing "Learn" stores nothing: the row keeps its previous controller until
    // handleControllerLearn receives one. The generation is noted so that the wait lapses once
    // that counter has moved on.
    if (face.sourceId == kSourceMidiCc && face.detailId == matrixedits::kLearnItemId)
    {
        // Only one row waits at a time: picking Learn here moves the wait from any other row.
        learnRow = row;
        learnGeneration = generation;
        return;
    }
    endLearnFor (row);
    captureRow (row);
    syncFromModel();
}

// Mirrored before the capture so that the widgets follow even when no pattern is bound. The layout
// is redone because the destination decides whether the bank target box, and with it the
// arrangement of the row, is shown.
void PatternMatrixView::onDestinationChanged (int row)
{
    if (mirroring)
        return;
    auto& face = faces[(size_t) row];
    face.destinationId = destinationBoxes[(size_t) row].getSelectedId();
    applyDestinationChoice (face, modelRow (row), currentContext());
    mirrorRow (row);
    captureRow (row);
    relayOut();
    repaintOwner();
}

void PatternMatrixView::onBankTargetChanged (int row)
{
    if (mirroring)
        return;
    auto& face = faces[(size_t) row];
    face.bankTargetId = bankTargetBoxes[(size_t) row].getSelectedId();
    // The first capture puts the new bank target into the row, which applyBankTargetChoice needs
    // in order to choose steps from the right banks. When that changes the row, a second capture
    // is made, so one choice can call onEdited twice.
    captureRow (row);
    auto* stored = modelRow (row);
    if (stored != nullptr && applyBankTargetChoice (face, *stored, currentContext()))
    {
        captureRow (row);
        updateRowEnabledVisual (row);
        repaintOwner();
    }
}

// ---- Learn -------------------------------------------------------------------------------------------------------

bool PatternMatrixView::handleControllerLearn (int controllerNumber)
{
    // Returns true only when a waiting row took the controller. A learnRow of -1 means no row is
    // waiting and fails this check.
    if (!validRow (learnRow))
        return false;
    const int row = learnRow;
    // The wait ends here whatever the outcome, so one controller message settles it. It must also
    // end before syncFromModel below, which would otherwise put "Learn" back on the row.
    learnRow = -1;
    if (learnGeneration != generation)
        return false;
    auto& face = faces[(size_t) row];
    if (face.sourceId != kSourceMidiCc)
        return false;
    face.detailId = matrixedits::controllerItemId (controllerNumber);
    if (auto* stored = modelRow (row))
    {
        stored->sourceId = kSourceMidiCc;
        stored->sourceDetailId = face.detailId;
        captureRow (row);
        syncFromModel();
        repaintOwner();
    }
    else
    {
        // With no pattern bound the controller is only shown on the widgets, yet it still counts
        // as taken.
        mirrorRow (row);
    }
    return true;
}

// ---- Row menu ----------------------------------------------------------------------------------------------------

bool PatternMatrixView::rowIsEnabled (int row) const
{
    const auto* stored = modelRow (row);
    // A row that cannot be looked up counts as enabled.
    return stored == nullptr || stored->enabled;
}

// Carries out a menu choice: 1 switches the row on or off, 2 clears it, 3 copies it and 4 pastes.
// A result of 0, which a JUCE menu gives when dismissed, does nothing, and neither does any choice
// without a bound pattern.
void PatternMatrixView::handleRowMenuResult (int row, int result)
{
    auto* stored = modelRow (row);
    if (stored == nullptr || result == 0)
        return;
    switch (result)
    {
    case 1:
        stored->enabled = !stored->enabled;
        // Only the dimming depends on this flag here, so the face is updated directly instead of
        // syncing all rows.
        faces[(size_t) row].enabled = stored->enabled;
        updateRowEnabledVisual (row);
        if (onEdited)
            onEdited();
        repaintOwner();
        break;
    case 2:
        clearRow (row);
        break;
    case 3:
        // The row is copied by value into the view, so the clipboard keeps its contents when the
        // source row is edited or another pattern is bound.
        clipboard = *stored;
        clipboardValid = true;
        break;
    case 4:
        // Pasting before anything was copied does nothing. Otherwise pastedRow is also told the
        // code of the target row's own amount, such as 40002 for index 2, because a row is offered
        // only the amounts of other rows.
        if (!clipboardValid)
            break;
        *stored = matrixedits::pastedRow (clipboard, laneAmountDestination (row));
        syncFromModel();
        relayOut();
        if (onEdited)
            onEdited();
        repaintOwner();
        break;
    default:
        break;
    }
}

// ---- Layout and painting -----------------------------------------------------------------------------------------

void PatternMatrixView::layOut (patternmatrix::Page newPage)
{
    // Kept so that relayOut can repeat the layout and paintStrips can find the strips.
    page = newPage;
    // The rows lie in a scrolled area; their layout is in page coordinates as if it were not scrolled.
    const int thickness = getScrollBarThickness();
    const auto port = rowsViewport (page, thickness);
    const int neededHeight = rowsHeight (page) + 2, neededWidth = rowsWidth (page.width);
    // Each scroll bar takes room from the other direction, so the width is tested twice. With a
    // 600 by 300 port, bars 10 thick and rows needing 595 by 320, the width fits at first, the
    // height does not, and the vertical bar leaves 590, so both bars are needed. The second test
    // can only add the sideways bar when the vertical one is already on, so the height needs no
    // further test.
    bool sideways = neededWidth > port.getWidth();
    const bool scrolls = neededHeight > port.getHeight() - (sideways ? thickness : 0);
    sideways = neededWidth > port.getWidth() - (scrolls ? thickness : 0);
    setBounds (port);
    // The content is at least as large as the area left beside the bars, so it fills the view even
    // when the rows need less.
    content.setSize (std::max (neededWidth, port.getWidth() - (scrolls ? thickness : 0)),
                     std::max (neededHeight, port.getHeight() - (sideways ? thickness : 0)));
    if (scrollBars != nullptr)
        scrollBars->setScrollBarsNeeded (scrolls, sideways);
    // Turns page coordinates into content coordinates: with the port at (20, 200), a control at
    // (120, 260) on the page goes to (100, 60). Empty rectangles are passed on unshifted.
    const auto place = [&port] (juce::Component& c, juce::Rectangle<int> onPage)
    { c.setBounds (onPage.isEmpty() ? onPage : onPage - port.getPosition()); };

    for (int row = 0; row < kRowCount; ++row)
    {
        const auto r = (size_t) row;
        const auto visible = rowVisibility (faces[r]);
        // The row's arrangement depends on which optional boxes it shows, so a change of face that
        // affects them needs a new layout.
        const auto layout = rowLayout (page, row, visible.cadenceMode, visible.bankTarget);
        place (rowMenuButtons[r], layout.menuButton);
        place (sourceBoxes[r], layout.source);
        place (cadenceModeBoxes[r], layout.cadenceMode);
        place (detailBoxes[r], layout.detail);
        place (*amountKnobs[r], layout.amount);
        place (destinationBoxes[r], layout.destination);
        place (bankTargetBoxes[r], layout.bankTarget);
        place (*rangeMinKnobs[r], layout.rangeMin);
        place (*rangeMaxKnobs[r], layout.rangeMax);
        place (chooseButtons[r], layout.choose);
    }
    content.repaint();
}

void PatternMatrixView::paintStrips (juce::Graphics& g)
{
    // layOut placed this view at the port's position, so subtracting it gives the strips the same
    // shift as the widgets.
    const auto origin = getPosition();
    g.setFont (juce::Font (8.5f, juce::Font::bold));
    for (int row = 0; row < kRowCount; ++row)
    {
        const auto strip = rowLayout (page, row, false, false).strip - origin;
        if (strip.isEmpty())
            continue;
        g.setColour (kCardColour.withAlpha (0.88f));
        g.fillRoundedRectangle (strip.toFloat(), 3.0f);
        g.setColour (juce::Colours::white.withAlpha (0.28f));
        // The half-pixel inset keeps the one-pixel outline inside the strip's edge.
        g.drawRoundedRectangle (strip.toFloat().reduced (0.5f), 3.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.58f));
        // Rows are numbered from 1 on screen. The number is centred in a column 13 pixels wide, 17
        // less the 4 trimmed, starting 4 pixels into the strip.
        g.drawText (juce::String (row + 1), strip.withWidth (17).withTrimmedLeft (4), juce::Justification::centred,
                    false);
    }
}

void PatternMatrixView::repaintOwner()
{
    // The page paints the panel behind the rows and may show what a row drives.
    if (auto* page = getParentComponent())
        page->repaint();
    else
        repaint();
}

// Repeats the layout for the page last given to layOut, for use when a row's visible controls have
// changed but the page has not.
void PatternMatrixView::relayOut()
{
    layOut (page);
}
