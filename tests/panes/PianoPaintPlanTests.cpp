/*
 * These tests check the painting of the piano in two steps: what buildPianoPaintPlan decides for a
 * display state, and how the key shapes and the painter turn that into drawing. Small helpers
 * build a state, planOf turns it into a plan, and the checks read back each key's fill, bands and
 * flags through key() and the marks laid over it through layersOn(). The current time is passed in
 * as a number, so marks that expire are tested without waiting. The closing test measures outlines
 * and paints a plan at extreme sizes, where finishing without a crash is the result.
 */
#include "panes/PianoPaintPlan.h"

#include "panes/PianoKeyGeometry.h"

#include <gtest/gtest.h>

namespace
{
using Fill = PianoPaintPlan::Fill;
using Layer = PianoPaintPlan::Layer;
using KeyFill = PianoPaintPlan::KeyFill;

// Opaque ARGB values for the roles checked below: red for a note, blue for a root, orange for a
// note of the next pass and nextRoot for a root of that pass.
const juce::Colour red (0xffff0000), blue (0xff6495ed), orange (0xffdd6600), nextRoot (0xff3366cc);
// The main playing note is drawn in lime and its chord notes in stack.
const juce::Colour lime (0xff32cd32), stack (0xff80e880);

// Wrapped is set on the first note of a new pass and not on those after it. In twoPasses() 62
// carries the flag and 65 does not, yet both are expected in the next pass.
PianoNoteEntry note (int n, int wrapped = 0, bool rest = false, bool cycleEnd = false)
{
    PianoNoteEntry e;
    e.note = n;
    e.rangeWrapped = wrapped;
    e.rest = rest;
    e.cycleEnd = cycleEnd;
    return e;
}

// A pattern shown on the piano: display notes, their intervals and roots.
PianoDisplayState shown (std::vector<PianoNoteEntry> notes, std::vector<int> intervals, std::set<int> roots = {})
{
    PianoDisplayState state;
    state.displayNotes = std::move (notes);
    state.intervals = std::move (intervals);
    state.rootNotes = std::move (roots);
    // With the length equal to the number of notes, a playing step is a plain index into
    // displayNotes. Tests of a shorter cycle overwrite it afterwards.
    state.displayLength = (int) state.displayNotes.size();
    return state;
}

// Notes 60 64 67 72 then the wrapped pass 62 65, rising, roots 60 and 72.
PianoDisplayState twoPasses()
{
    // Index 4 is 62, the first note of the second pass. Tests rely on these positions when they
    // set a playing step or clear a flag, so inserting a note here shifts them.
    return shown ({note (60), note (64), note (67), note (72), note (62, 1), note (65)}, {4, 3, 5}, {60, 72});
}

// The arguments are ordered by how often tests need them. With settings and runtime left null the
// plan has no range, and rangeLow stays at -1.
PianoPaintPlan planOf (const PianoDisplayState& state, const std::vector<PianoOtherPatternOverlay>& overlays = {},
                       juce::uint32 now = 0, const SequenceSettings* settings = nullptr,
                       const PatternRuntimeState* runtime = nullptr)
{
    return buildPianoPaintPlan (state, settings, runtime, overlays, now);
}

KeyFill colour (juce::Colour c)
{
    return {Fill::colour, c};
}
// A default-built KeyFill equals the fill of a key without a mark, so one constant serves each
// check for an untouched key.
const KeyFill plain{};

// Each layer's colour with its alpha, as ARGB.
std::vector<juce::uint32> looks (const std::vector<Layer>& layers)
{
    // Order is kept, so comparing two such lists checks both which marks lie on a key and their
    // order.
    std::vector<juce::uint32> out;
    for (const auto& layer : layers)
        out.push_back (layer.colour.getARGB());
    return out;
}

// The alpha goes through withAlpha and is packed to 8 bits, as a layer's own colour is. Both sides
// round alike and can be compared exactly.
std::vector<juce::uint32> expected (std::initializer_list<std::pair<juce::uint32, float>> colours)
{
    std::vector<juce::uint32> out;
    for (auto [argb, alpha] : colours)
        out.push_back (juce::Colour (argb).withAlpha (alpha).getARGB());
    return out;
}
} // namespace

