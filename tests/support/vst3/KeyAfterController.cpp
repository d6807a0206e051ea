/*
 * Plays a controller change and then a key through a HostedPlugin, and filters the events its host
 * recorded down to note-ons.
 */
#include "support/vst3/KeyAfterController.h"

#include "support/vst3/HostedPlugin.h"

namespace velmo::test
{
HostEvents noteOnsOfKeyAfterController (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize,
                                        int controller, int value)
{
    HostedPlugin session (plugin, sampleRate, blockSize, Rendering::offline);
    session.renderBlocks (2);
    session.send (juce::MidiMessage::controllerEvent (1, controller, value), 0);
    // Rendering here puts the controller a whole block ahead of the key, as queued messages go in
    // with the next block.
    session.renderBlock();
    session.send (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    session.renderBlock();
    session.renderUntil (session.host.getSamplePosition() + (std::int64_t) sampleRate);
    session.send (juce::MidiMessage::noteOff (1, 48), 0);
    session.renderBlocks (9);
    return eventsOfKind (session.host.getEvents(), {HostEvent::Kind::noteOn});
}
} // namespace velmo::test
