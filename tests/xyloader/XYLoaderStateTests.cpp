/*
 * Checks what an XYLoader holds and reports, without a window. Each test builds a loader with
 * makeLoader, brings it into a state through rebuildFromPreset, its setters or direct writes to
 * its fields, and then compares blocks, lanes, selection, views or painted pixels. A SlotRecorder
 * hung on the callbacks turns their calls into one ordered list of strings, so silence and order
 * can be tested as well as values. Block ids come from a counter the whole process shares, so
 * tests relate new ids to its current value or give the preset ids of their own. The flash tests
 * put their own clock into the loader.
 */
#include "model/IdCounters.h"
#include "persistence/PresetSerializer.h"
#include "support/ArrangedPreset.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"
#include "xyloader/XYLoader.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// The loader keeps 64 matrix rows by value: too large for a test's stack.
std::unique_ptr<XYLoader> makeLoader (int width = 903, int height = 140)
{
    auto loader = std::make_unique<XYLoader>();
    loader->setSize (width, height);
    return loader;
}

// Makes one block per pair, in list order. Ids, lanes and the focused block stay at the defaults
// of DeviceState and PatternState, so a test that depends on one of them sets it on the returned
// preset before the rebuild.
std::unique_ptr<DeviceState> presetWith (std::initializer_list<std::pair<int, int>> ranges)
{
    auto preset = std::make_unique<DeviceState>();
    for (const auto& [low, high] : ranges)
    {
        PatternState block;
        block.noteMin = low;
        block.noteMax = high;
        preset->blocks.push_back (block);
    }
    return preset;
}

std::vector<int> lanesOf (const XYLoader& loader)
{
    std::vector<int> lanes;
    for (const auto& block : loader.blocks)
        lanes.push_back (block.lane);
    return lanes;
}

// Writes down every slot the loader raises, in order.
struct SlotRecorder
{
    std::vector<juce::String> events;

    // Overwrites the loader's callbacks with lambdas that hold this recorder's address, so the
    // recorder has to stay alive and in place while the loader may still call them. With
    // includingSelection false the selection slot is left unset, which a test uses when it expects
    // a rebuild to stay silent.
    void attachAll (XYLoader& loader, bool includingSelection = true)
    {
        if (includingSelection)
            loader.onSelectedPatternChanged =
                [this] (const juce::String& name, const juce::String& range, const juce::File& file)
            { events.push_back ("selection " + name + " | " + range + " | " + file.getFullPathName()); };
        loader.onBlockAdded = [this] (int, std::uint64_t, int, int) { events.push_back ("added"); };
        loader.onBlockDeleted = [this] (int) { events.push_back ("deleted"); };
        loader.onBlockRangeChanged = [this] (int, int, int) { events.push_back ("range"); };
        loader.onStateChanged = [this] { events.push_back ("state"); };
        loader.onZoneBehavioursChanged = [this] { events.push_back ("zones"); };
        loader.onBlockActiveChanged = [this] (int, bool) { events.push_back ("active"); };
        loader.onBlockTypeChanged = [this] (int, PatternType) { events.push_back ("type"); };
        loader.onGlobalMatrixChanged = [this] { events.push_back ("matrix"); };
        loader.onMadrigalsChanged = [this] (const std::vector<MadrigalState>&) { events.push_back ("madrigals"); };
    }
};
} // namespace

TEST (XYLoaderState, StartsWithTheInitBlockAndDefaultCopies)
{
    const auto nextId = blockIdCounter().load();
    const auto loader = makeLoader();

    ASSERT_EQ (loader->blocks.size(), 1u);
    const auto& init = loader->blocks.front();
    EXPECT_EQ (init.lowNote, 21);
    EXPECT_EQ (init.highNote, 108);
    EXPECT_EQ (init.lane, 0);
    EXPECT_TRUE (init.selected);
    EXPECT_TRUE (init.active);
    EXPECT_EQ (init.type, 0);
    EXPECT_EQ (init.name, "Init");
    EXPECT_EQ (init.patternFile, juce::File());
    EXPECT_GE (init.id, nextId) << "a new id from the counter";
    EXPECT_EQ (loader->selectedBlockIndex, 0);

    EXPECT_EQ (loader->midiPoolStatesCache, makeDefaultMidiPoolStates());
    EXPECT_EQ (loader->midiPoolStatesCache[7].name, "Pool 8");
    // The first sync shows rows 1 to 8 on the Global Matrix's first page, which leaves them as they were.
    const auto defaults =
        std::make_unique<std::array<ModMatrixRow, 64>> (PresetSerializer::makeDefaultGlobalModMatrixRows());
    EXPECT_TRUE (loader->globalMatrixRows == *defaults);
    EXPECT_TRUE (loader->madrigals.empty());
    EXPECT_EQ (loader->selectedMadrigalIndex, -1);
    EXPECT_EQ (loader->toolMode, XYLoader::ToolMode::Select);
    EXPECT_FALSE (loader->ioViewShown || loader->poolViewShown || loader->modMatrixViewShown ||
                  loader->madrigalViewShown);
    EXPECT_TRUE (loader->warnBeforeDeletingMadrigal);
    EXPECT_TRUE (loader->getWantsKeyboardFocus());
}