// GoogleTest finds PrintTo by argument-dependent lookup in the namespace of the printed type, so
// it stands outside the unnamed namespace. Without it a failed comparison would list the raw bytes
// of the fill.
void PrintTo (const KeyFill& fill, std::ostream* os)
{
    *os << (fill.fill == Fill::plain    ? "plain"
            : fill.fill == Fill::colour ? "colour "
                                        : "silent ")
        << fill.colour.toDisplayString (true);
}

//======================================================================================================================
// Passes and key fills

TEST (PianoPaintPlanPasses, AtRestTheFirstPassIsShownAndTheNextInOrangeWhilePlayingOnlyItsPass)
{
    // One playing position and the fills expected for three groups of keys: the roots 60 and 72,
    // the other first-pass notes 64 and 67, and the wrapped notes 62 and 65.
    struct Row
    {
        const char* what;
        int playingStep;
        KeyFill roots, others, wrapped;
    };
    // With -1 nothing plays, so the first pass has its normal colours and the second is orange.
    // Step 4 is 62, so the second pass becomes the shown one: its notes turn from orange to red
    // and the first-pass keys go plain.
    for (const auto& row : {Row{"nothing plays", -1, colour (blue), colour (red), colour (orange)},
                            Row{"a step on 62", 4, plain, plain, colour (red)}})
    {
        auto state = twoPasses();
        state.playingStep = row.playingStep;
        const auto plan = planOf (state);
        SCOPED_TRACE (row.what);
        for (int n : {60, 72})
            EXPECT_EQ (plan.key (n).fill, row.roots) << n;
        for (int n : {64, 67})
            EXPECT_EQ (plan.key (n).fill, row.others) << n;
        for (int n : {62, 65})
            EXPECT_EQ (plan.key (n).fill, row.wrapped) << n;
    }

    // Falling intervals: a rise starts the next pass.
    auto falling = shown ({note (72), note (67), note (64), note (60), note (69, 1), note (65)}, {-5, -3, -4});
    // The line falls from 72 to 60 and then rises to 69. With falling intervals that rise,
    // together with the wrapped flag, begins the next pass.
    EXPECT_EQ (planOf (falling).key (69).fill, colour (orange));
    EXPECT_EQ (planOf (falling).key (60).fill, colour (red));

    // Nothing wrapped: one pass, whatever the turns.
    auto unwrapped = twoPasses();
    // The drop from 72 to 62 is still there, but without the flag it no longer splits the notes,
    // so 62 is red like the rest and there is no next pass.
    unwrapped.displayNotes[4].rangeWrapped = 0;
    EXPECT_EQ (planOf (unwrapped).key (62).fill, colour (red));
    EXPECT_EQ (planOf (unwrapped).nextPass, -1);

    // A display shorter than its notes counts the playing step among the notes that are not the cycle's end.
    auto withEnd = shown ({note (60), note (64), note (67, 0, false, true), note (62, 1), note (65)}, {4, 3});
    // Five notes less the one that ends the cycle leave a length of 4.
    withEnd.displayLength = 4;
    // Step 6 modulo 4 is 2. Leaving out the cycle's end, the notes are 60, 64, 62, 65, so step 2
    // is 62, while a plain index 2 into displayNotes would hit 67.
    withEnd.playingStep = 2 + 4; // wraps to step 2: 62, not 67
    const auto plan = planOf (withEnd);
    // Passes count from 0, so 1 is the second.
    EXPECT_EQ (plan.shownPass, 1);
    EXPECT_EQ (plan.key (62).fill, colour (red));
    EXPECT_EQ (plan.key (60).fill, plain);
}

