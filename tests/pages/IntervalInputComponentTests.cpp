/*
 * Drives the intervals page through its widgets, its methods and synthetic mouse input, and checks
 * what reaches the pattern, the sequence and the consumers. PageRig owns all three sides and logs
 * each notification, so a test can compare both content and order. An edit writes the pattern and
 * the sequence first, then calls the consumers, then raises patternChanged and, when the number of
 * rows changes, rowsChanged. Loading fills the widgets without writing anything back, which keeps
 * stored values that the widgets cannot show. Rows count from 1 on the page but from 0 in
 * pattern.rows.
 */
#include "model/IntervalSequence.h"
#include "model/PatternGenerator.h"
#include "pages/IntervalInputComponent.h"
#include "pages/IntervalPageLayout.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmo::test;

namespace
{
IntervalPatternRow patternRow (int semitones, bool active = true)
{
    IntervalPatternRow row;
    row.semitones = semitones;
    row.active = active;
    return row;
}

IntervalPattern patternOf (std::initializer_list<int> semitones)
{
    IntervalPattern pattern;
    for (int s : semitones)
        pattern.rows.push_back (patternRow (s));
    return pattern;
}

std::string listOf (const std::vector<int>& values)
{
    std::string text;
    for (int v : values)
        text += (text.empty() ? "" : " ") + std::to_string (v);
    return text;
}

// How much of a sequence the consumers saw already written.
std::string describe (const std::vector<int>& sequence)
{
    // Tests put a marker such as {9} in the sequence beforehand. The logged text then shows
    // whether it had been replaced by the time the consumer ran.
    return sequence.empty() ? "no sequence"
                            : std::to_string (sequence.size()) + " steps from " + std::to_string (sequence.front());
}

// A page over its own pattern with every consumer and callback logged in the order raised. The page's construction
// notice has been delivered before a test starts.
struct PageRig
{
    explicit PageRig (IntervalPattern initial = patternOf ({1})) : pattern (std::move (initial)), page (pattern)
    {
        page.setSize (553, 277);
        page.setIntervalSequence (&sequence);
        attach();
        page.loadModelIntoWidgets();
        // The notice is posted as a message, so it has to be pumped through before the log is
        // cleared. Otherwise it would turn up in the middle of a test.
        pumpMessages (5);
        events.clear();
    }

    // The callbacks capture this, so a rig must stay at the address where it was built.
    void attach()
    {
        page.setLegacyIntervalsConsumer (
            [this] (const std::vector<int>& intervals, int fundamental)
            {
                events.push_back ("legacy(" + listOf (intervals) + "|" + std::to_string (fundamental) + ") after " +
                                  describe (sequence.getMidiSequence()));
                lastFundamental = fundamental;
            });
        page.setIntervalEntriesConsumer (
            [this] (const std::vector<IntervalEntry>& entries, int root)
            {
                events.push_back ("entries(" + std::to_string (entries.size()) + "|" + std::to_string (root) + ")");
                lastEntries = entries;
            });
        page.setPatternStatsConsumer ([this] (const std::vector<int>& intervals)
                                      { events.push_back ("stats(" + listOf (intervals) + ")"); });
        page.onPatternChanged = [this] { events.push_back ("patternChanged"); };
        page.onRowsChanged = [this] { events.push_back ("rowsChanged"); };
    }

    // Counts since the last take(), which hands over the log and leaves it empty. Tests call
    // take() to start a new counting window.
    int count (const std::string& event) const { return (int) std::count (events.begin(), events.end(), event); }
    std::vector<std::string> take() { return std::exchange (events, {}); }

    // A handle's centre in the row area.
    juce::Point<float> handleOf (int row)
    {
        auto& area = page.getRowArea();
        const auto cell =
            intervalpage::getRowBoundsForSlot (row, area.getWidth(), area.getHeight(), page.getIntervalCount());
        return {(float) cell.getX() + 19.0f, (float) cell.getY() + 14.0f};
    }

