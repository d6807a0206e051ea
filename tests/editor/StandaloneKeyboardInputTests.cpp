#include "controls/HeldNoteKeys.h"
#include "editor/StandaloneKeyboardInput.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace velmo::test;

namespace
{
struct NoteEvent
{
    bool isNoteOn;
    int note;
    int velocity;
    int channel;
    bool operator== (const NoteEvent&) const = default;
};

std::ostream& operator<< (std::ostream& out, const NoteEvent& e)
{
    return out << (e.isNoteOn ? "on " : "off ") << e.note << " v" << e.velocity << " ch" << e.channel;
}

NoteEvent on (int note, int velocity = 100)
{
    return {true, note, velocity, 1};
}
NoteEvent off (int note)
{
    return {false, note, 0, 1};
}

struct RecordingSink : KeyboardNoteSink
{
    std::vector<NoteEvent> events;
    void noteOn (int note, int velocity, int channel) override { events.push_back ({true, note, velocity, channel}); }
    void noteOff (int note, int channel) override { events.push_back ({false, note, 0, channel}); }
};

// The keyboard with a recording sink, keys that are down exactly while a test holds them, and the application holding
// the keyboard until a test gives it to another one.
struct KeyboardTest : ::testing::Test
{
    RecordingSink sink;
    std::set<int> keysDown;
    bool applicationHasTheKeyboard = true;
    StandaloneKeyboardInput keyboard{sink, true, [this] (int key) { return keysDown.count (key) != 0; },
                                     [this] { return applicationHasTheKeyboard; }};

    void SetUp() override { keyboard.setEnabled (true); }

    bool press (juce::juce_wchar c, bool shift = false)
    {
        const auto lower = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
        if (!shift)
            keysDown.insert ((int) lower);
        return keyboard.keyPressed (
            characterKey (c, shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys()));
    }

    // A key-up, and two ticks of the watch with no key-down of an auto-repeat.
    bool release (juce::juce_wchar c)
    {
        keysDown.erase ((int) c);
        const bool used = keyboard.keyStateChanged();
        keyboard.watchHeldKeys();
        keyboard.watchHeldKeys();
        return used;
    }

    void watch (int ticks)
    {
        for (int tick = 0; tick < ticks; ++tick)
            keyboard.watchHeldKeys();
    }
};
} // namespace

TEST (StandaloneKeyboardKeys, TwoRowsFromMiddleCAndTheCAbove)
{
    RecordingSink sink;
    StandaloneKeyboardInput keyboard (sink, true);
    const std::vector<std::pair<wchar_t, int>> table{
        {L'z', 60}, {L's', 61}, {L'x', 62}, {L'm', 71}, {L',', 72}, {L'l', 73}, {L'.', 74}, {L';', 75},
        {L'/', 76}, {L'q', 72}, {L'2', 73}, {L'i', 84}, {L'p', 88}, {L'[', 89}, {L'=', 90}, {L']', 91},
        {L'Z', 60}, {L'Q', 72}, {L'a', -1}, {L'1', -1}, {L'-', -1}, {L' ', -1}, {L'\'', -1}};
    for (const auto& [key, note] : table)
        EXPECT_EQ (keyboard.getNoteForChar (key), note) << (char) key;
}

TEST_F (KeyboardTest, AHeldKeyPlaysOnceWhateverItRepeatsAndItsReleaseStopsIt)
{
    for (int repeat = 0; repeat < 5; ++repeat)
        EXPECT_TRUE (press ('z'));
    EXPECT_EQ (sink.events, (std::vector<NoteEvent>{on (60)}));

    EXPECT_TRUE (release ('z'));
    EXPECT_EQ (sink.events, (std::vector<NoteEvent>{on (60), off (60)}));
    EXPECT_FALSE (keyboard.keyStateChanged()) << "a key-up of a key not held does nothing";

    // Caps Lock gives capitals: the same key.
    EXPECT_TRUE (press ('Z'));
    EXPECT_TRUE (release ('z'));
    EXPECT_EQ (sink.events, (std::vector<NoteEvent>{on (60), off (60), on (60), off (60)}));
}

// An auto-repeat's key-up whose key-down is still on its way: a tick of the watch may come between them, right after
// the key-up (the timer was running already) or after the message thread was busy (its tick runs before the display's
// waiting events).
TEST_F (KeyboardTest, AnAutoRepeatsKeyUpFollowedByItsKeyDownNeverStopsTheNote)
{
    press ('z');
    for (int ticksBetween : {0, 1, 0, 1})
    {
        keysDown.erase ('z');
        EXPECT_TRUE (keyboard.keyStateChanged());
        for (int tick = 0; tick < ticksBetween; ++tick)
            keyboard.watchHeldKeys();
        EXPECT_TRUE (press ('z'));
        keyboard.watchHeldKeys();
    }
    EXPECT_EQ (sink.events, (std::vector<NoteEvent>{on (60)}));

    // A key-up with no key-down after it stops the note once two ticks have found the key up.
    keysDown.erase ('z');
    EXPECT_TRUE (keyboard.keyStateChanged());
    EXPECT_EQ (sink.events.size(), 1u) << "not before";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return sink.events.size() > 1; }));
    EXPECT_EQ (sink.events, (std::vector<NoteEvent>{on (60), off (60)}));
}

