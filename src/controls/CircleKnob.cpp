#include "controls/CircleKnob.h"

#include "controls/KnobTextShortening.h"
#include "controls/PopupClick.h"
#include "controls/RoundDrawing.h"
#include "controls/VelmoFonts.h"
#include "controls/WholeText.h"

#include <cmath>
#include <map>
#include <tuple>

namespace
{
using RoundDrawing::arc;
using RoundDrawing::kPi;
constexpr float kDragThreshold = 4.0f;
constexpr juce::juce_wchar kAugmentationDot = 0x1D16D;
// A figure's height as a share of the font's height (ascent and descent).
constexpr float kFigureHeight = 0.65f;

// Steel blue, teal and violet a shade deeper than their named colours, so that a white value on them reads 4.5 times
// over.
const juce::Colour kSteelBlueFace (0xff3c709e);
const juce::Colour kTealFace (0xff007676);
const juce::Colour kVioletFace (0xff6e44ee);
const juce::Colour kStoneFace (0xffc7c2b7);

juce::Colour faceColour (int ringStyle, bool toggled)
{
    switch (ringStyle)
    {
    case 1:
        return juce::Colours::firebrick.withAlpha (0.9f);
    case 2:
        return juce::Colours::dimgrey.withAlpha (0.7f);
    case 3:
        return kStoneFace.withAlpha (0.9f);
    case 4:
        return kTealFace.withAlpha (0.88f);
    case 5:
        return kVioletFace.withAlpha (0.88f);
    default:
        return (toggled ? juce::Colours::firebrick : kSteelBlueFace).withAlpha (0.85f);
    }
}

// The ink of a value written on the face: white, but dark on the light stone face, where white would barely show.
juce::Colour valueInkOnFace (int ringStyle)
{
    return ringStyle == 3 ? juce::Colour (0xff201d19) : juce::Colours::white;
}

// Rounds halves to the even neighbour (the default floating-point rounding mode).
int roundHalfToEven (double value)
{
    return (int) std::nearbyint (value);
}

// The part of a circle's area below the given fraction of its height, from the bottom.
void fillLowestFraction (juce::Graphics& g, juce::Rectangle<float> circle, float fraction, juce::Colour colour)
{
    juce::Graphics::ScopedSaveState state (g);
    juce::Path clip;
    clip.addEllipse (circle);
    g.reduceClipRegion (clip);
    g.setColour (colour);
    g.fillRect (circle.withTop (circle.getBottom() - circle.getHeight() * juce::jlimit (0.0f, 1.0f, fraction)));
}

// The knob's circle: the largest square centred in the component, 1 px in from its edges.
juce::Rectangle<float> knobSquare (int width, int height)
{
    const auto area = juce::Rectangle<float> ((float) width, (float) height).reduced (1.0f);
    const float d = std::max (0.0f, std::min (area.getWidth(), area.getHeight()));
    return area.withSizeKeepingCentre (d, d);
}

// The face inside the knob's rim, where its value is written.
juce::Rectangle<float> faceOf (juce::Rectangle<float> knob)
{
    return knob.reduced (0.09f * knob.getWidth());
}

// Between the circle and a value written beside it, and the room the value keeps: "-500" at 9 px, barely squeezed.
constexpr float kOffFaceGap = 3.0f;
constexpr float kBesideTextRoom = 18.0f;
// Squeezed no further than this, a value's figures and its minus sign keep their shapes.
constexpr float kOffFaceLeastSquash = 0.85f;

// The knob's body: its well, rim and face. It depends only on the circle and the face colour, so all knobs of a kind
// share one drawing of it.
void paintBody (juce::Graphics& g, juce::Rectangle<float> knob, int ringStyle, bool toggled)
{
    const float d = knob.getWidth();
    const auto centre = knob.getCentre();
    const auto face = faceColour (ringStyle, toggled);

    g.setColour (juce::Colours::black.withAlpha (0.42f));
    g.fillEllipse (knob);

    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.strokePath (arc (centre, 0.49f * d, 1.04f * kPi, 1.86f * kPi), juce::PathStrokeType (1.1f));
    g.setColour (juce::Colours::black.withAlpha (0.36f));
    g.strokePath (arc (centre, 0.49f * d, 0.03f * kPi, 0.86f * kPi), juce::PathStrokeType (1.5f));

    const auto inner = faceOf (knob);
    const float di = inner.getWidth();
    juce::ColourGradient gradient (face.brighter (0.22f), inner.getX() + 0.28f * di, inner.getY() + 0.20f * di,
                                   face.darker (0.38f), inner.getX() + 0.82f * di, inner.getY() + 0.88f * di, false);
    gradient.addColour (0.52, face);
    g.setGradientFill (gradient);
    g.fillEllipse (inner);

    g.setColour (juce::Colours::white.withAlpha (0.10f));
    g.drawEllipse (inner.reduced (1.0f), 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    g.drawEllipse (inner.reduced (0.5f), 1.0f);
}

// One body image per size, placement, device scale and face colour; painting happens on the message thread only.
const juce::Image& sharedBody (int width, int height, CircleKnob::ValuePlacement placement, float scale, int ringStyle,
                               bool toggled)
{
    using Key = std::tuple<int, int, int, float, int, bool>;
    static std::map<Key, juce::Image> bodies;
    const Key key{width, height, (int) placement, scale, ringStyle, toggled};
    if (const auto found = bodies.find (key); found != bodies.end())
        return found->second;

    if (bodies.size() >= 64) // sizes and scales come and go with the window; keep only the ones in use
        bodies.clear();
    juce::Image body (juce::Image::ARGB, (int) std::ceil ((float) width * scale),
                      (int) std::ceil ((float) height * scale), true);
    {
        juce::Graphics g (body);
        g.addTransform (juce::AffineTransform::scale (scale));
        paintBody (g, CircleKnob::circleBounds (width, height, placement), ringStyle, toggled);
    }
    return bodies.emplace (key, std::move (body)).first->second;
}
} // namespace

CircleKnob::CircleKnob (const char*, std::function<juce::String (int)> label) : valueLabel (std::move (label))
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setLookAndFeel (&transparentLookAndFeel);
    slider.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (slider);
    slider.onValueChange = [this]
    {
        if (ringStyle == 2)
            ringStyle = 0;
        repaint();
        if (onValueChange)
            onValueChange ((int) slider.getValue());
    };
}

