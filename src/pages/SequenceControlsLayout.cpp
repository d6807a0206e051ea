/*
 * Turns the panel's mode and size into one rectangle per control, then moves the real controls
 * there. The arithmetic sits in free functions that touch no component: layOutSequencePanel gives
 * each section of the mode an area, and the section functions fill one shared geometry. The same
 * arithmetic therefore serves twice, in resized() for the real size and in
 * sequencePanelNeededHeight() at trial heights. The section flags decide both what resized() shows
 * and what keepsFloors() measures. Painting and mouse handling read areas that resized() stores,
 * so it has to run before them.
 */
#include "pages/SequenceControls.h"
#include "pages/SequencePanelLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
using Box = juce::Rectangle<int>;

// The Stack section's Arp and Gate knobs: room for a caption and a value, each 8 px or more.
constexpr int kStackTopKnobSide = 24;
// The Starting Octave knob writes its value beside its circle, where "MIDI" keeps 9 px: its face is too small for it.
constexpr int kStartingOctaveKnobWidth = 36;
// The Method button of the unified column, narrow enough to leave the Fixed row its box, its button and that knob.
constexpr int kUnifiedMethodWidth = 32;

// Negative sizes become zero here, which is why callers can pass differences such as dirW - 24
// unguarded.
Box box (int x, int y, int w, int h)
{
    return {x, y, std::max (w, 0), std::max (h, 0)};
}

// The width of an item at `left` that wants `wanted` px but must end by `right`.
int widthWithin (int left, int wanted, int right)
{
    // An item at 50 that wants 20 px but must end by 60 gets 10; one that starts past the limit
    // gets 0.
    return std::max (0, std::min (wanted, right - left));
}

// A square of side `side` centred in the slot; empty below 6 px.
Box centredSquare (int slotX, int slotY, int slotW, int slotH, int side)
{
    if (side < 6)
        return {};
    return box (slotX + (slotW - side) / 2, slotY + (slotH - side) / 2, side, side);
}

// The top 24 px stay blank, the keyboard takes up to 44 px at the bottom, and the control row
// hangs under the blank strip. At a height of 200 that leaves 132 px between them and a 20 px row;
// with 4 px or less between them the row is dropped.
void layOutColumn1 (SequencePanelGeometry& g, const SequencePanelLayoutInput& in, Box area)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const int top = std::min (h, 24);
    const int kb = std::max (0, std::min (h - 24, 44));
    const int rest = std::max (0, h - top - kb);
    const int rowH = std::max (0, std::min (rest, std::max (std::min (rest, 24), 4) - 4));
    const int rowY = y + top;

    if (rowH > 0 && in.midiTransposeActive)
    {
        // The knob gets a quarter of the width, at least 20 px, its 4 px gap being taken from the
        // button. A width of 120 gives a button of 86 and a knob of 30.
        const int bw = std::max (0, std::min (w, std::max (w - std::max (w / 4, 20), 28) - 4));
        g.midiTransposeButton = box (x, rowY, bw, rowH);
        g.octaveShiftKnob = box (x + bw + 4, rowY, w - bw - 4, rowH);
    }
    else if (rowH > 0)
    {
        const int knobW = kStartingOctaveKnobWidth;
        // Button and box share what the knob and the gaps leave. At a width of 120 the button gets
        // 36, the box 40 and the knob 36, and the two 4 px gaps make up the rest.
        const int bw = std::max (0, std::min (w, std::max ((w - knobW - 12) / 2, 24)));
        g.midiTransposeButton = box (x, rowY, bw, rowH);
        const int rowRest = std::max (0, w - bw - 4);
        const int fw = std::clamp (rowRest - knobW - 4, 0, rowRest);
        g.fundamentalBox = box (x + bw + 4, rowY, fw, rowH);
        g.startingOctaveKnob = box (x + bw + 4 + fw + 4, rowY, widthWithin (x + bw + 4 + fw + 4, knobW, x + w), rowH);
        g.startingOctaveShown = true;
    }

    // One pixel is trimmed above and below the keys, unless the strip is under 5 px and would
    // nearly vanish.
    g.keyboardArea = kb >= 5 ? box (x, y + h - kb + 1, w, kb - 2) : box (x, y + h - kb, w, kb);
}

