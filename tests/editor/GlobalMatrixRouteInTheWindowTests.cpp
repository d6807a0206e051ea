#include "editor/FileActionsRig.h"
#include "matrix/GlobalMatrixLaneRules.h"
#include "model/MidiCodes.h"
#include "persistence/PresetSerializer.h"
#include "support/InitPattern.h"
#include "support/OfflineHost.h"
#include "support/gui/InAMessage.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// A Global Matrix MIDI route built by hand in the real window over the real processor: pattern A (key range 21..59,
// MIDI In 1) gets "Matrix" as its MIDI Out, a lane routes A's notes into pattern B's MIDI In (B takes the route and
// sends on channel 2) over 60..72. Until A's Out is "Matrix" the lane shows the route cannot play. Whatever the window
// shows afterwards (focus, views, banks, a saved and loaded preset), A stays on the route and B plays. Screenshots go
// to screenshots/global-matrix-route/.
namespace
{
namespace Rules = GlobalMatrixLaneRules;

constexpr int kStepBlocks = 44; // a quarter-note step at 120 BPM in blocks of 512
constexpr int kMatrixOut = MidiCodes::globalMatrixRoute;

std::unique_ptr<DeviceState> patternsAandB()
{
    auto preset = std::make_unique<DeviceState>();
    preset->name = "Two";
    auto a = initPatternState();
    a.blockId = 7101;
    a.name = a.blockName = "A";
    a.noteMin = 21;
    a.noteMax = 59;
    a.stepFx.midiInChannel = 1;
    a.stepFx.midiOutChannel = 1;
    auto b = initPatternState();
    b.blockId = 7102;
    b.name = b.blockName = "B";
    b.noteMin = 60;
    b.noteMax = 108;
    b.laneIndex = 1;
    b.stepFx.midiInChannel = MidiCodes::globalMatrixRoute;
    b.stepFx.midiOutChannel = 2;
    preset->blocks = {a, b};
    preset->focusedBlock = 0;
    return preset;
}

void choose (juce::ComboBox& box, int id)
{
    ASSERT_GT (box.indexOfItemId (id), -1) << "item " << id << " is listed";
    inAMessage ([&] { box.setSelectedId (id, juce::sendNotificationSync); });
    pumpMessages (5);
}

// Lane 0 routes A's notes (block 0) into B's MIDI In (block 1) over 60..72, as a hand sets it.
GlobalMatrixLanes::LaneControls& routeAIntoB (XYLoader& xy)
{
    if (!xy.modMatrixViewShown)
        xy.toggleGlobalMatrixView();
    auto& lane = xy.getGlobalMatrixLanes().lanes[0];
    choose (*lane.sourceBox, 10000);
    choose (*lane.destinationBox, 30001);
    inAMessage ([&] { lane.rangeMaxKnob->slider.setValue (72, juce::sendNotificationSync); });
    inAMessage ([&] { lane.rangeMinKnob->slider.setValue (60, juce::sendNotificationSync); });
    return lane;
}

// Back to the lanes, where the bars carry their boxes.
void showLanes (XYLoader& xy)
{
    if (xy.ioViewShown)
        xy.toggleIoView();
    if (xy.modMatrixViewShown)
        xy.toggleGlobalMatrixView();
    xy.layoutPatternBubbleIoControls();
    pumpMessages (5);
}

XYLoader::IoRowControls* ioRowOf (XYLoader& xy, int blockIndex)
{
    for (auto& row : xy.ioRows)
        if (row.blockIndex == blockIndex)
            return &row;
    return nullptr;
}

// Host key 40 held for two steps, then released; the note events that followed it.
HostEvents playKeyForty (ProcessorHost& host)
{
    const auto from = host.events().size();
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
    return noteEvents (HostEvents (host.events().begin() + (std::ptrdiff_t) from, host.events().end()));
}

void expectBPlaysTheMappedLine (ProcessorHost& host)
{
    const auto played = playKeyForty (host);
    ASSERT_FALSE (played.empty()) << "B plays";
    EXPECT_EQ (played.front().kind, HostEvent::Kind::noteOn);
    EXPECT_EQ (played.front().data1, 63) << "40 stretched onto 60..72";
    EXPECT_EQ (notesOnChannel (played, 2).size(), played.size()) << "A sends on no channel";
    EXPECT_TRUE (soundingNotes (played).empty()) << "the release stops B";
}
} // namespace

