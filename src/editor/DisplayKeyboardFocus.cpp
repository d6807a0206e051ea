#include "editor/DisplayKeyboardFocus.h"

#include <X11/Xlib.h>

bool keyboardFollowsThePointer()
{
    // A connection of its own, kept for the program's life: the framework's is not ours to use.
    static Display* const display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus (display, &focus, &revertTo);
    return focus == PointerRoot;
}
