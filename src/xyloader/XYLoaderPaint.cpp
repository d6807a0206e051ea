/*
 * Turns the component's current bounds, the block list and the view flags into rectangles and
 * pixels. The bounds getters pass getLocalBounds() to XYKeyboardGeometry on every call and keep no
 * result, so painting and the placing of child controls work from the same numbers. resized()
 * refreshes the zones and lays out the controls, then asks for a repaint. paint() picks one view
 * from the flags, with the block grid as the fallback, and puts the toolbar and frame over it. The
 * grid, bars, flash and zone strip are painted in that order, each over the one before.
 */
#include "xyloader/XYLoader.h"

#include "controls/EmbeddedImages.h"
#include "controls/LitColours.h"
#include "controls/PageScreens.h"
#include "xyloader/XYKeyboardGeometry.h"

#include <algorithm>
#include <cmath>

// The keyboard geometry over the current bounds, the layout pass, and the painting of the block grid, the bars,
// the flash, the zone strip and the toolbar.

namespace
{
namespace Geometry = XYKeyboardGeometry;
using Geometry::ToolbarButton;

const juce::Colour kBackground{0xff151617};
const juce::Colour kGridFill{0xff161717};
const juce::Colour kZoneStripFill{0xff191a1c};
const juce::Colour kToolbarFill{0xff202124};
const juce::Colour kButtonLit = LitColours::toolbarBlue;
const juce::Colour kButtonUnlit{0xff2d2f33};
// The focused saved bar: the toolbar's blue, a shade deeper so that its white name reads on it.
const juce::Colour kSavedSelectedFill{0xff3b7be8};

// How strong the white of a toolbar button's icon or text is, lit and unlit.
constexpr float kLitAlpha = 0.94f;
constexpr float kUnlitAlpha = 0.62f;
// Shared by the bars and the flash, so that the flash covers a bar right to its corners; the
// toolbar buttons use it too.
constexpr float kCornerSize = 3.0f;
// In pixels: a label box 3 wide stays blank, one 4 wide gets its text.
constexpr int kNarrowestLabel = 4;

// The bar's fill by its state: saved patterns grey or blue, unsaved ones slate or teal, switched-off ones brown.
juce::Colour blockFill (const XYPatternBlock& block, bool selected)
{
    const bool hasFile = block.patternFile != juce::File();
    // Tested before the file, so a switched-off block is brown whether or not it was saved.
    if (!block.active)
        return selected ? juce::Colour (0xff5b4630).withAlpha (0.55f) : juce::Colour (0xff2d2823).withAlpha (0.48f);
    if (hasFile)
        return selected ? kSavedSelectedFill.withAlpha (0.82f) : juce::Colour (0xff74777d).withAlpha (0.82f);
    return selected ? juce::Colour (0xff3d7a88).withAlpha (0.75f) : juce::Colour (0xff3a3d42).withAlpha (0.70f);
}

// The name's and type's white over the bar's fill: every state reads 4.5 times against its fill, a saved or focused
// bar brightest, an unsaved one less, a switched-off one least.
float labelAlpha (const XYPatternBlock& block, bool selected)
{
    // Being switched off outranks the focus: a selected but inactive block gets 0.6, not 0.96.
    if (!block.active)
        return 0.6f;
    if (selected)
        return 0.96f;
    return block.patternFile != juce::File() ? 0.9f : 0.7f;
}

juce::Font boldFont (float height)
{
    return juce::Font (height, juce::Font::bold);
}

// An icon's alpha drawn in the current colour, centred within the area and only ever scaled down. The scaled copy
// is made once per size (through the image cache), so a repaint only copies pixels.
void drawTintedIcon (juce::Graphics& g, const juce::String& iconName, juce::Rectangle<int> area)
{
    const auto icon = loadEmbeddedImage (iconName);
    if (!icon.isValid() || area.isEmpty())
        return;
    // The icon keeps its proportions: a 32x32 icon in a 28x18 area becomes 18x18, 5 px in from the
    // left. One smaller than the area keeps its size.
    const auto placed =
        juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize)
            .appliedTo (icon.getBounds().toFloat(), area.toFloat())
            .toNearestInt();
    // Rounding can bring a side of a very thin icon down to 0, which leaves nothing to scale or
    // draw.
    if (placed.isEmpty())
        return;

