/*
 * Drives the on-screen piano with synthetic mouse moves, playback calls and change messages, and
 * checks what it reports, stores and draws. Where callbacks matter they are collected as short
 * strings in one list, so a single comparison covers their order, number and values. Other tests
 * read the display state or the repaint counter, and the screen test renders the keys and samples
 * pixels at places worked out from PianoKeyGeometry. The last test opens a whole standalone
 * window, where a pressed key must reach the processor, start the engine and come back as a
 * playing note on the same piano.
 */
#include "panes/KbDisplayPiano.h"

#include "editor/EditorWiringTestRig.h"
#include "model/IntervalSequence.h"
#include "panes/PianoKeyGeometry.h"
#include "support/PatternBuildCall.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// A 520 x 100 piano (white keys 10 px wide) whose note callbacks are written down.
struct PianoRig
{
    // The callbacks hold this, so a rig must stay at the address where it was built; the tests
    // create it in place and do not move it.
    PianoRig()
    {
        // The keys run from A0 (21) to C8 (108), 52 of them white. A0, B0 and three octaves of
        // seven come before C4, so C4 has index 23 and covers x 230 to 240.
        piano.setSize (520, 100);
        piano.onNoteOn = [this] (int note, int velocity)
        { calls.push_back ("on " + std::to_string (note) + " " + std::to_string (velocity)); };
        piano.onNoteVelocityChanged = [this] (int note, int velocity)
        { calls.push_back ("velocity " + std::to_string (note) + " " + std::to_string (velocity)); };
        piano.onNoteOff = [this] (int note) { calls.push_back ("off " + std::to_string (note)); };
    }

    KbDisplayPiano piano;
    SyntheticMouse mouse{piano};
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;
} // namespace

//======================================================================================================================
// Mouse

TEST (KbDisplayPianoMouse, APressPlaysTheKeyWithTheVelocityOfItsHeight)
{
    PianoRig rig;
    // No black key covers x 232, so C4 reaches up to y 0, where the velocity is highest.
    rig.mouse.press ({232.0f, 0.0f});
    EXPECT_EQ (rig.calls, (Calls{"on 60 127"})) << "the top of C4";
    rig.mouse.release ({232.0f, 0.0f});
    EXPECT_EQ (rig.calls, (Calls{"on 60 127", "off 60"}));
    EXPECT_EQ (rig.piano.getDisplayState().mouseHeldNote, -1);

    rig.calls.clear();
    // x 238 is still in C4's column, but C#4 overlaps it there and wins. Height is measured on the
    // key that was hit: a black key is 0.62 of 100 px long, so y 31 is its middle and gives 64.
    rig.mouse.press ({238.0f, 31.0f});
    EXPECT_EQ (rig.calls, (Calls{"on 61 64"})) << "half way down C#4";
    rig.mouse.releaseHere();

    rig.calls.clear();
    // The release belongs to the check as well: without a note on there must be no note off.
    rig.mouse.press ({-1.0f, 50.0f});
    rig.mouse.releaseHere();
    EXPECT_TRUE (rig.calls.empty()) << "a press beside the keys plays nothing";
}

// Inside one key a drag reports only a changed velocity; across keys the old note ends before the
// new one starts. A linear fall from 127 to 1 over 100 px gives 26.2 at y 80 and 25.9 at y 80.2.
// Both round to 26, which is why the second step adds no call.
TEST (KbDisplayPianoMouse, SlidingMovesTheNoteAndAVerticalMoveChangesItsVelocity)
{
    PianoRig rig;
    rig.mouse.press ({235.0f, 80.0f}); // C4 below the black keys
    rig.mouse.drag ({235.0f, 80.2f});  // still velocity 26
    rig.mouse.drag ({235.0f, 50.0f});
    rig.mouse.drag ({245.0f, 50.0f}); // D4
    EXPECT_EQ (rig.calls, (Calls{"on 60 26", "velocity 60 64", "off 60", "on 62 64"}));
    EXPECT_EQ (rig.piano.getDisplayState().mouseHeldNote, 62);
    EXPECT_EQ (rig.piano.getDisplayState().mouseHeldVelocity, 64);

    rig.calls.clear();
    // y 120 lies below the 100 px pane while the button is still down, so the note must end here
    // and not wait for the release.
    rig.mouse.drag ({245.0f, 120.0f}); // off the pane
    EXPECT_EQ (rig.calls, (Calls{"off 62"}));
    EXPECT_EQ (rig.piano.getDisplayState().mouseHeldNote, -1);
    // The list is not cleared first, so the comparison also shows that coming back starts a note
    // without a new press and sends no second off for 62.
    rig.mouse.drag ({255.0f, 50.0f}); // back onto E4
    rig.mouse.releaseHere();
    EXPECT_EQ (rig.calls, (Calls{"off 62", "on 64 64", "off 64"}));
}

