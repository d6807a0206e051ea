/*
 * Checks the keyboard that gives each pitch class its start step or direction bank, from bare
 * geometry and key text up to mouse gestures, the popup menu and rendered pixels. Gesture tests
 * build a KeyboardRig, aim with keyPoint, then read the rig's settings and its callback log.
 * Taking the log also empties it, so each comparison covers just the events raised since the last
 * take, and the order of gestures and takes matters. The geometry and text tests call the free
 * functions directly, with no mouse, and the screen tests sample pixels at points found through
 * the same layout.
 */
#include "SequencePanelRig.h"
#include "pages/OffsetKeyboardGeometry.h"
#include "pages/SequenceControls.h"
#include "pages/SequencePanelOffsetKeys.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

// The Offset Keyboard: each key sets the step a played note starts the pattern on, or routes it to a direction bank.
// A drag moves a key one step per 8 px (with Shift, every key of its mode); a click switches its mode.

namespace
{
// Gives a point that hits the key whatever the keyboard's size. A white key is aimed at 3 px above
// its bottom edge, below the black keys, which reach down 62% of the height; a black key is aimed
// at its centre.
juce::Point<float> keyPoint (const SequenceControls& p, int pc)
{
    // The layout lists the seven white keys first and then the black ones, so the index is not the
    // pitch class and the key has to be searched for.
    for (const auto& key : offset_keyboard::layOutKeys (p.getKeyboardArea()))
        if (key.pitchClass == pc)
            return key.black ? key.bounds.getCentre()
                             : juce::Point (key.bounds.getCentreX(), key.bounds.getBottom() - 3);
    // Marks the test as failed but lets it run on with the origin, so later failures in the same
    // test may just follow from this one.
    ADD_FAILURE() << "no key " << pc;
    return {};
}

// The panel showing only its keyboard, 200 x 28 at (6, 7).
struct KeyboardRig : PanelRig
{
    // Binds to the panel of the base class, which is already constructed when the members of this
    // struct are.
    SyntheticMouse mouse{panel};

    KeyboardRig (const SequenceSettings& s = {}) : PanelRig (SequenceControls::OffsetKeyboard, 212, 44)
    {
        load (s);
        // Showing settings raises callbacks of its own; they are dropped here so that a test's
        // first take holds its gesture alone.
        log.take();
    }

    void drag (int pc, int dy, juce::ModifierKeys mods = leftButton())
    {
        // Found once, before the press: the drag and the release are both measured from this
        // point, so the whole travel is exactly dy. A negative dy is upwards and raises the value.
        const auto at = keyPoint (panel, pc);
        mouse.press (at, mods);
        mouse.drag (at.translated (0, (float) dy));
        mouse.release (at.translated (0, (float) dy));
    }
    void click (int pc, juce::ModifierKeys mods = leftButton()) { mouse.click (keyPoint (panel, pc), mods); }
};

// Fixed mode reads the root's start from rootStartOffset and the other keys' from
// savedStartOffsets, counted from the fundamental, instead of midiTransposeStartOffsets.
SequenceSettings fixedOn (int fundamental)
{
    SequenceSettings s;
    s.midiTransposeActive = false;
    s.fundamentalPC = fundamental;
    return s;
}

bool modalMenuOpen()
{
    // The message loop must run before the check, for the menu to open, and again after the
    // dismissal, so that no modal component is left to catch the next press.
    pumpMessages (30);
    const bool open = juce::Component::getCurrentlyModalComponent() != nullptr;
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (30);
    return open;
}
} // namespace

TEST (OffsetKeyboard, APointFindsTheKeyAboveIt)
{
    const juce::Rectangle<int> area (10, 20, 140, 44); // white keys 20 wide
    // Points are relative to the area's corner, and the area starts away from the origin so that a
    // forgotten offset shows. C# spans x 14 to 26 and y down to 27.28: (20, 10) hits it, (27, 10)
    // is already D. At (40, 35), below D#, the shared edge of D and E belongs to E. The right and
    // bottom edges lie outside, so x = 140 and y = 44 give -1.
    for (const auto& [x, y, pc] : {std::tuple (5, 40, 0),
                                   {20, 10, 1},
                                   {27, 10, 2},
                                   {40, 10, 3},
                                   {40, 35, 4},
                                   {80, 20, 6},
                                   {139, 5, 11},
                                   {140, 5, -1},
                                   {-1, 5, -1},
                                   {5, 44, -1}})
        EXPECT_EQ (offset_keyboard::pitchClassAt (area, {10 + x, 20 + y}), pc) << x << "," << y;
    EXPECT_EQ (offset_keyboard::pitchClassAt ({}, {0, 0}), -1);

    const auto keys = offset_keyboard::layOutKeys (area);
    // Centred on the border of C and D at x = 30 and 12 wide, so it starts at 24. The seventh
    // white key in the next check starts at 10 + 6 * 20 = 130.
    EXPECT_EQ (keys[7].bounds, (juce::Rectangle<float> (24.0f, 20.0f, 12.0f, 0.62f * 44.0f))) << "C#";
    EXPECT_EQ (keys[6].bounds, (juce::Rectangle<float> (130.0f, 20.0f, 20.0f, 44.0f))) << "B";
}

