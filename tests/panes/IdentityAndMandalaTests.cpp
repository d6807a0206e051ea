/*
 * Checks two panes that show a pattern by pitch class: the identity strip, which colours keys by
 * how often a class occurs, and the mandala, which places notes by octave band and class. The pure
 * functions for colours, bands and cells are tested on small hand-made inputs, then the components
 * are rendered and single pixels compared with the same geometry. In the mandala tests an
 * IntervalSequence supplies only the number of steps, while setIntervals supplies the pitches. The
 * last test bounds the drawing work when the notes span far more bands than there are cells.
 */
#include "panes/IdentityDensity.h"
#include "panes/KbDisplayIdentity.h"
#include "panes/MandalaDisplay.h"
#include "panes/MandalaWalk.h"

#include "model/IntervalSequence.h"
#include "support/gui/CountingGraphics.h"
#include "support/gui/Screenshots.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
// Classes left out stay at zero, and a class named twice keeps its last count rather than the sum.
std::array<int, 12> counts (std::initializer_list<std::pair<int, int>> classAndCount)
{
    std::array<int, 12> c{};
    for (auto [pc, n] : classAndCount)
        c[(size_t) pc] = n;
    return c;
}

void expectNear (juce::Colour actual, juce::Colour expected, const char* what)
{
    // The tolerance of 2 absorbs rounding to 8-bit channels when translucent colours are blended.
    EXPECT_TRUE (coloursClose (actual, expected, 2))
        << what << ": " << actual.toDisplayString (true) << " against " << expected.toDisplayString (true);
}
} // namespace

//======================================================================================================================
// Identity strip

TEST (IdentityDensity, UsualCountsStayRedAndFrequentOnesDarkenTowardsBlack)
{
    // The darkening follows the distance from the usual count, not the ratio: C with 4 against 2
    // and E with 3 against 1 are both 2 above it and share one colour. The usual count is the one
    // shared by the largest number of used classes. The two capped rows show that even 16 above
    // the usual count stops short of black.
    struct Row
    {
        const char* what;
        std::array<int, 12> counts;
        int pitchClass;
        juce::Colour colour;
    };
    const auto ceg = counts ({{0, 1}, {4, 1}, {7, 1}});
    const auto heavyC = counts ({{0, 4}, {4, 2}, {7, 2}, {11, 2}});
    for (const auto& row : {
             Row{"each once", ceg, 0, juce::Colour (0xffff0000)},
             Row{"C above the usual 2", heavyC, 0, juce::Colour (164, 0, 54)},
             Row{"E at the usual count", heavyC, 4, juce::Colour (0xffff0000)},
             Row{"a tie takes the smaller count", counts ({{0, 1}, {2, 1}, {4, 3}, {5, 3}}), 4,
                 juce::Colour (164, 0, 54)},
             Row{"capped at 0.86", counts ({{0, 9}, {2, 1}}), 0, juce::Colour (49, 0, 49)},
             Row{"capped at 0.97", counts ({{0, 17}, {2, 1}}), 0, juce::Colour (17, 0, 18)},
         })
        expectNear (identityDensityColour (row.counts, row.pitchClass, 1.0f), row.colour, row.what);
    // An unused class is fully transparent whatever alpha is asked for, so the key beneath keeps
    // its own colour.
    EXPECT_EQ (identityDensityColour (heavyC, 1, 0.55f).getARGB(), 0x00000000u) << "unused";
    // Alpha is stored in 8 bits, so 0.55 can come back up to one step of 1/255 off.
    EXPECT_NEAR (identityDensityColour (heavyC, 4, 0.55f).getFloatAlpha(), 0.55f, 1.0f / 255.0f);
    EXPECT_EQ (identityDensityColour (heavyC, 12, 1.0f), identityDensityColour (heavyC, 0, 1.0f)) << "any octave";
}

