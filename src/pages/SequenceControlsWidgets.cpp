/*
 * Paints two kinds of round knob and gives a bank button a double-click callback. The knob
 * component gets the mouse events and passes them, with positions made relative, to an inner
 * juce::Slider that holds the value and its range. When the slider's value changes, its
 * onValueChange repaints the knob and then calls the owner's callback with the value as an int.
 * Painting reads the value back from the slider, so there is no second copy to keep in step. The
 * free helpers at the top serve both knobs for setup, geometry, the value arc and the wheel.
 */
#include "pages/SequenceControlsWidgets.h"

#include "controls/VelmoFonts.h"

namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;
constexpr float kDragThreshold = 4.0f;

void setUpSlider (juce::Component& owner, juce::Slider& slider, juce::LookAndFeel& transparent)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The slider keeps only a reference to this look-and-feel, which is a member of the knob, so
    // each knob's destructor sets it back to null.
    slider.setLookAndFeel (&transparent);
    // The slider covers the whole knob. If it took clicks itself, the knob's mouseDown would not
    // run, and shift-click and click detection would be lost.
    slider.setInterceptsMouseClicks (false, false);
    owner.addAndMakeVisible (slider);
}

// The drawing square: the largest square 1 pixel inside the bounds, centred.
juce::Rectangle<float> drawingSquare (const juce::Component& c)
{
    // The outer max keeps the side from going negative on a component under 2 pixels; 40 by 30
    // gives a side of 28.
    const float d = (float) std::max (0, std::min (c.getWidth() - 2, c.getHeight() - 2));
    return c.getLocalBounds().toFloat().withSizeKeepingCentre (d, d);
}

// JUCE measures arc angles clockwise from twelve o'clock. The arc starts at 1.25 pi (225 degrees,
// lower left) and sweeps up to 1.5 pi more, ending lower right at the maximum; a value halfway
// through the range ends at 2 pi, straight up.
void drawValueArc (juce::Graphics& g, juce::Rectangle<float> square, const juce::Slider& slider)
{
    const auto minimum = slider.getMinimum(), maximum = slider.getMaximum();
    // An empty range would divide by zero, so it gives an arc of no length.
    const float p = maximum > minimum ? (float) ((slider.getValue() - minimum) / (maximum - minimum)) : 0.0f;
    const float radius = 0.47f * square.getWidth();
    juce::Path arc;
    arc.addCentredArc (square.getCentreX(), square.getCentreY(), radius, radius, 0.0f, 1.25f * kPi,
                       1.25f * kPi + 1.5f * kPi * p, true);
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.strokePath (arc, juce::PathStrokeType (1.5f));
}

// The slider takes the wheel unless it cannot; then the wheel goes to the parent
// (through the slider it would come straight back here).
void passWheel (juce::Component& owner, juce::Slider& slider, const juce::MouseEvent& e,
                const juce::MouseWheelDetails& wheel)
{
    // The qualified call in the else branch skips the knob's own mouseWheelMove, which would call
    // this function again without end.
    if (slider.isEnabled() && slider.isScrollWheelEnabled())
        slider.mouseWheelMove (e.getEventRelativeTo (&slider), wheel);
    else
        owner.Component::mouseWheelMove (e, wheel);
}

// Opaque, so that a caption or value reads 4.5 times over on the grey face.
const juce::Colour kTextColour = juce::Colours::white;
// The teal of a knob showing a direction bank, deep enough for its white letter.
const juce::Colour kBankModeFace (0xff007a7a);
// No text under 8 px, and none squeezed so far that its figures run together.
constexpr float kSmallestTextHeight = 8.0f;
constexpr float kLeastSquash = 0.85f;
} // namespace

// Iterating a juce::String yields whole code points, so these symbols beyond 0xFFFF compare as one
// character each. One match anywhere is enough, even among ordinary letters.
bool isMusicalDurationGlyph (const juce::String& text)
{
    for (auto c : text)
        if (c >= 0x1D15C && c <= 0x1D163)
            return true;
    return false;
}

