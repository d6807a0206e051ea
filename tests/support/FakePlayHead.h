#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velmo::test
{
// A host play head whose answers a test sets field by field; an empty optional
// stands for a host that does not report that value.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    bool answers = true;
    juce::Optional<double> bpm = 120.0;
    juce::Optional<double> ppqPosition = 0.0;
    juce::Optional<double> ppqPositionOfLastBarStart = 0.0;
    juce::Optional<juce::AudioPlayHead::TimeSignature> timeSignature = juce::AudioPlayHead::TimeSignature { 4, 4 };
    juce::Optional<std::int64_t> timeInSamples = std::int64_t { 0 };
    bool isPlaying = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! answers)
            return {};

        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppqPosition);
        info.setPpqPositionOfLastBarStart (ppqPositionOfLastBarStart);
        info.setTimeSignature (timeSignature);
        info.setTimeInSamples (timeInSamples);
        info.setIsPlaying (isPlaying);
        return info;
    }

    // Moves the position on by one block of the given length at the current tempo,
    // keeping the bar start in step with a 4/4 (or the set) signature.
    void advance (int numSamples, double sampleRate)
    {
        if (timeInSamples.hasValue())
            timeInSamples = *timeInSamples + numSamples;
        if (! isPlaying || ! ppqPosition.hasValue() || ! bpm.hasValue())
            return;

        ppqPosition = *ppqPosition + numSamples * (*bpm / 60.0 / sampleRate);
        const auto signature = timeSignature.hasValue() ? *timeSignature : juce::AudioPlayHead::TimeSignature {};
        const double barLength = 4.0 * signature.numerator / juce::jmax (1, signature.denominator);
        if (ppqPositionOfLastBarStart.hasValue() && barLength > 0.0)
            ppqPositionOfLastBarStart = std::floor (*ppqPosition / barLength + 1.0e-9) * barLength;
    }
};
} // namespace velmo::test
