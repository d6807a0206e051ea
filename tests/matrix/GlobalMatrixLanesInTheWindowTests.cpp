#include "editor/EditorWiringTestRig.h"

#include "editor/TooltipManager.h"
#include "editor/WindowLayout.h"

#include "model/MidiCodes.h"
#include "support/InitPattern.h"
#include "support/OfflineHost.h"
#include "support/gui/InAMessage.h"
#include "support/gui/OpenMenus.h"
#include "support/gui/Screenshots.h"
#include "support/gui/ShownText.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// Global Matrix lanes edited in the real window: every edit reaches the processor as the lanes show it, what is edited
// plays, and a saved state brings the rows back.
namespace
{
constexpr int kStepBlocks = 44; // a quarter-note step at 120 BPM in blocks of 512

class LanesInTheWindow : public WiredWindow
{
protected:
    LanesInTheWindow()
    {
        if (!xy().modMatrixViewShown)
            xy().toggleGlobalMatrixView();
    }

    GlobalMatrixLanes::LaneControls& lane (int index) { return xy().getGlobalMatrixLanes().lanes[(size_t) index]; }
    ModMatrixRow& row (int index) { return xy().globalMatrixRows[(size_t) index]; }

    void setRow (int index, const ModMatrixRow& r)
    {
        row (index) = r;
        xy().syncModMatrixControls();
        inAMessage ([&] { xy().notifyModMatrixChanged(); });
    }

    static void choose (juce::ComboBox& box, int id)
    {
        ASSERT_GT (box.indexOfItemId (id), -1) << "item " << id << " is listed";
        inAMessage ([&] { box.setSelectedId (id, juce::sendNotificationSync); });
    }

    // A second pattern that takes the Global Matrix's notes as its MIDI In.
    void addRoutedPattern()
    {
        drawBlock (60, 72);
        inAMessage ([&] { xy().onSetPatternMidiIn (1, MidiCodes::globalMatrixRoute, -1); });
        xy().syncModMatrixControls();
    }

    bool processorInStep() { return processor().globalModMatrixRows == xy().globalMatrixRows; }

    // Sets a controller, lets the message thread answer it, plays the key for three steps; the first note played.
    int firstNoteWithController (int controller, int value, int key)
    {
        auto& host = rig.host;
        host.sendAndRoute (juce::MidiMessage::controllerEvent (1, controller, value));
        const auto from = host.events().size();
        host.sendAndRoute (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100));
        host.renderBlocks (kStepBlocks * 3);
        host.sendAndRoute (juce::MidiMessage::noteOff (1, key));
        host.renderBlocks (4);
        for (auto it = host.events().begin() + (std::ptrdiff_t) from; it != host.events().end(); ++it)
            if (it->kind == HostEvent::Kind::noteOn)
                return it->data1;
        return -1;
    }
};

ModMatrixRow controllerRow (int source, int detail, int destination, int amount)
{
    ModMatrixRow r;
    r.sourceId = source;
    r.sourceDetailId = detail;
    r.destinationId = destination;
    r.amount = amount;
    return r;
}
} // namespace

