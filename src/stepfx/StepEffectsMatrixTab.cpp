/*
 * Connects the page to its matrix panel: the page supplies the model, the space and the menus,
 * while the panel holds the rows and applies what is chosen. Edits travel back through a callback
 * that ends in notifyChanged. Layout, row bounds and the painted backing start from the same page
 * geometry, so they stay aligned. The callbacks are set before the panel is first synced from the
 * model.
 */
#include "matrix/PatternMatrixLayout.h"
#include "stepfx/StepEffects.h"
#include "stepfx/StepFxLayout.h"

// The StepFX page's side of its Matrix view: the view's place among the page's views, its row menus through the
// page's menus, and the panel behind its rows.

void StepEffects::buildPatternMatrixControls()
{
    // The context is built at each call, so the panel works with the model and step count of that
    // moment and not those at construction.
    patternMatrix.context = [this] {
        return patternmatrix::PatternMatrixContext{model, grid.rowCount, getFullPatternStepCount()};
    };
    patternMatrix.onEdited = [this] { notifyChanged(); };
    patternMatrix.onRowMenuRequested = [this] (int row) { showPatternMatrixRowMenu (row); };
    addChildComponent (patternMatrix);
    // The page knows no row count yet: show the rows, repair them at the first reload.
    patternMatrix.setAwaitingReload (true);
    patternMatrix.syncFromModel();
    patternMatrix.setAwaitingReload (awaitingReload);
    setPatternMatrixControlsVisible (false);
}

void StepEffects::syncPatternMatrixControlsFromModel()
{
    patternMatrix.syncFromModel();
}

void StepEffects::setPatternMatrixControlsVisible (bool visible)
{
    patternMatrix.setRowsShown (visible);
}

void StepEffects::setPatternMatrixOverlayVisible (bool visible)
{
    // Hiding leads to the steps view, whichever view was open before.
    switchView (visible ? patternMatrixView : stepsView);
}

void StepEffects::togglePatternMatrixOverlay()
{
    // From a third view this opens the matrix; a second call then leads to the steps, not back to
    // that view.
    switchView (view == patternMatrixView ? stepsView : patternMatrixView);
}

bool StepEffects::handleIncomingMidiCCLearn (int controllerNumber)
{
    return patternMatrix.handleControllerLearn (controllerNumber);
}

// ---- Row menu ----------------------------------------------------------------------------------------------------

stepfx::MenuSpec StepEffects::patternMatrixRowMenu (int row) const
{
    const bool enabled = patternMatrix.rowIsEnabled (row);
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
    // The ids 1 to 4 come back as the result passed to the panel's handleRowMenuResult, so both
    // sides must change together.
    return {item (1, enabled ? "Deactivate" : "Activate"),  separator, item (2, "Clear"), separator, item (3, "Copy"),
            item (4, "Paste", patternMatrix.hasCopiedRow())};
}

void StepEffects::showPatternMatrixRowMenu (int row)
{
    // A row outside 0 to kRowCount - 1 has no button in rowMenuButtons to anchor the menu.
    if (row < 0 || row >= patternmatrix::kRowCount)
        return;
    // The result is dropped when the page has since been bound to another pattern.
    presentMenu (patternMatrixRowMenu (row), patternMatrix.rowMenuButtons[(size_t) row],
                 guardedMenuResult ([row] (StepEffects& page, int result)
                                    { page.handlePatternMatrixRowMenuResult (row, result); }));
}

void StepEffects::handlePatternMatrixRowMenuResult (int row, int result)
{
    patternMatrix.handleRowMenuResult (row, result);
}

// ---- Layout and painting -----------------------------------------------------------------------------------------

patternmatrix::Page StepEffects::patternMatrixPage (int width, int height)
{
    // The body is computed for the matrix view even while another is open, so the rows can be laid
    // out before they are shown.
    const auto body = stepfx::computePageLayout ({0, 0, width, height}, patternMatrixView).body;
    return {width, height, body.getY()};
}

juce::Rectangle<int> StepEffects::getPatternMatrixRowBounds (int row) const
{
    return patternmatrix::rowLayout (patternMatrixPage (getWidth(), getHeight()), row, false, false).strip;
}

void StepEffects::layoutPatternMatrixRows()
{
    patternMatrix.layOut (patternMatrixPage (getWidth(), getHeight()));
}

void StepEffects::paintPatternMatrix (juce::Graphics& g)
{
    const auto panel = patternmatrix::panelBounds (patternMatrixPage (getWidth(), getHeight()));
    if (panel.isEmpty())
        return;
    g.setColour (juce::Colours::black.withAlpha (0.42f));
    g.fillRoundedRectangle (panel.toFloat(), 4.0f);
}