// A key let go while a menu or a dialog had the keys: its key-up never reaches the window, and its note still stops.
TEST_F (KeyboardTest, AKeyLetGoWhereTheWindowDidNotSeeItStopsItsNote)
{
    press ('z');
    press ('c');
    ASSERT_TRUE (pumpMessagesUntil ([&] { return keyboard.getTicksWatched() >= 3; }, 20000));
    EXPECT_EQ (sink.events, (std::vector<NoteEvent>{on (60), on (64)})) << "held keys keep sounding";

    keysDown.erase ('z');
    ASSERT_TRUE (pumpMessagesUntil ([&] { return sink.events.size() > 2; }));
    EXPECT_EQ (sink.events, (std::vector<NoteEvent>{on (60), on (64), off (60)}));
    keysDown.erase ('c');
    ASSERT_TRUE (pumpMessagesUntil ([&] { return sink.events.size() > 3; }));
    EXPECT_EQ (sink.events.back(), off (64));
    EXPECT_TRUE (keyboard.getHeldKeys().empty());
}

// What a box or a menu opened meanwhile takes for the repeat of a held note: the held keys, as any letter case, and no
// shortcut.
TEST_F (KeyboardTest, OnlyTheRepeatsOfKeysHeldAsNotesAreHeldNotes)
{
    press ('z');
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE (HeldNoteKeys::isHeldNote (characterKey ('z')));
    EXPECT_TRUE (HeldNoteKeys::isHeldNote (characterKey ('Z', shift)));
    EXPECT_FALSE (HeldNoteKeys::isHeldNote (characterKey ('z', ctrl)));
    EXPECT_FALSE (HeldNoteKeys::isHeldNote (characterKey ('c'))) << "not held";
    EXPECT_FALSE (HeldNoteKeys::isHeldNote (characterKey ('a'))) << "no note key";

    release ('z');
    EXPECT_FALSE (HeldNoteKeys::isHeldNote (characterKey ('z')));
    press ('z');
    keyboard.setEnabled (false);
    EXPECT_FALSE (HeldNoteKeys::isHeldNote (characterKey ('z')));
}

// Another application takes the keyboard while z and c are held: the window no longer hears their keys, which read down
// from then on. Their notes end; z is let go there; c is still down when the keyboard comes back, and so is x, pressed
// in the other application. Until let go, their repeats play nothing and type nothing; pressed again they play.
TEST_F (KeyboardTest, AnotherApplicationTakingTheKeyboardEndsTheHeldNotesAndTheirKeysPlayOnlyWhenPressedAgain)
{
    press ('z');
    press ('c');
    applicationHasTheKeyboard = false;
    watch (StandaloneKeyboardInput::kTicksAwayToLetGo - 1);
    EXPECT_EQ (sink.events, (std::vector<NoteEvent>{on (60), on (64)})) << "not at once";
    watch (1);
    EXPECT_EQ (sink.events, (std::vector<NoteEvent>{on (60), on (64), off (64), off (60)}));
    watch (10);
    EXPECT_EQ (sink.events.size(), 4u);

    keysDown.erase ('z');
    keysDown.insert ('x');
    applicationHasTheKeyboard = true;
    for (const auto key : {'c', 'x', 'c', 'x'})
        EXPECT_TRUE (press (key)) << "a repeat of a note key is the piano's";
    EXPECT_EQ (sink.events.size(), 4u) << "keys down as the keyboard came back play nothing";
    EXPECT_TRUE (HeldNoteKeys::isHeldNote (characterKey ('c')));

    watch (2);
    EXPECT_TRUE (press ('z')) << "let go in the other application";
    EXPECT_EQ (sink.events.back(), on (60));
    release ('c');
    press ('c');
    EXPECT_EQ (sink.events.back(), on (64));
    release ('x');
    press ('x');
    EXPECT_EQ (sink.events.back(), on (62));
    EXPECT_TRUE (keyboard.getKeysToLetGoFirst().empty());
}