CircleKnob::~CircleKnob()
{
    slider.setLookAndFeel (nullptr);
}

void CircleKnob::setInteractive (bool shouldBeInteractive)
{
    if (interactive == shouldBeInteractive)
        return;
    interactive = shouldBeInteractive;
    dropGesture();
    repaint();
}

void CircleKnob::dropGesture()
{
    held = false;
    dragged = false;
    popupClickHandled = false;
    percentDragActive = false;
    secondaryDragActive = false;
}

void CircleKnob::mouseDown (const juce::MouseEvent& e)
{
    if (!interactive)
        return;
    dragged = false;
    popupClickHandled = false;

    // A popup click hands the mouse to the menu it opens, so its release may never come back here: it is no hold.
    const bool popup = isPopupClick (e);
    if ((ringStyle == 1 || popupClickEnabled) && popup && !e.mods.isAltDown() && onPopupClick)
    {
        popupClickHandled = true;
        onPopupClick (e);
        return;
    }
    held = true;

    secondaryDragActive = secondaryEnabled && popup;
    secondaryDragStart = secondaryValue;
    if (secondaryDragActive)
    {
        repaint();
        return;
    }

    percentDragActive = percentEnabled && (popup || e.mods.isAltDown());
    percentDragStart = percent;
    if (percentDragActive)
    {
        repaint();
        return;
    }

    slider.mouseDown (e.getEventRelativeTo (&slider));
}

