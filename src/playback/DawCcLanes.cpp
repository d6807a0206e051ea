#include "playback/DawBlockScheduler.h"
#include "playback/MidiCcSlew.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kInternalController = 128;
constexpr int kGlideEvents = 16;
constexpr int kWobblePoints = 8;
constexpr double kWobbleDepth = 32.0;

enum LaneShape
{
    holdShape = 0,
    rampShape = 1,
    wobbleShape = 2,
    randomShape = 3
};

int roundedControllerValue (double value)
{
    if (!std::isfinite (value))
        return 0;
    return (int) std::clamp (std::round (value), 0.0, 127.0);
}
} // namespace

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
    const float probability = std::isnan (lane.ccProb) ? 0.0f : std::clamp (lane.ccProb, 0.0f, 1.0f);
    if (probability <= 0.0f)
        return;
    if (probability < 1.0f && !(probability > nextRatchetUnit()))
        return;

    const int value = std::clamp (lane.ccValue, 0, 127);

    if (lane.ccNumber == kInternalController)
    {
        if (engine.onInternalCc)
            engine.onInternalCc (laneIndex + engine.ccLaneSourceOffset, value);
        return;
    }

    const int controller = std::clamp (lane.ccNumber, 0, 127);
    auto& remembered = memory[(size_t) controller];
    const double last = remembered;
    const bool knownLast = last >= 0.0;
    const auto send = [&] (double fraction, double sentValue) {
        scheduleController (startPpq + fraction * stepLengthPpq, controller, roundedControllerValue (sentValue),
                            outCode);
    };

    switch (lane.ccShape)
    {
    case holdShape:
        if (lane.ccSlew > 0 && knownLast)
        {
            remembered = last + MidiCcSlew::holdProgress (1.0, lane.ccSlew) * (value - last);
            for (int k = 1; k <= kGlideEvents; ++k)
            {
                const double fraction = (double) k / kGlideEvents;
                send (fraction, last + MidiCcSlew::holdProgress (fraction, lane.ccSlew) * (value - last));
            }
            return;
        }
        break;

    case rampShape:
        if (!knownLast)
            break;
        if (std::abs (value - last) < 1.0e-9)
        {
            send (0.0, last);
            return;
        }
        remembered = last + MidiCcSlew::rampProgress (1.0, lane.ccSlew) * (value - last);
        for (int k = 1; k <= kGlideEvents; ++k)
        {
            const double fraction = (double) k / kGlideEvents;
            send (fraction, last + MidiCcSlew::rampProgress (fraction, lane.ccSlew) * (value - last));
        }
        return;

    case wobbleShape:
        remembered = value;
        for (int k = 0; k < kWobblePoints; ++k)
        {
            const double fraction = (double) k / kWobblePoints;
            send (fraction, value + kWobbleDepth * std::sin (2.0 * juce::MathConstants<double>::pi * fraction));
        }
        return;

    case randomShape:
    {
        const int drawn = std::clamp ((int) std::floor (nextRatchetUnit() * 128.0), 0, 127);
        remembered = drawn;
        send (0.0, drawn);
        return;
    }

    default:
        break;
    }

    remembered = value;
    send (0.0, value);
}
