#include "editor/PluginEditor.h"
#include "model/DeviceState.h"
#include "persistence/PresetSerializer.h"
#include "persistence/VelmoPaths.h"
#include "processor/PluginProcessor.h"
#include "support/TemporaryHome.h"

#include "VelmoBenchMain.h"

#include <map>
#include <memory>

// What the window's message thread spends on a preset step (the header's arrow, which loads the neighbour and rescans
// the Presets folder) and on a Load, among 3 presets and among 4,999 (just under what a listing reads), each preset
// as the window saves one; on opening the header's menu; and on choosing a Presets folder of that many presets the
// window has not seen yet. A step and a Load should cost about the same in both folders: a rescan reads no file.
namespace
{
// Presets folders that live as long as the benchmark: writing 4,999 presets takes a while.
struct PresetFolders
{
    velmo::test::TemporaryHome home;
    std::map<int, juce::File> byCount;
    juce::int64 presetBytes = 0;

    static PresetFolders& instance()
    {
        static PresetFolders folders;
        return folders;
    }

    juce::File withPresets (int count)
    {
        if (auto found = byCount.find (count); found != byCount.end())
            return found->second;
        const auto folder = home.folder().getChildFile ("Presets " + juce::String (count));
        folder.createDirectory();
        // A preset as the window saves its opening state, under names a musician's presets might have.
        VelmoAudioProcessor processor (VelmoAudioProcessor::RunMode::plugin);
        auto state = std::make_unique<DeviceState>();
        processor.captureDeviceState (*state);
        for (int i = 0; i < count; ++i)
        {
            state->name = "Preset " + juce::String (i).paddedLeft ('0', 4);
            state->uuid = juce::Uuid().toString();
            const auto file = folder.getChildFile (state->name + ".vlmp");
            PresetSerializer::savePresetToFile (*state, file);
            presetBytes = file.getSize();
        }
        return byCount[count] = folder;
    }
};

struct WindowOnFolder
{
    VelmoAudioProcessor processor{VelmoAudioProcessor::RunMode::plugin};
    std::unique_ptr<VelmoAudioProcessorEditor> editor;
    juce::File first;

    explicit WindowOnFolder (const juce::File& folder)
    {
        processor.prepareToPlay (44100.0, 512);
        VelmoPaths::setPresetsDirectory (folder);
        editor = std::make_unique<VelmoAudioProcessorEditor> (processor);
        editor->framePacer.stop();
        first = folder.getChildFile ("Preset 0000.vlmp");
        editor->loadPresetFile (first);
    }

    ~WindowOnFolder()
    {
        editor.reset();
        processor.releaseResources();
    }
};

void presetStep (benchmark::State& state)
{
    auto& folders = PresetFolders::instance();
    WindowOnFolder window (folders.withPresets ((int) state.range (0)));
    auto& header = window.editor->presetHeader;
    bool forward = true;
    for (auto _ : state)
    {
        // There and back: the arrow pressed loads the next preset, then the previous one.
        (forward ? header.nextButton : header.previousButton).onClick();
        forward = !forward;
    }
    if (header.presetBrowser.getFiles().size() != (size_t) state.range (0))
        state.SkipWithError ("the folder was not listed whole");
    state.counters["presets"] = (double) header.presetBrowser.getFiles().size();
    state.counters["presetBytes"] = (double) folders.presetBytes;
}
BENCHMARK (presetStep)->Arg (3)->Arg (4999)->Unit (benchmark::kMillisecond);

void presetLoad (benchmark::State& state)
{
    WindowOnFolder window (PresetFolders::instance().withPresets ((int) state.range (0)));
    for (auto _ : state)
        window.editor->loadPresetFile (window.first);
    state.counters["presets"] = (double) window.editor->presetHeader.presetBrowser.getFiles().size();
}
BENCHMARK (presetLoad)->Arg (3)->Arg (4999)->Unit (benchmark::kMillisecond);

// The header's menu up to where it shows: the rescan, the menu of every preset and their search texts (the files are
// looked at again for changes on the hashtags' own thread).
void presetMenu (benchmark::State& state)
{
    WindowOnFolder window (PresetFolders::instance().withPresets ((int) state.range (0)));
    auto& browser = window.editor->presetHeader.presetBrowser;
    for (auto _ : state)
    {
        browser.refreshList();
        benchmark::DoNotOptimize (browser.buildBrowserMenu());
    }
}
BENCHMARK (presetMenu)->Arg (3)->Arg (4999)->Unit (benchmark::kMillisecond);

// The choice as the settings pane makes it, for a header that knows none of the folder's presets yet.
void chooseFolder (benchmark::State& state)
{
    const auto folder = PresetFolders::instance().withPresets ((int) state.range (0));
    const auto before = PresetFolders::instance().withPresets (0);
    VelmoPaths::setPresetsDirectory (before);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto header = std::make_unique<PresetHeader> (false);
        header->refreshPresetList();
        state.ResumeTiming();
        VelmoPaths::setPresetsDirectory (folder);
        header->refreshPresetList();
        state.PauseTiming();
        if (header->presetBrowser.getFiles().size() != (size_t) state.range (0))
            state.SkipWithError ("the folder was not listed whole");
        header.reset();
        VelmoPaths::setPresetsDirectory (before);
        state.ResumeTiming();
    }
}
BENCHMARK (chooseFolder)->Arg (3)->Arg (4999)->Unit (benchmark::kMillisecond);
} // namespace

VELMO_BENCHMARK_MAIN()
