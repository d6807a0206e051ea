#pragma once

// Whether the display sends the keyboard to whichever window lies under the pointer, no window holding the keyboard
// focus itself: a window manager may leave the keyboard so, for one, while the pointer is over a menu it does not
// manage, and a display without a window manager as a window that had it closes. Message thread; false where that
// cannot be told.
bool keyboardFollowsThePointer();
