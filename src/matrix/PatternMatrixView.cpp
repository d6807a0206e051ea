#include "matrix/MatrixRowEdits.h"
#include "matrix/PatternMatrixLayout.h"
#include "matrix/PatternMatrixRules.h"
#include "modulation/ModulationRangeRegistry.h"
#include "stepfx/StepEffects.h"
#include "stepfx/StepFxLookAndFeels.h"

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

void setKnobRange (CircleKnob& knob, int low, int high)
{
    if ((int) knob.slider.getMinimum() != low || (int) knob.slider.getMaximum() != high)
        knob.slider.setRange (low, high, 1.0);
}

std::function<juce::String (int)> rangeLabelFor (int destination)
{
    return [destination] (int value)
    { return labelForModMatrixRangeValue (destination, value, ModMatrixRangeLabelStyle::patternMatrix); };
}
} // namespace

// ---- Building ----------------------------------------------------------------------------------------------------

void StepEffects::buildPatternMatrixControls()
{
    patternMatrixContent.onPaint = [this] (juce::Graphics& g) { paintPatternMatrixStrips (g); };
    patternMatrixViewport.setViewedComponent (&patternMatrixContent, false);
    patternMatrixViewport.setScrollBarsShown (true, false);
    addChildComponent (patternMatrixViewport);
    patternMatrixScrollBars =
        std::make_unique<HoverFadingScrollBars> (patternMatrixViewport, patternMatrixViewport, 5000);
    for (int row = 0; row < kRowCount; ++row)
        buildPatternMatrixRow (row);
    {
        // The page knows no row count yet: show the rows, repair them at the first reload.
        const juce::ScopedValueSetter<bool> showOnly (awaitingReload, true);
        syncPatternMatrixControlsFromModel();
    }
    setPatternMatrixControlsVisible (false);
}

void StepEffects::buildPatternMatrixRow (int row)
{
    const auto r = (size_t) row;
    auto styleBox = [this] (juce::ComboBox& box, const char* tooltip)
    {
        box.setLookAndFeel (&stepFxNoArrowComboLF());
        box.setColour (juce::ComboBox::backgroundColourId, kBoxBackground);
        box.setColour (juce::ComboBox::textColourId, juce::Colours::white.withAlpha (0.88f));
        box.setTooltip (tooltip);
        patternMatrixContent.addChildComponent (box);
    };
    auto makeKnob = [this] (const char* tooltip, int low, int high, int value, std::function<juce::String (int)> label)
    {
        auto knob = std::make_unique<CircleKnob> (tooltip, std::move (label));
        knob->slider.setRange (low, high, 1.0);
        knob->slider.setValue (value, juce::dontSendNotification);
        knob->setTooltip (tooltip);
        patternMatrixContent.addChildComponent (*knob);
        return knob;
    };

    styleBox (patternMatrixSourceBoxes[r], "Source");
    styleBox (patternMatrixCadenceModeBoxes[r], "Source Detail 1");
    styleBox (patternMatrixDetailBoxes[r], "Source Detail 2");
    patternMatrixAmountKnobs[r] =
        makeKnob ("Amount", -100, 100, 0, [] (int v) { return amountText (AmountLabel::plain, v); });
    styleBox (patternMatrixDestinationBoxes[r], "Destination");
    styleBox (patternMatrixBankTargetBoxes[r], "Destination Pattern Bank");
    fillCombo (patternMatrixBankTargetBoxes[r], bankTargetItems(), {}, 1);
    patternMatrixRangeMinKnobs[r] = makeKnob ("Range Min", 0, 127, 0, rangeLabelFor (kDestinationNone));
    patternMatrixRangeMaxKnobs[r] = makeKnob ("Range Max", 0, 127, 127, rangeLabelFor (kDestinationNone));

    auto& choose = patternMatrixChooseButtons[r];
    choose.setButtonText ("Choose");
    choose.setTooltip ("Choose Alternate Steps");
    choose.setColour (juce::TextButton::buttonColourId, kBoxBackground);
    choose.setColour (juce::TextButton::buttonOnColourId, kChooseOnColour);
    choose.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.88f));
    choose.setColour (juce::TextButton::textColourOnId, juce::Colours::white.withAlpha (0.88f));
    patternMatrixContent.addChildComponent (choose);
    auto& menu = patternMatrixRowMenuButtons[r];
    menu.setTooltip ("Matrix Row Menu");
    menu.setLookAndFeel (&stepFxMatrixLaneMenuHitLF());
    patternMatrixContent.addChildComponent (menu);

    patternMatrixSourceBoxes[r].onChange = [this, row] { onPatternMatrixSourceChanged (row); };
    patternMatrixCadenceModeBoxes[r].onChange = [this, row] { onPatternMatrixCadenceModeChanged (row); };
    patternMatrixDetailBoxes[r].onChange = [this, row] { onPatternMatrixDetailChanged (row); };
    patternMatrixDestinationBoxes[r].onChange = [this, row] { onPatternMatrixDestinationChanged (row); };
    patternMatrixBankTargetBoxes[r].onChange = [this, row] { onPatternMatrixBankTargetChanged (row); };
    patternMatrixAmountKnobs[r]->onValueChange = [this, row] (int)
    {
        if (patternMatrixMirroring)
            return;
        patternMatrixFaces[(size_t) row].amount = patternMatrixAmountKnobs[(size_t) row]->slider.getValue();
        capturePatternMatrixLane (row);
    };
    patternMatrixRangeMinKnobs[r]->onValueChange = [this, row] (int)
    {
        if (patternMatrixMirroring)
            return;
        applyRangeMinChoice (patternMatrixFaces[(size_t) row],
                             patternMatrixRangeMinKnobs[(size_t) row]->slider.getValue());
        capturePatternMatrixLane (row);
        mirrorPatternMatrixRow (row);
    };
    patternMatrixRangeMaxKnobs[r]->onValueChange = [this, row] (int)
    {
        if (patternMatrixMirroring)
            return;
        applyRangeMaxChoice (patternMatrixFaces[(size_t) row],
                             patternMatrixRangeMaxKnobs[(size_t) row]->slider.getValue());
        capturePatternMatrixLane (row);
        mirrorPatternMatrixRow (row);
    };
    choose.onClick = [this, row]
    {
        if (patternMatrixFaces[(size_t) row].destinationId == kDestinationOctShift)
            showPatternMatrixOctShiftChoicesEditor (row);
        else
            showPatternMatrixAlternateChoicesEditor (row);
    };
    menu.onClick = [this, row] { showPatternMatrixRowMenu (row); };
}