TEST (IdentityStrip, CountsTheOverrideAndPaintsItsKeys)
{
    KbDisplayIdentity strip;
    // Seven white keys share 112 px, 16 px each: C is centred at x = 8, D at 24, E at 40 and B at
    // 104. Row 17 lies below the black keys and row 5 crosses them.
    strip.setSize (112, 20);
    strip.setDisplayMidiSequenceOverride ({60, 72, 64});
    // 60 and 72 fall in the same class. Unlike the dynamic display, the strip adds no closing note
    // to an override.
    EXPECT_EQ (strip.getPitchClassCounts(), counts ({{0, 2}, {4, 1}}));

    // Gives the counts 4, 2, 2, 2 of heavyC above, so C is darkened while E, G and B stay red.
    strip.setDisplayMidiSequenceOverride ({60, 60, 60, 60, 64, 64, 67, 67, 71, 71});
    const auto image = renderComponent (strip);
    saveScreenshot (image, "panes/identity-density.png");
    // Over white at 0.55, red 164 becomes 164 * 0.55 + 255 * 0.45 = 205; green 0 becomes 115 and
    // blue 54 becomes 144.
    expectNear (pixelAt (image, 8, 17), juce::Colour (205, 115, 144), "C over white at 0.55");
    expectNear (pixelAt (image, 40, 17), juce::Colour (255, 115, 115), "E");
    EXPECT_EQ (pixelAt (image, 24, 17).getARGB(), 0xffffffffu) << "D unused";
    EXPECT_EQ (pixelAt (image, 16, 17).getARGB(), 0xff000000u) << "the outline between C and D";
    EXPECT_EQ (pixelAt (image, 15, 5).getARGB(), 0xff000000u) << "C# unused";
    // B's neighbour A# is unused; B (at 96..112) is coloured under the black key line.
    expectNear (pixelAt (image, 104, 17), juce::Colour (255, 115, 115), "B");

    IntervalSequence sequence;
    // The override takes precedence over the sequence, so it has to go before the sequence's own
    // notes can be counted.
    strip.clearDisplayMidiSequenceOverride();
    strip.setIntervalSequence (&sequence);
    sequence.setMidiSequence ({61, 61, 63});
    // Delivers the sequence's change notice at once, without a message loop, so that the strip has
    // recounted before it is read.
    sequence.dispatchPendingMessages();
    EXPECT_EQ (strip.getPitchClassCounts(), counts ({{1, 2}, {3, 1}}));
    const auto blacks = renderComponent (strip);
    const auto cSharp = identityDensityColour (counts ({{1, 2}, {3, 1}}), 1, 0.75f);
    expectNear (pixelAt (blacks, 15, 5), juce::Colours::black.overlaidWith (cSharp), "C# at 0.75 over black");
    // The sequence is declared after the strip and so is destroyed first; detaching it keeps the
    // strip from holding a dangling pointer.
    strip.setIntervalSequence (nullptr);
}

//======================================================================================================================
// Mandala

namespace
{
struct Mandala
{
    explicit Mandala (size_t sequenceLength)
    {
        // Only the length matters here: the walk starts from the fundamental and follows the
        // intervals, so n steps give n + 1 notes with the closing one.
        sequence.setMidiSequence (std::vector<int> (sequenceLength, 60));
        mandala.setIntervalSequence (&sequence);
    }

    std::vector<std::int64_t> notes() const
    {
        std::vector<std::int64_t> out;
        for (const auto& e : mandala.getNotes())
            out.push_back (e.note);
        return out;
    }

    // Declared before the mandala, so it is destroyed after it and the pointer held there stays
    // valid.
    IntervalSequence sequence;
    MandalaDisplay mandala;
};

// Renders through a parent because the content has a radius of 310 px, 1.55 times half the
// display's 400 px. The 110 px margin makes room for it and puts the centre at (310, 310). The
// display belongs to the caller, so it is taken out of the local parent again.
juce::Image shootMandala (MandalaDisplay& mandala, const juce::String& name)
{
    juce::Component parent;
    parent.setSize (620, 620);
    parent.addAndMakeVisible (mandala);
    mandala.setBounds (110, 110, 400, 400);
    auto image = renderComponent (parent);
    saveScreenshot (image, "panes/" + name);
    parent.removeChildComponent (&mandala);
    return image;
}
} // namespace