void CircleKnob::mouseDrag (const juce::MouseEvent& e)
{
    // A press that went to the owner's popup has no gesture of its own; the slider
    // never saw it, so a drag must not reach it either.
    if (!interactive || popupClickHandled)
        return;

    const auto moved = e.position.getDistanceFrom (e.mouseDownPosition);
    if (secondaryDragActive ? moved > 0.0f : moved >= kDragThreshold)
        dragged = true;
    const int dy = e.getDistanceFromDragStartY();

    if (secondaryDragActive)
    {
        auto v = juce::jlimit (secondaryMin, secondaryMax, secondaryDragStart - dy * secondaryStepPerPixel);
        if (v != secondaryValue)
        {
            secondaryValue = v;
            repaint();
            if (onSecondaryValueChange)
                onSecondaryValueChange (v);
        }
        return;
    }
    if (percentDragActive)
    {
        auto v = juce::jlimit (0, 100, percentDragStart - dy);
        if (v != percent)
        {
            percent = v;
            repaint();
            if (onPercentChange)
                onPercentChange (v);
        }
        return;
    }
    slider.mouseDrag (e.getEventRelativeTo (&slider));
}

void CircleKnob::mouseUp (const juce::MouseEvent& e)
{
    held = false;
    if (!interactive)
        return;
    if (popupClickHandled)
    {
        popupClickHandled = false;
        return;
    }
    if (secondaryDragActive)
    {
        secondaryDragActive = false;
        repaint();
        if (!dragged && onSecondaryClick)
            onSecondaryClick();
        return;
    }
    if (percentDragActive)
    {
        percentDragActive = false;
        repaint();
        return;
    }

    slider.mouseUp (e.getEventRelativeTo (&slider));
    if (dragged)
        return;
    if (onClick)
    {
        onClick();
    }
    else if (onToggle)
    {
        toggled = !toggled;
        repaint();
        onToggle();
    }
}

void CircleKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (interactive)
    {
        if (secondaryEnabled && isPopupClick (e))
        {
            auto v = juce::jlimit (secondaryMin, secondaryMax,
                                   secondaryValue + roundHalfToEven ((double) wheel.deltaY * 50.0));
            if (v != secondaryValue)
            {
                secondaryValue = v;
                repaint();
                if (onSecondaryValueChange)
                    onSecondaryValueChange (v);
            }
            return;
        }
        if (percentEnabled && e.mods.isAltDown())
        {
            auto v = juce::jlimit (0, 100, percent + roundHalfToEven ((double) wheel.deltaY * 20.0));
            if (v != percent)
            {
                percent = v;
                repaint();
                if (onPercentChange)
                    onPercentChange (v);
            }
            return;
        }
        auto amount = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
        if (wheel.isReversed)
            amount = -amount;
        if (isEnabled() && slider.isEnabled() && amount != 0.0f)
        {
            const auto current = slider.getValue();
            const auto proportion =
                juce::jlimit (0.0, 1.0, slider.valueToProportionOfLength (current) + 0.15 * (double) amount);
            const auto delta = slider.proportionOfLengthToValue (proportion) - current;
            if (delta != 0.0)
            {
                const auto step = std::max (std::abs (delta), slider.getInterval());
                slider.setValue (current + (delta < 0.0 ? -step : step), juce::sendNotificationSync);
            }
            return;
        }
    }
    Component::mouseWheelMove (e, wheel);
}

void CircleKnob::resized()
{
    slider.setBounds (getLocalBounds());
}

juce::String CircleKnob::currentText() const
{
    if (secondaryDragActive && secondaryEnabled)
        return secondaryValueLabel ? secondaryValueLabel (secondaryValue) : juce::String (secondaryValue);
    if (percentDragActive && percentEnabled)
        return juce::String (percent) + "%";
    return valueLabel ((int) slider.getValue());
}

CircleKnob::FaceState CircleKnob::currentFaceState (float scale) const
{
    FaceState face;
    face.width = getWidth();
    face.height = getHeight();
    face.placement = valuePlacement;
    face.scale = scale;
    face.ringStyle = ringStyle;
    face.toggled = toggled;
    face.interactive = interactive;
    face.value = slider.getValue();
    face.minimum = slider.getMinimum();
    face.maximum = slider.getMaximum();
    if (percentDragActive && percentEnabled)
    {
        face.overlay = 1;
        face.overlayValue = percent;
    }
    else if (secondaryDragActive && secondaryEnabled)
    {
        face.overlay = 2;
        face.overlayValue = secondaryValue;
        face.overlayMinimum = secondaryMin;
        face.overlayMaximum = secondaryMax;
    }
    if (valueLabel)
        face.text = currentText();
    return face;
}

