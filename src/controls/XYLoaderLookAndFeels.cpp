/*
 * Paints small combo boxes and buttons through three custom looks, each a stateless class held as
 * one shared static instance. The looks have no fields: whatever they draw is worked out from the
 * control handed to them, so one instance serves any number of controls. Colours travel the other
 * way, set on the control by the styling and factory functions at the end and read back by the
 * looks while painting.
 */
#include "controls/XYLoaderLookAndFeels.h"

#include "controls/WholeText.h"

#include <algorithm>

namespace
{
// The framework calls these hooks separately: one fills the box, one places and styles the text
// label inside it, and one draws that label's text. No hook draws an arrow, so the label can take
// nearly the full width.
class FilledNoArrowComboLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~FilledNoArrowComboLookAndFeel() override = default;

    void drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box) override
    {
        // The box's own colour, not one inherited from its parents.
        g.setColour (box.findColour (juce::ComboBox::backgroundColourId, false));
        g.fillRoundedRectangle (juce::Rectangle<int> (0, 0, width, height).toFloat(), 3.0f);
    }

    juce::Font getComboBoxFont (juce::ComboBox& box) override
    {
        // The text grows with the box up to 12 px: a box 16 px high gets 9.92, one 20 px high
        // would get 12.4 and is held at 12.
        return juce::Font (std::min (0.62f * (float) box.getHeight(), 12.0f), juce::Font::plain);
    }

    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override
    {
        // One pixel stays free on each side; the lower bound of 0 keeps a box under 2 px from
        // giving the label a negative size.
        label.setBounds (1, 1, std::max (box.getWidth() - 2, 0), std::max (box.getHeight() - 2, 0));
        label.setFont (getComboBoxFont (box));
        label.setJustificationType (juce::Justification::centred);
    }

    // The boxes are narrow: their text is kept whole rather than cut.
    void drawLabel (juce::Graphics& g, juce::Label& label) override { WholeText::drawLabel (g, label); }
};

// Only the painting is emptied; mouse handling belongs to the button itself, so clicks still
// arrive.
class MatrixLaneMenuHitLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~MatrixLaneMenuHitLookAndFeel() override = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
};

class PageArrowButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~PageArrowButtonLookAndFeel() override = default;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour, bool over,
                               bool down) override
    {
        // Half a pixel inwards, so that the 1 px outline, centred on this edge, is not cut by the
        // button's bounds.
        const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f);
        // Pressed wins over hovered, since a pressed button is usually hovered too.
        g.setColour (down ? colour.brighter (0.25f) : over ? colour.brighter (0.12f) : colour);
        g.fillRoundedRectangle (bounds, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (button.isEnabled() ? 0.34f : 0.14f));
        g.drawRoundedRectangle (bounds, 3.0f, 1.0f);
    }

    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool) override
    {
        const auto area = button.getLocalBounds().toFloat();
        const float size = std::max (3.0f, 0.5f * std::min (area.getWidth(), area.getHeight()));
        const auto centre = area.getCentre();
        // The button's text is never drawn but picks the direction: "<" points left, any other
        // text points right.
        const bool left = button.getButtonText().trim() == "<";
        // The tip and the base lie at equal distances either side of the centre. A 20 by 16 button
        // has size 8: for "<" the tip is 4 px left, the base 4 px right and 4.8 px up and down.
        const float tip = left ? -0.5f * size : 0.5f * size;
        juce::Path arrow;
        arrow.addTriangle (centre.x + tip, centre.y, centre.x - tip, centre.y - 0.6f * size, centre.x - tip,
                           centre.y + 0.6f * size);
        g.setColour (button.findColour (juce::TextButton::textColourOffId)
                         .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.35f));
        g.fillPath (arrow);
    }
};
} // namespace

juce::LookAndFeel_V4& pageArrowButtonLF()
{
    static PageArrowButtonLookAndFeel instance;
    return instance;
}

void stylePageArrowButton (juce::TextButton& button)
{
    button.setLookAndFeel (&pageArrowButtonLF());
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3a444b));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff3a444b));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.94f));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white.withAlpha (0.94f));
}

juce::LookAndFeel_V4& noArrowComboLF()
{
    static FilledNoArrowComboLookAndFeel instance;
    return instance;
}

juce::LookAndFeel_V4& matrixLaneMenuHitLF()
{
    static MatrixLaneMenuHitLookAndFeel instance;
    return instance;
}

// The caller owns the box, while the look stays shared and is only pointed to.
std::unique_ptr<juce::ComboBox> makeNoArrowComboBox (const char* tooltip)
{
    auto box = std::make_unique<juce::ComboBox>();
    box->setLookAndFeel (&noArrowComboLF());
    box->setColour (juce::ComboBox::backgroundColourId, kXYLoaderBoxFill);
    box->setColour (juce::ComboBox::textColourId, juce::Colours::white.withAlpha (0.88f));
    box->setColour (juce::ComboBox::arrowColourId, juce::Colours::transparentBlack);
    box->setTooltip (tooltip);
    box->setWantsKeyboardFocus (false);
    return box;
}