    auto scaled = icon;
    if (placed.getWidth() != icon.getWidth() || placed.getHeight() != icon.getHeight())
    {
        // The key needs both name and size: without the size, an icon scaled for one button would
        // be reused, wrongly sized, in another.
        const auto key = ("xyloader icon " + iconName + " " + juce::String (placed.getWidth()) + "x" +
                          juce::String (placed.getHeight()))
                             .hashCode64();
        scaled = juce::ImageCache::getFromHashCode (key);
        // The image cache lets go of images that have been unused for a while, so a miss can come
        // at any paint and the copy is then made again.
        if (!scaled.isValid())
        {
            scaled = icon.rescaled (placed.getWidth(), placed.getHeight(), juce::Graphics::highResamplingQuality);
            juce::ImageCache::addImageToCache (scaled, key);
        }
    }
    g.drawImageAt (scaled, placed.getX(), placed.getY(), true);
}

void fillButton (juce::Graphics& g, juce::Rectangle<int> button, bool lit)
{
    g.setColour (lit ? kButtonLit : kButtonUnlit);
    g.fillRoundedRectangle (button.toFloat(), kCornerSize);
}

void drawIconButton (juce::Graphics& g, juce::Rectangle<int> button, bool lit, const char* iconName)
{
    // An empty rectangle means the button has no place on the toolbar, so not even its fill is
    // drawn.
    if (button.isEmpty())
        return;
    fillButton (g, button, lit);
    // This must follow fillButton, which leaves the button's own fill as the current colour; the
    // icon would be drawn in that and disappear.
    g.setColour (juce::Colours::white.withAlpha (lit ? kLitAlpha : kUnlitAlpha));
    // Insets of 6 px at the sides and 2 px above and below: a 40x22 button leaves 28x18 for the
    // icon. Below 12 px of width the area is held at 0, and drawTintedIcon then draws nothing.
    drawTintedIcon (g, iconName,
                    {button.getX() + 6, button.getY() + 2, std::max (0, button.getWidth() - 12),
                     std::max (0, button.getHeight() - 4)});
}

// Draws in whatever font is current, so the caller has to set it first; drawToolbar does so once
// for all its buttons.
void drawTextButton (juce::Graphics& g, juce::Rectangle<int> button, bool lit, const juce::String& text)
{
    if (button.isEmpty())
        return;
    fillButton (g, button, lit);
    g.setColour (juce::Colours::white.withAlpha (lit ? kLitAlpha : kUnlitAlpha));
    g.drawFittedText (text, button, juce::Justification::centred, 1);
}
} // namespace

//======================================================================================================================
// Geometry over the current bounds.

juce::Rectangle<float> XYLoader::keyBoundsForNote (int note) const
{
    return Geometry::keyBoundsForNote (getLocalBounds(), note);
}

// Gives the key's whole rectangle; its left edge is the note's left edge.
juce::Rectangle<float> XYLoader::xForNoteLeft (int note) const
{
    return keyBoundsForNote (note);
}

// Gives the key's rectangle moved right by its own width, so that its left edge is the note's
// right edge: a key at x 100 and 12 wide yields x 112.
juce::Rectangle<float> XYLoader::xForNoteRight (int note) const
{
    const auto key = keyBoundsForNote (note);
    return key.translated (key.getWidth(), 0.0f);
}

int XYLoader::noteAtX (int x) const
{
    return Geometry::noteAtX (getLocalBounds(), x);
}

juce::Rectangle<float> XYLoader::blockToRect (const PatternBlock& block) const
{
    return Geometry::blockToRect (getLocalBounds(), block);
}

// Empty while a page stands in for the grid, as there are no bars to point at then. Otherwise it
// is the text drawBlocks writes in the bar under the mouse, which can be read here when the bar is
// too narrow for it.
juce::String XYLoader::getTooltip()
{
    if (ioViewShown || poolViewShown || modMatrixViewShown || madrigalViewShown)
        return {};
    const int hit = hitTestBlock (getMouseXYRelative());
    return hit >= 0 ? XYArrangement::blockLabelText (blocks, hit) : juce::String();
}

