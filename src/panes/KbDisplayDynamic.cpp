#include "panes/KbDisplayDynamic.h"

#include "controls/ReadingInk.h"
#include "model/IntervalSequence.h"

using namespace DynamicDisplayLayout;

namespace
{
const juce::Colour kBackground (0xff555555);
const juce::Colour kFirstOrLast (0xff6495ed);
const juce::Colour kVisited (0xffff0000);
const juce::Colour kBlackOutline (0xff808080);
const juce::Colour kDarkLabel (0xff000000);
} // namespace

KbDisplayDynamic::KbDisplayDynamic()
{
    setSize (displayWidth, kRowHeight);
}

KbDisplayDynamic::~KbDisplayDynamic()
{
    if (intervalSequence != nullptr)
        intervalSequence->removeChangeListener (this);
}

void KbDisplayDynamic::setIntervalSequence (IntervalSequence* sequence)
{
    if (intervalSequence != nullptr)
        intervalSequence->removeChangeListener (this);
    intervalSequence = sequence;
    if (intervalSequence != nullptr)
        intervalSequence->addChangeListener (this);
    rebuildAndLayOut();
}

void KbDisplayDynamic::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuildAndLayOut();
}

void KbDisplayDynamic::setIntervals (const std::vector<int>& newIntervals, int newFundamental)
{
    intervals = newIntervals;
    fundamental = newFundamental;
    rebuildAndLayOut();
}

void KbDisplayDynamic::setDisplayWidth (int width)
{
    displayWidth = width;
    updateLayout();
}

void KbDisplayDynamic::setDisplayMidiSequenceOverride (std::vector<int> sequence)
{
    overrideActive = true;
    overrideSequence = std::move (sequence);
    rebuildAndLayOut();
}

void KbDisplayDynamic::clearDisplayMidiSequenceOverride()
{
    if (!overrideActive && overrideSequence.empty())
        return;
    overrideActive = false;
    overrideSequence.clear();
    rebuildAndLayOut();
}

void KbDisplayDynamic::rebuildAndLayOut()
{
    rebuildAbsoluteNotes();
    updateLayout();
}

void KbDisplayDynamic::rebuildAbsoluteNotes()
{
    absoluteNotes.clear();
    absoluteNoteCount = -1;
    if (overrideActive)
    {
        absoluteNotes = overrideNotes (overrideSequence, intervals);
        if (overrideSequence.empty() || intervals.empty())
            absoluteNotes.clear();
    }
    else if (!intervals.empty() && intervalSequence != nullptr)
        // Only the generated sequence's length counts: the walk is laid out from the fundamental as real pitches.
        absoluteNotes = walkedNotes (intervals, fundamental, intervalSequence->getMidiSequence().size());
    if (!absoluteNotes.empty())
        absoluteNoteCount = (int) absoluteNotes.size();
    orders = ordersByNote (absoluteNotes);
}

void KbDisplayDynamic::updateLayout()
{
    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    const int rowHeight = viewport != nullptr ? rowHeightForPane (viewport->getHeight()) : kRowHeight;
    layout = computeLayout (absoluteNotes, displayWidth, rowHeight);
    int width = displayWidth;
    // Rows taller than the pane bring the viewport's scroll bar: the keys make room for it, so it never covers
    // the labels of the rightmost keys.
    if (viewport != nullptr && layout.height > viewport->getHeight())
    {
        width = std::max (0, displayWidth - viewport->getScrollBarThickness());
        layout = computeLayout (absoluteNotes, width, rowHeight);
    }
    setSize (std::max (width, 0), layout.height);
    ++repaintCount;
    repaint();
}

void KbDisplayDynamic::paintKey (juce::Graphics& g, Note note) const
{
    const bool black = isBlackKey (note);
    const auto key = layout.keyBounds (note);
    const auto visits = orders.find (note);
    const bool visited = visits != orders.end();
    juce::Colour colour = black ? juce::Colours::black : juce::Colours::white;
    if (visited)
    {
        const auto& list = visits->second;
        const bool ends = std::find (list.begin(), list.end(), 1) != list.end() ||
                          std::find (list.begin(), list.end(), absoluteNoteCount) != list.end();
        colour = ends ? kFirstOrLast : kVisited;
        if (black)
            colour = colour.darker (ends ? 0.3f : 0.4f);
    }
    g.setColour (colour);
    g.fillRect (key);
    g.setColour (black ? kBlackOutline : kBackground);
    g.drawRect (key, 1.0f);
    if (!visited)
        return;

    // One slot per label from the top, the label at the slot's bottom; a key visited more often than its slots hold
    // counts the visits left out.
    const auto labels = keyLabels (visits->second, absoluteNoteCount, key.getHeight());
    const float slot = key.getHeight() / (float) labels.size();
    // The keys keep their colours; the labels take the ink that reads on them: dark on the bright cornflower and red
    // of a white key, white on a black key's darkened ones.
    const auto ink = ReadingInk::inkOn (colour, kDarkLabel, juce::Colours::white);
    for (size_t i = 0; i < labels.size(); ++i)
        drawFittedBottomLabel (g, labels[i], {key.getX(), key.getY() + (float) i * slot, key.getWidth(), slot}, ink);
    g.setColour (juce::Colours::black.withAlpha (black ? 0.5f : 0.4f));
    for (size_t i = 1; i < labels.size(); ++i)
        g.fillRect (key.getX(), key.getY() + (float) i * slot, key.getWidth(), 1.0f);
}

void KbDisplayDynamic::paint (juce::Graphics& g)
{
    g.fillAll (kBackground);
    if (absoluteNotes.empty())
        return;
    // Only the rows the clip region meets: a climbing pattern makes thousands of them.
    const auto clip = g.getClipBounds();
    const auto rows = layout.rowsMeeting ((float) clip.getY(), (float) clip.getBottom());
    for (bool blackPass : {false, true})
        for (Note row = rows.getStart(); row < rows.getEnd(); ++row)
        {
            const auto notes = layout.notesOfRow (row);
            for (Note note = notes.getStart(); note < notes.getEnd(); ++note)
                if (isBlackKey (note) == blackPass)
                    paintKey (g, note);
        }
}