TEST (XYLoaderState, RenamesAndFilesTheSelectedBlock)
{
    const auto loader = makeLoader();
    loader->rebuildFromPreset (*presetWith ({{21, 59}, {60, 84}, {72, 108}}));
    loader->selectBlock (1);

    // The name is trimmed before it is stored, so three spaces become an empty name. The name
    // shown then falls back to a text made from the position in the list counted from one: block 1
    // reads New Pattern 2.
    loader->setSelectedBlockPatternName ("   ", false);
    EXPECT_TRUE (loader->blocks[1].name.isEmpty()) << "spaces leave it unnamed";
    EXPECT_EQ (loader->getSelectedPatternName(), "New Pattern 2");
    loader->setSelectedBlockPatternName ("  Lead ", false);
    EXPECT_EQ (loader->blocks[1].name, "Lead");

    loader->setSelectedBlockPatternFile (juce::File ("/patterns/Melody.vlm"), false);
    EXPECT_EQ (loader->blocks[1].name, "Lead") << "an existing name stays";
    EXPECT_EQ (loader->blocks[1].patternFile, juce::File ("/patterns/Melody.vlm"));

    loader->selectBlock (2);
    loader->setSelectedBlockPatternFile (juce::File ("/patterns/Bass.vlm"), false);
    EXPECT_EQ (loader->blocks[2].name, "Bass") << "an unnamed block takes the file's stem";
    loader->clearSelectedBlockPatternFileWithoutNotify();
    EXPECT_EQ (loader->blocks[2].patternFile, juce::File());
    EXPECT_EQ (loader->blocks[2].patchFilePath(), "");
    EXPECT_EQ (loader->blocks[2].name, "Bass");
}

TEST (XYLoaderState, ReportsTheSelectionOnlyWhereThereIsOneToReport)
{
    struct Case
    {
        const char* what;
        int blockCount;
        int selected;
        bool receiver;
        std::vector<juce::String> reported;
    };
    const Case cases[] = {
        {"a valid selection", 2, 1, true, {"selection Two | C4 - B4 | /patterns/Two.vlm"}},
        {"no blocks", 0, -1, true, {"selection No Pattern Selected |  | "}},
        {"an invalid index with blocks", 2, 5, true, {}},
        {"a negative index with blocks", 2, -1, true, {}},
        {"no receiver", 2, 1, false, {}},
    };
    for (const auto& c : cases)
    {
        const auto loader = makeLoader();
        // The list and the index are written directly, past the methods that would keep them in
        // step, so that pairs such as two blocks with index 5 can exist at all.
        loader->blocks.resize ((size_t) c.blockCount);
        if (c.blockCount > 1)
        {
            loader->blocks[1].lowNote = 60;
            loader->blocks[1].highNote = 71;
            loader->blocks[1].setPatternFile (juce::File ("/patterns/Two.vlm"));
            // The name is emptied after the file is set, so the Two in the expected report has to
            // come from the file's stem rather than from a stored name. Notes 60 and 71 give the
            // range C4 - B4.
            loader->blocks[1].name = {};
        }
        loader->selectedBlockIndex = c.selected;
        SlotRecorder recorder;
        if (c.receiver)
            recorder.attachAll (*loader);
        loader->sendSelectedPatternInfo();
        EXPECT_EQ (recorder.events, c.reported) << c.what;
    }
}