//==============================================================================
SequenceKnobWithLabel::SequenceKnobWithLabel (juce::String knobTitle, std::function<juce::String (int)> text)
    : title (std::move (knobTitle)), valueText (std::move (text))
{
    setUpSlider (*this, slider, transparentLookAndFeel);
    // The callback is looked up at each change, so the owner may set or replace onValueChange
    // after construction. Capturing this is sound because the class cannot be copied.
    slider.onValueChange = [this]
    {
        repaint();
        if (onValueChange)
            onValueChange ((int) slider.getValue());
    };
}

SequenceKnobWithLabel::~SequenceKnobWithLabel()
{
    slider.setLookAndFeel (nullptr);
}

void SequenceKnobWithLabel::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isShiftDown())
    {
        // The state flips before onToggle runs, so the callback reads the new state. The return
        // keeps this press from the slider.
        toggled = !toggled;
        repaint();
        if (onToggle)
            onToggle();
        return;
    }
    slider.mouseDown (e.getEventRelativeTo (&slider));
}

void SequenceKnobWithLabel::mouseDrag (const juce::MouseEvent& e)
{
    slider.mouseDrag (e.getEventRelativeTo (&slider));
}

void SequenceKnobWithLabel::mouseUp (const juce::MouseEvent& e)
{
    slider.mouseUp (e.getEventRelativeTo (&slider));
}

void SequenceKnobWithLabel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    passWheel (*this, slider, e, wheel);
}

void SequenceKnobWithLabel::resized()
{
    slider.setBounds (getLocalBounds());
}

juce::String SequenceKnobWithLabel::getValueText() const
{
    // The slider's double is cut to an int here just as it is for onValueChange, so the text and
    // the callback agree.
    const int value = (int) slider.getValue();
    return valueText ? valueText (value) : juce::String (value);
}

juce::Font SequenceKnobWithLabel::valueFont (const juce::String& text, float d, bool withTitle)
{
    // Notation glyphs get a larger size than letters, and more again when no title shares the
    // circle. For d = 40 that is 21.6 with a title, 30.4 without, and 12.8 for ordinary text; for
    // d = 20 with a title, 10.8 is raised to 13.
    if (isMusicalDurationGlyph (text))
        return VelmoFonts::bravuraText (withTitle ? std::max (0.54f * d, 13.0f) : std::max (0.76f * d, 16.0f));
    return juce::Font (std::max (0.32f * d, kSmallestTextHeight), juce::Font::bold);
}

void SequenceKnobWithLabel::paint (juce::Graphics& g)
{
    const auto square = drawingSquare (*this);
    const float d = square.getWidth();
    g.setColour (juce::Colours::grey.withAlpha (0.6f));
    g.fillEllipse (square);
    drawValueArc (g, square, slider);

    const auto text = getValueText();
    auto area = square.toNearestInt();
    g.setColour (kTextColour);
    if (title.isNotEmpty())
    {
        // removeFromTop also shrinks area, so the value below is centred in what is left: for d =
        // 40 the title takes 16 pixels and the value 24.
        auto titleArea = area.removeFromTop ((int) std::min (0.42f * d, d));
        g.setFont (juce::Font (std::max (0.24f * d, kSmallestTextHeight), juce::Font::bold));
        g.drawFittedText (title, titleArea, juce::Justification::centred, 1);
    }
    g.setFont (valueFont (text, d, title.isNotEmpty()));
    g.drawFittedText (text, area, juce::Justification::centred, 1);
}

//==============================================================================
SequenceGreyCircleKnob::SequenceGreyCircleKnob()
{
    setUpSlider (*this, slider, transparentLookAndFeel);
    slider.onValueChange = [this]
    {
        repaint();
        if (onValueChange)
            onValueChange ((int) slider.getValue());
    };
}

SequenceGreyCircleKnob::~SequenceGreyCircleKnob()
{
    slider.setLookAndFeel (nullptr);
}

void SequenceGreyCircleKnob::mouseDown (const juce::MouseEvent& e)
{
    // Both fields start afresh on each press, so an earlier drag cannot suppress this press's
    // click.
    pressPosition = e.position;
    dragged = false;
    slider.mouseDown (e.getEventRelativeTo (&slider));
}