// ---- Faces and widgets -------------------------------------------------------------------------------------------

PatternMatrixContext StepEffects::patternMatrixContext() const
{
    return {model, grid.rowCount, getFullPatternStepCount()};
}

ModMatrixRow* StepEffects::patternMatrixModelRow (int row) const
{
    return model != nullptr && validRow (row) ? &model->patternMatrix[(size_t) row] : nullptr;
}

const PatternMatrixRowFace& StepEffects::getPatternMatrixFace (int row) const
{
    return patternMatrixFaces[(size_t) std::clamp (row, 0, kRowCount - 1)];
}

void StepEffects::mirrorPatternMatrixRow (int row)
{
    if (!validRow (row))
        return;
    const auto r = (size_t) row;
    const auto& face = patternMatrixFaces[r];
    auto& shown = patternMatrixShownFaces[r];
    const juce::ScopedValueSetter<bool> mirroring (patternMatrixMirroring, true);

    fillCombo (patternMatrixSourceBoxes[r], face.sourceItems, shown.sourceItems, face.sourceId);
    fillCombo (patternMatrixCadenceModeBoxes[r], face.cadenceModeItems, shown.cadenceModeItems, face.cadenceModeId);
    fillCombo (patternMatrixDetailBoxes[r], face.detailItems, shown.detailItems, face.detailId);
    fillCombo (patternMatrixDestinationBoxes[r], face.destinationItems, shown.destinationItems, face.destinationId);
    fillCombo (patternMatrixBankTargetBoxes[r], bankTargetItems(), bankTargetItems(), face.bankTargetId);

    auto& amount = *patternMatrixAmountKnobs[r];
    setKnobRange (amount, face.amountLow, face.amountHigh);
    amount.slider.setValue (face.amount, juce::dontSendNotification);
    if (face.amountLabel != shown.amountLabel)
        amount.valueLabel = [label = face.amountLabel] (int v) { return amountText (label, v); };
    amount.setInteractive (face.amountActive);
    amount.repaint();

    for (auto* knob : {patternMatrixRangeMinKnobs[r].get(), patternMatrixRangeMaxKnobs[r].get()})
    {
        setKnobRange (*knob, face.rangeLow, face.rangeHigh);
        if (face.rangeLabelDestination != shown.rangeLabelDestination)
            knob->valueLabel = rangeLabelFor (face.rangeLabelDestination);
        knob->repaint();
    }
    patternMatrixRangeMinKnobs[r]->slider.setValue (face.rangeMin, juce::dontSendNotification);
    patternMatrixRangeMaxKnobs[r]->slider.setValue (face.rangeMax, juce::dontSendNotification);
    patternMatrixChooseButtons[r].setTooltip (chooseTooltip (face));

    const auto visible = rowVisibility (face);
    const bool on = patternMatrixControlsShown;
    for (auto* c : std::initializer_list<juce::Component*>{
             &patternMatrixSourceBoxes[r], &patternMatrixDetailBoxes[r], patternMatrixAmountKnobs[r].get(),
             &patternMatrixDestinationBoxes[r], &patternMatrixRowMenuButtons[r]})
        c->setVisible (on);
    patternMatrixCadenceModeBoxes[r].setVisible (on && visible.cadenceMode);
    patternMatrixBankTargetBoxes[r].setVisible (on && visible.bankTarget);
    patternMatrixRangeMinKnobs[r]->setVisible (on && visible.rangeKnobs);
    patternMatrixRangeMaxKnobs[r]->setVisible (on && visible.rangeKnobs);
    patternMatrixChooseButtons[r].setVisible (on && visible.choose);
    updatePatternMatrixLaneEnabledVisual (row);
    shown = face;
}

