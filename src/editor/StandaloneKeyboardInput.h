#pragma once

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
// A key-up is acted on a moment later: an X server's auto-repeat sends a key-up with every repeated key-down, and
// when the key-down has not reached the window yet the key-up looks real. Acted on at once, a held key would
// restart its note with every repeat. While a key is held its state is also watched: a key let go while a menu or a
// dialog had the keys sends its key-up there, and its note would sound until the window's next key.
class StandaloneKeyboardInput : private juce::Timer
{
public:
    static constexpr int kChannel = 1;
    static constexpr int kMinOctave = -5;
    static constexpr int kMaxOctave = 5;
    static constexpr int kVelocityStep = 8;
    // How long a key-up waits for the key-down of an auto-repeat before it stops the note.
    static constexpr int kReleaseGraceMs = 20;

    // Whether a key (a lower-case character as key code) is held down now.
    using KeyDownQuery = std::function<bool (int keyCode)>;

    StandaloneKeyboardInput (KeyboardNoteSink& sink, bool standalone,
                             KeyDownQuery isKeyDown = &juce::KeyPress::isKeyCurrentlyDown);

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
    // Stops the notes of keys that went up and stayed up; the grace timer calls it.
    void releaseKeysStillUp();
    // Held keys found up without a key-up the window saw wait out the grace time as if it had seen one.
    void noticeKeysGoneUpUnseen();

    int getOctave() const { return octave; }
    int getVelocity() const { return velocity; }
    const std::map<wchar_t, int>& getHeldKeys() const { return heldKeys; }

private:
    KeyboardNoteSink& sink;
    const bool standalone;
    KeyDownQuery isKeyDown;
    bool enabled = false;
    int octave = 0;
    int velocity = 100;
    // Each held key (lower case) and the note it started, so a key released after an octave change stops its own
    // note.
    std::map<wchar_t, int> heldKeys;
    // Held keys seen going up, waiting out the grace time.
    std::set<wchar_t> keysGoingUp;

    void timerCallback() override
    {
        releaseKeysStillUp();
        noticeKeysGoneUpUnseen();
    }
};
