#include "editor/FileActionsRig.h"

#include "model/MidiCodes.h"
#include "processor/InitPattern.h"
#include "support/HeldKeyNotes.h"
#include "support/gui/XYLoaderGestures.h"
#include "xyloader/MadrigalEdits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

using namespace velmo::test;

// Copy Pattern and Paste Pattern from the XY Loader's block menu (and Load Pattern), where the target's surroundings
// differ from the copy's: a madrigal member keeps to its madrigal's routing, and a pattern copied from another block
// list listens to no block of the list it is pasted into.

namespace
{
constexpr int kCopyItem = 1, kPasteItem = 2;

PatternState initBlock (std::uint64_t id, const char* name, int low, int high, int lane, int in, int out)
{
    PatternState block;
    writeInitPattern (block);
    block.resetStepFxBankSequenceLayersFromSequenceSettings();
    block.blockId = id;
    block.name = block.blockName = name;
    block.noteMin = low;
    block.noteMax = high;
    block.laneIndex = lane;
    block.stepFx.midiInChannel = in;
    block.stepFx.midiOutChannel = out;
    return block;
}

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

// The MIDI In and Out boxes of the block's bubble, as the XY Loader shows them.
std::pair<juce::String, juce::String> bubbleBoxesOf (XYLoader& xy, std::uint64_t id)
{
    for (const auto& io : xy.patternBubbleIo)
        if (io.blockId == id && io.midiInBox != nullptr && io.midiOutBox != nullptr)
            return {io.midiInBox->getText(), io.midiOutBox->getText()};
    return {"(no boxes)", "(no boxes)"};
}
} // namespace

// D, in the grid, hears channel 6 and sends on 11; Madrigal 1 of three members hears channel 5, sends on 1 and toggles
// to its second member. D copied and pasted onto that member leaves it a member: it reads "Madrigal" in its slot and
// on the StepFX page, plays the shared input on the shared output and nothing on D's Out, and the host's saved state
// keeps D's routing aside for when it leaves the madrigal. For a Monophonic D, and for a Polyphonic D whose second
// bank has its own input, channel 7; the same for D saved to a pattern file and loaded into the member.
TEST (PatternPasteInTheWindow, APatternBroughtOntoAMadrigalMemberKeepsToTheMadrigal)
{
    constexpr std::uint64_t d = 7001, first = 7101, second = 7102, third = 7103;
    constexpr int kOwnIn = 6, kOwnOut = 11, kBankIn = 7, kSharedIn = 5, kSharedOut = 1, kBank = 1, kKey = 60;
    struct BroughtCase
    {
        const char* what;
        bool polyphonic;
        bool fromFile;
    };
    const BroughtCase cases[] = {{"pasted, Monophonic", false, false},
                                 {"pasted, Polyphonic with a bank's own input", true, false},
                                 {"loaded from a file, Polyphonic with a bank's own input", true, true}};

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
        editor.applyLoadedPreset (*preset);

        if (c.fromFile)
        {
            const auto& source = preset->blocks.front();
            files.answer = writePatternFile (files.patterns.getChildFile ("D.vlm"),
                                             PatternSerializer::savePattern ("D", "uuid-of-D", source.intervalPattern,
                                                                             source.stepFx, source.sequenceSettings, {},
                                                                             &source.bankSequenceLayers, true));
            xy.showMadrigalView (0);
            SyntheticMouse (xy).click (
                MadrigalEdits::slotParts (madrigalSlotOf (xy, second)).name.getCentre().toFloat());
            ASSERT_EQ (xy.selectedBlockIndex, xy.getBlockIndexForId (second)) << "its slot selects it";
            editor.stepEffects.onLoadPatternRequested();
        }
        else
        {
            ASSERT_TRUE (chooseFromBlockMenu (xy, d, kCopyItem));
            xy.showMadrigalView (0);
            ASSERT_TRUE (chooseFromBlockMenu (xy, second, kPasteItem));
        }

        ASSERT_EQ (files.processor().focusedBlockIndex, files.processor().blockIndexForId (second));
        EXPECT_EQ (files.processor().currentPatternName, c.fromFile ? "D" : "Copy of D");
        EXPECT_EQ (bubbleBoxesOf (xy, second), (std::pair<juce::String, juce::String>{"Madrigal", "Madrigal"}));
        EXPECT_EQ (editor.stepEffects.getMidiInCombo().getText(), "In: Madrigal");
        EXPECT_EQ (editor.stepEffects.getMidiOutCombo().getText(), "Out: Madrigal");

        const auto saved = files.savedState();
        const auto* member = savedBlock (saved, second);
        ASSERT_NE (member, nullptr);
        EXPECT_EQ (member->stepFx.midiInChannel, -1) << "the shared input, none of its own";
        EXPECT_EQ (member->stepFx.midiOutChannel, kSharedOut);
        EXPECT_FALSE (member->stepFx.banks[kBank].separateMidiInput);
        ASSERT_TRUE (member->routingBeforeMadrigal.has_value()) << "D's routing is kept for when it leaves";
        EXPECT_EQ (member->routingBeforeMadrigal->midiInChannel, kOwnIn);
        EXPECT_EQ (member->routingBeforeMadrigal->midiOutChannel, kOwnOut);
        EXPECT_EQ (member->routingBeforeMadrigal->banks[kBank].separateMidiInput, c.polyphonic);
        if (c.polyphonic)
            EXPECT_EQ (member->routingBeforeMadrigal->banks[kBank].midiInOverrideChannel, kBankIn);

        auto played = notesPlayedByChannel (files.rig.host, kKey, kSharedIn);
        EXPECT_FALSE (played[kSharedOut].empty()) << "the member plays the shared input on the shared output";
        EXPECT_TRUE (played[kOwnOut].empty()) << "and nothing on D's Out";
    }
}
