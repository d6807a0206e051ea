#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// A knob's value text shortened by a fixed rule so that it stays inside the knob's face: first the "%" unit goes,
// then a number's leading zero (".25") and its trailing zeros ("1.5", "2"), last a plus sign ("+500" -> "500").
// A minus sign and the digits that change the value always stay. A text the face holds is never shortened.
namespace KnobTextShortening
{
// The texts the rule tries, in order, the whole text first.
inline std::vector<juce::String> shortForms (const juce::String& text)
{
    std::vector<juce::String> forms{text};
    auto form = text;
    const auto add = [&forms] (const juce::String& next)
    {
        if (next != forms.back() && next.isNotEmpty())
            forms.push_back (next);
    };

    if (form.endsWithChar ('%'))
        add (form = form.dropLastCharacters (1));

    // Each number's leading zero before its point: "0.10" -> ".10", "-0.5" -> "-.5".
    juce::String noLeadingZero;
    for (int i = 0; i < form.length(); ++i)
    {
        const bool startsNumber = i == 0 || !juce::CharacterFunctions::isDigit (form[i - 1]);
        if (form[i] == '0' && startsNumber && i + 1 < form.length() && form[i + 1] == '.')
            continue;
        noLeadingZero += juce::String::charToString (form[i]);
    }
    add (form = noLeadingZero);

    // Each number's trailing zeros after its point, and a point left bare: ".10" -> ".1", "1.00" -> "1".
    juce::String noTrailingZeros;
    for (int i = 0; i < form.length();)
    {
        if (form[i] != '.')
        {
            noTrailingZeros += juce::String::charToString (form[i++]);
            continue;
        }
        int end = i + 1;
        while (end < form.length() && juce::CharacterFunctions::isDigit (form[end]))
            ++end;
        auto fraction = form.substring (i + 1, end);
        while (fraction.endsWithChar ('0'))
            fraction = fraction.dropLastCharacters (1);
        if (fraction.isNotEmpty())
            noTrailingZeros += "." + fraction;
        else if (noTrailingZeros.isEmpty() || !juce::CharacterFunctions::isDigit (noTrailingZeros.getLastCharacter()))
            noTrailingZeros += "0";
        i = end;
    }
    add (form = noTrailingZeros);

    // Last, a plus sign before a number: "+500" reads as the same value without it.
    juce::String noPlus;
    for (int i = 0; i < form.length(); ++i)
    {
        const bool startsNumber = i == 0 || !juce::CharacterFunctions::isLetterOrDigit (form[i - 1]);
        const bool beforeNumber =
            i + 1 < form.length() && (juce::CharacterFunctions::isDigit (form[i + 1]) || form[i + 1] == '.');
        if (form[i] == '+' && startsNumber && beforeNumber)
            continue;
        noPlus += juce::String::charToString (form[i]);
    }
    add (noPlus);
    return forms;
}

inline bool isShortFormOf (const juce::String& shown, const juce::String& text)
{
    for (const auto& form : shortForms (text))
        if (form == shown)
            return true;
    return false;
}
} // namespace KnobTextShortening