// The piano keeps the held note itself and does not depend on a listener. Calling an empty
// std::function throws, so each callback has to be checked before it is called.
TEST (KbDisplayPianoMouse, WithoutCallbacksTheHeldNoteStillFollows)
{
    KbDisplayPiano piano;
    piano.setSize (520, 100);
    SyntheticMouse mouse (piano);
    // Read after setSize, so that a repaint caused by sizing is not blamed on the mouse.
    const int repaints = piano.getRepaintCount();
    mouse.press ({232.0f, 50.0f});
    EXPECT_EQ (piano.getDisplayState().mouseHeldNote, 60);
    mouse.drag ({245.0f, 50.0f});
    EXPECT_EQ (piano.getDisplayState().mouseHeldNote, 62);
    mouse.releaseHere();
    EXPECT_EQ (piano.getDisplayState().mouseHeldNote, -1);
    EXPECT_EQ (piano.getRepaintCount(), repaints) << "the mouse itself repaints nothing";
}

//======================================================================================================================
// Repaints and the sequence it listens to

TEST (KbDisplayPianoRepaints, UnchangedInputsDoNotRepaint)
{
    KbDisplayPiano piano;
    // Measures the difference around one change, so repaints from construction and from earlier
    // lines do not count.
    const auto repaintsAfter = [&piano] (const std::function<void()>& change)
    {
        const int before = piano.getRepaintCount();
        change();
        return piano.getRepaintCount() - before;
    };

    // Each pair sends the same input twice: the first call is a change and costs one repaint, the
    // second must be recognised as equal and cost none.
    EXPECT_EQ (repaintsAfter ([&] { piano.setVoidSoundingNotes ({60, 64}); }), 1);
    EXPECT_EQ (repaintsAfter ([&] { piano.setVoidSoundingNotes ({60, 64}); }), 0);
    EXPECT_EQ (repaintsAfter ([&] { piano.setCurrentPatternMidiOutNone (true); }), 1);
    EXPECT_EQ (repaintsAfter ([&] { piano.setCurrentPatternMidiOutNone (true); }), 0);
    EXPECT_EQ (repaintsAfter ([&] { piano.setPolyphonicOverlapHighlighting (true); }), 1);
    EXPECT_EQ (repaintsAfter ([&] { piano.setPolyphonicOverlapHighlighting (true); }), 0);
    EXPECT_EQ (repaintsAfter ([&] { piano.setFocusedPolyphonicTriggerNotes ({60, 64}); }), 1);
    EXPECT_EQ (repaintsAfter ([&] { piano.setFocusedPolyphonicTriggerNotes ({60, 64}); }), 0);
    // This test has held no input note, yet the first call is still expected to repaint; only the
    // repeat is free.
    EXPECT_EQ (repaintsAfter ([&] { piano.allMidiInputNotesOff(); }), 1);
    EXPECT_EQ (repaintsAfter ([&] { piano.allMidiInputNotesOff(); }), 0);
    EXPECT_EQ (repaintsAfter ([&] { piano.playbackStepChanged (60, 0); }), 1) << "every step repaints";
}

