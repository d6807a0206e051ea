/*
 * Draws a strip with an octave and note count on the left and four pane buttons on the right. The
 * readout is recomputed whenever the sequence or the intervals are set, and painting only places
 * the stored result. Button clicks are passed on to the owner, which reports the resulting
 * visibility back through setPaneToggleStates(); that call picks the icons. Icons, tooltips,
 * buttons and visibility flags are matched by index, so their orders must stay the same.
 */
#include "panes/TextDisplayStats.h"

#include "controls/EmbeddedImages.h"
#include "controls/VelmoFonts.h"
#include "model/IntervalSequence.h"

namespace
{
const char* const kIconFiles[] = {"displays_icon.png", "text_icon.png", "comments_icon.png", "settings_icon.png"};
const char* const kButtonTooltips[] = {"Dynamic Display", "Text Display", "Comments", "Settings"};
const juce::Colour kBackground (0xffd2b48c);
// A hidden pane's icon: a wood brown that stands three times apart both from the strip and from a shown pane's black
// (the settings pane starts hidden, and its icon is the way in).
const juce::Colour kHiddenTint (0xff735a3c);
const juce::Colour kInk = juce::Colours::black.withAlpha (0.88f);
} // namespace

TextDisplayStats::TextDisplayStats()
{
    loadIconButtons();
    for (int i = 0; i < 4; ++i)
    {
        auto& button = *buttons[(size_t) i];
        addAndMakeVisible (button);
        // The index is captured by value and cast to PaneButton, so the enum has to follow the
        // button order too. The callback is looked up at the click, so it may be assigned after
        // construction. The handler leaves the visibility flags alone.
        button.onClick = [this, i]
        {
            if (onPaneButtonClicked)
                onPaneButtonClicked ((PaneButton) i);
        };
        button.setTooltip (kButtonTooltips[i]);
    }
}

TextDisplayStats::~TextDisplayStats()
{
    if (intervalSequence != nullptr)
        intervalSequence->removeChangeListener (this);
}

// Uses the icon's alpha as a stencil: a pixel of any colour with alpha 128 becomes the tint at
// alpha 128, whatever alpha the tint had. An invalid icon gives an invalid image, which
// refreshButtonImages() skips.
juce::Image TextDisplayStats::tintIcon (const juce::Image& icon, juce::Colour tint)
{
    if (!icon.isValid())
        return {};
    // Cleared on creation, because fully transparent pixels are never written below.
    juce::Image tinted (juce::Image::ARGB, icon.getWidth(), icon.getHeight(), true);
    for (int y = 0; y < icon.getHeight(); ++y)
        for (int x = 0; x < icon.getWidth(); ++x)
            if (const auto alpha = icon.getPixelAt (x, y).getAlpha(); alpha > 0)
                tinted.setPixelAt (x, y, tint.withAlpha (alpha));
    return tinted;
}

void TextDisplayStats::loadIconButtons()
{
    for (size_t i = 0; i < 4; ++i)
    {
        const auto icon = loadEmbeddedImage (kIconFiles[i]);
        // Both tints are made once here, so that toggling a pane only swaps images and repeats no
        // per-pixel work.
        shownIcons[i] = tintIcon (icon, juce::Colours::black);
        hiddenIcons[i] = tintIcon (icon, kHiddenTint);
    }
    refreshButtonImages();
}

void TextDisplayStats::refreshButtonImages()
{
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& image = paneShown[i] ? shownIcons[i] : hiddenIcons[i];
        if (!image.isValid())
            continue;
        const auto hover = juce::Colours::black.withAlpha (paneShown[i] ? 0.10f : 0.06f);
        // The first argument keeps the bounds set in resized() instead of fitting the button to
        // the image; the next two scale the image in proportion. One image serves the normal,
        // hover and pressed states, which differ only in the overlay colour.
        buttons[i]->setImages (false, true, true, image, 1.0f, juce::Colours::transparentBlack, image, 1.0f, hover,
                               image, 1.0f, juce::Colours::black.withAlpha (0.16f));
    }
}

void TextDisplayStats::setIntervalSequence (IntervalSequence* sequence)
{
    // Leaves the old sequence before the pointer is replaced; afterwards there would be no way to
    // unregister from it. Null is accepted and empties the readout.
    if (intervalSequence != nullptr)
        intervalSequence->removeChangeListener (this);
    intervalSequence = sequence;
    if (intervalSequence != nullptr)
        intervalSequence->addChangeListener (this);
    updateStatsDisplay();
}

