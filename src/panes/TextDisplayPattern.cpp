/*
 * Shows either note names or a titled manual text in a scrolling child component, the manual text
 * taking precedence while it is set. Note names come from the override when one is active,
 * otherwise from the observed sequence. Changes to what is shown pass through requestRepaint(),
 * which resizes the child before it is painted. Sizing and painting run the same layout functions
 * with the same font measure, so the scroll height matches the drawn lines.
 */
#include "panes/TextDisplayPattern.h"

#include "model/IntervalSequence.h"
#include "model/PositiveModulo.h"

namespace
{
const char* const kNoteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
}

TextDisplayPattern::TextDisplayPattern()
{
    // The viewport must not delete the readout, which is a member of this pane.
    viewport.setViewedComponent (&readout, false);
    // Neither built-in bar is shown, but the third argument keeps vertical scrolling working
    // without one.
    viewport.setScrollBarsShown (false, false, true, false);
    viewport.setScrollBarThickness (kScrollBarThickness);
    addAndMakeVisible (viewport);
}

TextDisplayPattern::~TextDisplayPattern()
{
    // The sequence is held by plain pointer and keeps this pane as a listener, so it must still be
    // alive here, or have been replaced through setIntervalSequence() beforehand.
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
    // The flag decides, not the list: an active override with no notes shows an empty readout
    // instead of falling back to the sequence.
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
    // Showing the same entry again changes nothing, so the reader's scroll position survives
    // repeated calls.
    if (manualShown && manualTitle == title && manualText == text)
        return;
    manualShown = true;
    manualTitle = title;
    manualText = text;
    viewport.setViewPosition (0, 0); // a new entry reads from its start
    requestRepaint();
}

void TextDisplayPattern::clearManualText()
{
    if (!manualShown && manualTitle.isEmpty() && manualText.isEmpty())
        return;
    manualShown = false;
    manualTitle.clear();
    manualText.clear();
    viewport.setViewPosition (0, 0); // the note list reads from its start
    requestRepaint();
}

void TextDisplayPattern::requestRepaint()
{
    // Counts requests, not actual paints, as JUCE may merge several repaints into one.
    ++repaintCount;
    // The child needs its new size before it draws, or text longer than before would be cut off at
    // the old height.
    layOutReadout();
    repaint();
    readout.repaint();
}

void TextDisplayPattern::resized()
{
    viewport.setBounds (getLocalBounds());
    requestRepaint();
}

int TextDisplayPattern::contentHeight (int width) const
{
    // Laid out in an area with no bottom, every line closes where the width ends it.
    const auto area = TextPane::contentArea (width, 1 << 20);
    const auto placed = manualShown ? TextPane::layoutManualReadout (manualTitle, manualText, area, fontMeasure())
                                    : TextPane::layoutPatternReadout (noteNames, area, fontMeasure());
    // An empty readout needs no height; the child then simply fills the pane.
    if (placed.empty())
        return 0;
    // The last line's bottom already includes the top inset; adding the inset once more leaves the
    // same gap below the text.
    return (int) std::ceil (placed.back().bounds.getBottom() + area.getY());
}

void TextDisplayPattern::layOutReadout()
{
    const int w = getWidth(), h = getHeight();
    // The full width decides whether scrolling is needed. If so, the bar takes 8 px and the
    // narrower text may wrap into more lines, so the height is measured again. A 200 x 100 pane
    // whose text needs 120 px gets a 192 px wide readout, as tall as the text needs at 192.
    const bool tall = contentHeight (w) > h;
    const int width = tall ? std::max (0, w - kScrollBarThickness) : w;
    // Never shorter than the pane, so the readout covers its full height and takes the pointer
    // there.
    const int height = tall ? std::max (h, contentHeight (width)) : h;
    readout.setSize (width, height);
    scrollBars.setScrollBarsNeeded (tall, false);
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
    // Uses the font that drawPlaced() draws with; a different one would break lines at the wrong
    // widths.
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
    // Only the background: the text is drawn by the child on top, and black also fills the column
    // left for the scroll bar.
    g.fillAll (juce::Colours::black);
}

void TextDisplayPattern::Readout::paint (juce::Graphics& g)
{
    // Uses the readout's own size, which may exceed the pane's, so lines scrolled out of view are
    // laid out too.
    const auto area = TextPane::contentArea (getWidth(), getHeight());
    if (pane.manualShown)
        pane.drawManualReadout (g, area);
    else
        pane.drawPatternReadout (g, area);
}
