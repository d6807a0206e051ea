#include "editor/DisplayKeyboardFocus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace
{
// The X library, loaded on first use as the framework loads it: a plug-in never asks the display, and so never needs
// the library to load. Its own connection, kept for the program's life: the framework's is not ours to use.
struct XLibrary
{
    juce::DynamicLibrary library{"libX11.so.6"};
    decltype (&XOpenDisplay) openDisplay = nullptr;
    decltype (&XGetInputFocus) getInputFocus = nullptr;
    decltype (&XQueryPointer) queryPointer = nullptr;
    decltype (&XQueryTree) queryTree = nullptr;
    decltype (&XFree) free = nullptr;
    Display* display = nullptr;

    XLibrary()
    {
        if (load (openDisplay, "XOpenDisplay") && load (getInputFocus, "XGetInputFocus") &&
            load (queryPointer, "XQueryPointer") && load (queryTree, "XQueryTree") && load (free, "XFree"))
            display = openDisplay (nullptr);
    }

    template <typename Function>
    bool load (Function& function, const char* name)
    {
        function = reinterpret_cast<Function> (library.getFunction (name));
        return function != nullptr;
    }

    // Never unloaded: the connection lives as long as the program.
    static XLibrary& get()
    {
        static XLibrary& x = *new XLibrary();
        return x;
    }
};

bool isAWindowOfTheApplication (Window window)
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if ((Window) (juce::pointer_sized_uint) juce::ComponentPeer::getPeer (i)->getNativeHandle() == window)
            return true;
    return false;
}

bool isARootWindow (Display* display, Window window)
{
    for (int screen = 0; screen < ScreenCount (display); ++screen)
        if (window == RootWindow (display, screen))
            return true;
    return false;
}

// The window or one of its ancestors (a window manager's frame holds the application's window inside it). A window gone
// meanwhile answers with an error, which the framework's handler of the library's errors takes.
bool liesWithinTheApplication (XLibrary& x, Window window)
{
    while (window != 0 && !isARootWindow (x.display, window))
    {
        if (isAWindowOfTheApplication (window))
            return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x.queryTree (x.display, window, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            x.free (children);
        window = parent;
    }
    return false;
}

// Down from the screen to the innermost window under the pointer, through any window manager's frame.
bool thePointerIsOverTheApplication (XLibrary& x)
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x0 = 0, y0 = 0;
    unsigned int buttons = 0;
    x.queryPointer (x.display, DefaultRootWindow (x.display), &root, &child, &rootX, &rootY, &x0, &y0, &buttons);
    for (Window window = child; window != 0; window = child)
    {
        if (isAWindowOfTheApplication (window))
            return true;
        child = 0;
        if (x.queryPointer (x.display, window, &root, &child, &rootX, &rootY, &x0, &y0, &buttons) == 0)
            return false;
    }
    return false;
}
} // namespace

std::optional<bool> displaySendsTheKeysToTheApplication()
{
    auto& x = XLibrary::get();
    if (x.display == nullptr)
        return {};
    Window focus = None;
    int revertTo = 0;
    x.getInputFocus (x.display, &focus, &revertTo);
    if (focus == None)
        return false;
    // The focus on a screen's root window sends the keys to the window under the pointer, as the pointer's own does.
    if (focus == PointerRoot || isARootWindow (x.display, focus))
        return thePointerIsOverTheApplication (x);
    return liesWithinTheApplication (x, focus);
}