void StepEffects::syncPatternMatrixControlsFromModel()
{
    // A learn started on another pattern must not rewrite this one's row.
    if (patternMatrixLearnGeneration != modelGeneration)
        patternMatrixLearnRow = -1;
    if (model == nullptr)
        return;
    // Between setModel and the reload the page still counts the previous pattern's rows: the rows are shown, but
    // their repairs (which drop alternate steps beyond that count) wait for the reload's sync.
    const auto context = patternMatrixContext();
    for (int row = 0; row < kRowCount; ++row)
    {
        auto& face = patternMatrixFaces[(size_t) row];
        auto& stored = model->patternMatrix[(size_t) row];
        if (awaitingReload)
        {
            auto shown = stored;
            syncRow (face, shown, context, row);
        }
        else
        {
            syncRow (face, stored, context, row);
        }
        // The row still waiting for a controller keeps showing it.
        if (row == patternMatrixLearnRow && face.sourceId == kSourceMidiCc)
            face.detailId = matrixedits::kLearnItemId;
        mirrorPatternMatrixRow (row);
    }
}

void StepEffects::setPatternMatrixControlsVisible (bool visible)
{
    patternMatrixControlsShown = visible;
    patternMatrixViewport.setVisible (visible);
    for (int row = 0; row < kRowCount; ++row)
        mirrorPatternMatrixRow (row);
}

void StepEffects::setPatternMatrixOverlayVisible (bool visible)
{
    switchView (visible ? patternMatrixView : stepsView);
}

void StepEffects::togglePatternMatrixOverlay()
{
    switchView (view == patternMatrixView ? stepsView : patternMatrixView);
}

void StepEffects::updatePatternMatrixBankTargetForDestination (int row)
{
    if (validRow (row))
        patternMatrixBankTargetBoxes[(size_t) row].setVisible (
            patternMatrixVisible && rowVisibility (patternMatrixFaces[(size_t) row]).bankTarget);
}

void StepEffects::updatePatternMatrixCadenceVisibility (int row)
{
    if (validRow (row))
        patternMatrixCadenceModeBoxes[(size_t) row].setVisible (
            patternMatrixVisible && rowVisibility (patternMatrixFaces[(size_t) row]).cadenceMode);
}

void StepEffects::populatePatternMatrixCadenceMode (int row, int mode)
{
    if (!validRow (row))
        return;
    populateCadenceMode (patternMatrixFaces[(size_t) row], patternMatrixModelRow (row), mode);
    mirrorPatternMatrixRow (row);
}

