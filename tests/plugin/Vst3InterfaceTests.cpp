#include "persistence/PresetSerializer.h"
#include "support/ArrangedPreset.h"
#include "support/FuzzInputs.h"
#include "support/InitPatternEvents.h"
#include "support/vst3/VelmoVst3Host.h"
#include "support/vst3/Vst3ComponentState.h"
#include "support/vst3/Vst3Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// The built Velmo.vst3 driven through the VST3 interfaces themselves (IComponent, IAudioProcessor, IEditController,
// IMidiMapping), as a host or a validator drives them: what the framework's own VST3 wrapper does there is part of
// the plug-in, and a framework host in between would hide it.

namespace
{
using namespace velmo::test;
namespace Vst = Steinberg::Vst;
using Buses = Vst3Session::ActiveAudioBuses;

constexpr double kSampleRate = 44100.0;
constexpr int kInitVelocity = 90;

std::unique_ptr<Vst3Instance> loadInstance()
{
    juce::String error;
    auto instance = Vst3Instance::load (error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

// The preset an instance holds, as its saved state reads back; null when the state is no preset.
std::unique_ptr<DeviceState> presetIn (Vst3Instance& instance)
{
    const auto bytes = withoutPrivateTrailer (instance.getState());
    auto preset = std::make_unique<DeviceState>();
    if (!PresetSerializer::loadPreset (PresetSerializer::presetFromMemoryBlock (bytes.getData(), (int) bytes.getSize()),
                                       *preset))
        return nullptr;
    return preset;
}

juce::String presetNameIn (Vst3Instance& instance)
{
    const auto preset = presetIn (instance);
    return preset != nullptr ? preset->name : juce::String ("(no preset)");
}

juce::MemoryBlock bytesOf (const DeviceState& preset)
{
    juce::MemoryBlock bytes;
    PresetSerializer::presetToMemoryBlock (PresetSerializer::savePreset (preset), bytes);
    return bytes;
}

// The whole component stream an instance saves for a preset: the preset's bytes and the framework's trailer.
juce::MemoryBlock wholeStreamFor (Vst3Instance& instance, const DeviceState& preset)
{
    instance.setState (bytesOf (preset));
    return instance.getState();
}

// A note played into an offline session comes back as the "Init" pattern from its root, on the exact samples, until
// the note's release ends it.
void expectTheInitPatternPlays (Vst3Session& session)
{
    auto& host = session.host;
    const auto step = (std::int64_t) (host.getSampleRate() / 2.0); // a quarter note at 120 BPM
    session.renderBlocks (2);
    host.takeEvents();

    session.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) kInitVelocity), host.getBlockSize() / 3);
    session.renderBlock();
    const auto start = host.getSamplePosition();
    session.renderUntil (start + step * 7 / 2);

    session.send (juce::MidiMessage::noteOff (1, 60), 0);
    session.renderBlock();
    const auto stop = host.getSamplePosition();
    session.renderUntil (stop + step * 2);

    EXPECT_TRUE (sameEventsWithin (noteEvents (host.getEvents()),
                                   initPatternPlayed (60, kInitVelocity, 1, start, stop, step), 0));
}

//======================================================================================================================
// No allocation at the boundary

class Vst3ProcessAllocations : public ::testing::TestWithParam<std::tuple<Buses, int>>
{
};