TEST (OffsetKeyboard, KeysShowTheirStartStepOrTheirBank)
{
    using namespace sequence_panel;
    SequencePanelWorkingCopy copy;
    auto s = fixedOn (2); // D
    s.globalDirBankIdx = 1;
    copy.fixedKnobBankModes[2] = true; // F, degree 3, just switched: entry -1
    const int root = 2, lmax = 16;
    const auto text = [&] (int pc) { return keyDisplayText (copy, s, root, lmax, pc).toStdString(); };

    // F above has its bank mode on but no bank of its own, so further down it shows the global
    // bank: index 1 is "b".
    EXPECT_EQ (text (2), "") << "the root at 1 says nothing";
    s.rootStartOffset = 5;
    EXPECT_EQ (text (2), "5");
    EXPECT_EQ (text (4), "1") << "a degree key always shows its step";
    EXPECT_EQ (text (5), "b");
    EXPECT_TRUE (keyUsesDirectionBankMode (copy, s, root, 5));
    // The root is no degree of itself. The others count from the semitone above it: C# is 11
    // semitones above D, hence index 10.
    EXPECT_EQ (degreeIndexForPitchClass (2, root), -1);
    EXPECT_EQ (degreeIndexForPitchClass (1, root), 10);

    SequenceSettings t; // MIDI Transpose
    // Stored starts are held to 1..lmax for reading: 0 and -3 read as 1, 40 reads as 16. Under
    // MIDI Transpose a key at step 1 stays blank, unlike a degree key under Fixed, which shows
    // "1".
    for (const auto& [stored, value, shown] :
         {std::tuple (1, 1, ""), {7, 7, "7"}, {0, 1, ""}, {-3, 1, ""}, {40, 16, "16"}})
    {
        t.midiTransposeStartOffsets[9] = stored;
        EXPECT_EQ (keyVisibleValue (copy, t, 0, lmax, 9), value) << stored;
        EXPECT_EQ (keyDisplayText (copy, t, 0, lmax, 9), shown) << stored;
    }
}

TEST (OffsetKeyboard, DraggingAKeyMovesItsStartOneStepPer8Pixels)
{
    SequenceSettings s;
    s.midiTransposeStartOffsets[4] = 1;
    s.midiTransposeStartOffsets[7] = 2;
    KeyboardRig rig (s);
    // A reference into the rig's own settings, so it shows the result of each drag without being
    // read again.
    auto& offsets = rig.settings.midiTransposeStartOffsets;

    // 16 px up is two steps: 1 becomes 3.
    rig.drag (4, -16);
    EXPECT_EQ (offsets[4], 3);
    EXPECT_FALSE (rig.panel.keyUsesDirectionBankMode (4)) << "a drag is no click";
    EXPECT_EQ (rig.log.take(), Events{"ColumnEdited"});

    // 7 px is less than a step, so nothing is written and no event is raised, yet the gesture
    // still must not count as a click and switch the mode.
    rig.drag (4, -7);
    EXPECT_EQ (offsets[4], 3);
    EXPECT_FALSE (rig.panel.keyUsesDirectionBankMode (4));
    EXPECT_TRUE (rig.log.take().empty());

    // 24 px down is three steps, which would take 2 to -1; the start stops at 1.
    rig.drag (7, 24);
    EXPECT_EQ (offsets[7], 1) << "never below the first step";

    // Moves within one step write nothing more.
    const auto at = keyPoint (rig.panel, 7);
    rig.log.take();
    rig.mouse.press (at);
    // 8 px up takes the start from 1 to 2 and raises the one event. At 11 px the travel is still a
    // single whole step, so neither the second move nor the release writes again.
    rig.mouse.drag (at.translated (0, -8));
    rig.mouse.drag (at.translated (0, -11));
    rig.mouse.release (at.translated (0, -11));
    EXPECT_EQ (offsets[7], 2);
    EXPECT_EQ (rig.log.take(), Events{"ColumnEdited"});

    // A bank key starts from the bank it shows and stays within a..d.
    s.midiXposeDirBanks[2] = 0;
    // Entry 0 is bank a. 8 px up gives 1, bank b; 40 px up would be five steps and is held at 3,
    // bank d. Each case gets a rig of its own, so both start from 0.
    for (const auto& [dy, entry] : {std::pair (-8, 1), {-40, 3}})
    {
        KeyboardRig bank (s);
        bank.drag (2, dy);
        EXPECT_EQ (bank.settings.midiXposeDirBanks[2], entry) << dy;
    }
}

