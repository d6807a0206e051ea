#include "editor/FileActionsRig.h"

#include "processor/InitPattern.h"
#include "processor/MessageThreadGate.h"
#include "support/InitBlock.h"
#include "support/gui/InAMessage.h"
#include "support/gui/XYLoaderGestures.h"
#include "xyloader/MadrigalEdits.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

using namespace velmo::test;

// Keys held through the host's MIDI while the window takes in another preset (the header's Load, a host's restore) or
// gives a block a new pattern (Paste, Load Pattern, Reset Pattern): what took the key before plays it again, and the
// key's note-off ends it there. A key let go before is not played again.

namespace
{
void renderAsTheHostPlays (ProcessorHost& host, int blocks)
{
    for (int block = 0; block < blocks; ++block)
    {
        host.renderBlock();
        host.runAsyncWork();
    }
}

// The note-ons on the channel since `from` events, by note.
std::map<int, int> noteOnsSince (const HostEvents& all, std::size_t from, int channel)
{
    std::map<int, int> notes;
    for (auto event = all.begin() + (std::ptrdiff_t) from; event != all.end(); ++event)
        if (event->kind == HostEvent::Kind::noteOn && event->channel == channel)
            ++notes[event->data1];
    return notes;
}

int notesStillSounding (const HostEvents& all)
{
    return (int) soundingNotes (noteEvents (all)).size();
}
} // namespace

// 60 is held on channel 4 and 67 was let go before; the Init block plays each key and the semitone above. The header
// loads a preset that plays on channel 2, then the host restores one that plays on channel 3: each plays 60 from
// its change, none plays 67, and 60's note-off ends the last.
TEST (HeldHostKeysInTheWindow, AKeyHeldThroughTheHostPlaysInEachPresetTakenInAndEndsWithItsNoteOff)
{
    constexpr int kIn = 4, kLoadedOut = 2, kRestoredOut = 3;
    FileActionsRig files;
    auto& host = files.rig.host;
    DeviceState preset;
    preset.blocks = {initBlock (kInvalidBlockId, "Init", 21, 108, 0, 0, kLoadedOut)};
    preset.name = "Two";
    const auto two = files.presets.getChildFile ("Two.vlmp");
    ASSERT_TRUE (PresetSerializer::savePresetToFile (preset, two));
    preset.name = "Three";
    preset.blocks.front().stepFx.midiOutChannel = kRestoredOut;
    juce::MemoryBlock restored;
    PresetSerializer::saveCompressedState (preset, restored);

    host.sendAndRoute (juce::MidiMessage::noteOn (kIn, 60, (juce::uint8) 90));
    host.sendAndRoute (juce::MidiMessage::noteOn (kIn, 67, (juce::uint8) 90));
    renderAsTheHostPlays (host, 10);
    host.sendAndRoute (juce::MidiMessage::noteOff (kIn, 67));

    struct Change
    {
        const char* what;
        int out;
        std::function<void()> take;
    };
    const Change changes[] = {
        {"the header's Load", kLoadedOut,
         [&]
         {
             files.answer = two;
             files.editor().presetHeader.onLoadPreset();
         }},
        {"a host's restore", kRestoredOut,
         [&] { files.processor().setStateInformation (restored.getData(), (int) restored.getSize()); }},
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        const auto from = host.events().size();
        change.take();
        pumpMessages (30);
        renderAsTheHostPlays (host, 20);
        const auto played = noteOnsSince (host.events(), from, change.out);
        EXPECT_GT (played.count (60) + played.count (61), 0u) << "the held key plays";
        EXPECT_EQ (played.count (67) + played.count (68), 0u) << "the key let go does not";
    }

    host.sendAndRoute (juce::MidiMessage::noteOff (kIn, 60));
    renderAsTheHostPlays (host, 20);
    EXPECT_EQ (notesStillSounding (host.events()), 0) << "its note-off ends it";
}