// Ten thousand blocks with notes, controllers (as the parameter changes the MIDI mapping names) and a transport that
// plays, stops and jumps: after the first block, process allocates nothing, whichever audio buses the host activated.
TEST_P (Vst3ProcessAllocations, ProcessAllocatesNothingAfterTheFirstBlock)
{
    const auto [buses, blockSize] = GetParam();
    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);
    Vst3Session session (*instance, kSampleRate, blockSize, buses);
    auto& playHead = session.host.playHead;

    session.renderBlock();
    session.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) kInitVelocity), 3);
    // The plug-in's message thread starts the pattern: blocks go on, with time for that thread, until it plays.
    renderPacedWhile (session,
                      [&] { return eventsOfKind (session.host.getEvents(), {HostEvent::Kind::noteOn}).empty(); });

    session.host.takeEvents();
    session.countAllocations = true;
    for (int block = 0; block < 10000; ++block)
    {
        const int offset = (block * 7) % blockSize;
        const int phase = block % 2000;
        if (block % 50 == 0)
            session.sendController (1, 1, (block % 128) / 127.0, offset); // modulation wheel
        if (block % 50 == 25)
        {
            session.sendController (1, Vst::kPitchBend, (block % 1000) / 999.0, offset);
            session.sendController (2, Vst::kAfterTouch, 0.5, offset);
        }
        if (phase == 500)
            session.send (juce::MidiMessage::noteOn (1, 64 + block / 2000, (juce::uint8) 100), offset);
        if (phase == 1500)
            session.send (juce::MidiMessage::noteOff (1, 64 + block / 2000), offset);
        if (block == 6000)
            playHead.isPlaying = false;
        if (block == 6100)
        {
            playHead.isPlaying = true;
            playHead.ppqPosition = 64.0; // the host jumps while starting again
        }

        session.renderBlock();
        if (phase == 500 || phase == 1500)
            std::this_thread::sleep_for (std::chrono::milliseconds (20)); // time for the plug-in's message thread
    }

    EXPECT_EQ (session.allocationsInProcess, 0);
    EXPECT_EQ (session.failedBlocks, 0);
    EXPECT_EQ (session.overflowedBlocks, 0);
    EXPECT_GE (eventsOfKind (session.host.getEvents(), {HostEvent::Kind::noteOn}).size(), 10u)
        << "the patterns played while the blocks were counted";
}

std::string busesAndBlockSize (const ::testing::TestParamInfo<std::tuple<Buses, int>>& info)
{
    static const std::map<Buses, std::string> names{
        {Buses::none, "DefaultLayout"}, {Buses::outputOnly, "OutputOnly"}, {Buses::inputAndOutput, "InputAndOutput"}};
    return names.at (std::get<0> (info.param)) + "_Block" + std::to_string (std::get<1> (info.param));
}

INSTANTIATE_TEST_SUITE_P (BusLayoutsAndBlockSizes, Vst3ProcessAllocations,
                          ::testing::Combine (::testing::Values (Buses::none, Buses::outputOnly, Buses::inputAndOutput),
                                              ::testing::Values (64, 512)),
                          busesAndBlockSize);

//======================================================================================================================
// Controller queries

// Hosts ask with bus, channel and controller numbers of their own. The one event input answers for its 16 channels
// and its controllers 0..129 (128 is channel pressure, 129 pitch bend) with the parameter that carries them; every
// other question answers kResultFalse, without reading outside the table.
TEST (Vst3MidiMapping, ControllerQueriesAnswerTheirParameterOrFalse)
{
    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);
    auto* mapping = instance->midiMapping();
    ASSERT_NE (mapping, nullptr);

    std::map<Vst::ParamID, juce::String> titles;
    auto& controller = instance->controller();
    for (Steinberg::int32 index = 0; index < controller.getParameterCount(); ++index)
    {
        Vst::ParameterInfo info{};
        if (controller.getParameterInfo (index, info) == Steinberg::kResultOk)
            titles[info.id] = fromVst3String (info.title);
    }

    for (const int bus : {-1, 0, 1})
        for (const int channel : {-1, 0, 15, 16})
            for (const int number : {-1, 0, 127, 129, 130, 32767})
            {
                SCOPED_TRACE ("bus " + std::to_string (bus) + ", channel " + std::to_string (channel) +
                              ", controller " + std::to_string (number));
                const bool answers = bus == 0 && channel >= 0 && channel < 16 && number >= 0 && number < 130;
                Vst::ParamID id = 0xdeadbeef;
                const auto result = mapping->getMidiControllerAssignment (bus, (Steinberg::int16) channel,
                                                                          (Vst::CtrlNumber) number, id);
                if (answers)
                {
                    EXPECT_EQ (result, Steinberg::kResultTrue);
                    EXPECT_EQ (titles[id], "MIDI CC " + juce::String (channel) + "|" + juce::String (number));
                }
                else
                {
                    EXPECT_EQ (result, Steinberg::kResultFalse);
                }
            }
}

