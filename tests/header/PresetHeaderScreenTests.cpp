/*
 * Renders the whole preset header on a tan backdrop, saves screenshots and checks chosen areas of
 * the same images. The HeaderOnScreen fixture writes the preset files, builds the header, places
 * it on the backdrop and puts that on screen; each test then renders it, moves the pointer or
 * opens the confirmation. Layout rectangles are in header coordinates while the images are in
 * backdrop coordinates, so areas are shifted by (10, 4) before they are read. Pointer moves and
 * the alert window take effect through the message loop, which has to be pumped before checking.
 */
#include "header/PresetHeader.h"
#include "header/QuoteFileWriter.h"
#include "persistence/VelmoPaths.h"
#include "support/TemporaryHome.h"
#include "support/gui/Screenshots.h"
#include "support/gui/SyntheticInput.h"

#include <gtest/gtest.h>

using namespace velmo::test;

namespace
{
const juce::Colour kPlaqueFace (0xffb89d70);

// The header on the window's tan background, where the window puts it (10 from the left, 4 from the top).
struct HeaderOnScreen
{
    // Fills its whole area, so tan in the image marks the places where the header paints nothing.
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::tan); }
    };

    // Declared first, so it is in place before the constructor body writes any preset and is
    // destroyed after everything else.
    TemporaryHome home;
    Backdrop backdrop;
    std::unique_ptr<PresetHeader> header;
    std::unique_ptr<OnScreen> screen;

    // The preset files have to exist before the header lists them. Their content is a bare
    // element, as these tests look only at the name, which the browser shows without its
    // extension. An empty list leaves an existing but empty folder.
    HeaderOnScreen (int width, bool standalone, juce::StringArray presetNames = {"Glass Pad Arps", "Pulse"})
    {
        auto folder = VelmoPaths::getPresetsDirectory();
        folder.createDirectory();
        for (auto& name : presetNames)
            folder.getChildFile (name + ".vlmp").replaceWithText ("<Preset/>");
        header = std::make_unique<PresetHeader> (standalone);
        header->refreshPresetList();
        backdrop.addAndMakeVisible (*header);
        header->setBounds (10, 4, width, 52);
        // Leaves 10 pixels on either side and 4 above and below: 4 + 52 + 4 = 60.
        screen = std::make_unique<OnScreen> (backdrop, width + 20, 60);
        header->setBounds (10, 4, width, 52); // the host sized the backdrop
    }

    // The screen was given the backdrop, so it goes first. The header then takes itself out of the
    // backdrop, its parent, which is still alive.
    ~HeaderOnScreen()
    {
        screen.reset();
        header.reset();
    }

    juce::Image render() { return renderComponent (backdrop); }

    // Returns the very image it stores, so the checks and the screenshot show the same rendering.
    juce::Image save (const juce::String& name)
    {
        auto image = render();
        saveScreenshot (image, "header/" + name);
        return image;
    }

    // Moves the pointer over a point of the header as the display would.
    void hover (juce::Point<int> inHeader)
    {
        // The point goes from header to global to peer coordinates, and the empty modifiers mean
        // that no button is held. Going through the peer lets JUCE work out which component is
        // under the pointer, which is what isOver reports. Without a peer nothing is sent.
        if (auto* peer = screen->window().getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    peer->globalToLocal (header->localPointToGlobal (inHeader).toFloat()), {},
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        pumpMessages (40);
    }
};

// In backdrop coordinates: is the plaque's face showing at this point of the header?
bool faceAt (const juce::Image& image, int headerX, int headerY)
{
    // These offsets, like those in the other helpers, repeat the header's position in
    // HeaderOnScreen and must change along with it.
    return coloursClose (pixelAt (image, headerX + 10, headerY + 4), kPlaqueFace, 12);
}

// An image without pixels gives 0, since the divisor is at least 1.
double meanBrightness (const juce::Image& image)
{
    double total = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            total += image.getPixelAt (x, y).getBrightness();
    return total / juce::jmax (1, image.getWidth() * image.getHeight());
}

// Takes the area in header coordinates: one that starts at (127, 13) is read from (137, 17) in the
// image.
int darkPixelsIn (const juce::Image& image, juce::Rectangle<int> headerArea)
{
    return countPixelsMatching (image.getClippedImage (headerArea.translated (10, 4)),
                                [] (juce::Colour c) { return c.getBrightness() < 0.15f; });
}
} // namespace