TEST (XYLoaderState, AFileChangeReportsTheSelectionBeforeTheState)
{
    struct Case
    {
        const char* what;
        std::function<void (XYLoader&)> change;
        std::vector<juce::String> events;
    };
    // The flag decides just whether the selection is reported; the state is reported either way.
    // Where both happen the selection comes first, and since the lists are compared whole, a
    // swapped order or a second state event fails too.
    const Case cases[] = {
        {"file with notification",
         [] (XYLoader& l) { l.setSelectedBlockPatternFile (juce::File ("/patterns/Keys.vlm"), true); },
         {"selection Init | A0 - C8 | /patterns/Keys.vlm", "state"}},
        {"file without notification",
         [] (XYLoader& l) { l.setSelectedBlockPatternFile (juce::File ("/patterns/Keys.vlm"), false); },
         {"state"}},
        {"name with notification",
         [] (XYLoader& l) { l.setSelectedBlockPatternName ("Keys", true); },
         {"selection Keys | A0 - C8 | ", "state"}},
        {"file cleared", [] (XYLoader& l) { l.clearSelectedBlockPatternFileWithoutNotify(); }, {"state"}},
    };
    for (const auto& c : cases)
    {
        const auto loader = makeLoader();
        SlotRecorder recorder;
        recorder.attachAll (*loader);
        c.change (*loader);
        EXPECT_EQ (recorder.events, c.events) << c.what;
    }

    // Without a selection nothing changes and nothing is reported.
    const auto loader = makeLoader();
    // The Init block is still in the list, so it is the index of -1 and not an empty list that has
    // to stop the three calls. The unchanged name at the end shows that they left the block alone.
    loader->selectedBlockIndex = -1;
    SlotRecorder recorder;
    recorder.attachAll (*loader);
    loader->setSelectedBlockPatternFile (juce::File ("/patterns/Keys.vlm"), true);
    loader->setSelectedBlockPatternName ("Keys", true);
    loader->clearSelectedBlockPatternFileWithoutNotify();
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (loader->blocks[0].name, "Init");
}

TEST (XYLoaderState, RebuildsItsBlocksFromAPreset)
{
    const auto loader = makeLoader();
    auto preset = makeArrangedPreset();
    preset->blocks[0].blockName = {}; // the pattern's own name shows
    preset->blocks[0].name = "Low pattern";
    preset->blocks[1].active = false;
    preset->blocks[1].patternType = 1;
    preset->blocks[1].patchFile = "/patterns/Lead.vlm";
    preset->blocks[2].blockName = "High block"; // wins over "High"
    preset->madrigals.resize (2);
    preset->madrigals[1].name = "Second";
    loader->madrigalViewShown = true;

    SlotRecorder recorder;
    recorder.attachAll (*loader, false); // the window rebuilds without a selection receiver
    loader->rebuildFromPreset (*preset);
    EXPECT_TRUE (recorder.events.empty()) << "a rebuild reports nothing";

    ASSERT_EQ (loader->blocks.size(), 3u);
    const auto& low = loader->blocks[0];
    const auto& lead = loader->blocks[1];
    const auto& high = loader->blocks[2];
    EXPECT_EQ (low.name, "Low pattern");
    EXPECT_EQ (high.name, "High block");
    EXPECT_EQ (std::make_pair (low.lowNote, low.highNote), std::make_pair (21, 59));
    EXPECT_EQ (std::make_pair (lead.lowNote, lead.highNote), std::make_pair (60, 84));
    EXPECT_EQ (std::make_pair (high.lowNote, high.highNote), std::make_pair (72, 108));
    EXPECT_FALSE (lead.active);
    EXPECT_EQ (lead.type, 1);
    EXPECT_EQ (lead.patternFile, juce::File ("/patterns/Lead.vlm"));
    EXPECT_EQ ((std::vector<std::uint64_t>{low.id, lead.id, high.id}), (std::vector<std::uint64_t>{9001, 9101, 9201}));
    // Lead starts at 60, just after Low ends at 59, so both fit in lane 0. High starts at 72 while
    // Lead runs to 84; they share 72 to 84, so High moves to lane 1.
    EXPECT_EQ (lanesOf (*loader), (std::vector<int>{0, 0, 1})) << "first fit, not the stored 0, 1, 2";

    EXPECT_EQ (loader->selectedBlockIndex, 2) << "High is focused";
    EXPECT_FALSE (low.selected);
    EXPECT_TRUE (high.selected);
    EXPECT_EQ (loader->madrigals, preset->madrigals);
    EXPECT_EQ (loader->selectedMadrigalIndex, 0);
    EXPECT_FALSE (loader->madrigalViewShown);
    EXPECT_EQ (loader->toolMode, XYLoader::ToolMode::Select);
}

