#include "editor/FileActionsRig.h"

#include "model/MidiCodes.h"
#include "processor/InitPattern.h"
#include "processor/MessageThreadGate.h"
#include "support/HeldKeyNotes.h"
#include "support/InitBlock.h"
#include "support/gui/InAMessage.h"
#include "support/gui/XYLoaderGestures.h"
#include "xyloader/MadrigalEdits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

using namespace velmo::test;

// Copy Pattern and Paste Pattern from the XY Loader's block menu (and Load Pattern), where the target's surroundings
// differ from the copy's: a madrigal member keeps to its madrigal's routing, and a pattern copied from another block
// list listens to no block of the list it is pasted into.

namespace
{
constexpr int kCopyItem = 1, kPasteItem = 2, kResetItem = 3;

void listenTo (PatternState& block, int sourceIndex)
{
    block.stepFx.midiInChannel = MidiCodes::otherPattern;
    block.stepFx.internalMidiSourceBlock = sourceIndex;
    block.internalMidiSourceBlock = sourceIndex;
}

const PatternState* savedBlock (const DeviceState& state, std::uint64_t id)
{
    const auto found = std::find_if (state.blocks.begin(), state.blocks.end(),
                                     [id] (const PatternState& block) { return block.blockId == id; });
    return found != state.blocks.end() ? &*found : nullptr;
}

// The notes sounding on `channel` after the host's events: note-ons not yet ended by a note-off.
int notesSoundingOn (const HostEvents& events, int channel)
{
    std::map<int, int> open;
    for (const auto& event : events)
        if (event.channel == channel &&
            (event.kind == HostEvent::Kind::noteOn || event.kind == HostEvent::Kind::noteOff))
            open[event.data1] += event.kind == HostEvent::Kind::noteOn ? 1 : -1;
    return (int) std::count_if (open.begin(), open.end(), [] (const auto& note) { return note.second > 0; });
}

void renderWithTheMessageThreadsWork (ProcessorHost& host, int blocks)
{
    for (int block = 0; block < blocks; ++block)
    {
        host.renderBlock();
        host.runAsyncWork();
    }
}

// The MIDI In and Out boxes of the block's bubble, as the XY Loader shows them.
std::pair<juce::String, juce::String> bubbleBoxesOf (XYLoader& xy, std::uint64_t id)
{
    for (const auto& io : xy.patternBubbleIo)
        if (io.blockId == id && io.midiInBox != nullptr && io.midiOutBox != nullptr)
            return {io.midiInBox->getText(), io.midiOutBox->getText()};
    return {"(no boxes)", "(no boxes)"};
}
} // namespace

