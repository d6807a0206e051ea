#include "controls/HoverFadingScrollBars.h"
#include "matrix/ChoiceGrid.h"
#include "matrix/GlobalMatrixChoiceRules.h"
#include "matrix/GlobalMatrixLanes.h"
#include "matrix/PinnedPointerDrag.h"
#include "modulation/MatrixPort.h"

#include <algorithm>

// The pop-ups behind a Global Matrix lane's "Choose" button: the values a note-triggered row picks from (with odds
// and how long a pick lasts), the alternate steps an Alternate Knob row drives, and the shifts an Oct Shift row
// allows. Every change is written into the row at once; a click outside closes the pop-up.

namespace
{
namespace rules = globalmatrixchoices;

constexpr int scrollBarHoldMs = 5000;

using ValuesCallback = std::function<void (const std::vector<int>& values, const std::vector<int>& probabilities)>;
using PersistenceCallback = std::function<void (int persistence)>;

// The label at the top right: a vertical drag walks Soft, Sticky, 1..16, and the value is written on release.
class GlobalMatrixPersistenceDrag : public juce::Component, public juce::SettableTooltipClient
{
public:
    GlobalMatrixPersistenceDrag (int initialValue, PersistenceCallback callback)
        : value (rules::clampPersistence (initialValue)), onChange (std::move (callback))
    {
        setName ("GlobalMatrixPersistenceDrag");
        setTooltip ("Drag: Soft, Sticky, or 1-16 subsequent source note triggers");
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        drag.begin (e);
        startValue = value;
        moved = false;
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        const auto reached = rules::persistenceAfterDrag (startValue, -drag.update (*this, e));
        if (!reached)
            return;
        moved = true;
        if (*reached != value)
        {
            value = *reached;
            repaint();
        }
    }

    void mouseUp (const juce::MouseEvent&) override
    {
        drag.end (*this);
        if (moved && onChange)
            onChange (value);
        moved = false;
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colours::white.withAlpha (0.9f));
        g.setFont (juce::Font (11.0f));
        g.drawFittedText (rules::persistenceLabel (value), getLocalBounds(), juce::Justification::centredRight, 1,
                          0.8f);
    }

    int value;

private:
    PersistenceCallback onChange;
    PinnedPointerDrag drag;
    int startValue = 0;
    bool moved = false;
};

// A grid whose toggles sit in a vertically scrolling viewport. With odds, each toggle's label drags its percentage
// and the persistence label sits at the top right; without, every checked value reports odds of 100.
class ViewportChoiceGrid : public ChoiceGrid
{
public:
    ViewportChoiceGrid (int preferredCellWidth, int columns, bool withOdds, ValuesCallback onValues, int persistence,
                        PersistenceCallback onPersistence)
        : ChoiceGrid (false), cellWidth (preferredCellWidth), columnCount (std::max (1, columns)), hasOdds (withOdds),
          onValuesChanged (std::move (onValues)), persistenceDrag (persistence, std::move (onPersistence))
    {
        addChildComponent (persistenceDrag);
        persistenceDrag.setVisible (hasOdds);
        viewport.setViewedComponent (&content, false);
        viewport.setScrollBarsShown (true, false, true, false);
        addAndMakeVisible (viewport);
        scrollBars = std::make_unique<HoverFadingScrollBars> (viewport, *this, scrollBarHoldMs);
    }

    ~ViewportChoiceGrid() override
    {
        // The fader watches the viewport: it goes before the viewport and its content.
        scrollBars.reset();
        swipe.clear();
    }

    void resized() override
    {
        const int buttonRow = layOutButtons (24);
        const int innerWidth = std::max (0, getWidth() - 10);
        const int dragWidth = std::min (widthRightOfButtons(), 58);
        persistenceDrag.setBounds (5 + innerWidth - dragWidth, 5, dragWidth, buttonRow);
        viewport.setBounds (5, 5 + buttonRow, innerWidth, std::max (0, getHeight() - 10 - buttonRow));

        const int cell = rules::fittedCellWidth (cellWidth, columnCount, viewport.getWidth());
        const int rowCount = ((int) toggles.size() + columnCount - 1) / columnCount;
        content.setSize (std::max (columnCount * cell, viewport.getWidth() - 12),
                         std::max (rowHeight, rowCount * rowHeight));
        for (size_t j = 0; j < toggles.size(); ++j)
            toggles[j]->setBounds (((int) j % columnCount) * cell, ((int) j / columnCount) * rowHeight, cell,
                                   rowHeight);
        scrollBars->setScrollBarsNeeded (content.getHeight() > viewport.getHeight(), false);
    }

