/*
 * Tests the XY Loader's Pools view without a window or a processor, by checking the exact pool
 * state that each edit hands out. Rig copies a preset's pools and patterns into PoolRecorder,
 * attaches the recorder's callbacks, builds the loader and clicks into the view. An edit then
 * travels from a card's control to onSetMidiPoolState, where the recorder logs it, stores it
 * unless refusing, and has the loader refresh; the refresh reads the pools back, so the cards show
 * what was accepted and not what was asked for. Tests compare the log, the loader's cache and the
 * controls.
 */
#include "support/ArrangedPreset.h"
#include "support/gui/GuiTestPrinters.h"
#include "support/gui/SyntheticInput.h"
#include "xyloader/XYLoader.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The Pools view of the XY Loader at the window's size (903 x 140): the eight cards' controls, the sources menu, the
// toggle knob and what each hands to the window. A recorder stands in for the window: it takes every pool it is
// handed (unless told to refuse it) and refreshes the views, as the window does.
namespace
{
using Route = XYLoader::PatternIoRoute;

// Holds the pools and routes that the loader reads through its callbacks, and logs what it sends.
// Those callbacks capture this recorder's address, so it must not be copied or moved once
// attached.
struct PoolRecorder
{
    std::array<MidiPoolState, MidiPoolState::kPoolCount> pools = makeDefaultMidiPoolStates();
    std::vector<Route> routes;
    std::vector<std::pair<int, MidiPoolState>> handed;
    // Collects calls a pool edit has no business making, such as pattern routing or a general
    // state change; tests expect it to stay empty.
    std::vector<juce::String> otherEvents;
    // When true, an edit is still logged in handed but pools keeps its old value.
    bool refuse = false;

    // Menus as they would open, answered by the test.
    juce::PopupMenu lastMenu;
    std::function<void (int)> answer;

    void attach (XYLoader& loader)
    {
        // The getters return the current members on request, so a test can alter routes or pools
        // directly and then refresh the loader to have them read.
        loader.getPatternIoRoutes = [this] { return routes; };
        loader.getMidiPoolStates = [this] { return pools; };
        loader.onSetMidiPoolState = [this, &loader] (int pool, const MidiPoolState& state)
        {
            handed.emplace_back (pool, state);
            if (!refuse)
                pools[(size_t) pool] = state;
            // Refreshes after a refusal as well: that is what returns a control from the refused
            // choice to the stored value.
            loader.refreshIoRoutingControls();
        };
        loader.onSetPatternMidiIn = [this] (int, int, int) { otherEvents.push_back ("in"); };
        loader.onSetPatternMidiOut = [this] (int, int) { otherEvents.push_back ("out"); };
        loader.onStateChanged = [this] { otherEvents.push_back ("state"); };
        loader.onMadrigalsChanged = [this] (const std::vector<MadrigalState>&) { otherEvents.push_back ("madrigals"); };
        loader.menuPresenter = [this] (const juce::PopupMenu& menu, juce::Rectangle<int>, std::function<void (int)> cb)
        {
            lastMenu = menu;
            answer = std::move (cb);
        };
    }
};

// Members are destroyed in reverse order, and loader is held by pointer so that a test can destroy
// it early while the recorder lives on.
struct Rig
{
    std::unique_ptr<XYLoader> loader = std::make_unique<XYLoader>();
    PoolRecorder recorder;

    explicit Rig (const DeviceState& preset)
    {
        // Pools and routes are filled before attach and rebuildFromPreset, so the loader finds
        // them on its first read.
        recorder.pools = preset.midiPools;
        for (int i = 0; i < (int) preset.blocks.size(); ++i)
            recorder.routes.push_back (
                {i, preset.blocks[(size_t) i].blockId, preset.blocks[(size_t) i].blockName, 0, -1, 1});
        recorder.attach (*loader);
        loader->rebuildFromPreset (preset);
        // The size has to be set before the click, because the position of the Pools button comes
        // from the laid-out bounds.
        loader->setSize (903, 140);
        SyntheticMouse (*loader).click (loader->getMidiPoolButtonBounds().getCentre().toFloat());
    }

