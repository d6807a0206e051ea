/*
 * Places the editor's child components and paints the panels behind them. The chosen band height,
 * column width and pane flags go into WindowLayout, which answers with rectangles; resized() gives
 * those to the children and keeps the ones for the band, the columns and the pane dividers as
 * members. Painting and mouse handling read these members, so they are only as current as the last
 * layout. Toggling a pane or dragging a divider therefore changes the stored flags or heights
 * first, then calls resized() and repaint().
 */
#include "editor/PluginEditor.h"
#include "editor/WindowPalette.h"
#include "stepfx/StepFxLayout.h"

#include <algorithm>

namespace
{
void hideWithEmptyBounds (juce::Component& component)
{
    // Hidden before it shrinks, so the collapse is not seen; the empty bounds leave no old
    // rectangle for anyone asking where the component is.
    component.setVisible (false);
    component.setBounds ({});
}

void placeAndShow (juce::Component& component, juce::Rectangle<int> bounds)
{
    // Bounds before visibility, so a component that was hidden does not appear for a moment at its
    // former place.
    component.setBounds (bounds);
    component.setVisible (true);
}
} // namespace

WindowLayout::LowerAreaContent VelmoAudioProcessorEditor::lowerAreaContent() const
{
    // The height callback captures this and reads the step effects' view when it is called, not
    // when it is made, so the content must not outlive the editor.
    WindowLayout::LowerAreaContent content;
    content.panes = rightPaneVisible;
    content.smallestStepFxPageHeight = [this] (int pageWidth)
    {
        // The minimums add up: if the step effects need 120 for one row and the interval page
        // needs 40, view 1 asks for 160. The tall rectangle below serves only to learn the
        // embedded panel's width.
        int height = stepEffects.smallestHeightShowingOneRow (pageWidth);
        // The Intervals view's rows are the embedded Intervals page's.
        if (stepEffects.getEmbeddedControlsView() == 1 && !stepEffects.isVoidPatternMode())
            height += intervalInput.smallestHeightShowingOneRow (
                stepfx::embeddedPanelBounds ({0, 0, pageWidth, 10000}, StepEffects::intervalsView).getWidth());
        return height;
    };
    return content;
}

WindowLayout::Regions VelmoAudioProcessorEditor::computeWindowRegions() const
{
    // Computes from the current size and the stored choices without moving a component or changing
    // a member. The splitter sizes go in as chosen; any clamping shows only in the result.
    return WindowLayout::computeRegions (getWidth(), getHeight(), topBandHeight, rightColumnWidth, noPatternSelected,
                                         lowerAreaContent());
}

