#pragma once

#include "controls/CircleKnob.h"
#include "controls/HoverFadingScrollBars.h"
#include "matrix/PatternMatrixLayout.h"
#include "matrix/PatternMatrixRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The Pattern Matrix view of the StepFX page: the focused pattern's eight modulation rows, scrolled on a page too
// short for all eight. Each row's widgets mirror its face; a user change goes through the face's rules, then into
// the pattern's row, and leaves through onEdited. The owner gives the rows (through context), places the view and
// presents the row menus; the view owns its widgets, its choice pop-ups, the learn wait and the rows' clipboard.
// Message thread only.
class PatternMatrixView : public juce::Viewport
{
public:
    // The owner's combo box and row-menu button looks; they outlive the view.
    PatternMatrixView (juce::LookAndFeel& comboLook, juce::LookAndFeel& rowMenuButtonLook);
    ~PatternMatrixView() override;

    // What the rows are: the bound pattern (null when none), the rows the page shows and the full pattern's notes.
    std::function<patternmatrix::PatternMatrixContext()> context;
    // A row of the pattern was written.
    std::function<void()> onEdited;
    // The row's menu button was clicked: the owner shows the row menu and answers through handleRowMenuResult.
    std::function<void (int row)> onRowMenuRequested;

    // The page was bound to another pattern: results of pop-ups and a learn from before it write nothing, and the
    // rows wait for the page's reload.
    void patternChanged()
    {
        ++generation;
        awaitingReload = true;
    }
    // While the page awaits its reload (it still counts the previous pattern's rows) the rows are shown but not
    // repaired: the repairs drop alternate steps beyond that count.
    void setAwaitingReload (bool awaiting) { awaitingReload = awaiting; }
    // Refreshes every row from the pattern.
    void syncFromModel();
    // Shows or hides the rows (the view itself with them).
    void setRowsShown (bool shown);
    // Places the view on the page and its rows within it.
    void layOut (patternmatrix::Page page);

    void captureRow (int row);
    void clearRow (int row);
    void populateCadenceMode (int row, int mode);
    void populateCadenceQuantity (int row, int quantity);
    void updateRowEnabledVisual (int row);
    void updateRangeKnobsForDestination (int row, bool reset);
    void updateAmountKnobForSource (int row);
    std::vector<int> eligibleAlternateSteps (int row) const;
    int highestAlternate (int row) const;
    // The "Choose" pop-ups of Oct Shift and Alternate Knob rows.
    void showOctShiftChoices (int row);
    void showAlternateChoices (int row);
    const patternmatrix::PatternMatrixRowFace& getFace (int row) const;

    // The row menu's items: 1 Deactivate/Activate, 2 Clear, 3 Copy, 4 Paste (only with a copied row).
    bool rowIsEnabled (int row) const;
    bool hasCopiedRow() const { return clipboardValid; }
    void handleRowMenuResult (int row, int result);

    // A controller arrived while a row waits for one: that row takes it. False when none waits.
    bool handleControllerLearn (int controllerNumber);

    std::array<juce::ComboBox, patternmatrix::kRowCount> sourceBoxes, cadenceModeBoxes, detailBoxes, destinationBoxes,
        bankTargetBoxes;
    std::array<std::unique_ptr<CircleKnob>, patternmatrix::kRowCount> amountKnobs, rangeMinKnobs, rangeMaxKnobs;
    std::array<juce::TextButton, patternmatrix::kRowCount> chooseButtons, rowMenuButtons;

private:
    // What the rows lie on: it paints their strips.
    struct Strips : juce::Component
    {
        std::function<void (juce::Graphics&)> onPaint;
        void paint (juce::Graphics& g) override
        {
            if (onPaint)
                onPaint (g);
        }
    };

    void buildRow (int row);
    void mirrorRow (int row);
    void paintStrips (juce::Graphics& g);
    patternmatrix::PatternMatrixContext currentContext() const;
    ModMatrixRow* modelRow (int row) const;
    void endLearnFor (int row);
    // After a row changed its shown controls: lays the rows out again on the page last given.
    void relayOut();
    void repaintOwner();
    void onSourceChanged (int row);
    void onCadenceModeChanged (int row);
    void onDetailChanged (int row);
    void onDestinationChanged (int row);
    void onBankTargetChanged (int row);
    // The change callback of a choice pop-up: writes the row through `write` unless the view is gone, was bound to
    // another pattern or the row was aimed elsewhere meanwhile.
    std::function<void (const std::vector<int>&)>
    choiceWriter (int row, int destination, std::function<void (ModMatrixRow&, const std::vector<int>&)> write);

    juce::LookAndFeel& comboLook;
    juce::LookAndFeel& rowMenuButtonLook;
    int generation = 0;
    bool awaitingReload = false;
    patternmatrix::Page page;
    std::array<patternmatrix::PatternMatrixRowFace, patternmatrix::kRowCount> faces;
    // What the widgets were last given, so a resync refills only the lists that changed.
    std::array<patternmatrix::PatternMatrixRowFace, patternmatrix::kRowCount> shownFaces;
    bool rowsShown = false;
    bool mirroring = false;
    // The row waiting for a controller, -1 none; the generation it waits in.
    int learnRow = -1;
    int learnGeneration = 0;
    // The row menu's copy, shared by every pattern the page shows.
    ModMatrixRow clipboard;
    bool clipboardValid = false;
    Strips content;
    std::unique_ptr<HoverFadingScrollBars> scrollBars;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternMatrixView)
};