// The sequences and the build call are declared outside the inner block because the piano keeps
// pointers and references to them until it is destroyed. JUCE delivers a synchronous change
// message before the call returns, so no message loop is needed between a message and its check.
TEST (KbDisplayPianoRepaints, TheBroadcasterMovesAndAChangeRebuilds)
{
    auto call = PatternBuildCall::forIntervals ({4, 4, 4});
    IntervalSequence first, second;
    int rebuilds = 0;
    {
        KbDisplayPiano piano;
        piano.setSequenceSettingsProvider ([&call]() -> const SequenceSettings& { return call.settings; });
        piano.setPatternRuntimeStateProvider ([&call]() -> const PatternRuntimeState& { return call.runtimeState; });
        piano.setIntervalEntries (call.entries, call.rootPitchClass);
        // Attached after the entries are set, so that counting starts with the first sequence.
        // Three intervals give the expected length of 3.
        piano.onDisplayLengthChanged = [&rebuilds] (int length)
        {
            EXPECT_EQ (length, 3);
            ++rebuilds;
        };

        piano.setIntervalSequence (&first);
        EXPECT_EQ (rebuilds, 1);
        first.sendSynchronousChangeMessage();
        EXPECT_EQ (rebuilds, 2) << "a change message rebuilds";

        piano.setIntervalSequence (&second);
        EXPECT_EQ (rebuilds, 3);
        // If the piano stayed registered with the first sequence, this message would raise the
        // count to 4.
        first.sendSynchronousChangeMessage();
        EXPECT_EQ (rebuilds, 3) << "the old sequence is no longer heard";
        second.sendSynchronousChangeMessage();
        EXPECT_EQ (rebuilds, 4);
    }
    second.sendSynchronousChangeMessage(); // the pane is gone: nobody may be called
    EXPECT_EQ (rebuilds, 4);
}

// A polyphonic step reports the row first and the clock tick second, then fills the voice of its
// bank. The counter is replaced by a fixed 42 so that the voice's start time can be compared
// exactly.
TEST (KbDisplayPianoRepaints, PlaybackReachesTheRowAndClockCallbacks)
{
    KbDisplayPiano piano;
    std::vector<std::string> events;
    piano.onPlaybackRowChanged = [&events] (int row) { events.push_back ("row " + std::to_string (row)); };
    piano.onActiveClockTickChanged = [&events] (int tick) { events.push_back ("tick " + std::to_string (tick)); };
    piano.setCurrentPatternPolyphonicDisplayMode (true);
    piano.setMillisecondCounter ([] { return juce::uint32 (42); });

    piano.polyphonicPlaybackStepChanged (7, 62, 3); // bank 7 counts as D
    EXPECT_EQ (events, (std::vector<std::string>{"row 3", "tick -1"})) << "no providers: no tick";
    // The size is asserted first because index 3 would be out of range in a shorter list.
    ASSERT_EQ (piano.getDisplayState().polyVoices.size(), 4u);
    EXPECT_EQ (piano.getDisplayState().polyVoices[3].note, 62);
    EXPECT_EQ (piano.getDisplayState().polyVoices[3].startTime, 42u);
    EXPECT_EQ (piano.getPlayingNote(), 62);
}

//======================================================================================================================
// The keys on screen

