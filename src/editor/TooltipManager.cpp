/*
 * Shows hover bubbles in a custom style and finds the component a hover text belongs to. The
 * tooltip window asks the look for a bubble's bounds and then has it paint into them, so both
 * steps use the same font, line limit and text area. A change to one of these must reach both
 * steps, or the text no longer fits the bubble that was sized for it.
 */
#include "editor/TooltipManager.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kMostLines = 4;
constexpr float kWidestText = 400.0f; // as wide as JUCE lets its own bubbles grow

juce::Font bubbleFont()
{
    return juce::Font (12.5f, juce::Font::bold);
}
} // namespace

TooltipManager::TooltipManager (juce::Component* parent, int delayMs) : tooltipWindow (parent, delayMs), delay (delayMs)
{
    tooltipWindow.setOpaque (false);
    // The window keeps a pointer to the look, which is declared before it in the class and so
    // outlives it.
    tooltipWindow.setLookAndFeel (&lookAndFeel);
}

TooltipManager::~TooltipManager()
{
    tooltipWindow.setLookAndFeel (nullptr);
}

juce::Rectangle<int> TooltipManager::VelmoTooltipLookAndFeel::textArea (int width, int height)
{
    return {10, 5, std::max (width - 20, 0), std::max (height - 10, 0)};
}

void TooltipManager::VelmoTooltipLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width,
                                                           int height)
{
    // The card lies 2 px inside the window on each side, which leaves a margin for the shadow.
    const int bw = std::max (width - 4, 0);
    const int bh = std::max (height - 4, 0);
    if (bw == 0 || bh == 0)
        return;

    const juce::Rectangle<float> body (2.0f, 2.0f, (float) bw, (float) bh);
    juce::DropShadow (juce::Colours::black.withAlpha (0.52f), 5, {0, 2})
        .drawForRectangle (g, juce::Rectangle<int> (2, 2, bw, bh));

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xe62b686du), 2.0f, juce::Colour (0xec123b40u),
                                                       (float) bh + 2.0f));
    g.fillRoundedRectangle (body, 8.0f);

    const float iw = std::max ((float) bw - 2.4f, 0.0f);
    const float ih = std::max ((float) bh - 2.4f, 0.0f);
    // The gloss covers the top 42 per cent of the card, at least 3 px but no more than the inner
    // height: a bubble 40 px high has a card of 36 and a gloss of 15.12.
    const float gh = std::min (ih, std::max (0.42f * (float) bh, 3.0f));
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.13f), 3.2f,
                                                       juce::Colours::white.withAlpha (0.0f), gh + 3.2f));
    g.fillRoundedRectangle ({3.2f, 3.2f, iw, gh}, 6.6f);

    g.setColour (juce::Colours::black.withAlpha (0.48f));
    g.drawRoundedRectangle (body, 8.0f, 1.2f);
    g.setColour (juce::Colour (0xff9be4dfu).withAlpha (0.38f));
    g.drawRoundedRectangle ({3.2f, 3.2f, iw, ih}, 6.8f, 0.8f);

    const auto area = textArea (width, height);
    g.setFont (bubbleFont());
    g.setColour (juce::Colours::black.withAlpha (0.42f));
    g.drawFittedText (text, area.translated (0, 1), juce::Justification::centredLeft, kMostLines);
    g.setColour (juce::Colour (0xfff3fbf8u).withAlpha (0.97f));
    g.drawFittedText (text, area, juce::Justification::centredLeft, kMostLines);
}

juce::Rectangle<int> TooltipManager::VelmoTooltipLookAndFeel::getTooltipBounds (const juce::String& text,
                                                                                juce::Point<int> screenPosition,
                                                                                juce::Rectangle<int> parentArea)
{
    // JUCE sizes a bubble by its own, smaller font: a line of ours wider than that wrapped, and a tooltip of two lines
    // (a knob's name and its whole value) spilled over the bubble's edges.
    const auto font = bubbleFont();
    juce::StringArray lines;
    lines.addLines (text);
    float widest = 0.0f;
    for (const auto& line : lines)
        widest = std::max (widest, font.getStringWidthFloat (line.trim()));
    // A line beyond 400 px is left to wrap. Rounding up and the extra pixel keep a line that just
    // fits from wrapping: 150.3 becomes 152, and the bubble is 172 wide.
    const float textWidth = std::ceil (std::min (widest, kWidestText)) + 1.0f;

    juce::GlyphArrangement laidOut;
    laidOut.addFittedText (font, text, 0.0f, 0.0f, textWidth, (float) kMostLines * font.getHeight(),
                           juce::Justification::topLeft, kMostLines);
    const float textHeight = std::max (laidOut.getBoundingBox (0, -1, true).getHeight(), font.getHeight());

    // An empty text area still carries its offsets, 10 and 5, so the padding added here is what
    // textArea takes off again when painting.
    const auto empty = textArea (0, 0);
    const int width = (int) textWidth + 2 * empty.getX();
    const int height = (int) std::ceil (textHeight) + 2 * empty.getY() + 2;
    // With the pointer in the right half of the area the bubble lies to its left, and in the lower
    // half above it. The last step moves it back inside where it would still stick out.
    return juce::Rectangle<int> (
               screenPosition.x > parentArea.getCentreX() ? screenPosition.x - (width + 12) : screenPosition.x + 24,
               screenPosition.y > parentArea.getCentreY() ? screenPosition.y - (height + 6) : screenPosition.y + 6,
               width, height)
        .constrainedWithin (parentArea);
}

juce::Component* TooltipManager::findTooltipOwnerForComponent (juce::Component* component, juce::String& tooltip)
{
    tooltip.clear();
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
    {
        if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
        {
            // A client whose text is blank does not end the search, so a parent's tooltip can
            // apply.
            auto text = client->getTooltip().trim();
            if (text.isNotEmpty())
            {
                tooltip = text;
                return c;
            }
        }
    }
    return nullptr;
}