void StepEffects::populatePatternMatrixCadenceQuantity (int row, int quantity)
{
    if (!validRow (row))
        return;
    populateCadenceQuantity (patternMatrixFaces[(size_t) row], patternMatrixModelRow (row), quantity,
                             getFullPatternStepCount());
    mirrorPatternMatrixRow (row);
}

void StepEffects::updatePatternMatrixRangeKnobsForDestination (int row, bool reset)
{
    if (!validRow (row))
        return;
    updateRangeKnobsForDestination (patternMatrixFaces[(size_t) row], patternMatrixModelRow (row),
                                    patternMatrixContext(), reset);
    mirrorPatternMatrixRow (row);
}

void StepEffects::updatePatternMatrixAmountKnobForSource (int row)
{
    if (!validRow (row))
        return;
    updateAmountKnobForSource (patternMatrixFaces[(size_t) row], patternMatrixModelRow (row), patternMatrixContext());
    mirrorPatternMatrixRow (row);
}

std::vector<int> StepEffects::getPatternMatrixEligibleAlternateSteps (int row) const
{
    const auto* stored = patternMatrixModelRow (row);
    return stored != nullptr ? eligibleAlternateSteps (model, stored->destinationBankTargetId, grid.rowCount)
                             : std::vector<int>{};
}

int StepEffects::getPatternMatrixHighestAlternate (int row) const
{
    const auto* stored = patternMatrixModelRow (row);
    return stored != nullptr ? highestAlternate (model, stored->destinationBankTargetId, grid.rowCount) : 1;
}

void StepEffects::updatePatternMatrixLaneEnabledVisual (int row)
{
    if (!validRow (row))
        return;
    const auto r = (size_t) row;
    const float alpha = controlAlpha (patternMatrixFaces[r]);
    for (auto* c : std::initializer_list<juce::Component*>{
             &patternMatrixSourceBoxes[r], &patternMatrixCadenceModeBoxes[r], &patternMatrixDetailBoxes[r],
             patternMatrixAmountKnobs[r].get(), &patternMatrixDestinationBoxes[r], &patternMatrixBankTargetBoxes[r],
             patternMatrixRangeMinKnobs[r].get(), patternMatrixRangeMaxKnobs[r].get(), &patternMatrixChooseButtons[r]})
        c->setAlpha (alpha);
    patternMatrixRowMenuButtons[r].setAlpha (1.0f);
}

// ---- Writing rows ------------------------------------------------------------------------------------------------

void StepEffects::capturePatternMatrixLane (int row)
{
    auto* stored = patternMatrixModelRow (row);
    if (stored == nullptr)
        return;
    capture (patternMatrixFaces[(size_t) row], *stored, patternMatrixContext());
    mirrorPatternMatrixRow (row);
    notifyChanged();
}

void StepEffects::clearPatternMatrixLane (int row)
{
    auto* stored = patternMatrixModelRow (row);
    if (stored == nullptr)
        return;
    *stored = ModMatrixRow{};
    syncPatternMatrixControlsFromModel();
    layoutPatternMatrixRows();
    notifyChanged();
    repaint();
}

void StepEffects::endPatternMatrixLearnFor (int row)
{
    if (patternMatrixLearnRow == row)
        patternMatrixLearnRow = -1;
}

void StepEffects::onPatternMatrixSourceChanged (int row)
{
    if (patternMatrixMirroring)
        return;
    auto& face = patternMatrixFaces[(size_t) row];
    face.sourceId = patternMatrixSourceBoxes[(size_t) row].getSelectedId();
    endPatternMatrixLearnFor (row);
    applySourceChoice (face, patternMatrixModelRow (row), patternMatrixContext());
    mirrorPatternMatrixRow (row);
    capturePatternMatrixLane (row);
    syncPatternMatrixControlsFromModel();
    layoutPatternMatrixRows();
    repaint();
}

void StepEffects::onPatternMatrixCadenceModeChanged (int row)
{
    if (patternMatrixMirroring)
        return;
    auto& face = patternMatrixFaces[(size_t) row];
    face.cadenceModeId = patternMatrixCadenceModeBoxes[(size_t) row].getSelectedId();
    populatePatternMatrixCadenceQuantity (row, std::max (face.detailId, 1));
    if (auto* stored = patternMatrixModelRow (row))
        stored->sourceDetailId = std::max (face.cadenceModeId, 1);
    capturePatternMatrixLane (row);
}