TEST_F (LanesInTheWindow, EveryEditReachesTheProcessorAsTheLanesShowIt)
{
    addRoutedPattern();
    setRow (0, controllerRow (2, 75, 4, 50));

    choose (*lane (0).destinationBox, 5);
    EXPECT_TRUE (processorInStep()) << "destination";
    choose (*lane (0).targetBox, 1001);
    EXPECT_TRUE (processorInStep()) << "target";
    inAMessage ([&] { lane (0).rangeMinKnob->slider.setValue (40, juce::sendNotificationSync); });
    EXPECT_TRUE (processorInStep()) << "range";
    choose (*lane (0).sourceBox, 10001);
    EXPECT_TRUE (processorInStep()) << "source";
    choose (*lane (0).sourceDetail2Box, 4);
    EXPECT_TRUE (processorInStep()) << "behaviour";
    choose (*lane (0).sourceBox, 10);
    EXPECT_TRUE (processorInStep()) << "cadence";
    choose (*lane (0).sourceDetail1Box, 4);
    EXPECT_TRUE (processorInStep()) << "cadence mode";
    // Armed for Learn, a turned amount keeps the controller the row had and the processor's row acting.
    setRow (1, controllerRow (2, 75, 4, 50));
    choose (*lane (1).sourceDetailBox, GlobalMatrixLaneRules::kMidiCcLearnId);
    inAMessage ([&] { lane (1).amountKnob->slider.setValue (30, juce::sendNotificationSync); });
    EXPECT_TRUE (processorInStep()) << "amount while learning";
    EXPECT_EQ (processor().globalModMatrixRows[1].sourceDetailId, 75);
    EXPECT_TRUE (processor().globalModMatrixRows[1].isActive());
    EXPECT_TRUE (inAMessage ([this] { return editor().xyLoader.handleIncomingMidiCCLearn (19); }));
    EXPECT_TRUE (processorInStep()) << "learn";
    EXPECT_EQ (processor().globalModMatrixRows[1].sourceDetailId, 20);

    // The lane menu: switched off, the processor's row goes off too; a paste and a clear reach it as well.
    int item = 1;
    xy().menuPresenter = [&item] (const juce::PopupMenu&, juce::Rectangle<int>, std::function<void (int)> answer)
    { answer (item); };
    const auto menu = [&] (int laneIndex, int chosen)
    {
        item = chosen;
        lane (laneIndex).rowMenuButton->triggerClick();
        pumpMessages (3);
    };
    menu (1, 1);
    EXPECT_FALSE (processor().globalModMatrixRows[1].enabled);
    EXPECT_TRUE (processorInStep()) << "deactivate";
    menu (0, 3);
    menu (2, 4);
    EXPECT_EQ (processor().globalModMatrixRows[2].sourceId, row (0).sourceId);
    EXPECT_TRUE (processorInStep()) << "paste";
    menu (0, 2);
    EXPECT_EQ (processor().globalModMatrixRows[0].sourceId, 1);
    EXPECT_TRUE (processorInStep()) << "clear";
}

TEST_F (LanesInTheWindow, AnOctShiftRowReAimedAtAllPatternsPlaysItsOctaveKnobs)
{
    auto shift = controllerRow (8, 1, 15, 100); // Mod Wheel
    shift.targetTypeId = 1;
    shift.targetBlockId = xy().blocks[0].id;
    shift.eventChoiceCount = 3;
    shift.eventChoices[0] = -12;
    shift.eventChoices[1] = 0;
    shift.eventChoices[2] = 7;
    setRow (0, shift);
    choose (*lane (0).targetBox, 1);
    EXPECT_EQ (row (0).eventChoiceCount, 0);
    EXPECT_EQ (row (0).rangeMin, -2);
    EXPECT_EQ (row (0).rangeMax, 2);
    ASSERT_TRUE (processorInStep());
    EXPECT_EQ (firstNoteWithController (1, 127, 48), 72) << "two octaves up, not the hidden +7";
}

TEST_F (LanesInTheWindow, EditedLanesComeBackFromASavedState)
{
    addRoutedPattern();
    setRow (0, controllerRow (2, 75, 4, 50));
    choose (*lane (0).destinationBox, 13);
    choose (*lane (0).targetBox, 1001);
    choose (*lane (1).sourceBox, 10000);
    choose (*lane (1).destinationBox, 30001);
    choose (*lane (2).sourceBox, 11);
    choose (*lane (2).destinationBox, 14);
    row (3) = controllerRow (8, 1, 4, 30);
    row (3).enabled = false;
    xy().syncModMatrixControls();
    inAMessage ([&] { xy().notifyModMatrixChanged(); });
    ASSERT_TRUE (processorInStep());

    juce::MemoryBlock state;
    processor().getStateInformation (state);
    ProcessorHost other;
    other.processor->setStateInformation (state.getData(), (int) state.getSize());
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (other.processor->globalModMatrixRows[(size_t) i], row (i)) << "row " << i;
    EXPECT_FALSE (other.processor->globalModMatrixRows[3].enabled) << "a lane switched off stays off";
}

