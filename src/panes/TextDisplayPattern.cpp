#include "panes/TextDisplayPattern.h"

#include "editor/PlaceholderPainting.h"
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
    repaint();
}

void TextDisplayPattern::setIntervals (const std::vector<int>& newIntervals)
{
    intervals = newIntervals;
    repaint();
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
    repaint();
}

void TextDisplayPattern::clearManualText()
{
    if (!manualShown && manualTitle.isEmpty() && manualText.isEmpty())
        return;
    manualShown = false;
    manualTitle.clear();
    manualText.clear();
    repaint();
}

void TextDisplayPattern::paint (juce::Graphics& g)
{
    juce::StringArray lines;
    if (manualShown)
        lines.add ("manual: " + manualTitle);
    else if (!noteNames.isEmpty())
        lines.add ("[ " + noteNames.joinIntoString (" ") + " (" + noteNames[0] + ") ]");
    else
        lines.add ("no notes");
    paintPlaceholder (g, getLocalBounds(), "TextDisplayPattern", lines);
}