// B in the zones takes 60 on channel 1 and plays on 2; the madrigal's members M1 and M2 both take 60 on channel 5 and
// play on 6. D (notes 21..40, channel 1 in, 11 out) plays each key and the fifth above. A block given a new pattern
// under those held keys plays them again: B with D's pattern pasted or loaded (on 11) or reset to Init (on 1), M2
// with D's pasted (the fifth, 67, on the madrigal's 6). Both keys' note-offs then end everything.
TEST (HeldHostKeysInTheWindow, ABlockGivenANewPatternPlaysTheHeldKeysItSounded)
{
    constexpr int kCopyItem = 1, kPasteItem = 2, kResetItem = 3;
    constexpr std::uint64_t d = 8001, b = 8002, m1 = 8101, m2 = 8102;
    constexpr int kZoneIn = 1, kMadrigalIn = 5, kMadrigalOut = 6, kOwnOut = 11, kKey = 60, kFifth = 67;
    struct GestureCase
    {
        const char* what;
        std::uint64_t target;
        int item; // 0: Load Pattern
        int out;
        int note; // a note only the new pattern plays
    };
    const GestureCase cases[] = {
        {"Paste onto B", b, kPasteItem, kOwnOut, kFifth},
        {"Load Pattern into B", b, 0, kOwnOut, kFifth},
        {"Reset Pattern of B", b, kResetItem, 1, kKey + 1},
        {"Paste onto the member M2", m2, kPasteItem, kMadrigalOut, kFifth},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FileActionsRig files;
        auto& host = files.rig.host;
        auto& xy = files.editor().xyLoader;
        auto preset = std::make_unique<DeviceState>();
        preset->name = "Held";
        preset->blocks = {initBlock (d, "D", 21, 40, 0, kZoneIn, kOwnOut), initBlock (b, "B", 41, 108, 0, kZoneIn, 2),
                          initBlock (m1, "M1", 21, 108, 0, 0, 1), initBlock (m2, "M2", 21, 108, 0, 0, 1)};
        preset->blocks.front().intervalPattern.rows.front().semitones = kFifth - kKey;
        preset->blocks[1].intervalPattern.rows.front().semitones = 2;
        MadrigalState madrigal;
        madrigal.memberBlockIds = {m1, m2};
        madrigal.midiInChannel = kMadrigalIn;
        madrigal.midiOutChannel = kMadrigalOut;
        preset->madrigals = {madrigal};
        inAMessage ([&] { files.editor().applyLoadedPreset (*preset); });

        host.sendAndRoute (juce::MidiMessage::noteOn (kZoneIn, kKey, (juce::uint8) 100));
        host.sendAndRoute (juce::MidiMessage::noteOn (kMadrigalIn, kKey, (juce::uint8) 100));
        renderAsTheHostPlays (host, 10);
        ASSERT_EQ (noteOnsSince (host.events(), 0, c.out).count (c.note), 0u) << "the new pattern's note is new";

        const auto from = host.events().size();
        inAMessage (
            [&]
            {
                if (c.target == m2)
                {
                    ASSERT_TRUE (chooseFromBlockMenu (xy, d, kCopyItem));
                    xy.showMadrigalView (0);
                }
                else if (c.item == kPasteItem)
                {
                    ASSERT_TRUE (chooseFromBlockMenu (xy, d, kCopyItem));
                }
                if (c.item == 0)
                {
                    const auto& source = preset->blocks.front();
                    files.answer = writePatternFile (
                        files.patterns.getChildFile ("D.vlm"),
                        PatternSerializer::savePattern ("D", "uuid-of-D", source.intervalPattern, source.stepFx,
                                                        source.sequenceSettings, {}, &source.bankSequenceLayers, true));
                    SyntheticMouse (xy).click (
                        xy.blockToRect (xy.blocks[(size_t) xy.getBlockIndexForId (b)]).getCentre());
                    ASSERT_EQ (xy.selectedBlockIndex, xy.getBlockIndexForId (b));
                    files.editor().stepEffects.onLoadPatternRequested();
                    return;
                }
                ASSERT_TRUE (chooseFromBlockMenu (xy, c.target, c.item));
                if (c.item == kResetItem)
                    answerAlert ("Reset");
            });
        if (::testing::Test::HasFatalFailure())
            return;

        // Past the first step (a quarter note) into the second, which plays the new pattern's own note.
        renderAsTheHostPlays (host, 60);
        EXPECT_GT (noteOnsSince (host.events(), from, c.out).count (c.note), 0u)
            << "the block plays its new pattern from the held key";
        if (c.target == m2)
        {
            EXPECT_GT (noteOnsSince (host.events(), from, kMadrigalOut).count (kKey + 1), 0u) << "M1 plays on";
        }

        host.sendAndRoute (juce::MidiMessage::noteOff (kZoneIn, kKey));
        host.sendAndRoute (juce::MidiMessage::noteOff (kMadrigalIn, kKey));
        renderAsTheHostPlays (host, 20);
        EXPECT_EQ (notesStillSounding (host.events()), 0) << "the keys' note-offs end everything";
    }
}