// The index is worked out from the block's address, so the argument must be an element of blocks
// itself, not a copy of one. The "[Off] " prefix of an inactive block counts towards the width.
int XYLoader::barNameWidth (const PatternBlock& block) const
{
    const auto index = (int) (&block - blocks.data());
    if (index < 0 || index >= (int) blocks.size())
        return 0;
    const auto name =
        (block.active ? juce::String() : juce::String ("[Off] ")) + XYArrangement::patternNameForIndex (blocks, index);
    // The font must stay the one drawBlocks uses for the label, or the type box would be placed by
    // the wrong width. Rounding up keeps a fraction from being cut off: 61.2 becomes 62.
    return (int) std::ceil (boldFont (10.0f).getStringWidthFloat (name));
}

// Uses the same bar and name width as drawBlocks, so this box lies exactly where "Intervals" or
// "Void" is painted. A change to one has to be made in the other.
juce::Rectangle<int> XYLoader::getPatternTypeButtonBounds (const PatternBlock& block) const
{
    return Geometry::typeButtonBounds (blockToRect (block), barNameWidth (block));
}

bool XYLoader::getPatternBubbleIoBounds (const PatternBlock& block, juce::Rectangle<int>& midiIn,
                                         juce::Rectangle<int>& midiOut) const
{
    return Geometry::barComboBounds (blockToRect (block), midiIn, midiOut, barNameWidth (block));
}

// Empty for an index outside the list, which makes layoutMultiPatternControls hide the tab.
juce::Rectangle<int> XYLoader::getZoneTabBounds (int zoneIndex) const
{
    if (zoneIndex < 0 || zoneIndex >= (int) multiPatternRegions.size())
        return {};
    const auto& zone = multiPatternRegions[(size_t) zoneIndex];
    // The following zone's first note is passed along, or -1 after the last zone. With zones
    // starting at 36 and 48, the first tab gets 48 and the second gets -1.
    const int next =
        zoneIndex + 1 < (int) multiPatternRegions.size() ? multiPatternRegions[(size_t) zoneIndex + 1].startNote : -1;
    return Geometry::zoneTabBounds (getLocalBounds(), zone.startNote, zone.endNote, next);
}

juce::Rectangle<int> XYLoader::getToolbarBounds() const
{
    return Geometry::regionsFor (getLocalBounds()).toolbar;
}

juce::Rectangle<int> XYLoader::getGridBounds() const
{
    return Geometry::regionsFor (getLocalBounds()).grid;
}

juce::Rectangle<int> XYLoader::getHeaderStripBounds() const
{
    return Geometry::regionsFor (getLocalBounds()).headerStrip;
}

juce::Rectangle<int> XYLoader::getLaneAreaBounds() const
{
    return Geometry::regionsFor (getLocalBounds()).laneArea;
}

// This and the other toolbar getters pass the number of madrigals, so a rectangle fetched before
// that list changed can't be relied on afterwards.
juce::Rectangle<int> XYLoader::getSelectButtonBounds() const
{
    return Geometry::toolbarButtonBounds (getLocalBounds(), ToolbarButton::select, (int) madrigals.size());
}

juce::Rectangle<int> XYLoader::getDrawButtonBounds() const
{
    return Geometry::toolbarButtonBounds (getLocalBounds(), ToolbarButton::draw, (int) madrigals.size());
}

juce::Rectangle<int> XYLoader::getMultiPatternButtonBounds() const
{
    return Geometry::toolbarButtonBounds (getLocalBounds(), ToolbarButton::matrix, (int) madrigals.size());
}

juce::Rectangle<int> XYLoader::getIoButtonBounds() const
{
    return Geometry::toolbarButtonBounds (getLocalBounds(), ToolbarButton::midiIo, (int) madrigals.size());
}

juce::Rectangle<int> XYLoader::getMidiPoolButtonBounds() const
{
    return Geometry::toolbarButtonBounds (getLocalBounds(), ToolbarButton::pools, (int) madrigals.size());
}

