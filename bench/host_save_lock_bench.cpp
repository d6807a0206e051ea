#include "BenchPatterns.h"
#include "editor/PluginEditor.h"
#include "persistence/PresetSerializer.h"
#include "processor/PluginProcessor.h"
#include "support/AudioThreadStandIn.h"
#include "support/BusyPatternState.h"
#include "support/FakePlayHead.h"
#include "support/VisitedBanksPreset.h"

#include "VelmoBenchMain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// A host saving or restoring its project while the window is open, with one and sixteen big blocks (64 steps, every
// bank visited):
// - "on the message thread": getStateInformation where most hosts call it;
// - "on a host thread": getStateInformation on a thread of the host's own while the message thread runs its loop: the
//   capture is made between two of its messages;
// - "with the message thread stopped": the same while the message thread is stopped between two messages, as a host's
//   own lock stops it for the call: answered at once;
// - "restore on a host thread": setStateInformation on a host thread with the message thread stopped between two
//   messages: made there at once, with every block compiled; "while every block sounds": the same over blocks that all
//   play chords of ratchets, arpeggios and controller lanes when the restore comes, with two MIDI pools passing notes;
// - "restore on the message thread": setStateInformation where VST3 hosts call it, on the message thread with the
//   window open, then the window's next messages, which show it; of the sixteen big blocks, and of a preset whose
//   blocks hold the step builder's worst case ("worst_case_blocks");
// - "keeping the last whole state": what the message thread spends, after the model's changes, keeping the state a
//   message thread busy beyond the host's bound leaves the host; "edit and keep": the same after an edit of one step.
// "audio_wait_max_us" is the longest a thread playing the audio thread's part (it takes the processor lock over and
// over) found the lock held during the call: a capture never takes it, so what remains is the message thread's update
// taking its work (microseconds), and the machine's own noise, which the last row measures alone; a restore holds it
// to swap the blocks in and to install each compiled pattern, as the XY Loader's undo does. "ms" is the time of one
// call (or one keeping) on its own thread.