TEST (PianoPaintPlanPasses, RestsAreStripedAndBlackKeysDarkenTheirColour)
{
    // 60 only rests, 62 rests once and sounds once, 61 (black) only rests; 70 and 73 are the next pass.
    auto state = shown ({note (60, 0, true), note (61, 0, true), note (62, 0, true), note (62), note (63), note (66),
                         note (80), note (70, 1), note (73)},
                        {2}, {66, 73});
    // The line climbs to 80 before it falls to 70, which gives the rising interval the turn that a
    // second pass needs. The roots are 66 in the shown pass and 73 in the next.
    const auto plan = planOf (state);
    // A key whose notes are all rests gets the silent fill, in light grey on a white key and in a
    // darker grey on a black one.
    EXPECT_EQ (plan.key (60).fill, (KeyFill{Fill::silent, juce::Colour (0xffd3d3d3)}));
    EXPECT_EQ (plan.key (61).fill, (KeyFill{Fill::silent, juce::Colour (0xff696969)}));
    EXPECT_EQ (plan.key (62).fill, colour (red)) << "one sounding occurrence colours the key";
    // 63, 66, 70 and 73 are black keys, and the amount of darkening depends on the role: 0.20 for
    // a note, 0.30 for a root, 0.18 for a next-pass note and 0.25 for a next-pass root.
    EXPECT_EQ (plan.key (63).fill, colour (red.darker (0.20f)));
    EXPECT_EQ (plan.key (66).fill, colour (blue.darker (0.30f)));
    EXPECT_EQ (plan.key (70).fill, colour (orange.darker (0.18f)));
    EXPECT_EQ (plan.key (73).fill, colour (nextRoot.darker (0.25f)));
}

//======================================================================================================================
// Start note and range ends

TEST (PianoPaintPlanRange, TheStartNoteFollowsTheTranspositionAndTheOctave)
{
    struct Row
    {
        const char* what;
        bool midiTranspose;
        int octave, rootPitchClass, lastPlayed, transposeRoot, octaveShift, semitoneShift, start;
    };
    // Without MIDI Transpose the start is (octave + 1) * 12 + pitch class: octave 4 with C gives
    // 60. Octave 0 gives 12, below the lowest key 21, and moves up an octave to 24; octave 8 with
    // B gives 119 and moves down to 107, so the pitch class survives. With MIDI Transpose the
    // shifts add to the root: 60 + 12 + 2 = 74, while 120 + 12 = 132 ends at 108.
    for (const auto& row : {
             Row{"Fixed, octave 4", false, 4, 0, -1, 60, 0, 0, 60},
             Row{"octave MIDI, last played 67", false, 9, 0, 67, 60, 0, 0, 60},
             Row{"octave MIDI, nothing played", false, 9, 0, -1, 60, 0, 0, 60},
             Row{"octave 0 lifted onto the keys", false, 0, 0, -1, 60, 0, 0, 24},
             Row{"octave 8 B brought down", false, 8, 11, -1, 60, 0, 0, 107},
             Row{"MIDI Transpose with shifts", true, 4, 0, -1, 60, 1, 2, 74},
             Row{"MIDI Transpose held at the top", true, 4, 0, -1, 120, 1, 0, 108},
         })
    {
        SequenceSettings settings;
        settings.midiTransposeActive = row.midiTranspose;
        settings.savedStartingOctave = row.octave;
        settings.midiOctaveShift = row.octaveShift;
        settings.midiSemitoneShift = row.semitoneShift;
        PatternRuntimeState runtime;
        runtime.lastPlayedMidiNote = row.lastPlayed;
        runtime.midiTransposeRoot = row.transposeRoot;
        EXPECT_EQ (pianoStartNote (settings, runtime, row.rootPitchClass), row.start) << row.what;
    }
}

TEST (PianoPaintPlanRange, TheRangeEndsFollowTheDirectionOfTheIntervals)
{
    SequenceSettings settings;
    settings.midiTransposeActive = true;
    settings.rangeOctaves = 4;
    settings.rangeSemitones = 0;
    PatternRuntimeState runtime;
    runtime.midiTransposeRoot = 60;

    struct Row
    {
        std::vector<int> intervals;
        int low, high;
    };
    // Four octaves are 48 semitones. Rising from 60 the range ends at 108. Falling it would end at
    // 12, which is cut to the lowest key 21. Intervals in both directions open the range both
    // ways.
    for (const auto& row : {Row{{4, 3}, 60, 108}, Row{{-4, -3}, 21, 60}, Row{{4, -4}, 21, 108}})
    {
        const auto plan = planOf (shown ({note (60)}, row.intervals), {}, 0, &settings, &runtime);
        EXPECT_EQ (plan.rangeLow, row.low);
        EXPECT_EQ (plan.rangeHigh, row.high);
        // Both end keys carry the flag, while 62, which lies inside the ranges or next to an end,
        // does not.
        EXPECT_TRUE (plan.key (row.low).rangeEnd && plan.key (row.high).rangeEnd);
        EXPECT_FALSE (plan.key (62).rangeEnd);
    }

    runtime.midiTransposeRoot = 61; // an end on a black key draws no outline
    EXPECT_FALSE (planOf (shown ({note (61)}, {4}), {}, 0, &settings, &runtime).key (61).rangeEnd);
    // A low end of -1 stands for no range, here because there is no interval to give a direction.
    EXPECT_EQ (planOf (shown ({note (61)}, {}), {}, 0, &settings, &runtime).rangeLow, -1) << "no intervals";
    EXPECT_EQ (planOf (shown ({note (61)}, {4})).rangeLow, -1) << "no providers";
}