    XYLoader& xy() { return *loader; }
    XYLoader::MidiPoolLaneControls& card (int pool) { return loader->poolLanes[(size_t) pool]; }
    juce::String title (int pool) { return card (pool).sourcesButton->getButtonText(); }

    // Clicks the card's sources button and answers its menu.
    void chooseSource (int pool, int result)
    {
        // Clears the old callback so that a stale one cannot pass the check, then pumps messages
        // because triggerClick delivers its click through the message queue. The callback stays in
        // the recorder afterwards, so a test can answer the same menu again.
        recorder.answer = nullptr;
        card (pool).sourcesButton->triggerClick();
        pumpMessages (5);
        ASSERT_TRUE (recorder.answer != nullptr) << "the sources button opens a menu";
        recorder.answer (result);
    }
};

// Builds a preset with a single pattern and leaves its pools at whatever a new DeviceState holds.
std::unique_ptr<DeviceState> freshPreset()
{
    auto preset = std::make_unique<DeviceState>();
    PatternState init;
    init.blockId = 77;
    init.blockName = "Init";
    preset->blocks.push_back (init);
    return preset;
}

// A plain copy of the menu fields the tests check, which stays usable after the recorder's menu is
// replaced.
struct MenuEntry
{
    int id;
    juce::String text;
    bool enabled, ticked;
};

// Separators are skipped so that the number of entries equals the number of items that can be
// picked.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (!it.getItem().isSeparator)
            entries.push_back ({it.getItem().itemID, it.getItem().text, it.getItem().isEnabled, it.getItem().isTicked});
    return entries;
}

// Returns a pointer into the given vector, valid until that vector changes, or null when no item
// has the id. A null result is itself a check: it shows that a pattern is not offered.
const MenuEntry* entry (const std::vector<MenuEntry>& entries, int id)
{
    for (const auto& e : entries)
        if (e.id == id)
            return &e;
    return nullptr;
}
} // namespace

TEST (XYLoaderPools, AFreshPresetShowsEightEmptyCardsAndTheArrangedOneItsTwoPools)
{
    Rig fresh (*freshPreset());
    ASSERT_TRUE (fresh.xy().poolViewShown);
    for (int k = 0; k < 8; ++k)
    {
        auto& card = fresh.card (k);
        EXPECT_EQ (fresh.title (k), "Pool " + juce::String (k + 1) + "  [0]");
        EXPECT_EQ (card.inputRuleBox->getText(), "OR");
        EXPECT_EQ (card.outputBehaviourBox->getText(), "Combine");
        EXPECT_EQ (card.evaluationBox->getText(), "Held");
        EXPECT_EQ (card.midiOutBox->getText(), "None");
        EXPECT_TRUE (card.sourcesButton->isVisible() && card.inputRuleBox->isVisible() &&
                     card.outputBehaviourBox->isVisible() && card.evaluationBox->isVisible() &&
                     card.midiOutBox->isVisible())
            << k;
        // The knob belongs to the Toggle rule, and these pools are on OR.
        EXPECT_FALSE (card.toggleKnob->isVisible()) << k;
    }
    auto& first = fresh.card (0);
    EXPECT_EQ (first.sourcesButton->getTooltip(),
               "Pool sources - click to add/remove Patterns or external MIDI channels");
    EXPECT_EQ (first.inputRuleBox->getTooltip(), "Input Rule");
    EXPECT_EQ (first.toggleKnob->getTooltip(), "Toggle source selector");
    EXPECT_EQ (first.outputBehaviourBox->getTooltip(), "Output Behaviour");
    EXPECT_EQ (first.evaluationBox->getTooltip(), "Evaluation: Held or Event");
    EXPECT_EQ (first.midiOutBox->getTooltip(), "Pool external MIDI Out");

    Rig arranged (*makeArrangedPreset());
    EXPECT_EQ (arranged.title (0), "Pool 1  [0]");
    EXPECT_EQ (arranged.title (1), "Pool 2  [2]");
    EXPECT_EQ (arranged.title (3), "Pool 4  [2]");
    EXPECT_EQ (arranged.card (3).inputRuleBox->getText(), "AND");
    EXPECT_EQ (arranged.card (3).midiOutBox->getText(), "5");
    EXPECT_TRUE (arranged.recorder.handed.empty() && arranged.recorder.otherEvents.empty()) << "opening fires nothing";
}