// The bank buttons take a 22 px column on the right; the read and step buttons and the knob grid
// share the width left of it.
void layOutDirection (SequencePanelGeometry& g, const SequencePanelLayoutInput& in, Box area)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const int hh = std::min (h, 20);
    const int bw = std::min (w, 22);
    const int mw = w - bw;
    const int right = x + mw;

    // The 48 px are the two 20 px step buttons and their 4 px gaps. A section 120 wide leaves 98
    // here, so the read button gets 50 and the row fills exactly; past 118 the button stops
    // growing at 70.
    const int readW = std::max (0, std::min (mw, std::clamp (mw, 94, 118) - 48));
    g.directionReadButton = box (x, y, readW, hh);
    const int minusX = x + readW + 4;
    g.removeDirectionStepButton = box (minusX, y, widthWithin (minusX, 20, right), hh);
    const int plusX = minusX + g.removeDirectionStepButton.getWidth() + 4;
    g.addDirectionStepButton = box (plusX, y, widthWithin (plusX, 20, right), hh);

    // A bank button is placed whole or not at all: 70 px of height gives three, and the fourth
    // keeps its empty rectangle, which keepsFloors() rejects.
    for (int i = 0; i < 4; ++i)
        if (h >= 20 * (i + 1))
            g.directionBankButtons[(size_t) i] = box (x + w - bw, y + 20 * i, bw, 20);

    const int gap = std::min (h - hh, 4);
    // The side must fit two rows with one gap and four columns with three gaps. With 98 px of
    // width and a section 100 tall, height allows 36 but width only 21, so 21 wins.
    const int s = std::max (std::min ((h - hh - gap - 4) / 2, (mw - 12) / 4), 0);
    if (mw <= 0 || s <= 0 || h - hh - gap <= 0)
        return;
    for (int i = 0; i < std::min (in.directionStepCount, 8); ++i)
        g.directionStepKnobs[(size_t) i] = box (x + (i % 4) * (s + 4), y + hh + gap + (i / 4) * (s + 4), s, s);
}

// Works from both ends: the bank strip is pinned to the bottom 60 px, the two button rows are
// stacked from the top, and the note knobs take what lies between.
void layOutStack (SequencePanelGeometry& g, const SequencePanelLayoutInput& in, Box area)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const int right = x + w;
    const int strip = std::min (h, 60);
    const int stripY = y + h - strip;
    g.stackBankArea = box (x, stripY, w, strip);
    // The four 22 px columns are right-aligned, so a width of 165 starts them 77 px in. Below 88
    // px they start at the left edge, and widthWithin() cuts those that pass the right one.
    const int rowX = x + std::max (w - 88, 0);
    for (int k = 0; k < 12; ++k)
    {
        const int bx = rowX + (k % 4) * 22, row = k / 4;
        g.stackBankButtons[(size_t) k] =
            box (bx, stripY + row * 20, widthWithin (bx, 22, right), std::clamp (strip - row * 20, 0, 20));
    }

    // The Arp and Gate knobs are a little larger than a button is tall, so that their captions and values can be
    // read; the buttons beside them stand in the middle of their row.
    const int kh = std::max (0, std::min (h - 60 - 4, kStackTopKnobSide));
    const int th = std::min (kh, 20);
    const int buttonY = y + (kh - th) / 2;
    g.stackArpKnob = box (x, y, widthWithin (x, kStackTopKnobSide, right), kh);
    const int gateX = x + kStackTopKnobSide + 4;
    g.stackGateKnob = box (gateX, y, widthWithin (gateX, kStackTopKnobSide, right), kh);
    const int restX = gateX + kStackTopKnobSide + 4;
    const int rest = std::max (0, right - restX);
    // The Method button keeps 48 px until a third of the rest is more, which happens from 144 px
    // on, so its width does not jump there. In a section 165 wide the rest is 109: Ratchet gets
    // 57, a 4 px gap follows and Method gets 48. When under 5 px would remain, Ratchet gets no
    // width.
    const int k = rest < 144 ? 48 : std::min (rest / 3, 64);
    const int ratchetW = rest - k < 5 ? 0 : rest - k - 4;
    g.stackRatchetButton = box (restX, buttonY, ratchetW, th);
    const int methodX = restX + ratchetW + 4;
    g.stackMethodButton = box (methodX, buttonY, std::min (widthWithin (methodX, k, right), rest), th);

    const int row2 = y + kh + 4;
    g.removeStackNoteButton = box (x, row2, widthWithin (x, 20, right), 20);
    g.addStackNoteButton = box (x + 24, row2, widthWithin (x + 24, 20, right), 20);

    const int knobsY = row2 + 20 + 4;
    const int knobsH = stripY - 4 - knobsY;
    // The 12 px floor keeps the side positive when the strip and the rows leave no room. It lies
    // below kSmallestKnobSide, so keepsFloors() still reports such a squeezed grid as too small.
    // At 165 by 200 the space between is 84 px and the side is 38.
    const int s = std::max (std::min ((knobsH - 4) / 2, (w - 12) / 4), 12);
    for (int i = 0; i < std::min (in.stackNoteCount, 8); ++i)
        g.stackNoteKnobs[(size_t) i] = box (x + (i % 4) * (s + 4), knobsY + (i / 4) * (s + 4), s, s);
}

