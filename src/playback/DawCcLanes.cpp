#include "playback/DawBlockScheduler.h"

#include "playback/Chance.h"
#include "playback/EngineMidiEvents.h"
#include "playback/MidiCcLanePlan.h"

#include <algorithm>

void PlaybackEngine::DawBlockScheduler::fireCcLanes (const PlaybackStep& step, double startPpq, double stepLengthPpq)
{
    const int laneCount = std::clamp (step.ccLaneCount, 0, kCcLaneCount);
    for (int lane = 0; lane < laneCount; ++lane)
        fireCcLane (step.ccLanes[(size_t) lane], engine.state.ccLastValues[(size_t) lane], startPpq, stepLengthPpq,
                    step.midiOutCode, lane);
}

void PlaybackEngine::DawBlockScheduler::fireCcLane (const PlaybackStep::CcLane& lane, std::array<double, 128>& memory,
                                                    double startPpq, double stepLengthPpq, int outCode, int laneIndex)
{
    if (!chanceHits (lane.ccProb, [this] { return nextRatchetUnit(); }))
        return;

    const int value = std::clamp (lane.ccValue, 0, 127);

    if (lane.ccNumber == EngineMidiEvents::kInternalController)
    {
        if (engine.onInternalCc)
            engine.onInternalCc (laneIndex + engine.ccLaneSourceOffset, value);
        return;
    }

    const int controller = std::clamp (lane.ccNumber, 0, 127);
    const auto plan = MidiCcLanePlan::make (lane.ccShape, lane.ccSlew, value, memory[(size_t) controller],
                                            [this] { return nextRatchetUnit(); });
    memory[(size_t) controller] = plan.memory;

    for (int k = 0; k < plan.count; ++k)
    {
        const auto& event = plan.events[(size_t) k];
        scheduleController (startPpq + plan.fractionOf (event) * stepLengthPpq, controller, event.value, outCode);
    }
}