TEST (XYLoaderPools, TheControlsSitOnTheCardsAndShowOnlyInThePoolsView)
{
    auto preset = makeArrangedPreset();
    // Rule 3 is Toggle, so this card has to make room for a knob while the first card shows the
    // layout without one.
    preset->midiPools[4].inputRule = 3;
    Rig rig (*preset);
    auto& xy = rig.xy();
    ASSERT_EQ (xy.getLaneAreaBounds(), juce::Rectangle<int> (0, 14, 903, 104));

    auto& one = rig.card (0);
    // The row leaves 3 px between neighbours: the sources button ends at 13 + 149 = 162 and the
    // rule box starts at 165, ends at 227, and the next box starts at 230.
    EXPECT_EQ (one.midiOutBox->getBounds(), juce::Rectangle<int> (386, 21, 54, 15));
    EXPECT_EQ (one.evaluationBox->getBounds(), juce::Rectangle<int> (321, 21, 62, 15));
    EXPECT_EQ (one.outputBehaviourBox->getBounds(), juce::Rectangle<int> (230, 21, 88, 15));
    EXPECT_EQ (one.inputRuleBox->getBounds(), juce::Rectangle<int> (165, 21, 62, 15));
    EXPECT_EQ (one.sourcesButton->getBounds(), juce::Rectangle<int> (13, 21, 149, 15));

    auto& five = rig.card (4); // a Toggle pool in the right column
    // On a Toggle card the sources button is 30 px narrower, 119 instead of 149, while the knob
    // takes 28 px. Card 5 has the same y as card 1, so it heads the right column.
    EXPECT_EQ (five.sourcesButton->getBounds(), juce::Rectangle<int> (462, 21, 119, 15));
    EXPECT_EQ (five.toggleKnob->getBounds(), juce::Rectangle<int> (462 + 186, 21, 28, 15));
    EXPECT_TRUE (five.toggleKnob->isVisible());

    // MIDI I/O, then the lanes: no pool control stays.
    const auto anyPoolControlVisible = [&xy]
    {
        // The casts give the different control types one pointer type for the list. isVisible
        // reads a control's own flag, so it finds a control left switched on.
        for (auto& card : xy.poolLanes)
            for (juce::Component* c :
                 {(juce::Component*) card.sourcesButton.get(), (juce::Component*) card.inputRuleBox.get(),
                  (juce::Component*) card.toggleKnob.get(), (juce::Component*) card.outputBehaviourBox.get(),
                  (juce::Component*) card.evaluationBox.get(), (juce::Component*) card.midiOutBox.get()})
                if (c->isVisible())
                    return true;
        return false;
    };
    xy.toggleIoView();
    EXPECT_FALSE (anyPoolControlVisible());
    xy.toggleMidiPoolView();
    EXPECT_TRUE (anyPoolControlVisible());
    xy.setToolMode (XYLoader::ToolMode::Select);
    EXPECT_FALSE (anyPoolControlVisible());
    // A refresh also runs after edits made outside this view, so it must not turn the cards'
    // controls back on.
    xy.refreshIoRoutingControls();
    EXPECT_FALSE (anyPoolControlVisible()) << "a refresh in the lanes shows no card";
    EXPECT_TRUE (rig.recorder.handed.empty());
}

