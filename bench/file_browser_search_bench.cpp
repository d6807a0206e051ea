#include "header/QuickSearchMatching.h"
#include "header/VelmoFileBrowser.h"

#include "VelmoBenchMain.h"

// The preset browser's message-thread costs that grow with the Presets folder: ranking every entry on each
// keystroke of the search list, and the rescan that runs each time the menu opens (reading the comments of every
// file, or only of the files that changed since the last rescan).
namespace
{
std::vector<QuickSearchMatching::Candidate> candidates (int count)
{
    const char* folders[] = {"Live/Drums", "Ambient", "Keys/Vintage", "Bass", "Sketches/2024"};
    const char* tags[] = {"#funk #live", "#ambient #slow", "", "#pad", "#chords #idea"};
    std::vector<QuickSearchMatching::Candidate> list;
    for (int i = 0; i < count; ++i)
    {
        auto name = "Preset " + juce::String (i);
        juce::String text;
        text << name << " " << folders[i % 5] << "/" << name << ".vlmp " << tags[i % 5];
        list.push_back ({text, QuickSearchMatching::extractHashtags (text), true});
    }
    return list;
}

void rankPerKeystroke (benchmark::State& state)
{
    const auto list = candidates ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (QuickSearchMatching::rankCandidates ("li gro", list));
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (rankPerKeystroke)->Arg (300)->Arg (3000)->Unit (benchmark::kMicrosecond);

// A folder of presets of about 100 KB each, the comment written last as the preset writer does.
struct PresetFolder
{
    juce::TemporaryFile folder;

    explicit PresetFolder (int count)
    {
        folder.getFile().createDirectory();
        const auto padding = juce::String::repeatedString ("<Entry velocity=\"100\" gate=\"1.0\"/>\n", 3000);
        for (int i = 0; i < count; ++i)
        {
            auto file = folder.getFile()
                            .getChildFile ("Sub" + juce::String (i % 7))
                            .getChildFile ("Preset " + juce::String (i) + ".vlmp");
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("<Preset>" + padding + "<Patch userComment=\"take " + juce::String (i) +
                                  " #live #funk\"/></Preset>");
        }
    }
    ~PresetFolder() { folder.getFile().deleteRecursively(); }
};

void rescan (benchmark::State& state, bool unchangedSinceLastRescan)
{
    PresetFolder presets ((int) state.range (0));
    VelmoFileBrowser browser;
    browser.rootDirectory = presets.folder.getFile();
    browser.refreshList();
    if (browser.getFiles().size() != (size_t) state.range (0))
        state.SkipWithError ("the folder was not written");
    for (auto _ : state)
    {
        if (unchangedSinceLastRescan)
        {
            browser.refreshList();
            continue;
        }
        VelmoFileBrowser fresh; // knows no file yet: reads them all
        fresh.rootDirectory = presets.folder.getFile();
        fresh.refreshList();
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK_CAPTURE (rescan, reading_every_file, false)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rescan, files_unchanged, true)->Arg (200)->Unit (benchmark::kMillisecond);
} // namespace

VELMO_BENCHMARK_MAIN()
