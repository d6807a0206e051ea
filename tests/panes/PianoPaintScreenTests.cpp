/*
 * These tests paint the piano into images and read single pixels back, which checks that the
 * plan's colours reach the right part of each key. The first three build a display state by hand,
 * and shoot() turns it into a plan, paints it, saves the picture and returns the image. The last
 * one opens the real editor window and checks that the shown pattern, the range and a settings
 * switch arrive at the pane.
 */
#include "panes/KbDisplayPiano.h"
#include "panes/PianoKeyGeometry.h"
#include "panes/PianoPaintPlan.h"

#include "editor/EditorWiringTestRig.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// The 52 white keys share the 903 px, so each is about 17 px wide, enough to sample its middle
// clear of the outline.
constexpr int kWidth = 903, kHeight = 70;

PianoNoteEntry note (int n, int wrapped = 0, bool rest = false)
{
    PianoNoteEntry e;
    e.note = n;
    e.rangeWrapped = wrapped;
    e.rest = rest;
    return e;
}

PianoDisplayState shown (std::vector<PianoNoteEntry> notes, std::vector<int> intervals, std::set<int> roots)
{
    PianoDisplayState state;
    state.displayNotes = std::move (notes);
    state.intervals = std::move (intervals);
    state.rootNotes = std::move (roots);
    state.displayLength = (int) state.displayNotes.size();
    return state;
}

// Renders the plan of a state as the pane paints it and saves it under screenshots/panes/.
juce::Image shoot (const PianoDisplayState& state, const juce::String& name,
                   const std::vector<PianoOtherPatternOverlay>& overlays = {}, int width = kWidth, int height = kHeight,
                   juce::uint32 now = 0)
{
    // MIDI Transpose with root 60 gives each picture a start note, so a state with intervals also
    // shows its range ends.
    SequenceSettings settings;
    settings.midiTransposeActive = true;
    PatternRuntimeState runtime;
    runtime.midiTransposeRoot = 60;
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        // The inner block ends the Graphics object before the image is saved and read.
        juce::Graphics g (image);
        paintPianoPlan (g, buildPianoPaintPlan (state, &settings, &runtime, overlays, now), (float) width,
                        (float) height);
    }
    saveScreenshot (image, "panes/" + name);
    return image;
}

// The lower middle of a white key, below the black keys.
juce::Colour lowerMiddle (const juce::Image& image, int note)
{
    // Black keys reach 62 % of the height, so a point at 80 % shows the white key's own colour: at
    // 70 px the black keys end near 43 and the sample is at 56.
    const auto key = PianoKeyGeometry::keyBounds (note, (float) image.getWidth(), (float) image.getHeight());
    return pixelAt (image, (int) key.getCentreX(), (int) (0.8f * (float) image.getHeight()));
}

PianoDisplayState twoPasses()
{
    return shown ({note (60), note (64), note (67), note (72), note (62, 1), note (65)}, {4, 3, 5}, {60, 72});
}
} // namespace

TEST (PianoScreens, PassesPlayingAndMidiOutNone)
{
    const auto passes = shoot (twoPasses(), "piano-passes.png");
    EXPECT_EQ (lowerMiddle (passes, 60).getARGB(), 0xff6495edu);
    EXPECT_EQ (lowerMiddle (passes, 64).getARGB(), 0xffff0000u);
    EXPECT_EQ (lowerMiddle (passes, 62).getARGB(), 0xffdd6600u);
    EXPECT_EQ (lowerMiddle (passes, 57).getARGB(), 0xffffffffu) << "an unused key stays white";
    EXPECT_EQ (lowerMiddle (passes, 59).getARGB(), 0xffffffffu) << "and is not striped by its neighbour";

    // +4 +4 +4 playing its second step with a two-note chord; one rest on 70.
    auto playing = shown ({note (60), note (64), note (68), note (72), note (70, 0, true)}, {4, 4, 4}, {60, 72});
    // The cycle is four notes long, so the rest on 70 stays outside the step count and step 1 is
    // 64.
    playing.displayLength = 4;
    playing.playingStep = 1;
    playing.playingNote = 64;
    playing.playingStackNotes = {67, 71};
    const auto play = shoot (playing, "piano-playing.png");
    // Lime at 0.75 over the red fill gives about (101, 154, 37). The tolerance of 3 takes up
    // rounding in the blending.
    EXPECT_TRUE (coloursClose (lowerMiddle (play, 64),
                               juce::Colour (0xffff0000).overlaidWith (juce::Colour (0xff32cd32).withAlpha (0.75f)),
                               3));
    // 67 is not in this pattern, so the light green lies over white: green comes to about 238 and
    // red to about 164.
    EXPECT_GT (lowerMiddle (play, 67).getGreen(), 200) << "a chord note in light green";
    EXPECT_LT (lowerMiddle (play, 67).getRed(), 200);

    auto muted = twoPasses();
    muted.currentPatternMidiOutNone = true;
    // The chord note sits on 65, so the two keys read below show the plain grey fills with no
    // layer above them.
    muted.playingStackNotes = {65};
    const auto none = shoot (muted, "piano-midi-out-none.png");
    EXPECT_EQ (lowerMiddle (none, 64).getARGB(), 0xff777d80u);
    EXPECT_EQ (lowerMiddle (none, 60).getARGB(), 0xff8f969au);
}

