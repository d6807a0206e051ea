/*
 * Feeds MIDI messages one by one to a reader and checks where each result lands: in the modulation
 * source values, in the queue of controller numbers or in the queue of pending notes. ReaderRig
 * owns these targets together with the reader and a fake play head, whose position and running
 * state give a note its place in the song. The source values keep their last state between
 * messages, so the order of reads within a test matters.
 */
#include "processor/IncomingMidiReader.h"

#include "support/FakePlayHead.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using velmo::test::FakePlayHead;

// The values and the hand-over stand before the reader, because members are built in this order
// and the reader is given both.
struct ReaderRig
{
    ModulationSourceValues values;
    ProcessorHandOver handOver;
    IncomingMidiReader reader{values, handOver};
    FakePlayHead playHead;

    // The timing is read afresh for each message, so a change to the play head counts from the
    // next read on.
    HostBlockTiming timing() const { return HostBlockTiming::read (&playHead, 120.0, 44100.0); }
    void read (const juce::MidiMessage& message, int sample = 0) { reader.read (message, sample, timing()); }

    std::vector<int> controllerNumbers()
    {
        std::vector<int> numbers;
        handOver.ccNumberFifo.consumeEach ([&numbers] (int number) { numbers.push_back (number); });
        return numbers;
    }

    std::vector<PendingExternalNote> notes()
    {
        std::vector<PendingExternalNote> result;
        handOver.externalNoteFifo.consumeEach ([&result] (const PendingExternalNote& note)
                                               { result.push_back (note); });
        return result;
    }
};

TEST (IncomingMidiReader, ControllersBecomeSourceValuesAndGoToMidiLearn)
{
    ReaderRig rig;
    // The four messages come on four different channels: a controller sets its source value
    // whatever its channel.
    rig.read (juce::MidiMessage::controllerEvent (3, 7, 127));
    rig.read (juce::MidiMessage::controllerEvent (1, 1, 64));
    rig.read (juce::MidiMessage::controllerEvent (2, 11, 32));
    rig.read (juce::MidiMessage::controllerEvent (16, 64, 127));

    EXPECT_EQ (rig.values.ccSourceValues[7].load(), 1.0f);
    EXPECT_EQ (rig.values.ccSourceValues[1].load(), 64.0f / 127.0f);
    // Controllers 1, 11 and 64 each fill two places, their numbered slot and a named source.
    EXPECT_EQ (rig.values.modWheelSourceValue.load(), 64.0f / 127.0f);
    EXPECT_EQ (rig.values.ccSourceValues[11].load(), 32.0f / 127.0f);
    EXPECT_EQ (rig.values.expressionSourceValue.load(), 32.0f / 127.0f);
    EXPECT_EQ (rig.values.ccSourceValues[64].load(), 1.0f);
    EXPECT_EQ (rig.values.sustainSourceValue.load(), 1.0f);
    EXPECT_EQ (rig.controllerNumbers(), (std::vector<int>{7, 1, 11, 64}));
    EXPECT_TRUE (rig.handOver.modulationSourcesDirty.load());
}