TEST (XYLoaderPools, EveryControlHandsOnThePoolWithItsOneFieldChanged)
{
    auto preset = makeArrangedPreset();
    auto& three = preset->midiPools[0];
    // Two patterns and channel 1 make three sources, enough for the knob to reach 3.
    three.patternSourceBlockIds = {9101, 9201};
    three.sourceExternalChannelMask = 1; // three sources
    Rig rig (*preset);
    auto& card = rig.card (0);

    struct Case
    {
        const char* name;
        std::function<void()> act;
        // A pointer to the member lets one loop read the edited field, and also put its old value
        // back to compare the rest.
        int MidiPoolState::*field;
        int expected;
    };
    // Box ids for rule, output and evaluation are one above the stored value, as id 4 stores rule
    // 3. MIDI Out stores its id unchanged: 9 is channel 9 and 18 is None.
    const auto choose = [] (juce::ComboBox& box, int id) { box.setSelectedId (id, juce::sendNotificationSync); };
    const auto turn = [&card] (int v) { card.toggleKnob->slider.setValue (v, juce::sendNotificationSync); };
    // The cases run in order on one card, and each must change a value, since setting a control to
    // what it already holds sends nothing. The knob therefore goes to 3 before 1, and MIDI Out to
    // 9 before None.
    const Case cases[] = {
        {"input rule Toggle", [&] { choose (*card.inputRuleBox, 4); }, &MidiPoolState::inputRule, 3},
        {"knob 3", [&] { turn (3); }, &MidiPoolState::toggleSourceIndex, 2},
        {"knob 1", [&] { turn (1); }, &MidiPoolState::toggleSourceIndex, 0},
        {"input rule OR", [&] { choose (*card.inputRuleBox, 1); }, &MidiPoolState::inputRule, 0},
        {"output Round Robin", [&] { choose (*card.outputBehaviourBox, 3); }, &MidiPoolState::outputBehaviour, 2},
        {"evaluation Event", [&] { choose (*card.evaluationBox, 2); }, &MidiPoolState::evaluation, 1},
        {"MIDI out 9", [&] { choose (*card.midiOutBox, 9); }, &MidiPoolState::midiOutChannel, 9},
        {"MIDI out None", [&] { choose (*card.midiOutBox, 18); }, &MidiPoolState::midiOutChannel, 18},
    };
    for (const auto& c : cases)
    {
        // This is a copy, taken before the edit, because the refresh that follows overwrites the
        // cache.
        const auto before = rig.xy().midiPoolStatesCache[0];
        rig.recorder.handed.clear();
        c.act();
        ASSERT_EQ (rig.recorder.handed.size(), 1u) << c.name;
        const auto& [pool, state] = rig.recorder.handed[0];
        EXPECT_EQ (pool, 0) << c.name;
        EXPECT_EQ (state.*c.field, c.expected) << c.name;
        // With the edited field put back, the state has to equal the earlier one, which proves
        // that no other field moved along with it.
        auto rest = state;
        rest.*c.field = before.*c.field;
        EXPECT_EQ (rest, before) << c.name;
        EXPECT_EQ (rig.xy().midiPoolStatesCache[0], state) << c.name;

        if (c.field == &MidiPoolState::inputRule)
        {
            // The knob follows the rule at once, over all three sources.
            EXPECT_EQ (card.toggleKnob->isVisible(), c.expected == 3) << c.name;
            EXPECT_EQ (card.toggleKnob->slider.getMaximum(), 3.0) << c.name;
            EXPECT_EQ (card.sourcesButton->getWidth(), c.expected == 3 ? 119 : 149) << c.name;
        }
    }
    EXPECT_TRUE (rig.recorder.otherEvents.empty());
}

