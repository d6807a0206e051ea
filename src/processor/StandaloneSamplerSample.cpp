#include "processor/StandaloneSampler.h"

#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace
{
using SampleData = StandaloneSampler::SampleData;

// How many frames to read: at most the sample length cap, and never more than the file could hold (every WAV or
// AIFF frame takes at least one byte), so a header that lies about its length cannot ask for gigabytes.
juce::int64 framesToRead (const juce::AudioFormatReader& reader, juce::int64 fileSize)
{
    const auto capFrames = std::floor (reader.sampleRate * StandaloneSampler::kMaxSampleSeconds);
    auto frames = reader.lengthInSamples;
    if ((double) frames > capFrames)
        frames = (juce::int64) capFrames;

    frames = juce::jmin (frames, fileSize, (juce::int64) std::numeric_limits<int>::max());
    return frames;
}

// Samples are played as they are, so a value that is not a number would reach the speakers: make it silence.
void silenceInvalidValues (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* values = buffer.getWritePointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (values[i]))
                values[i] = 0.0f;
    }
}

std::shared_ptr<const SampleData> readSample (juce::AudioFormatManager& formats, const juce::File& file)
{
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->numChannels < 1 || reader->lengthInSamples < 1 ||
        !std::isfinite (reader->sampleRate) || reader->sampleRate <= 0.0)
        return nullptr;

    const auto frames = framesToRead (*reader, file.getSize());
    if (frames < 1)
        return nullptr;

    try
    {
        auto data = std::make_shared<SampleData>();
        data->buffer.setSize (reader->numChannels >= 2 ? 2 : 1, (int) frames);
        if (!reader->read (&data->buffer, 0, (int) frames, 0, true, true))
            return nullptr;

        silenceInvalidValues (data->buffer);
        data->sampleRate = reader->sampleRate;
        data->path = file.getFullPathName();
        data->displayName = file.getFileNameWithoutExtension();
        return data;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
} // namespace

bool StandaloneSampler::loadSampleIntoSlot (int slotIndex, const juce::File& file)
{
    if (slotIndex != 0 || !file.existsAsFile())
        return false;

    // The slot only changes once the whole file has been read.
    auto data = readSample (formatManager, file);
    if (data == nullptr)
        return false;

    installSampleData (std::move (data));
    return true;
}

void StandaloneSampler::installSampleData (std::shared_ptr<const SampleData> data)
{
    std::shared_ptr<const SampleData> previous;
    {
        const juce::SpinLock::ScopedLockType hold (slot.slotLock);
        previous = std::exchange (slot.sample, std::move (data));
        slot.hasSample = slot.sample != nullptr;
    }

    // A voice may still play the previous sample: it waits here until the voices have let it go.
    if (previous != nullptr)
        graveyard.push_back (std::move (previous));

    sweepGraveyard();
}

void StandaloneSampler::sweepGraveyard()
{
    std::erase_if (graveyard, [] (const std::shared_ptr<const SampleData>& data)
                   { return data == nullptr || data.use_count() == 1; });
}

std::shared_ptr<const StandaloneSampler::SampleData> StandaloneSampler::getSampleData() const
{
    const juce::SpinLock::ScopedLockType hold (slot.slotLock);
    return slot.sample;
}