TEST (PresetHeaderScreen, StandaloneAndPluginAtTheNaturalWidth)
{
    {
        // The block ends this fixture, with its window and temporary home, before the plug-in's is
        // built.
        HeaderOnScreen screen (917, true);
        const auto image = screen.save ("standalone-917.png");
        const auto& layout = screen.header->getLayout();
        EXPECT_EQ (screen.header->presetBrowser.getButton().getButtonText(), "Glass Pad Arps");
        EXPECT_TRUE (faceAt (image, 600, 26)) << "the plaque behind the browser";
        // The plaque ends at 124 + 609 = 733 and the panic button starts at 739, so x = 736 falls
        // in the gap between them.
        EXPECT_FALSE (faceAt (image, 736, 26)) << "the cluster stands on the window";
        EXPECT_GT (darkPixelsIn (image, layout.browser), 60) << "the preset name";
        EXPECT_EQ (darkPixelsIn (image, layout.keyboard), 0) << "the keyboard toggle is off: brown, not black";
        EXPECT_GT (countPixelsMatching (image.getClippedImage (layout.keyboard.translated (10, 4)),
                                        [] (juce::Colour c) { return !coloursClose (c, juce::Colours::tan, 12); }),
                   100);
        EXPECT_GT (darkPixelsIn (image, layout.panic), 150);
        EXPECT_GT (darkPixelsIn (image, layout.save), 40);
        EXPECT_GT (darkPixelsIn (image, layout.load), 40);
        // The icon's place in the header, (4, 6), shifted by (10, 4).
        EXPECT_GT (countDistinctColours (image.getClippedImage ({14, 10, 40, 40})), 20) << "the application icon";
    }
    {
        HeaderOnScreen screen (917, false);
        const auto image = screen.save ("plugin-917.png");
        // Without the two standalone controls the browser gains 52 + 32 + 12 = 96 pixels and ends
        // at 744. In the standalone, x = 700 is where the save button begins.
        EXPECT_TRUE (faceAt (image, 700, 26)) << "the browser reaches further right";
        EXPECT_FALSE (screen.header->tempoKnob.isVisible() || screen.header->keyboardButton.isVisible());
    }
}

TEST (PresetHeaderScreen, NarrowHeadersDropElements)
{
    struct Case
    {
        int width;
        const char* file;
        int dropped; // in drop order
    };
    const Case cases[] = {{400, "narrow-400.png", 3}, {250, "narrow-250.png", 6}, {120, "narrow-120.png", 8}};
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        HeaderOnScreen screen (c.width, true);
        const auto image = screen.save (c.file);
        const auto& layout = screen.header->getLayout();
        // Until all eight elements are gone the plan keeps the estimate above 131; after that
        // nothing is left to drop and it may fall lower.
        EXPECT_GE (layout.browserEstimate, c.dropped < 8 ? 132 : 0);
        EXPECT_GT (darkPixelsIn (image, layout.browser), 30) << "the name still reads";
        EXPECT_EQ (screen.header->saveButton.isVisible(), true);
        // Panic is fourth in the drop order and the navigation buttons are seventh, hence the
        // limits 4 and 7.
        EXPECT_EQ (screen.header->panicButton.isVisible(), c.dropped < 4);
        EXPECT_EQ (screen.header->previousButton.isVisible(), c.dropped < 7);
    }
}

TEST (PresetHeaderScreen, EmptyPresetsFolder)
{
    HeaderOnScreen screen (917, false, juce::StringArray{});
    const auto image = screen.save ("no-presets.png");
    EXPECT_EQ (screen.header->presetBrowser.getButton().getButtonText(), "(no presets)");
    EXPECT_FALSE (screen.header->previousButton.isEnabled() || screen.header->nextButton.isEnabled());
    EXPECT_GT (darkPixelsIn (image, screen.header->getLayout().browser), 40);
}

// Nothing but the artwork marks the hidden icon; the pointer over it shows a light tint with a faint outline.
TEST (PresetHeaderScreen, QuoteIconUnderThePointer)
{
    HeaderOnScreen screen (917, true);
    QuoteFileWriter().entry ("Play what you hear.").writeTo (PresetHeader::getExternalQuotePayloadFile());
    screen.header->setAppIconExternalQuoteUnlocked (true);
    ASSERT_TRUE (screen.header->quoteButton.isVisible());
    pumpMessages (30);
    // Taken before the pointer moves, as the baseline for the hovered image.
    const auto atRest = screen.render();

    screen.hover (screen.header->quoteButton.getBounds().getCentre());
    EXPECT_TRUE (screen.header->quoteButton.isOver());
    const auto hovered = screen.save ("quote-hover.png");
    const auto iconArea = screen.header->quoteButton.getBounds().translated (10, 4);
    EXPECT_GT (meanBrightness (hovered.getClippedImage (iconArea)),
               meanBrightness (atRest.getClippedImage (iconArea)) + 0.02);
    // Well to the right of the icon, which ends at x = 44, so the hover state must clear.
    screen.hover ({600, 50});
    EXPECT_FALSE (screen.header->quoteButton.isOver());
}

TEST (PresetHeaderScreen, InitializeConfirmation)
{
    HeaderOnScreen screen (917, true);
    screen.header->requestInitializePreset();
    pumpMessages (60);
    juce::AlertWindow* alert = nullptr;
    auto& desktop = juce::Desktop::getInstance();
    // The alert is a top-level window of its own and not a child of the header, so it is looked up
    // among the desktop's components. Other windows fail the cast and are skipped.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            alert = found;
    ASSERT_NE (alert, nullptr);
    const auto image = renderComponent (*alert);
    saveScreenshot (image, "header/initialize-confirm.png");
    EXPECT_GT (countDistinctColours (image), 8);
    alert->triggerButtonClick ("Cancel");
    // The click is posted, so the loop has to run for the alert to be dismissed before the fixture
    // destroys the header.
    pumpMessages (60);
}