// A header of up to 43 px, two 20 px rows with a 3 px gap, comes first, and the read circles get
// the height that is left.
void layOutClock (SequencePanelGeometry& g, Box area)
{
    // Cleared before the size test, so that an empty section ends with no circle area to paint or
    // click.
    g.circleArea = {};
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (w <= 0 || h <= 0)
        return;
    const int e = std::min (h, 20), f = std::min (h, 43);
    const int modeW = std::min (w, 50);
    g.clockModeButton = box (x, y, modeW, e);
    const int gap = std::min (f - e, 3);
    const int readsY = y + e + gap, readsH = std::min (f - e - gap, 20);
    g.removeClockReadButton = box (x, readsY, std::min (w, 20), readsH);
    const int plusX = x + std::min (w, 20) + std::max (0, std::min (modeW - 20, 3));
    g.addClockReadButton = box (plusX, readsY, widthWithin (plusX, 20, x + w), readsH);

    const int rw = std::max (0, std::min (w - modeW - 3, 48));
    const int rhythmX = x + w - rw;
    g.rhythmBox = box (rhythmX, y, rw, e);
    const int gapLeft = x + modeW + 3, gapRight = rhythmX - 3;
    const int o = gapRight - gapLeft;
    // The knob spans both header rows, centred between the mode button and the rhythm box. At a
    // width of 165 that space is 61 px and the side 32. At 120 it is only 16 px, so the 18 px
    // minimum makes the knob reach one pixel into the gap on each side.
    const int side = std::min (std::max (std::min (f, o), 18), 32);
    g.resolutionKnob = box (gapLeft + (o - side) / 2, y + (f - side) / 2, side, side);
    // Limited by the second row's height, so it shrinks first when the header is cut short: a
    // section 40 px tall leaves 17.
    const int swingSide = std::max (0, std::min ({f - e - gap, rw, 20}));
    g.resolutionSwingKnob = box (rhythmX + (rw - swingSide) / 2, readsY, swingSide, swingSide);

    const int g2 = std::min (h - f, 3);
    g.circleArea = box (x, y + f + g2, w, h - f - g2);
}

