#include "matrix/ClockReadChoiceToggle.h"
#include "persistence/PatternSerializer.h"
#include "stepfx/StepEffects.h"
#include "support/gui/ChoiceGridDriver.h"
#include "support/gui/DesktopSearch.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The pop-up grids of the Pattern Matrix's "Choose" button, found among the open windows and driven as a person
// would: which values they offer and check, how their clicks, drags, "All" and "None" rewrite the row, and when they
// refuse to open or to write.

namespace
{
constexpr int alternateKnob = 19, octShift = 15;
const juce::String alternateGridName{"PatternMatrixAlternateStepGrid"}, octShiftGridName{"PatternMatrixOctShiftGrid"};

// The grid of an open pop-up, or null.
juce::Component* openGrid (const juce::String& name)
{
    return findNamedOnDesktop (name);
}

void closePopups()
{
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessagesUntil ([] { return openGrid (alternateGridName) == nullptr && openGrid (octShiftGridName) == nullptr; },
                       2000);
}

using Grid = ChoiceGridDriver;

// The page on screen in its Matrix view, over a pattern whose bank A has `steps` steps; the listed steps (1-based)
// have a second alternate lane the Alternate knob may pick (the lanes given by `mask`).
struct ChoiceRig
{
    explicit ChoiceRig (std::vector<int> eligibleSteps = {}, int steps = 12, int mask = 3)
    {
        for (auto& bank : pattern.banks)
            bank.patternEntries.resize ((size_t) steps);
        for (int step : eligibleSteps)
            pattern.banks[0].patternEntries.write()[(size_t) step - 1].alternateActiveMask = mask;
        page = std::make_unique<StepEffects> (pattern);
        page->setStaticPatternNotesProvider ([steps] { return std::vector<int> ((size_t) steps, 60); });
        page->reloadFromModel (false);
        page->switchView (StepEffects::patternMatrixView);
        screen = std::make_unique<OnScreen> (*page, 561, 355);
        page->onChange = [this] { ++changes; };
    }

    ~ChoiceRig()
    {
        closePopups();
        screen.reset();
    }

    // Stores a row as a file would, without the page seeing it.
    ModMatrixRow& row (int index, int destination, std::vector<int> choices = {})
    {
        auto& r = pattern.patternMatrix[(size_t) index];
        r.sourceId = 2;
        r.destinationId = destination;
        r.amount = destination == alternateKnob ? 2 : 100;
        r.eventChoiceCount = (int) choices.size();
        std::copy (choices.begin(), choices.end(), r.eventChoices.begin());
        return r;
    }

    Grid open (int index, bool alternate)
    {
        // A pop-up closes when no window of the program has the focus, as a click on "Choose" would give it.
        giveKeyboardFocus (page->getViewTab (StepEffects::patternMatrixView));
        if (alternate)
            page->getPatternMatrixView().showAlternateChoices (index);
        else
            page->getPatternMatrixView().showOctShiftChoices (index);
        const auto& name = alternate ? alternateGridName : octShiftGridName;
        pumpMessagesUntil ([&name] { return openGrid (name) != nullptr; }, 2000);
        pumpMessages (20);
        return {openGrid (name)};
    }

    std::vector<int> choices (int index) const
    {
        const auto& r = pattern.patternMatrix[(size_t) index];
        return {r.eventChoices.begin(), r.eventChoices.begin() + r.eventChoiceCount};
    }

    StepFxPattern pattern;
    std::unique_ptr<StepEffects> page;
    std::unique_ptr<OnScreen> screen;
    int changes = 0;
};

std::vector<int> range (int from, int to)
{
    std::vector<int> values;
    for (int v = from; v <= to; ++v)
        values.push_back (v);
    return values;
}
} // namespace

