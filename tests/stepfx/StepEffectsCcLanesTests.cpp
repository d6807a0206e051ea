/*
 * Checks how the controller lanes of the MIDI view edit the cue bank and how those settings reach
 * the bank's entries. LaneRig holds a pattern and a page without putting it on screen; tests run
 * the lane buttons' handlers, turn sliders or send synthetic clicks, then compare knobs, lane
 * records and entries. Each lane setting lives in the bank's record and is copied into every
 * entry, so many tests check both places. Several write the model directly and then need
 * reloadFromModel before the page shows it.
 */
#include "stepfx/CcLaneRules.h"
#include "stepfx/StepEffects.h"
#include "support/gui/GuiTestPrinters.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace stepfx;

// The MIDI view's controller lanes on the page: the lane buttons, the header knobs and the lane columns, as they
// write the cue bank and its entries.

namespace
{
struct LaneRig
{
    // onChange is connected last, so loading the page and choosing the view are not counted as
    // changes.
    explicit LaneRig (int rows, StepEffects::View view = StepEffects::midiView)
    {
        page.setBounds (0, 0, 561, 355);
        page.setStaticPatternNotesProvider ([rows] { return std::vector<int> ((size_t) rows, 60); });
        page.reloadFromModel (false);
        page.switchView (view);
        page.onChange = [this] { ++changes; };
    }

    // Looks the bank up on each call, so it follows a test that moves cueBank.
    StepFxBankData& cue() { return pattern.banks[(size_t) pattern.cueBank]; }
    IntervalEntryList& entries() { return cue().patternEntries; }
    CircleKnob& lane (int k, int row) { return page.getKnob (laneColumn (k), row); }
    CircleKnob& header (int k) { return page.getCcLaneHeaderKnob (k); }
    void add() { page.getAddCcLaneButton().onClick(); }
    void remove() { page.getRemoveCcLaneButton().onClick(); }
    void click (CircleKnob& knob) { velmo::test::SyntheticMouse (knob).click ({13.0f, 13.0f}); }
    // The synchronous notification runs the page's handlers before setValue returns, so the model
    // can be checked on the next line.
    void turn (CircleKnob& knob, int value) { knob.slider.setValue (value, juce::sendNotificationSync); }

    // Dragging with Alt held edits the probability, one percent per pixel, and moving down lowers
    // it. Going from 100 to 30 is a drag of 70 pixels downwards.
    void dragPercent (CircleKnob& knob, int percent)
    {
        velmo::test::SyntheticMouse mouse (knob);
        const juce::Point<float> centre (13.0f, 13.0f);
        mouse.press (centre, velmo::test::leftButton (juce::ModifierKeys::altModifier));
        mouse.drag (centre.translated (0.0f, (float) (knob.percent - percent)));
        mouse.releaseHere();
    }

    std::vector<int> bankNumbers()
    {
        std::vector<int> numbers;
        for (int k = 0; k < cue().midiCcLaneCount; ++k)
            numbers.push_back (cue().midiCcLanes[(size_t) k].ccNumber);
        return numbers;
    }

    StepFxPattern pattern;
    StepEffects page{pattern};
    int changes = 0;
};
} // namespace