void CircleKnob::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // The face image holds device pixels, so that it is copied, never resampled.
    const float scale = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);
    auto face = currentFaceState (scale);
    if (!faceImage.isValid() || !(face == faceImageState))
    {
        const int width = (int) std::ceil ((float) face.width * scale);
        const int height = (int) std::ceil ((float) face.height * scale);
        if (faceImage.isValid() && faceImage.getWidth() == width && faceImage.getHeight() == height)
            faceImage.clear (faceImage.getBounds());
        else
            faceImage = juce::Image (juce::Image::ARGB, width, height, true);

        juce::Graphics imageGraphics (faceImage);
        imageGraphics.drawImageAt (
            sharedBody (face.width, face.height, face.placement, scale, face.ringStyle, face.toggled), 0, 0);
        imageGraphics.addTransform (juce::AffineTransform::scale (scale));
        paintFace (imageGraphics, face);
        faceImageState = std::move (face);
    }
    g.drawImageTransformed (faceImage, juce::AffineTransform::scale (1.0f / scale));
}

// What lies on the shared body: the value arc, a gesture's fill, the text and the veil of an inactive knob.
void CircleKnob::paintFace (juce::Graphics& g, const FaceState& state) const
{
    const auto inner = faceOf (circleBounds (state.width, state.height, state.placement));
    const float di = inner.getWidth();

    const auto minimum = state.minimum, maximum = state.maximum;
    const float p = maximum > minimum ? (float) ((state.value - minimum) / (maximum - minimum)) : 0.0f;
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.strokePath (arc (inner.getCentre(), 0.47f * di, 1.25f * kPi, 1.25f * kPi + 1.5f * kPi * p),
                  juce::PathStrokeType (1.5f));

    if (state.overlay == 1)
    {
        fillLowestFraction (g, inner, (float) state.overlayValue / 100.0f, juce::Colour (0xff2e8b57).withAlpha (0.72f));
        g.setColour (juce::Colours::white.withAlpha (0.14f));
        g.drawEllipse (inner.reduced (1.0f), 1.0f);
    }
    else if (state.overlay == 2)
    {
        const int range =
            state.overlayMaximum - state.overlayMinimum >= 2 ? state.overlayMaximum - state.overlayMinimum : 1;
        fillLowestFraction (g, inner, (float) (state.overlayValue - state.overlayMinimum) / (float) range,
                            juce::Colours::black.withAlpha (0.62f));
        g.setColour (juce::Colours::white.withAlpha (0.10f));
        g.drawEllipse (inner.reduced (1.0f), 1.0f);
    }

    paintText (g, state, inner);

    if (!state.interactive)
    {
        g.setColour (juce::Colour (0xff1c1f21).withAlpha (0.62f));
        g.fillEllipse (inner);
    }
}