TEST (OffsetKeyboard, AShiftDragMovesEveryKeyOfItsModeFromItsOwnStart)
{
    SequenceSettings s;
    // Starts repeat 1, 2, 3, 4 so that neighbours differ. After one step each key must hold its
    // own k % 4 + 2; copying the dragged key's value to the others would fail.
    for (int k = 0; k < 12; ++k)
        s.midiTransposeStartOffsets[(size_t) k] = k % 4 + 1;
    // An entry of 0 or more puts a key in bank mode, so keys 1 and 6 are outside the group that
    // the drag on key 0 moves.
    s.midiXposeDirBanks[1] = 1;
    s.midiXposeDirBanks[6] = 0;
    KeyboardRig rig (s);
    rig.drag (0, -8, leftButton (juce::ModifierKeys::shiftModifier));
    for (int k = 0; k < 12; ++k)
        if (k != 1 && k != 6)
        {
            EXPECT_EQ (rig.settings.midiTransposeStartOffsets[(size_t) k], k % 4 + 2) << k;
        }
    EXPECT_EQ (rig.settings.midiXposeDirBanks[1], 1);
    EXPECT_EQ (rig.settings.midiXposeDirBanks[6], 0);
    EXPECT_EQ (rig.log.take().size(), 10u) << "one edit per offset key";
}

TEST (OffsetKeyboard, TheFixedRootKeyAlsoChangesTheSettings)
{
    KeyboardRig rig (fixedOn (2));
    rig.drag (2, -8);
    // The root's start lives in its own setting, and its drag raises "Settings" ahead of
    // "ColumnEdited". A degree key, as E below, raises "ColumnEdited" alone.
    EXPECT_EQ (rig.settings.rootStartOffset, 2);
    EXPECT_EQ (rig.log.take(), (Events{"Settings", "ColumnEdited"}));
    rig.drag (4, -8);
    EXPECT_EQ (rig.settings.savedStartOffsets[1], 2) << "E is degree 2";
    EXPECT_EQ (rig.log.take(), Events{"ColumnEdited"});
}

TEST (OffsetKeyboard, AClickRoutesAKeyToTheGlobalBankAndBack)
{
    SequenceSettings s;
    s.globalDirBankIdx = 3;
    KeyboardRig rig (s);
    auto& p = rig.panel;

    // The click turns on bank mode without choosing a bank: the entry stays -1 and the key shows
    // the global bank, index 3, as "d".
    rig.click (4);
    EXPECT_TRUE (p.keyUsesDirectionBankMode (4));
    EXPECT_EQ (p.keyDisplayText (4), "d");
    EXPECT_EQ (rig.settings.midiXposeDirBanks[4], -1);
    EXPECT_EQ (rig.log.take(), Events{"ColumnEdited"});
    rig.click (4);
    EXPECT_FALSE (p.keyUsesDirectionBankMode (4));
    EXPECT_EQ (rig.settings.midiXposeDirBanks[4], -1);

    // Shift returns every bank key; the offset keys stay.
    for (int pc : {1, 4, 9})
        rig.click (pc);
    rig.log.take();
    // The clicked key is in bank mode, so the whole bank group goes back. The log was emptied just
    // before, so the size checked below counts one edit for each of the three keys.
    rig.click (4, leftButton (juce::ModifierKeys::shiftModifier));
    for (int pc = 0; pc < 12; ++pc)
        EXPECT_FALSE (p.keyUsesDirectionBankMode (pc)) << pc;
    EXPECT_EQ (rig.log.take().size(), 3u);

    // Under Fixed the root key switches the Starting Octave's routing.
    KeyboardRig fixed (fixedOn (2));
    // The root has no degree knob, so its routing is read from the Starting Octave knob. D#, one
    // semitone above D, is degree index 0 and shows on the first start offset knob.
    fixed.click (2);
    EXPECT_TRUE (fixed.panel.keyUsesDirectionBankMode (2));
    EXPECT_EQ (fixed.panel.startingOctaveKnob.ringStyle, 4);
    fixed.click (3);
    EXPECT_TRUE (fixed.panel.startOffsetKnobs[0]->bankMode);
}

