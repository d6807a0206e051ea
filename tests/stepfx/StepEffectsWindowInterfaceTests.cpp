/*
 * Checks what a StepEffects page tells the window around it: which panel to lay over each view and
 * where, and how the playing bank is to be played. The page reads its pattern and bounds at the
 * time of the call, so the tests change them and ask again.
 */
#include "stepfx/StepEffects.h"
#include "support/gui/GuiTestPrinters.h"

#include <gtest/gtest.h>

using Rect = juce::Rectangle<int>;

// Which panel the window lays over the page, and where, for each of the page's views.
TEST (StepEffectsEmbeddedPanel, EachViewNamesItsPanelAndItsRectangleInTheParent)
{
    StepFxPattern pattern;
    StepEffects page (pattern);
    page.setBounds (17, 287, 561, 355);

    struct Case
    {
        StepEffects::View view;
        int panel;
        Rect bounds;
    };
    // With the page at (17, 287) the full panel starts at x = 17 + 4 = 21 and y = 287 + 74 = 361.
    // The narrow one is 170 wide and ends 4 before the right edge, so x is 17 + 561 - 4 - 170 =
    // 404.
    const std::vector<Case> cases{
        {StepEffects::intervalsView, 1, {21, 361, 553, 277}},      {StepEffects::stepsView, 2, {404, 361, 170, 277}},
        {StepEffects::stacksView, 4, {404, 361, 170, 277}},        {StepEffects::midiView, 0, {}},
        {StepEffects::patternMatrixView, 2, {404, 361, 170, 277}},
    };
    for (const auto& c : cases)
    {
        page.switchView (c.view);
        EXPECT_EQ (page.getEmbeddedControlsView(), c.panel) << c.view;
        EXPECT_EQ (page.getEmbeddedControlsBoundsInParent(), c.bounds) << c.view;
        EXPECT_EQ (page.isIntersticesTab(), c.view == StepEffects::intervalsView);
    }

    // A page too short for its title and tab rows leaves the panel no height, and never a negative one.
    page.switchView (StepEffects::intervalsView);
    for (int height : {0, 8, 30, 60, 78})
    {
        page.setBounds (17, 287, 561, height);
        const auto bounds = page.getEmbeddedControlsBoundsInParent();
        EXPECT_EQ (bounds.getHeight(), std::max (height - 8 - 70, 0)) << height;
        EXPECT_GE (bounds.getWidth(), 0);
    }
}

TEST (StepEffectsPlaybackConfig, DescribesTheLiveBankWithItsRowCountFoldAndCut)
{
    StepFxPattern pattern;
    StepEffects page (pattern);
    // Cue and live bank differ, so values taken from the wrong bank would show.
    pattern.cueBank = 0;
    pattern.liveBank = 1;
    auto& live = pattern.banks[1];
    live.patternEntries.resize (12);
    live.patternCutStepCount = 2;

    struct Case
    {
        int entries;
        int fold;
        int storedMode;
        int rows;
        int mode;
        int reportedFold;
    };
    // Row counts stop at 64, and a stored mode of 0 is reported as 1. Mode 3 drops fold and cut
    // from the report, yet its 12 entries still count as the folded 4 rows.
    const std::vector<Case> cases{
        {12, 5, 1, 4, 1, 5}, {12, 0, 1, 12, 1, 0}, {100, 0, 1, 64, 1, 0},
        {12, 5, 0, 4, 1, 5}, {12, 5, 3, 4, 3, 0},  {7, 3, 1, 1, 1, 3},
    };
    for (const auto& c : cases)
    {
        live.patternEntries.resize ((size_t) c.entries);
        live.patternFoldStepCount = c.fold;
        live.mode = c.storedMode;
        const auto config = page.getPlaybackConfig();
        EXPECT_EQ (config.rowCount, c.rows) << c.entries << " entries, fold " << c.fold;
        EXPECT_EQ (config.mode, c.mode);
        EXPECT_EQ (config.patternFoldStepCount, c.reportedFold);
        EXPECT_EQ (config.patternCutStepCount, c.reportedFold == 0 && c.storedMode > 1 ? 0 : 2);
    }

    // The cue bank playing: the page's own row count, one row per pattern step.
    pattern.liveBank = 0;
    page.setStaticPatternNotesProvider ([] { return std::vector<int> (5, 60); });
    EXPECT_EQ (page.getPlaybackConfig().rowCount, 5);
}

TEST (StepEffectsPlaybackConfig, ThePlayingRowIsStoredOnceAndANegativeStepMeansNone)
{
    StepFxPattern pattern;
    StepEffects page (pattern);
    // -5 is stored as -1, the one value for no playing row.
    page.setActivePlaybackStep (-5);
    EXPECT_EQ (page.getActivePlaybackStep(), -1);
    page.setActivePlaybackStep (3);
    EXPECT_EQ (page.getActivePlaybackStep(), 3);
}
