/*
 * Paints a strip of twelve piano keys and turns mouse gestures on it into key edits. A press
 * records the key and its value in `keyGesture`, a drag adds steps to that recorded value through
 * setKeyVisibleValue, and a release without a drag switches the key's mode through toggleKeyMode.
 * Shift extends a gesture to all keys in the same mode as the pressed one. Where a key's value is
 * stored depends on `midiTransposeActive`: by pitch class when it is on, by degree above the root
 * when it is off.
 */
#include "controls/PopupClick.h"
#include "pages/OffsetKeyboardGeometry.h"
#include "pages/SequenceControls.h"
#include "pages/SequencePanelOffsetKeys.h"

#include <algorithm>
#include <cmath>

// The Offset Keyboard: a one-octave piano whose keys set where the pattern starts when that key is played, or route
// the key to a direction bank. It writes the same fields, through the same assignment-mode toggles, as the hidden
// per-key knobs of column 1.

namespace
{
// Indexed by pitch class, so C must stay at 0.
const char* const kNoteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

const juce::Colour kBankWhite (0xff8fd4d4);
const juce::Colour kBankBlack (0xff006f6f);
const juce::Colour kBankOutline (0xff008c8c);

// Half a step's travel already counts as a drag: after 5 px the release no longer switches the
// key's mode, although the value has not moved by a step yet.
constexpr int kDragThreshold = 4;
constexpr int kPixelsPerStep = 8;

// The note name, and under it the key's text when it has one, as one block centred in the area. Each line is fitted
// on its own, so a narrow key squeezes "C#" instead of breaking it in two.
void drawKeyLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& name, const juce::String& text)
{
    // The 0.5f in the calls below lets a line be squeezed to half its width before it is cut
    // short.
    if (text.isEmpty())
    {
        g.drawFittedText (name, area, juce::Justification::centred, 1, 0.5f);
        return;
    }
    // Capped at half the area so that both lines fit: in 20 px, a font 14 px high gets lines of 10
    // px each.
    const int lineHeight = std::min ((int) std::ceil (g.getCurrentFont().getHeight()), area.getHeight() / 2);
    auto block = area.withSizeKeepingCentre (area.getWidth(), 2 * lineHeight);
    g.drawFittedText (name, block.removeFromTop (lineHeight), juce::Justification::centred, 1, 0.5f);
    g.drawFittedText (text, block, juce::Justification::centred, 1, 0.5f);
}

void raise (const std::function<void()>& callback)
{
    if (callback)
        callback();
}
} // namespace

//======================================================================================================================
// Key values.

int SequenceControls::pitchClassAtPoint (juce::Point<int> point) const
{
    return offset_keyboard::pitchClassAt (keyboardArea, point);
}

int SequenceControls::degreeIndexForPitchClass (int pitchClass) const
{
    return sequence_panel::degreeIndexForPitchClass (pitchClass, getRootPC());
}

bool SequenceControls::keyUsesDirectionBankMode (int pitchClass) const
{
    // Without settings a key counts as being in offset mode, which agrees with the value of 1 that
    // keyVisibleValue gives then.
    return settings != nullptr &&
           sequence_panel::keyUsesDirectionBankMode (working, *settings, getRootPC(), pitchClass);
}

int SequenceControls::keyVisibleValue (int pitchClass) const
{
    if (settings == nullptr)
        return 1;
    return sequence_panel::keyVisibleValue (working, *settings, getRootPC(), offsetBound(), pitchClass);
}

juce::String SequenceControls::keyDisplayText (int pitchClass) const
{
    if (settings == nullptr)
        return {};
    return sequence_panel::keyDisplayText (working, *settings, getRootPC(), offsetBound(), pitchClass);
}

void SequenceControls::setKeyVisibleValue (int pitchClass, int value)
{
    if (settings == nullptr)
        return;
    auto& s = *settings;
    const int pc = std::clamp (pitchClass, 0, 11);
    // The mode is read once, before anything is written, and decides both the field and which of
    // the two limited values goes into it.
    const bool bank = keyUsesDirectionBankMode (pc);
    const int entry = std::clamp (value, 0, 3);
    // Offsets start at 1, so a drag below that stops there: -3 gives 1, and 20 under a bound of 16
    // gives 16. A bank index may be 0, hence the separate clamp above.
    const int offset = value <= 0 ? 1 : std::min (value, offsetBound());
    const int d = sequence_panel::degreeAboveRoot (pc, getRootPC());

    // Each conditional on the left picks the field to assign to, not a copy, so its two branches
    // must have the same type. The hidden knob is set up again after the write so that it agrees
    // with the field.
    if (s.midiTransposeActive)
    {
        (bank ? s.midiXposeDirBanks[(size_t) pc] : s.midiTransposeStartOffsets[(size_t) pc]) = bank ? entry : offset;
        configureMidiTransposeKnobForCurrentMode (pc);
    }
    else if (d == 0)
    {
        (bank ? s.rootDirectionBank : s.rootStartOffset) = bank ? entry : offset;
        configureRootKnobForCurrentMode();
        raise (onSettingsChanged);
    }
    else
    {
        // The root has fields of its own, so these arrays begin one degree above it: degree 1 is
        // index 0.
        const auto i = (size_t) (d - 1);
        (bank ? s.fixedKnobDirBanks[i] : s.savedStartOffsets[i]) = bank ? entry : offset;
        configureFixedKnobForCurrentMode (d - 1);
    }
    // Raised for each key written, so a Shift drag raises it once for every key it moves.
    raise (onColumnEdited);
    repaint (keyboardArea);
}

