#include "processor/PluginProcessor.h"

#include "model/IdCounters.h"
#include "persistence/PresetSerializer.h"
#include "support/ProcessorHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <thread>

// Keys held on the host's MIDI input while another preset is taken in: the new preset plays them, and each ends with
// its own note-off; a key let go before the change is not played again. The held keys reach the new preset at the
// message thread's next update, which an offline render runs before its next block: a bounce plays them where real
// time does.

namespace
{
using namespace velmo::test;

constexpr int kOldOut = 1, kNewOut = 2, kInput = 3;

// The processor's own preset with its blocks on a new output channel, as a host's saved state.
std::unique_ptr<DeviceState> presetPlayingOn (const VelmoAudioProcessor& processor, int outChannel)
{
    auto state = std::make_unique<DeviceState>();
    processor.captureDeviceState (*state);
    state->name = "Another";
    for (auto& block : state->blocks)
    {
        block.blockId = kInvalidBlockId;
        block.stepFx.midiOutChannel = outChannel;
    }
    return state;
}

juce::MemoryBlock bytesOf (const DeviceState& state)
{
    juce::MemoryBlock data;
    PresetSerializer::saveCompressedState (state, data);
    return data;
}

// The note-ons on the channel by note, and how many of its notes still sound.
struct ChannelNotes
{
    std::map<int, int> noteOnsByNote;
    int sounding = 0;
};

ChannelNotes notesOn (const HostEvents& events, int channel)
{
    ChannelNotes notes;
    const auto onChannel = notesOnChannel (events, channel);
    for (const auto& event : onChannel)
        if (event.kind == HostEvent::Kind::noteOn)
            ++notes.noteOnsByNote[event.data1];
    notes.sounding = (int) soundingNotes (onChannel).size();
    return notes;
}

void renderWithTheUpdatesBetween (ProcessorHost& rig, int blocks)
{
    for (int block = 0; block < blocks; ++block)
    {
        rig.renderBlock();
        rig.runAsyncWork();
    }
}
} // namespace

// 60 is held on channel 3 and 67 was let go just before the change; the Init pattern plays each key and the semitone
// above. The new preset (on channel 2) plays 60 from its change, whichever way it came, and 60's note-off ends it.
TEST (HeldKeysThroughAPresetChange, TheNewPresetPlaysTheKeysStillHeldUntilTheirNoteOffs)
{
    struct Change
    {
        const char* what;
        std::function<void (VelmoAudioProcessor&, const DeviceState&)> take;
    };
    const Change changes[] = {
        {"a host's restore on its own thread",
         [] (VelmoAudioProcessor& processor, const DeviceState& preset)
         {
             const auto data = bytesOf (preset);
             std::thread host ([&] { processor.setStateInformation (data.getData(), (int) data.getSize()); });
             host.join();
         }},
        {"a preset made live on the message thread, as the header's Load makes it",
         [] (VelmoAudioProcessor& processor, const DeviceState& preset)
         {
             const MessageThreadGate::ScopedMessage message;
             processor.applyPresetData (preset);
         }},
    };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        ProcessorHost rig;
        auto& processor = *rig.processor;
        rig.sendAndRoute (juce::MidiMessage::noteOn (kInput, 60, (juce::uint8) 90));
        rig.sendAndRoute (juce::MidiMessage::noteOn (kInput, 67, (juce::uint8) 90));
        renderWithTheUpdatesBetween (rig, 20);
        rig.sendAndRoute (juce::MidiMessage::noteOff (kInput, 67));
        ASSERT_GT (notesOn (rig.events(), kOldOut).noteOnsByNote[60], 0);

        change.take (processor, *presetPlayingOn (processor, kNewOut));
        renderWithTheUpdatesBetween (rig, 20);
        const auto played = notesOn (rig.events(), kNewOut);
        EXPECT_GT (played.noteOnsByNote.count (60) + played.noteOnsByNote.count (61), 0u) << "the held key plays";
        EXPECT_EQ (played.noteOnsByNote.count (67) + played.noteOnsByNote.count (68), 0u) << "the key let go does not";
        EXPECT_EQ (notesOn (rig.events(), kOldOut).sounding, 0) << "the old preset ended its notes";

        rig.sendAndRoute (juce::MidiMessage::noteOff (kInput, 60));
        renderWithTheUpdatesBetween (rig, 20);
        const auto after = notesOn (rig.events(), kNewOut);
        EXPECT_EQ (after.sounding, 0) << "the key's note-off ends it in the new preset";
        EXPECT_EQ (after.noteOnsByNote, played.noteOnsByNote) << "nothing starts after it";
        EXPECT_EQ (processor.getHeldExternalKeys().size(), 0);
    }
}

// A host that bounces offline restores a preset between two blocks while a key is held, and the message thread never
// gets a turn: the block after the restore plays the key in the new preset, as real time on an idle machine does.
TEST (HeldKeysThroughAPresetChange, AnOfflineBouncePlaysTheHeldKeyInTheNewPresetWhereRealTimeDoes)
{
    const auto bounce = [] (bool offline)
    {
        ProcessorHost rig;
        auto& processor = *rig.processor;
        const auto preset = presetPlayingOn (processor, kNewOut);
        const auto data = bytesOf (*preset);
        processor.setNonRealtime (offline);
        const auto renderBlocks = [&] (int count)
        {
            for (int block = 0; block < count; ++block)
            {
                rig.renderBlock();
                if (!offline)
                    rig.runAsyncWork();
            }
        };
        rig.send (juce::MidiMessage::noteOn (kInput, 60, (juce::uint8) 90), 100);
        renderBlocks (30);
        processor.setStateInformation (data.getData(), (int) data.getSize());
        // On an idle machine the message thread's poll answers long before the next block is due.
        if (!offline)
            rig.runAsyncWork();
        renderBlocks (30);
        rig.send (juce::MidiMessage::noteOff (kInput, 60), 200);
        renderBlocks (10);
        return noteEvents (rig.events());
    };

    const auto realTime = bounce (false);
    const auto offline = bounce (true);
    EXPECT_GT (notesOn (realTime, kNewOut).noteOnsByNote.size(), 0u);
    EXPECT_EQ (notesOn (realTime, kNewOut).sounding, 0);
    EXPECT_EQ (offline, realTime);
}