juce::Rectangle<int> XYLoader::getMadrigalMinusButtonBounds() const
{
    return Geometry::toolbarButtonBounds (getLocalBounds(), ToolbarButton::madrigalMinus, (int) madrigals.size());
}

// Counts tabs from 0, while the label drawToolbar writes on them counts from 1.
juce::Rectangle<int> XYLoader::getMadrigalTabBounds (int tab) const
{
    return Geometry::madrigalTabBounds (getLocalBounds(), tab, (int) madrigals.size());
}

juce::Rectangle<int> XYLoader::getMadrigalPlusButtonBounds() const
{
    return Geometry::toolbarButtonBounds (getLocalBounds(), ToolbarButton::madrigalPlus, (int) madrigals.size());
}

//======================================================================================================================
// Layout.

void XYLoader::resized()
{
    // Comes first because it also adds or removes tabs until there is one for each zone; laying
    // them out before that would work on the old set.
    rebuildMultiPatternRegions();
    layoutMultiPatternControls();
    layoutModMatrixControls();
    syncIoControls();
    layoutIoControls();
    layoutMidiPoolControls();
    syncMadrigalControls();
    layoutMadrigalControls();
    repaint();
}

//======================================================================================================================
// Painting.

void XYLoader::paint (juce::Graphics& g)
{
    g.fillAll (kBackground);

    const auto regions = Geometry::regionsFor (getLocalBounds());
    // The order decides if more than one flag is set: madrigal before pools, pools before MIDI
    // I/O, and that before the matrix.
    if (madrigalViewShown)
        drawMadrigalView (g);
    else if (poolViewShown)
        drawIoView (g, true);
    else if (ioViewShown)
    {
        drawIoView (g, false);
        // A header strip too low for the page controls lies under the strip they took from the rows.
        if (regions.headerStrip.getHeight() >= PageScreens::kLeastStripHeight)
            drawZoneStrip (g);
    }
    else if (modMatrixViewShown)
        drawModMatrixView (g);
    else
    {
        // The order matters: the grid's fill would cover bars painted earlier, and the flash has
        // to lie on top of its bar.
        drawGrid (g, regions.grid);
        drawBlocks (g, regions.grid);
        drawFlash (g, regions.grid);
        drawZoneStrip (g);
    }

    drawToolbar (g, regions.toolbar);

    // Drawn last, so that neither a view nor the toolbar covers the frame. Child components are
    // painted after this method and can still lie over it.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRect (getLocalBounds(), 1);
}

void XYLoader::drawGrid (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (kGridFill);
    g.fillRect (area);

    // One line at every white key's left edge; the C keys stand out.
    constexpr int firstWhite = Geometry::kFirstWhiteKeyIndex;
    // h counts white keys, seven to the octave with C at multiples of 7: h = 14 is a C and gets
    // 0.15, h = 15 is a D and gets 0.055.
    for (int h = firstWhite; h < firstWhite + Geometry::kWhiteKeyCount; ++h)
    {
        g.setColour (juce::Colours::white.withAlpha (h % 7 == 0 ? 0.15f : 0.055f));
        g.fillRect (Geometry::whiteKeyLineX (area, h), area.getY(), 1, area.getHeight());
    }

    g.setColour (juce::Colours::white.withAlpha (0.06f));
    const int laneTop = Geometry::laneTop (getLocalBounds());
    // Starts at 1, so that lines fall only between lanes.
    for (int lane = 1; lane < XYArrangement::kLaneCount; ++lane)
    {
        const int y = laneTop + Geometry::kLaneHeight * lane;
        // No clip is set here, so a line at or below the area's bottom has to be left out by hand.
        if (y < area.getBottom())
            g.fillRect (area.getX(), y, area.getWidth(), 1);
    }
}