TEST (GlobalMatrixRouteInTheWindow, ARouteBuiltByHandKeepsPlayingThroughFocusViewsBanksSaveAndLoad)
{
    FileActionsRig files;
    auto& editor = files.editor();
    inAMessage ([&] { editor.applyLoadedPreset (*patternsAandB()); });
    auto& page = editor.stepEffects;
    auto& xy = editor.xyLoader;
    pumpMessages (20);

    auto& lane = routeAIntoB (xy);
    ASSERT_EQ (files.processor().globalModMatrixRows[0].destinationBlockId, 7102u);
    EXPECT_TRUE (lane.face.routeInactive) << "A still sends on channel 1";
    EXPECT_LT (lane.destinationBox->getAlpha(), 1.0f);
    EXPECT_EQ (lane.destinationBox->getTooltip(), Rules::kInactiveRouteTooltip);

    // "Matrix" follows channel 16 in A's Out on the StepFX title bar.
    auto& out = page.getMidiOutCombo();
    ASSERT_EQ (out.getItemId (out.getNumItems() - 1), kMatrixOut);
    EXPECT_EQ (out.getItemText (out.getNumItems() - 1), "Out: Matrix");
    choose (out, kMatrixOut);
    EXPECT_EQ (files.block (0).stepFx.midiOutChannel, kMatrixOut);
    EXPECT_FALSE (lane.face.routeInactive) << "the lane lights up once A hands its notes to the route";
    EXPECT_EQ (lane.destinationBox->getAlpha(), 1.0f);
    EXPECT_EQ (lane.destinationBox->getTooltip(), "Destination");

    // Focus A, B and A again; every view of the page; every bank and back.
    for (const int index : {0, 1, 0})
    {
        inAMessage ([&] { xy.selectBlock (index); });
        pumpMessages (10);
    }
    for (const auto view : {StepEffects::stepsView, StepEffects::clockView, StepEffects::stacksView,
                            StepEffects::midiView, StepEffects::patternMatrixView, StepEffects::intervalsView})
    {
        page.switchView (view);
        pumpMessages (5);
    }
    for (const int bank : {1, 2, 3, 0})
    {
        inAMessage ([&] { page.selectCueBank (bank); });
        pumpMessages (5);
    }
    EXPECT_EQ (out.getText(), "Out: Matrix");
    EXPECT_EQ (files.block (0).stepFx.midiOutChannel, kMatrixOut);

    // The routing view and A's bar say the same.
    xy.toggleIoView();
    const auto* row = ioRowOf (xy, 0);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->midiOutBox->getText(), "Matrix");
    showLanes (xy);
    ASSERT_NE (xy.patternBubbleIo[0].midiOutBox, nullptr);
    EXPECT_EQ (xy.patternBubbleIo[0].midiOutBox->getSelectedId(), kMatrixOut);

    // Saved, then loaded over a changed window.
    files.processor().presetName = "Routed";
    files.answer = files.presets.getChildFile ("Routed.vlmp");
    inAMessage ([&] { editor.savePresetToFile(); });
    DeviceState saved;
    ASSERT_TRUE (PresetSerializer::loadPresetFromFile (files.answer, saved));
    ASSERT_EQ (saved.blocks.size(), 2u);
    EXPECT_EQ (saved.blocks[0].stepFx.midiOutChannel, kMatrixOut);
    inAMessage ([&] { xy.selectBlock (1); });
    pumpMessages (10);
    inAMessage ([&] { editor.loadPresetFile (files.answer); });
    pumpMessages (20);
    EXPECT_EQ (files.block (0).stepFx.midiOutChannel, kMatrixOut);
    inAMessage ([&] { xy.selectBlock (0); });
    pumpMessages (10);
    EXPECT_EQ (out.getText(), "Out: Matrix");
    EXPECT_EQ (files.block (0).stepFx.midiOutChannel, kMatrixOut);

    expectBPlaysTheMappedLine (files.rig.host);
}