TEST (XYLoaderState, StoredIdsAreKeptAndRaiseTheCounter)
{
    const auto loader = makeLoader();
    auto preset = presetWith ({{21, 59}, {60, 108}});
    preset->blocks[0].blockId = 0;
    // Earlier tests in the same process may have moved the counter beyond 5000, so the stored id
    // is put at least 10 above its present value. A counter at 4000 gives 5000, one at 6000 gives
    // 6010.
    const auto high = std::max<std::uint64_t> (5000, blockIdCounter().load() + 10);
    preset->blocks[1].blockId = high;
    loader->rebuildFromPreset (*preset);

    EXPECT_NE (loader->blocks[0].id, kInvalidBlockId) << "id 0 takes a new id";
    EXPECT_NE (loader->blocks[0].id, high);
    EXPECT_EQ (loader->blocks[1].id, high);
    EXPECT_GT (takeNextId (blockIdCounter()), high) << "the next new id comes after the stored one";
}

TEST (XYLoaderState, TheFocusedIndexIsClampedToTheBlocks)
{
    // Each pair is the stored focus and the index expected among three blocks: 7 comes down to the
    // last index 2, -1 comes up to 0, and 1 stays.
    const std::vector<std::pair<int, int>> table{{7, 2}, {-1, 0}, {1, 1}};
    for (const auto& [focused, selected] : table)
    {
        const auto loader = makeLoader();
        auto preset = presetWith ({{21, 40}, {41, 80}, {81, 108}});
        preset->focusedBlock = focused;
        loader->rebuildFromPreset (*preset);
        EXPECT_EQ (loader->selectedBlockIndex, selected) << focused;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (loader->blocks[(size_t) i].selected, i == selected) << focused;
    }
}

TEST (XYLoaderState, APresetWithoutBlocksLeavesNothingSelectedAndTheDrawTool)
{
    const auto loader = makeLoader();
    loader->poolViewShown = true;
    auto preset = presetWith ({});
    preset->focusedBlock = -1;
    loader->rebuildFromPreset (*preset);
    EXPECT_TRUE (loader->blocks.empty());
    EXPECT_EQ (loader->selectedBlockIndex, -1);
    EXPECT_EQ (loader->selectedMadrigalIndex, -1);
    EXPECT_EQ (loader->toolMode, XYLoader::ToolMode::Draw);
    EXPECT_FALSE (loader->poolViewShown) << "the tool brings the grid back";
    EXPECT_EQ (loader->getSelectedPatternName(), "No Pattern Selected");
    EXPECT_EQ (loader->getSelectedRangeText(), "");
}

TEST (XYLoaderState, ChoosingAToolClosesEveryView)
{
    const auto loader = makeLoader();
    for (auto mode : {XYLoader::ToolMode::Draw, XYLoader::ToolMode::Select})
    {
        loader->ioViewShown = loader->poolViewShown = loader->modMatrixViewShown = loader->madrigalViewShown = true;
        loader->setToolMode (mode);
        EXPECT_EQ (loader->toolMode, mode);
        EXPECT_FALSE (loader->ioViewShown || loader->poolViewShown || loader->modMatrixViewShown ||
                      loader->madrigalViewShown);
    }
}

TEST (XYLoaderState, LanesThatDoNotFitKeepTheStoredOnes)
{
    const auto loader = makeLoader();
    // All five ranges contain note 60, and there are four lanes, so no arrangement can keep them
    // apart. The rebuild then falls back on the stored lanes, held within 0 to 3: 7 becomes 3 and
    // -2 becomes 0, even though blocks end up sharing lanes.
    auto preset = presetWith ({{60, 60}, {59, 61}, {48, 72}, {21, 108}, {60, 64}});
    const int stored[] = {1, 7, -2, 0, 3};
    for (std::size_t i = 0; i < 5; ++i)
        preset->blocks[i].laneIndex = stored[i];
    loader->rebuildFromPreset (*preset);
    EXPECT_EQ (lanesOf (*loader), (std::vector<int>{1, 3, 0, 0, 3})) << "as stored, clamped to 0..3";

    // canAssignLanes gets a copy, so whatever it does to its argument cannot reach the loader's
    // blocks. assignLanes then works on the real list, and comparing that with a copy taken just
    // before shows that it gives up without leaving a partial result.
    std::vector<XYLoader::PatternBlock> candidate = loader->blocks;
    EXPECT_FALSE (loader->canAssignLanes (candidate));
    const auto before = loader->blocks;
    loader->assignLanes();
    EXPECT_EQ (loader->blocks, before) << "a refused assignment changes nothing";
    EXPECT_EQ (loader->getLaneCount(), 4);

    // One block fewer fits again.
    preset->blocks.pop_back();
    loader->rebuildFromPreset (*preset);
    EXPECT_EQ (lanesOf (*loader), (std::vector<int>{0, 1, 2, 3}));
}

