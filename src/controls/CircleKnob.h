#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The round control of every page. It shows one integer value (held by its inner
// slider) as a value arc and a label, and can carry two more values edited with
// modifier gestures: a percentage (popup click or Alt) and a secondary value (popup
// click). Owners configure it through its public members and callbacks; the knob never
// knows what it edits.
class CircleKnob : public juce::Component, public juce::SettableTooltipClient
{
public:
    // The name is not used; it only documents the call site.
    CircleKnob (const char* name, std::function<juce::String (int)> valueLabel);
    ~CircleKnob() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // An inactive knob ignores the mouse and the wheel and is drawn veiled; switching
    // drops a gesture in progress.
    void setInteractive (bool shouldBeInteractive);
    bool isInteractive() const { return interactive; }

    // Text for the value; nothing is drawn while it is empty. A text starting with a
    // notation symbol (code point U+10000 or above) draws the symbol from the notation
    // font, a following "." as an augmentation dot and the rest small in the lower right.
    std::function<juce::String (int)> valueLabel;
    std::function<void (int)> onValueChange;
    std::function<void (int)> onPercentChange;
    std::function<void (int)> onSecondaryValueChange;
    std::function<void()> onSecondaryClick;
    std::function<void()> onToggle; // a plain click flipped `toggled` (only without onClick)
    std::function<void()> onClick;
    std::function<void (const juce::MouseEvent&)> onPopupClick;

    // Where the value is written: on the face, or, for a knob whose face is too small for its values at a legible
    // size, beside the circle (in the knob's width beyond its height) or below it (in its height beyond its width).
    enum class ValuePlacement
    {
        onFace,
        beside,
        below
    };
    ValuePlacement valuePlacement = ValuePlacement::onFace;
    // The height of a value written beside or below the circle.
    static constexpr float kOffFaceTextHeight = 9.0f;
    // The circle within a knob of this size, and the area of a value written off the face (empty on the face).
    static juce::Rectangle<float> circleBounds (int width, int height, ValuePlacement placement);
    static juce::Rectangle<float> offFaceTextBounds (int width, int height, ValuePlacement placement);

    bool toggled = false;
    // Face colours 0..5: 0 steel blue (firebrick when toggled), 1 firebrick and popup
    // clicks routed to onPopupClick, 2 dim grey until the value changes, 3 stone,
    // 4 teal, 5 violet.
    int ringStyle = 0;
    bool popupClickEnabled = false;

    bool percentEnabled = false;
    int percent = 100;

    bool secondaryEnabled = false;
    int secondaryMin = 0;
    int secondaryMax = 1000;
    int secondaryValue = 0;
    int secondaryStepPerPixel = 5;
    std::function<juce::String (int)> secondaryValueLabel;

    // Draws nothing: the knob paints itself.
    struct TransparentLF : juce::LookAndFeel_V4
    {
        void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}
    };
    TransparentLF transparentLookAndFeel;
    // Holds the main value, its range and its interval.
    juce::Slider slider;

    bool isPercentDragActive() const { return percentDragActive; }
    // Between a press and its release: the owner leaves a knob in the hand alone.
    bool isHeld() const { return held; }
    bool isSecondaryDragActive() const { return secondaryDragActive; }

    // The value text's glyphs as the face lays them out at the knob's size: the whole label, or the words after a
    // notation symbol. Empty without text and for "-", which is drawn as a dash.
    juce::GlyphArrangement textGlyphs() const;
    // The tooltip set, and on a second line the whole value when the face shows it shortened.
    juce::String getTooltip() override;

private:
    // Everything the face depends on. A page repaints many knobs whose faces did not change; each keeps its last
    // face as an image and redraws it only when this differs, so a repaint lays out no text or glyph and strokes
    // no arc again.
    struct FaceState
    {
        int width = 0, height = 0;
        ValuePlacement placement = ValuePlacement::onFace;
        float scale = 1.0f;
        int ringStyle = 0;
        bool toggled = false;
        bool interactive = true;
        double value = 0.0, minimum = 0.0, maximum = 0.0;
        int overlay = 0; // 0 none, 1 the percentage, 2 the secondary value
        int overlayValue = 0, overlayMinimum = 0, overlayMaximum = 0;
        juce::String text;

        bool operator== (const FaceState&) const = default;
    };

    void dropGesture();
    juce::String currentText() const;
    FaceState currentFaceState (float scale) const;
    void paintFace (juce::Graphics& g, const FaceState& face) const;
    void paintText (juce::Graphics& g, const FaceState& state, juce::Rectangle<float> inner) const;
    static juce::GlyphArrangement arrangeText (const juce::String& text, int width, juce::Rectangle<float> inner);
    static juce::GlyphArrangement arrangeOffFace (const juce::String& text, juce::Rectangle<float> area,
                                                  ValuePlacement placement);
    juce::GlyphArrangement glyphsFor (const juce::String& text, int width, int height) const;

    juce::Image faceImage;
    FaceState faceImageState;

    bool interactive = true;
    bool held = false;
    bool dragged = false;
    bool popupClickHandled = false;
    bool percentDragActive = false;
    int percentDragStart = 100;
    bool secondaryDragActive = false;
    int secondaryDragStart = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircleKnob)
};
