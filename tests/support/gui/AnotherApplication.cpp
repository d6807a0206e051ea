/*
 * Opens its own connection to the X server, so that its window belongs to a different client from
 * the program under test, and moves the input focus from there. Each focus request is followed by
 * XSync, so the server has processed it when the method returns.
 */
#include "support/gui/AnotherApplication.h"

#include <X11/Xlib.h>

namespace velmo::test
{
struct AnotherApplication::Client
{
    Display* display = nullptr;
    Window window = 0;
};

AnotherApplication::AnotherApplication() : client (std::make_unique<Client>())
{
    client->display = XOpenDisplay (nullptr);
    // The null display is kept as the mark of failure, which the destructor and the focus methods
    // test before they use the connection.
    if (client->display == nullptr)
        return;
    client->window = XCreateSimpleWindow (client->display, DefaultRootWindow (client->display), kLeft, kTop, kWidth,
                                          kHeight, 0, 0, 0);
    XMapWindow (client->display, client->window);
    // Mapped once the display has answered: only a viewable window may take the keyboard.
    XSync (client->display, False);
}

AnotherApplication::~AnotherApplication()
{
    if (client->display == nullptr)
        return;
    XDestroyWindow (client->display, client->window);
    XCloseDisplay (client->display);
}

bool AnotherApplication::takeTheKeyboard()
{
    if (client->display == nullptr)
        return false;
    XSetInputFocus (client->display, client->window, RevertToParent, CurrentTime);
    XSync (client->display, False);
    return true;
}

bool AnotherApplication::letTheKeyboardFollowThePointer()
{
    if (client->display == nullptr)
        return false;
    XSetInputFocus (client->display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync (client->display, False);
    return true;
}

bool AnotherApplication::leaveTheKeyboardOnTheScreen()
{
    if (client->display == nullptr)
        return false;
    // Every window on the screen descends from the root, so with the focus here the server passes
    // a key to the window under the pointer.
    XSetInputFocus (client->display, DefaultRootWindow (client->display), RevertToParent, CurrentTime);
    XSync (client->display, False);
    return true;
}
} // namespace velmo::test
