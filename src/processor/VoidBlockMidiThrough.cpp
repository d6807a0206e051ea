#include "processor/VoidBlockMidiThrough.h"

bool isVoidThroughMessage (const juce::MidiMessage& message)
{
    return message.isController() || message.isPitchWheel() || message.isAftertouch() || message.isChannelPressure() ||
           message.isProgramChange();
}

void passMessageThroughVoidBlocks (const juce::MidiMessage& message, int samplePosition,
                                   const std::vector<std::unique_ptr<BlockEngine>>& blocks, juce::MidiBuffer& output)
{
    const int channel = message.getChannel();
    for (const auto& block : blocks)
    {
        if (block == nullptr || !block->state.active || !block->isVoidPattern())
            continue;

        const auto& stepFx = block->state.stepFx;
        if (stepFx.midiInChannel != 0 && stepFx.midiInChannel != channel)
            continue;
        if (stepFx.midiOutChannel < 1 || stepFx.midiOutChannel > 16)
            continue;

        auto copy = message;
        copy.setChannel (stepFx.midiOutChannel);
        output.addEvent (copy, samplePosition);
    }
}