// Stacks the keyboard, one row of buttons and knobs, Direction and Clock in a single column,
// passing the lower two on to their own section functions.
void layOutUnified (SequencePanelGeometry& g, const SequencePanelLayoutInput& in, Box area)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const int right = x + w;
    // The keyboard stays at 22 px until a seventh of the height exceeds it; 154 / 7 is exactly 22,
    // so there is no jump. Growth ends at 30 px, from a height of 210.
    const int k = std::min (h, h < 154 ? 22 : std::min (h / 7, 30));
    g.keyboardArea = box (x, y + 1, w, std::max (k - 2, 0));

    const int gap = std::min (h - k, 3);
    const int rowY = y + k + gap;
    const int restH = h - k - gap;
    const int rh = std::max (0, std::min (restH, 20));

    const int methodW = std::min (w, kUnifiedMethodWidth);
    g.methodButton = box (x, rowY, methodW, rh);
    const int slotX = x + methodW + 3;
    const int slot = std::max (0, std::min (right - slotX, 21));
    g.rangeKnob = centredSquare (slotX, rowY, slot, rh, std::min (rh, slot));

    const int restX = slotX + slot + 3;
    const int rest = std::max (0, right - restX);
    const int lastSlot = std::min (rest, 21);
    const int lastX = right - lastSlot;
    if (in.midiTransposeActive)
    {
        // The button normally ends 3 px before the knob's slot. At a column width of 165 the rest
        // is 106 and the slot 21, which leaves the button 82.
        const int bw = std::max (0, std::min (rest, rest - lastSlot < 44 ? 40 : rest - lastSlot - 3));
        g.midiTransposeButton = box (restX, rowY, bw, rh);
        g.octaveShiftKnob = centredSquare (lastX, rowY, lastSlot, rh, std::min (rh, lastSlot));
    }
    else
    {
        // The knob takes its slot at the row's end; the box keeps 28 px for "C#" and the button what is left.
        const int knobW = std::min (rest, kStartingOctaveKnobWidth);
        // Widths are handed out from the right. With a rest of 106 the knob takes 36, the box 28
        // and the button 36, with 3 px gaps, so a shortage hits the button first.
        const int left = std::max (0, rest - knobW - 3);
        const int fw = std::min (left, 28);
        const int bw = std::max (0, std::min (left - fw - 3, 38));
        g.midiTransposeButton = box (restX, rowY, bw, rh);
        g.fundamentalBox = box (restX + bw + 3, rowY, fw, rh);
        g.startingOctaveKnob = knobW < 6 ? Box() : box (right - knobW, rowY, knobW, rh);
        g.startingOctaveShown = true;
    }

    const int gap2 = std::max (0, std::min (restH - rh, 3));
    const int belowY = rowY + rh + gap2;
    const int b = restH - rh - gap2;
    // With no height left, Direction gets a zero-height area and the Clock rectangles stay empty,
    // which makes keepsFloors() refuse this height.
    if (b < 1)
    {
        layOutDirection (g, in, box (x, belowY, w, 0));
        return;
    }
    // Direction first gets what remains after 73 px for Clock and the gap, or half when space is
    // short. The steps that follow must keep their order: a cap from the width, then a minimum of
    // 57, then the space there is. At a width of 165 and 200 px, 127 is capped to 83 and Clock
    // gets 114; at 100 px, 27 is raised to 57 and Clock gets 40.
    int d = b < 74 ? b / 2 : b - 73;
    const int m = w < 34 ? (int) std::floor ((std::max (w, 23) - 31) / 4.0) : (int) std::floor ((w - 34) / 4.0);
    d = std::min (d, 2 * std::clamp (m, 18, 28) + 27);
    d = std::max (d, std::min (b, 57));
    d = std::min (d, b);
    layOutDirection (g, in, box (x, belowY, w, d));
    const int gap3 = std::min (b - d, 3);
    layOutClock (g, box (x, belowY + d + gap3, w, b - d - gap3));
}

// Keeps a single-section panel at its designed width against the right edge, instead of stretching
// it.
Box rightmost (Box r, int width)
{
    const int c = std::min (r.getWidth(), width);
    return box (r.getRight() - c, r.getY(), c, r.getHeight());
}
} // namespace