    // Pattern and sequence are declared before the page because the page is bound to both; they
    // are built first and destroyed after it.
    IntervalPattern pattern;
    IntervalSequence sequence;
    IntervalInputComponent page;
    std::vector<std::string> events;
    std::vector<IntervalEntry> lastEntries;
    // Starts at a value that none of these tests pass as a fundamental, so a consumer that was
    // never called shows up.
    int lastFundamental = -99;
};

std::vector<int> semitonesOf (const IntervalPattern& pattern)
{
    std::vector<int> out;
    for (const auto& row : pattern.rows)
        out.push_back (row.semitones);
    return out;
}
} // namespace

TEST (IntervalsPage, ANewPageWritesItsOneRowOnceTheMessageLoopRuns)
{
    IntervalPattern pattern; // no rows yet
    IntervalInputComponent page (pattern);
    int changes = 0;
    // Set after construction and still expected to hear the first write, which works only because
    // that write waits for the message loop.
    page.onPatternChanged = [&] { ++changes; };

    EXPECT_EQ (page.getIntervalCount(), 1);
    EXPECT_EQ (page.getIntervalBox (1).getSelectedId(), 1);
    EXPECT_TRUE (page.getDirectionButton (1).getToggleState());
    EXPECT_EQ (page.getOttavaBox (1).getSelectedId(), 1);
    EXPECT_EQ (changes, 0);

    pumpMessages (20);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (semitonesOf (pattern), std::vector<int> ({1}));
    // A second pump shows that the first write is not repeated.
    pumpMessages (20);
    EXPECT_EQ (changes, 1);
}

TEST (IntervalsPage, AnEditRebuildsInOrderAndALoadWritesNothing)
{
    PageRig rig (patternOf ({4, 3}));
    rig.sequence.setMidiSequence ({9});
    rig.page.getIntervalBox (2).setSelectedId (7, juce::sendNotificationSync);
    // 4 + 7 = 11 semitones a cycle returns to the root's pitch class after 12 cycles, hence 24
    // steps. The three entries are the fundamental and the two rows.
    EXPECT_EQ (rig.take(), (std::vector<std::string>{"legacy(4 7|0) after 24 steps from 0", "entries(3|0)",
                                                     "stats(4 7)", "patternChanged"}));
    EXPECT_EQ (semitonesOf (rig.pattern), std::vector<int> ({4, 7}));

    // A load in progress: the rows differ from the pattern, which stays as stored; the consumers still hear it.
    rig.pattern = patternOf ({40});
    // Sets the flag by hand to stand in the middle of a load. The widgets still show 4 and 7, and
    // writing them out now would overwrite the stored 40.
    rig.page.loadingFromModel = true;
    rig.page.rebuildSequence();
    rig.page.loadingFromModel = false;
    EXPECT_EQ (semitonesOf (rig.pattern), std::vector<int> ({40}));
    EXPECT_EQ (rig.count ("stats(40)"), 1);
    EXPECT_EQ (rig.count ("patternChanged"), 1);
}

TEST (IntervalsPage, LoadedRowsRewriteAStoredPatternOnlyOnceTheyAreEdited)
{
    auto stored = patternOf ({40, 3});
    stored.rows[1].velocity = 300;
    PageRig rig (stored);
    // The widgets reach 12 semitones plus two octaves, so 40 is shown as 12 + 24 = 36 while the
    // pattern keeps 40.
    EXPECT_EQ (rig.page.getIntervalBox (1).getSelectedId(), 12);
    EXPECT_EQ (rig.page.getOttavaBox (1).getSelectedId(), 3);

    // Another page's edit rebuilds the sequence; the stored values stay and are what the window commits.
    rig.page.rebuildSequence();
    EXPECT_EQ (rig.pattern, stored);
    EXPECT_EQ (rig.page.buildCurrentIntervalPattern(), stored);
    EXPECT_EQ (rig.count ("patternChanged"), 1);

    // triggerClick() only posts the click, so messages must be pumped before its effect can be
    // checked.
    rig.page.getDirectionButton (2).triggerClick();
    pumpMessages (5);
    // An edit to row 2 rewrites the whole pattern from the widgets. Row 1 therefore drops from 40
    // to the 36 it shows, and the velocity of 300 is limited to 127.
    EXPECT_EQ (semitonesOf (rig.pattern), std::vector<int> ({36, -3}));
    EXPECT_EQ (rig.pattern.rows[1].velocity, 127);
    EXPECT_EQ (rig.page.buildCurrentIntervalPattern().rows, rig.pattern.rows);
}