namespace
{
using Clock = std::chrono::steady_clock;

struct WindowOverABigPreset
{
    explicit WindowOverABigPreset (int blockCount)
    {
        processor.prepareToPlay (44100.0, 64);
        processor.applyPresetData (*velmo::test::presetWithEveryBankVisited (blockCount));
        editor = std::make_unique<VelmoAudioProcessorEditor> (processor);
        editor->framePacer.stop();
        // The window's first messages (its own first push of the pages among them) are done before anything is timed.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    VelmoAudioProcessor processor{VelmoAudioProcessor::RunMode::plugin};
    std::unique_ptr<VelmoAudioProcessorEditor> editor;
};

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// Runs `save` once per iteration (it returns how long it took, in milliseconds) while the audio thread's part plays,
// and reports the times and the longest waits. `before` runs ahead of each, untimed and unwatched.
void measure (benchmark::State& state, WindowOverABigPreset& rig, const std::function<double()>& save,
              const std::function<void()>& before = {})
{
    velmo::test::AudioThreadStandIn audio (rig.processor.processorLock);
    std::vector<double> ms, waits;
    for (auto _ : state)
    {
        if (before)
            before();
        audio.reset();
        ms.push_back (save());
        waits.push_back (audio.longestWaitMicroseconds());
    }
    std::sort (ms.begin(), ms.end());
    std::sort (waits.begin(), waits.end());
    state.counters["ms_p50"] = ms[ms.size() / 2];
    state.counters["audio_wait_p50_us"] = waits[waits.size() / 2];
    state.counters["audio_wait_max_us"] = waits.back();
    state.counters["audio_realtime"] = audio.runsRealtime() ? 1.0 : 0.0;
}

void hostSaveOnTheMessageThread (benchmark::State& state)
{
    WindowOverABigPreset rig ((int) state.range (0));
    juce::MemoryBlock data;
    measure (state, rig,
             [&]
             {
                 const auto start = Clock::now();
                 rig.processor.getStateInformation (data);
                 return millisecondsSince (start);
             });
}
BENCHMARK (hostSaveOnTheMessageThread)->ArgName ("blocks")->Arg (1)->Arg (16)->Iterations (30);

enum class MessageThread
{
    runs,
    stoppedBetweenMessages,
};

// The milliseconds `call` takes on a host's thread, while the message thread runs its loop or is stopped between two
// messages; then the message thread runs, as a host lets it go on, and the window shows what the call did.
double millisecondsOnAHostThread (MessageThread messageThread, const std::function<void()>& call)
{
    std::atomic<bool> done{false};
    double took = 0.0;
    std::thread host (
        [&]
        {
            const auto start = Clock::now();
            call();
            took = millisecondsSince (start);
            done.store (true);
        });
    while (messageThread == MessageThread::runs && !done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    host.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    return took;
}

void hostSaveOnAHostThread (benchmark::State& state)
{
    WindowOverABigPreset rig ((int) state.range (0));
    juce::MemoryBlock data;
    measure (
        state, rig,
        [&]
        { return millisecondsOnAHostThread (MessageThread::runs, [&] { rig.processor.getStateInformation (data); }); });
}
BENCHMARK (hostSaveOnAHostThread)->ArgName ("blocks")->Arg (1)->Arg (16)->Iterations (30);

void hostSaveWithTheMessageThreadStopped (benchmark::State& state)
{
    WindowOverABigPreset rig ((int) state.range (0));
    juce::MemoryBlock data;
    measure (state, rig,
             [&]
             {
                 return millisecondsOnAHostThread (MessageThread::stoppedBetweenMessages,
                                                   [&] { rig.processor.getStateInformation (data); });
             });
}
BENCHMARK (hostSaveWithTheMessageThreadStopped)->ArgName ("blocks")->Arg (1)->Arg (16)->Iterations (30);

void hostRestoreOnAHostThread (benchmark::State& state)
{
    WindowOverABigPreset rig ((int) state.range (0));
    juce::MemoryBlock data;
    rig.processor.getStateInformation (data);
    measure (state, rig,
             [&]
             {
                 return millisecondsOnAHostThread (
                     MessageThread::stoppedBetweenMessages,
                     [&] { rig.processor.setStateInformation (data.getData(), (int) data.getSize()); });
             });
}
BENCHMARK (hostRestoreOnAHostThread)->ArgName ("blocks")->Arg (1)->Arg (16)->Iterations (10);

// The state of a preset whose blocks all hold the step builder's worst case, side by side.
juce::MemoryBlock stateOfWorstCaseBlocks (int blockCount)
{
    DeviceState preset;
    preset.name = "Worst Case";
    for (int block = 0; block < blockCount; ++block)
    {
        auto pattern = velmo::bench::worstCase();
        pattern.blockId = (std::uint64_t) (block + 1);
        pattern.name = pattern.blockName = "Worst " + juce::String (block + 1);
        pattern.laneIndex = block;
        pattern.noteMin = 21 + block * 8;
        pattern.noteMax = pattern.noteMin + 7;
        preset.blocks.push_back (std::move (pattern));
    }
    juce::MemoryBlock data;
    PresetSerializer::saveCompressedState (preset, data);
    return data;
}

// A host's restore on the message thread, between two of its messages, and the messages that then show it.
double millisecondsOfARestoreOnTheMessageThread (VelmoAudioProcessor& processor, const juce::MemoryBlock& data)
{
    const auto start = Clock::now();
    processor.setStateInformation (data.getData(), (int) data.getSize());
    const double took = millisecondsSince (start);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return took;
}

void hostRestoreOnTheMessageThread (benchmark::State& state)
{
    WindowOverABigPreset rig ((int) state.range (0));
    juce::MemoryBlock data;
    rig.processor.getStateInformation (data);
    measure (state, rig, [&] { return millisecondsOfARestoreOnTheMessageThread (rig.processor, data); });
}
BENCHMARK (hostRestoreOnTheMessageThread)->ArgName ("blocks")->Arg (16)->Iterations (10);

void hostRestoreOfWorstCasesOnTheMessageThread (benchmark::State& state)
{
    WindowOverABigPreset rig (1);
    const auto data = stateOfWorstCaseBlocks ((int) state.range (0));
    measure (state, rig, [&] { return millisecondsOfARestoreOnTheMessageThread (rig.processor, data); });
}
BENCHMARK (hostRestoreOfWorstCasesOnTheMessageThread)->ArgName ("worst_case_blocks")->Arg (1)->Arg (4)->Iterations (10);

// Blocks that each play the busy pattern from their own key on channel 1, and two MIDI pools that pass on the notes
// of channels 2 and 3 to channels 15 and 16.
std::unique_ptr<DeviceState> presetOfSoundingBlocks (int blockCount)
{
    auto preset = std::make_unique<DeviceState>();
    preset->name = "Every Block Sounds";
    for (int block = 0; block < blockCount; ++block)
    {
        auto pattern = velmo::test::busyPatternState();
        pattern.blockId = (std::uint64_t) (block + 1);
        pattern.name = "Busy " + juce::String (block + 1);
        pattern.laneIndex = block;
        pattern.noteMin = block * 8;
        pattern.noteMax = block * 8 + 7;
        pattern.stepFx.midiInChannel = 1;
        pattern.stepFx.midiOutChannel = 1 + block % 14;
        preset->blocks.push_back (std::move (pattern));
    }
    for (int pool = 0; pool < 2; ++pool)
    {
        auto& state = preset->midiPools[(size_t) pool];
        state.sourceExternalChannelMask = (std::uint16_t) (1u << (pool + 1));
        state.midiOutChannel = 15 + pool;
    }
    return preset;
}

// The host plays: a key for every block and a chord into each pool, routed by the message thread, then a few audio
// blocks, so that every block sounds and both pools hold what they passed on.
void playEveryBlockAndPool (WindowOverABigPreset& rig, velmo::test::FakePlayHead& playHead)
{
    juce::AudioBuffer<float> audio (2, 64);
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 16);
    const auto render = [&]
    {
        rig.processor.processBlock (audio, midi);
        midi.clear();
        playHead.advance (64, 44100.0);
    };
    for (int block = 0; block < (int) rig.processor.blocks.size(); ++block)
        midi.addEvent (juce::MidiMessage::noteOn (1, block * 8 + 3, (juce::uint8) 100), 0);
    for (int pool = 0; pool < 2; ++pool)
        for (const int note : {60, 64, 67})
            midi.addEvent (juce::MidiMessage::noteOn (2 + pool, note, (juce::uint8) 100), 0);
    render();
    while (rig.processor.isAsyncWorkPending())
        rig.processor.handleAsyncUpdate();
    for (int block = 0; block < 40; ++block)
        render();
    // What the message thread does while the blocks play (the random holds' pass after fired steps) is done here too,
    // so that what follows is the restore's own.
    while (rig.processor.isAsyncWorkPending())
        rig.processor.handleAsyncUpdate();
}

void hostRestoreWhileEveryBlockSounds (benchmark::State& state)
{
    WindowOverABigPreset rig ((int) state.range (0));
    velmo::test::FakePlayHead playHead;
    rig.processor.setPlayHead (&playHead);
    rig.processor.applyPresetData (*presetOfSoundingBlocks ((int) state.range (0)));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    juce::MemoryBlock data;
    rig.processor.getStateInformation (data);
    int playingAtRestore = 0;
    int poolsHoldingAtRestore = 0;
    measure (
        state, rig,
        [&]
        {
            return millisecondsOnAHostThread (
                MessageThread::stoppedBetweenMessages,
                [&] { rig.processor.setStateInformation (data.getData(), (int) data.getSize()); });
        },
        [&]
        {
            playEveryBlockAndPool (rig, playHead);
            for (const auto& block : rig.processor.blocks)
                playingAtRestore += block->engine->isPlaying() ? 1 : 0;
            for (const auto& pool : rig.processor.midiPoolRuntimes)
                poolsHoldingAtRestore += pool.holdsAnything() ? 1 : 0;
        });
    state.counters["blocks_playing"] = (double) playingAtRestore / (double) state.iterations();
    state.counters["pools_holding"] = (double) poolsHoldingAtRestore / (double) state.iterations();
    rig.processor.setPlayHead (nullptr);
}
BENCHMARK (hostRestoreWhileEveryBlockSounds)->ArgName ("blocks")->Arg (1)->Arg (16)->Iterations (10);

// What the message thread spends keeping the last whole state after a window's edit: one copy of the model.
void keepingTheLastWholeState (benchmark::State& state)
{
    WindowOverABigPreset rig ((int) state.range (0));
    measure (state, rig,
             [&]
             {
                 DeviceState copy;
                 const auto start = Clock::now();
                 rig.processor.captureDeviceState (copy);
                 return millisecondsSince (start);
             });
}
BENCHMARK (keepingTheLastWholeState)->ArgName ("blocks")->Arg (1)->Arg (16)->Iterations (30);

// What an edit then costs the message thread: the edited block's step list becomes its own again (the kept state still
// holds the old one), and the state is kept anew, sharing every other list with the model.
void editAndKeepTheLastWholeState (benchmark::State& state)
{
    WindowOverABigPreset rig ((int) state.range (0));
    int velocity = 1;
    measure (state, rig,
             [&]
             {
                 const auto kept = std::make_shared<DeviceState>();
                 rig.processor.captureDeviceState (*kept);
                 const auto start = Clock::now();
                 rig.processor.blocks.front()->state.stepFx.banks[0].patternEntries.write()[0].velocity =
                     1 + velocity++ % 127;
                 DeviceState again;
                 rig.processor.captureDeviceState (again);
                 return millisecondsSince (start);
             });
}
BENCHMARK (editAndKeepTheLastWholeState)->ArgName ("blocks")->Arg (1)->Arg (16)->Iterations (30);

// The floor of the figures above: the same save written from a copy of the state, which touches nothing of the
// processor; what the audio thread's part finds here is the machine's own noise.
void saveOfACopyAlone (benchmark::State& state)
{
    WindowOverABigPreset rig ((int) state.range (0));
    DeviceState copy;
    rig.processor.captureDeviceState (copy);
    juce::MemoryBlock data;
    measure (state, rig,
             [&]
             {
                 const auto start = Clock::now();
                 PresetSerializer::saveCompressedState (copy, data);
                 return millisecondsSince (start);
             });
}
BENCHMARK (saveOfACopyAlone)->ArgName ("blocks")->Arg (1)->Arg (16)->Iterations (30);
} // namespace

VELMO_BENCHMARK_MAIN()