TEST (PatternMatrixChoiceGrids, AlternateGridSizeFollowsTheNumberOfEligibleSteps)
{
    struct Case
    {
        int eligible, width, height, columns;
    };
    for (const auto& c : {Case{10, 520, 86, 8}, Case{3, 232, 70, 3}, Case{1, 180, 70, 1}})
    {
        SCOPED_TRACE (c.eligible);
        ChoiceRig rig (range (1, c.eligible));
        rig.row (2, alternateKnob, {1});
        const auto grid = rig.open (2, true);
        ASSERT_NE (grid.component, nullptr);
        EXPECT_EQ (grid.idealSize(), juce::Point<int> (c.width, c.height));
        const auto toggles = grid.toggles();
        ASSERT_EQ ((int) toggles.size(), c.eligible);
        EXPECT_EQ (toggles[0]->label, "Step 1");
        EXPECT_EQ (grid.button ("All").getBounds(), juce::Rectangle<int> (5, 5, 52, 28));
        EXPECT_EQ (grid.button ("None").getBounds(), juce::Rectangle<int> (61, 5, 52, 28));

        // Every toggle whole inside the grid, the columns side by side and the rows 24 px apart.
        for (size_t j = 0; j < toggles.size(); ++j)
        {
            EXPECT_TRUE (grid.component->getLocalBounds().contains (toggles[j]->getBounds())) << j;
            EXPECT_EQ (toggles[j]->getY(), 33 + 24 * ((int) j / c.columns)) << j;
            if (j % (size_t) c.columns != 0)
            {
                EXPECT_EQ (toggles[j]->getX(), toggles[j - 1]->getRight()) << j;
            }
        }
        closePopups();
    }
}

TEST (PatternMatrixChoiceGrids, OctShiftGridHoldsSevenRowsOfShiftsWithZeroLockedOn)
{
    ChoiceRig rig;
    rig.row (0, octShift, {0});
    const auto grid = rig.open (0, false);
    ASSERT_NE (grid.component, nullptr);
    EXPECT_EQ (grid.idealSize(), juce::Point<int> (380, 206));
    const auto toggles = grid.toggles();
    ASSERT_EQ (toggles.size(), 49u);
    EXPECT_EQ (toggles.front()->getBounds(), juce::Rectangle<int> (5, 33, 52, 24));
    EXPECT_EQ (toggles.back()->getBounds(), juce::Rectangle<int> (317, 177, 52, 24));
    EXPECT_EQ (toggles.front()->label, "-24");
    EXPECT_EQ (toggles[24]->label, "0");
    EXPECT_EQ (toggles.back()->label, "+24");
    for (auto* t : toggles)
        EXPECT_EQ (t->lockedOn, t->value == 0) << t->value;
    EXPECT_EQ (grid.button ("All").getBounds(), juce::Rectangle<int> (5, 5, 52, 28));
    EXPECT_EQ (grid.button ("None").getBounds(), juce::Rectangle<int> (61, 5, 52, 28));
}

TEST (PatternMatrixChoiceGrids, GridsCheckOnlyTheStoredValuesTheyOffer)
{
    ChoiceRig rig ({2, 4});
    rig.row (1, alternateKnob, {9, 2});
    EXPECT_EQ (rig.open (1, true).checked(), (std::vector<int>{2}));
    closePopups();

    // 30 is no shift the grid offers; 0 is always on.
    rig.row (3, octShift, {30, 7, -5, 7});
    const auto grid = rig.open (3, false);
    EXPECT_EQ (grid.checked(), (std::vector<int>{-5, 0, 7}));
    EXPECT_EQ (rig.changes, 0);
    EXPECT_EQ (rig.choices (3), (std::vector<int>{30, 7, -5, 7}));

    // A label click writes at once, and the first write leaves 30 behind.
    grid.clickLabel (12);
    EXPECT_EQ (rig.changes, 1);
    EXPECT_EQ (rig.choices (3), (std::vector<int>{-5, 0, 7, 12}));
}

