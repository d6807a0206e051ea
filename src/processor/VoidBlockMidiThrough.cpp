/*
 * Forwards channel messages other than notes through void blocks. One function tells which message
 * kinds qualify; the other tests no kind itself and adds one copy per matching block, so two
 * matching blocks give two events at the same position.
 */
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
        if (block == nullptr)
            continue;

        // The published copy: the pages write the state itself without the processor lock.
        const auto& view = block->audioView;
        if (!view.active || !view.voidPattern)
            continue;
        if (view.midiInChannel != 0 && view.midiInChannel != channel)
            continue;
        // An output outside 1 to 16 is no MIDI channel, so setChannel below never receives one.
        if (view.midiOutChannel < 1 || view.midiOutChannel > 16)
            continue;

        auto copy = message;
        copy.setChannel (view.midiOutChannel);
        output.addEvent (copy, samplePosition);
    }
}