void SequenceControls::toggleKeyMode (int pitchClass)
{
    if (settings == nullptr)
        return;
    const int pc = std::clamp (pitchClass, 0, 11);
    // Must choose by the same rule as setKeyVisibleValue; otherwise a click would switch one
    // field's mode while a drag edits another.
    if (settings->midiTransposeActive)
        toggleMidiTransposeAssignmentMode (pc);
    else if (const int d = sequence_panel::degreeAboveRoot (pc, getRootPC()); d == 0)
        toggleRootAssignmentMode();
    else
        toggleFixedAssignmentMode (d - 1);
}

//======================================================================================================================
// Drawing.

void SequenceControls::drawRoutingKeyboard (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;
    g.setColour (juce::Colours::darkgrey);
    g.fillRect (area);

    // The root is marked only while keys are stored by degree, as with MIDI transpose active a
    // key's distance from the root does not matter.
    const bool fixed = settings != nullptr && !settings->midiTransposeActive;
    const int root = getRootPC();
    const juce::Colour rootFill = juce::Colours::cornflowerblue.brighter (0.5f);
    // Never under 8 px: on a short keyboard the letters keep their size and the key's two lines sit close.
    const juce::Font font (std::max (8.0f, 0.22f * (float) area.getHeight()), juce::Font::bold);

    // Keys are painted in the order of the returned layout, so where two overlap, the later one
    // lies on top.
    for (const auto& key : offset_keyboard::layOutKeys (area))
    {
        const int pc = key.pitchClass;
        const bool bank = keyUsesDirectionBankMode (pc);
        const bool isRoot = fixed && pc == root;
        const auto r = key.bounds;

        // Bank mode wins over the root colour, and a black root key stays black; in both cases the
        // frame drawn below still marks the root.
        const auto fill = key.black ? (bank ? kBankBlack : juce::Colours::black)
                          : bank    ? kBankWhite
                          : isRoot  ? rootFill
                                    : juce::Colours::white;
        g.setColour (fill);
        g.fillRect (r);
        g.setColour (key.black ? juce::Colours::grey : juce::Colours::black);
        g.drawRect (r, 1.0f);

        auto labelArea = r.toNearestInt().reduced (1);
        if (isRoot)
        {
            // The root's frame lies at the key's edge and its letters inside it: on a narrow black key a frame
            // crossing the letters would leave them white on cornflower, too faint to read.
            const auto frame = r.toNearestInt();
            g.setColour (juce::Colours::cornflowerblue.withAlpha (0.85f));
            g.drawRect (frame, 2);
            labelArea = frame.reduced (2);
        }
        const auto text = keyDisplayText (pc);
        g.setColour (key.black ? juce::Colours::white.withAlpha (0.92f) : juce::Colours::black.withAlpha (0.8f));
        g.setFont (font);
        drawKeyLabel (g, labelArea, kNoteNames[pc], text);
        // Drawn last, over the label. The line is 2 px wide and centred 1.5 px in from the edge,
        // so it covers 0.5 to 2.5 px and stays inside the key.
        if (bank)
        {
            g.setColour (kBankOutline.withAlpha (0.95f));
            g.drawRoundedRectangle (r.reduced (1.5f), 2.0f, 2.0f);
        }
    }
}

//======================================================================================================================
// Gestures.