TEST_F (LanesInTheWindow, Screenshots)
{
    OnScreen screen (editor(), editor().getWidth(), editor().getHeight());
    pumpMessages (20);
    addRoutedPattern();
    setRow (0, controllerRow (2, 75, 5, 60));
    choose (*lane (1).sourceBox, 10000);
    choose (*lane (1).destinationBox, 30001); // a route lane
    setRow (2, controllerRow (10, 1, 4, 25));
    row (3) = row (1);
    row (3).destinationId = 15;
    row (3).eventBehaviorId = 3; // a toggle lane with its amount knob
    row (3).eventChoiceCount = 3;
    row (3).eventChoices[0] = -12;
    row (3).eventChoices[2] = 12;
    xy().syncModMatrixControls();
    setRow (4, controllerRow (2, 75, 5, 60));
    row (4).enabled = false; // the disabled twin of lane 1
    xy().syncModMatrixControls();
    choose (*lane (5).sourceBox, 2);
    choose (*lane (5).sourceDetailBox, GlobalMatrixLaneRules::kMidiCcLearnId);
    pumpMessages (10);

    const auto area = xy().getScreenBounds();
    const auto page = renderScreenArea (area);
    saveScreenshot (page, "global-matrix/edited-page.png");
    saveScreenshot (page, "global-matrix/learn.png");
    EXPECT_EQ (lane (5).sourceDetailBox->getText(), "Learn");
    EXPECT_TRUE (lane (3).amountKnob->isVisible());

    // The disabled lane is dimmer than its enabled twin: compare the source boxes' brightest pixels.
    const auto brightness = [&page, &area] (juce::Component& box)
    {
        const auto r = box.getScreenBounds() - area.getPosition();
        float brightest = 0.0f;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                brightest = std::max (brightest, pixelAt (page, x, y).getPerceivedBrightness());
        return brightest;
    };
    EXPECT_LT (brightness (*lane (4).sourceBox), brightness (*lane (0).sourceBox) - 0.2f);

    // The lane menu, drawn as the window shows it.
    xy().menuPresenter = nullptr;
    lane (1).rowMenuButton->triggerClick();
    pumpMessages (30);
    const auto menuShot = renderScreenArea (area.withHeight (area.getHeight() + 120));
    saveScreenshot (menuShot, "global-matrix/lane-menu.png");
    EXPECT_FALSE (isUniform (menuShot));
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (5);
}