// D, in the grid, hears channel 6 and sends on 11; Madrigal 1 of three members hears channel 5, sends on 2 and toggles
// to its second member. D copied and pasted onto that member leaves it a member: it reads "Madrigal" in its slot and
// on the StepFX page, plays the shared input on the shared output and nothing on D's Out, and the host's saved state
// keeps D's routing aside for when it leaves the madrigal. For a Monophonic D, and for a Polyphonic D whose second
// bank has its own input, channel 7; the same for D saved to a pattern file and loaded into the member, and for the
// member reset to Init, whose own routing (every channel in, Out 1) is kept aside.
TEST (PatternPasteInTheWindow, APatternBroughtOntoAMadrigalMemberKeepsToTheMadrigal)
{
    constexpr std::uint64_t d = 7001, first = 7101, second = 7102, third = 7103;
    constexpr int kOwnIn = 6, kOwnOut = 11, kBankIn = 7, kSharedIn = 5, kSharedOut = 2, kBank = 1, kKey = 60;
    constexpr int kInitIn = 0, kInitOut = 1;
    enum class Gesture
    {
        paste,
        loadFromFile,
        reset
    };
    struct BroughtCase
    {
        const char* what;
        bool polyphonic;
        Gesture gesture;
    };
    const BroughtCase cases[] = {
        {"pasted, Monophonic", false, Gesture::paste},
        {"pasted, Polyphonic with a bank's own input", true, Gesture::paste},
        {"loaded from a file, Polyphonic with a bank's own input", true, Gesture::loadFromFile},
        {"reset to Init", false, Gesture::reset}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FileActionsRig files;
        auto& editor = files.editor();
        auto& xy = editor.xyLoader;
        auto preset = std::make_unique<DeviceState>();
        preset->name = "Madrigal and D";
        preset->blocks.push_back (initBlock (d, "D", 21, 40, 0, kOwnIn, kOwnOut));
        if (c.polyphonic)
        {
            auto& stepFx = preset->blocks.back().stepFx;
            stepFx.midiInputHandling = 1;
            stepFx.banks[kBank].separateMidiInput = true;
            stepFx.banks[kBank].midiInOverrideChannel = kBankIn;
        }
        for (const auto id : {first, second, third})
            preset->blocks.push_back (initBlock (id, "Init", 21, 108, 0, 0, 1));
        MadrigalState madrigal;
        madrigal.memberBlockIds = {first, second, third};
        madrigal.midiInChannel = kSharedIn;
        madrigal.midiOutChannel = kSharedOut;
        madrigal.behaviourId = 1; // Toggle
        madrigal.toggleMemberIndex = 1;
        preset->madrigals = {madrigal};

        {
            const MessageThreadGate::ScopedMessage message;
            editor.applyLoadedPreset (*preset);
            switch (c.gesture)
            {
            case Gesture::loadFromFile:
            {
                const auto& source = preset->blocks.front();
                files.answer = writePatternFile (
                    files.patterns.getChildFile ("D.vlm"),
                    PatternSerializer::savePattern ("D", "uuid-of-D", source.intervalPattern, source.stepFx,
                                                    source.sequenceSettings, {}, &source.bankSequenceLayers, true));
                xy.showMadrigalView (0);
                SyntheticMouse (xy).click (
                    MadrigalEdits::slotParts (madrigalSlotOf (xy, second)).name.getCentre().toFloat());
                ASSERT_EQ (xy.selectedBlockIndex, xy.getBlockIndexForId (second)) << "its slot selects it";
                editor.stepEffects.onLoadPatternRequested();
                break;
            }
            case Gesture::paste:
                ASSERT_TRUE (chooseFromBlockMenu (xy, d, kCopyItem));
                xy.showMadrigalView (0);
                ASSERT_TRUE (chooseFromBlockMenu (xy, second, kPasteItem));
                break;
            case Gesture::reset:
                xy.showMadrigalView (0);
                ASSERT_TRUE (chooseFromBlockMenu (xy, second, kResetItem));
                answerAlert ("Reset");
                break;
            }
        }

        const bool reset = c.gesture == Gesture::reset;
        const int keptIn = reset ? kInitIn : kOwnIn, keptOut = reset ? kInitOut : kOwnOut;
        const char* const expectedName = c.gesture == Gesture::loadFromFile ? "D" : reset ? "Init" : "Copy of D";
        ASSERT_EQ (files.processor().focusedBlockIndex, files.processor().blockIndexForId (second));
        EXPECT_EQ (files.processor().currentPatternName, expectedName);
        EXPECT_EQ (bubbleBoxesOf (xy, second), (std::pair<juce::String, juce::String>{"Madrigal", "Madrigal"}));
        EXPECT_EQ (editor.stepEffects.getMidiInCombo().getText(), "In: Madrigal");
        EXPECT_EQ (editor.stepEffects.getMidiOutCombo().getText(), "Out: Madrigal");

        const auto saved = files.savedState();
        const auto* member = savedBlock (saved, second);
        ASSERT_NE (member, nullptr);
        EXPECT_EQ (member->stepFx.midiInChannel, -1) << "the shared input, none of its own";
        EXPECT_EQ (member->stepFx.midiOutChannel, kSharedOut);
        EXPECT_FALSE (member->stepFx.banks[kBank].separateMidiInput);
        ASSERT_TRUE (member->routingBeforeMadrigal.has_value()) << "its own routing is kept for when it leaves";
        EXPECT_EQ (member->routingBeforeMadrigal->midiInChannel, keptIn);
        EXPECT_EQ (member->routingBeforeMadrigal->midiOutChannel, keptOut);
        EXPECT_EQ (member->routingBeforeMadrigal->banks[kBank].separateMidiInput, c.polyphonic);
        if (c.polyphonic)
            EXPECT_EQ (member->routingBeforeMadrigal->banks[kBank].midiInOverrideChannel, kBankIn);

        auto played = notesPlayedByChannel (files.rig.host, kKey, kSharedIn);
        EXPECT_FALSE (played[kSharedOut].empty()) << "the member plays the shared input on the shared output";
        EXPECT_TRUE (played[keptOut].empty()) << "and nothing on an Out of its own";
        EXPECT_TRUE (notesPlayedByChannel (files.rig.host, kKey, kInitOut)[kInitOut].empty())
            << "and takes no channel of its own";
    }
}