TEST (IntervalsPage, TheRootComesFromTheProvidersItHas)
{
    SequenceSettings settings;
    PatternRuntimeState runtime;
    runtime.midiTransposeRoot = 62;

    PageRig rig (patternOf ({7}));
    // The explicit return type matters: without it the lambda would return a copy, and the
    // reference handed to the page would dangle. Returning the local itself also lets the changes
    // below reach the page on its next rebuild.
    rig.page.setSequenceSettingsProvider ([&]() -> const SequenceSettings& { return settings; });
    rig.page.setPatternRuntimeStateProvider ([&]() -> const PatternRuntimeState& { return runtime; });

    settings.midiTransposeActive = true;
    rig.page.rebuildSequence();
    // With transpose active the runtime root wins: 62 % 12 = 2.
    EXPECT_EQ (rig.sequence.getMidiSequence().front(), 2);
    EXPECT_EQ (rig.page.buildCurrentStaticMidiSequence().front(), 2);

    settings.midiTransposeActive = false;
    settings.fundamentalPC = 14;
    rig.page.rebuildSequence();
    // The sequence root is clamped, as 14 gives 11 and not 14 % 12 = 2. The consumer still
    // receives the raw 14.
    EXPECT_EQ (rig.sequence.getMidiSequence().front(), 11);
    EXPECT_EQ (rig.lastFundamental, 14);

    settings.fundamentalPC = 5;
    rig.page.setPatternRuntimeStateProvider (nullptr);
    rig.page.rebuildSequence();
    EXPECT_EQ (rig.sequence.getMidiSequence().front(), 0) << "settings alone give root 0";
    EXPECT_EQ (rig.lastFundamental, 5);

    rig.page.setSequenceSettingsProvider (nullptr);
    rig.page.rebuildSequence();
    EXPECT_EQ (rig.sequence.getMidiSequence().front(), 0);
    EXPECT_EQ (rig.lastFundamental, 0);
}

TEST (IntervalsPage, APresentationRefreshFeedsTheConsumersOnly)
{
    PageRig rig (patternOf ({5}));
    rig.sequence.setMidiSequence ({9, 9, 9});
    rig.pattern = patternOf ({2, 2});
    rig.page.refreshPresentationFromModel();
    // The marker 9 survives and patternChanged is absent: a refresh reads the pattern as it stands
    // and writes neither it nor the sequence.
    EXPECT_EQ (rig.take(),
               (std::vector<std::string>{"legacy(2 2|0) after 3 steps from 9", "entries(3|0)", "stats(2 2)"}));
    EXPECT_EQ (rig.sequence.getMidiSequence(), std::vector<int> ({9, 9, 9}));
    EXPECT_EQ (semitonesOf (rig.pattern), std::vector<int> ({2, 2}));
}