// Depends on nothing but its input, so it can be called for sizes the panel does not have.
// Rectangles of sections outside the mode stay empty.
SequencePanelGeometry layOutSequencePanel (const SequencePanelLayoutInput& in)
{
    SequencePanelGeometry g;
    using Mode = SequenceControls::PanelMode;
    const auto mode = (Mode) in.panelMode;
    if (mode == Mode::Hidden)
        return g;

    const Box r = box (6, 6, in.width - 12, in.height - 12);
    switch (mode)
    {
    case Mode::Column1:
        g.column1 = true;
        layOutColumn1 (g, in, rightmost (r, 200));
        break;
    case Mode::MidiUnified:
        g.column1 = g.direction = g.clock = true;
        layOutUnified (g, in, rightmost (r, 165));
        break;
    case Mode::Direction:
    {
        g.direction = true;
        const Box c = rightmost (r, 165);
        const int hh = std::min (c.getHeight(), 20);
        const int methodW = std::clamp (c.getWidth() - hh - 4, 0, c.getWidth());
        g.methodButton = box (c.getX(), c.getY(), methodW, hh);
        g.rangeKnob = box (c.getX() + methodW + 4, c.getY(), hh, hh);
        const int gap = std::min (c.getHeight() - hh, 4);
        layOutDirection (g, in, box (c.getX(), c.getY() + hh + gap, c.getWidth(), c.getHeight() - hh - gap));
        break;
    }
    case Mode::Stack:
        g.stack = true;
        layOutStack (g, in, rightmost (r, 165));
        break;
    case Mode::Clocking:
        g.clock = true;
        layOutClock (g, rightmost (r, 165));
        break;
    case Mode::OffsetKeyboard:
    {
        // No section flag is set here, so keepsFloors() has nothing to measure and the needed
        // height is simply the visible one.
        const int kh = std::min (in.height - 12, 30);
        g.keyboardArea = box (6, 7, in.width - 12, kh < 3 ? 0 : kh - 2);
        break;
    }
    case Mode::All:
    case Mode::Hidden:
    // A mode number outside the enum also lands here and gets the full layout; Hidden has already
    // returned above.
    default:
    {
        g.column1 = g.direction = g.stack = g.clock = true;
        const int x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
        const int c1 = std::min (w, 120);
        layOutColumn1 (g, in, box (x, y, c1, h));

        const int dirX = x + c1 + 4;
        const int dirW = std::max (0, std::min (w - c1 - 4, 120));
        const int hh = std::min (h, 20);
        g.methodButton = box (dirX, y, dirW - 24, hh);
        g.rangeKnob = box (dirX + std::max (dirW - 20, 0), y, std::min (dirW, 20), hh);
        const int gap = std::min (h - hh, 4);
        layOutDirection (g, in, box (dirX, y + hh + gap, dirW, h - hh - gap));

        const int stackX = dirX + dirW + 4;
        const int stackW = std::max (0, std::min (x + w - stackX, 120));
        layOutStack (g, in, box (stackX, y, stackW, h));

        const int clockX = stackX + stackW + 4;
        // The 372 px are three columns of 120 and three gaps of 4. A width of 600 leaves Clock
        // 228; at 372 or less it gets none.
        const int clockW = std::max (0, std::min (x + w - clockX, w - 372));
        layOutClock (g, box (clockX, y, clockW, h));
        break;
    }
    }
    return g;
}