//======================================================================================================================
// MIDI Out none

TEST (PianoPaintPlanMidiOutNone, ThePatternsOwnMarksTurnGreyAndOthersKeepTheirColours)
{
    // 64 gets a stack note, 67 a void note and 69 a held one, so each kind of mark is read on a
    // key of its own.
    auto state = twoPasses();
    state.currentPatternMidiOutNone = true;
    state.playingStackNotes = {64};
    state.voidSoundingNotes = {67};
    state.heldMidiInputNotes = {69};
    PianoOtherPatternOverlay other;
    // This overlay's own midiOutNone is left unset, which is what lets it stay red although the
    // shown pattern is muted.
    other.notes = {40};
    const auto plan = planOf (state, {other});
    // Ordinary notes share one grey, in the shown pass and in the next, and roots get a lighter
    // one, so a root can still be told apart.
    EXPECT_EQ (plan.key (64).fill, colour (juce::Colour (0xff777d80)));
    EXPECT_EQ (plan.key (60).fill, colour (juce::Colour (0xff8f969a)));
    EXPECT_EQ (plan.key (62).fill, colour (juce::Colour (0xff777d80))) << "the next pass too";
    // The stack and the void mark share a grey but keep the alphas of their coloured forms, 0.72
    // and 0.75.
    EXPECT_EQ (looks (plan.layersOn (64)), expected ({{0xff9aa0a4, 0.72f}}));
    EXPECT_EQ (looks (plan.layersOn (67)), expected ({{0xff9aa0a4, 0.75f}}));
    EXPECT_EQ (looks (plan.layersOn (40)), expected ({{0xffff0000, 0.42f}})) << "an overlay goes by its own flag";
    EXPECT_TRUE (plan.key (69).heldDot);
}

//======================================================================================================================
// Polyphonic banks

namespace
{
// Each bank moves the pattern by its trigger note less displayBaseNote, and -1 means the bank has
// no trigger. With a base of 60, a trigger of 67 moves 60, 64, 67 up by 7 to 67, 71, 74.
PianoDisplayState polyphonic (std::array<int, 4> banks)
{
    auto state = shown ({note (60), note (64), note (67)}, {4, 3}, {60});
    state.polyphonicDisplayMode = true;
    state.displayBaseNote = 60;
    state.bankTriggerNotes = banks;
    return state;
}

// Collects the keys from 21 to 108 whose band for this bank is filled, in rising order, so the
// result compares directly with a sorted list.
std::vector<int> bandedNotes (const PianoPaintPlan& plan, int bank)
{
    std::vector<int> notes;
    for (int n = 21; n <= 108; ++n)
        if (plan.key (n).bands[(size_t) bank].fill != Fill::plain)
            notes.push_back (n);
    return notes;
}
} // namespace