TEST (PatternMatrixChoiceGrids, DragAcrossCirclesChecksThemAllAndWritesTheRowOnceOnRelease)
{
    ChoiceRig rig (range (1, 6));
    rig.row (0, alternateKnob, {1, 2});
    const auto grid = rig.open (0, true);
    ASSERT_NE (grid.component, nullptr);
    auto& step3 = grid.toggle (3);
    SyntheticMouse mouse (step3);
    const juce::Point<float> circle{8.0f, 12.0f};
    mouse.press (circle);
    for (int step : {4, 5})
        mouse.drag ((grid.toggle (step).getPosition() - step3.getPosition()).toFloat() + circle);
    EXPECT_EQ (grid.checked(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ (rig.changes, 0);
    EXPECT_EQ (rig.choices (0), (std::vector<int>{1, 2}));
    mouse.releaseHere();
    EXPECT_EQ (rig.changes, 1);
    EXPECT_EQ (rig.choices (0), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ (rig.pattern.patternMatrix[0].eventChoiceProbabilities[4], 100);
}

TEST (PatternMatrixChoiceGrids, AllAndNoneWriteAtOnce)
{
    ChoiceRig rig (range (1, 6), 12, 0b1011);
    auto& row = rig.row (0, alternateKnob, {2});
    rig.page->syncPatternMatrixControlsFromModel();
    auto grid = rig.open (0, true);
    grid.button ("All").triggerClick();
    pumpMessagesUntil ([&rig] { return rig.changes == 1; });
    EXPECT_EQ (rig.choices (0), range (1, 6));
    EXPECT_TRUE (rig.page->getPatternMatrixView().amountKnobs[0]->isInteractive());

    // Unchecking every step leaves no choices, and an amount with nothing to pick from goes inactive.
    grid.button ("None").triggerClick();
    pumpMessagesUntil ([&rig] { return rig.changes == 2; });
    EXPECT_EQ (row.eventChoiceCount, 0);
    EXPECT_EQ (row.eventChoices[0], 0);
    EXPECT_TRUE (grid.checked().empty());
    EXPECT_FALSE (rig.page->getPatternMatrixView().amountKnobs[0]->isInteractive());
    closePopups();

    // In the oct-shift grid "None" keeps 0; the 0 circle cannot be pressed; every list written holds 0.
    auto& shifts = rig.row (5, octShift, {-12, 0, 12});
    rig.page->syncPatternMatrixControlsFromModel();
    shifts.rangeMin = -1; // an octave range of an older file: the first write replaces it
    shifts.rangeMax = 1;
    grid = rig.open (5, false);
    grid.clickCircle (0);
    EXPECT_EQ (rig.changes, 2);
    EXPECT_EQ (grid.checked(), (std::vector<int>{-12, 0, 12}));
    grid.button ("None").triggerClick();
    pumpMessagesUntil ([&rig] { return rig.changes == 3; });
    EXPECT_EQ (rig.choices (5), (std::vector<int>{0}));
    EXPECT_EQ (shifts.rangeMin, -24);
    EXPECT_EQ (shifts.rangeMax, 24);
    grid.button ("All").triggerClick();
    pumpMessagesUntil ([&rig] { return rig.changes == 4; });
    EXPECT_EQ (rig.choices (5), range (-24, 24));
    grid.clickCircle (-24);
    EXPECT_EQ (rig.choices (5), range (-23, 24));
}

TEST (PatternMatrixChoiceGrids, NothingOpensWhereThereIsNothingToChoose)
{
    ChoiceRig rig ({3});
    rig.row (0, alternateKnob, {3});
    rig.row (1, octShift, {0});
    rig.row (2, 4); // Velocity
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    auto opensNothing = [&] (int index, bool alternate)
    {
        if (alternate)
            rig.page->getPatternMatrixView().showAlternateChoices (index);
        else
            rig.page->getPatternMatrixView().showOctShiftChoices (index);
        pumpMessages (30);
        return juce::Desktop::getInstance().getNumComponents() == windowsBefore;
    };
    for (int index : {-1, 8})
        for (bool alternate : {true, false})
            EXPECT_TRUE (opensNothing (index, alternate)) << index;
    EXPECT_TRUE (opensNothing (1, true));  // an Oct Shift row has no steps to choose
    EXPECT_TRUE (opensNothing (0, false)); // nor an Alternate Knob row shifts
    EXPECT_TRUE (opensNothing (2, true));
    EXPECT_TRUE (opensNothing (2, false));

    // A step whose alternate lane is picked at random, not by the knob, is not eligible: nothing left to choose.
    rig.pattern.banks[0].patternEntries.write()[2].alternatePlaybackMode = 1;
    EXPECT_TRUE (opensNothing (0, true));

    rig.page->clearModel();
    EXPECT_TRUE (opensNothing (1, false));
    EXPECT_EQ (rig.changes, 0);
}

TEST (PatternMatrixChoiceGrids, AGridLeftOpenWritesNothingOnceItsPageIsGoneOrShowsAnotherPattern)
{
    ChoiceRig rig (range (1, 4));
    rig.row (0, alternateKnob, {1});
    auto grid = rig.open (0, true);
    ASSERT_NE (grid.component, nullptr);

    StepFxPattern other = rig.pattern;
    rig.page->setModel (other);
    grid.clickLabel (2);
    EXPECT_EQ (rig.choices (0), (std::vector<int>{1}));
    EXPECT_EQ (other.patternMatrix[0].eventChoiceCount, 1);
    EXPECT_EQ (rig.changes, 0);
    closePopups();

    rig.page->setModel (rig.pattern);
    grid = rig.open (0, true);
    ASSERT_NE (grid.component, nullptr);
    auto& toggle = grid.toggle (3);
    rig.page.reset(); // the menu goes with its target at the next message; until then a click must be harmless
    SyntheticMouse (toggle).click ({40.0f, 12.0f});
    grid.button ("All").triggerClick();
    pumpMessages (40);
    EXPECT_EQ (rig.choices (0), (std::vector<int>{1}));
    EXPECT_EQ (rig.changes, 0);
}

TEST (PatternMatrixChoiceGrids, ChosenValuesSurviveSavingAndLoadingThePattern)
{
    ChoiceRig rig (range (1, 5));
    rig.row (0, alternateKnob, {});
    rig.row (4, octShift, {0});
    auto grid = rig.open (0, true);
    grid.clickLabel (2);
    grid.clickLabel (4);
    closePopups();
    grid = rig.open (4, false);
    grid.clickLabel (-12);
    grid.clickLabel (7);
    closePopups();

    const auto tree = PatternSerializer::savePattern ("Chosen", "uuid", IntervalPattern{}, rig.pattern,
                                                      SequenceSettings{}, {}, nullptr, false);
    IntervalPattern intervals;
    StepFxPattern loaded;
    SequenceSettings settings;
    ASSERT_TRUE (PatternSerializer::loadPattern (
        PatternSerializer::patternFromXml (PatternSerializer::patternToXml (tree)), intervals, loaded, settings));
    rig.page->setModel (loaded);
    rig.page->reloadFromModel (false);

    EXPECT_EQ (rig.open (0, true).checked(), (std::vector<int>{2, 4}));
    closePopups();
    EXPECT_EQ (rig.open (4, false).checked(), (std::vector<int>{-12, 0, 7}));
}

TEST (PatternMatrixChoiceGrids, Screenshots)
{
    auto shoot = [] (const Grid& grid, const juce::String& name)
    {
        auto* window = grid.component->getTopLevelComponent();
        const auto image = renderScreenArea (window->getScreenBounds());
        saveScreenshot (image, "pattern-matrix/" + name);
        return std::pair{image, grid.component->getScreenPosition() - window->getScreenPosition()};
    };

    {
        ChoiceRig rig (range (1, 10));
        rig.row (0, alternateKnob, {1, 3, 8, 10});
        const auto grid = rig.open (0, true);
        ASSERT_NE (grid.component, nullptr);
        const auto [image, origin] = shoot (grid, "alternate-grid-10.png");
        auto& step8 = grid.toggle (8);
        const auto circleCentre = origin + step8.getPosition() + juce::Point<int> (8, 12);
        EXPECT_TRUE (coloursClose (pixelAt (image, circleCentre.x, circleCentre.y), juce::Colours::lightblue, 8));
        // The eighth column's label is drawn, inside the pop-up.
        const auto labelArea = step8.getBounds().withTrimmedLeft (18) + origin;
        ASSERT_TRUE (image.getBounds().contains (labelArea));
        const auto text = countPixelsMatching (image.getClippedImage (labelArea),
                                               [] (juce::Colour c) { return c.getBrightness() > 0.6f; });
        EXPECT_GT (text, 15);
    }
    {
        ChoiceRig rig;
        rig.row (0, octShift, {-12, 0, 7});
        const auto grid = rig.open (0, false);
        ASSERT_NE (grid.component, nullptr);
        const auto [image, origin] = shoot (grid, "octshift-grid.png");
        const auto zero = origin + grid.toggle (0).getPosition() + juce::Point<int> (8, 12);
        EXPECT_TRUE (coloursClose (pixelAt (image, zero.x, zero.y), juce::Colours::lightblue, 8));
        EXPECT_GT (countDistinctColours (image), 8);
    }
}