// A lane whose cadence source leaves its destination box about 53 px wide shows "Madrigal 1 Toggle (inactive)" whole,
// on two lines, and still does in an XY Loader narrowed to 600 px, where the box keeps its least width. A name too
// long for the box is cut, and its tooltip tells it whole beneath the manual's key.
TEST_F (LanesInTheWindow, ALongDestinationNameReadsWholeOrInTheTooltip)
{
    inAMessage ([this] { xy().addMadrigal(); }); // which shows the Madrigal view
    xy().toggleGlobalMatrixView();
    setRow (0, controllerRow (3, 1, 51000, 0)); // Random onto the first madrigal's toggle, which it does not offer
    auto& box = *lane (0).destinationBox;
    ASSERT_EQ (box.getText(), "Madrigal 1 Toggle (inactive)");
    ASSERT_TRUE (box.isVisible());
    EXPECT_LT (box.getWidth(), 60);
    auto shown = shownText (box);
    EXPECT_TRUE (shown.whole()) << "drawn as \"" << shown.spelled << "\" in a " << box.getWidth() << " px box";
    EXPECT_EQ (box.getTooltip(), "Destination");
    saveScreenshot (enlarged (renderComponent (*box.getParentComponent()), 3),
                    "global-matrix/long-destination-two-lines.png");

    xy().setSize (600, xy().getHeight());
    ASSERT_TRUE (box.isVisible());
    EXPECT_EQ (box.getWidth(), GlobalMatrixLaneRules::kLeastDestinationWidth);
    shown = shownText (box);
    EXPECT_TRUE (shown.whole()) << "drawn as \"" << shown.spelled << "\" in a " << box.getWidth() << " px box";

    // The first pool, named at length and not a toggle, is listed only as the row's destination.
    auto pool = processor().midiPools[0];
    pool.name = "Left Hand Chord Voicings";
    ASSERT_TRUE (inAMessage ([&] { return processor().setMidiPoolState (0, pool); }));
    setRow (0, controllerRow (3, 1, 50000, 0));
    ASSERT_EQ (box.getText(), "Left Hand Chord Voicings Toggle (inactive)");
    shown = shownText (box);
    ASSERT_FALSE (shown.whole()) << "a " << box.getWidth() << " px box";
    EXPECT_TRUE (shown.spelled.endsWith (juce::String::charToString (0x2026)) || shown.spelled.endsWith ("..."))
        << shown.spelled << ": cut visibly";
    EXPECT_EQ (box.getTooltip(), "Destination\nLeft Hand Chord Voicings Toggle (inactive)");
    saveScreenshot (enlarged (renderComponent (*box.getParentComponent()), 3),
                    "global-matrix/long-destination-cut.png");
    TooltipManager::ManualEntry entry;
    EXPECT_TRUE (TooltipManager::getManualEntryForTooltip (box.getTooltip(), entry));
    EXPECT_EQ (entry.title, "Destination") << "the manual still explains the box";
}

// In a window narrowed to 640 px every kind of lane still offers its destination: the box is on screen, wide enough
// for a few characters and tall enough for its text, a click on it opens its list, and the item chosen there becomes
// the row's destination. Lanes 1 to 3: a Midi CC lane, a cadence lane (the widest left group) and a note-event lane.
TEST_F (LanesInTheWindow, ADestinationIsPickedInANarrowWindow)
{
    OnScreen screen (editor(), WindowLayout::kNaturalWidth, WindowLayout::kNaturalHeight);
    juce::Desktop::setMousePosition ({0, 0});
    addRoutedPattern();
    setRow (0, controllerRow (2, 75, 1, 60));
    setRow (1, controllerRow (10, 1, 1, 25));
    choose (*lane (2).sourceBox, 10000);
    screen.window().setSize (640, 480);
    editor().setBounds (0, 0, 640, 480);
    pumpMessages (30);
    saveScreenshot (renderScreenArea (screen.window().getScreenBounds()), "global-matrix/narrow-640.png");

    struct Case
    {
        int lane;
        const char* item;
        int destination;
    };
    for (const auto& c : {Case{0, "Gate Length", 5}, Case{1, "Velocity", 4}, Case{2, "Velocity", 4}})
    {
        auto& box = *lane (c.lane).destinationBox;
        const auto where = "lane " + juce::String (c.lane + 1);
        ASSERT_TRUE (box.isShowing()) << where;
        EXPECT_GE (box.getWidth(), GlobalMatrixLaneRules::kLeastDestinationWidth) << where;
        EXPECT_GE (box.getHeight(), 13) << where;
        const auto centre = box.getScreenBounds().getCentre();
        auto* hit = screen.window().getComponentAt (screen.window().getLocalPoint (nullptr, centre));
        EXPECT_TRUE (hit == &box || box.isParentOf (hit)) << where << ": a click there reaches the box";

        giveKeyboardFocus (editor());
        clickOnScreen (screen.window(), centre);
        ASSERT_TRUE (pumpMessagesUntil ([] { return openMenuWindow() != nullptr; })) << where << ": the list opens";
        auto* menu = openMenuWindow();
        if (c.lane == 0)
            saveScreenshot (renderScreenArea (screen.window().getScreenBounds().getUnion (menu->getScreenBounds())),
                            "global-matrix/narrow-640-destination-list.png");
        auto* item = menuItem (*menu, c.item);
        ASSERT_NE (item, nullptr) << where << ": " << c.item << " is listed";
        ASSERT_TRUE (chooseMenuItem (*menu, *item)) << where << ": " << c.item << " is reached";
        ASSERT_TRUE (pumpMessagesUntil ([] { return openMenuWindow() == nullptr; })) << where << ": the list closes";
        pumpMessages (20);
        EXPECT_EQ (row (c.lane).destinationId, c.destination) << where;
        EXPECT_EQ (box.getText(), c.item) << where;
        EXPECT_TRUE (processorInStep()) << where;
    }
    saveScreenshot (renderScreenArea (screen.window().getScreenBounds()), "global-matrix/narrow-640-picked.png");
}

