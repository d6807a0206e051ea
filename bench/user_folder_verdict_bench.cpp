#include "persistence/FolderListing.h"

#include "VelmoBenchMain.h"

// Judging a folder the musician picks (or a setting read at start) as a home for presets or patterns: the whole disk
// is refused after reading the listing's limit of entries, a collection is read whole. Either runs on the message
// thread, so it must stay within a few frames.
namespace
{
void judgeTheWholeDisk (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (FolderListing::whyNotAUserFolder (juce::File ("/")));
    state.SetItemsProcessed (state.iterations() * FolderListing::kMostEntries);
}
BENCHMARK (judgeTheWholeDisk)->Unit (benchmark::kMillisecond);

// `folders` folders of `each` presets, every fourth with a folder inside.
struct Collection
{
    juce::TemporaryFile root;

    Collection (int folders, int each)
    {
        for (int f = 0; f < folders; ++f)
        {
            auto folder = root.getFile().getChildFile ("Bank " + juce::String (f));
            if (f % 4 == 0)
                folder = folder.getChildFile ("Inner");
            folder.createDirectory();
            for (int p = 0; p < each; ++p)
                folder.getChildFile ("Preset " + juce::String (p) + ".vlmp").create();
        }
    }
    ~Collection() { root.getFile().deleteRecursively(); }
};

void judgeACollection (benchmark::State& state)
{
    const Collection collection (60, 8);
    if (FolderListing::whyNotAUserFolder (collection.root.getFile()).isNotEmpty())
        state.SkipWithError ("the collection was refused");
    for (auto _ : state)
        benchmark::DoNotOptimize (FolderListing::whyNotAUserFolder (collection.root.getFile()));
}
BENCHMARK (judgeACollection)->Unit (benchmark::kMillisecond);
} // namespace

VELMO_BENCHMARK_MAIN()
