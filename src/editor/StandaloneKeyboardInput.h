#pragma once

#include "controls/HeldNoteKeys.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <set>

// Where the computer keyboard's notes go: the window hands them to the processor as notes from outside.
class KeyboardNoteSink
{
public:
    virtual ~KeyboardNoteSink() = default;
    virtual void noteOn (int note, int velocity, int channel) = 0;
    virtual void noteOff (int note, int channel) = 0;
};

// The standalone application's computer-keyboard piano: two rows of keys from middle C, Shift+Z/X for the
// octave and Shift+A/S for the velocity, played into a sink on channel 1. In a plug-in it does nothing.
//
// Held keys are watched on a timer, and a key's note stops once two ticks in a row have found the key up. An X server's
// auto-repeat sends a key-up with every repeated key-down, and when the key-down has not reached the window yet the
// key-up looks real; the key reads up until that key-down is read. The timer's tick and the display's events wait in
// separate queues, and after the message thread was busy the tick runs first: one tick can find the key up while the
// repeat's key-down waits. The display's events are read before the next tick. Watching also catches a key let go
// while a menu or a dialog had the keys, whose key-up the window never sees.
//
// Boxes and menus opened while a key is held let its repeats pass untyped (HeldNoteKeys): the key plays, not types.
//
// The display tells the window of keys only while one of the application's windows has the keyboard: a key let go in
// another application reads down until the window gets the keyboard back. So when the application loses the keyboard
// to another one, the held keys' notes end, as other instruments' on-screen keyboards end theirs; a key still down
// when the keyboard comes back (a repeat reaches the window then) plays only once it was let go and pressed again. The
// window's own boxes, menus and choosers keep the keyboard within the application, and so does the pointer resting on
// one of its windows while no window holds the keyboard (the keys follow the pointer then).
class StandaloneKeyboardInput : private juce::Timer, private juce::FocusChangeListener, private HeldNoteKeys::Player
{
public:
    static constexpr int kChannel = 1;
    static constexpr int kMinOctave = -5;
    static constexpr int kMaxOctave = 5;
    static constexpr int kVelocityStep = 8;
    // The watch's period: a key found up stops its note at the next tick, if that one finds it up too.
    static constexpr int kWatchPeriodMs = 20;
    // How many ticks in a row must find the keyboard with another application before the held notes end: while the
    // keyboard passes from one of the application's windows to another, none may have it for a moment.
    static constexpr int kTicksAwayToLetGo = 5;

    // Whether a key (a lower-case character as key code) is held down now.
    using KeyDownQuery = std::function<bool (int keyCode)>;
    // Whether the application has the keyboard now: one of its windows, or a file chooser it opened.
    using KeyboardOwnerQuery = std::function<bool()>;
    static bool applicationHasTheKeyboard();

    StandaloneKeyboardInput (KeyboardNoteSink& sink, bool standalone,
                             KeyDownQuery isKeyDown = &juce::KeyPress::isKeyCurrentlyDown,
                             KeyboardOwnerQuery hasKeyboard = &applicationHasTheKeyboard);
    ~StandaloneKeyboardInput() override;

    // Where a key's state is read: a window test's synthetic keys are down only where it says so.
    void setKeyDownQuery (KeyDownQuery query) { isKeyDown = std::move (query); }

    // The header's keyboard button: on only in the standalone application; off releases every held key.
    void setEnabled (bool on);
    bool isEnabled() const { return enabled && standalone; }

    // The key's note at the current octave, clamped to 0..127; -1 for a key that plays nothing.
    int getNoteForChar (wchar_t key) const;
    void handleNoteOn (wchar_t key, int note);
    void handleNoteOff (wchar_t key);
    void releaseAllNotes();
    void changeOctave (int delta);
    void changeVelocity (int delta);

    // Whether keyPressed would play the key as a note now: on, a key of the two rows, and no modifier (Shift keys
    // are the octave and velocity, Cmd, Ctrl and Alt keys are shortcuts).
    bool playsAsNote (const juce::KeyPress& key) const;
    // True only for the events used.
    bool keyPressed (const juce::KeyPress& key);
    bool keyStateChanged();
    // One tick of the watch: stops the notes of held keys found up by this tick and the one before, and every held
    // note once the application has lost the keyboard for kTicksAwayToLetGo ticks.
    void watchHeldKeys();

    int getOctave() const { return octave; }
    int getVelocity() const { return velocity; }
    const std::map<wchar_t, int>& getHeldKeys() const { return heldKeys; }
    // Keys that play nothing until they are let go: held as another application took the keyboard, or down as it came
    // back.
    const std::set<wchar_t>& getKeysToLetGoFirst() const { return keysToLetGoFirst; }
    // Whether the watch has found another application holding the keyboard (and has not found it back yet).
    bool isKeyboardAway() const { return keyboardAway; }
    // How often the watch has looked: what waits for it counts its ticks, however late a busy machine runs them.
    int getTicksWatched() const { return ticksWatched; }

private:
    KeyboardNoteSink& sink;
    const bool standalone;
    KeyDownQuery isKeyDown;
    KeyboardOwnerQuery hasKeyboard;
    bool enabled = false;
    int octave = 0;
    int velocity = 100;
    // Each held key (lower case) and the note it started, so a key released after an octave change stops its own
    // note.
    std::map<wchar_t, int> heldKeys;
    // Held keys the last tick found up.
    std::set<wchar_t> keysFoundUp;
    std::set<wchar_t> keysToLetGoFirst;
    std::set<wchar_t> keysToLetGoFoundUp;
    // Whether the application has had the keyboard, for how many ticks since it has not, whether another application
    // has it now, and whether a focus change asks the watch to look who has it.
    bool keyboardSeen = false;
    int ticksAway = 0;
    bool keyboardAway = false;
    bool lookAtTheKeyboard = false;
    int ticksWatched = 0;

    void timerCallback() override { watchHeldKeys(); }
    // Any focus change of the application, its loss to another one included: the watch looks who has the keyboard.
    void globalFocusChanged (juce::Component*) override;
    // The timer runs while a key's note sounds, a key waits to be let go or a focus change is looked at.
    void watchWhileNeeded();
    void letGoOfEveryKeyForAnotherApplication();
    // The keyboard is back: every note key down now waits to be let go.
    void takeKeyboardBack();
    void forgetKeysLetGo();
    bool holdsNoteOf (const juce::KeyPress& key) const override;
};
