#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The computer keyboard's notes as the boxes and menus of the window see them. A note key held since before a box or
// a menu opened keeps playing its note: the display goes on repeating the key, and there those repeats are not text.
// A key pressed once the box is open never started a note, so it types as usual.
namespace HeldNoteKeys
{
// Whoever plays notes from held keys: the window's computer keyboard, for as long as it exists.
class Player
{
public:
    virtual ~Player() = default;
    // Whether the key is one whose note is sounding because it is held down.
    virtual bool holdsNoteOf (const juce::KeyPress& key) const = 0;
};

void addPlayer (const Player& player);
void removePlayer (const Player& player);

// Whether the key is the repeat of a note key held down: a key with Ctrl, Cmd or Alt is a shortcut, never a note.
bool isHeldNote (const juce::KeyPress& key);

// Makes a component that takes typed keys (a text field, a menu window) let held notes' repeats pass unused. Asked
// before the component's own key listeners added until then, and before the component itself.
void keepHeldNotesOut (juce::Component& keyTarget);
} // namespace HeldNoteKeys