TEST (IncomingMidiReader, PressureAndPitchBendBecomeSourceValues)
{
    ReaderRig rig;
    // The rows build on each other: each lists all three values after its message, so a value the
    // message does not touch is carried over from the row before. Pitch bend starts at 0.5 before
    // any wheel message, while wheel position 8192 gives 8192 / 16383, slightly more.
    const struct
    {
        juce::MidiMessage message;
        // Key pressure sets both the shared aftertouch and the key's own value; channel pressure
        // sets the shared one alone, so key 60 stays at 1.0 in row two.
        float aftertouch, polyAftertouchOf60, pitchBend;
    } cases[] = {
        {juce::MidiMessage::aftertouchChange (1, 60, 127), 1.0f, 1.0f, 0.5f},
        {juce::MidiMessage::channelPressureChange (1, 0), 0.0f, 1.0f, 0.5f},
        {juce::MidiMessage::pitchWheel (1, 16383), 0.0f, 1.0f, 1.0f},
        {juce::MidiMessage::pitchWheel (1, 0), 0.0f, 1.0f, 0.0f},
        {juce::MidiMessage::pitchWheel (1, 8192), 0.0f, 1.0f, 8192.0f / 16383.0f},
        {juce::MidiMessage::aftertouchChange (1, 60, 32), 32.0f / 127.0f, 32.0f / 127.0f, 8192.0f / 16383.0f},
    };
    for (const auto& c : cases)
    {
        rig.read (c.message);
        EXPECT_EQ (rig.values.aftertouchSourceValue.load(), c.aftertouch) << c.message.getDescription();
        EXPECT_EQ (rig.values.polyAftertouchValues[60].load(), c.polyAftertouchOf60) << c.message.getDescription();
        EXPECT_EQ (rig.values.pitchBendSourceValue.load(), c.pitchBend) << c.message.getDescription();
    }
    EXPECT_TRUE (rig.controllerNumbers().empty());
    EXPECT_TRUE (rig.notes().empty());
}

TEST (IncomingMidiReader, NotesGoToTheRoutingWithThePositionWhereTheyWerePlayed)
{
    ReaderRig rig;
    rig.playHead.ppqPosition = 2.0;
    rig.read (juce::MidiMessage::aftertouchChange (4, 62, 90));
    // Sample 441 at 44100 Hz is 0.01 s, which at 120 beats a minute is 0.02 quarter notes: 2.0
    // becomes 2.02.
    rig.read (juce::MidiMessage::noteOn (4, 62, (juce::uint8) 127), 441);
    EXPECT_EQ (rig.values.velocitySourceValue.load(), 1.0f);
    EXPECT_EQ (rig.values.polyAftertouchValues[62].load(), ModulationSourceValues::kNoPolyAftertouch);

    // A note-on with velocity 0 is a note-off: no velocity, no position.
    rig.values.polyAftertouchValues[62].store (0.5f);
    rig.read (juce::MidiMessage::noteOn (4, 62, (juce::uint8) 0), 500);
    EXPECT_EQ (rig.values.velocitySourceValue.load(), 1.0f);
    EXPECT_EQ (rig.values.polyAftertouchValues[62].load(), ModulationSourceValues::kNoPolyAftertouch);

    rig.playHead.isPlaying = false;
    rig.read (juce::MidiMessage::noteOn (5, 30, (juce::uint8) 64), 441);

    const auto notes = rig.notes();
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_TRUE (notes[0].isNoteOn);
    // The queued note carries the velocity as played, 0 to 127; only the source value is scaled to
    // 1.0.
    EXPECT_EQ (std::tuple (notes[0].note, notes[0].velocity, notes[0].channel), std::tuple (62, 127, 4));
    EXPECT_NEAR (notes[0].ppq, 2.02, 1.0e-12);
    EXPECT_FALSE (notes[1].isNoteOn);
    EXPECT_EQ (std::tuple (notes[1].note, notes[1].velocity, notes[1].channel), std::tuple (62, 0, 4));
    EXPECT_EQ (notes[2].ppq, -1.0) << "a stopped host gives no position";
}
} // namespace

TEST (IncomingMidiReader, AllNotesOffAndAllSoundOffEndEveryKeyOfTheirChannelAndStayControllers)
{
    ReaderRig rig;
    // These two are controllers 123 and 120 in MIDI, so each lands in both queues, while 121 lands
    // only among the controller numbers.
    rig.read (juce::MidiMessage::allNotesOff (5));
    rig.read (juce::MidiMessage::allSoundOff (9));
    rig.read (juce::MidiMessage::controllerEvent (2, 121, 0)); // reset all controllers ends no key

    const auto notes = rig.notes();
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_TRUE (notes[0].endsEveryKey);
    EXPECT_EQ (notes[0].channel, 5);
    EXPECT_TRUE (notes[1].endsEveryKey);
    EXPECT_EQ (notes[1].channel, 9);
    EXPECT_EQ (rig.controllerNumbers(), (std::vector<int>{123, 120, 121}));
}
