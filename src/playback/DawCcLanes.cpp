/*
 * Turns a step's controller lanes into scheduled controller events, or into calls of the engine's
 * internal controller callback. A lane must first pass its chance; its shape is then planned from
 * the value remembered for that lane and controller, and the planned events are spread over the
 * step. The memory lives in the engine's state, so it carries over from step to step and block to
 * block.
 */
#include "playback/DawBlockScheduler.h"

#include "playback/Chance.h"
#include "playback/EngineMidiEvents.h"
#include "playback/MidiCcLanePlan.h"

#include <algorithm>

[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::fireCcLanes (const PlaybackStep& step, double startPpq,
                                                                  double stepLengthPpq)
{
    const int laneCount = std::clamp (step.ccLaneCount, 0, kCcLaneCount);
    for (int lane = 0; lane < laneCount; ++lane)
        fireCcLane (step.ccLanes[(size_t) lane], engine.state.ccLastValues[(size_t) lane], startPpq, stepLengthPpq,
                    step.midiOutCode, lane);
}

[[gnu::hot]] void PlaybackEngine::DawBlockScheduler::fireCcLane (const PlaybackStep::CcLane& lane,
                                                                 std::array<double, 128>& memory, double startPpq,
                                                                 double stepLengthPpq, int outCode, int laneIndex)
{
    if (!chanceHits (lane.ccProb, [this] { return nextRatchetUnit(); }))
        return;

    const int value = std::clamp (lane.ccValue, 0, 127);

    // Tested on the raw number, since the clamp below would turn 128 into controller 127. The
    // value is passed on at once, without a shape, and the lane's memory stays as it was.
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

    // Of the values a step that began before the block would have sent already, only the last goes out, at the
    // block start.
    bool valueHeldBack = false;
    int heldValue = 0;
    for (int k = 0; k < plan.count; ++k)
    {
        const auto& event = plan.events[(size_t) k];
        const double ppq = startPpq + plan.fractionOf (event) * stepLengthPpq;
        if (ppq < soundFromPpq)
        {
            valueHeldBack = true;
            heldValue = event.value;
            continue;
        }
        // Sent ahead of the first event still on time, which keeps the order: with sound from 4.5
        // and events at 4.0, 4.25 and 4.5, the value of 4.25 goes out at 4.5, then the third
        // event.
        if (valueHeldBack)
        {
            scheduleController (soundFromPpq, controller, heldValue, outCode);
            valueHeldBack = false;
        }
        scheduleController (ppq, controller, event.value, outCode);
    }
    if (valueHeldBack)
        scheduleController (soundFromPpq, controller, heldValue, outCode);
}
