#include "editor/FileActionsRig.h"
#include "support/gui/InAMessage.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace velmo::test;

// The StepFX rows in the real window over the real processor: an interval added on the Intervals page, a notch on Cut
// and a stack bank grown in the sequence panel reach the rows and what the host hears, with no further edit.

namespace
{
constexpr std::int64_t kBeat = 22050; // a step of the Init pattern at 120 BPM and 44.1 kHz

// The notes played while a key is held for `steps` steps, grouped by the sample they start on.
std::map<std::int64_t, std::vector<int>> playHeld (ProcessorHost& host, int steps)
{
    const auto before = host.events().size();
    host.sendAndRoute (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90));
    host.renderUntil (host.host.getSamplePosition() + steps * kBeat - 1000);
    host.sendAndRoute (juce::MidiMessage::noteOff (1, 60));
    host.renderUntil (host.host.getSamplePosition() + kBeat);
    host.runAsyncWork();
    std::map<std::int64_t, std::vector<int>> chords;
    for (auto i = before; i < host.events().size(); ++i)
        if (const auto& event = host.events()[i]; event.kind == HostEvent::Kind::noteOn)
            chords[event.sample].push_back (event.data1);
    return chords;
}

// The first note of each step, in order.
std::vector<int> melody (const std::map<std::int64_t, std::vector<int>>& chords)
{
    std::vector<int> notes;
    for (const auto& [sample, chord] : chords)
        notes.push_back (chord.front());
    return notes;
}

juce::Button* childButtonWithTooltip (juce::Component& parent, const juce::String& tooltip)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getTooltip() == tooltip)
            return button;
    return nullptr;
}

struct RowsWindow
{
    RowsWindow()
    {
        page.switchView (StepEffects::stepsView);
        pumpMessages (20);
    }

    FileActionsRig files;
    ProcessorHost& host = files.rig.host;
    StepEffects& page = files.editor().stepEffects;
    IntervalInputComponent& intervals = files.editor().intervalInput;
    SequenceControls& sequence = files.editor().sequenceControls;
};
} // namespace

TEST (RowsFollowInTheWindow, IntervalsCutAndStackBanksReachTheRowsAndWhatPlays)
{
    RowsWindow window;
    auto& page = window.page;
    auto rowsAre = [&page] (int count)
    { return pumpMessagesUntil ([&] { return page.getRowCount() == count; }, 2000); };

    // Row 1 a major third: C E G#, three steps, and three rows at the page's next look.
    inAMessage ([&] { window.intervals.getIntervalBox (1).setSelectedId (4, juce::sendNotificationSync); });
    ASSERT_TRUE (rowsAre (3));
    EXPECT_EQ (melody (playHeld (window.host, 8)), (std::vector<int>{60, 64, 68, 60, 64, 68, 60, 64}));

    // An added interval brings its rows at once: the button's own handler, run directly, leaves no timer a turn.
    inAMessage ([&] { window.intervals.getAddButton().onClick(); });
    ASSERT_EQ (window.intervals.getIntervalCount(), 2);
    const int notes = (int) window.files.processor().intervalSequence.getMidiSequence().size();
    ASSERT_NE (notes, 3);
    EXPECT_EQ (page.getRowCount(), std::min (notes, 64));
    // Major third then major second: C E F# A#, four steps played in turn.
    inAMessage ([&] { window.intervals.getIntervalBox (2).setSelectedId (2, juce::sendNotificationSync); });
    ASSERT_TRUE (rowsAre (4));
    EXPECT_EQ (melody (playHeld (window.host, 8)), (std::vector<int>{60, 64, 66, 70, 60, 64, 66, 70}));

    // One notch down on Cut leaves out the last step.
    auto& cut = page.getCutKnob();
    SyntheticMouse (cut).wheel (cut.getLocalBounds().getCentre().toFloat(), 0.0f, -0.15f);
    EXPECT_EQ ((int) cut.slider.getValue(), 3);
    ASSERT_TRUE (rowsAre (3));
    EXPECT_EQ (melody (playHeld (window.host, 8)), (std::vector<int>{60, 64, 66, 60, 64, 66, 60, 64}));

    // Step 1 stacks bank A; the Stack Gate follows the bank as the sequence panel grows and shrinks it, and so does
    // the number of notes step 1 sounds.
    page.switchView (StepEffects::stacksView);
    pumpMessages (20);
    auto& stack = page.getKnob (stepfx::stackBankColumn, 0);
    SyntheticMouse (stack).wheel (stack.getLocalBounds().getCentre().toFloat(), 0.0f, 0.15f);
    auto* add = childButtonWithTooltip (window.sequence, "Add Stack Note");
    auto* remove = childButtonWithTooltip (window.sequence, "Remove Stack Note");
    ASSERT_NE (add, nullptr);
    ASSERT_NE (remove, nullptr);
    auto& gate = page.getKnob (stepfx::stackGateColumn, 0);
    auto gateIs = [&gate] (int size)
    {
        return pumpMessagesUntil ([&] { return (int) gate.slider.getMaximum() == size; }, 2000) &&
               (int) gate.slider.getValue() == size;
    };
    auto firstChordSize = [&window]
    {
        const auto chords = playHeld (window.host, 2);
        return chords.empty() ? 0 : (int) chords.begin()->second.size();
    };

    add->triggerClick();
    add->triggerClick();
    ASSERT_TRUE (gateIs (2));
    EXPECT_TRUE (gate.isEnabled());
    EXPECT_EQ (firstChordSize(), 3) << "the step's note and both stack notes";

    remove->triggerClick();
    ASSERT_TRUE (gateIs (1));
    EXPECT_EQ (firstChordSize(), 2);
}
