#pragma once

#include "model/DeviceState.h"
#include "model/MidiCodes.h"
#include "support/InitPattern.h"
#include "support/MatrixRowMaker.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace velmo::test
{
// A preset whose every note sets hand-over work in motion, for comparing renders: "Lead" (48..72, channel 1) walks
// its velocity by a Round Robin row and swings its ratchets by a Pendulum row; "Echo" (channel 2) plays from Lead's
// notes, its velocity held by a Global Matrix Random row for four steps; pool 1 takes Lead's notes, sends them on
// channel 4 and offers them to "Pooled" (channel 3); controller 74 scales every velocity. Without the Random row
// (`withRandom` false) a render depends on nothing but its input.
inline std::unique_ptr<DeviceState> makeBouncePreset (bool withRandom = true)
{
    constexpr int kRandom = 3, kRoundRobin = 10, kPendulum = 11;
    constexpr int kController = 2, kVelocity = 4, kRatchetCount = 7;
    const auto cadenceRow = [] (int source, int quantity, int amount, int destination, int low, int high)
    {
        auto row = makeRow (source, 1, amount, destination, low, high);
        row.sourceDetail2Id = quantity;
        return row;
    };
    const auto block = [] (std::uint64_t id, const char* name, int laneIndex, int channel)
    {
        auto pattern = initPatternState();
        pattern.blockId = id;
        pattern.name = name;
        pattern.blockName = name;
        pattern.laneIndex = laneIndex;
        pattern.stepFx.midiOutChannel = channel;
        return pattern;
    };

    auto preset = std::make_unique<DeviceState>();
    preset->name = "Bounce";
    preset->uuid = "0b0c0d0e-0000-4000-8000-00000000b0c1";

    auto lead = block (7001, "Lead", 0, 1);
    lead.noteMin = 48;
    lead.noteMax = 72;
    lead.stepFx.patternMatrix[0] = cadenceRow (kRoundRobin, 1, 20, kVelocity, 10, 109);
    lead.stepFx.patternMatrix[1] = cadenceRow (kPendulum, 2, 1, kRatchetCount, 1, 4);
    preset->blocks.push_back (lead);

    auto echo = block (7101, "Echo", 1, 2);
    echo.internalMidiSourceBlock = 0;
    preset->blocks.push_back (echo);

    auto pooled = block (7201, "Pooled", 2, 3);
    pooled.stepFx.midiInChannel = MidiCodes::firstPool;
    preset->blocks.push_back (pooled);

    auto& pool = preset->midiPools[0];
    pool.patternSourceBlockIds = {7001};
    pool.midiOutChannel = 4;

    preset->globalMatrixRows[0] = makeRow (kController, 74, 50, kVelocity, 0, 127);
    if (withRandom)
    {
        auto& random = preset->globalMatrixRows[1];
        random = cadenceRow (kRandom, 4, 0, kVelocity, 60, 90);
        random.targetTypeId = 1;
        random.targetBlockId = 7101;
    }
    return preset;
}

// What the host plays into it, by absolute sample: a key at 1000 held for a second with controller 74 moving under
// it, then a second key, both released.
inline std::vector<std::pair<std::int64_t, juce::MidiMessage>> bounceInput()
{
    return {
        {1000, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)},
        {12000, juce::MidiMessage::controllerEvent (1, 74, 20)},
        {30000, juce::MidiMessage::controllerEvent (1, 74, 120)},
        {45100, juce::MidiMessage::noteOff (1, 60)},
        {47000, juce::MidiMessage::noteOn (1, 55, (juce::uint8) 80)},
        {52000, juce::MidiMessage::controllerEvent (1, 74, 64)},
        {70000, juce::MidiMessage::noteOff (1, 55)},
    };
}

constexpr std::int64_t kBounceLength = 90000;

// Plays the bounce input through a session (a ProcessorHost or a HostedPlugin) block by block until kBounceLength;
// beforeBlock (int block) and afterBlock (int block) run around each rendered block.
template <typename Session, typename BeforeBlock, typename AfterBlock>
void playBounceInput (Session& session, BeforeBlock&& beforeBlock, AfterBlock&& afterBlock)
{
    const auto input = bounceInput();
    const int blockSize = session.host.getBlockSize();
    std::size_t next = 0;
    for (int block = 0; session.host.getSamplePosition() < kBounceLength; ++block)
    {
        const auto start = session.host.getSamplePosition();
        beforeBlock (block);
        for (; next < input.size() && input[next].first < start + blockSize; ++next)
            session.send (input[next].second, (int) (input[next].first - start));
        session.renderBlock();
        afterBlock (block);
    }
}
} // namespace velmo::test