TEST (StepEffectsCcLanes, PlusAndMinusAddAndRemoveLanesOnTheirDefaultControllers)
{
    LaneRig rig (4);
    rig.add();
    EXPECT_EQ (rig.bankNumbers(), std::vector<int> ({7}));
    EXPECT_EQ (rig.cue().midiCcLanes[0].ccSlew, 0);
    EXPECT_EQ (rig.changes, 1);
    // The entry list starts out empty, so adding a lane must also grow it to one entry per row.
    ASSERT_EQ (rig.entries().size(), 4u);
    for (const auto& e : rig.entries())
    {
        EXPECT_EQ (e.midiCcLaneCount, 1);
        EXPECT_EQ (e.ccLanes[0].ccNumber, 7);
        EXPECT_EQ (e.ccLanes[0].ccValue, 0);
    }
    EXPECT_EQ (rig.lane (0, 2).slider.getValue(), 0.0) << "the new lane shows what its entries hold";

    for (int i = 0; i < 7; ++i)
        rig.add();
    EXPECT_EQ (rig.bankNumbers(), std::vector<int> ({7, 1, 21, 11, 74, 71, 72, 73}));
    rig.changes = 0;
    rig.add();
    EXPECT_EQ (rig.cue().midiCcLaneCount, 8);
    EXPECT_EQ (rig.changes, 0) << "\"+\" at eight lanes changes nothing";

    // Lane 3 edited, removed and added again: it starts over on controller 21, slew 0, value 0 at 100 %.
    for (int i = 0; i < 5; ++i)
        rig.remove();
    ASSERT_EQ (rig.cue().midiCcLaneCount, 3);
    // Controller and slew are set away from the lane's defaults, so the test can tell a kept
    // record from one that starts over.
    rig.cue().midiCcLanes[2] = {99, 40};
    rig.turn (rig.lane (2, 1), 77);
    rig.dragPercent (rig.lane (2, 1), 30);
    ASSERT_EQ (rig.entries()[1].ccLanes[2].ccValue, 77);
    ASSERT_FLOAT_EQ (rig.entries()[1].ccLanes[2].ccProb, 0.3f);
    rig.remove();
    EXPECT_EQ (rig.cue().midiCcLaneCount, 2);
    EXPECT_EQ (rig.cue().midiCcLanes[2], (StepFxBankData::MidiCcLane{99, 40})) << "removing keeps the record";
    EXPECT_EQ (rig.entries()[1].ccLanes[2].ccValue, 77) << "and the values";
    EXPECT_FALSE (rig.lane (2, 1).isVisible());
    // Adding is what resets a lane, not removing: the record, values and probabilities kept so far
    // are overwritten here.
    rig.add();
    EXPECT_EQ (rig.cue().midiCcLanes[2], (StepFxBankData::MidiCcLane{21, 0}));
    for (const auto& e : rig.entries())
    {
        EXPECT_EQ (e.ccLanes[2].ccValue, 0);
        EXPECT_FLOAT_EQ (e.ccLanes[2].ccProb, 1.0f);
    }
    EXPECT_EQ (rig.lane (2, 1).percent, 100);

    for (int i = 0; i < 3; ++i)
        rig.remove();
    rig.changes = 0;
    rig.remove();
    EXPECT_EQ (rig.cue().midiCcLaneCount, 0);
    EXPECT_EQ (rig.changes, 0) << "\"-\" at no lanes changes nothing";
}

TEST (StepEffectsCcLanes, HeaderKnobsEditTheControllerOrTheSlew)
{
    LaneRig rig (2);
    rig.add();
    auto& header = rig.header (0);
    EXPECT_EQ (header.ringStyle, 0);
    EXPECT_EQ (header.valueLabel ((int) header.slider.getValue()), "CC7");

    struct Turn
    {
        int value;
        const char* label;
        int stored;
    };
    // The slider position is the controller number plus one, so position 8 means controller 7 and
    // 128 means 127. Position 0 is left for the matrix, which is stored as 128.
    for (const auto& t : {Turn{0, "Matrix", 128}, Turn{1, "CC0", 0}, Turn{8, "CC7", 7}, Turn{128, "CC127", 127}})
    {
        rig.turn (header, t.value);
        EXPECT_EQ (header.valueLabel (t.value), t.label);
        EXPECT_EQ (rig.cue().midiCcLanes[0].ccNumber, t.stored) << t.value;
        EXPECT_EQ (rig.entries()[1].ccLanes[0].ccNumber, t.stored) << "carried into the entries";
    }

    // A click stores the number and shows the slew; a turn then edits only the slew.
    rig.turn (header, 11);
    // Written past the page on purpose, so the 25 shown after the click must have been read from
    // the bank.
    rig.cue().midiCcLanes[0].ccSlew = 25;
    rig.changes = 0;
    rig.click (header);
    EXPECT_EQ (header.ringStyle, 1);
    EXPECT_EQ (header.slider.getMaximum(), 100.0);
    EXPECT_EQ (header.slider.getValue(), 25.0);
    EXPECT_EQ (header.valueLabel (25), "25");
    // The click itself counts as a change, because it stores the value on show before switching.
    EXPECT_EQ (rig.changes, 1);
    rig.turn (header, 60);
    EXPECT_EQ (rig.cue().midiCcLanes[0], (StepFxBankData::MidiCcLane{10, 60}));
    EXPECT_EQ (rig.entries()[0].ccLanes[0].ccSlew, 60);

    // The mode is the page's: another cue bank shows its own slew in the same header.
    rig.pattern.banks[1].midiCcLaneCount = 1;
    rig.pattern.banks[1].midiCcLanes[0] = {74, 5};
    // The bank is switched in the model without a click, so the reload has to bring in the new
    // slew and keep the header in slew mode.
    rig.pattern.cueBank = 1;
    rig.page.reloadFromModel (false);
    EXPECT_EQ (header.ringStyle, 1);
    EXPECT_EQ (header.slider.getValue(), 5.0);
    rig.pattern.cueBank = 0;
    rig.page.reloadFromModel (false);

    // Back to number mode: the slew is stored, the number shown again.
    rig.changes = 0;
    rig.click (header);
    EXPECT_EQ (header.ringStyle, 0);
    // Controller 10 sits at position 11, and the slew of 60 must not have leaked into it.
    EXPECT_EQ (header.slider.getValue(), 11.0);
    EXPECT_EQ (header.valueLabel (11), "CC10");
    EXPECT_EQ (rig.changes, 1);
    EXPECT_EQ (rig.cue().midiCcLanes[0], (StepFxBankData::MidiCcLane{10, 60}));
}