void SequenceControls::keyMouseDown (const juce::MouseEvent& e)
{
    // Reset before any early return, so that a press beside the keys or one that opens the menu
    // leaves no key set, and the drag and release after it do nothing.
    keyGesture = {};
    const auto at = e.getPosition();
    if (!keyboardArea.contains (at))
        return;
    if (isPopupClick (e))
    {
        auto menu = buildOptimizeOffsetMenu();
        // The 1 by 1 rectangle moved to the pointer's screen position makes the menu open at the
        // pointer.
        menu.showMenuAsync (
            juce::PopupMenu::Options().withTargetScreenArea (juce::Rectangle<int> (1, 1) + e.getScreenPosition()),
            guardedOptimizeOffsetResult());
        return;
    }
    const int pc = pitchClassAtPoint (at);
    if (pc < 0 || settings == nullptr)
        return;
    keyGesture.key = pc;
    keyGesture.startY = at.y;
    keyGesture.startValue = keyVisibleValue (pc);
    // Shift is fixed here for the whole drag, and the values of all twelve keys are taken now, so
    // that each can later move from its own start.
    keyGesture.shift = e.mods.isShiftDown();
    if (keyGesture.shift)
        for (int k = 0; k < 12; ++k)
            keyGesture.startValues[(size_t) k] = keyVisibleValue (k);
}

void SequenceControls::keyMouseDrag (const juce::MouseEvent& e)
{
    if (keyGesture.key < 0)
        return;
    // Screen y grows downwards, so an upward drag gives a positive difference and raises the
    // value.
    const int dy = keyGesture.startY - e.getPosition().y;
    // Set once and never taken back during the gesture: returning to the starting point does not
    // make it a click again.
    if (std::abs (dy) >= kDragThreshold)
        keyGesture.moved = true;
    // Integer division rounds toward zero, so 7 px either way is no step, and 17 px up is 2 steps,
    // taking a start value of 5 to 7.
    const int steps = dy / kPixelsPerStep;
    // The model already holds what this step count writes: a pointer move within a step recompiles nothing.
    if (steps == keyGesture.lastSteps)
        return;
    keyGesture.lastSteps = steps;
    if (!keyGesture.shift)
    {
        // Added to the value at the press, not to the current one. After a drag past a limit,
        // coming back to the start therefore restores the original value.
        setKeyVisibleValue (keyGesture.key, keyGesture.startValue + steps);
        return;
    }
    const bool bank = keyUsesDirectionBankMode (keyGesture.key);
    // Offsets and bank indexes do not mix, so only keys in the pressed key's mode move.
    // Differences between them hold until one reaches its limit.
    for (int k = 0; k < 12; ++k)
        if (keyUsesDirectionBankMode (k) == bank)
            setKeyVisibleValue (k, keyGesture.startValues[(size_t) k] + steps);
}

void SequenceControls::keyMouseUp (const juce::MouseEvent& e)
{
    // Taken and cleared in one step, before the toggles below raise their callbacks, so code they
    // run finds no gesture under way.
    const auto gesture = std::exchange (keyGesture, {});
    if (gesture.key < 0)
        return;
    if (!gesture.moved)
    {
        if (!e.mods.isShiftDown())
        {
            toggleKeyMode (gesture.key);
        }
        else
        {
            // Every key in the pressed key's mode switches; the modes are read before any of them does.
            const bool bank = keyUsesDirectionBankMode (gesture.key);
            std::array<bool, 12> same{};
            for (int k = 0; k < 12; ++k)
                same[(size_t) k] = keyUsesDirectionBankMode (k) == bank;
            for (int k = 0; k < 12; ++k)
                if (same[(size_t) k])
                    toggleKeyMode (k);
        }
    }
    repaint (keyboardArea);
}

//======================================================================================================================
// "Optimize Offset".

juce::PopupMenu SequenceControls::buildOptimizeOffsetMenu() const
{
    juce::PopupMenu menu;
    // The item stays enabled without settings and shows no tick; the result handler then ignores
    // the choice.
    menu.addItem (1, "Optimize Offset", true, settings != nullptr && settings->optimizeOffset);
    return menu;
}

void SequenceControls::handleOptimizeOffsetMenuResult (int result)
{
    // A dismissed menu reports 0, which leaves the setting alone.
    if (result != 1 || settings == nullptr)
        return;
    settings->optimizeOffset = !settings->optimizeOffset;
    raise (onColumnEdited);
    repaint (keyboardArea);
}

std::function<void (int)> SequenceControls::guardedOptimizeOffsetResult()
{
    // The returned function may be called after the panel is gone or bound again, so it holds a
    // safe pointer and the generation at the time of asking, and drops the result if either no
    // longer fits.
    return [safe = juce::Component::SafePointer<SequenceControls> (this), generation = bindGeneration] (int result)
    {
        if (safe != nullptr && safe->bindGeneration == generation)
            safe->handleOptimizeOffsetMenuResult (result);
    };
}

juce::String SequenceControls::tooltipAt (juce::Point<int> point) const
{
    if (keyboardArea.contains (point))
        return "Offset Keyboard";
    if (clockCircleIndexAtPoint (point) >= 0)
        return "Clock Read Buttons";
    // An empty string means there is no tooltip at this point.
    return {};
}