void VelmoAudioProcessorEditor::resized()
{
    // A host may resize the window outside the run loop's messages.
    const MessageThreadGate::ScopedMessage message;
    // The band and the right column keep the height and width the musician chose with the splitters: a view or a
    // window with less room shows them clamped, and the next one with room for them shows them whole again.
    const auto regions = computeWindowRegions();

    presetHeader.setBounds (regions.header);
    topBandBounds = regions.topBand;
    kbDisplayPiano.setBounds (regions.piano);
    if (regions.xyLoaderVisible)
        placeAndShow (xyLoader, regions.xyLoader);
    else
        hideWithEmptyBounds (xyLoader);
    placeAndShow (horizontalSplitter, regions.horizontalSplitter);
    verticalSplitter.setBounds (regions.verticalSplitter);
    verticalSplitter.setVisible (regions.verticalSplitterVisible);

    if (regions.rightColumnShown)
    {
        rightColumnBounds = regions.rightColumn;
        placeAndShow (textDisplayStats, regions.stats);
        if (regions.identityVisible)
        {
            placeAndShow (kbDisplayIdentity, regions.identity);
            // Raised above its siblings; false leaves the keyboard focus where it is.
            kbDisplayIdentity.toFront (false);
        }
        else
            hideWithEmptyBounds (kbDisplayIdentity);
        // Refreshed together with the panes, so that the header's buttons agree with the flags the
        // stacking below uses.
        updateRightDisplayHeaderToggles();
        layoutRightDisplayPanes (regions.paneArea);
    }
    else
    {
        // Emptied along with the children: otherwise paint() would still draw the column's panel,
        // and the mouse handlers would still find dividers to grab.
        rightColumnBounds = {};
        for (auto* pane :
             std::initializer_list<juce::Component*>{&textDisplayStats, &kbDisplayIdentity, &dynamicDisplayViewport,
                                                     &textDisplayPattern, &userComments, &patternSettings})
            hideWithEmptyBounds (*pane);
        paneDividerBounds = {};
    }

    hideWithEmptyBounds (mandalaDisplay);

    leftAreaBounds = regions.leftArea;
    if (noPatternSelected)
    {
        // The right column was laid out above and may have shown the identity display, so it is
        // hidden again here. The left area keeps its rectangle, because paint() writes the
        // invitation to draw a pattern into it.
        for (auto* page : std::initializer_list<juce::Component*>{&stepEffects, &intervalInput, &kbDisplayIdentity})
            hideWithEmptyBounds (*page);
        placeSequencePanel ({});
        verticalSplitter.setVisible (false);
        horizontalSplitter.toFront (false);
        return;
    }

    if (!regions.stepEffectsVisible)
    {
        // Empty, so that paintPanel() draws nothing for the left area.
        leftAreaBounds = {};
        for (auto* page : std::initializer_list<juce::Component*>{&stepEffects, &intervalInput})
            hideWithEmptyBounds (*page);
        placeSequencePanel ({});
    }
    else
    {
        placeAndShow (stepEffects, regions.stepEffects);
        // Both embedded pages start hidden and at most one is shown below, so changing the view
        // leaves nothing of the previous one behind.
        sequenceControls.setPanelMode (SequenceControls::Hidden);
        placeSequencePanel ({});
        hideWithEmptyBounds (intervalInput);

        // A void pattern passes MIDI through: it has neither intervals nor sequence settings to show.
        if (!stepEffects.isVoidPatternMode())
        {
            // Asked only after the step effects got their new bounds, since the embedded pages are
            // placed inside them.
            const int embedded = stepEffects.getEmbeddedControlsView();
            if (embedded == 1)
            {
                placeAndShow (intervalInput, stepEffects.getEmbeddedControlsBoundsInParent());
                intervalInput.toFront (false);
            }
            else if (embedded >= SequenceControls::MidiUnified && embedded <= SequenceControls::OffsetKeyboard)
            {
                // The cast needs the view numbers to equal the PanelMode values between these two
                // modes. The mode is set before placing, because placeSequencePanel() asks the
                // controls how much height they need.
                sequenceControls.setPanelMode ((SequenceControls::PanelMode) embedded);
                placeSequencePanel (stepEffects.getEmbeddedControlsBoundsInParent());
                sequenceScroller.toFront (false);
            }
        }
    }

    // Last, because the embedded pages were just brought to the front and the splitters must stay
    // above them to be grabbed.
    horizontalSplitter.toFront (false);
    verticalSplitter.toFront (false);
}

void VelmoAudioProcessorEditor::layoutRightDisplayPanes (juce::Rectangle<int> area)
{
    const auto stack = WindowLayout::stackPanes (area, rightPaneVisible, rightPaneHeights);
    paneDividerBounds = stack.dividers;
    // The heights that come back replace the stored ones, so the next layout or divider drag
    // starts from what is on screen.
    rightPaneHeights = stack.heights;

    // The order must follow the RightDisplayPane values: one index picks the component, its
    // visibility flag and its bounds.
    const std::array<juce::Component*, WindowLayout::kPaneCount> panes{&dynamicDisplayViewport, &textDisplayPattern,
                                                                       &userComments, &patternSettings};
    for (size_t pane = 0; pane < panes.size(); ++pane)
    {
        panes[pane]->setVisible (rightPaneVisible[pane]);
        panes[pane]->setBounds (stack.bounds[pane]);
    }
    if (rightPaneVisible[dynamicDisplay])
        kbDisplayDynamic.setDisplayWidth (area.getWidth());
}

void VelmoAudioProcessorEditor::placeSequencePanel (juce::Rectangle<int> area)
{
    if (area.isEmpty())
    {
        hideWithEmptyBounds (sequenceControls);
        hideWithEmptyBounds (sequenceScroller);
        return;
    }
    placeAndShow (sequenceScroller, area);
    int width = area.getWidth();
    // Measured twice if needed. In an area of 300 by 200 with a needed height of 260, an 8 pixel
    // scroll bar leaves 292, and the height is asked again for that width, since narrower controls
    // may need more.
    int height = sequenceControls.getNeededHeight (width, area.getHeight());
    const bool scrolls = height > area.getHeight();
    if (scrolls)
    {
        width = std::max (0, width - sequenceScroller.getScrollBarThickness());
        height = sequenceControls.getNeededHeight (width, area.getHeight());
    }
    sequenceControls.setSize (width, height);
    sequenceControls.setVisible (true);
    // Uses the decision of the first measurement, so the bar is shown exactly when room was set
    // aside for it.
    if (sequenceScrollBars != nullptr)
        sequenceScrollBars->setScrollBarsNeeded (scrolls, false);
}

std::vector<VelmoAudioProcessorEditor::RightDisplayPane> VelmoAudioProcessorEditor::getVisibleRightDisplayPanes() const
{
    std::vector<RightDisplayPane> panes;
    // The pane numbers are cast straight to the enum, so WindowLayout's numbering and
    // RightDisplayPane must agree.
    for (int pane : WindowLayout::visiblePanes (rightPaneVisible))
        panes.push_back ((RightDisplayPane) pane);
    return panes;
}