TEST (MandalaWalk, WalksBandsAndCells)
{
    using namespace MandalaWalk;
    Mandala fifths (12);
    fifths.mandala.setIntervals ({7}, 0);
    std::vector<std::int64_t> expected;
    for (int i = 0; i <= 12; ++i)
        expected.push_back (7 * i);
    EXPECT_EQ (fifths.notes(), expected);
    const auto bands = bandsFor (fifths.mandala.getNotes(), 310.0f);
    // Bands are octaves: the notes run from 0 to 84, which is octaves 0 to 7.
    EXPECT_EQ (bands.count, 8);
    const auto cells = cellsOf (fifths.mandala.getNotes(), bands);
    std::map<int, int> perClass;
    for (const auto& cell : cells)
    {
        ++perClass[cell.pitchClass];
        EXPECT_EQ (cell.slots, 1);
        // The first note is orange in the innermost band and the last is blue in the outermost.
        // For the notes between, the cell's own band is used as the expected one, so only their
        // red is checked.
        const auto want = cell.event.order == 1 ? std::make_pair (0, 0xfff4a261u)
                          : cell.event.last     ? std::make_pair (7, 0xff457b9du)
                                                : std::make_pair (cell.band, 0xffe63946u);
        EXPECT_EQ (std::make_pair (cell.band, cellColourOf (cell.event)), want) << cell.event.order;
    }
    EXPECT_EQ (perClass.size(), 12u);
    // Twelve fifths come back to class 0, at 0 and at 84; the other classes occur once.
    EXPECT_EQ (perClass[0], 2);

    Mandala octaves (3);
    octaves.mandala.setIntervals ({12}, 0);
    EXPECT_EQ (octaves.notes(), (std::vector<std::int64_t>{0, 12, 24, 36}));
    const auto octaveBands = bandsFor (octaves.mandala.getNotes(), 310.0f);
    std::set<int> used;
    for (const auto& cell : cellsOf (octaves.mandala.getNotes(), octaveBands))
        used.insert (cell.band);
    EXPECT_EQ (used, (std::set<int>{0, 1, 2, 3}));
    for (int p = 1; p < 12; ++p)
        EXPECT_EQ (nameColourOf (octaves.mandala.getNotes(), p, 0), 0xff8d99aeu) << p;

    Mandala empty (3);
    empty.mandala.setIntervals ({}, 5);
    EXPECT_TRUE (empty.mandala.getNotes().empty());
    // Even without notes there is one band, so an empty mandala still has a ring to draw.
    EXPECT_EQ (bandsFor (empty.mandala.getNotes(), 310.0f).count, 1);
    // With nothing played, the fundamental's name is still highlighted and the others stay grey.
    EXPECT_EQ (nameColourOf ({}, 5, 5), 0xfff4a261u);
    EXPECT_EQ (nameColourOf ({}, 0, 5), 0xff8d99aeu);

    MandalaDisplay alone; // no sequence: the interval count + 1 notes, then the closing one
    alone.setIntervals ({4, 3}, 0);
    ASSERT_EQ (alone.getNotes().size(), 4u);
    // The intervals repeat: 0, 4, 7, then 4 again gives 11 as the fourth and closing note.
    EXPECT_EQ (alone.getNotes()[3], (NoteEvent{11, 4, true}));

    Mandala falling (3);
    falling.mandala.setIntervals ({-5}, 0);
    EXPECT_EQ (falling.notes(), (std::vector<std::int64_t>{0, -5, -10, -15}));
    const auto fallingBands = bandsFor (falling.mandala.getNotes(), 310.0f);
    // Octaves round down below zero: -15 lies in octave -2 and 0 in octave 0, so three bands are
    // needed, with the lowest note innermost.
    EXPECT_EQ (fallingBands.count, 3);
    EXPECT_EQ (fallingBands.bandOf (-15), 0);
    EXPECT_EQ (fallingBands.bandOf (0), 2);

    // Two notes in one band and class share the cell, the earlier inside.
    const std::vector<NoteEvent> twice{{0, 1, false}, {0, 2, false}, {0, 3, true}};
    const auto shared = cellsOf (twice, bandsFor (twice, 310.0f));
    ASSERT_EQ (shared.size(), 3u);
    EXPECT_EQ (std::make_tuple (shared[0].slot, shared[0].slots, shared[0].event.order), std::make_tuple (0, 3, 1));
    EXPECT_EQ (std::make_tuple (shared[2].slot, shared[2].event.order), std::make_tuple (2, 3));
    // Slots divide the band's width: two give 0.55 * 27.9 / 2, about 7.7 px. Three would give
    // about 5.1 px, so the minimum of 6 px applies.
    EXPECT_FLOAT_EQ (cellFontHeight (27.9f, 2), 0.55f * 27.9f / 2.0f);
    EXPECT_FLOAT_EQ (cellFontHeight (27.9f, 3), 6.0f);
}

