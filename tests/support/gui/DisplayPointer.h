#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace velmo::test
{
// The display's own pointer, moved and pressed as a hand moves and presses it (through the display's test extension,
// on a connection of its own): windows receive the display's events, an open menu finds the button really held, and
// whoever asks the display where the pointer is finds it there. Each call returns once the display has acted on it;
// the windows see it as their messages run. It goes back where it was, its button up, when the object goes.
class DisplayPointer
{
public:
    DisplayPointer();
    ~DisplayPointer();
    DisplayPointer (const DisplayPointer&) = delete;
    DisplayPointer& operator= (const DisplayPointer&) = delete;

    // False without a display.
    bool moveTo (juce::Point<int> screenPosition);
    bool pressLeftButton();
    bool releaseLeftButton();

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
} // namespace velmo::test