TEST (PianoPaintPlanPolyphonic, EachBankTransposesThePatternIntoItsOwnBand)
{
    const auto plan = planOf (polyphonic ({60, -1, 67, -1}));
    EXPECT_EQ (bandedNotes (plan, 0), (std::vector<int>{60, 64, 67}));
    EXPECT_EQ (bandedNotes (plan, 1), std::vector<int>{});
    EXPECT_EQ (bandedNotes (plan, 2), (std::vector<int>{67, 71, 74}));
    EXPECT_EQ (plan.key (60).bands[0], colour (blue)) << "the root";
    // 67 is in two banks at once: the fifth in bank 0, in red, and the transposed root in bank 2,
    // in blue. Each band keeps its own role.
    EXPECT_EQ (plan.key (67).bands[2], colour (blue));
    EXPECT_EQ (plan.key (67).bands[0], colour (red));
    EXPECT_EQ (plan.key (60).fill, plain) << "the bands replace the key marks";

    // No bank trigger: the trigger list fills the banks in order; without it the shown trigger goes into its bank.
    auto fromList = polyphonic ({-1, -1, -1, -1});
    // 62 goes to bank 0 and 48 to bank 1. Bank 1 then moves by 48 - 60 = -12, which gives 48, 52,
    // 55.
    fromList.polyphonicTriggerNotes = {62, 48};
    EXPECT_EQ (bandedNotes (planOf (fromList), 1), (std::vector<int>{48, 52, 55}));
    auto fromShown = polyphonic ({-1, -1, -1, -1});
    // A trigger of 50 moves the pattern by -10, and the result lands in bank 3 instead of the
    // first free bank.
    fromShown.shownTriggerNote = 50;
    fromShown.shownTriggerBank = 3;
    EXPECT_EQ (bandedNotes (planOf (fromShown), 3), (std::vector<int>{50, 54, 57}));

    const auto noTrigger = planOf (polyphonic ({-1, -1, -1, -1}));
    EXPECT_EQ (noTrigger.key (64).fill, colour (red)) << "no trigger at all: the ordinary marks stay";
    EXPECT_TRUE (bandedNotes (noTrigger, 0).empty());
}

TEST (PianoPaintPlanPolyphonic, TheOverlapLookDarkensKeysWhereVoicesMeet)
{
    auto three = polyphonic ({60, 60, 60, -1});
    three.polyphonicOverlapHighlighting = true;
    auto four = polyphonic ({60, 60, 60, 60});
    four.polyphonicOverlapHighlighting = true;
    // Banks with the same trigger meet on each note. The darkening is 0.12 for each bank beyond
    // the first: 0.24 for three and 0.36 for four.
    EXPECT_EQ (planOf (three).key (64).fill, colour (red.darker (0.24f)));
    EXPECT_EQ (planOf (four).key (64).fill, colour (red.darker (0.36f)));
    EXPECT_EQ (planOf (four).key (60).fill, colour (blue.darker (0.36f)));
    EXPECT_TRUE (bandedNotes (planOf (four), 0).empty()) << "no bands in this look";

    // Playing voices counted per note: three voices on 64 and one stack note of one of them on 67.
    three.polyVoices = {{0, 64, 1, {67}, 1000}, {1, 64, 1, {}, 1000}, {2, 64, 1, {}, 1000}, {3, -1, -1, {}, 0}};
    const auto plan = planOf (three, {}, 1000);
    // Three voices on 64 make one layer, darkened as a fill is for three banks, not three layers.
    // The single stack note on 67 stays undarkened.
    EXPECT_EQ (looks (plan.layersOn (64)), expected ({{lime.darker (0.24f).getARGB(), 0.8f}}));
    EXPECT_EQ (looks (plan.layersOn (67)), expected ({{stack.getARGB(), 0.8f}}));
}

//======================================================================================================================
// Playing marks

TEST (PianoPaintPlanPlaying, TheStackThenTheMainNoteAndVoicesForSixHundredMilliseconds)
{
    auto state = twoPasses();
    state.playingNote = 64;
    // 10 and 120 lie outside the keys 21 to 108 and must leave no layer. 61 is a black key and
    // tests the darker form.
    state.playingStackNotes = {67, 61, 10, 120};
    const auto plan = planOf (state);
    std::vector<std::pair<int, juce::uint32>> drawn;
    // Notes and colours go into one list so that the order is compared too: the stack notes come
    // first, in their given order, and the main note last.
    for (const auto& layer : plan.layers)
        drawn.emplace_back (layer.note, layer.colour.getARGB());
    EXPECT_EQ (drawn, (std::vector<std::pair<int, juce::uint32>>{{67, stack.withAlpha (0.72f).getARGB()},
                                                                 {61, stack.darker (0.15f).withAlpha (0.72f).getARGB()},
                                                                 {64, lime.withAlpha (0.75f).getARGB()}}))
        << "in order, black keys darkened, notes off the keys ignored";

    // A polyphonic voice shows in its bank's band for 600 ms, even across the counter's wrap.
    auto poly = polyphonic ({60, -1, -1, -1});
    // This start lies 256 ms before the 32-bit counter wraps. At an age of 600 the time reads 344,
    // smaller than the start, and the unsigned difference is still 600.
    const juce::uint32 start = 0xffffff00u;
    poly.polyVoices = {{0, 64, 1, {67}, start}, {1, -1, -1, {}, 0}, {2, -1, -1, {}, 0}, {3, -1, -1, {}, 0}};
    // The limit is inclusive: at 600 ms both layers, the stack note 67 and the main note 64, are
    // there, and at 601 ms neither is.
    for (auto [age, expected] : {std::pair{600u, size_t (2)}, std::pair{601u, size_t (0)}})
    {
        const auto voices = planOf (poly, {}, start + age).layers;
        ASSERT_EQ (voices.size(), expected) << age;
        if (expected > 0)
        {
            EXPECT_EQ (voices[1].kind, Layer::Kind::band);
            EXPECT_EQ (voices[1].bank, 0);
            EXPECT_EQ (voices[1].colour.getARGB(), lime.withAlpha (0.82f).getARGB());
            EXPECT_EQ (voices[0].colour.getARGB(), stack.withAlpha (0.78f).getARGB());
        }
    }
}