//======================================================================================================================
// A host's restore

// The host's component handler: it records every restart the plug-in asks for, and whether the host's own thread asked
// for it while inside a restore. A host that holds a lock of its own around the restore, which its restartComponent
// takes again, would wait there on itself for good.
class RestartRecorder final : public HostOwned<Vst::IComponentHandler>
{
public:
    struct Restart
    {
        Steinberg::int32 flags = 0;
        bool insideTheRestore = false;
    };

    // Restores these bytes as a host loading one of its presets does: the component's setState, then the
    // controller's setComponentState with the same bytes.
    void restore (Vst3Instance& instance, const juce::MemoryBlock& bytes)
    {
        setRestoringThread (std::this_thread::get_id());
        EXPECT_EQ (instance.setState (bytes), Steinberg::kResultTrue);
        instance.setControllerState (bytes);
        setRestoringThread ({});
    }

    std::vector<Restart> restarts() const
    {
        const std::scoped_lock lock (mutex);
        return recorded;
    }

    Steinberg::tresult PLUGIN_API beginEdit (Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API endEdit (Vst::ParamID) override { return Steinberg::kResultOk; }

    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override
    {
        const std::scoped_lock lock (mutex);
        recorded.push_back ({flags, restoringThread == std::this_thread::get_id()});
        return Steinberg::kResultOk;
    }

private:
    void setRestoringThread (std::thread::id thread)
    {
        const std::scoped_lock lock (mutex);
        restoringThread = thread;
    }

    mutable std::mutex mutex;
    std::thread::id restoringThread;
    std::vector<Restart> recorded;
};

size_t countRestarts (const std::vector<RestartRecorder::Restart>& restarts,
                      bool (*matches) (const RestartRecorder::Restart&))
{
    return (size_t) std::count_if (restarts.begin(), restarts.end(), matches);
}

bool asksToReadValues (const RestartRecorder::Restart& restart)
{
    return (restart.flags & Vst::kParamValuesChanged) != 0;
}

std::optional<Vst::ParamID> bypassParameterOf (Vst::IEditController& controller)
{
    for (Steinberg::int32 index = 0; index < controller.getParameterCount(); ++index)
    {
        Vst::ParameterInfo info{};
        if (controller.getParameterInfo (index, info) == Steinberg::kResultOk &&
            (info.flags & Vst::ParameterInfo::kIsBypass) != 0)
            return info.id;
    }
    return std::nullopt;
}

// Saved streams restored the way a host loads its presets, with a component handler recording: the plug-in never asks
// the host to restart while the host is inside a restore, a save right after each restore returns the very stream
// restored, and the host is asked to read the parameter values again only after the one restore that changed a value
// it sees (the bypass, which the stream's trailer keeps).
TEST (Vst3HostRestore, NoRestartInsideARestoreAndOneOnlyAfterAValueTheHostSeesChanged)
{
    RestartRecorder handler; // outlives the instance, which holds it until it is terminated
    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);
    auto& controller = instance->controller();
    const auto bypass = bypassParameterOf (controller);
    ASSERT_TRUE (bypass.has_value());

    auto init = presetIn (*instance);
    ASSERT_NE (init, nullptr);
    init->name = "Kept Init";
    const auto initStream = wholeStreamFor (*instance, *init);
    const auto arrangedStream = wholeStreamFor (*instance, *makeArrangedPreset());
    controller.setParamNormalized (*bypass, 1.0);
    const auto bypassedStream = instance->getState(); // the arranged preset, bypassed
    controller.setParamNormalized (*bypass, 0.0);
    ASSERT_FALSE (bypassedStream == arrangedStream);

    controller.setComponentHandler (&handler);
    for (const auto* stream : {&initStream, &arrangedStream, &initStream})
    {
        handler.restore (*instance, *stream);
        EXPECT_TRUE (instance->getState() == *stream);
    }
    EXPECT_EQ (controller.getParamNormalized (*bypass), 0.0);

