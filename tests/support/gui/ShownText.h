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
