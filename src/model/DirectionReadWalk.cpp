/*
 * Turns Direction Steps into the list of positions they visit on a ring, beginning at 0. One walk
 * is deterministic and ends when its state repeats; the other draws each step at random and ends
 * at a fixed length. Both return an empty list for a position count below 1.
 */
#include "model/DirectionReadWalk.h"

#include "model/PositiveModulo.h"

#include <algorithm>
#include <cstdint>

namespace
{
constexpr int kBackward = 1;
constexpr int kPendulum = 2;

const int kSingleForwardStep[] = {1};

std::span<const int> stepsOrSingleForward (std::span<const int> steps)
{
    return steps.empty() ? std::span<const int> (kSingleForwardStep) : steps;
}

} // namespace

std::vector<int> walkDirectionRead (int positionCount, std::span<const int> steps, int directionRead)
{
    std::vector<int> positions;
    if (positionCount < 1)
        return positions;

    steps = stepsOrSingleForward (steps);
    const auto stepCount = (std::int64_t) steps.size();
    // With one step the pendulum period would be 0 and the modulo would divide by zero, so it
    // reads forward instead.
    const bool pendulum = directionRead == kPendulum && stepCount >= 2;
    const std::int64_t pendulumPeriod = 2 * stepCount - 2;
    const std::int64_t phaseCount = pendulum ? pendulumPeriod : stepCount;

    const auto pickStep = [&] (std::int64_t move) -> std::int64_t
    {
        if (pendulum)
        {
            const std::int64_t phase = move % pendulumPeriod;
            // Three steps give a period of 4: phases 0, 1, 2, 3 read steps 0, 1, 2, 1.
            return phase < stepCount ? phase : pendulumPeriod - phase;
        }
        if (directionRead == kBackward)
            return stepCount - 1 - move % stepCount;
        return move % stepCount; // Forward, and Random with its one step
    };

    // One flag per (position, phase) state: the walk ends when it comes back to a state it has been in.
    std::vector<bool> visited ((std::size_t) (positionCount * phaseCount), false);
    const auto stateIndex = [&] (int position, std::int64_t phase)
    { return (std::size_t) (position * phaseCount + phase); };

    const std::int64_t moveLimit = std::max<std::int64_t> (positionCount + 8, 2 * stepCount * positionCount + 8);
    positions.reserve ((std::size_t) std::min<std::int64_t> (moveLimit + 1, positionCount * phaseCount));

    int position = 0;
    visited[stateIndex (0, 0)] = true;
    positions.push_back (0);
    for (std::int64_t move = 0; move < moveLimit; ++move)
    {
        position = (int) positiveModulo ((std::int64_t) position + steps[(std::size_t) pickStep (move)], positionCount);
        // The new position is paired with the phase of the next move; together they fix the rest
        // of the walk. Four positions with a single +1 step give 0, 1, 2, 3, then return to the
        // first state and stop.
        const auto state = stateIndex (position, (move + 1) % phaseCount);
        if (visited[state])
            break;
        visited[state] = true;
        positions.push_back (position);
    }
    return positions;
}

std::vector<int> walkRandomDirectionRead (int positionCount, std::span<const int> steps, juce::Random& random)
{
    std::vector<int> positions;
    if (positionCount < 1)
        return positions;

    steps = stepsOrSingleForward (steps);
    positions.reserve ((std::size_t) positionCount);
    int position = 0;
    positions.push_back (0);
    while ((int) positions.size() < positionCount)
    {
        // The steps are not empty here, as nextInt needs a range above 0.
        const int step = steps[(std::size_t) random.nextInt ((int) steps.size())];
        position = (int) positiveModulo ((std::int64_t) position + step, positionCount);
        positions.push_back (position);
    }
    return positions;
}