void XYLoader::drawBlocks (juce::Graphics& g, juce::Rectangle<int> gridArea)
{
    // Puts the clip back on return; without it the zone strip and the toolbar, painted later,
    // would be cut to the grid.
    const juce::Graphics::ScopedSaveState clipped (g);
    g.reduceClipRegion (gridArea);
    const auto isMember = madrigalMemberTest();
    const auto bounds = getLocalBounds();

    for (int index = 0; index < (int) blocks.size(); ++index)
    {
        const auto& block = blocks[(size_t) index];
        // Blocks that belong to a madrigal stay in the list but have no bar on this grid. Skipping
        // them keeps index in step with selectedBlockIndex.
        if (isMember (block))
            continue;
        const auto bar = Geometry::blockToRect (bounds, block);
        // Leaves out bars wholly outside the grid before any text is measured for them.
        if (!bar.intersects (gridArea.toFloat()))
            continue;

        const bool selected = index == selectedBlockIndex;
        const bool hasFile = block.patternFile != juce::File();

        g.setColour (blockFill (block, selected));
        g.fillRoundedRectangle (bar, kCornerSize);

        if (hasFile)
        {
            g.setColour (juce::Colours::white.withAlpha (selected ? 0.96f : 0.48f));
            g.drawRoundedRectangle (bar, kCornerSize, selected ? 2.0f : 1.0f);
        }
        else
        {
            // An unsaved bar keeps a thin outline even when selected, and gets a faint inner frame
            // at its top. The frame is 2 px in from each side, its width held at 0 for bars
            // narrower than 4 px.
            g.setColour (juce::Colours::white.withAlpha (selected ? 0.55f : 0.28f));
            g.drawRoundedRectangle (bar, kCornerSize, 1.0f);
            g.setColour (juce::Colours::white.withAlpha (0.12f));
            g.drawRoundedRectangle (
                {bar.getX() + 2.0f, bar.getY() + 2.0f, std::max (0.0f, bar.getWidth() - 4.0f), 18.0f}, 2.0f, 1.0f);
        }

        // The handles that resize the bar from either end.
        g.setColour (juce::Colours::black.withAlpha (0.34f));
        // Each handle is 5 px wide whatever the bar's width, so they overlap on a short one: at 8
        // px they cover 0 to 5 and 3 to 8.
        g.fillRect (juce::Rectangle<float> (bar.getX(), bar.getY(), 5.0f, (float) Geometry::kBlockHeight));
        g.fillRect (juce::Rectangle<float> (bar.getRight() - 5.0f, bar.getY(), 5.0f, (float) Geometry::kBlockHeight));

        // A box too narrow for a glyph would only show a squeezed dot.
        const int nameWidth = barNameWidth (block);
        if (const auto label = Geometry::blockLabelBounds (bar, nameWidth); label.getWidth() >= kNarrowestLabel)
        {
            g.setFont (boldFont (10.0f));
            g.setColour (juce::Colours::white.withAlpha (labelAlpha (block, selected)));
            g.drawFittedText (XYArrangement::blockLabelText (blocks, index), label, juce::Justification::centredLeft,
                              1);
        }

        const auto typeButton = Geometry::typeButtonBounds (bar, nameWidth);
        if (!typeButton.isEmpty())
        {
            g.setFont (boldFont (9.5f));
            // Font and colour are set again because the label above may have been skipped, leaving
            // the black of the handles as the current colour.
            g.setColour (juce::Colours::white.withAlpha (labelAlpha (block, selected)));
            g.drawFittedText (block.type == 1 ? "Void" : "Intervals",
                              {typeButton.getX() + 2, typeButton.getY(), std::max (0, typeButton.getWidth() - 4),
                               typeButton.getHeight()},
                              juce::Justification::centredRight, 1);
        }
    }
}

void XYLoader::drawFlash (juce::Graphics& g, juce::Rectangle<int> gridArea)
{
    // The flashing block may have been removed or moved into a madrigal since the flash began;
    // then there is no bar here to light up.
    if (!isValidBlockIndex (flashBlockIndex) || blockIsInMadrigal (flashBlockIndex))
        return;

    // The strength follows from the time since the start, not from the number of paints, so extra
    // or missed repaints don't change how long the flash lasts.
    const float alpha = flashAlphaAfter ((clock() - flashStartTime).inSeconds());
    if (alpha <= 0.0f)
    {
        // Painting is what notices the end: the first paint that finds no strength left stops the
        // flash.
        stopFlash();
        return;
    }

    const auto bar = blockToRect (blocks[(size_t) flashBlockIndex]);
    if (!bar.intersects (gridArea.toFloat()))
        return;
    const juce::Graphics::ScopedSaveState clipped (g);
    g.reduceClipRegion (gridArea);
    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.fillRoundedRectangle (bar, kCornerSize);
}