TEST (MandalaWalk, GeometryAndBackdrop)
{
    using namespace MandalaWalk;
    // Two notes 12 * (bands - 1) semitones apart span exactly that many octaves; a single band
    // needs just the first note.
    const auto walkOfBands = [] (int bands)
    {
        std::vector<NoteEvent> notes{{0, 1, false}};
        if (bands > 1)
            notes.push_back ({12 * (bands - 1), 2, true});
        return bandsFor (notes, 310.0f);
    };
    EXPECT_NEAR (walkOfBands (1).width, 27.9f, 1e-3);
    EXPECT_NEAR (walkOfBands (1).inner, 69.75f, 1e-3);
    EXPECT_NEAR (walkOfBands (1).outer, 97.65f, 1e-3);
    EXPECT_NEAR (walkOfBands (8).outer, 292.95f, 1e-3);
    // Up to 8 bands keep the full width of 27.9 px in these cases; at 20 it is halved. The inner
    // edge moves with it, lying half a band beyond 55.8: 55.8 + 13.95 = 69.75 and 55.8 + 6.975 =
    // 62.775.
    EXPECT_NEAR (walkOfBands (20).width, 13.95f, 1e-3);
    EXPECT_NEAR (walkOfBands (20).inner, 62.775f, 1e-3);
    // The cap keeps the band count bounded however far apart the notes are.
    EXPECT_EQ (walkOfBands (100000).count, kMaxBands);

    EXPECT_FLOAT_EQ (backdropAlpha (0.3f), 1.0f);
    EXPECT_FLOAT_EQ (backdropAlpha (0.55f), 1.0f);
    // Halfway between 0.55 and 0.9 the fade is not linear: 1 - 0.5 * 0.5 = 0.75.
    EXPECT_NEAR (backdropAlpha (0.725f), 0.75f, 1e-5);
    EXPECT_FLOAT_EQ (backdropAlpha (0.9f), 0.0f);

    MandalaDisplay mandala;
    // Fundamentals outside 0 to 11 wrap into the octave, negative ones included.
    mandala.setIntervals ({}, -1);
    EXPECT_EQ (mandala.getFundamentalPitchClass(), 11);
    mandala.setIntervals ({}, 13);
    EXPECT_EQ (mandala.getFundamentalPitchClass(), 1);
    // Directions are counted from the fundamental in steps of a twelfth of a turn; from 1 up to 0
    // is 11 steps.
    EXPECT_FLOAT_EQ (directionOf (0, 1), 11.0f * juce::MathConstants<float>::pi / 6.0f);
}

