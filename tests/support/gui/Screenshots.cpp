/*
 * Shows components on an X display, turns them into images and measures those images. An image
 * comes either from JUCE painting the components afresh or from the X server's own pixels, which
 * also show what a window has not redrawn. OnScreen supplies the real window that the second way
 * needs, once the window-manager atoms have been created. The results can be saved as PNG files
 * below one root folder or put to the pixel checks at the end.
 */
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <set>

namespace velmo::test
{
namespace
{
// A bare virtual display has no window manager, so atoms that a manager would
// create may be missing, and the framework then sets window properties with atom 0
// (an X error that ends the process). Creating them once keeps windows working.
void ensureWindowManagerAtoms()
{
    // The static local runs the lambda once per process, whether the start-up constant below or an
    // OnScreen gets here first. It yields true even when no display opens, so a failed attempt is
    // not repeated.
    static const bool done = []
    {
        if (auto* display = XOpenDisplay (nullptr))
        {
            for (auto* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                               "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                               "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO"})
                XInternAtom (display, name, False);
            // Kept open: a virtual display resets (and forgets its atoms) when its
            // last client leaves, which would happen before the framework connects.
            XSync (display, False);
        }
        return true;
    }();
    juce::ignoreUnused (done);
}

// Before any test asks the framework about the display (it reads the atoms once).
const bool atomsReadyAtStart = (ensureWindowManagerAtoms(), true);
} // namespace

OnScreen::OnScreen (juce::Component& c, int width, int height) : content (c)
{
    ensureWindowManagerAtoms();
    host = std::make_unique<juce::Component>();
    host->setOpaque (true);
    host->setSize (width, height);
    content.setBounds (0, 0, width, height);
    host->addAndMakeVisible (content);
    host->addToDesktop (0);
    host->setTopLeftPosition (10, 10);
    host->setVisible (true);
    pumpMessages (30);
}

OnScreen::~OnScreen()
{
    // The content belongs to the caller and must outlive this object; it is taken out first so
    // that the window is destroyed without a child that is still in use.
    host->removeChildComponent (&content);
    host->removeFromDesktop();
    host.reset();
}

juce::Image renderComponent (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

juce::Image enlarged (const juce::Image& image, int factor)
{
    juce::Image big (juce::Image::ARGB, image.getWidth() * factor, image.getHeight() * factor, true);
    juce::Graphics g (big);
    // Low quality takes the nearest source pixel instead of blending neighbours, so edges stay
    // hard: 3 x 2 pixels at factor 4 become 12 x 8 in flat squares.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::scale ((float) factor));
    return big;
}

juce::Image renderScreenArea (juce::Rectangle<int> screenArea)
{
    juce::Image image (juce::Image::ARGB, screenArea.getWidth(), screenArea.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        if (window == nullptr || !window->isVisible() || window->getWidth() <= 0 || window->getHeight() <= 0)
            continue;
        const auto bounds = window->getScreenBounds();
        if (!bounds.intersects (screenArea))
            continue;
        g.drawImageAt (renderComponent (*window), bounds.getX() - screenArea.getX(), bounds.getY() - screenArea.getY());
    }
    return image;
}

juce::Image grabScreenArea (juce::Rectangle<int> screenArea)
{
    juce::Image image (juce::Image::RGB, std::max (1, screenArea.getWidth()), std::max (1, screenArea.getHeight()),
                       true);
    // Kept open: a connection of the test's own, which the framework's event handling never reads.
    static Display* const display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return image;
    const juce::Rectangle<int> screen (0, 0, DisplayWidth (display, DefaultScreen (display)),
                                       DisplayHeight (display, DefaultScreen (display)));
    // XGetImage on the root window raises a BadMatch error when the rectangle leaves the screen,
    // and Xlib's default error handler ends the process, so the request is clipped first.
    const auto area = screenArea.getIntersection (screen);
    if (area.isEmpty())
        return image;
    auto* grabbed = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                               (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (grabbed == nullptr)
        return image;
    const auto channel = [] (unsigned long pixel, unsigned long mask)
    {
        // A zero mask has no lowest set bit, so the shifting loop below would never end.
        if (mask == 0)
            return (juce::uint8) 0;
        while ((mask & 1) == 0)
        {
            mask >>= 1;
            pixel >>= 1;
        }
        // Stretches a channel of fewer or more bits to 0..255: with a 5-bit mask of 31, a value of
        // 31 gives 255 and 16 gives 131.
        return (juce::uint8) ((pixel & mask) * 255 / mask);
    };
    // Where clipping cut the left or top edge, the pixels shift by the cut: an area from x -20 is
    // grabbed from 0, so offset.x is 20 and columns 0 to 19 stay black.
    const auto offset = area.getPosition() - screenArea.getPosition();
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = grabbed->bits_per_pixel == 32 ? (unsigned long) *reinterpret_cast<const juce::uint32*> (
                                                                   grabbed->data + y * grabbed->bytes_per_line + x * 4)
                                                             : XGetPixel (grabbed, x, y);
            image.setPixelAt (offset.x + x, offset.y + y,
                              juce::Colour (channel (pixel, grabbed->red_mask), channel (pixel, grabbed->green_mask),
                                            channel (pixel, grabbed->blue_mask)));
        }
    XDestroyImage (grabbed);
    return image;
}

juce::File screenshotRoot()
{
#ifdef VELMO_SCREENSHOT_DIR
    return juce::File (VELMO_SCREENSHOT_DIR);
#else
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velmo-screenshots");
#endif
}

juce::File saveScreenshot (const juce::Image& image, const juce::String& relativePath)
{
    auto file = screenshotRoot().getChildFile (relativePath);
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so without the deletion a new picture would
    // land behind the old one's bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

juce::File saveScreenshot (juce::Component& component, const juce::String& relativePath)
{
    return saveScreenshot (renderComponent (component), relativePath);
}

int countPixelsMatching (const juce::Image& image, std::function<bool (juce::Colour)> test)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (test (image.getPixelAt (x, y)))
                ++count;
    return count;
}

int countDistinctColours (const juce::Image& image, int limit)
{
    std::set<juce::uint32> seen;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            seen.insert (image.getPixelAt (x, y).getARGB());
            // Stops as soon as the limit is reached, so a result equal to the limit means at least
            // that many colours.
            if ((int) seen.size() >= limit)
                return limit;
        }
    return (int) seen.size();
}

bool isUniform (const juce::Image& image)
{
    // Two colours settle the question, so the count stops at the second; an image without pixels
    // counts as uniform too.
    return countDistinctColours (image, 2) < 2;
}

juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

bool coloursClose (juce::Colour a, juce::Colour b, int tolerance)
{
    // The tolerance is inclusive and applies to each channel alone, alpha too: at 3, 100 matches
    // 103 but not 104.
    auto near = [tolerance] (int p, int q) { return std::abs (p - q) <= tolerance; };
    return near (a.getRed(), b.getRed()) && near (a.getGreen(), b.getGreen()) && near (a.getBlue(), b.getBlue()) &&
           near (a.getAlpha(), b.getAlpha());
}
} // namespace velmo::test