void CircleKnob::paintText (juce::Graphics& g, const FaceState& state, juce::Rectangle<float> inner) const
{
    const auto& text = state.text;
    if (text.isEmpty())
        return;
    const int width = state.width;
    const float di = inner.getWidth();
    g.setColour (valueInkOnFace (state.ringStyle));

    if (state.placement != ValuePlacement::onFace && text[0] < 0x10000)
    {
        // Off the face the veil of an inactive knob does not reach the value, so the value is dimmed itself.
        g.setColour (juce::Colours::white.withAlpha (state.interactive ? 1.0f : 0.45f));
        const auto area = offFaceTextBounds (state.width, state.height, state.placement);
        if (text == "-")
        {
            const float thickness = 1.5f;
            auto dash = juce::Rectangle<float> (6.0f, thickness).withCentre (area.getCentre());
            if (state.placement == ValuePlacement::beside)
                dash.setX (area.getX() + 1.0f);
            g.fillRoundedRectangle (dash, 0.5f * thickness);
            return;
        }
        arrangeOffFace (text, area, state.placement).draw (g);
        return;
    }

    if (text == "-")
    {
        // A lone hyphen at this size reads as a dot; drawn as a dash it reads as "nothing here".
        const float thickness = std::max (1.5f, 0.08f * di);
        g.fillRoundedRectangle (juce::Rectangle<float> (0.3f * di, thickness).withCentre (inner.getCentre()),
                                0.5f * thickness);
        return;
    }

    const auto first = text[0];
    if (first < 0x10000)
    {
        arrangeText (text, width, inner).draw (g);
        return;
    }

    auto rest = text.substring (1);
    const bool dotted = rest.startsWith (".");
    if (dotted)
        rest = rest.substring (1);

    juce::Path symbol;
    if (VelmoFonts::getBravuraGlyphOutline ((wchar_t) first, symbol))
    {
        const auto bounds = symbol.getBounds();
        const float scale = std::min (0.62f * di / bounds.getWidth(), 0.55f * di / bounds.getHeight());
        const float shift = dotted ? -0.06f * di : 0.0f;
        const auto place = juce::AffineTransform::scale (scale).translated (
            inner.getCentreX() - bounds.getCentreX() * scale + shift, inner.getCentreY() - bounds.getCentreY() * scale);
        symbol.applyTransform (place);
        g.fillPath (symbol);

        juce::Path dot;
        if (dotted && VelmoFonts::getBravuraGlyphOutline ((wchar_t) kAugmentationDot, dot))
        {
            const auto dotBounds = dot.getBounds();
            const float baseline = juce::Point<float>().transformedBy (place).y;
            const float dotCentreX = symbol.getBounds().getRight() + 0.035f * di + 0.5f * dotBounds.getWidth() * scale;
            dot.applyTransform (juce::AffineTransform::scale (scale).translated (
                dotCentreX - dotBounds.getCentreX() * scale, baseline - dotBounds.getCentreY() * scale));
            g.fillPath (dot);
        }
    }

    arrangeText (text, width, inner).draw (g);
}

juce::String CircleKnob::getTooltip()
{
    // A face too small for the whole value shows a short form; the tooltip's second line gives the value whole.
    const auto tooltip = SettableTooltipClient::getTooltip();
    const auto text = currentText().trim();
    if (text.isEmpty() || text == "-" || text[0] >= 0x10000)
        return tooltip;
    const auto shown = WholeText::spelledText (textGlyphs());
    if (shown.isEmpty() || shown == text) // a knob not laid out shows nothing yet
        return tooltip;
    return tooltip.isEmpty() ? text : tooltip + "\n" + text;
}

juce::GlyphArrangement CircleKnob::textGlyphs() const
{
    if (!valueLabel || getWidth() <= 0 || getHeight() <= 0)
        return {};
    return glyphsFor (currentText(), getWidth(), getHeight());
}

juce::GlyphArrangement CircleKnob::glyphsFor (const juce::String& text, int width, int height) const
{
    if (valuePlacement != ValuePlacement::onFace && text.isNotEmpty() && text[0] < 0x10000)
        return text == "-" ? juce::GlyphArrangement()
                           : arrangeOffFace (text, offFaceTextBounds (width, height, valuePlacement), valuePlacement);
    return arrangeText (text, width, faceOf (circleBounds (width, height, valuePlacement)));
}

juce::Rectangle<float> CircleKnob::circleBounds (int width, int height, ValuePlacement placement)
{
    const float w = (float) width, h = (float) height;
    switch (placement)
    {
    case ValuePlacement::beside:
    {
        // A tall knob grows its circle only as far as the value keeps its room.
        const float d = std::max (0.0f, std::min (h - 2.0f, w - 1.0f - kOffFaceGap - kBesideTextRoom));
        return {1.0f, 0.5f * (h - d), d, d};
    }
    case ValuePlacement::below:
    {
        const float d = std::max (0.0f, std::min (w - 2.0f, h - kOffFaceTextHeight - 1.0f));
        return {0.5f * (w - d), std::max (0.0f, 0.5f * (h - kOffFaceTextHeight - d)), d, d};
    }
    case ValuePlacement::onFace:
        break;
    }
    return knobSquare (width, height);
}

juce::Rectangle<float> CircleKnob::offFaceTextBounds (int width, int height, ValuePlacement placement)
{
    const float w = (float) width, h = (float) height;
    switch (placement)
    {
    case ValuePlacement::beside:
    {
        const float x = circleBounds (width, height, placement).getRight() + kOffFaceGap;
        return {x, 0.0f, std::max (0.0f, w - x), h};
    }
    case ValuePlacement::below:
        return {0.0f, std::max (0.0f, h - kOffFaceTextHeight), w, std::min (h, kOffFaceTextHeight)};
    case ValuePlacement::onFace:
        break;
    }
    return {};
}