TEST (MandalaDisplayScreen, FifthsEmptyTinyAndASequenceThatIsOnlyRemembered)
{
    Mandala fifths (12);
    fifths.mandala.setIntervals ({7}, 0);
    const auto image = shootMandala (fifths.mandala, "mandala-fifths.png");
    const auto isOrangeDot = [] (juce::Colour c) { return c.getRed() > 150 && c.getRed() > c.getBlue() + 60; };
    EXPECT_TRUE (isOrangeDot (pixelAt (image, 310, 310))) << "an orange centre";
    EXPECT_EQ (pixelAt (image, 321, 313).getARGB(), 0xff0d0d1au) << "over the deep blue";
    // About 85 px from the centre, inside the first band's 69.75 to 97.65 px.
    EXPECT_EQ (pixelAt (image, 339, 230).getARGB(), 0xff1a1a2eu) << "the first band, between two spokes";
    EXPECT_GT (
        countPixelsMatching (image, [] (juce::Colour c) { return coloursClose (c, juce::Colour (0xffe63946), 40); }),
        500);
    EXPECT_EQ (pixelAt (image, 2, 2).getAlpha(), 0) << "the corners stay clear";

    Mandala empty (3);
    empty.mandala.setIntervals ({}, 0);
    const auto bare = shootMandala (empty.mandala, "mandala-empty.png");
    EXPECT_TRUE (isOrangeDot (pixelAt (bare, 310, 310)));
    // The same pixel serves here, because one band and eight bands have the same inner edge and
    // width.
    EXPECT_EQ (pixelAt (bare, 339, 230).getARGB(), 0xff1a1a2eu) << "one band";

    MandalaDisplay tiny;
    // Too narrow to draw anything in, so the paint must leave the image untouched.
    tiny.setSize (3, 400);
    tiny.setIntervals ({7}, 0);
    juce::Image blank (juce::Image::ARGB, 10, 400, true);
    {
        juce::Graphics g (blank);
        tiny.paint (g);
    }
    EXPECT_TRUE (isUniform (blank));

    MandalaDisplay remembered;
    // Without intervals there is nothing to walk, so attaching a sequence must neither create
    // notes nor cause a repaint.
    const int repaints = remembered.getRepaintCount();
    IntervalSequence sequence;
    sequence.setMidiSequence ({1, 2, 3, 4});
    remembered.setIntervalSequence (&sequence);
    EXPECT_TRUE (remembered.getNotes().empty());
    EXPECT_EQ (remembered.getRepaintCount(), repaints);
}

TEST (MandalaDisplayScreen, HugeIntervalsPaintTheirSubPixelBandsAsOneImageNotAPathEach)
{
    Mandala huge (500);
    // Three steps rise by 1 << 30 in total, so 500 steps climb to 167 times that, far past 32
    // bits; the notes are 64-bit for this reason.
    huge.mandala.setIntervals ({1 << 30, -(1 << 30), 1 << 30}, 0);
    EXPECT_EQ (huge.mandala.getNotes().size(), 501u);
    // The radius works out at 310 px, the one drawn with below, so the band count checked here
    // applies to that drawing.
    const auto bands = MandalaWalk::bandsFor (huge.mandala.getNotes(), 0.5f * 1.55f * 400.0f);
    ASSERT_GT (bands.count, 2000) << "the case must have far more bands than cells";

    // The content as the paint draws it, into a picture 1.55 times the display's size.
    juce::Image image (juce::Image::ARGB, 620, 620, true);
    CountingGraphics counting (image);
    {
        juce::Graphics g (counting);
        huge.mandala.drawMandalaContent (g, 310.0f, 310.0f, 310.0f, 0);
    }
    // Each cell is filled and outlined; a few discs and the spokes come on top. A path per band would add thousands.
    EXPECT_LE (counting.pathsFilled, 2 * 501 + 64) << "thousands of sub-pixel bands must not cost a path each";
    // The lower bound keeps the test from passing on a drawing that skips the cells to save paths.
    EXPECT_GT (counting.pathsFilled, 501) << "every cell is still drawn";
}