TEST (XYLoaderState, AMadrigalMemberIsLeftToItsMadrigal)
{
    const auto loader = makeLoader();
    auto preset = presetWith ({{21, 108}, {60, 72}});
    preset->blocks[0].blockId = 7001;
    // The member keeps its stored lane 2, and first fit passes over it: block 1 gets lane 0
    // although 60 to 72 lies wholly inside the member's 21 to 108.
    preset->blocks[0].laneIndex = 2;
    preset->blocks[1].blockId = 7002;
    preset->madrigals.resize (1);
    preset->madrigals[0].memberBlockIds = {7001};
    loader->rebuildFromPreset (*preset);

    EXPECT_EQ (lanesOf (*loader), (std::vector<int>{2, 0}));
    EXPECT_TRUE (loader->blockIsInMadrigal (0));
    EXPECT_FALSE (loader->blockIsInMadrigal (1));
    EXPECT_FALSE (loader->blockIsInMadrigal (2));
    EXPECT_EQ (loader->getMadrigalIndexForBlockId (7001), 0);
    EXPECT_EQ (loader->getBlockIndexForId (7002), 1);
    EXPECT_EQ (loader->getBlockIndexForId (1), -1);
    // Both blocks cover note 64, but the member is left out, so just block 1 is found. The lane
    // count below is 1 for the same reason, because the member's lane 2 does not count, and a note
    // with one block left has the default behaviour 1.
    EXPECT_EQ (loader->getBlockIndicesForNoteByLane (64), (std::vector<int>{1}));
    EXPECT_EQ (loader->getLaneCount(), 1);
    EXPECT_EQ (loader->getBehaviourIdForNote (64), 1);
}

// Presets damaged or written elsewhere load as stored and still draw, hit-test and report.
TEST (XYLoaderState, DamagedPresetsLoadWithoutHarm)
{
    struct Case
    {
        const char* what;
        std::function<void (DeviceState&)> damage;
    };
    const Case cases[] = {
        {"a range over every MIDI note", [] (DeviceState& p) { p.blocks[0].noteMin = 0, p.blocks[0].noteMax = 127; }},
        {"a reversed range", [] (DeviceState& p) { p.blocks[1].noteMin = 90, p.blocks[1].noteMax = 40; }},
        {"lanes 7 and -2", [] (DeviceState& p) { p.blocks[0].laneIndex = 7, p.blocks[1].laneIndex = -2; }},
        {"five blocks over one note",
         [] (DeviceState& p)
         {
             p.blocks.resize (5);
             for (auto& block : p.blocks)
                 block.noteMin = 55, block.noteMax = 65;
         }},
        {"a Windows path", [] (DeviceState& p) { p.blocks[0].patchFile = "C:\\Patterns\\Bass.vlm"; }},
        {"a relative path", [] (DeviceState& p) { p.blocks[0].patchFile = "Bass.vlm"; }},
    };
    for (const auto& c : cases)
    {
        auto preset = presetWith ({{21, 59}, {60, 108}});
        c.damage (*preset);
        const auto loader = makeLoader();
        SlotRecorder recorder;
        recorder.attachAll (*loader);
        loader->rebuildFromPreset (*preset);

        ASSERT_EQ (loader->blocks.size(), preset->blocks.size()) << c.what;
        for (std::size_t i = 0; i < preset->blocks.size(); ++i)
        {
            const auto& block = loader->blocks[i];
            EXPECT_EQ (block.lowNote, preset->blocks[i].noteMin) << c.what << " keeps its range";
            EXPECT_EQ (block.highNote, preset->blocks[i].noteMax) << c.what;
            // The path is compared as text because a juce::File may not give back what was stored:
            // a Windows path on another system, or a bare Bass.vlm, is not an absolute path there.
            EXPECT_EQ (block.patchFilePath(), preset->blocks[i].patchFile) << c.what << " keeps its path text";
            EXPECT_TRUE (block.lane >= 0 && block.lane <= 3) << c.what;
        }
        const auto image = renderComponent (*loader);
        EXPECT_GT (countDistinctColours (image), 4) << c.what;
        for (int note : {0, 21, 60, 108, 127})
            loader->getBlockIndicesForNoteByLane (note);
        // The recorder has listened since before the rebuild and through the painting and the
        // lookups, so one event in total means that the selection was reported once and nothing
        // else was raised along the way.
        EXPECT_EQ (recorder.events.size(), 1u) << c.what << ": the focused block is reported once";
    }
}