TEST (IntervalsPage, PlusAndMinusStopAtTheirEndsAndTellTheStepPage)
{
    PageRig rig;
    rig.page.getRemoveButton().triggerClick();
    pumpMessages (5);
    // Called directly as well, since the lower limit must hold in the method and not only through
    // the hidden button.
    rig.page.removeInterval();
    EXPECT_EQ (rig.page.getIntervalCount(), 1);
    EXPECT_TRUE (rig.take().empty());
    EXPECT_FALSE (rig.page.getRemoveButton().isVisible());

    rig.sequence.setMidiSequence ({9});
    rig.page.addInterval();
    // The new row starts at 1 semitone. Two semitones a cycle return to the root after 6 cycles,
    // hence 12 steps.
    EXPECT_EQ (rig.take(), (std::vector<std::string>{"legacy(1 1|0) after 12 steps from 0", "entries(3|0)",
                                                     "stats(1 1)", "patternChanged", "rowsChanged"}));
    EXPECT_TRUE (rig.page.getIntervalBox (2).isVisible());
    EXPECT_TRUE (rig.page.getRemoveButton().isVisible());

    // A dropped row keeps its values until "+" brings it back fresh.
    rig.page.getIntervalBox (2).setSelectedId (9, juce::sendNotificationSync);
    rig.page.getDirectionButton (2).triggerClick();
    pumpMessages (5);
    rig.page.removeInterval();
    EXPECT_FALSE (rig.page.getIntervalBox (2).isVisible());
    // Widgets of unused rows are parked far off the page as well as hidden.
    EXPECT_EQ (rig.page.getIntervalBox (2).getBounds(), juce::Rectangle<int> (-10000, -10000, 10, 10));
    rig.page.addInterval();
    // The dropped row stood at -9, so getting 1 back proves that it was reset.
    EXPECT_EQ (semitonesOf (rig.pattern), std::vector<int> ({1, 1}));
    // One for the removal and one for the addition; the interval and direction edits in between
    // must not raise it.
    EXPECT_EQ (rig.count ("rowsChanged"), 2);

    while (rig.page.getIntervalCount() < 32)
        rig.page.addInterval();
    rig.take();
    rig.page.addInterval();
    EXPECT_EQ (rig.page.getIntervalCount(), 32);
    EXPECT_TRUE (rig.take().empty());
    EXPECT_FALSE (rig.page.getAddButton().isVisible());
    // One label more than the 32 rows, for the fundamental.
    EXPECT_EQ (rig.page.getRowLabels().size(), 33u);
}