//======================================================================================================================
// Overlays, void notes and held notes

TEST (PianoPaintPlanOverlays, EachKindHasItsOwnMark)
{
    auto state = twoPasses(); // sounding 60 64 67 72 and next 62 65
    state.voidSoundingNotes = {50, 50, 52};
    state.heldMidiInputNotes = {10, 60, 120};

    PianoOtherPatternOverlay started;
    // 40 is listed twice to show that a repeated note is drawn once, and 5 lies below the lowest
    // key. 43 is both a note and a playing note, so it gets two marks per overlay.
    started.notes = {40, 40, 43, 5};
    started.rootNotes = {40};
    started.playingNotes = {43};
    // A copy with the same notes puts a coloured and a grey mark on the same keys, so their order
    // can be checked as well.
    PianoOtherPatternOverlay muted = started;
    muted.midiOutNone = true;
    PianoOtherPatternOverlay sources;
    sources.kind = 1;
    // 64 and 65 meet notes of this pattern and 81 does not. Its double entry must still give one
    // mark.
    sources.playingNotes = {64, 65, 81, 81};
    PianoOtherPatternOverlay receivers;
    receivers.kind = 2;
    receivers.sourceStepNotes = {89};
    receivers.playingNotes = {91};
    PianoOtherPatternOverlay ignored = started;
    ignored.kind = 3;
    PianoOtherPatternOverlay none = started;
    none.kind = -1;

    const auto plan = planOf (state, {started, muted, sources, receivers, ignored, none});
    EXPECT_EQ (looks (plan.layersOn (40)), expected ({{blue.getARGB(), 0.42f}, {0xff7d8386, 0.48f}}));
    // The stripes for the notes of both overlays come before the stripes for their playing notes,
    // so an overlay's playing mark follows the plain notes of the one after it. The muted overlay
    // uses one grey for 43 and the root 40.
    EXPECT_EQ (looks (plan.layersOn (43)),
               expected ({{red.getARGB(), 0.42f}, {0xff7d8386, 0.48f}, {lime.getARGB(), 0.60f}, {0xff969c9f, 0.66f}}));
    for (const auto& layer : plan.layersOn (43))
        EXPECT_EQ (layer.kind, Layer::Kind::stripes);
    EXPECT_FLOAT_EQ (plan.layersOn (40)[0].thickness, 2.85f);
    EXPECT_FLOAT_EQ (plan.layersOn (43)[2].thickness, 3.3f);
    EXPECT_FLOAT_EQ (plan.layersOn (43)[2].spacing, 7.0f);

    EXPECT_EQ (looks (plan.layersOn (50)), expected ({{lime.getARGB(), 0.75f}})) << "a void note once";
    EXPECT_EQ (plan.layersOn (52).size(), 1u);

    // Sources: heavy grey stripes where they meet what this pattern shows (64 sounds, 65 is in the next pass).
    for (int n : {64, 65})
    {
        const auto on = plan.layersOn (n);
        ASSERT_EQ (on.size(), 1u) << n;
        EXPECT_EQ (on[0].kind, Layer::Kind::stripes);
        EXPECT_EQ (on[0].colour.getARGB(), juce::Colour (0xff8f969a).withAlpha (0.84f).getARGB());
        EXPECT_FLOAT_EQ (on[0].thickness, 5.6f);
        EXPECT_FLOAT_EQ (on[0].spacing, 10.0f);
    }
    const auto alone = plan.layersOn (81);
    // Where the pattern shows nothing on the key, a source note is a full mark in opaque grey
    // instead of stripes.
    ASSERT_EQ (alone.size(), 1u);
    EXPECT_EQ (alone[0].kind, Layer::Kind::mark);
    EXPECT_EQ (alone[0].colour.getARGB(), 0xff8f969au);

    EXPECT_EQ (looks (plan.layersOn (89)), expected ({{red.getARGB(), 0.76f}}));
    EXPECT_EQ (looks (plan.layersOn (91)), expected ({{lime.getARGB(), 0.82f}}));
    // The sum is 2 for key 40, 2 + 2 for 43, 2 void notes, 3 source notes and 2 receiver notes, 13
    // in all. Any stray layer on an unchecked key would raise it.
    EXPECT_EQ (plan.layers.size(), 2u + 2u + 2u + 2u + 3u + 2u) << "kinds 3 and -1 draw nothing";

    int dots = 0;
    // Of the held notes 10, 60 and 120 only 60 is on the keyboard, so one dot remains.
    for (int n = 21; n <= 108; ++n)
        dots += plan.key (n).heldDot ? 1 : 0;
    EXPECT_EQ (dots, 1) << "held notes off the keyboard draw nothing";
}

