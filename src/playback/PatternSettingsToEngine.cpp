/*
 * Translates stored pattern settings into engine calls: first the modes that hold for the whole
 * pattern, then the clock taken from one of four banks. Stored numbers are clamped before they
 * index a table, and exactly one of the fit, lpb or step clock modes is set at the end.
 */
#include "playback/PatternSettingsToEngine.h"

#include "model/ModelConversions.h"
#include "model/SequenceRouting.h"
#include "playback/PlaybackEngine.h"

#include <algorithm>

namespace
{
constexpr int kStoredClockLpb = 1;
constexpr int kStoredClockFit = 2;

int routedClockBank (const SequenceSettings& settings, const PatternRuntimeState* runtimeState)
{
    // The last played note outranks the stored bank index, so the clock follows that note's
    // routing; before any note was played the stored index decides.
    if (runtimeState != nullptr && runtimeState->lastPlayedMidiNote >= 0)
        return std::clamp (resolveClockBankForNote (settings, *runtimeState, runtimeState->lastPlayedMidiNote), 0, 3);

    return std::clamp (settings.globalClkBankIdx, 0, 3);
}
} // namespace

void applySettingsToEngine (PlaybackEngine& engine, const SequenceSettings& settings, int clockMultiplier,
                            const PatternRuntimeState* runtimeState, float noteLength)
{
    engine.setInputMode (settings.midiTransposeActive ? PlaybackEngine::InputMode::midiTranspose
                                                      : PlaybackEngine::InputMode::fixed);
    engine.setSustainMode ((PlaybackEngine::SustainMode) enginePlayModeFromStoredSustainState (settings.sustainState));
    engine.setNoteLength (noteLength);
    engine.setClockRateMultiplier (normaliseClockMultiplier (clockMultiplier));
    engine.setPatternSyncMode (std::clamp (settings.clockSyncMode, 0, 2));

    const auto& bank = settings.clockBanks[(size_t) routedClockBank (settings, runtimeState)];

    // Position 0 always reads; a read count of 0 hands the length to each step's own Duration.
    auto mask = bank.clockCircles;
    mask[0] = true;
    // A read count of 0 or less still passes 1 here, and the next call switches the step durations
    // on.
    engine.setClockReadMask (std::clamp (bank.clockReadValue, 1, ClockBank::kMaxClockReads), mask.data());
    engine.setDurationModulationEnabled (bank.clockReadValue <= 0);

    engine.setResolutionRhythm (std::clamp (bank.clockRhythmMode, 0, 2), std::clamp (bank.clockSwingPercent, 10, 90));

    if (bank.clockModeState == kStoredClockFit)
    {
        constexpr std::array<double, 5> fitSpans{32.0, 16.0, 8.0, 4.0, 2.0}; // "8 Bars" to "1/2 Bar"
        // Spans are in quarter notes, four to a bar: a stored 2 gives 8.0, which is two bars.
        const double span = fitSpans[(size_t) std::clamp (bank.clockFitValue, 0, 4)];
        engine.setClockMode (PlaybackEngine::ClockMode::fit, 1, 1.0, std::max (bank.clockTotalSteps, 1), span);
    }
    else if (bank.clockModeState == kStoredClockLpb)
    {
        constexpr std::array<double, 3> beatUnits{4.0, 2.0, 1.0};
        // Stored units count from 1, so 2 picks index 1 and gives 2.0; a value above 3 counts as
        // 3.
        const double span = beatUnits[(size_t) (std::clamp (bank.clockLpbBeatUnit, 1, 3) - 1)];
        engine.setClockMode (PlaybackEngine::ClockMode::lpb, std::max (bank.clockReadValue, 1), span, 1, 4.0);
    }
    else
    {
        engine.setClockMode (PlaybackEngine::ClockMode::step, 1, 1.0, 1, 4.0);
        // The stored resolution is passed on in this mode only.
        engine.setSubdivision (bank.clockResolutionValue);
    }
}