TEST (OffsetKeyboard, APopupClickOffersOptimizeOffset)
{
    KeyboardRig rig;
    auto& p = rig.panel;
    OnScreen screen (p, 212, 44);

    for (const auto mods : {rightButton(), leftButton (juce::ModifierKeys::ctrlModifier)})
    {
        rig.mouse.press (keyPoint (p, 4), mods);
        rig.mouse.release (keyPoint (p, 4));
        EXPECT_TRUE (modalMenuOpen());
    }
    EXPECT_FALSE (rig.panel.keyUsesDirectionBankMode (4)) << "a popup click is no key click";
    EXPECT_TRUE (rig.log.take().empty());

    // Reads the menu's single entry. Text and tick are copied before the second next(), which
    // moves the iterator on and must find nothing more; the menu is a local because the iterator
    // refers to it.
    const auto item = [&p]
    {
        const auto menu = p.buildOptimizeOffsetMenu();
        juce::PopupMenu::MenuItemIterator items (menu);
        EXPECT_TRUE (items.next());
        const auto found = std::pair (items.getItem().text, items.getItem().isTicked);
        EXPECT_FALSE (items.next());
        return found;
    };
    EXPECT_EQ (item(), std::pair (juce::String ("Optimize Offset"), false));
    // Result 1 is the menu's entry and turns the option on; 0 is what JUCE reports for a menu
    // closed without a choice, and it must neither change the setting nor raise an event.
    p.guardedOptimizeOffsetResult() (1);
    EXPECT_TRUE (rig.settings.optimizeOffset);
    EXPECT_EQ (item(), std::pair (juce::String ("Optimize Offset"), true));
    EXPECT_EQ (rig.log.take(), Events{"ColumnEdited"});
    p.handleOptimizeOffsetMenuResult (0);
    EXPECT_TRUE (rig.settings.optimizeOffset);
    EXPECT_TRUE (rig.log.take().empty());

    // Elsewhere a popup click opens nothing.
    p.setPanelMode (SequenceControls::Column1);
    rig.mouse.press ({3.0f, 3.0f}, rightButton());
    rig.mouse.release ({3.0f, 3.0f});
    EXPECT_FALSE (modalMenuOpen());

    // An answer for a panel that is gone, or bound to another pattern, changes nothing.
    SequenceSettings settings;
    PatternRuntimeState runtime;
    auto panel = std::make_unique<SequenceControls> (settings, runtime);
    auto answer = panel->guardedOptimizeOffsetResult();
    // The panel is bound to the very same objects again, and the answer taken before is void all
    // the same: it is the act of binding that counts, not a different address.
    panel->setModel (settings, runtime);
    answer (1);
    EXPECT_FALSE (settings.optimizeOffset);
    // This answer belongs to the current binding, so it is the panel's destruction alone that must
    // stop it.
    answer = panel->guardedOptimizeOffsetResult();
    panel.reset();
    answer (1);
    EXPECT_FALSE (settings.optimizeOffset);
}

TEST (OffsetKeyboard, TooltipsNameTheKeyboardAndTheReads)
{
    PanelRig rig (SequenceControls::MidiUnified, 170, 277);
    auto& p = rig.panel;
    const auto circles = p.getCircleArea();
    EXPECT_EQ (p.tooltipAt (p.getKeyboardArea().getCentre()), "Offset Keyboard");
    EXPECT_EQ (p.tooltipAt (circles.getTopLeft().translated (2, 2)), "Clock Read Buttons");
    // (1, 1) lies in the margin, outside every control, so there is no text.
    EXPECT_EQ (p.tooltipAt ({1, 1}), "");
}

//======================================================================================================================
// Screens.

