#include "support/gui/DisplayPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace velmo::test
{
struct DisplayPointer::Connection
{
    Display* display = nullptr;
};

DisplayPointer::DisplayPointer() : connection (std::make_unique<Connection>())
{
    connection->display = XOpenDisplay (nullptr);
}

DisplayPointer::~DisplayPointer()
{
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

bool DisplayPointer::moveTo (juce::Point<int> screenPosition)
{
    if (connection->display == nullptr)
        return false;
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
    return true;
}

bool DisplayPointer::releaseLeftButton()
{
    if (connection->display == nullptr)
        return false;
    XTestFakeButtonEvent (connection->display, 1, False, CurrentTime);
    XSync (connection->display, False);
    return true;
}
} // namespace velmo::test