TEST (XYLoaderState, AFlashFadesOutInAFewFrames)
{
    const auto loader = makeLoader();
    juce::Time now (1'000'000);
    // The lambda holds a reference, so adding to now moves the loader's time at once and the test
    // does not have to wait. The fade is measured from this clock, not from the number of ticks.
    loader->clock = [&now] { return now; };

    // Three points on a straight line from 0.62 down to zero at 0.18 s: halfway, 0.62 * (1 - 0.09
    // / 0.18) = 0.31.
    EXPECT_NEAR (XYLoader::flashAlphaAfter (0.0), 0.62f, 1e-6f);
    EXPECT_NEAR (XYLoader::flashAlphaAfter (0.09), 0.31f, 1e-4f);
    EXPECT_NEAR (XYLoader::flashAlphaAfter (0.18), 0.0f, 1e-4f);

    loader->flashBlock (5);
    EXPECT_EQ (loader->getFlashBlockIndex(), -1) << "no such block";
    EXPECT_FALSE (loader->isFlashTimerRunning());

    loader->flashBlock (0);
    EXPECT_EQ (loader->getFlashBlockIndex(), 0);
    EXPECT_TRUE (loader->isFlashTimerRunning());

    now += juce::RelativeTime::milliseconds (90);
    loader->advanceFlash();
    EXPECT_EQ (loader->getFlashBlockIndex(), 0) << "still fading at 0.09 s";
    EXPECT_TRUE (loader->isFlashTimerRunning());

    now += juce::RelativeTime::milliseconds (90);
    loader->advanceFlash();
    EXPECT_EQ (loader->getFlashBlockIndex(), -1);
    EXPECT_FALSE (loader->isFlashTimerRunning());

    // Painting a flash whose time is up ends it too.
    loader->flashBlock (0);
    now += juce::RelativeTime::milliseconds (200);
    renderComponent (*loader);
    EXPECT_EQ (loader->getFlashBlockIndex(), -1);
    EXPECT_FALSE (loader->isFlashTimerRunning());
}

TEST (XYLoaderState, AMadrigalMembersFlashPaintsNothing)
{
    const auto loader = makeLoader();
    auto preset = presetWith ({{21, 59}, {60, 108}});
    preset->blocks[1].blockId = 7101;
    preset->madrigals.resize (1);
    preset->madrigals[0].memberBlockIds = {7101};
    loader->rebuildFromPreset (*preset);
    // With the time standing still a flash stays at its full strength, so the second rendering
    // below would show it if it were painted for a member.
    juce::Time now (1'000'000);
    loader->clock = [&now] { return now; };

    const auto before = renderComponent (*loader);
    loader->flashBlock (1);
    const auto during = renderComponent (*loader);
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            ASSERT_EQ (before.getPixelAt (x, y), during.getPixelAt (x, y)) << x << ", " << y;

    // This is the counterpart that gives the comparison its meaning: the same clock and the same
    // rendering do show a flash on block 0, which belongs to no madrigal. Without it the test
    // would also pass if flashes were not painted anywhere.
    loader->flashBlock (0);
    const auto visible = renderComponent (*loader);
    const auto bar = loader->blockToRect (loader->blocks[0]).toNearestInt();
    EXPECT_GT (visible.getPixelAt (bar.getCentreX(), bar.getY() + 4).getBrightness(),
               before.getPixelAt (bar.getCentreX(), bar.getY() + 4).getBrightness() + 0.2f)
        << "an ordinary block flashes";
}

TEST (XYLoaderState, GoesAwayCleanlyMidFlash)
{
    auto loader = makeLoader();
    const juce::Time now (1'000'000);
    loader->clock = [now] { return now; }; // the flash lasts however slowly the machine runs the ticks
    loader->flashBlock (0);
    EXPECT_TRUE (pumpTimerTicks (16, 3)) << "the flash's timer ticks a few times";
    EXPECT_TRUE (loader->isFlashTimerRunning());
    // The loader is destroyed with its timer still running. The messages pumped afterwards give a
    // tick that was already queued the chance to arrive, which would touch freed memory if the
    // timer had not been stopped with the loader.
    loader.reset();
    pumpMessages (40);
}