TEST (PianoScreens, PolyphonicBandsAndOverlap)
{
    auto poly = shown ({note (60), note (64), note (67), note (69, 0, true)}, {4, 3, 2}, {60});
    poly.polyphonicDisplayMode = true;
    poly.displayBaseNote = 60;
    // The banks move the pattern by 0, 2, 7 and -12. That puts 60 in bank A alone, 67 in A and C,
    // and 48 in D.
    poly.bankTriggerNotes = {60, 62, 67, 48};
    const auto bands = shoot (poly, "piano-poly-bands.png");
    // 60 holds only bank A's band: its top quarter is blue, the rest of the key white.
    const auto c4 = PianoKeyGeometry::keyBounds (60, kWidth, kHeight);
    const int x = (int) c4.getCentreX() - 2;
    // At a height of 70 a quarter is 17.5 px: y = 5 falls in the first band and y = 30 in the
    // second, which bank B leaves empty on this key.
    EXPECT_EQ (pixelAt (bands, x, 5).getARGB(), 0xff6495edu);
    EXPECT_EQ (pixelAt (bands, x, 30).getARGB(), 0xffffffffu);
    // 67 holds bank A (red) at the top and bank C (blue root) in the third quarter.
    const auto g4 = PianoKeyGeometry::keyBounds (67, kWidth, kHeight);
    EXPECT_EQ (pixelAt (bands, (int) g4.getCentreX(), 5).getARGB(), 0xffff0000u);
    // y = 45 lies in the third band, from 35 to 52.5.
    EXPECT_EQ (pixelAt (bands, (int) g4.getCentreX(), 45).getARGB(), 0xff6495edu);
    // Bank D (48) reaches the bottom of the key.
    const auto c3 = PianoKeyGeometry::keyBounds (48, kWidth, kHeight);
    EXPECT_EQ (pixelAt (bands, (int) c3.getCentreX(), kHeight - 5).getARGB(), 0xff6495edu);

    poly.polyphonicOverlapHighlighting = true;
    // Three banks on the same trigger meet on each note, two beyond the first, hence the darkening
    // by 0.24. This look fills whole keys, so the lower middle can be read again.
    poly.bankTriggerNotes = {60, 60, 60, -1};
    const auto overlap = shoot (poly, "piano-poly-overlap.png");
    EXPECT_EQ (lowerMiddle (overlap, 64).getARGB(), juce::Colour (0xffff0000).darker (0.24f).getARGB());
    EXPECT_EQ (lowerMiddle (overlap, 60).getARGB(), juce::Colour (0xff6495ed).darker (0.24f).getARGB());
}