juce::GlyphArrangement CircleKnob::arrangeOffFace (const juce::String& text, juce::Rectangle<float> area,
                                                   ValuePlacement placement)
{
    // The whole value if it fits at the usual height or at the smallest, then its short forms; each squeezed a
    // little at most. What fits in none of these is squeezed further at the smallest height.
    const auto justification =
        placement == ValuePlacement::beside ? juce::Justification::centredLeft : juce::Justification::centred;
    const auto forms = KnobTextShortening::shortForms (text);
    juce::GlyphArrangement glyphs;
    for (const auto& form : forms)
        for (const float height : {kOffFaceTextHeight, WholeText::kSmallestHeight})
        {
            const juce::Font font (height, juce::Font::bold);
            if (font.getStringWidthFloat (form) * kOffFaceLeastSquash <= area.getWidth())
            {
                glyphs.addFittedText (font, form, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                      justification, 1, kOffFaceLeastSquash);
                return glyphs;
            }
        }
    glyphs.addFittedText (juce::Font (WholeText::kSmallestHeight, juce::Font::bold), forms.back(), area.getX(),
                          area.getY(), area.getWidth(), area.getHeight(), justification, 1, WholeText::kSmallestSquash);
    return glyphs;
}

juce::GlyphArrangement CircleKnob::arrangeText (const juce::String& text, int width, juce::Rectangle<float> inner)
{
    if (text.isEmpty() || text == "-")
        return {};
    const float di = inner.getWidth();
    if (text[0] < 0x10000)
    {
        // The face is round: a line fits where the circle is as wide as the line's figures are tall. A label that
        // does not fit there at the usual squash is shortened by a fixed rule ("-100%" -> "-100", "0.10" -> ".1",
        // "+500" -> "500"), then squashed as far as letters stay apart; one that still does not fit may spread over
        // the rim, to the knob's full width, before it is cut. The tooltip then gives the whole value.
        const auto box = inner.toNearestInt().toFloat();
        const juce::Font font (std::max (0.32f * di, WholeText::kSmallestHeight), juce::Font::bold);
        const float halfFigure = 0.5f * kFigureHeight * font.getHeight();
        const float radius = 0.5f * di;
        const float chord = 2.0f * std::sqrt (std::max (0.0f, radius * radius - halfFigure * halfFigure));
        const auto room = box.withSizeKeepingCentre (std::min (chord, box.getWidth()), box.getHeight());
        auto forms = KnobTextShortening::shortForms (text);
        // A unit squeezed in with the figures ends on the face's shaded edge, by the rim, where it no longer reads: it
        // goes first, before the figures are squeezed (the tooltip gives the whole value, the manual what it counts).
        if (forms.size() > 1 && text.endsWithChar ('%') && font.getStringWidthFloat (text) > room.getWidth())
            forms.erase (forms.begin());
        for (const float squash : {juce::Font::getDefaultMinimumHorizontalScaleFactor(), WholeText::kSmallestSquash})
            for (const auto& form : forms)
                if (font.getStringWidthFloat (form) * squash <= room.getWidth())
                    return WholeText::arrange (form, font, room, room, juce::Justification::centred);
        return WholeText::arrange (forms.back(), font, room, box.withX (0.0f).withWidth ((float) width),
                                   juce::Justification::centred);
    }

    auto rest = text.substring (1);
    if (rest.startsWith ("."))
        rest = rest.substring (1);
    if (rest.isEmpty())
        return {};
    const int n = juce::roundToInt (di);
    const int half = n / 2;
    const auto corner = juce::Rectangle<int> (juce::roundToInt (inner.getX()) + half,
                                              juce::roundToInt (inner.getY()) + half, n - half, n - half)
                            .toFloat();
    return WholeText::arrange (rest, juce::Font (std::max (0.25f * di, 7.0f), juce::Font::bold), corner, corner,
                               juce::Justification::centred);
}
