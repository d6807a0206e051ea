#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How a page looks until its own drawing exists: a dark card with the page's class name and a few lines of
// what the window last handed it, so a window built from unfinished pages can still be read and checked.
inline void paintPlaceholder (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& name,
                              const juce::StringArray& lines)
{
    if (area.getWidth() < 2 || area.getHeight() < 2)
        return;

    auto card = area.toFloat().reduced (0.5f);
    g.setColour (juce::Colour (0xff1f1a15).withAlpha (0.86f));
    g.fillRoundedRectangle (card, 3.0f);
    g.setColour (juce::Colour (0xffb89a58).withAlpha (0.45f));
    g.drawRoundedRectangle (card, 3.0f, 1.0f);

    auto text = area.reduced (6, 3);
    const int lineHeight = 14;
    g.setColour (juce::Colour (0xfff0e6cf));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawFittedText (name, text.removeFromTop (lineHeight), juce::Justification::centredLeft, 1, 1.0f);

    g.setFont (juce::Font (11.5f));
    g.setColour (juce::Colour (0xfff0e6cf).withAlpha (0.78f));
    for (const auto& line : lines)
    {
        if (text.getHeight() < lineHeight - 2)
            break;
        g.drawFittedText (line, text.removeFromTop (lineHeight), juce::Justification::centredLeft, 1, 1.0f);
    }
}

// Comma-separated numbers for a placeholder line, cut short after `limit` values.
template <typename Values>
juce::String placeholderList (const Values& values, int limit = 12)
{
    juce::StringArray parts;
    int count = 0;
    for (const auto& value : values)
    {
        if (count++ == limit)
        {
            parts.add ("...");
            break;
        }
        parts.add (juce::String (value));
    }
    return parts.joinIntoString (", ");
}