// The keyboard passes from one of the application's windows to another (a box, a menu) through a moment where none has
// it: the notes play on. Nor do they end where the application never had the keyboard (synthetic keys, no display).
TEST_F (KeyboardTest, AMomentWithoutTheKeyboardOrNoKeyboardEverLeavesTheNotesPlaying)
{
    press ('z');
    applicationHasTheKeyboard = false;
    watch (StandaloneKeyboardInput::kTicksAwayToLetGo - 1);
    applicationHasTheKeyboard = true;
    watch (1);
    applicationHasTheKeyboard = false;
    watch (StandaloneKeyboardInput::kTicksAwayToLetGo - 1);
    applicationHasTheKeyboard = true;
    press ('z');
    watch (10);
    EXPECT_EQ (sink.events, (std::vector<NoteEvent>{on (60)}));
    release ('z');

    RecordingSink unfocused;
    StandaloneKeyboardInput keyboardWithoutFocus (
        unfocused, true, [] (int) { return true; }, [] { return false; });
    keyboardWithoutFocus.setEnabled (true);
    keyboardWithoutFocus.keyPressed (characterKey ('z'));
    for (int tick = 0; tick < 20; ++tick)
        keyboardWithoutFocus.watchHeldKeys();
    EXPECT_EQ (unfocused.events, (std::vector<NoteEvent>{on (60)}));
}

TEST_F (KeyboardTest, ShiftXRaisesTheOctaveToAtMostFiveAndHighKeysStopAt127)
{
    for (int step = 1; step <= 6; ++step)
    {
        EXPECT_TRUE (press ('X', true));
        EXPECT_EQ (keyboard.getOctave(), std::min (step, 5));
    }
    EXPECT_TRUE (press (']'));
    EXPECT_EQ (sink.events, (std::vector<NoteEvent>{on (127)}));

    for (int step = 0; step < 11; ++step)
        press ('Z', true);
    EXPECT_EQ (keyboard.getOctave(), -5);
    EXPECT_EQ (keyboard.getNoteForChar (L'z'), 0);
}

TEST_F (KeyboardTest, ShiftAAndShiftSStepTheVelocityByEightWithinTheMidiRange)
{
    std::vector<int> velocities;
    for (int step = 0; step < 14; ++step)
    {
        EXPECT_TRUE (press ('A', true));
        velocities.push_back (keyboard.getVelocity());
    }
    EXPECT_EQ (velocities, (std::vector<int>{92, 84, 76, 68, 60, 52, 44, 36, 28, 20, 12, 4, 0, 0}));

    keyboard.changeVelocity (124);
    EXPECT_TRUE (press ('S', true));
    EXPECT_EQ (keyboard.getVelocity(), 127);

    press ('c');
    EXPECT_EQ (sink.events.back(), on (64, 127));
    EXPECT_TRUE (sink.events.size() == 1) << "Shift with a, s, x and z plays nothing";
    EXPECT_FALSE (press ('C', true)) << "any other key with Shift is not used";
}

TEST_F (KeyboardTest, AnOctaveChangeReleasesHeldNotesFirstAndTheirKeysThenSendNothing)
{
    press ('c');
    press ('X', true);
    EXPECT_EQ (sink.events, (std::vector<NoteEvent>{on (64), off (64)}));

    EXPECT_FALSE (release ('c'));
    EXPECT_EQ (sink.events.size(), 2u);

    press ('c');
    EXPECT_EQ (sink.events.back(), on (76));
}

TEST_F (KeyboardTest, SwitchedOffTheKeysDoNothingAndAKeyStateChangeReleasesWhatIsStillHeld)
{
    press ('c');
    press ('v');
    keyboard.setEnabled (false);
    EXPECT_EQ (sink.events, (std::vector<NoteEvent>{on (64), on (65), off (64), off (65)}));

    EXPECT_FALSE (press ('c'));
    EXPECT_EQ (sink.events.size(), 4u);

    // A note entered while off (the window's own call) goes with the next key-state change.
    keyboard.handleNoteOn (L'b', 67);
    EXPECT_FALSE (keyboard.keyStateChanged());
    EXPECT_EQ (sink.events.back(), off (67));
    EXPECT_TRUE (keyboard.getHeldKeys().empty());
}

TEST (StandaloneKeyboardInAPlugIn, EveryHandlerReturnsFalseEvenWhenSwitchedOn)
{
    RecordingSink sink;
    StandaloneKeyboardInput keyboard (sink, false, [] (int) { return false; });
    keyboard.setEnabled (true);
    EXPECT_FALSE (keyboard.isEnabled());
    EXPECT_FALSE (keyboard.keyPressed (characterKey ('z')));
    EXPECT_FALSE (keyboard.keyPressed (characterKey ('X', juce::ModifierKeys (juce::ModifierKeys::shiftModifier))));
    EXPECT_FALSE (keyboard.keyStateChanged());
    EXPECT_TRUE (sink.events.empty());
}