TEST (PianoScreens, OverlaysVoidAndHeldNotesAndANarrowPiano)
{
    auto state = twoPasses();
    state.voidSoundingNotes = {50};
    state.heldMidiInputNotes = {40, 61, 79};
    PianoOtherPatternOverlay started;
    started.notes = {36, 40, 43};
    started.rootNotes = {36};
    started.playingNotes = {40};
    PianoOtherPatternOverlay sources;
    sources.kind = 1;
    sources.playingNotes = {64, 84};
    PianoOtherPatternOverlay receivers;
    receivers.kind = 2;
    receivers.sourceStepNotes = {88};
    receivers.playingNotes = {91};
    const auto image = shoot (state, "piano-overlays.png", {started, sources, receivers});
    // Counts the pixels of one key near a colour. The wide tolerance of 60 accepts the blended
    // edges of slanted stripes and small dots, so the checks ask for a minimum and not an exact
    // number.
    const auto counted = [&] (int note, juce::Colour colour)
    {
        auto key = PianoKeyGeometry::keyBounds (note, kWidth, kHeight).toNearestInt();
        return countPixelsMatching (image.getClippedImage (key),
                                    [colour] (juce::Colour c) { return coloursClose (c, colour, 60); });
    };
    // Red at 0.42 over white is about (255, 148, 148).
    EXPECT_GT (counted (43, juce::Colours::white.overlaidWith (juce::Colour (0xffff0000).withAlpha (0.42f))), 20)
        << "red stripes";
    EXPECT_GT (counted (43, juce::Colours::white), 100) << "between white";
    // 84 is not a note of this pattern, so it takes the full grey mark. 64 is one, and would get
    // stripes instead.
    EXPECT_GT (counted (84, juce::Colour (0xff8f969a)), 300) << "a source note of its own, grey";
    EXPECT_TRUE (coloursClose (lowerMiddle (image, 50),
                               juce::Colours::white.overlaidWith (juce::Colour (0xff32cd32).withAlpha (0.75f)), 3))
        << "void";
    EXPECT_GT (counted (40, juce::Colour (0xff4d8dff)), 8) << "a held dot";

    // At 300 px a white key is under 6 px wide, and its middle must still show the fill.
    const auto narrow = shoot (twoPasses(), "piano-narrow.png", {}, 300, 40);
    EXPECT_EQ (lowerMiddle (narrow, 64).getARGB(), 0xffff0000u);
    EXPECT_GT (countDistinctColours (narrow), 5);
}

//======================================================================================================================
// In the window

namespace
{
class PianoPaintInTheWindow : public WiredWindow
{
protected:
    PianoPaintInTheWindow() : WiredWindow (VelmoAudioProcessor::RunMode::standalone) {}
};
} // namespace

TEST_F (PianoPaintInTheWindow, TheInitPatternShowsItsNotesAndRangeAndTheOverlapSwitchReachesThePiano)
{
    auto& piano = editor().kbDisplayPiano;
    OnScreen screen (editor(), editor().getWidth(), editor().getHeight());
    // The window needs its pending messages handled before the pane has its size and content.
    pumpMessages (20);
    ASSERT_GT (piano.getWidth(), 100);
    const auto image = renderComponent (piano);
    saveScreenshot (image, "window/standalone-piano.png");
    EXPECT_EQ (lowerMiddle (image, 60).getARGB(), 0xff6495edu) << "C4";
    EXPECT_EQ (lowerMiddle (image, 72).getARGB(), 0xff6495edu) << "C5";
    // The roots at both ends are blue, and the six notes between them must be plain red.
    for (int n : {62, 64, 65, 67, 69, 71})
        EXPECT_EQ (lowerMiddle (image, n).getARGB(), 0xffff0000u) << n;
    // The pane builds this plan from the editor's own settings and runtime state, so the range
    // ends show that these are connected.
    const auto plan = piano.makePaintPlan();
    EXPECT_TRUE (plan.key (60).rangeEnd);
    EXPECT_TRUE (plan.key (108).rangeEnd);
    const auto c8 = PianoKeyGeometry::keyBounds (108, (float) image.getWidth(), (float) image.getHeight());
    const auto edge = pixelAt (image, (int) c8.getRight() - 1, image.getHeight() / 2);
    // Yellow means high red and green with low blue. The loose limits leave room for blending at
    // the edge.
    EXPECT_GT (edge.getRed(), 150);
    EXPECT_GT (edge.getGreen(), 150);
    EXPECT_LT (edge.getBlue(), 120) << "yellow on C8's edge";

    // The settings pane reports its overlap switch as the switch does.
    auto& settings = editor().patternSettings;
    // Calling an empty std::function throws, so the test stops here if the editor has not set the
    // callback.
    ASSERT_TRUE (settings.onPolyphonicOverlapHighlightingChanged);
    settings.onPolyphonicOverlapHighlightingChanged (true);
    EXPECT_TRUE (piano.getDisplayState().polyphonicOverlapHighlighting);
    // Switching back off shows that the value itself is passed on, not just a signal that turns
    // the look on.
    settings.onPolyphonicOverlapHighlightingChanged (false);
    EXPECT_FALSE (piano.getDisplayState().polyphonicOverlapHighlighting);
}