void StepEffects::onPatternMatrixDetailChanged (int row)
{
    if (patternMatrixMirroring)
        return;
    auto& face = patternMatrixFaces[(size_t) row];
    face.detailId = patternMatrixDetailBoxes[(size_t) row].getSelectedId();
    if (face.sourceId == kSourceMidiCc && face.detailId == matrixedits::kLearnItemId)
    {
        // Only one row waits at a time: picking Learn here moves the wait from any other row.
        patternMatrixLearnRow = row;
        patternMatrixLearnGeneration = modelGeneration;
        return;
    }
    endPatternMatrixLearnFor (row);
    capturePatternMatrixLane (row);
    syncPatternMatrixControlsFromModel();
}

void StepEffects::onPatternMatrixDestinationChanged (int row)
{
    if (patternMatrixMirroring)
        return;
    auto& face = patternMatrixFaces[(size_t) row];
    face.destinationId = patternMatrixDestinationBoxes[(size_t) row].getSelectedId();
    applyDestinationChoice (face, patternMatrixModelRow (row), patternMatrixContext());
    mirrorPatternMatrixRow (row);
    capturePatternMatrixLane (row);
    layoutPatternMatrixRows();
    repaint();
}

void StepEffects::onPatternMatrixBankTargetChanged (int row)
{
    if (patternMatrixMirroring)
        return;
    auto& face = patternMatrixFaces[(size_t) row];
    face.bankTargetId = patternMatrixBankTargetBoxes[(size_t) row].getSelectedId();
    capturePatternMatrixLane (row);
    auto* stored = patternMatrixModelRow (row);
    if (stored != nullptr && applyBankTargetChoice (face, *stored, patternMatrixContext()))
    {
        capturePatternMatrixLane (row);
        updatePatternMatrixLaneEnabledVisual (row);
        repaint();
    }
}

// ---- Learn -------------------------------------------------------------------------------------------------------

bool StepEffects::handleIncomingMidiCCLearn (int controllerNumber)
{
    if (!validRow (patternMatrixLearnRow))
        return false;
    const int row = patternMatrixLearnRow;
    patternMatrixLearnRow = -1;
    if (patternMatrixLearnGeneration != modelGeneration)
        return false;
    auto& face = patternMatrixFaces[(size_t) row];
    if (face.sourceId != kSourceMidiCc)
        return false;
    face.detailId = matrixedits::controllerItemId (controllerNumber);
    if (auto* stored = patternMatrixModelRow (row))
    {
        stored->sourceId = kSourceMidiCc;
        stored->sourceDetailId = face.detailId;
        capturePatternMatrixLane (row);
        syncPatternMatrixControlsFromModel();
        repaint();
    }
    else
    {
        mirrorPatternMatrixRow (row);
    }
    return true;
}

// ---- Row menu ----------------------------------------------------------------------------------------------------

stepfx::MenuSpec StepEffects::patternMatrixRowMenu (int row) const
{
    const auto* stored = patternMatrixModelRow (row);
    const bool enabled = stored == nullptr || stored->enabled;
    auto item = [] (int id, juce::String text, bool isEnabled = true)
    {
        stepfx::MenuItemSpec spec;
        spec.id = id;
        spec.text = std::move (text);
        spec.enabled = isEnabled;
        return spec;
    };
    stepfx::MenuItemSpec separator;
    separator.kind = stepfx::MenuItemSpec::separator;
    return {item (1, enabled ? "Deactivate" : "Activate"), separator, item (2, "Clear"), separator, item (3, "Copy"),
            item (4, "Paste", patternMatrixClipboardValid)};
}

void StepEffects::showPatternMatrixRowMenu (int row)
{
    if (!validRow (row))
        return;
    // The result is dropped when the page has since been bound to another pattern.
    presentMenu (patternMatrixRowMenu (row), patternMatrixRowMenuButtons[(size_t) row],
                 guardedMenuResult ([row] (StepEffects& page, int result)
                                    { page.handlePatternMatrixRowMenuResult (row, result); }));
}