void SequenceGreyCircleKnob::mouseDrag (const juce::MouseEvent& e)
{
    // Once set, the flag stays set until the next press, so a drag that comes back to its start is
    // still no click. The distance is a straight line: 3 across and 2 down is about 3.6 and still
    // a click, 3 and 3 is about 4.2 and a drag.
    if (e.position.getDistanceFrom (pressPosition) >= kDragThreshold)
        dragged = true;
    slider.mouseDrag (e.getEventRelativeTo (&slider));
}

void SequenceGreyCircleKnob::mouseUp (const juce::MouseEvent& e)
{
    // The slider ends its own gesture first, so onClick runs with no drag still open.
    slider.mouseUp (e.getEventRelativeTo (&slider));
    if (!dragged && onClick)
        onClick();
}

void SequenceGreyCircleKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    passWheel (*this, slider, e, wheel);
}

void SequenceGreyCircleKnob::resized()
{
    slider.setBounds (getLocalBounds());
}

// A formatter in valueText decides the whole value text, sign included. Without one, a titled knob
// whose range goes below zero marks positive values: 2 reads "+2", 0 reads "0" and -2 reads "-2".
juce::String SequenceGreyCircleKnob::getDisplayText() const
{
    const int value = (int) slider.getValue();
    juce::String text;
    if (valueText)
        text = valueText (value);
    else if (title.isNotEmpty() && slider.getMinimum() < 0.0 && value > 0)
        text = "+" + juce::String (value);
    else
        text = juce::String (value);
    return title.isNotEmpty() ? title + "\n" + text : text;
}

void SequenceGreyCircleKnob::paint (juce::Graphics& g)
{
    const auto square = drawingSquare (*this);
    const float d = square.getWidth();
    // Bank mode wins over the highlight for the face colour, but the white ring further down
    // depends on the highlight alone, so a knob in both states shows both.
    if (bankMode)
        g.setColour (kBankModeFace.withAlpha (0.88f));
    else if (highlighted)
        g.setColour (juce::Colours::lightgrey.withAlpha (0.92f));
    else
        g.setColour (juce::Colours::grey.withAlpha (0.75f));
    g.fillEllipse (square);
    if (highlighted)
    {
        // The 2 pixel stroke is centred on its outline, so moving that in by 1 keeps the ring
        // inside the face.
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.drawEllipse (square.reduced (1.0f), 2.0f);
    }
    drawValueArc (g, square, slider);

    g.setColour (kTextColour);
    g.setFont (juce::Font (std::max (0.3f * d, kSmallestTextHeight), juce::Font::bold));
    const auto area = square.toNearestInt();
    const auto text = getDisplayText();
    if (title.isEmpty())
    {
        g.drawFittedText (text, area, juce::Justification::centred, 1, kLeastSquash);
        return;
    }
    // The caption and the value each on a line of its own, meeting at the middle: a line that is too wide is
    // squeezed a little rather than broken or shrunk.
    const int lineHeight = juce::roundToInt (g.getCurrentFont().getHeight());
    // The block is 4 pixels wider than the circle's square, 2 on each side, which gives wide
    // captions a little more room before they are squeezed.
    const auto lines = area.withSizeKeepingCentre (area.getWidth() + 4, 2 * lineHeight);
    g.drawFittedText (title, lines.withHeight (lineHeight), juce::Justification::centred, 1, kLeastSquash);
    // getDisplayText puts the title and a line break first; what follows the break is the value.
    g.drawFittedText (text.fromFirstOccurrenceOf ("\n", false, false), lines.withTrimmedTop (lineHeight),
                      juce::Justification::centred, 1, kLeastSquash);
}

//==============================================================================
SequenceBankButton::~SequenceBankButton() = default;

void SequenceBankButton::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A set callback replaces the base class's handling rather than adding to it.
    if (onDoubleClick)
        onDoubleClick();
    else
        LitButton::mouseDoubleClick (e);
}
