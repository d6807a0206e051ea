#pragma once

#include "support/OfflineHost.h"
#include "support/vst3/Rendering.h"
#include "support/vst3/Vst3Instance.h"

#include <array>
#include <cstdint>
#include <functional>

namespace velmo::test
{
// The host's side of IAudioProcessor::process, in fixed-capacity storage (nothing here allocates while the plug-in
// processes): an event list, and parameter changes of a few queues.
class Vst3EventList final : public HostOwned<Steinberg::Vst::IEventList>
{
public:
    static constexpr int capacity = 1024;

    Steinberg::int32 PLUGIN_API getEventCount() override { return count; }
    Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, Steinberg::Vst::Event& event) override;
    Steinberg::tresult PLUGIN_API addEvent (Steinberg::Vst::Event& event) override;

    void clear() { count = 0; }
    bool overflowed = false;

private:
    std::array<Steinberg::Vst::Event, capacity> events{};
    int count = 0;
};

class Vst3ParameterQueue final : public HostOwned<Steinberg::Vst::IParamValueQueue>
{
public:
    static constexpr int capacity = 64;

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return count; }
    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                            Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                            Steinberg::int32& index) override;

    void reset (Steinberg::Vst::ParamID newId)
    {
        id = newId;
        count = 0;
    }

private:
    Steinberg::Vst::ParamID id = 0;
    std::array<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>, capacity> points{};
    int count = 0;
};

class Vst3ParameterChanges final : public HostOwned<Steinberg::Vst::IParameterChanges>
{
public:
    static constexpr int capacity = 64;

    Steinberg::int32 PLUGIN_API getParameterCount() override { return count; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override;

    void clear() { count = 0; }

private:
    std::array<Vst3ParameterQueue, capacity> queues;
    int count = 0;
};

// A Vst3Instance set up for processing (32-bit samples, real time or offline) and played block by block by an offline
// host from quarter note 0: the play head becomes the process context, sent notes become events, controllers become
// changes of the parameters the plug-in's MIDI mapping names, and the events the plug-in puts out are collected by the
// host. The audio buses are stereo; which of them the host activates is chosen on construction (the MIDI buses always).
// Processing starts on construction and stops on destruction.
class Vst3Session
{
public:
    enum class ActiveAudioBuses
    {
        none, // the plug-in's default layout: both audio buses inactive
        outputOnly,
        inputAndOutput
    };

    // Real time unless asked otherwise.
    using Rendering = velmo::test::Rendering;

    Vst3Session (Vst3Instance& instance, double sampleRate, int blockSize, ActiveAudioBuses buses,
                 Rendering rendering = Rendering::realTime);
    ~Vst3Session();

    // A note-on or note-off in the next block.
    void send (const juce::MidiMessage& message, int sampleOffset);
    // A MIDI controller (0..127, or 128 for channel pressure, 129 for pitch bend) on a channel (1..16), as the
    // change of the parameter the plug-in maps it to, in the next block; value 0..1.
    void sendController (int channel, int controller, double value, int sampleOffset);

    void renderBlock() { host.renderBlock (render); }
    void renderBlocks (int count) { host.renderBlocks (count, render); }
    void renderUntil (std::int64_t sample) { host.renderUntil (sample, render); }

    Vst3Instance& instance;
    OfflineHost host;

    // While true, heap allocations inside IAudioProcessor::process are added to allocationsInProcess.
    bool countAllocations = false;
    std::int64_t allocationsInProcess = 0;
    // Blocks whose process call did not answer kResultOk, and blocks whose events did not fit the host's lists.
    int failedBlocks = 0;
    int overflowedBlocks = 0;

    Vst3Session (const Vst3Session&) = delete;
    Vst3Session& operator= (const Vst3Session&) = delete;

private:
    void processBlock (juce::AudioBuffer<float>& audio, int numSamples, juce::MidiBuffer& midi);

    juce::AudioBuffer<float> input;
    Steinberg::int32 processMode = Steinberg::Vst::kRealtime;
    std::array<float*, 2> inputChannels{};
    std::array<float*, 2> outputChannels{};
    Steinberg::Vst::AudioBusBuffers inputBus{};
    Steinberg::Vst::AudioBusBuffers outputBus{};
    Steinberg::Vst::ProcessContext context{};
    Vst3EventList inputEvents, outputEvents;
    Vst3ParameterChanges inputChanges, outputChanges;
    std::function<void (juce::AudioBuffer<float>&, int, juce::MidiBuffer&)> render =
        [this] (juce::AudioBuffer<float>& audio, int numSamples, juce::MidiBuffer& midi)
    { processBlock (audio, numSamples, midi); };
};
} // namespace velmo::test