void XYLoader::drawZoneStrip (juce::Graphics& g)
{
    const auto strip = getHeaderStripBounds();
    if (strip.getHeight() < 1)
        return;

    g.setColour (kZoneStripFill);
    g.fillRect (strip);

    g.setColour (juce::Colours::white.withAlpha (0.055f));
    // Steps by octaves from note 24, so each line marks a C. The key's left edge is rounded to the
    // nearest pixel: 143.6 becomes 144.
    for (int note = 24; note <= XYArrangement::kHighestNote; note += 12)
        g.fillRect ((int) std::lround (keyBoundsForNote (note).getX()), strip.getY(), 1, strip.getHeight());

    g.setColour (juce::Colours::white.withAlpha (0.09f));
    // This row lies just below the strip, not in it, so the strip has to be painted after the grid
    // and the bars.
    g.fillRect (strip.getX(), strip.getBottom(), strip.getWidth(), 1);
}

void XYLoader::drawToolbar (juce::Graphics& g, juce::Rectangle<int> toolbar)
{
    g.setColour (kToolbarFill);
    g.fillRect (toolbar);
    g.setColour (juce::Colours::black.withAlpha (0.42f));
    g.fillRect (toolbar.getX(), toolbar.getY(), toolbar.getWidth(), 1);
    g.setFont (boldFont (11.0f));

    // The tool mode is kept while a page is open, but neither tool lights up then, as there is no
    // grid to use it on.
    const bool gridShown = !(ioViewShown || poolViewShown || modMatrixViewShown || madrigalViewShown);
    drawIconButton (g, getSelectButtonBounds(), gridShown && toolMode == ToolMode::Select, "select_icon.png");
    drawIconButton (g, getDrawButtonBounds(), gridShown && toolMode == ToolMode::Draw, "draw_icon.png");

    // "Matrix" carries the globe icon before its text.
    if (const auto matrix = getMultiPatternButtonBounds(); !matrix.isEmpty())
    {
        fillButton (g, matrix, modMatrixViewShown);
        g.setColour (juce::Colours::white.withAlpha (modMatrixViewShown ? kLitAlpha : kUnlitAlpha));
        // With a button 70 wide, the content is 62, the icon's share 16 and the gap 2, so the text
        // starts at 22 and has 44. At 20 wide the icon's share takes all 12, and gap and text
        // shrink to 0 instead of going negative.
        const int contentWidth = std::max (0, matrix.getWidth() - 8);
        const int iconWidth = std::min (contentWidth, 16);
        const int gap = std::min (contentWidth - iconWidth, 2);
        drawTintedIcon (
            g, "global_icon.png",
            {matrix.getX() + 6, matrix.getY() + 2, std::max (0, iconWidth - 4), std::max (0, matrix.getHeight() - 4)});
        g.drawFittedText (
            "Matrix",
            {matrix.getX() + 4 + iconWidth + gap, matrix.getY(), contentWidth - iconWidth - gap, matrix.getHeight()},
            juce::Justification::centred, 1);
    }

    drawTextButton (g, getIoButtonBounds(), ioViewShown, "MIDI I/O");
    drawTextButton (g, getMidiPoolButtonBounds(), poolViewShown, "Pools");
    drawTextButton (g, getMadrigalMinusButtonBounds(), false, "-");
    // A tab needs both conditions to light up: the selected index alone remains set while another
    // view is shown.
    for (int tab = 0; tab < (int) madrigals.size(); ++tab)
        drawTextButton (g, getMadrigalTabBounds (tab), madrigalViewShown && selectedMadrigalIndex == tab,
                        "Madrigal " + juce::String (tab + 1));
    drawTextButton (g, getMadrigalPlusButtonBounds(), false, "+");
}