//======================================================================================================================
// Geometry

TEST (PianoPaintGeometry, BevelAndKeyOutlines)
{
    // The bevel stays between 2 and 7: a height of 10 gives the lower limit and 200 the upper,
    // with 70 in between.
    EXPECT_FLOAT_EQ (pianoBevel (10.0f), 2.0f);
    EXPECT_NEAR (pianoBevel (70.0f), 5.642f, 1e-3);
    EXPECT_FLOAT_EQ (pianoBevel (200.0f), 7.0f);

    // 520 x 100: white keys 10 px, notches 3 px deep into the key, 62 px down.
    struct Row
    {
        int note;
        bool leftNotch, rightNotch;
    };
    // A white key is cut where a black key belongs beside it by pitch. That holds at the ends too:
    // 21 is cut on its left and 108 on its right, though no black key stands there.
    for (const auto& row : {Row{60, false, true}, Row{62, true, true}, Row{64, true, false}, Row{65, false, true},
                            Row{71, true, false}, Row{21, true, true}, Row{108, false, true}})
    {
        const auto key = PianoKeyGeometry::keyBounds (row.note, 520.0f, 100.0f);
        const auto outline = pianoKeyOutline (row.note, 520.0f, 100.0f);
        // The point 1 px inside the edge lies within the 3 px notch and above the 62 px line, so
        // it is outside the outline exactly when there is a notch. NE compares the two as
        // opposites.
        EXPECT_NE (outline.contains (key.getX() + 1.0f, 30.0f), row.leftNotch) << row.note;
        EXPECT_NE (outline.contains (key.getRight() - 1.0f, 30.0f), row.rightNotch) << row.note;
        EXPECT_TRUE (outline.contains (key.getX() + 1.0f, 80.0f)) << "full width below the black keys";
        EXPECT_TRUE (outline.contains (key.getCentreX(), 30.0f));
    }
    const auto black = pianoKeyOutline (61, 520.0f, 100.0f).getBounds();
    EXPECT_FLOAT_EQ (black.getHeight(), 62.0f - 7.0f) << "a black key's body stops at its bevel";

    // Any size paints without a fault.
    auto state = twoPasses();
    state.heldMidiInputNotes = {60};
    const auto plan = planOf (state);
    for (auto [w, h] : {std::pair{0, 0}, std::pair{1, 70}, std::pair{903, 1}})
    {
        // The image is at least 1 by 1 while the painter still receives the true size, 0 included.
        // There is nothing to assert: the loop passes if painting returns.
        juce::Image image (juce::Image::ARGB, std::max (w, 1), std::max (h, 1), true);
        juce::Graphics g (image);
        paintPianoPlan (g, plan, (float) w, (float) h);
    }
}