TEST (StepEffectsCcLanes, ARefreshShowsStoredLanesWithinTheirRangesAndWritesNothing)
{
    LaneRig rig (2);
    auto& bank = rig.pattern.banks[0];
    bank.midiCcLaneCount = 12;
    bank.midiCcLanes[0] = {300, 150};
    bank.midiCcLanes[1] = {-5, -3};
    bank.midiCcLanes[2] = {128, 10};
    // The out-of-range numbers are part of this copy, so a refresh that wrote its clamped values
    // back would fail the last check.
    const auto stored = rig.pattern;
    rig.page.reloadFromModel (false);
    // 300 is clamped to controller 127 at position 128 and -5 to controller 0 at position 1. Only
    // an exact 128 shows as the matrix, at position 0.
    EXPECT_EQ (rig.header (0).slider.getValue(), 128.0) << "controller 300 shown as the highest";
    EXPECT_EQ (rig.header (1).slider.getValue(), 1.0);
    EXPECT_EQ (rig.header (2).slider.getValue(), 0.0);
    EXPECT_EQ (rig.pattern, stored) << "what plays clamps the same values itself";
}

TEST (StepEffectsCcLanes, ALaneProbabilitySurvivesACommit)
{
    LaneRig rig (3);
    rig.add();
    rig.dragPercent (rig.lane (0, 1), 40);
    // Commit followed by reload is a full round trip: 40 % has to become 0.4 in the entry and come
    // back as 40.
    rig.page.commitCurrentStateToModel();
    rig.page.reloadFromModel (false);
    EXPECT_EQ (rig.lane (0, 1).percent, 40);
    EXPECT_FLOAT_EQ (rig.entries()[1].ccLanes[0].ccProb, 0.4f);
    EXPECT_FLOAT_EQ (rig.entries()[0].ccLanes[0].ccProb, 1.0f);
}

TEST (StepEffectsCcLanes, TheConfigurationPassSizesTheEditedListAndCarriesTheOutput)
{
    LaneRig rig (5);
    rig.add();
    rig.add();
    rig.cue().midiCcLanes[1] = {128, 30};
    rig.pattern.midiOutChannel = 17;
    // Cutting the list to two entries shows that the pass grows it back to the page's five rows.
    rig.entries().resize (2);
    rig.entries().write()[0].ccLanes[1].ccValue = 66;
    rig.page.writeMidiLaneConfigIntoEntries();
    ASSERT_EQ (rig.entries().size(), 5u);
    for (const auto& e : rig.entries())
    {
        EXPECT_EQ (e.midiCcLaneCount, 2);
        // Entries hold the output channel one higher than the pattern does, so 17 becomes 18.
        EXPECT_EQ (e.midiOutChannel, 18);
        EXPECT_EQ (e.ccLanes[1].ccNumber, 128);
        EXPECT_EQ (e.ccLanes[1].ccSlew, 30);
        // The second lane's controller must also arrive in ccB.
        EXPECT_EQ (e.ccB.ccNumber, 128);
    }
    EXPECT_EQ (rig.entries()[0].ccLanes[1].ccValue, 66) << "values stay";
}