// B listens to A in preset One; B is copied, then the block list is replaced whole, and the copy is pasted onto a
// block of the new list. Preset Two, saved in an earlier run, holds blocks with the ids One's had, and Init keeps the
// first block's id: the pasted pattern's input names a pattern that cannot be found, as a pattern file's does, and it
// plays none of the new blocks' notes.
TEST (PatternPasteInTheWindow, APatternCopiedBeforeTheBlockListWasReplacedListensToNoBlockOfTheNewOne)
{
    constexpr std::uint64_t a = 1, b = 2, c = 3;
    constexpr int kSourceOut = 2, kCopiedOut = 6, kPastedOut = 7, kOtherOut = 3, kSourceKey = 30;

    FileActionsRig files;
    auto& editor = files.editor();
    auto& xy = editor.xyLoader;

    DeviceState one;
    one.name = "One";
    one.blocks = {initBlock (a, "A", 21, 50, 0, 0, kSourceOut), initBlock (b, "B", 51, 80, 1, 0, kCopiedOut),
                  initBlock (c, "C", 81, 108, 2, 0, 4)};
    listenTo (one.blocks[1], 0);
    DeviceState two;
    two.name = "Two";
    // "Other Lead" carries A's id, "Pad" B's.
    two.blocks = {initBlock (a, "Other Lead", 21, 50, 0, 0, kOtherOut), initBlock (b, "Pad", 51, 108, 1, 0, 4)};
    const auto oneFile = files.presets.getChildFile ("One.vlmp");
    const auto twoFile = files.presets.getChildFile ("Two.vlmp");
    ASSERT_TRUE (PresetSerializer::savePresetToFile (one, oneFile));
    ASSERT_TRUE (PresetSerializer::savePresetToFile (two, twoFile));

    const auto loadFromTheHeader = [&] (const juce::File& file)
    {
        files.answer = file;
        editor.presetHeader.onLoadPreset();
    };
    struct ReplacementCase
    {
        const char* what;
        std::function<std::uint64_t()> replaceAndChooseTarget;
    };
    const ReplacementCase cases[] = {
        {"header Load of another preset",
         [&]
         {
             loadFromTheHeader (twoFile);
             return b;
         }},
        {"header Load of the same preset again",
         [&]
         {
             loadFromTheHeader (oneFile);
             return c;
         }},
        {"Init, then a block drawn",
         [&]
         {
             editor.presetHeader.requestInitializePreset();
             answerAlert ("Initialize");
             drawBlockByHand (xy, 90, 100);
             return xy.blocks.back().id;
         }},
        {"host restore of another preset",
         [&]
         {
             juce::MemoryBlock stored;
             PresetSerializer::presetToMemoryBlock (PresetSerializer::savePreset (two), stored);
             files.processor().setStateInformation (stored.getData(), (int) stored.getSize());
             pumpMessages (60);
             return b;
         }},
    };

    for (const auto& replacement : cases)
    {
        SCOPED_TRACE (replacement.what);
        inAMessage ([&] { editor.loadPresetFile (oneFile); });
        ASSERT_TRUE (chooseFromBlockMenu (xy, b, kCopyItem));
        ASSERT_EQ (editor.stepEffects.getMidiInCombo().getText(), "In: A");

        const auto target = replacement.replaceAndChooseTarget();
        ASSERT_GE (xy.getBlockIndexForId (a), 0) << "a block of the new list carries A's id";
        ASSERT_TRUE (chooseFromBlockMenu (xy, target, kPasteItem));

        const int index = files.processor().blockIndexForId (target);
        ASSERT_EQ (files.processor().focusedBlockIndex, index);
        EXPECT_EQ (editor.stepEffects.getMidiInCombo().getText(), "In: Missing Pattern");
        EXPECT_EQ (files.block (index).stepFx.internalMidiSourceBlock, -1);
        const auto savedState = files.savedState();
        const auto* saved = savedBlock (savedState, target);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->internalMidiSourceBlock, -1) << "the host's saved state names no source";
        // An Out of its own, to tell it from B, which listens to A again after One is loaded again.
        inAMessage ([&]
                    { editor.stepEffects.getMidiOutCombo().setSelectedId (kPastedOut, juce::sendNotificationSync); });
        const auto played = notesPlayedByChannel (files.rig.host, kSourceKey);
        EXPECT_FALSE (played.empty()) << "the block with A's id plays";
        EXPECT_EQ (played.count (kPastedOut), 0u) << "the pasted pattern does not play its notes";
    }
}