// A route set by hand in the lanes plays: pattern A (MIDI Out on the Global Matrix route) feeds a polyphonic pattern B
// (MIDI In on the route, MIDI Out 2) through lane 1, range 60..72. A host key 40 stretched onto the range makes B
// sound from 63, and A itself sends nothing.
TEST (GlobalMatrixRouteSetInTheLanes, AKeyOnTheSourcePlaysTheDestinationFromTheMappedNote)
{
    DeviceState preset;
    auto a = initPatternState();
    a.blockId = 7001;
    a.name = "A";
    a.stepFx.midiInChannel = 1;
    a.stepFx.midiOutChannel = MidiCodes::globalMatrixRoute;
    auto b = initPatternState();
    b.blockId = 7002;
    b.name = "B";
    b.laneIndex = 1;
    b.stepFx.midiInChannel = MidiCodes::globalMatrixRoute;
    b.stepFx.midiOutChannel = 2;
    b.stepFx.midiInputHandling = 1;
    preset.blocks = {a, b};
    // A, on the route, is the pattern the StepFX page shows.
    preset.focusedBlock = 0;

    EditorRig rig;
    rig.processor().applyPresetData (preset);
    auto& xy = rig.open().xyLoader;
    if (!xy.modMatrixViewShown)
        xy.toggleGlobalMatrixView();
    auto& lane = xy.getGlobalMatrixLanes().lanes[0];
    inAMessage ([&] { lane.sourceBox->setSelectedId (10000, juce::sendNotificationSync); });      // A's notes
    inAMessage ([&] { lane.destinationBox->setSelectedId (30001, juce::sendNotificationSync); }); // B's MIDI In
    inAMessage ([&] { lane.rangeMaxKnob->slider.setValue (72, juce::sendNotificationSync); });
    inAMessage ([&] { lane.rangeMinKnob->slider.setValue (60, juce::sendNotificationSync); });
    const auto& row = rig.processor().globalModMatrixRows[0];
    ASSERT_EQ (row.sourceBlockId, 7001u);
    ASSERT_EQ (row.destinationBlockId, 7002u);
    ASSERT_EQ (row.rangeMin, 60);
    ASSERT_EQ (row.rangeMax, 72);

    auto& host = rig.host;
    host.renderBlocks (2);
    host.sendAndRoute (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100));
    for (int block = 0; block < kStepBlocks * 2; ++block)
    {
        host.renderBlock();
        host.runAsyncWork();
    }
    host.sendAndRoute (juce::MidiMessage::noteOff (1, 40));
    for (int block = 0; block < 40; ++block)
    {
        host.renderBlock();
        host.runAsyncWork();
    }
    const auto played = noteEvents (host.events());
    ASSERT_FALSE (played.empty());
    EXPECT_EQ (played.front().kind, HostEvent::Kind::noteOn);
    EXPECT_EQ (played.front().data1, 63);
    EXPECT_EQ (notesOnChannel (played, 2).size(), played.size()) << "A sends on no channel";
    EXPECT_TRUE (soundingNotes (played).empty()) << "the release stops B";
}