TEST (StepEffectsCcLanes, LaneControlsShowOnlyInTheMidiViewForTheLanesInUse)
{
    LaneRig rig (3);
    for (int i = 0; i < 3; ++i)
        rig.add();
    for (auto view : {StepEffects::stepsView, StepEffects::stacksView, StepEffects::midiView,
                      StepEffects::patternMatrixView, StepEffects::intervalsView})
    {
        rig.page.switchView (view);
        const bool midi = view == StepEffects::midiView;
        EXPECT_EQ (rig.page.getAddCcLaneButton().isVisible(), midi) << view;
        EXPECT_EQ (rig.page.getRemoveCcLaneButton().isVisible(), midi) << view;
        for (int k = 0; k < 8; ++k)
        {
            // Three lanes are in use, so lane indexes 3 to 7 stay hidden even in the MIDI view.
            EXPECT_EQ (rig.header (k).isVisible(), midi && k < 3) << view << " lane " << k + 1;
            EXPECT_EQ (rig.lane (k, 2).isVisible(), midi && k < 3) << view << " lane " << k + 1;
        }
    }
    rig.page.switchView (StepEffects::midiView);
    EXPECT_EQ (rig.page.getRemoveCcLaneButton().getBounds(), juce::Rectangle<int> (387, 74, 22, 22));
    // The first button ends at 387 + 22 = 409, which leaves a gap of two pixels before this one.
    EXPECT_EQ (rig.page.getAddCcLaneButton().getBounds(), juce::Rectangle<int> (411, 74, 22, 22));
    EXPECT_EQ (rig.header (2).getBounds(), juce::Rectangle<int> (447, 100, 26, 26));
    // The MIDI view is still selected here, so void mode must hide the lane controls by itself.
    rig.page.setVoidPatternMode (true);
    EXPECT_FALSE (rig.page.getAddCcLaneButton().isVisible());
    EXPECT_FALSE (rig.header (0).isVisible());
}

TEST (StepEffectsCcLanes, LaneAnchorsCurveDownToTheNextSetRow)
{
    LaneRig rig (4);
    rig.add();
    // Row 1 an anchor at 0 with a linear curve, rows 2 and 3 follow, row 4 is set to 120.
    rig.click (rig.lane (0, 0));
    // Rows of a new lane start as followers, so it takes two clicks: the first makes row 1
    // authored, the second an anchor.
    rig.click (rig.lane (0, 0));
    ASSERT_EQ (rig.page.getGrid().sticky (laneColumn (0), 0).mode, 1);
    rig.page.handleInterpMenuResult (laneColumn (0), 0, 2);
    rig.turn (rig.lane (0, 3), 120);

    // The curve covers three steps from 0 to 120, so each row adds 40.
    const int shown[] = {0, 40, 80, 120};
    // In the entries 2 stands for an anchor, 0 for a row that follows and 1 for a value set by
    // hand.
    const int modes[] = {2, 0, 0, 1};
    for (int row = 0; row < 4; ++row)
    {
        EXPECT_EQ ((int) rig.lane (0, row).slider.getValue(), shown[row]) << "row " << row + 1;
        EXPECT_EQ (rig.entries()[(size_t) row].ccLanes[0].ccValue, shown[row]) << "row " << row + 1;
        EXPECT_EQ (rig.entries()[(size_t) row].ccLanes[0].ccShapeMode, modes[row]) << "row " << row + 1;
    }
    // The stored curve number differs from the menu's: result 2 is kept as 1.
    EXPECT_EQ (rig.entries()[0].ccLanes[0].ccValueInterp, 1);
}