    handler.restore (*instance, bypassedStream);
    EXPECT_TRUE (instance->getState() == bypassedStream);
    EXPECT_EQ (controller.getParamNormalized (*bypass), 1.0);
    // The restart comes from the plug-in's message thread.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (countRestarts (handler.restarts(), asksToReadValues) == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    const auto restarts = handler.restarts();
    EXPECT_EQ (
        countRestarts (restarts, [] (const RestartRecorder::Restart& restart) { return restart.insideTheRestore; }),
        0u);
    EXPECT_EQ (countRestarts (restarts, asksToReadValues), 1u);
}

//======================================================================================================================
// Damaged state

constexpr size_t kMagicSize = 15; // "JUCEPrivateData", after the private data and their 8-byte size
constexpr size_t kTrailerFrame = kMagicSize + 2 * sizeof (juce::uint64); // with the zero word before the data

struct DamagedStream
{
    std::string damage;
    juce::MemoryBlock bytes;
};

// A saved stream whose trailer is damaged every way the table names: its size with one bit flipped (sizes that fit
// but are wrong, and sizes far beyond the stream), zero, the whole stream's, one more than fits, all ones; and the
// stream cut at every byte of the trailer.
std::vector<DamagedStream> damagedTrailers (const juce::MemoryBlock& stream)
{
    const auto size = stream.getSize();
    const auto sizeField = size - kMagicSize - sizeof (juce::uint64);
    juce::uint64 written = 0;
    std::memcpy (&written, static_cast<const char*> (stream.getData()) + sizeField, sizeof (written));

    std::vector<DamagedStream> damaged;
    const auto withSize = [&] (const std::string& damage, juce::uint64 value)
    {
        auto bytes = stream;
        std::memcpy (static_cast<char*> (bytes.getData()) + sizeField, &value, sizeof (value));
        damaged.push_back ({damage, bytes});
    };
    for (const int bit : {0, 1, 2, 3, 4, 5, 8, 15, 16, 31, 32, 47, 63})
        withSize ("size bit " + std::to_string (bit) + " flipped", written ^ (juce::uint64{1} << bit));
    withSize ("size zero", 0);
    withSize ("size of the whole stream", size);
    withSize ("size one more than fits", size - kTrailerFrame + 1);
    withSize ("size all ones", ~juce::uint64{0});

    for (auto cut = size - kTrailerFrame - written; cut < size; ++cut)
        damaged.push_back ({"cut at byte " + std::to_string (cut), juce::MemoryBlock (stream.getData(), cut)});
    return damaged;
}

bool endsWithTheTrailerMagic (const juce::MemoryBlock& stream)
{
    return stream.getSize() >= kTrailerFrame &&
           std::memcmp (static_cast<const char*> (stream.getData()) + stream.getSize() - kMagicSize, "JUCEPrivateData",
                        kMagicSize) == 0;
}

// A stream whose trailer is damaged never makes the plug-in read outside it (the sanitizers watch): the trailer counts
// as absent, our own part of the stream still restores, and the instance goes on playing the Init pattern. Two saved
// streams of the Init preset under names of their own take turns, so that every restore shows: the first in a stream
// that reports its size (the plug-in reads it at once), the second in one that does not (it reads it in pieces).
TEST (Vst3ComponentState, ADamagedTrailerLeavesOurOwnStateToRestore)
{
    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);
    auto preset = presetIn (*instance);
    ASSERT_NE (preset, nullptr);
    const std::array<juce::String, 2> names{"Kept A", "Kept B"};
    std::array<std::vector<DamagedStream>, 2> damaged;
    for (size_t turn = 0; turn < 2; ++turn)
    {
        preset->name = names[turn];
        const auto saved = wholeStreamFor (*instance, *preset);
        ASSERT_TRUE (endsWithTheTrailerMagic (saved));
        damaged[turn] = damagedTrailers (saved);
    }
    ASSERT_EQ (damaged[0].size(), damaged[1].size());

    Vst3Session session (*instance, kSampleRate, 256, Buses::outputOnly, Rendering::offline);
    for (size_t index = 0; index < damaged[0].size(); ++index)
        for (size_t turn = 0; turn < 2; ++turn)
        {
            const auto& [damage, bytes] = damaged[turn][index];
            SCOPED_TRACE (damage + (turn == 0 ? ", sized stream" : ", unsized stream"));
            EXPECT_EQ (instance->setState (bytes, turn == 0), Steinberg::kResultTrue);
            EXPECT_EQ (presetNameIn (*instance), names[turn]);
            session.renderBlock();
        }

    expectTheInitPatternPlays (session);
}

