/*
 * Plays a Vst3Instance one block at a time and does the host's part of each process call. The
 * constructor configures and starts the plug-in; send and sendController then queue input for the
 * next block. The offline host's render calls reach processBlock, which turns the play head into a
 * process context, runs the plug-in, empties the input lists and turns output events into MIDI
 * messages. Events and parameter changes sit in fixed arrays, where a count marks the entries in
 * use.
 */
#include "support/vst3/Vst3Session.h"

#include "support/AllocationCounter.h"

namespace velmo::test
{
namespace Vst = Steinberg::Vst;

Steinberg::tresult PLUGIN_API Vst3EventList::getEvent (Steinberg::int32 index, Vst::Event& event)
{
    // clear only sets count to 0, so slots from count on may hold events of earlier blocks; this
    // check keeps them out of reach.
    if (!juce::isPositiveAndBelow (index, count))
        return Steinberg::kInvalidArgument;
    event = events[(size_t) index];
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API Vst3EventList::addEvent (Vst::Event& event)
{
    // The list holds 1024 events, so the 1025th is refused and leaves its mark in overflowed.
    // clear does not reset that flag; processBlock does, after counting the block.
    if (count == capacity)
    {
        overflowed = true;
        return Steinberg::kOutOfMemory;
    }
    events[(size_t) count++] = event;
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API Vst3ParameterQueue::getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                                            Vst::ParamValue& value)
{
    if (!juce::isPositiveAndBelow (index, count))
        return Steinberg::kInvalidArgument;
    std::tie (sampleOffset, value) = points[(size_t) index];
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API Vst3ParameterQueue::addPoint (Steinberg::int32 sampleOffset, Vst::ParamValue value,
                                                            Steinberg::int32& index)
{
    if (count == capacity)
        return Steinberg::kOutOfMemory;
    // Points stay in the order they were added and are not sorted by offset; a second point at the
    // same offset is kept beside the first.
    index = count;
    points[(size_t) count++] = {sampleOffset, value};
    return Steinberg::kResultOk;
}

Vst::IParamValueQueue* PLUGIN_API Vst3ParameterChanges::getParameterData (Steinberg::int32 index)
{
    return juce::isPositiveAndBelow (index, count) ? &queues[(size_t) index] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API Vst3ParameterChanges::addParameterData (const Vst::ParamID& id,
                                                                          Steinberg::int32& index)
{
    // The loop counts in the caller's index, so on a match it already holds the position of the
    // queue found. One parameter thus has one queue per block, however often it is changed.
    for (index = 0; index < count; ++index)
        if (queues[(size_t) index].getParameterId() == id)
            return &queues[(size_t) index];
    if (count == capacity)
        return nullptr;
    index = count;
    // The slot may still hold a parameter and points from an earlier block, so it is reset before
    // use. The pointer handed out stays good because the array does not move its elements.
    queues[(size_t) count].reset (id);
    return &queues[(size_t) count++];
}

namespace
{
// Whatever is not a note-on becomes a note-off, including a note-on with velocity 0, which JUCE
// does not count as a note-on. JUCE's channels 1..16 become 0..15, and velocity 127 becomes 1.0.
// The noteId of -1 means that the note has no id and is known by channel and pitch.
Vst::Event noteEvent (const juce::MidiMessage& message, int sampleOffset)
{
    Vst::Event event{};
    event.busIndex = 0;
    event.sampleOffset = sampleOffset;
    event.flags = Vst::Event::kIsLive;
    if (message.isNoteOn())
    {
        event.type = Vst::Event::kNoteOnEvent;
        event.noteOn.channel = (Steinberg::int16) (message.getChannel() - 1);
        event.noteOn.pitch = (Steinberg::int16) message.getNoteNumber();
        event.noteOn.velocity = message.getFloatVelocity();
        event.noteOn.noteId = -1;
    }
    else
    {
        event.type = Vst::Event::kNoteOffEvent;
        event.noteOff.channel = (Steinberg::int16) (message.getChannel() - 1);
        event.noteOff.pitch = (Steinberg::int16) message.getNoteNumber();
        event.noteOff.velocity = message.getFloatVelocity();
        event.noteOff.noteId = -1;
    }
    return event;
}

// The plug-in's output event as a MIDI message; false for kinds the host does not collect.
bool toMessage (const Vst::Event& event, juce::MidiMessage& message)
{
    switch (event.type)
    {
    case Vst::Event::kNoteOnEvent:
        message = juce::MidiMessage::noteOn (event.noteOn.channel + 1, event.noteOn.pitch, event.noteOn.velocity);
        return true;
    case Vst::Event::kNoteOffEvent:
        message = juce::MidiMessage::noteOff (event.noteOff.channel + 1, event.noteOff.pitch);
        return true;
    case Vst::Event::kLegacyMIDICCOutEvent:
    {
        const auto& cc = event.midiCCOut;
        const int channel = cc.channel + 1;
        // Numbers below 128 are plain MIDI controllers; the ones above stand for other channel
        // messages, of which pitch bend and channel pressure are collected.
        if (cc.controlNumber < 128)
            message = juce::MidiMessage::controllerEvent (channel, cc.controlNumber, cc.value);
        else if (cc.controlNumber == Vst::kPitchBend)
            message = juce::MidiMessage::pitchWheel (channel, (cc.value & 0x7f) | ((cc.value2 & 0x7f) << 7));
        else if (cc.controlNumber == Vst::kAfterTouch)
            message = juce::MidiMessage::channelPressureChange (channel, cc.value);
        else
            return false;
        return true;
    }
    default:
        return false;
    }
}
} // namespace

Vst3Session::Vst3Session (Vst3Instance& instanceToPlay, double sampleRate, int blockSize, ActiveAudioBuses buses,
                          Rendering rendering)
    : instance (instanceToPlay), host (sampleRate, blockSize), input (2, blockSize),
      processMode (rendering == Rendering::offline ? Vst::kOffline : Vst::kRealtime)
{
    // The input is filled once and keeps a steady 0.25 as far as the session is concerned. The
    // channel pointers are also taken once, as input is not resized later.
    for (int channel = 0; channel < 2; ++channel)
    {
        juce::FloatVectorOperations::fill (input.getWritePointer (channel), 0.25f, blockSize);
        inputChannels[(size_t) channel] = input.getWritePointer (channel);
    }

    auto& component = instance.component();
    auto& processor = instance.processor();
    Vst::SpeakerArrangement inputArrangement = Vst::SpeakerArr::kStereo;
    Vst::SpeakerArrangement outputArrangement = Vst::SpeakerArr::kStereo;
    // VST3 expects the bus layout, the processing setup and the bus activation while the component
    // is inactive, so setActive and setProcessing come last. blockSize is passed as the largest
    // block that will follow.
    processor.setBusArrangements (&inputArrangement, 1, &outputArrangement, 1);

    Vst::ProcessSetup setup{processMode, Vst::kSample32, blockSize, sampleRate};
    processor.setupProcessing (setup);

    component.activateBus (Vst::kEvent, Vst::kInput, 0, true);
    component.activateBus (Vst::kEvent, Vst::kOutput, 0, true);
    if (buses != ActiveAudioBuses::none)
        component.activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    if (buses == ActiveAudioBuses::inputAndOutput)
        component.activateBus (Vst::kAudio, Vst::kInput, 0, true);

    component.setActive (true);
    processor.setProcessing (true);
}

Vst3Session::~Vst3Session()
{
    // Stops in the reverse order of the start. The instance is only referred to, so it must
    // outlive the session.
    instance.processor().setProcessing (false);
    instance.component().setActive (false);
}

void Vst3Session::send (const juce::MidiMessage& message, int sampleOffset)
{
    // The event waits in inputEvents until the next processBlock, and sampleOffset counts from the
    // start of that block.
    auto event = noteEvent (message, sampleOffset);
    inputEvents.addEvent (event);
}

void Vst3Session::sendController (int channel, int controller, double value, int sampleOffset)
{
    auto* mapping = instance.midiMapping();
    Vst::ParamID id = 0;
    // Without a mapping interface, or with a controller the plug-in leaves unassigned, nothing is
    // sent. Event bus 0 is asked, with channels counted from 0: channel 1 is passed as 0.
    if (mapping == nullptr ||
        mapping->getMidiControllerAssignment (0, (Steinberg::int16) (channel - 1), (Vst::CtrlNumber) controller, id) !=
            Steinberg::kResultTrue)
        return;

    Steinberg::int32 index = 0;
    if (auto* queue = inputChanges.addParameterData (id, index))
        queue->addPoint (sampleOffset, value, index);
}

void Vst3Session::processBlock (juce::AudioBuffer<float>& audio, int numSamples, juce::MidiBuffer& midi)
{
    // Starting from an empty context keeps values and flags of the last block from lingering. A
    // flag is set only together with a value the play head supplies; projectTimeSamples has none,
    // since VST3 treats it as always valid.
    context = {};
    context.sampleRate = host.getSampleRate();
    if (const auto position = host.playHead.getPosition())
    {
        if (position->getIsPlaying())
            context.state |= Vst::ProcessContext::kPlaying;
        if (const auto samples = position->getTimeInSamples())
            context.projectTimeSamples = *samples;
        if (const auto bpm = position->getBpm())
        {
            context.tempo = *bpm;
            context.state |= Vst::ProcessContext::kTempoValid;
        }
        if (const auto ppq = position->getPpqPosition())
        {
            context.projectTimeMusic = *ppq;
            context.state |= Vst::ProcessContext::kProjectTimeMusicValid;
        }
        if (const auto barStart = position->getPpqPositionOfLastBarStart())
        {
            context.barPositionMusic = *barStart;
            context.state |= Vst::ProcessContext::kBarPositionValid;
        }
        if (const auto signature = position->getTimeSignature())
        {
            context.timeSigNumerator = signature->numerator;
            context.timeSigDenominator = signature->denominator;
            context.state |= Vst::ProcessContext::kTimeSigValid;
        }
    }

    // The output pointers are taken anew because the host passes the buffer with each call, and it
    // needs two channels. numSamples must not exceed the blockSize given on construction, which is
    // the length of input.
    for (int channel = 0; channel < 2; ++channel)
        outputChannels[(size_t) channel] = audio.getWritePointer (channel);
    inputBus.numChannels = 2;
    inputBus.channelBuffers32 = inputChannels.data();
    outputBus.numChannels = 2;
    outputBus.channelBuffers32 = outputChannels.data();

    Vst::ProcessData data;
    data.processMode = processMode;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    // Both audio buses are described in each block, even when the constructor left them inactive.
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.inputParameterChanges = &inputChanges;
    data.outputParameterChanges = &outputChanges;
    data.inputEvents = &inputEvents;
    data.outputEvents = &outputEvents;
    data.processContext = &context;

    // Output lists are emptied before the call, so that they hold this block's results only; input
    // lists are emptied after it, once the plug-in has read them.
    outputEvents.clear();
    outputChanges.clear();
    Steinberg::tresult result = Steinberg::kResultOk;
    // The member countAllocations hides the function of the same name, hence the full
    // qualification. The lambda carries the answer out through result, as the function's own
    // return value is the number of allocations.
    if (countAllocations)
        allocationsInProcess += velmo::test::countAllocations ([&] { result = instance.processor().process (data); });
    else
        result = instance.processor().process (data);

    if (result != Steinberg::kResultOk)
        ++failedBlocks;
    // A block counts once even if both lists overflowed. The input flag was raised by send, before
    // this block began.
    if (inputEvents.overflowed || outputEvents.overflowed)
        ++overflowedBlocks;
    inputEvents.overflowed = outputEvents.overflowed = false;
    inputEvents.clear();
    inputChanges.clear();

    // Output is collected even from a block counted as failed. Each message keeps its offset
    // within the block, and events that toMessage does not know are left out.
    for (int index = 0; index < outputEvents.getEventCount(); ++index)
    {
        Vst::Event event{};
        juce::MidiMessage message;
        if (outputEvents.getEvent (index, event) == Steinberg::kResultOk && toMessage (event, message))
            midi.addEvent (message, event.sampleOffset);
    }
}
} // namespace velmo::test