TEST (XYLoaderPools, AKnobWithOneSourceOrNoneHasNothingToChoose)
{
    auto preset = makeArrangedPreset();
    for (auto& pool : preset->midiPools)
        pool.inputRule = 3;
    // Pool 1 has no patterns in the arranged preset, so a zero mask leaves it with no sources at
    // all.
    preset->midiPools[0].sourceExternalChannelMask = 0;        // no source
    preset->midiPools[2].sourceExternalChannelMask = 1 << 4;   // one
    preset->midiPools[5].patternSourceBlockIds = {9001, 9101}; // two
    preset->midiPools[5].toggleSourceIndex = 1;
    Rig rig (*preset);

    for (const int k : {0, 2})
    {
        auto& knob = *rig.card (k).toggleKnob;
        EXPECT_TRUE (knob.isVisible()) << k;
        // The slider keeps a real range even with nothing to choose, so its maximum lies above the
        // number of sources and cannot serve as a source count.
        EXPECT_LT (knob.slider.getMinimum(), knob.slider.getMaximum()) << "a range with two distinct ends: " << k;
        EXPECT_EQ (knob.slider.getValue(), 1.0) << k;
        EXPECT_FALSE (knob.isInteractive()) << k;

        // A drag does nothing, and a value forced past the only source still writes the first.
        SyntheticMouse (knob).dragFromTo ({14, 8}, {14, -60});
        EXPECT_TRUE (rig.recorder.handed.empty()) << k;
        // Setting the value directly gets past the disabled mouse handling. Value 2 would mean
        // index 1, which has no source here, so index 0 must be handed on.
        knob.slider.setValue (2.0, juce::sendNotificationSync);
        ASSERT_EQ (rig.recorder.handed.size(), 1u) << k;
        EXPECT_EQ (rig.recorder.handed[0].second.toggleSourceIndex, 0) << k;
        // Emptied so that the next pool's drag is checked against a clean log.
        rig.recorder.handed.clear();
    }

    auto& two = *rig.card (5).toggleKnob;
    EXPECT_TRUE (two.isInteractive());
    EXPECT_EQ (two.slider.getMaximum(), 2.0);
    EXPECT_EQ (two.slider.getValue(), 2.0);
    // A drag may hand on several states along its way, so the last one counts. It starts from
    // value 2, and 392 px downwards must end on value 1, index 0.
    SyntheticMouse (two).dragFromTo ({14, 8}, {14, 400});
    ASSERT_FALSE (rig.recorder.handed.empty()) << "dragging down picks the first source";
    EXPECT_EQ (rig.recorder.handed.back().second.toggleSourceIndex, 0);
}

// A short drag moves the toggle to the next source, however few there are: no long pull for one step.
TEST (XYLoaderPools, AShortDragStepsTheToggleKnobOneSource)
{
    auto preset = makeArrangedPreset();
    preset->midiPools[5].inputRule = 3;
    preset->midiPools[5].patternSourceBlockIds = {9001, 9101};
    preset->midiPools[5].sourceExternalChannelMask = 1; // three sources
    Rig rig (*preset);
    auto& knob = *rig.card (5).toggleKnob;
    // Starting at 1 of 3 leaves room for a step up, and a jump of two would show as 3.
    ASSERT_EQ (knob.slider.getMaximum(), 3.0);
    ASSERT_EQ (knob.slider.getValue(), 1.0);
    // From y 8 to y -12 is 20 px upwards, which must move one source and no further.
    SyntheticMouse (knob).dragFromTo ({14, 8}, {14, -12});
    EXPECT_EQ (knob.slider.getValue(), 2.0) << "20 px up: the next source";
    ASSERT_FALSE (rig.recorder.handed.empty());
    EXPECT_EQ (rig.recorder.handed.back().second.toggleSourceIndex, 1);
}

