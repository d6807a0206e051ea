/*
 * Each test edits a SequenceSettings, sends it through applySettingsToEngine and reads the outcome
 * back from a real PlaybackEngine. Settings and engine both live for one whole test, so a second
 * apply works on the state the first one left. The tests pin how stored numbers turn into engine
 * modes and spans, where out-of-range values end up, and how a played note changes the clock bank
 * in use.
 */
#include "playback/PatternSettingsToEngine.h"

#include "playback/PlaybackEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using ClockMode = PlaybackEngine::ClockMode;
using SustainMode = PlaybackEngine::SustainMode;

class SettingsToEngine : public ::testing::Test
{
protected:
    // Looks the bank up at call time and returns a reference into settings, so an edit reaches the
    // engine only with the next apply.
    ClockBank& globalBank() { return settings.clockBanks[(size_t) settings.globalClkBankIdx]; }

    void apply (int clockMultiplier = 1, const PatternRuntimeState* runtime = nullptr, float noteLength = 1.0f)
    {
        applySettingsToEngine (*engine, settings, clockMultiplier, runtime, noteLength);
    }

    std::unique_ptr<PlaybackEngine> engine = std::make_unique<PlaybackEngine>();
    SequenceSettings settings;
};

TEST_F (SettingsToEngine, StoredPlayModesBecomeTheEnginesOwn)
{
    // Stored values 0 to 4 each have their own mode; 7 and -1 lie outside that range and fall back
    // to loopOn.
    const std::vector<std::pair<int, SustainMode>> cases{
        {0, SustainMode::loopOn},   {1, SustainMode::loopOff},   {2, SustainMode::trigRefresh},
        {3, SustainMode::trigFree}, {4, SustainMode::trigCycle}, {7, SustainMode::loopOn},
        {-1, SustainMode::loopOn},
    };

    for (const auto& [stored, expected] : cases)
    {
        // One engine takes all the values in turn. The 7 comes right after trigCycle, so it passes
        // only if an unknown value really sets loopOn and does not just leave the old mode
        // standing.
        settings.sustainState = stored;
        apply();
        EXPECT_EQ (engine->getSustainMode(), expected) << stored;
    }
}

TEST_F (SettingsToEngine, InputModeSyncNoteLengthAndMultiplier)
{
    // Each number here is past a limit: sync mode 9 ends at 2, multiplier 5 at 4, and note length
    // 0.05 is raised to 0.1.
    settings.midiTransposeActive = false;
    settings.clockSyncMode = 9;
    apply (5, nullptr, 0.05f);

    EXPECT_EQ (engine->getInputMode(), PlaybackEngine::InputMode::fixed);
    EXPECT_EQ (engine->getPatternSyncMode(), 2);
    EXPECT_EQ (engine->getClockSettings().clockMultiplier, 4);
    EXPECT_FLOAT_EQ (engine->getClockSettings().noteLength, 0.1f);

    settings.midiTransposeActive = true;
    // The lower end of the multiplier: 0 becomes 1.
    apply (0);
    EXPECT_EQ (engine->getInputMode(), PlaybackEngine::InputMode::midiTranspose);
    EXPECT_EQ (engine->getClockSettings().clockMultiplier, 1);
}

TEST_F (SettingsToEngine, StepModeTakesTheResolutionRhythmAndSwing)
{
    // A resolution of 5 passes unchanged, while rhythm 7 comes down to 2 and swing 3 goes up to
    // 10.
    globalBank().clockResolutionValue = 5;
    globalBank().clockRhythmMode = 7;
    globalBank().clockSwingPercent = 3;
    apply();

    EXPECT_EQ (engine->getClockSettings().clockMode, ClockMode::step);
    EXPECT_EQ (engine->getClockSettings().subdivision, 5);
    EXPECT_EQ (engine->getRhythm(), 2);
    EXPECT_EQ (engine->getSwingAmount(), 10);
}

TEST_F (SettingsToEngine, FitAndLinesPerBeatBecomeSpansInQuarterNotes)
{
    // Fit value 1 stands for a span of 16 quarter notes, and a total of 0 steps counts as 1.
    globalBank().clockModeState = 2;
    globalBank().clockFitValue = 1;
    globalBank().clockTotalSteps = 0;
    apply();
    EXPECT_EQ (engine->getClockSettings().clockMode, ClockMode::fit);
    EXPECT_DOUBLE_EQ (engine->getClockSettings().fitSpanPpq, 16.0);
    EXPECT_EQ (engine->getClockSettings().fitStepCount, 1);

    globalBank().clockModeState = 1;
    globalBank().clockLpbBeatUnit = 2;
    globalBank().clockReadValue = 6;
    apply();
    EXPECT_EQ (engine->getClockSettings().clockMode, ClockMode::lpb);
    EXPECT_DOUBLE_EQ (engine->getClockSettings().lpbSpanPpq, 2.0);
    EXPECT_EQ (engine->getClockSettings().lpbReads, 6);
}

TEST_F (SettingsToEngine, ClockReadsAlwaysReadTheFirstPosition)
{
    // Only the third circle is on, yet the mask reads on, off, on: position 0 is forced.
    auto& bank = globalBank();
    bank.clockReadValue = 3;
    bank.clockCircles.fill (false);
    bank.clockCircles[2] = true;
    apply();

    const auto& mask = engine->getClockSettings().clockReadMask;
    EXPECT_EQ (engine->getClockSettings().clockReadCount, 3);
    EXPECT_TRUE (mask[0]);
    EXPECT_FALSE (mask[1]);
    EXPECT_TRUE (mask[2]);
    EXPECT_FALSE (engine->isDurationModulationEnabled());

    // Without Clock Read positions each step's Duration decides its length.
    bank.clockReadValue = 0;
    apply();
    EXPECT_EQ (engine->getClockSettings().clockReadCount, 1);
    EXPECT_TRUE (engine->isDurationModulationEnabled());
}

TEST_F (SettingsToEngine, APlayedNoteChoosesItsRoutedClockBank)
{
    // The two banks differ only in resolution, 2 against 6, so the subdivision tells which one was
    // used. All the routes lead to bank 2, so the result does not hang on which of them note 64
    // takes.
    settings.globalClkBankIdx = 0;
    settings.clockBanks[0].clockResolutionValue = 2;
    settings.clockBanks[2].clockResolutionValue = 6;
    settings.midiXposeClkBanks.fill (2);
    settings.fixedKnobClkBanks.fill (2);
    settings.rootClockBank = 2;

    PatternRuntimeState runtime;
    runtime.lastPlayedMidiNote = 64;
    apply (1, &runtime);
    // Kept in a variable because the next apply overwrites the same engine.
    const int routedSubdivision = engine->getClockSettings().subdivision;

    // With -1 there is no played note to route, and the global bank 0 is used again.
    runtime.lastPlayedMidiNote = -1;
    apply (1, &runtime);
    EXPECT_EQ (engine->getClockSettings().subdivision, 2);
    EXPECT_EQ (routedSubdivision, 6);
}
} // namespace
