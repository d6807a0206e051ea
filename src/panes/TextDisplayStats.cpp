#include "panes/TextDisplayStats.h"

#include "model/IntervalSequence.h"

#include <algorithm>

namespace
{
const char* const kButtonTexts[] = {"D", "T", "C", "S"};
const char* const kButtonTooltips[] = {"Dynamic Display", "Text Display", "Comments", "Settings"};
} // namespace

TextDisplayStats::TextDisplayStats()
{
    for (int i = 0; i < 4; ++i)
    {
        auto& button = paneButtons[(size_t) i];
        button.setButtonText (kButtonTexts[i]);
        button.setTooltip (kButtonTooltips[i]);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffd3d3d3));
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff3a3026));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff3a3026));
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xfff0e6cf));
        button.setToggleState (paneShown[(size_t) i], juce::dontSendNotification);
        button.onClick = [this, i]
        {
            if (onPaneButtonClicked)
                onPaneButtonClicked ((PaneButton) i);
        };
        addAndMakeVisible (button);
    }
}

TextDisplayStats::~TextDisplayStats()
{
    if (intervalSequence != nullptr)
        intervalSequence->removeChangeListener (this);
}

void TextDisplayStats::setIntervalSequence (IntervalSequence* sequence)
{
    if (intervalSequence != nullptr)
        intervalSequence->removeChangeListener (this);
    intervalSequence = sequence;
    if (intervalSequence != nullptr)
        intervalSequence->addChangeListener (this);
    repaint();
}

void TextDisplayStats::setIntervals (const std::vector<int>& newIntervals)
{
    intervals = newIntervals;
    repaint();
}

void TextDisplayStats::setPaneToggleStates (bool dynamicShown, bool textShown, bool commentsShown, bool settingsShown)
{
    paneShown = {dynamicShown, textShown, commentsShown, settingsShown};
    for (size_t i = 0; i < paneButtons.size(); ++i)
        paneButtons[i].setToggleState (paneShown[i], juce::dontSendNotification);
    repaint();
}

void TextDisplayStats::resized()
{
    auto inner = getLocalBounds().reduced (5, 2);
    const int size = std::min (inner.getHeight(), 22);
    auto row = inner.removeFromRight (std::min (inner.getWidth(), 4 * size + 12));
    for (auto& button : paneButtons)
    {
        button.setBounds (row.removeFromLeft (std::min (row.getWidth(), size)));
        row.removeFromLeft (std::min (row.getWidth(), 4));
    }
    repaint();
}

juce::String TextDisplayStats::readoutText() const
{
    const int noteCount = intervalSequence != nullptr ? (int) intervalSequence->getMidiSequence().size() : 0;
    if (noteCount == 0 || intervals.empty())
        return "[ -- ]";

    // The span of the walk through the intervals, in whole octaves rounded up.
    int sum = 0;
    int highest = 0;
    int lowest = 0;
    for (int step = 0; step < noteCount - 1; ++step)
    {
        sum += intervals[(size_t) step % intervals.size()];
        highest = std::max (highest, sum);
        lowest = std::min (lowest, sum);
    }
    return "[ " + juce::String ((highest - lowest + 11) / 12) + " oct | " + juce::String (noteCount) + " " +
           juce::String::charToString ((juce::juce_wchar) 0x266a) + " ]";
}

void TextDisplayStats::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffd2b48c));
    auto text = getLocalBounds().withTrimmedLeft (5).withRight (std::max (paneButtons[0].getX() - 6, 5));
    g.setColour (juce::Colours::black.withAlpha (0.88f));
    g.setFont (juce::Font (11.0f));
    g.drawFittedText (readoutText(), text, juce::Justification::centredLeft, 1, 1.0f);
}