TEST (XYLoaderPools, TheSourcesMenuTicksWhatThePoolHoldsAndEachChoiceEditsIt)
{
    Rig rig (*makeArrangedPreset());
    auto& recorder = rig.recorder;

    // Pool 1 is empty: nothing to clear, nothing ticked.
    rig.chooseSource (0, 0); // dismissed
    EXPECT_TRUE (recorder.handed.empty()) << "a dismissed menu hands nothing on";
    auto entries = entriesOf (recorder.lastMenu);
    // One item to clear the pool, three patterns, one item for all channels and sixteen single
    // channels: 21 in total.
    ASSERT_EQ (entries.size(), 1u + 3u + 1u + 16u);
    EXPECT_FALSE (entry (entries, 1)->enabled);
    EXPECT_EQ (entry (entries, 101)->text, "Lead");
    for (const auto& e : entries)
        EXPECT_FALSE (e.ticked) << e.text;

    // Pool 2 holds Low and channel 10.
    rig.chooseSource (1, 0);
    entries = entriesOf (recorder.lastMenu);
    EXPECT_TRUE (entry (entries, 1)->enabled);
    EXPECT_TRUE (entry (entries, 100)->ticked);
    EXPECT_FALSE (entry (entries, 101)->ticked);
    EXPECT_TRUE (entry (entries, 1010)->ticked);
    EXPECT_FALSE (entry (entries, 1009)->ticked);

    // What the pool must hold after a menu result: its pattern ids in order, its channel mask and
    // the title's count.
    struct Step
    {
        int result;
        std::vector<std::uint64_t> ids;
        std::uint16_t mask;
        const char* title;
    };
    // The steps build on each other, so their order matters. Choosing 100 removes Low and choosing
    // it again appends it, giving {9201, 9001}. Result 900 fills a partial mask to 0xffff, and the
    // title shows 2 + 16 = 18; a second 900 empties the mask and leaves the patterns. Result 1
    // clears both.
    const Step steps[] = {
        {102, {9001, 9201}, 1 << 9, "Pool 2  [3]"},
        {100, {9201}, 1 << 9, "Pool 2  [2]"},
        {100, {9201, 9001}, 1 << 9, "Pool 2  [3]"},
        {1003, {9201, 9001}, (1 << 9) | 4, "Pool 2  [4]"},
        {900, {9201, 9001}, 0xffff, "Pool 2  [18]"},
        {900, {9201, 9001}, 0, "Pool 2  [2]"},
        {1, {}, 0, "Pool 2  [0]"},
    };
    for (const auto& s : steps)
    {
        recorder.handed.clear();
        rig.chooseSource (1, s.result);
        ASSERT_EQ (recorder.handed.size(), 1u) << s.result;
        EXPECT_EQ (recorder.handed[0].first, 1);
        EXPECT_EQ (recorder.handed[0].second.patternSourceBlockIds, s.ids) << s.result;
        EXPECT_EQ (recorder.handed[0].second.sourceExternalChannelMask, s.mask) << s.result;
        EXPECT_EQ (rig.title (1), s.title) << s.result;
    }
    EXPECT_TRUE (recorder.otherEvents.empty());
}

TEST (XYLoaderPools, AToggleLosingASourceKeepsItsKnobOnTheLastOne)
{
    auto preset = makeArrangedPreset();
    auto& pool = preset->midiPools[1];
    pool.inputRule = 3;
    pool.patternSourceBlockIds = {9001, 9101};
    // Sources are numbered with patterns first and channels after them, so two patterns take 0 and
    // 1 and the channel gets 2.
    pool.toggleSourceIndex = 2; // channel 10, the third source
    Rig rig (*preset);
    EXPECT_EQ (rig.card (1).toggleKnob->slider.getValue(), 3.0);

    // Removing channel 10 leaves two sources, and index 2 would point past them. It is lowered to
    // 1 in the same edit, so one state is handed on and the knob shows 2 of 2.
    rig.chooseSource (1, 1010);
    ASSERT_EQ (rig.recorder.handed.size(), 1u);
    EXPECT_EQ (rig.recorder.handed[0].second.toggleSourceIndex, 1);
    EXPECT_EQ (rig.card (1).toggleKnob->slider.getMaximum(), 2.0);
    EXPECT_EQ (rig.card (1).toggleKnob->slider.getValue(), 2.0);
}

TEST (XYLoaderPools, AMadrigalMemberIsNeitherOfferedNorCountedButStaysUntilCleared)
{
    auto preset = makeArrangedPreset();
    MadrigalState madrigal;
    madrigal.madrigalId = 1;
    // Makes Low, which pool 2 already holds, a member of the madrigal.
    madrigal.memberBlockIds = {9001};
    preset->madrigals.push_back (madrigal);
    Rig rig (*preset);

    EXPECT_EQ (rig.title (1), "Pool 2  [1]") << "channel 10 only";
    // Adding a channel must not drop the hidden member: 9001 stays in the list while the title
    // counts just channels 10 and 5.
    rig.chooseSource (1, 1005);
    EXPECT_EQ (rig.recorder.pools[1].patternSourceBlockIds, std::vector<std::uint64_t>{9001});
    EXPECT_EQ (rig.title (1), "Pool 2  [2]");
    const auto entries = entriesOf (rig.recorder.lastMenu);
    EXPECT_EQ (entry (entries, 100), nullptr) << "Low is a member";
    EXPECT_NE (entry (entries, 101), nullptr);

    // Clearing empties the whole stored list, including the member that the menu does not show.
    rig.chooseSource (1, 1);
    EXPECT_TRUE (rig.recorder.pools[1].patternSourceBlockIds.empty());
    EXPECT_EQ (rig.title (1), "Pool 2  [0]");
}

