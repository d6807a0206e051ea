#include "support/gui/EditorRig.h"
#include "support/gui/SyntheticInput.h"

#include "model/PositiveModulo.h"

#include <gtest/gtest.h>

#include <set>

using namespace velmo::test;

namespace
{
// A plug-in window over the Init block, with host notes played through the offline host and the window's compiles
// counted.
struct IntervalsWindow
{
    BlockEngine& block() { return rig.host.block (0); }
    IntervalInputComponent& page() { return rig.editor->intervalInput; }

    void open()
    {
        rig.open();
        auto forward = rig.processor().onPatternCompiled;
        rig.processor().onPatternCompiled = [this, forward] (int index, const CompiledPattern& compiled)
        {
            ++compiles;
            if (forward)
                forward (index, compiled);
        };
    }

    // The pitch classes of the notes the pattern plays over the next blocks.
    std::set<int> playedPitchClasses (int blocks)
    {
        const size_t from = rig.host.events().size();
        rig.host.renderBlocks (blocks);
        std::set<int> classes;
        const auto& events = rig.host.events();
        for (size_t i = from; i < events.size(); ++i)
            if (events[i].kind == HostEvent::Kind::noteOn)
                classes.insert (pitchClassOf (events[i].data1));
        return classes;
    }

    void play (int note) { rig.host.sendAndRoute (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100)); }

    EditorRig rig;
    int compiles = 0;
};

std::vector<int> semitonesOf (const IntervalPattern& pattern)
{
    std::vector<int> out;
    for (const auto& row : pattern.rows)
        out.push_back (row.semitones);
    return out;
}
} // namespace

TEST (IntervalsInTheWindow, OpeningTheWindowLeavesAStoredPatternAndItsSoundAlone)
{
    auto storeOddPattern = [] (IntervalsWindow& w)
    {
        auto& stored = w.block().state.intervalPattern;
        stored.rows.assign (2, IntervalPatternRow{});
        stored.rows[0].semitones = 40; // the page shows it as 36
        stored.rows[0].stackBankA = 9; // and this as no stack
        stored.rows[1].semitones = -13;
        return stored;
    };

    IntervalsWindow closed;
    storeOddPattern (closed);
    closed.play (60);
    const auto unheard = closed.playedPitchClasses (400);

    IntervalsWindow window;
    const auto before = storeOddPattern (window);
    window.open();
    pumpMessages (60);
    EXPECT_EQ (window.block().state.intervalPattern, before);
    EXPECT_EQ (window.page().getIntervalCount(), 2);

    juce::MemoryBlock saved;
    window.rig.processor().getStateInformation (saved);
    EXPECT_EQ (window.block().state.intervalPattern, before) << "saving commits the pages";

    window.play (60);
    EXPECT_EQ (window.playedPitchClasses (400), unheard);
    EXPECT_TRUE (unheard.count (4)) << "40 semitones sound as a third above, 36 would not";
    EXPECT_EQ (window.block().state.intervalPattern, before);
}

TEST (IntervalsInTheWindow, ARowAddedByHandPlaysAtTheNextPassAndIsSaved)
{
    IntervalsWindow window;
    window.open();
    pumpMessages (20);
    EXPECT_EQ (semitonesOf (window.block().state.intervalPattern), std::vector<int> ({1}));
    EXPECT_EQ (window.page().getRowLabels().size(), 2u) << "the Init row, m2 up";

    window.play (60);
    EXPECT_TRUE (window.playedPitchClasses (120).count (2)) << "m2 up climbs by semitones";

    window.page().getAddButton().triggerClick();
    pumpMessages (10);
    window.page().getIntervalBox (2).setSelectedId (7, juce::sendNotificationSync);
    EXPECT_EQ (semitonesOf (window.block().state.intervalPattern), std::vector<int> ({1, 7}));
    EXPECT_GE (window.compiles, 2) << "each edit recompiles the block";

    // m2 then P5: C, C#, G#, A, E, F.
    window.playedPitchClasses (60);
    EXPECT_EQ (window.playedPitchClasses (400), (std::set<int>{0, 1, 8, 9, 4, 5}));

    juce::MemoryBlock saved;
    window.rig.processor().getStateInformation (saved);
    ProcessorHost restored (44100.0, 512, VelmoAudioProcessor::RunMode::plugin);
    restored.processor->setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_FALSE (restored.processor->blocks.empty());
    EXPECT_EQ (semitonesOf (restored.processor->blocks[0]->state.intervalPattern), std::vector<int> ({1, 7}));
}