TEST (OffsetKeyboardScreens, RootsOffsetsAndBanksLookRight)
{
    const auto rootFill = juce::Colours::cornflowerblue.brighter (0.5f);

    {
        PanelRig rig (SequenceControls::OffsetKeyboard, 300, 56);
        auto s = fixedOn (2);
        s.rootStartOffset = 5;
        s.savedStartOffsets = {2, 3, 1, 4, 5, 6, 7, 8, 9, 10, 11};
        rig.load (s);
        const auto image = renderComponent (rig.panel);
        saveScreenshot (image, "offset-keyboard/fixed-fundamental-d.png");
        const auto d = keyPoint (rig.panel, 2).toInt().translated (0, -4); // clear of the outlines
        // Sampled beside the key's centre line; the same spot on E, which is not the root, must be
        // plain white.
        EXPECT_TRUE (coloursClose (pixelAt (image, d.x - 6, d.y), rootFill))
            << pixelAt (image, d.x - 6, d.y).toString();
        const auto e = keyPoint (rig.panel, 4).toInt().translated (0, -4);
        EXPECT_EQ (pixelAt (image, e.x - 6, e.y), juce::Colours::white);
    }
    {
        PanelRig rig (SequenceControls::MidiUnified, 170, 277);
        SequenceSettings s;
        // The formula gives twelve different starts between 1 and 16, such as 1, 6, 11, 16, 5, so
        // one- and two-digit numbers are both drawn.
        for (int k = 0; k < 12; ++k)
            s.midiTransposeStartOffsets[(size_t) k] = (k * 5) % 16 + 1;
        rig.load (s);
        const auto image = renderComponent (rig.panel);
        saveScreenshot (image, "offset-keyboard/transpose-offsets.png");
        const auto c = keyPoint (rig.panel, 0).toInt();
        EXPECT_EQ (pixelAt (image, c.x - 4, c.y), juce::Colours::white) << "no root key under MIDI Transpose";
    }
    {
        PanelRig rig (SequenceControls::OffsetKeyboard, 300, 40);
        SequenceSettings s;
        s.midiXposeDirBanks[4] = 2;
        s.midiXposeDirBanks[6] = 1;
        s.midiTransposeStartOffsets[0] = 3;
        rig.load (s);
        EXPECT_EQ (rig.panel.getKeyboardArea(), juce::Rectangle<int> (6, 7, 288, 26));
        const auto image = renderComponent (rig.panel);
        saveScreenshot (image, "offset-keyboard/bank-mode-keys.png");
        saveScreenshot (image, "offset-keyboard/offset-keyboard-300x40.png");
        const auto e = keyPoint (rig.panel, 4).toInt().translated (0, -4);
        // Index 9 follows from the layout order: white keys at 0 to 6, then C#, D# and F#.
        const auto fs = offset_keyboard::layOutKeys (rig.panel.getKeyboardArea())[9].bounds.toNearestInt(); // F#
        EXPECT_EQ (pixelAt (image, e.x - 7, e.y), juce::Colour (0xff8fd4d4));
        EXPECT_EQ (pixelAt (image, fs.getX() + 4, fs.getY() + 3), juce::Colour (0xff006f6f));
        const auto eKey =
            offset_keyboard::layOutKeys (rig.panel.getKeyboardArea())[2].bounds.toNearestInt().reduced (3);
        EXPECT_GT (countPixelsMatching (image.getClippedImage (eKey),
                                        [] (juce::Colour c) { return c.getBrightness() < 0.5f; }),
                   10)
            << "E says its note and its bank";
    }
    {
        PanelRig rig (SequenceControls::All, 900, 240);
        auto s = fixedOn (7);
        // Both indices count degrees above G: 4 is C, routed to bank d, and 1 is A, starting on
        // step 6.
        s.fixedKnobDirBanks[4] = 3;
        s.savedStartOffsets[1] = 6;
        rig.load (s);
        const auto image = renderComponent (rig.panel);
        saveScreenshot (image, "offset-keyboard/all-900x240.png");
        const auto g = keyPoint (rig.panel, 7).toInt().translated (0, -4);
        EXPECT_TRUE (coloursClose (pixelAt (image, g.x - 5, g.y), rootFill)) << "G is the root";
    }
    for (const auto& [name, fixed] : {std::pair ("column1-fixed.png", true), {"column1-semitones.png", false}})
    {
        PanelRig rig (SequenceControls::Column1, 212, 132);
        auto s = fixed ? fixedOn (9) : SequenceSettings{};
        // Semitone mode goes with MIDI Transpose here, so the two pictures show column 1 with the
        // Starting Octave knob or the octave shift knob, never with both.
        s.midiShiftSemitoneMode = !fixed;
        s.midiSemitoneShift = 5;
        s.savedStartingOctave = 3;
        rig.load (s);
        const auto image = renderComponent (rig.panel);
        saveScreenshot (image, juce::String ("offset-keyboard/") + name);
        EXPECT_GT (countDistinctColours (image), 8) << name;
        EXPECT_EQ (rig.panel.startingOctaveKnob.isVisible(), fixed);
        EXPECT_EQ (rig.panel.octaveShiftKnob.isVisible(), !fixed);
    }
}