// Flipped bits, cuts and pieces of other streams spliced in, anywhere in whole component streams (the plug-in's own
// part and the framework's trailer after it): none crashes the instance, and afterwards it restores a saved stream and
// plays. Reading the saved preset takes milliseconds under the sanitizers, so most rounds take streams whose own part
// is short: the trailer on its own, or after a small value tree; one stream in 64 is a whole saved preset.
TEST (Vst3ComponentState, TenThousandDamagedWholeStreamsNeverStopTheInstance)
{
    auto instance = loadInstance();
    ASSERT_NE (instance, nullptr);
    auto kept = presetIn (*instance);
    ASSERT_NE (kept, nullptr);
    kept->name = "Kept";
    const auto saved = wholeStreamFor (*instance, *kept);
    const auto arranged = wholeStreamFor (*instance, *makeArrangedPreset());
    ASSERT_TRUE (endsWithTheTrailerMagic (saved));

    const auto trailerSize = saved.getSize() - withoutPrivateTrailer (saved).getSize();
    const juce::MemoryBlock trailer (static_cast<const char*> (saved.getData()) + saved.getSize() - trailerSize,
                                     trailerSize);
    juce::ValueTree smallTree ("Notes");
    smallTree.setProperty ("text", "a short state of another kind", nullptr);
    auto smallStream = FuzzInputs::streamOf (smallTree);
    smallStream.append (trailer.getData(), trailer.getSize());
    const std::array<const juce::MemoryBlock*, 4> streams{&trailer, &smallStream, &saved, &arranged};

    juce::Random random (20240611);
    const auto pick = [&random, &streams]() -> const juce::MemoryBlock&
    { return *streams[(size_t) (random.nextInt (64) == 0 ? 2 : 0) + (size_t) random.nextInt (2)]; };
    const auto damaged = [&random, &pick]
    {
        const auto& source = pick();
        const auto& other = pick();
        auto bytes = source;
        auto* data = static_cast<juce::uint8*> (bytes.getData());
        const auto size = (int) bytes.getSize();
        const auto tail = juce::jmin (size, 64); // the trailer and a little before it

        switch (random.nextInt (4))
        {
        case 0: // flipped bits, half of them in the tail
            for (int flips = 1 + random.nextInt (8); --flips >= 0;)
            {
                const auto at = random.nextBool() ? size - 1 - random.nextInt (tail) : random.nextInt (size);
                data[at] ^= (juce::uint8) (1 << random.nextInt (8));
            }
            break;
        case 1: // cut short
            bytes.setSize ((size_t) (random.nextBool() ? size - 1 - random.nextInt (tail) : random.nextInt (size)));
            break;
        case 2: // a piece of another stream written over this one's
        {
            const auto length = 1 + random.nextInt (juce::jmin (size, (int) other.getSize()));
            const auto from = random.nextInt ((int) other.getSize() - length + 1);
            const auto to = random.nextBool() ? size - length : random.nextInt (size - length + 1);
            bytes.copyFrom (static_cast<const char*> (other.getData()) + from, to, (size_t) length);
            break;
        }
        default: // another stream's tail in place of this one's
        {
            const auto from = random.nextInt ((int) other.getSize());
            bytes.setSize ((size_t) random.nextInt (size));
            bytes.append (static_cast<const char*> (other.getData()) + from, other.getSize() - (size_t) from);
            break;
        }
        }
        return bytes;
    };

    for (int round = 0; round < 10000; ++round)
        instance->setState (damaged(), round % 2 == 0);
    // What ten thousand restores left for the plug-in's message thread can take a busy machine far longer than one
    // compile.
    waitForPluginMessageThread (30, 120);

    instance->setState (saved);
    EXPECT_EQ (presetNameIn (*instance), "Kept");
    Vst3Session session (*instance, kSampleRate, 256, Buses::outputOnly, Rendering::offline);
    expectTheInitPatternPlays (session);
}
} // namespace