    void getIdealSize (int& width, int& height) override
    {
        const auto size = rules::idealViewportGridSize (cellWidth, columnCount, (int) toggles.size());
        width = size.width;
        height = size.height;
    }

    void report() override
    {
        if (!onValuesChanged)
            return;
        std::vector<int> values, probabilities;
        for (const auto& toggle : toggles)
            if (toggle->selected)
            {
                values.push_back (toggle->value);
                probabilities.push_back (hasOdds ? toggle->percentage : 100);
            }
        onValuesChanged (values, probabilities);
    }

protected:
    ClockReadChoiceToggle& addCell (const juce::String& label, int value, bool selected, int percentage)
    {
        return addToggle (content, label, value, selected, percentage, hasOdds, false);
    }

    static constexpr int rowHeight = 22;
    int cellWidth;
    int columnCount;
    bool hasOdds;
    ValuesCallback onValuesChanged;
    GlobalMatrixPersistenceDrag persistenceDrag;
    juce::Component content;
    juce::Viewport viewport;
    std::unique_ptr<HoverFadingScrollBars> scrollBars;
};

// The first stored probability of `value`, 100 when it is not stored.
int probabilityOf (const std::vector<rules::Choice>& choices, int value)
{
    const auto found =
        std::find_if (choices.begin(), choices.end(), [value] (const auto& c) { return c.value == value; });
    return found == choices.end() ? 100 : found->probability;
}

bool holds (const std::vector<rules::Choice>& choices, int value)
{
    return std::any_of (choices.begin(), choices.end(), [value] (const auto& c) { return c.value == value; });
}

// Every value of the destination's range, each with its odds.
class GlobalMatrixChoiceGrid : public ViewportChoiceGrid
{
public:
    GlobalMatrixChoiceGrid (int destinationId, std::pair<int, int> range, const std::vector<rules::Choice>& current,
                            int persistence, ValuesCallback onChange, PersistenceCallback onPersistence)
        : ViewportChoiceGrid (62, rules::valueGridColumns (range.first, range.second), true, std::move (onChange),
                              persistence, std::move (onPersistence))
    {
        setName ("GlobalMatrixChoiceGrid");
        const int last = std::max (range.first, range.second);
        toggles.reserve ((size_t) (last - range.first + 1));
        for (int value = range.first; value <= last; ++value)
            addCell (rules::valueLabel (destinationId, value), value, holds (current, value),
                     probabilityOf (current, value));
    }
};

// The alternate steps of the row's pattern; odds and persistence only when notes fire the row.
class GlobalMatrixAlternateStepGrid : public ViewportChoiceGrid
{
public:
    GlobalMatrixAlternateStepGrid (const std::vector<GlobalMatrixLaneRules::AlternateStep>& targets,
                                   const std::vector<rules::Choice>& current, bool probabilitiesOn, int persistence,
                                   ValuesCallback onChange, PersistenceCallback onPersistence)
        : ViewportChoiceGrid (68, std::clamp ((int) targets.size(), 1, 8), probabilitiesOn, std::move (onChange),
                              persistence, std::move (onPersistence))
    {
        setName ("GlobalMatrixAlternateStepGrid");
        for (const auto& target : targets)
            addCell ("Step " + juce::String (target.step), target.step, holds (current, target.step),
                     probabilityOf (current, target.step));
    }
};

// What a pop-up was opened for. A report lands only while its row still has this shape: a Clear, a preset load or
// a new destination in between would otherwise receive choices meant for something else.
struct RowShape
{
    rules::Popup popup = rules::Popup::none;
    int destinationId = 0;
    int targetTypeId = 0;
    std::uint64_t targetBlockId = 0;

    static RowShape of (const ModMatrixRow& row)
    {
        return {rules::popupFor (row), row.destinationId, row.targetTypeId, row.targetBlockId};
    }
    bool operator== (const RowShape&) const = default;
};

enum class AfterReport
{
    announce,             // the persistence: only the window hears of it
    refreshLane,          // the lane still showing the row redraws its tooltip and controls
    refreshLaneAndRefill, // a Toggle amount may have moved, so every lane is refilled too
};