// Every way a host ends a key ends what the key started and forgets the key: the notes stop, and a preset taken in
// afterwards owes it nothing. 60 is held on channel 3 (the Init pattern plays it on channel 1) and ends one way; then
// a host's restore brings a preset that plays on channel 2, which must stay silent.
TEST (HeldKeysThroughAPresetChange, EveryWayAHostEndsAKeyEndsItsNotesAndLeavesNothingOwed)
{
    // Note-offs of a key never held, enough to fill the queue so that the note-off of 60 finds it full.
    const auto fillTheQueue = [] (ProcessorHost& rig)
    {
        for (int record = 0; record < ProcessorHandOver::kExternalNoteCapacity; ++record)
            rig.send (juce::MidiMessage::noteOff (9, 100), 0);
    };
    struct Ending
    {
        const char* what;
        std::function<void (ProcessorHost&)> send;
    };
    const Ending endings[] = {
        {"its note-off", [] (ProcessorHost& rig) { rig.send (juce::MidiMessage::noteOff (kInput, 60), 10); }},
        {"struck again, then one note-off",
         [] (ProcessorHost& rig)
         {
             rig.sendAndRoute (juce::MidiMessage::noteOn (kInput, 60, (juce::uint8) 70));
             renderWithTheUpdatesBetween (rig, 10);
             rig.send (juce::MidiMessage::noteOff (kInput, 60), 10);
         }},
        {"all notes off on its channel",
         [] (ProcessorHost& rig) { rig.send (juce::MidiMessage::allNotesOff (kInput), 10); }},
        {"all sound off on its channel",
         [] (ProcessorHost& rig) { rig.send (juce::MidiMessage::allSoundOff (kInput), 10); }},
        {"its note-off, refused by a full queue",
         [&] (ProcessorHost& rig)
         {
             fillTheQueue (rig);
             rig.send (juce::MidiMessage::noteOff (kInput, 60), 10);
         }},
    };

    for (const auto& ending : endings)
    {
        SCOPED_TRACE (ending.what);
        ProcessorHost rig;
        auto& processor = *rig.processor;
        rig.sendAndRoute (juce::MidiMessage::noteOn (kInput, 60, (juce::uint8) 90));
        renderWithTheUpdatesBetween (rig, 20);
        ASSERT_GT (notesOn (rig.events(), kOldOut).noteOnsByNote[60], 0);

        ending.send (rig);
        renderWithTheUpdatesBetween (rig, 2);
        const auto ended = notesOn (rig.events(), kOldOut);
        EXPECT_EQ (ended.sounding, 0) << "the key's notes end";
        renderWithTheUpdatesBetween (rig, 40);
        EXPECT_EQ (notesOn (rig.events(), kOldOut).noteOnsByNote, ended.noteOnsByNote) << "nothing starts after";
        EXPECT_EQ (processor.getHeldExternalKeys().size(), 0) << "the key is forgotten";

        const auto data = bytesOf (*presetPlayingOn (processor, kNewOut));
        processor.setStateInformation (data.getData(), (int) data.getSize());
        renderWithTheUpdatesBetween (rig, 40);
        EXPECT_TRUE (notesOn (rig.events(), kNewOut).noteOnsByNote.empty()) << "the new preset owes it nothing";
    }
}

// The same key held on two channels is two keys: each ends with its own channel's note-off, and a preset taken in
// while one is still held plays that one until its note-off.
TEST (HeldKeysThroughAPresetChange, AKeyHeldOnTwoChannelsEndsOnEachChannelsOwnNoteOff)
{
    ProcessorHost rig;
    auto& processor = *rig.processor;
    rig.sendAndRoute (juce::MidiMessage::noteOn (kInput, 60, (juce::uint8) 90));
    rig.sendAndRoute (juce::MidiMessage::noteOn (kInput + 1, 60, (juce::uint8) 90));
    renderWithTheUpdatesBetween (rig, 10);
    rig.sendAndRoute (juce::MidiMessage::noteOff (kInput, 60));
    ASSERT_EQ (processor.getHeldExternalKeys().keys(), (std::vector<HeldExternalKeys::Key>{{60, kInput + 1, 90}}));

    const auto data = bytesOf (*presetPlayingOn (processor, kNewOut));
    processor.setStateInformation (data.getData(), (int) data.getSize());
    renderWithTheUpdatesBetween (rig, 20);
    EXPECT_GT (notesOn (rig.events(), kNewOut).noteOnsByNote.count (60), 0u) << "the key still held plays";

    rig.sendAndRoute (juce::MidiMessage::noteOff (kInput + 1, 60));
    renderWithTheUpdatesBetween (rig, 20);
    EXPECT_EQ (notesOn (rig.events(), kNewOut).sounding, 0);
    EXPECT_EQ (processor.getHeldExternalKeys().size(), 0);
}