void VelmoAudioProcessorEditor::toggleRightDisplayPane (RightDisplayPane pane)
{
    const int index = (int) pane;
    // A pane outside the range changes no flag or height, though the layout below still runs.
    if (index >= 0 && index < WindowLayout::kPaneCount)
    {
        rightPaneVisible[(size_t) index] = !rightPaneVisible[(size_t) index];
        // The flag is flipped first, so the sharing of heights already counts the new pane. Hiding
        // a pane needs no sharing here; the layout restacks the rest.
        if (rightPaneVisible[(size_t) index])
            rightPaneHeights =
                WindowLayout::shareHeightsForShownPane (index, rightPaneVisible, rightPaneHeights, rightColumnBounds);
    }
    // Needed besides the call in resized(), which reaches the toggles only while the right column
    // is shown.
    updateRightDisplayHeaderToggles();
    resized();
    repaint();
}

void VelmoAudioProcessorEditor::updateRightDisplayHeaderToggles()
{
    textDisplayStats.setPaneToggleStates (rightPaneVisible[dynamicDisplay], rightPaneVisible[textDisplay],
                                          rightPaneVisible[comments], rightPaneVisible[settings]);
}

//======================================================================================================================
// Pane dividers.

void VelmoAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    const bool overDivider =
        std::any_of (paneDividerBounds.begin(), paneDividerBounds.end(),
                     [&e] (const auto& divider) { return !divider.isEmpty() && divider.contains (e.getPosition()); });
    setMouseCursor (overDivider ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void VelmoAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // Stays -1 when the press misses every divider, which mouseDrag() takes as no drag.
    draggedPaneDivider = -1;
    for (int k = 0; k < (int) paneDividerBounds.size(); ++k)
    {
        const auto& divider = paneDividerBounds[(size_t) k];
        if (!divider.isEmpty() && divider.contains (e.getPosition()))
        {
            draggedPaneDivider = k;
            break;
        }
    }
    if (draggedPaneDivider < 0)
        return;
    paneDragStart = e.getPosition();
    // A drag is measured from this snapshot, not from the previous event, because each layout
    // during the drag overwrites rightPaneHeights.
    rightPaneHeightsAtDragStart = rightPaneHeights;
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void VelmoAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    // Divider k lies between visible panes k and k + 1. With two panes shown only divider 0 can
    // move; the check also ends a drag whose lower pane has gone.
    if (draggedPaneDivider < 0 || draggedPaneDivider + 1 >= (int) getVisibleRightDisplayPanes().size())
        return;
    // The whole distance is applied to the starting heights: pressed at y 300 and now at 325 gives
    // 25, however many events came between, so rounding or clamping does not add up.
    rightPaneHeights = WindowLayout::dragDivider (draggedPaneDivider, e.getPosition().y - paneDragStart.y,
                                                  rightPaneVisible, rightPaneHeightsAtDragStart);
    resized();
    repaint();
}