// Madrigal A = {A1, A2} hears channel 3, takes turns and sends on 4; Madrigal B = {B1, B2} hears channel 5; D, in the
// grid, hears channel 9 and sends on 11. A key held on channel 3 plays A1. Whatever gives one of B's members a new
// pattern (D pasted, D's file loaded, Reset Pattern, a host's restore of D into the first block, B1) leaves A playing
// with the key still down, and A2's turn next.
TEST (PatternPasteInTheWindow, AGestureOnOneMadrigalsMemberLeavesTheOtherMadrigalPlaying)
{
    constexpr std::uint64_t b1 = 7201, b2 = 7202, a1 = 7301, a2 = 7302, d = 7001;
    constexpr int kAIn = 3, kAOut = 4, kKey = 60, kRoundRobin = 2;
    struct GestureCase
    {
        const char* what;
        std::function<void (FileActionsRig&, const PatternState& source)> gesture;
    };
    const auto showB = [] (FileActionsRig& files) { files.editor().xyLoader.showMadrigalView (1); };
    const GestureCase cases[] = {
        {"Paste",
         [&] (FileActionsRig& files, const PatternState&)
         {
             auto& xy = files.editor().xyLoader;
             ASSERT_TRUE (chooseFromBlockMenu (xy, d, kCopyItem));
             showB (files);
             ASSERT_TRUE (chooseFromBlockMenu (xy, b2, kPasteItem));
         }},
        {"Load Pattern",
         [&] (FileActionsRig& files, const PatternState& source)
         {
             files.answer = writePatternFile (files.patterns.getChildFile ("D.vlm"),
                                              PatternSerializer::savePattern ("D", "uuid-of-D", source.intervalPattern,
                                                                              source.stepFx, source.sequenceSettings,
                                                                              {}, &source.bankSequenceLayers, true));
             auto& xy = files.editor().xyLoader;
             showB (files);
             SyntheticMouse (xy).click (MadrigalEdits::slotParts (madrigalSlotOf (xy, b2)).name.getCentre().toFloat());
             ASSERT_EQ (xy.selectedBlockIndex, xy.getBlockIndexForId (b2));
             files.editor().stepEffects.onLoadPatternRequested();
         }},
        {"Reset Pattern",
         [&] (FileActionsRig& files, const PatternState&)
         {
             showB (files);
             ASSERT_TRUE (chooseFromBlockMenu (files.editor().xyLoader, b2, kResetItem));
             answerAlert ("Reset");
         }},
        {"a host's restore of one pattern",
         [&] (FileActionsRig& files, const PatternState& source)
         {
             juce::MemoryBlock bytes;
             juce::MemoryOutputStream stream (bytes, false);
             PatternSerializer::savePattern ("D", "uuid-of-D", source.intervalPattern, source.stepFx,
                                             source.sequenceSettings, {}, &source.bankSequenceLayers, true)
                 .writeToStream (stream);
             stream.flush();
             files.processor().setStateInformation (bytes.getData(), (int) bytes.getSize());
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FileActionsRig files;
        auto& host = files.rig.host;
        auto preset = std::make_unique<DeviceState>();
        preset->name = "Two madrigals";
        for (const auto id : {b1, b2, a1, a2})
            preset->blocks.push_back (initBlock (id, "Init", 21, 108, 0, 0, 1));
        preset->blocks.push_back (initBlock (d, "D", 21, 40, 0, 9, 11));
        MadrigalState a;
        a.memberBlockIds = {a1, a2};
        a.midiInChannel = kAIn;
        a.midiOutChannel = kAOut;
        a.behaviourId = kRoundRobin;
        MadrigalState b;
        b.memberBlockIds = {b1, b2};
        b.midiInChannel = 5;
        b.midiOutChannel = 6;
        preset->madrigals = {a, b};
        {
            const MessageThreadGate::ScopedMessage message;
            files.editor().applyLoadedPreset (*preset);
        }

        host.sendAndRoute (juce::MidiMessage::noteOn (kAIn, kKey, (juce::uint8) 100));
        renderWithTheMessageThreadsWork (host, 10);
        const int sounding = notesSoundingOn (host.events(), kAOut);
        ASSERT_GT (sounding, 0) << "A plays the held key";
        const auto& cursors = files.processor().madrigalRoundRobinCursors;
        ASSERT_EQ (cursors[0], 1);

        {
            const MessageThreadGate::ScopedMessage message;
            c.gesture (files, preset->blocks.back());
        }
        if (::testing::Test::HasFatalFailure())
            return;

        renderWithTheMessageThreadsWork (host, 20);
        EXPECT_EQ (notesSoundingOn (host.events(), kAOut), sounding) << "A sounds on with the key still down";
        EXPECT_EQ (cursors[0], 1) << "A2's turn is next";
        host.sendAndRoute (juce::MidiMessage::noteOff (kAIn, kKey));
    }
}

// Madrigal 1 = {Init, B, C} hears channel 5 and sends on 2, C listening to B only; Madrigal 2 = {E, F} hears every
// channel, takes turns and sends on 3; D, in the grid, hears channel 9. A key held on channel 3 plays E. C, listening
// to its fellow each time, is reset, given D pasted (copied first) and given D's file; then a block is drawn and D
// switched off. Madrigal 2 sounds on throughout with the key still down and F's turn next, and the window shows the
// madrigals as they play.
TEST (PatternPasteInTheWindow, AMemberListeningToItsFellowGivenANewPatternSilencesNoOtherMadrigalThenOrLater)
{
    constexpr std::uint64_t first = 8101, b = 8102, c = 8103, e = 8201, f = 8202, d = 8001;
    constexpr int kHeldChannel = 3, kOut2 = 3, kKey = 60, kRoundRobin = 2, kDeactivateItem = 4;

    FileActionsRig files;
    auto& editor = files.editor();
    auto& xy = editor.xyLoader;
    auto& processor = files.processor();
    auto& host = files.rig.host;
    auto preset = std::make_unique<DeviceState>();
    preset->name = "Two madrigals, a member listening";
    for (const auto id : {first, b, c, e, f})
        preset->blocks.push_back (initBlock (id, "Init", 21, 108, 0, 0, 1));
    preset->blocks.push_back (initBlock (d, "D", 21, 40, 0, 9, 11));
    listenTo (preset->blocks[2], 1);
    MadrigalState one;
    one.memberBlockIds = {first, b, c};
    one.membersNotReceivingInput = {c};
    one.midiInChannel = 5;
    one.midiOutChannel = 2;
    MadrigalState two;
    two.memberBlockIds = {e, f};
    two.midiInChannel = 0;
    two.midiOutChannel = kOut2;
    two.behaviourId = kRoundRobin;
    preset->madrigals = {one, two};
    inAMessage ([&] { editor.applyLoadedPreset (*preset); });
    ASSERT_TRUE (chooseFromBlockMenu (xy, d, kCopyItem));
    const auto& source = preset->blocks.back();
    files.answer = writePatternFile (files.patterns.getChildFile ("D.vlm"),
                                     PatternSerializer::savePattern ("D", "uuid-of-D", source.intervalPattern,
                                                                     source.stepFx, source.sequenceSettings, {},
                                                                     &source.bankSequenceLayers, true));

    host.sendAndRoute (juce::MidiMessage::noteOn (kHeldChannel, kKey, (juce::uint8) 100));
    renderWithTheMessageThreadsWork (host, 10);
    const int sounding = notesSoundingOn (host.events(), kOut2);
    ASSERT_GT (sounding, 0) << "Madrigal 2 plays the held key";
    const auto& cursors = processor.madrigalRoundRobinCursors;
    ASSERT_EQ (cursors[1], 1);

    const auto listensToB = [&]
    {
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        const auto& notReceiving = processor.madrigals[0].membersNotReceivingInput;
        const auto& stepFx = processor.blocks[(size_t) processor.blockIndexForId (c)]->state.stepFx;
        return std::find (notReceiving.begin(), notReceiving.end(), c) != notReceiving.end() &&
               stepFx.midiInChannel == MidiCodes::otherPattern &&
               stepFx.internalMidiSourceBlock == processor.blockIndexForId (b);
    };
    const auto letCListenToB = [&]
    {
        inAMessage ([&]
                    { xy.setMadrigalMemberMidiInRoute (xy.getBlockIndexForId (c), false, xy.getBlockIndexForId (b)); });
        ASSERT_TRUE (listensToB());
    };
    const auto expectMadrigal2PlaysOn = [&] (const char* after)
    {
        renderWithTheMessageThreadsWork (host, 20);
        EXPECT_EQ (notesSoundingOn (host.events(), kOut2), sounding) << after << ": Madrigal 2 sounds on";
        EXPECT_EQ (cursors[1], 1) << after << ": F's turn is next";
        const ProcessorLock::ScopedLockType lock (processor.processorLock);
        EXPECT_TRUE (xy.madrigals == processor.madrigals) << after << ": the window shows the madrigals that play";
    };

    ASSERT_TRUE (listensToB());
    inAMessage ([&] { xy.showMadrigalView (0); });
    ASSERT_TRUE (chooseFromBlockMenu (xy, c, kResetItem));
    answerAlert ("Reset");
    expectMadrigal2PlaysOn ("Reset Pattern");

    letCListenToB();
    ASSERT_TRUE (chooseFromBlockMenu (xy, c, kPasteItem));
    expectMadrigal2PlaysOn ("Paste Pattern");

    letCListenToB();
    SyntheticMouse (xy).click (MadrigalEdits::slotParts (madrigalSlotOf (xy, c)).name.getCentre().toFloat());
    ASSERT_EQ (xy.selectedBlockIndex, xy.getBlockIndexForId (c));
    inAMessage ([&] { editor.stepEffects.onLoadPatternRequested(); });
    expectMadrigal2PlaysOn ("Load Pattern");

    drawBlockByHand (xy, 80, 90);
    expectMadrigal2PlaysOn ("a block drawn");
    ASSERT_TRUE (chooseFromBlockMenu (xy, d, kDeactivateItem));
    ASSERT_FALSE (xy.blocks[(size_t) xy.getBlockIndexForId (d)].active);
    expectMadrigal2PlaysOn ("D deactivated");
    host.sendAndRoute (juce::MidiMessage::noteOff (kHeldChannel, kKey));
}

// D listens to X at x4 and is pasted onto member B of a full madrigal; B is deleted from its slot, the slot filled
// again, and Ctrl+Z brings B back onto the grid: it listens to X at x4, as the pattern it was given did.
TEST (PatternPasteInTheWindow, APastedPatternsInputComesBackWithItsClockWhenTheMemberLeaves)
{
    constexpr std::uint64_t x = 8301, d = 8302, b1 = 8311, b2 = 8312, b3 = 8313, b4 = 8314;
    constexpr int kClock = 4;

    FileActionsRig files;
    auto& editor = files.editor();
    auto& xy = editor.xyLoader;
    auto& processor = files.processor();
    auto preset = std::make_unique<DeviceState>();
    preset->name = "A full madrigal";
    preset->blocks.push_back (initBlock (x, "X", 21, 40, 0, 1, 2));
    preset->blocks.push_back (initBlock (d, "D", 41, 60, 0, 0, 11));
    listenTo (preset->blocks[1], 0);
    preset->blocks[1].stepFx.internalMidiClockMultiplier = kClock;
    preset->blocks[1].internalMidiClockMultiplier = kClock;
    for (const auto id : {b1, b2, b3, b4})
        preset->blocks.push_back (initBlock (id, "Init", 21, 108, 0, 0, 1));
    MadrigalState madrigal;
    madrigal.memberBlockIds = {b1, b2, b3, b4};
    madrigal.midiInChannel = 5;
    madrigal.midiOutChannel = 6;
    preset->madrigals = {madrigal};
    inAMessage ([&] { editor.applyLoadedPreset (*preset); });

    ASSERT_TRUE (chooseFromBlockMenu (xy, d, kCopyItem));
    ASSERT_EQ (editor.stepEffects.getClockMultiplierCombo().getText(), "x4");
    inAMessage ([&] { xy.showMadrigalView (0); });
    ASSERT_TRUE (chooseFromBlockMenu (xy, b2, kPasteItem));
    ASSERT_EQ (xy.selectedBlockIndex, xy.getBlockIndexForId (b2));
    inAMessage ([&] { xy.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)); });
    ASSERT_LT (xy.getBlockIndexForId (b2), 0);
    SyntheticMouse (xy).click (xy.getMadrigalPatternSlotBounds (3).getCentre().toFloat());
    ASSERT_EQ (xy.madrigals[0].memberBlockIds.size(), 4u) << "the madrigal is full again";
    inAMessage ([&] { xy.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 'z')); });
    ASSERT_GE (xy.getBlockIndexForId (b2), 0);
    ASSERT_LT (xy.getMadrigalIndexForBlockId (b2), 0) << "B is back on the grid";

    const int index = processor.blockIndexForId (b2);
    const auto& stepFx = processor.blocks[(size_t) index]->state.stepFx;
    EXPECT_EQ (stepFx.midiInChannel, MidiCodes::otherPattern);
    EXPECT_EQ (stepFx.internalMidiSourceBlock, processor.blockIndexForId (x));
    EXPECT_EQ (stepFx.internalMidiClockMultiplier, kClock);
    inAMessage ([&] { xy.selectBlock (xy.getBlockIndexForId (b2)); });
    EXPECT_EQ (editor.stepEffects.getMidiInCombo().getText(), "In: X");
    EXPECT_EQ (editor.stepEffects.getClockMultiplierCombo().getText(), "x4");
}