void StepEffects::handlePatternMatrixRowMenuResult (int row, int result)
{
    auto* stored = patternMatrixModelRow (row);
    if (stored == nullptr || result == 0)
        return;
    switch (result)
    {
    case 1:
        stored->enabled = !stored->enabled;
        patternMatrixFaces[(size_t) row].enabled = stored->enabled;
        updatePatternMatrixLaneEnabledVisual (row);
        notifyChanged();
        repaint();
        break;
    case 2:
        clearPatternMatrixLane (row);
        break;
    case 3:
        patternMatrixClipboard = *stored;
        patternMatrixClipboardValid = true;
        break;
    case 4:
        if (!patternMatrixClipboardValid)
            break;
        *stored = matrixedits::pastedRow (patternMatrixClipboard, laneAmountDestination (row));
        syncPatternMatrixControlsFromModel();
        layoutPatternMatrixRows();
        notifyChanged();
        repaint();
        break;
    default:
        break;
    }
}

// ---- Layout and painting -----------------------------------------------------------------------------------------

juce::Rectangle<int> StepEffects::getPatternMatrixRowBounds (int row) const
{
    return rowLayout (getWidth(), getHeight(), row, false, false).strip;
}

void StepEffects::layoutPatternMatrixRows()
{
    // The rows lie in a scrolled area; their layout is in page coordinates as if it were not scrolled.
    const int thickness = patternMatrixViewport.getScrollBarThickness();
    const auto port = rowsViewport (getWidth(), getHeight(), thickness);
    const int needed = rowsHeight (getHeight()) + 2;
    const bool scrolls = needed > port.getHeight();
    patternMatrixViewport.setBounds (port);
    patternMatrixContent.setSize (std::max (0, port.getWidth() - (scrolls ? thickness : 0)),
                                  std::max (needed, port.getHeight()));
    if (patternMatrixScrollBars != nullptr)
        patternMatrixScrollBars->setScrollBarsNeeded (scrolls, false);
    const auto place = [&port] (juce::Component& c, juce::Rectangle<int> onPage)
    { c.setBounds (onPage.isEmpty() ? onPage : onPage - port.getPosition()); };

    for (int row = 0; row < kRowCount; ++row)
    {
        const auto r = (size_t) row;
        const auto visible = rowVisibility (patternMatrixFaces[r]);
        const auto layout = rowLayout (getWidth(), getHeight(), row, visible.cadenceMode, visible.bankTarget);
        place (patternMatrixRowMenuButtons[r], layout.menuButton);
        place (patternMatrixSourceBoxes[r], layout.source);
        place (patternMatrixCadenceModeBoxes[r], layout.cadenceMode);
        place (patternMatrixDetailBoxes[r], layout.detail);
        place (*patternMatrixAmountKnobs[r], layout.amount);
        place (patternMatrixDestinationBoxes[r], layout.destination);
        place (patternMatrixBankTargetBoxes[r], layout.bankTarget);
        place (*patternMatrixRangeMinKnobs[r], layout.rangeMin);
        place (*patternMatrixRangeMaxKnobs[r], layout.rangeMax);
        place (patternMatrixChooseButtons[r], layout.choose);
    }
    patternMatrixContent.repaint();
}

void StepEffects::paintPatternMatrix (juce::Graphics& g)
{
    const auto panel = panelBounds (getWidth(), getHeight());
    if (panel.isEmpty())
        return;
    g.setColour (juce::Colours::black.withAlpha (0.42f));
    g.fillRoundedRectangle (panel.toFloat(), 4.0f);
}

void StepEffects::paintPatternMatrixStrips (juce::Graphics& g)
{
    const auto origin = patternMatrixViewport.getPosition();
    g.setFont (juce::Font (8.5f, juce::Font::bold));
    for (int row = 0; row < kRowCount; ++row)
    {
        const auto strip = getPatternMatrixRowBounds (row) - origin;
        if (strip.isEmpty())
            continue;
        g.setColour (kCardColour.withAlpha (0.88f));
        g.fillRoundedRectangle (strip.toFloat(), 3.0f);
        g.setColour (juce::Colours::white.withAlpha (0.28f));
        g.drawRoundedRectangle (strip.toFloat().reduced (0.5f), 3.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.58f));
        g.drawText (juce::String (row + 1), strip.withWidth (17).withTrimmedLeft (4), juce::Justification::centred,
                    false);
    }
}
