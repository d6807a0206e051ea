/*
 * Reduces JUCE's optional play head values to a plain struct, testing each field on its own, so
 * that one the host omits or reports unusably keeps its default while the others are still taken.
 */
#include "playback/HostBlockPosition.h"

#include <algorithm>
#include <cmath>

namespace
{
// Far beyond any host's tempo range; keeps a broken report from asking for thousands of steps in one block.
constexpr double kHighestHostBpm = 1000.0;
} // namespace

[[gnu::hot]] HostBlockPosition HostBlockPosition::read (const juce::AudioPlayHead* playHead)
{
    HostBlockPosition result;
    if (playHead == nullptr)
        return result;

    const auto position = playHead->getPosition();
    if (!position.hasValue())
        return result;

    if (const auto signature = position->getTimeSignature())
    {
        result.numerator = signature->numerator;
        result.denominator = signature->denominator;
    }

    // A tempo of 0, below 0 or NaN leaves bpm at 0, the mark for unknown; 1500 becomes 1000.
    if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
        result.bpm = std::min (*bpm, kHighestHostBpm);

    if (const auto lastBar = position->getPpqPositionOfLastBarStart(); lastBar.hasValue() && std::isfinite (*lastBar))
        result.lastBarStartPpq = *lastBar;

    if (const auto time = position->getTimeInSamples(); time.hasValue() && *time >= 0)
        result.timeInSamples = *time;

    const auto ppq = position->getPpqPosition();
    // playing is set only along with a finite position, so a caller that sees it may use
    // ppqPosition unchecked.
    if (ppq.hasValue() && std::isfinite (*ppq))
    {
        result.ppqPosition = *ppq;
        result.playing = position->getIsPlaying();
    }

    return result;
}
