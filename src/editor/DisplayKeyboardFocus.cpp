#include "editor/DisplayKeyboardFocus.h"

#include <X11/Xlib.h>

namespace
{
bool isARootWindow (Display* display, Window window)
{
    for (int screen = 0; screen < ScreenCount (display); ++screen)
        if (window == RootWindow (display, screen))
            return true;
    return false;
}
} // namespace

bool keyboardFollowsThePointer()
{
    // A connection of its own, kept for the program's life: the framework's is not ours to use.
    static Display* const display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus (display, &focus, &revertTo);
    // The focus on a screen's root window sends the keys to the window under the pointer too: with no window manager,
    // the display leaves it there as a dialog of the application's closes.
    return focus == PointerRoot || isARootWindow (display, focus);
}
