#include "panes/TextDisplayPattern.h"

#include "model/IntervalSequence.h"
#include "model/PositiveModulo.h"

namespace
{
const char* const kNoteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
}

TextDisplayPattern::~TextDisplayPattern()
{
    if (intervalSequence != nullptr)
        intervalSequence->removeChangeListener (this);
}

void TextDisplayPattern::setIntervalSequence (IntervalSequence* sequence)
{
    if (intervalSequence != nullptr)
        intervalSequence->removeChangeListener (this);
    intervalSequence = sequence;
    if (intervalSequence != nullptr)
        intervalSequence->addChangeListener (this);
    updatePatternText();
}

void TextDisplayPattern::updatePatternText()
{
    noteNames.clear();
    if (overrideActive)
    {
        for (int note : overrideNotes)
            noteNames.add (kNoteNames[pitchClassOf (note)]);
    }
    else if (intervalSequence != nullptr)
        noteNames = intervalSequence->getNoteNames();
    requestRepaint();
}

void TextDisplayPattern::setIntervals (const std::vector<int>& newIntervals)
{
    intervals = newIntervals;
    requestRepaint();
}

void TextDisplayPattern::setDisplayMidiSequenceOverride (std::vector<int> notes)
{
    overrideActive = true;
    overrideNotes = std::move (notes);
    updatePatternText();
}

void TextDisplayPattern::clearDisplayMidiSequenceOverride()
{
    if (!overrideActive && overrideNotes.empty())
        return;
    overrideActive = false;
    overrideNotes.clear();
    updatePatternText();
}

void TextDisplayPattern::showManualText (const juce::String& title, const juce::String& text)
{
    if (manualShown && manualTitle == title && manualText == text)
        return;
    manualShown = true;
    manualTitle = title;
    manualText = text;
    requestRepaint();
}

void TextDisplayPattern::clearManualText()
{
    if (!manualShown && manualTitle.isEmpty() && manualText.isEmpty())
        return;
    manualShown = false;
    manualTitle.clear();
    manualText.clear();
    requestRepaint();
}

void TextDisplayPattern::requestRepaint()
{
    ++repaintCount;
    repaint();
}

namespace
{
// Both readouts use the default sans face; only height and weight are fixed.
juce::Font readoutFont (bool bold)
{
    return juce::Font (TextPane::kFontHeight, bold ? juce::Font::bold : juce::Font::plain);
}

void drawPlaced (juce::Graphics& g, const std::vector<TextPane::PlacedText>& placed)
{
    for (const auto& text : placed)
    {
        g.setFont (readoutFont (text.bold));
        g.drawText (text.text, text.bounds, juce::Justification::topLeft, false);
    }
}
} // namespace

TextPane::MeasureWidth TextDisplayPattern::fontMeasure()
{
    return [] (const juce::String& text, bool bold) { return readoutFont (bold).getStringWidthFloat (text); };
}

void TextDisplayPattern::drawPatternReadout (juce::Graphics& g, juce::Rectangle<float> area) const
{
    g.setColour (juce::Colours::white);
    drawPlaced (g, TextPane::layoutPatternReadout (noteNames, area, fontMeasure()));
}

void TextDisplayPattern::drawManualReadout (juce::Graphics& g, juce::Rectangle<float> area) const
{
    g.setColour (juce::Colours::white.withAlpha (0.94f));
    drawPlaced (g, TextPane::layoutManualReadout (manualTitle, manualText, area, fontMeasure()));
}

void TextDisplayPattern::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    const auto area = TextPane::contentArea (getWidth(), getHeight());
    if (manualShown)
        drawManualReadout (g, area);
    else
        drawPatternReadout (g, area);
}