// Writes into the row the pop-up was opened for, never into whichever row the lane shows later, and nothing once
// the lanes or the lane are gone or the row has been turned into something else; then tells the window.
template <typename Edit>
auto rowWriter (GlobalMatrixLanes& lanes, int row, int lane, AfterReport after, Edit edit)
{
    juce::Component::SafePointer<GlobalMatrixLanes> safe (&lanes);
    const auto shape = RowShape::of (lanes.rows[(size_t) row]);
    return [safe, row, lane, after, shape, edit] (auto&&... report)
    {
        auto* alive = safe.getComponent();
        if (alive == nullptr || row < 0 || row >= (int) alive->rows.size())
            return;
        const bool fromLane = lane >= 0;
        if (fromLane && lane >= (int) alive->lanes.size())
            return;
        auto& target = alive->rows[(size_t) row];
        if (!(RowShape::of (target) == shape))
            return;
        edit (target, report...);
        if (after != AfterReport::announce && fromLane && alive->rowForLane (lane) == row)
            alive->updateRouteFace (lane);
        if (after == AfterReport::refreshLaneAndRefill)
            alive->sync();
        alive->announceChange();
        alive->repaintOwner();
    };
}
} // namespace

void GlobalMatrixLanes::showChoices (int lane)
{
    if (!isBuiltLane (lane))
        return;
    const int row = rowForLane (lane);
    if (rows[(size_t) row].destinationId == 19)
        showAlternateStepChoices (lane);
    else
        showRowChoices (row, *lanes[(size_t) lane].chooseButton, lane);
}

void GlobalMatrixLanes::showAlternateStepChoices (int lane)
{
    if (!isBuiltLane (lane))
        return;
    const int row = rowForLane (lane);
    if (rows[(size_t) row].destinationId == 19)
        showRowChoices (row, *lanes[(size_t) lane].chooseButton, lane);
}

void GlobalMatrixLanes::showRowChoices (int row, juce::Component& anchor, int lane)
{
    if (row < 0 || row >= (int) rows.size())
        return;
    const auto& stored = rows[(size_t) row];
    const int persistence = rules::clampPersistence (stored.eventPersistence);
    auto persistenceWriter =
        rowWriter (*this, row, lane, AfterReport::announce,
                   [] (ModMatrixRow& target, int value) { target.eventPersistence = rules::clampPersistence (value); });

    switch (rules::popupFor (stored))
    {
    case rules::Popup::none:
        return;
    case rules::Popup::octShift:
    {
        const auto current = rules::readStoredChoices (stored, [] (int v) { return v >= -24 && v <= 24; });
        std::vector<int> shifts;
        for (const auto& choice : current)
            shifts.push_back (choice.value);
        ChoiceGrid::showNextTo (anchor, std::make_unique<OctShiftChoiceGrid> (
                                            "GlobalMatrixOctShiftGrid", shifts,
                                            rowWriter (*this, row, lane, AfterReport::refreshLaneAndRefill,
                                                       [] (ModMatrixRow& target, const std::vector<int>& s)
                                                       { rules::applyOctShiftReport (target, s); })));
        return;
    }
    case rules::Popup::alternateSteps:
    {
        const std::vector<MatrixPort> noPorts;
        const auto alternateSteps = makeContext (noPorts).alternateSteps;
        if (stored.targetTypeId != 1 || stored.targetBlockId == 0 || !alternateSteps)
            return;
        const auto targets = alternateSteps (stored.targetBlockId);
        if (targets.empty())
            return;
        const auto current = rules::readStoredChoices (
            stored, [&targets] (int v)
            { return std::any_of (targets.begin(), targets.end(), [v] (const auto& t) { return t.step == v; }); });
        ChoiceGrid::showNextTo (
            anchor, std::make_unique<GlobalMatrixAlternateStepGrid> (
                        targets, current, rules::hasPatternNoteEventSource (stored), persistence,
                        rowWriter (*this, row, lane, AfterReport::refreshLane,
                                   [] (ModMatrixRow& target, const std::vector<int>& v, const std::vector<int>& p)
                                   { rules::writeChoices (target, v, p); }),
                        std::move (persistenceWriter)));
        return;
    }
    case rules::Popup::valueGrid:
    {
        const auto range = rules::valueGridRange (stored, currentPorts());
        const auto current =
            rules::readStoredChoices (stored, [range] (int v) { return v >= range.first && v <= range.second; });
        ChoiceGrid::showNextTo (
            anchor, std::make_unique<GlobalMatrixChoiceGrid> (
                        stored.destinationId, range, current, persistence,
                        rowWriter (*this, row, lane, AfterReport::refreshLaneAndRefill,
                                   [] (ModMatrixRow& target, const std::vector<int>& v, const std::vector<int>& p)
                                   { rules::applyValueGridReport (target, v, p); }),
                        std::move (persistenceWriter)));
        return;
    }
    }
}