namespace
{
constexpr int kSmallestBoxHeight = 16;
constexpr int kSmallestKnobSide = 14;
constexpr int kSmallestKeyboardHeight = 16;
constexpr int kSmallestCircleRowHeight = 18;
// The height search starts here, so a layout that fails even at this height is given 600, or the
// visible height if that is greater.
constexpr int kTallestNeededHeight = 600;

// Tests the flagged sections only, because the empty rectangles of the others would fail. One
// control below its floor is enough for false.
bool keepsFloors (const SequencePanelGeometry& g, const SequencePanelLayoutInput& in)
{
    bool held = true;
    // Within this function box is a test, hiding the free function of that name that builds
    // rectangles.
    const auto box = [&held] (const Box& b)
    { held = held && b.getWidth() >= 4 && b.getHeight() >= kSmallestBoxHeight; };
    const auto knob = [&held] (const Box& b)
    { held = held && b.getWidth() >= kSmallestKnobSide && b.getHeight() >= kSmallestKnobSide; };
    if (g.column1)
    {
        box (g.midiTransposeButton);
        if (g.startingOctaveShown)
        {
            box (g.fundamentalBox);
            knob (g.startingOctaveKnob);
        }
        else
            knob (g.octaveShiftKnob);
        held = held && g.keyboardArea.getHeight() >= kSmallestKeyboardHeight;
    }
    if (g.direction)
    {
        for (const auto& b :
             {g.methodButton, g.directionReadButton, g.removeDirectionStepButton, g.addDirectionStepButton})
            box (b);
        knob (g.rangeKnob);
        for (const auto& b : g.directionBankButtons)
            box (b);
        // Knobs beyond the step count have empty rectangles and must stay out of the test.
        for (int i = 0; i < std::min (in.directionStepCount, 8); ++i)
            knob (g.directionStepKnobs[(size_t) i]);
    }
    if (g.stack)
    {
        for (const auto& b : {g.stackRatchetButton, g.stackMethodButton, g.removeStackNoteButton, g.addStackNoteButton})
            box (b);
        for (const auto& b : {g.stackArpKnob, g.stackGateKnob})
            held = held && b.getWidth() >= kStackTopKnobSide && b.getHeight() >= kStackTopKnobSide;
        for (const auto& b : g.stackBankButtons)
            box (b);
        for (int i = 0; i < std::min (in.stackNoteCount, 8); ++i)
            knob (g.stackNoteKnobs[(size_t) i]);
    }
    if (g.clock)
    {
        for (const auto& b : {g.clockModeButton, g.removeClockReadButton, g.addClockReadButton, g.rhythmBox})
            box (b);
        knob (g.resolutionKnob);
        knob (g.resolutionSwingKnob);
        held = held && g.circleArea.getHeight() >= kSmallestCircleRowHeight;
    }
    return held;
}
} // namespace

// Lays the panel out at each height from 600 down and keeps the last one before the first failure.
// MidiUnified at a width of 177 or more gives 220: at 219 Direction gets 79 px and loses its
// fourth bank button, which needs 80.
int sequencePanelNeededHeight (const SequencePanelLayoutInput& input)
{
    // Every step and note knob counts, so that adding one never needs a taller panel; the floors must hold at every
    // height from the one returned up.
    auto in = input;
    in.directionStepCount = in.stackNoteCount = 8;
    int lowest = kTallestNeededHeight;
    for (int height = kTallestNeededHeight; height >= 0; --height)
    {
        in.height = height;
        // Stopping at the first failure matters, since a smaller height that happened to pass
        // would break the promise for the heights above it.
        if (!keepsFloors (layOutSequencePanel (in), in))
            break;
        lowest = height;
    }
    return std::max (lowest, input.height);
}

//======================================================================================================================
// The panel's own layout and painting.