void TextDisplayStats::setIntervals (const std::vector<int>& newIntervals)
{
    // The intervals are set separately from the sequence. Between the two calls the readout can
    // combine a new sequence with old intervals; once both are set, their order makes no
    // difference.
    intervals = newIntervals;
    updateStatsDisplay();
}

void TextDisplayStats::updateStatsDisplay()
{
    const int noteCount = intervalSequence != nullptr ? (int) intervalSequence->getMidiSequence().size() : 0;
    readout = intervalSequence != nullptr ? StatsStrip::computeReadout (noteCount, intervals) : StatsStrip::Readout{};
    requestRepaint();
}

void TextDisplayStats::setPaneToggleStates (bool dynamicShown, bool textShown, bool commentsShown, bool settingsShown)
{
    paneShown = {dynamicShown, textShown, commentsShown, settingsShown};
    // Without notification the buttons do not fire their click handlers, so the owner is not
    // called back for a state it has just set.
    for (size_t i = 0; i < 4; ++i)
        buttons[i]->setToggleState (paneShown[i], juce::dontSendNotification);
    refreshButtonImages();
    requestRepaint();
}

void TextDisplayStats::resized()
{
    // The buttons must be placed before painting, which ends the text area at dynamicButton's left
    // edge.
    const auto bounds = StatsStrip::layoutPaneButtons (getLocalBounds());
    for (size_t i = 0; i < 4; ++i)
        buttons[i]->setBounds (bounds[i]);
    requestRepaint();
}

void TextDisplayStats::requestRepaint()
{
    ++repaintCount;
    repaint();
}

void TextDisplayStats::drawEighthNoteGlyph (juce::Graphics& g, juce::Rectangle<float> box)
{
    juce::Path outline;
    if (VelmoFonts::getBravuraGlyphOutline ((wchar_t) 0x1d160, outline))
    {
        const auto bounds = outline.getBounds();
        // The height comes to 0.72 * 0.9 = 0.648 of the box, so an 18 px box gives a note about
        // 11.7 px tall. It follows the box height, not the shrunken font.
        const float scale = box.getHeight() * 0.72f / bounds.getHeight() * 0.9f;
        // Centred on the origin first, so that scaling does not shift it, then moved to the middle
        // of the box.
        outline.applyTransform (
            juce::AffineTransform::translation (-bounds.getCentre()).scaled (scale).translated (box.getCentre()));
        g.setColour (kInk);
        g.fillPath (outline);
        return;
    }
    // Without an outline, the note character U+266A is drawn as ordinary text at a fixed height of
    // 11.
    g.setColour (kInk);
    g.setFont (juce::Font (11.0f));
    g.drawText (juce::String::charToString ((juce::juce_wchar) 0x266a), box, juce::Justification::centred, false);
}

void TextDisplayStats::paint (juce::Graphics& g)
{
    g.fillAll (kBackground);
    const auto area = StatsStrip::textArea (getLocalBounds(), dynamicButton.getX());
    g.setColour (kInk);
    // Returning here leaves lastPlacement as it was when a readout was last drawn.
    if (!readout.isShown())
    {
        g.setFont (juce::Font (StatsStrip::kFontHeight));
        g.drawText (StatsStrip::emptyText(), area, juce::Justification::centredLeft, false);
        return;
    }

    const auto head = StatsStrip::headText (readout);
    const juce::String tail = StatsStrip::tailText();
    lastPlacement = StatsStrip::placeText (area, head, tail,
                                           [] (const juce::String& text, float height)
                                           { return juce::Font (height).getStringWidthFloat (text); });

    // The font stops shrinking at 8, so in a narrow strip the pieces can run past the area; the
    // clip keeps them off the buttons. The saved state is restored when paint() ends.
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer());
    g.setFont (juce::Font (lastPlacement.fontHeight));
    // A little slack: text drawn into a box of exactly its measured width may lose its last glyph.
    g.drawText (head, lastPlacement.head.withWidth (lastPlacement.head.getWidth() + 2.0f),
                juce::Justification::centredLeft, false);
    drawEighthNoteGlyph (g, lastPlacement.glyph);
    // The glyph's fallback changes the font of the same graphics context, so colour and font are
    // set again for the tail.
    g.setColour (kInk);
    g.setFont (juce::Font (lastPlacement.fontHeight));
    g.drawText (tail, lastPlacement.tail.withWidth (lastPlacement.tail.getWidth() + 2.0f),
                juce::Justification::centredLeft, false);
}
