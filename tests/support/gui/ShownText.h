#pragma once

#include "controls/CircleKnob.h"
#include "controls/KnobTextShortening.h"
#include "controls/WholeText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace velmo::test
{
// What a small control draws of its text: the text it was asked to show, what its glyphs spell, where they lie and
// the control's own bounds (all in the control's coordinates).
struct ShownText
{
    juce::Component* control = nullptr;
    juce::String asked, spelled;
    juce::Rectangle<float> glyphs;
    juce::Rectangle<float> bounds;

    // The control as a reader of a failure knows it: its tooltip and kind.
    juce::String what() const
    {
        auto* tip = dynamic_cast<juce::SettableTooltipClient*> (control);
        return (tip != nullptr ? "\"" + tip->getTooltip().upToFirstOccurrenceOf (":", false, false) + "\" " : "") +
               (dynamic_cast<CircleKnob*> (control) != nullptr ? "knob" : "box");
    }

    // A knob may show its text's short form (KnobTextShortening); it still says the whole value.
    bool whole() const
    {
        const bool said = spelled == asked.trim() || (dynamic_cast<CircleKnob*> (control) != nullptr &&
                                                      KnobTextShortening::isShortFormOf (spelled, asked.trim()));
        return said && bounds.expanded (0.5f).contains (glyphs);
    }
};

inline ShownText shownText (juce::ComboBox& box)
{
    ShownText shown{&box, box.getText(), {}, {}, box.getLocalBounds().toFloat()};
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            auto glyphs = WholeText::arrangeLabel (*label);
            shown.spelled = WholeText::spelledText (glyphs);
            if (glyphs.getNumGlyphs() > 0)
                shown.glyphs = glyphs.getBoundingBox (0, -1, false) + label->getPosition().toFloat();
        }
    return shown;
}

inline ShownText shownText (CircleKnob& knob)
{
    ShownText shown{&knob,
                    knob.valueLabel ? knob.valueLabel ((int) knob.slider.getValue()) : juce::String(),
                    {},
                    {},
                    knob.getLocalBounds().toFloat()};
    auto glyphs = knob.textGlyphs();
    shown.spelled = WholeText::spelledText (glyphs);
    if (glyphs.getNumGlyphs() > 0)
        shown.glyphs = glyphs.getBoundingBox (0, -1, false);
    return shown;
}

// What is wrong with how a knob writes its value off its face (beside or below its circle), or nothing: the value is
// written 8 px tall or more, squeezed to 0.85 at most (so that "-100" never reads ".100"), and clear of the circle.
inline juce::String offFaceFault (CircleKnob& knob)
{
    auto glyphs = knob.textGlyphs();
    if (knob.valuePlacement == CircleKnob::ValuePlacement::onFace || glyphs.getNumGlyphs() == 0)
        return {};
    const auto spelled = WholeText::spelledText (glyphs);
    const auto box = glyphs.getBoundingBox (0, -1, false);
    const float height = glyphs.getGlyph (0).getBounds().getHeight(); // a glyph's box is as tall as its font
    const auto circle = CircleKnob::circleBounds (knob.getWidth(), knob.getHeight(), knob.valuePlacement);
    if (height < WholeText::kSmallestHeight - 0.01f)
        return "\"" + spelled + "\" written " + juce::String (height, 1) + " px tall";
    if (box.getWidth() < 0.85f * juce::Font (height, juce::Font::bold).getStringWidthFloat (spelled) - 0.5f)
        return "\"" + spelled + "\" squeezed into " + juce::String (box.getWidth(), 1) + " px";
    const bool clear = knob.valuePlacement == CircleKnob::ValuePlacement::beside
                           ? box.getX() >= circle.getRight() - 0.5f
                           : box.getY() >= circle.getBottom() - 1.0f;
    if (!clear)
        return "\"" + spelled + "\" at " + box.toString() + " over the circle " + circle.toString();
    return {};
}

// What a component's own paint draws of a text, recorded glyph by glyph: `spelled` is the text itself when the glyphs
// drawn spell it (once, or again for a shadow), and `glyphs` covers every glyph's outline; `spelled` stays empty when
// nothing is drawn. For labels and buttons, whose looks fit their text in their own ways.
inline ShownText drawnText (juce::Component& component, const juce::String& asked)
{
    struct Recorder : juce::LowLevelGraphicsSoftwareRenderer
    {
        using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
        void drawGlyph (int glyph, const juce::AffineTransform& transform) override
        {
            const auto font = getFont();
            if (glyphs.isEmpty())
                firstFont = font;
            juce::Path outline;
            if (auto typeface = font.getTypefacePtr(); typeface != nullptr)
                typeface->getOutlineForGlyph (glyph, outline);
            const auto scale =
                juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight());
            const auto box = outline.getBoundsTransformed (scale.followedBy (transform));
            glyphs.add (glyph);
            if (!box.isEmpty())
                area = area.isEmpty() ? box : area.getUnion (box);
        }
        juce::Array<int> glyphs;
        juce::Font firstFont;
        juce::Rectangle<float> area;
    };

    ShownText shown{&component, asked, {}, {}, component.getLocalBounds().toFloat()};
    if (component.getWidth() <= 0 || component.getHeight() <= 0)
        return shown;
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    Recorder recorder (image);
    {
        juce::Graphics g (recorder);
        component.paintEntireComponent (g, false);
    }
    shown.glyphs = recorder.area;

    // The text's own glyphs in the font it was drawn with; a cut text draws fewer of them and an ellipsis.
    juce::Array<int> all, wanted;
    juce::Array<float> offsets;
    recorder.firstFont.getGlyphPositions (asked, all, offsets);
    for (int i = 0; i < all.size() && i < asked.length(); ++i)
        if (!juce::CharacterFunctions::isWhitespace (asked[i]))
            wanted.add (all[i]);
    const int n = wanted.size(), drawn = recorder.glyphs.size();
    bool spells = n > 0 && drawn > 0 && drawn % n == 0;
    for (int i = 0; spells && i < drawn; ++i)
        spells = recorder.glyphs[i] == wanted[i % n];
    if (drawn > 0) // a look that draws no text (an icon button) leaves `spelled` empty
        shown.spelled =
            spells ? asked.trim() : juce::String (drawn) + " glyphs, not the " + juce::String (n) + " asked";
    return shown;
}

// The text of every showing combo box wearing `comboLook` and every showing knob under `root`. A knob showing "-"
// draws a dash, not text, and is left out.
inline std::vector<ShownText> shownTexts (juce::Component& root, const juce::LookAndFeel& comboLook)
{
    std::vector<ShownText> texts;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (!child->isShowing() || child->getWidth() <= 0)
                continue;
            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            {
                if (&box->getLookAndFeel() == &comboLook && box->getText().isNotEmpty())
                    texts.push_back (shownText (*box));
            }
            else if (auto* knob = dynamic_cast<CircleKnob*> (child))
            {
                auto shown = shownText (*knob);
                if (shown.asked.isNotEmpty() && shown.asked != "-")
                    texts.push_back (shown);
            }
            else
                visit (*child);
        }
    };
    visit (root);
    return texts;
}
} // namespace velmo::test
