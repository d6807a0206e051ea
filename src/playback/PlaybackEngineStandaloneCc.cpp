/*
 * Rolls a lane's chance, then either hands its value to the internal callback or turns it into a
 * plan of controller events. The event at position 0 goes out at once, later ones through delayed
 * actions guarded by the step's generation. The memory array, indexed by controller number, feeds
 * the plan and takes its result back, so the next firing starts where this one ended.
 */
#include "playback/PlaybackEngine.h"

#include "playback/Chance.h"
#include "playback/EngineMidiEvents.h"
#include "playback/MidiCcLanePlan.h"
#include "playback/StandaloneStepPlan.h"

#include <algorithm>
#include <cmath>

// Controller lanes on the standalone timers. The lane keeps its memory and publishes its internal controller in
// either output mode; controllers are only sent with MIDI output, which the standalone application does not use.

namespace
{
int delayOfGridPoint (MidiCcLanePlan::Grid grid, int position, double stepMs)
{
    if (grid == MidiCcLanePlan::Grid::sixteenths)
        return std::max (1, StandaloneStepPlan::roundedMs (stepMs * position / MidiCcLanePlan::kGlideEvents));
    return StandaloneStepPlan::atLeastOneMs (stepMs * position / MidiCcLanePlan::kWobblePoints);
}
} // namespace

float PlaybackEngine::nextLaneUnit()
{
    return standaloneRandom != nullptr ? standaloneRandom->nextFloat() : juce::Random::getSystemRandom().nextFloat();
}

void PlaybackEngine::fireCcLane (const PlaybackStep::CcLane& lane, std::array<double, 128>& memory, double stepMs,
                                 int generation, int outCode, int laneIndex)
{
    // A miss returns before the memory is touched, so a later glide still starts from the old
    // value.
    if (!chanceHits (lane.ccProb, [this] { return nextLaneUnit(); }))
        return;

    const int value = std::clamp (lane.ccValue, 0, 127);
    // Compared before the clamp below, and such a lane returns here without using the controller
    // memory.
    if (lane.ccNumber == EngineMidiEvents::kInternalController)
    {
        if (onInternalCc)
            onInternalCc (laneIndex + ccLaneSourceOffset, value);
        return;
    }

    const int controller = std::clamp (lane.ccNumber, 0, 127);
    const auto plan = MidiCcLanePlan::make (lane.ccShape, lane.ccSlew, value, memory[(size_t) controller],
                                            [this] { return nextLaneUnit(); });
    // Must stay ahead of the output check, or the memory would stand still while output is off.
    memory[(size_t) controller] = plan.memory;

    if (!midiOutputEnabled)
        return;

    for (int k = 0; k < plan.count; ++k)
    {
        const auto& event = plan.events[(size_t) k];
        const int sent = event.value;
        if (event.position == 0)
        {
            pushMidiControllerEvent (controller, sent, outCode);
            continue;
        }

        runAfterDelay (delayOfGridPoint (plan.grid, event.position, stepMs), ActionGuard::step, generation,
                       [this, controller, sent, outCode]
                       {
                           // Checked again because output may have been switched off between
                           // scheduling and firing.
                           if (midiOutputEnabled)
                               pushMidiControllerEvent (controller, sent, outCode);
                       });
    }
}
