#pragma once

#include "model/IntervalEntry.h"
#include "model/IntervalPattern.h"
#include "model/PatternRuntimeState.h"
#include "model/SequenceSettings.h"
#include "pages/IntervalLookAndFeels.h"
#include "pages/IntervalRows.h"
#include "pages/ManuscriptPaperCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class HoverFadingScrollBars;
class IntervalSequence;

// The Intervals page: up to 32 interval rows of the focused block's IntervalPattern, each an interval, a direction
// and an ottava, drawn on manuscript paper. Its rows live in an IntervalRows value that the controls mirror; every
// edit rewrites the bound pattern from it, regenerates the pitch-class sequence and tells the editor.
class IntervalInputComponent : public juce::Component
{
public:
    using SequenceSettingsProvider = std::function<const SequenceSettings&()>;
    using PatternRuntimeStateProvider = std::function<const PatternRuntimeState&()>;
    using LegacyIntervalsConsumer = std::function<void (const std::vector<int>& intervals, int fundamental)>;
    using IntervalEntriesConsumer = std::function<void (const std::vector<IntervalEntry>& entries, int rootPc)>;
    using PatternStatsConsumer = std::function<void (const std::vector<int>& intervals)>;

    explicit IntervalInputComponent (IntervalPattern& pattern);
    ~IntervalInputComponent() override;

    // The focused block's pattern. The editor re-points it when the focus moves; the page never does.
    IntervalPattern* boundPattern = nullptr;

    // Set by the editor around a load: the rebuild then leaves the bound pattern as it is.
    bool loadingFromModel = false;

    void setIntervalSequence (IntervalSequence* sequence);
    void setSequenceSettingsProvider (SequenceSettingsProvider provider);
    void setPatternRuntimeStateProvider (PatternRuntimeStateProvider provider);
    void setLegacyIntervalsConsumer (LegacyIntervalsConsumer consumer);
    void setIntervalEntriesConsumer (IntervalEntriesConsumer consumer);
    void setPatternStatsConsumer (PatternStatsConsumer consumer);

    void loadModelIntoWidgets();
    void rebuildSequence();
    void refreshPresentationFromModel();
    // The sequence and the consumers fed from the bound pattern as stored: nothing written, nothing raised.
    void presentStoredPattern();
    IntervalPattern buildCurrentIntervalPattern() const;
    std::vector<int> buildCurrentStaticMidiSequence() const;
    std::vector<juce::String> getRowLabels() const;

    void addInterval();
    void removeInterval();
    void updateVisibility();

    // Switches between the page's own view and the view embedded in the StepFX page.
    void setStepFxView (bool embedded);

    std::function<void()> onPatternChanged;
    std::function<void()> onRowsChanged;
    std::function<void()> onViewChanged;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The rows as the page holds them, and its controls, for the window's tests and tools.
    const IntervalRows& getRows() const { return rows; }
    int getIntervalCount() const { return rows.intervalCount; }
    int getDragRow() const { return dragRow; }
    bool isDraggingARow() const { return isDraggingRow; }
    juce::ComboBox& getIntervalBox (int row) { return widgetsOf (row).interval; }
    juce::TextButton& getDirectionButton (int row) { return widgetsOf (row).direction; }
    juce::ComboBox& getOttavaBox (int row) { return widgetsOf (row).ottava; }
    juce::TextButton& getAddButton() { return addButton; }
    juce::TextButton& getRemoveButton() { return removeButton; }
    juce::Viewport& getViewport() { return viewport; }
    juce::Component& getRowArea() { return rowContent; }
    // The least height at a width that shows the buttons and the first row whole.
    int smallestHeightShowingOneRow (int width) const;
    OttavaLookAndFeel& getOttavaLookAndFeel() { return ottavaLook; }

    // The row area inside the viewport: stripes, row numbers and the round handles that mute (Shift) and move rows.
    class RowContent : public juce::Component
    {
    public:
        explicit RowContent (IntervalInputComponent& owner);
        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

    private:
        IntervalInputComponent& page;
    };

private:
    struct RowWidgets
    {
        juce::ComboBox interval;
        juce::TextButton direction;
        juce::ComboBox ottava;
    };

    RowWidgets& widgetsOf (int row) { return rowWidgets[(size_t) std::clamp (row, 1, kRows) - 1]; }
    void buildRowWidgets (int row);
    void showRowInWidgets (int row);
    void directionClicked (int row);
    void intervalChanged (int row);
    void ottavaChanged (int row);
    void toggleRowActive (int row);
    void moveDraggedRowTo (int target);
    void afterRowCountChange();
    // A hand edit: from now on the rows are what the bound pattern should hold.
    void markRowsEdited() { rowsOwner = boundPattern; }
    // Whether the rows speak for the bound pattern: after a hand edit, or on a page nobody has loaded. Rows merely
    // loaded from a pattern (clamped, folded into the rows the page can show) never overwrite it.
    bool rowsOwnBoundPattern() const { return !loadedFromModel || (rowsOwner != nullptr && rowsOwner == boundPattern); }

    // Fundamental pitch class and root pitch class of the generated sequence, from the two providers.
    std::pair<int, int> fundamentalAndRoot() const;
    void feedConsumers (const std::vector<IntervalEntry>& entries, const std::vector<int>& intervals, int fundamental,
                        int root);

    static constexpr int kRows = IntervalRows::kMaxIntervalRows;

    // The looks outlive the controls that wear them.
    ManuscriptTextButtonLookAndFeel directionLook;
    OttavaLookAndFeel ottavaLook;
    NoArrowComboLookAndFeel intervalLook;

    ManuscriptPaperCache paper;
    IntervalRows rows;
    bool loadedFromModel = false;
    const IntervalPattern* rowsOwner = nullptr;
    int dragRow = -1;
    bool isDraggingRow = false;

    IntervalSequence* intervalSequence = nullptr;
    SequenceSettingsProvider settingsProvider;
    PatternRuntimeStateProvider runtimeProvider;
    LegacyIntervalsConsumer legacyIntervalsConsumer;
    IntervalEntriesConsumer intervalEntriesConsumer;
    PatternStatsConsumer patternStatsConsumer;
    bool stepFxView = false;

    std::array<RowWidgets, kRows> rowWidgets;
    juce::TextButton removeButton{"-"};
    juce::TextButton addButton{"+"};
    RowContent rowContent{*this};
    juce::Viewport viewport;
    std::unique_ptr<HoverFadingScrollBars> scrollBars;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IntervalInputComponent)
};