// "Matrix" in A's row of the routing view and on A's bar; B keeps its channel.
TEST (GlobalMatrixRouteInTheWindow, TheRoutingViewAndTheBarsOfferMatrixAfterChannelSixteen)
{
    FileActionsRig files;
    auto& editor = files.editor();
    inAMessage ([&] { editor.applyLoadedPreset (*patternsAandB()); });
    auto& xy = editor.xyLoader;
    pumpMessages (20);

    xy.toggleIoView();
    auto* row = ioRowOf (xy, 0);
    ASSERT_NE (row, nullptr);
    auto& box = *row->midiOutBox;
    EXPECT_EQ (box.getItemId (box.getNumItems() - 1), kMatrixOut);
    EXPECT_EQ (box.getItemText (box.getNumItems() - 1), "Matrix");
    choose (box, kMatrixOut);
    EXPECT_EQ (files.block (0).stepFx.midiOutChannel, kMatrixOut);
    EXPECT_EQ (editor.stepEffects.getMidiOutCombo().getText(), "Out: Matrix") << "the focused page follows";
    showLanes (xy);

    auto& bar = xy.patternBubbleIo[1];
    ASSERT_NE (bar.midiOutBox, nullptr);
    choose (*bar.midiOutBox, kMatrixOut);
    EXPECT_EQ (files.block (1).stepFx.midiOutChannel, kMatrixOut);
    choose (*bar.midiOutBox, 2);
    EXPECT_EQ (files.block (1).stepFx.midiOutChannel, 2);

    routeAIntoB (xy);
    expectBPlaysTheMappedLine (files.rig.host);
}

TEST (GlobalMatrixRouteInTheWindow, Screenshots)
{
    FileActionsRig files;
    auto& editor = files.editor();
    inAMessage ([&] { editor.applyLoadedPreset (*patternsAandB()); });
    OnScreen screen (editor, editor.getWidth(), editor.getHeight());
    auto& xy = editor.xyLoader;
    auto& page = editor.stepEffects;
    pumpMessages (20);

    // The route lane while A sends on channel 1, and again once A's Out is "Matrix".
    auto& lane = routeAIntoB (xy);
    const auto area = xy.getScreenBounds();
    const auto brightest = [&area] (const juce::Image& image, juce::Component& box)
    {
        const auto r = box.getScreenBounds() - area.getPosition();
        float value = 0.0f;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                value = std::max (value, pixelAt (image, x, y).getPerceivedBrightness());
        return value;
    };
    pumpMessages (10);
    const auto inactive = renderScreenArea (area);
    saveScreenshot (inactive, "global-matrix-route/inactive-route-lane.png");

    auto& out = page.getMidiOutCombo();
    choose (out, kMatrixOut);
    pumpMessages (10);
    const auto active = renderScreenArea (area);
    saveScreenshot (active, "global-matrix-route/active-route-lane.png");
    EXPECT_LT (brightest (inactive, *lane.destinationBox), brightest (active, *lane.destinationBox) - 0.2f)
        << "the inactive route is dimmed";

    // "Out: Matrix" on the title bar, and its list open.
    const auto titleRow = page.getScreenBounds().withHeight (48);
    const auto title = renderScreenArea (titleRow);
    saveScreenshot (enlarged (title, 2), "global-matrix-route/title-bar-out-matrix.png");
    EXPECT_FALSE (isUniform (title));
    // The list opens in a window of its own; the shot covers the page and the list.
    const auto openLists = [&screen]
    {
        juce::Rectangle<int> menu;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible() && c != &screen.window())
                menu = menu.getUnion (c->getScreenBounds());
        return menu;
    };
    giveKeyboardFocus (out);
    out.showPopup();
    ASSERT_TRUE (pumpMessagesUntil ([&openLists] { return !openLists().isEmpty(); }, 5000)) << "the list opens";
    pumpMessages (40);
    const auto list = renderScreenArea (screen.window().getScreenBounds().getUnion (openLists()));
    saveScreenshot (list, "global-matrix-route/title-bar-out-list.png");
    EXPECT_FALSE (isUniform (list));
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (5);

    // The routing view and the bars.
    xy.toggleIoView();
    pumpMessages (10);
    saveScreenshot (renderScreenArea (xy.getScreenBounds()), "global-matrix-route/io-view-matrix.png");
    showLanes (xy);
    pumpMessages (10);
    const auto bars = renderScreenArea (xy.getScreenBounds());
    saveScreenshot (enlarged (bars, 2), "global-matrix-route/bars-matrix.png");
    EXPECT_GT (countDistinctColours (bars), 8);
}
