/*
 * Supplies two shared looks and a factory for combo boxes that wear the first of them. One look
 * replaces a combo box's painting with a filled rounded box and centred text; the other empties a
 * text button's painting, so that the button only takes clicks. Each accessor holds a
 * function-local static, so the controls wearing a look share a single instance.
 */
#include "xyloader/XYLoaderLookAndFeels.h"

#include "editor/WholeText.h"

#include <algorithm>

namespace
{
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
        // The text grows with the box up to a cap of 12: a box 16 pixels high gives 9.92, and from
        // 20 pixels up the cap holds.
        return juce::Font (std::min (0.62f * (float) box.getHeight(), 12.0f), juce::Font::plain);
    }

    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override
    {
        // One pixel stays free on each side; the max keeps a box under 2 pixels from giving the
        // label a negative size.
        label.setBounds (1, 1, std::max (box.getWidth() - 2, 0), std::max (box.getHeight() - 2, 0));
        label.setFont (getComboBoxFont (box));
        label.setJustificationType (juce::Justification::centred);
    }

    // The boxes are narrow: their text is kept whole rather than cut.
    void drawLabel (juce::Graphics& g, juce::Label& label) override { WholeText::drawLabel (g, label); }
};

class MatrixLaneMenuHitLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~MatrixLaneMenuHitLookAndFeel() override = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
};
} // namespace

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

std::unique_ptr<juce::ComboBox> makeNoArrowComboBox (const char* tooltip)
{
    auto box = std::make_unique<juce::ComboBox>();
    // The box does not take ownership of its look, so the shared instance can be handed to many
    // boxes.
    box->setLookAndFeel (&noArrowComboLF());
    box->setColour (juce::ComboBox::backgroundColourId, kXYLoaderBoxFill);
    box->setColour (juce::ComboBox::textColourId, juce::Colours::white.withAlpha (0.88f));
    box->setColour (juce::ComboBox::arrowColourId, juce::Colours::transparentBlack);
    box->setTooltip (tooltip);
    box->setWantsKeyboardFocus (false);
    return box;
}
