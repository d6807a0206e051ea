/*
 * Drives the X server's pointer with XTest fake events over a private connection. The constructor
 * opens it and notes where the pointer stands, the moves and clicks report false when no display
 * could be opened, and the destructor uses that note and the held-button flag to undo what the
 * object did.
 */
#include "support/gui/DisplayPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace velmo::test
{
struct DisplayPointer::Connection
{
    Display* display = nullptr;
    juce::Point<int> start;
    bool buttonHeld = false;
};

DisplayPointer::DisplayPointer() : connection (std::make_unique<Connection>())
{
    connection->display = XOpenDisplay (nullptr);
    if (connection->display == nullptr)
        return;
    Window root = 0, child = 0;
    int windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    XQueryPointer (connection->display, DefaultRootWindow (connection->display), &root, &child, &connection->start.x,
                   &connection->start.y, &windowX, &windowY, &buttons);
}

DisplayPointer::~DisplayPointer()
{
    if (connection->display == nullptr)
        return;
    // Comes before the move back, so the button goes up where the pointer last stood and no drag
    // runs on to the start position.
    if (connection->buttonHeld)
        releaseLeftButton();
    moveTo (connection->start);
    XCloseDisplay (connection->display);
}

bool DisplayPointer::moveTo (juce::Point<int> screenPosition)
{
    if (connection->display == nullptr)
        return false;
    // Screen -1 means the screen the pointer is on.
    XTestFakeMotionEvent (connection->display, -1, screenPosition.x, screenPosition.y, CurrentTime);
    XSync (connection->display, False);
    return true;
}

bool DisplayPointer::pressLeftButton()
{
    if (connection->display == nullptr)
        return false;
    XTestFakeButtonEvent (connection->display, 1, True, CurrentTime);
    XSync (connection->display, False);
    connection->buttonHeld = true;
    return true;
}

bool DisplayPointer::releaseLeftButton()
{
    if (connection->display == nullptr)
        return false;
    XTestFakeButtonEvent (connection->display, 1, False, CurrentTime);
    XSync (connection->display, False);
    connection->buttonHeld = false;
    return true;
}
} // namespace velmo::test