TEST (XYLoaderPools, ARefusedChangeSnapsBackAndAnAnswerForAGoneBlockOrLoaderDoesNothing)
{
    Rig rig (*makeArrangedPreset());
    auto& recorder = rig.recorder;

    recorder.refuse = true;
    rig.chooseSource (0, 101);
    // The edit was handed on once, so the unchanged title and cache below come from the refusal
    // and not from an edit that was lost.
    ASSERT_EQ (recorder.handed.size(), 1u);
    EXPECT_EQ (rig.title (0), "Pool 1  [0]");
    EXPECT_TRUE (rig.xy().midiPoolStatesCache[0].patternSourceBlockIds.empty());
    rig.card (0).inputRuleBox->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (rig.card (0).inputRuleBox->getText(), "OR");
    recorder.refuse = false;
    recorder.handed.clear();

    // High leaves the list while its menu is open: choosing it changes nothing, so nothing is handed on (a pool
    // handed on again would cut the notes it holds).
    rig.chooseSource (0, 0);
    // Copied because the recorder's own callback is replaced when the next menu opens.
    auto answer = recorder.answer;
    recorder.routes.pop_back();
    rig.xy().refreshIoRoutingControls();
    answer (102);
    EXPECT_TRUE (recorder.handed.empty());
    // Channel 4 is bit 3, so the mask becomes 8.
    answer (1004);
    ASSERT_EQ (recorder.handed.size(), 1u) << "the menu still answers for its pool";
    EXPECT_EQ (recorder.handed[0].second.sourceExternalChannelMask, 8);

    // The XY Loader goes while a menu is open.
    rig.chooseSource (0, 0);
    answer = recorder.answer;
    recorder.handed.clear();
    // From here the loader is gone and the rig's accessors must not be used. The copied callback
    // has to notice this by itself and do nothing.
    rig.loader.reset();
    answer (1003);
    EXPECT_TRUE (recorder.handed.empty());
}

TEST (XYLoaderPools, ASyncFillsTheCardsAndFiresNothing)
{
    Rig rig (*makeArrangedPreset());
    auto& recorder = rig.recorder;
    // Written straight into the recorder, so the loader learns of these values only by reading
    // them back.
    recorder.pools[6].inputRule = 2;
    recorder.pools[6].outputBehaviour = 3;
    recorder.pools[6].evaluation = 1;
    recorder.pools[6].midiOutChannel = 16;
    recorder.pools[6].name = {};
    recorder.pools[7].inputRule = 3;
    recorder.pools[7].sourceExternalChannelMask = 0b111;
    recorder.pools[7].toggleSourceIndex = 1;

    // Refreshing, leaving the view and returning to it all update the controls, and none of this
    // may be taken for a user's edit.
    rig.xy().refreshIoRoutingControls();
    rig.xy().toggleIoView();
    rig.xy().toggleMidiPoolView();
    EXPECT_TRUE (recorder.handed.empty());
    EXPECT_TRUE (recorder.otherEvents.empty());

    auto& seven = rig.card (6);
    EXPECT_EQ (rig.title (6), "Pool 7  [0]");
    EXPECT_EQ (seven.inputRuleBox->getText(), "XOR");
    EXPECT_EQ (seven.outputBehaviourBox->getText(), "Random");
    EXPECT_EQ (seven.evaluationBox->getText(), "Event");
    EXPECT_EQ (seven.midiOutBox->getText(), "16");
    auto& eight = rig.card (7);
    EXPECT_TRUE (eight.toggleKnob->isVisible());
    // The mask 0b111 holds channels 1 to 3, so the maximum is 3, and index 1 shows as value 2.
    EXPECT_EQ (eight.toggleKnob->slider.getMaximum(), 3.0);
    EXPECT_EQ (eight.toggleKnob->slider.getValue(), 2.0);
}