void VelmoAudioProcessorEditor::mouseUp (const juce::MouseEvent&)
{
    draggedPaneDivider = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

//======================================================================================================================
// Painting.

void VelmoAudioProcessorEditor::paint (juce::Graphics& g)
{
    using namespace WindowPalette;
    // Background first, then the panels; the child components are drawn over all of this
    // afterwards.
    g.fillAll (juce::Colours::tan);
    paintPanel (g, topBandBounds);
    paintPanel (g, rightColumnBounds);
    paintPanel (g, leftAreaBounds);

    if (noPatternSelected && !leftAreaBounds.isEmpty())
    {
        g.setColour (juce::Colours::white.withAlpha (0.82f));
        g.setFont (juce::Font (16.0f, juce::Font::bold));
        g.drawFittedText ("Draw in a new pattern!", leftAreaBounds.reduced (18), juce::Justification::centred, 1);
    }

    for (const auto& divider : paneDividerBounds)
    {
        if (divider.isEmpty())
            continue;
        // Inset by 10 at the sides and 1 above and below: a divider of 300 by 8 gets a grip of 280
        // by 6. A narrower one ends at width 0, not below.
        const juce::Rectangle<float> grip ((float) divider.getX() + 10.0f, (float) divider.getY() + 1.0f,
                                           (float) juce::jmax (divider.getWidth() - 20, 0),
                                           (float) juce::jmax (divider.getHeight() - 2, 0));
        g.setColour (gold.withAlpha (0.34f));
        g.fillRoundedRectangle (grip, 2.0f);
        g.setColour (juce::Colours::black.withAlpha (0.28f));
        g.drawRoundedRectangle (grip, 2.0f, 1.0f);
    }
}

void VelmoAudioProcessorEditor::paintPanel (juce::Graphics& g, juce::Rectangle<int> area) const
{
    using namespace WindowPalette;
    if (area.getWidth() < 1 || area.getHeight() < 1)
        return;

    const float x = (float) area.getX();
    const float y = (float) area.getY();
    const float w = (float) area.getWidth();
    const float h = (float) area.getHeight();
    const float r = x + w;
    const float b = y + h;

    g.setColour (juce::Colours::black.withAlpha (0.22f));
    // The shadow is the panel's own shape moved down by 2, so only its lower edge shows once the
    // body covers it.
    g.fillRoundedRectangle (x, y + 2.0f, w, h, 7.0f);

    juce::ColourGradient body (panelTop, x, y, panelBottom, x, b, false);
    // The middle colour sits 45 percent down: 90 pixels below the top of a panel 200 high.
    body.addColour (0.45, panelMiddle);
    g.setGradientFill (body);
    g.fillRoundedRectangle (x, y, w, h, 7.0f);

    g.setColour (juce::Colours::white.withAlpha (0.2f));
    g.drawLine (x + 5.0f, y + 1.0f, r - 5.0f, y + 1.0f, 1.0f);
    g.drawLine (x + 1.0f, y + 5.0f, x + 1.0f, b - 5.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.38f));
    g.drawLine (x + 5.0f, b - 1.0f, r - 5.0f, b - 1.0f, 1.0f);
    g.drawLine (r - 1.0f, y + 5.0f, r - 1.0f, b - 5.0f, 1.0f);

    g.setColour (gold.withAlpha (0.78f));
    // Each frame lies further in than the last, at 3, 4.5 and then 6 for the screen. The sizes are
    // clamped at 0, since a panel 10 wide would give the screen a width of -2.
    g.drawRoundedRectangle (x + 3.0f, y + 3.0f, juce::jmax (w - 6.0f, 0.0f), juce::jmax (h - 6.0f, 0.0f), 5.0f, 1.0f);
    g.setColour (innerBevel.withAlpha (0.65f));
    g.drawRoundedRectangle (x + 4.5f, y + 4.5f, juce::jmax (w - 9.0f, 0.0f), juce::jmax (h - 9.0f, 0.0f), 4.0f, 1.0f);

    const juce::Rectangle<float> screen (x + 6.0f, y + 6.0f, juce::jmax (w - 12.0f, 0.0f),
                                         juce::jmax (h - 12.0f, 0.0f));
    g.setColour (insetScreen.withAlpha (0.62f));
    g.fillRoundedRectangle (screen, 3.0f);
    g.setColour (juce::Colours::black.withAlpha (0.56f));
    g.drawLine (screen.getX(), screen.getY(), screen.getRight(), screen.getY(), 2.0f);
    g.drawLine (screen.getX(), screen.getY(), screen.getX(), screen.getBottom(), 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.13f));
    g.drawLine (screen.getX(), screen.getBottom(), screen.getRight(), screen.getBottom(), 1.0f);
    g.drawLine (screen.getRight(), screen.getY(), screen.getRight(), screen.getBottom(), 1.0f);

    g.setColour (gold.withAlpha (0.58f));
    const float arm = 8.0f;
    // Two strokes for each corner bracket, starting 8 inside the corner and running 8 towards the
    // middle.
    g.drawLine (x + 8.0f, y + 8.0f, x + 8.0f + arm, y + 8.0f, 1.0f);
    g.drawLine (x + 8.0f, y + 8.0f, x + 8.0f, y + 8.0f + arm, 1.0f);
    g.drawLine (r - 8.0f, y + 8.0f, r - 8.0f - arm, y + 8.0f, 1.0f);
    g.drawLine (r - 8.0f, y + 8.0f, r - 8.0f, y + 8.0f + arm, 1.0f);
    g.drawLine (x + 8.0f, b - 8.0f, x + 8.0f + arm, b - 8.0f, 1.0f);
    g.drawLine (x + 8.0f, b - 8.0f, x + 8.0f, b - 8.0f - arm, 1.0f);
    g.drawLine (r - 8.0f, b - 8.0f, r - 8.0f - arm, b - 8.0f, 1.0f);
    g.drawLine (r - 8.0f, b - 8.0f, r - 8.0f, b - 8.0f - arm, 1.0f);

    g.setColour (juce::Colours::black.withAlpha (0.22f));
    // These points are the circles' top left corners, hence 10 on one side and 16 on the other: a
    // circle 6 wide then ends 10 short of the right or bottom edge too.
    for (const auto& screw : {juce::Point<float> (x + 10.0f, y + 10.0f), juce::Point<float> (r - 16.0f, y + 10.0f),
                              juce::Point<float> (x + 10.0f, b - 16.0f), juce::Point<float> (r - 16.0f, b - 16.0f)})
        g.drawEllipse (screw.x, screw.y, 6.0f, 6.0f, 1.0f);
}