void SequenceControls::resized()
{
    // Everything is hidden first and only the flagged sections are shown again below, so a change
    // of mode leaves no control of the previous one visible.
    hideAllColumnWidgets();
    if (panelMode == Hidden)
        return;

    SequencePanelLayoutInput in;
    in.panelMode = (int) panelMode;
    in.width = getWidth();
    in.height = getHeight();
    // An unbound panel is laid out as if MIDI Transpose were on.
    in.midiTransposeActive = settings == nullptr || settings->midiTransposeActive;
    in.directionStepCount = working.direction.stepCount;
    in.stackNoteCount = working.stack.noteCount;
    const auto g = layOutSequencePanel (in);

    // The kept-hidden controls and the per-key knobs always get zero size.
    for (juce::Component* c : {(juce::Component*) &skipRestButton, (juce::Component*) &patternMatrixButton,
                               (juce::Component*) &playModeButton, (juce::Component*) &stepResetButton,
                               (juce::Component*) &velocityThroughButton, (juce::Component*) &patternSyncBox,
                               (juce::Component*) &durationLockButton, (juce::Component*) &totalStepsKnob,
                               (juce::Component*) &noteLengthKnob})
        c->setBounds ({});
    for (auto* k : startOffsetKnobs)
        k->setBounds ({});
    for (auto* k : midiTransposeBankKnobs)
        k->setBounds ({});
    for (auto& b : clockBankButtons)
        b.setBounds ({});

    // Bounds are set in every visible mode, since controls outside it receive empty rectangles and
    // lose their old positions.
    midiTransposeButton.setBounds (g.midiTransposeButton);
    fundamentalBox.setBounds (g.fundamentalBox);
    startingOctaveKnob.setBounds (g.startingOctaveKnob);
    octaveShiftKnob.setBounds (g.octaveShiftKnob);
    methodButton.setBounds (g.methodButton);
    rangeKnob.setBounds (g.rangeKnob);
    directionReadButton.setBounds (g.directionReadButton);
    removeDirectionStepButton.setBounds (g.removeDirectionStepButton);
    addDirectionStepButton.setBounds (g.addDirectionStepButton);
    for (size_t i = 0; i < directionBankButtons.size(); ++i)
        directionBankButtons[i].setBounds (g.directionBankButtons[i]);
    // Runs over the knobs that exist, not the steps in use, so the geometry array must be at least
    // as long as this list.
    for (int i = 0; i < directionStepKnobs.size(); ++i)
        directionStepKnobs[i]->setBounds (g.directionStepKnobs[(size_t) i]);
    stackArpKnob.setBounds (g.stackArpKnob);
    stackGateKnob.setBounds (g.stackGateKnob);
    stackRatchetButton.setBounds (g.stackRatchetButton);
    stackMethodButton.setBounds (g.stackMethodButton);
    removeStackNoteButton.setBounds (g.removeStackNoteButton);
    addStackNoteButton.setBounds (g.addStackNoteButton);
    for (int i = 0; i < stackNoteKnobs.size(); ++i)
        stackNoteKnobs[i]->setBounds (g.stackNoteKnobs[(size_t) i]);
    for (size_t i = 0; i < stackBankButtons.size(); ++i)
        stackBankButtons[i].setBounds (g.stackBankButtons[i]);
    clockModeButton.setBounds (g.clockModeButton);
    removeClockReadButton.setBounds (g.removeClockReadButton);
    addClockReadButton.setBounds (g.addClockReadButton);
    rhythmBox.setBounds (g.rhythmBox);
    resolutionKnob.setBounds (g.resolutionKnob);
    resolutionSwingKnob.setBounds (g.resolutionSwingKnob);

    if (g.column1)
    {
        showColumn1Widgets();
        // Comes after showColumn1Widgets() so that this line has the last word: the knob belongs
        // only to the row without transposing.
        startingOctaveKnob.setVisible (g.startingOctaveShown);
    }
    if (g.direction)
        showDirectionWidgets();
    if (g.stack)
        showStackWidgets();
    if (g.clock)
        showClockWidgets();

    // Kept as members so that painting and hit tests work from the same rectangles.
    keyboardArea = g.keyboardArea;
    circleArea = g.circleArea;
    stackBankArea = g.stackBankArea;
}

// The step and note counts are left unset because sequencePanelNeededHeight() replaces them with
// 8.
int SequenceControls::getNeededHeight (int width, int visibleHeight) const
{
    SequencePanelLayoutInput in;
    in.panelMode = (int) panelMode;
    in.width = width;
    in.height = visibleHeight;
    // Either Fundamental row, so that switching MIDI Transpose never needs another height.
    in.midiTransposeActive = true;
    const int transposing = sequencePanelNeededHeight (in);
    in.midiTransposeActive = false;
    return std::max (transposing, sequencePanelNeededHeight (in));
}

void SequenceControls::paint (juce::Graphics& g)
{
    if (panelMode == Hidden)
        return;
    g.setColour (juce::Colours::darkgrey.withAlpha (panelMode == All ? 0.15f : 0.10f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    drawRoutingKeyboard (g, keyboardArea);
    paintClockCircles (g);
}

juce::String SequenceControls::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}