TEST (IntervalsPage, DirectionAndOttavaRewriteTheRowAndItsGlyphDirection)
{
    PageRig rig (patternOf ({3}));
    auto& ottava = rig.page.getOttavaBox (1);
    ottava.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (semitonesOf (rig.pattern), std::vector<int> ({27}));
    // getItemText() takes an index from 0, so index 2 is the item selected above by its id 3. That
    // item adds two octaves: 3 + 24 = 27.
    EXPECT_EQ (ottava.getItemText (2), "15ma (+2 octaves)");

    rig.page.getDirectionButton (1).triggerClick();
    pumpMessages (5);
    EXPECT_EQ (semitonesOf (rig.pattern), std::vector<int> ({-27}));
    EXPECT_EQ (rig.page.getDirectionButton (1).getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x93")));
    EXPECT_EQ (ottava.getItemText (1), "8vb (-1 octave)");
    // Flipping the direction relabels the items, and the selection has to survive that or the row
    // would lose its octaves.
    EXPECT_EQ (ottava.getSelectedId(), 3);
    EXPECT_FALSE ((bool) ottava.getProperties()[intervallook::ottavaDirUpProperty]);
    EXPECT_EQ (rig.count ("patternChanged"), 2);

    rig.page.getIntervalBox (1).setSelectedId (13, juce::sendNotificationSync);
    // Id 13 is the unison. It gives 0 although the row still points down with two octaves set.
    EXPECT_EQ (semitonesOf (rig.pattern), std::vector<int> ({0}));
    EXPECT_EQ (rig.page.getRowLabels().back(), "Uni");
}

TEST (IntervalsPage, ShiftOnAHandleMutesTheRowWithoutDroppingIt)
{
    PageRig rig (patternOf ({2, 5, 7}));
    SyntheticMouse mouse (rig.page.getRowArea());
    const auto labels = rig.page.getRowLabels();

    // Nine pixels left of the centre is just outside the handle and eight is just inside, so the
    // two presses pin down its left edge.
    mouse.press (rig.handleOf (2).translated (-9.0f, 0.0f), leftButton (juce::ModifierKeys::shiftModifier));
    mouse.releaseHere();
    EXPECT_TRUE (rig.pattern.rows[1].active);
    EXPECT_TRUE (rig.take().empty());

    mouse.press (rig.handleOf (2).translated (-8.0f, 0.0f), leftButton (juce::ModifierKeys::shiftModifier));
    mouse.releaseHere();
    ASSERT_EQ (rig.pattern.rows.size(), 3u);
    EXPECT_FALSE (rig.pattern.rows[1].active);
    EXPECT_EQ (rig.pattern.rows[1].semitones, 5);
    EXPECT_EQ (rig.lastEntries.size(), 3u) << "Fundamental and the two rows still playing";
    // The muted 5 is left out of the generated sequence, while its row and its label stay where
    // they are.
    EXPECT_EQ (rig.sequence.getMidiSequence(), PatternGenerator::generateSequence ({2, 7}, 0));
    EXPECT_EQ (rig.page.getRowLabels(), labels);
    EXPECT_EQ (rig.count ("patternChanged"), 1);
}

TEST (IntervalsPage, DraggingAHandleSwapsOnlyTheTwoRowsWithTheirStepValues)
{
    auto stored = patternOf ({1, 2, 3, 4, 5, 6});
    // Each row gets its own velocity, so the checks after the drag can tell which row's step
    // values moved where.
    for (int i = 0; i < 6; ++i)
        stored.rows[(size_t) i].velocity = 10 + i;
    stored.rows[1].ratchetCount = 5;
    stored.rows[1].active = false;
    PageRig rig (stored);
    SyntheticMouse mouse (rig.page.getRowArea());

    mouse.press (rig.handleOf (2));
    EXPECT_EQ (rig.page.getDragRow(), 2);
    mouse.drag (rig.handleOf (5));
    // The drag row follows the pointer to the row beneath it and goes back to -1 on release.
    EXPECT_EQ (rig.page.getDragRow(), 5);
    mouse.releaseHere();
    EXPECT_EQ (rig.page.getDragRow(), -1);
    EXPECT_FALSE (rig.page.isDraggingARow());

    // Rows 2 and 5 trade places and the rows between them stay put; moving the row by insertion
    // would have shifted 3 and 4.
    EXPECT_EQ (semitonesOf (rig.pattern), std::vector<int> ({1, 5, 3, 4, 2, 6}));
    EXPECT_EQ (rig.pattern.rows[4].velocity, 11);
    EXPECT_EQ (rig.pattern.rows[4].ratchetCount, 5);
    EXPECT_FALSE (rig.pattern.rows[4].active);
    EXPECT_EQ (rig.pattern.rows[1].velocity, 14);
    EXPECT_EQ (rig.page.getIntervalBox (5).getSelectedId(), 2);
    // A swap keeps the number of rows, so the step page is not told.
    EXPECT_EQ (rig.count ("rowsChanged"), 0);
}

TEST (IntervalsPage, WithoutABoundPatternNothingHappens)
{
    PageRig rig (patternOf ({3}));
    rig.page.boundPattern = nullptr;
    rig.page.loadModelIntoWidgets();
    rig.page.rebuildSequence();
    rig.page.refreshPresentationFromModel();
    EXPECT_TRUE (rig.take().empty());
    // With nothing bound the pattern is built from the widgets, which still show one row.
    EXPECT_EQ (rig.page.buildCurrentIntervalPattern().rows.size(), 1u);
}

TEST (IntervalsPage, ALoadedPatternComesBackAsItWasStored)
{
    IntervalPattern stored;
    stored.fundamental.velocity = 90;
    stored.fundamental.durationValue = 5;
    // All within the 36 semitones that the widgets can show, such as 31 = 7 + 24 and -36 = -(12 +
    // 24), so unlike 40 they can be rebuilt exactly.
    const int semitones[] = {1, -2, 0, 15, -36, 12, -24, 7, 31};
    for (int i = 0; i < 9; ++i)
    {
        auto row = patternRow (semitones[i], i % 3 != 1);
        row.velocity = 10 * i;
        row.gateTenths = 1 + i;
        row.durationValue = 1 + i % 7;
        row.stackBankA = i - 1;
        row.ratchetCount = 1 + i % 8;
        row.ratchetTiming = 1 + i % 4;
        stored.rows.push_back (row);
    }

    PageRig rig;
    // Stored is declared before the rig and so outlives the page that now points at it.
    rig.page.boundPattern = &stored;
    rig.page.loadModelIntoWidgets();
    // Reads the rows held by the page itself. The next check alone could pass by returning the
    // bound pattern, as it does for values the widgets cannot show.
    EXPECT_EQ (patternFromRows (rig.page.getRows()), stored);
    EXPECT_EQ (rig.page.buildCurrentIntervalPattern(), stored);
    EXPECT_TRUE (rig.take().empty()) << "a load raises nothing";
}