TEST (KbDisplayPianoScreen, BareKeysWithHeldInputDots)
{
    KbDisplayPiano piano;
    piano.setSize (903, 70);
    // 10 and 120 lie outside the range 21 to 108 and must be accepted without drawing a dot.
    for (int note : {21, 60, 61, 108, 10, 120})
        piano.midiInputNoteOn (note);
    OnScreen screen (piano, 903, 70);
    pumpMessages (20);
    const auto image = renderComponent (piano);
    saveScreenshot (image, "panes/piano-keys.png");

    const float w = 903.0f, h = 70.0f;
    // Sample points come from the same geometry the keys use, so they follow the key widths at 903
    // px, where a white key is not a whole number of pixels wide.
    const auto centreOf = [&] (int note) { return PianoKeyGeometry::keyBounds (note, w, h).getCentre().toInt(); };
    const auto d4 = centreOf (62);
    EXPECT_EQ (pixelAt (image, d4.x, d4.y).getARGB(), 0xffffffffu) << "a white key";
    const auto aSharp0 = centreOf (22);
    EXPECT_EQ (pixelAt (image, aSharp0.x, aSharp0.y).getARGB(), 0xff050505u) << "a black key";

    const juce::uint32 dot = 0xff4d8dff;
    // With a height of 70 the dot starts at y 64. Row 66 must have the exact colour, while rows 63
    // and 69 bracket it from outside.
    const int c4x = (int) PianoKeyGeometry::keyBounds (60, w, h).getCentreX();
    EXPECT_EQ (pixelAt (image, c4x, 66).getARGB(), dot) << "the C4 dot's middle";
    EXPECT_FALSE (coloursClose (pixelAt (image, c4x, 63), juce::Colour (dot), 40)) << "its top is at H - 6";
    EXPECT_FALSE (coloursClose (pixelAt (image, c4x, 69), juce::Colour (dot), 40)) << "and it ends above the edge";

    const auto cSharp4 = PianoKeyGeometry::keyBounds (61, w, h);
    // Truncated to 43, so the two samples are rows 39 and 34, both on the black key but only the
    // first inside the dot.
    const int bh = (int) (0.62f * h); // 43.4
    EXPECT_EQ (pixelAt (image, (int) cSharp4.getCentreX(), bh - 4).getARGB(), dot) << "the C#4 dot on its key";
    EXPECT_EQ (pixelAt (image, (int) cSharp4.getCentreX(), bh - 9).getARGB(), 0xff050505u) << "above it the key";

    const int a0x = (int) PianoKeyGeometry::keyBounds (21, w, h).getCentreX();
    const int c8x = (int) PianoKeyGeometry::keyBounds (108, w, h).getCentreX();
    EXPECT_EQ (pixelAt (image, a0x, 66).getARGB(), dot) << "A0";
    EXPECT_EQ (pixelAt (image, c8x, 66).getARGB(), dot) << "C8";
    // Only the exact dot colour counts, so blended edge pixels drop out and the number is a range:
    // at least 3 for each of four dots, at most a 5 x 5 box for each.
    const int dotPixels = countPixelsMatching (image, [dot] (juce::Colour c) { return c.getARGB() == dot; });
    EXPECT_GE (dotPixels, 12);
    EXPECT_LE (dotPixels, 4 * 25) << "four dots; notes off the keyboard draw none";
}

//======================================================================================================================
// In the window

namespace
{
// Fixture for a window in standalone mode; it brings the processor, the editor, the rig and the
// inputNotes list that the test uses.
class PianoInTheWindow : public WiredWindow
{
protected:
    PianoInTheWindow() : WiredWindow (VelmoAudioProcessor::RunMode::standalone) {}
};
} // namespace

TEST_F (PianoInTheWindow, PressingC4PlaysTheFocusedPatternAndThePianoFollowsIt)
{
    std::vector<int> channels;
    // This handler has to fill inputNotes itself, because the checks below read that list beside
    // the channels.
    processor().onMidiInputNote = [this, &channels] (bool on, int note, int channel)
    {
        inputNotes.emplace_back (on, note);
        channels.push_back (channel);
    };
    auto& piano = editor().kbDisplayPiano;
    ASSERT_GT (piano.getWidth(), 0);
    ASSERT_FALSE (piano.getDisplayState().displayNotes.empty()) << "the Init pattern is shown";

    // Computed from the piano's real size in the window. Pressing 10 px above the bottom stays
    // below the black keys.
    const auto c4 = PianoKeyGeometry::keyBounds (60, (float) piano.getWidth(), (float) piano.getHeight());
    SyntheticMouse mouse (piano);
    mouse.press ({c4.getCentreX(), c4.getBottom() - 10.0f});
    EXPECT_EQ (inputNotes, (std::vector<std::pair<bool, int>>{{true, 60}}));
    EXPECT_EQ (channels, (std::vector<int>{0}));
    EXPECT_TRUE (engineOf (0).isPlaying());

    // The order matters: the engine must render before there is a step to report, and the two
    // editor calls then carry it to the piano by hand.
    rig.host.renderBlocks (40);
    editor().runRecordedProcessorReports();
    editor().pollPlaybackStepForUi();
    // The test does not fix which step the engine has reached, so it asks only that the note is
    // among those shown.
    const int playing = piano.getPlayingNote();
    const auto shown = notesOf (piano.getDisplayState().displayNotes);
    EXPECT_NE (std::find (shown.begin(), shown.end(), playing), shown.end())
        << "the playing note " << playing << " is one the piano shows";
    EXPECT_GE (piano.getPlayingStep(), 0);

    mouse.releaseHere();
    EXPECT_EQ (inputNotes.back(), (std::pair<bool, int>{false, 60}));
}
