#include "xyloader/XYLoader.h"

#include "xyloader/XYLoaderLookAndFeels.h"
#include "xyloader/XYRoutingItems.h"

// The MIDI In and Out boxes inside bars wide enough to hold them (XYKeyboardGeometry::barComboBounds). They set the
// same routing as a MIDI I/O row without leaving the lanes. Every pattern's MIDI In lists every other pattern, so
// filling all pairs at each sync would cost the square of the block count: a pair is made and filled only when the
// layout shows it, from the routes of the last sync, which gives the same items as filling it at the sync.

namespace
{
namespace Items = XYRoutingItems;

constexpr float kActiveTextAlpha = 0.70f;
constexpr float kInactiveTextAlpha = 0.34f;
} // namespace

void XYLoader::syncPatternBubbleIoControls()
{
    patternBubbleIo.resize (blocks.size());
    for (int i = 0; i < (int) patternBubbleIo.size(); ++i)
    {
        auto& pair = patternBubbleIo[(size_t) i];
        pair.blockIndex = i;
        pair.blockId = blocks[(size_t) i].id;
        pair.needsFill = true;
    }
}

void XYLoader::matchPatternBubbleIoToBlocks()
{
    // A block drawn, deleted or moved in the list since the last sync: its pair follows its place.
    patternBubbleIo.resize (blocks.size());
    for (int i = 0; i < (int) patternBubbleIo.size(); ++i)
    {
        auto& pair = patternBubbleIo[(size_t) i];
        if (pair.blockIndex == i && pair.blockId == blocks[(size_t) i].id)
            continue;
        pair.blockIndex = i;
        pair.blockId = blocks[(size_t) i].id;
        pair.needsFill = true;
    }
}

void XYLoader::fillPatternBubbleIo (PatternBubbleIoControls& pair)
{
    const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
    pair.needsFill = false;

    if (pair.midiInBox == nullptr)
    {
        const int index = (int) (&pair - patternBubbleIo.data());
        const auto makeBox = [this] (const char* tooltip)
        {
            auto box = std::make_unique<juce::ComboBox>();
            box->setLookAndFeel (&noArrowComboLF());
            box->setColour (juce::ComboBox::arrowColourId, juce::Colours::transparentBlack);
            box->setTooltip (tooltip);
            box->setWantsKeyboardFocus (false);
            addChildComponent (*box);
            return box;
        };
        pair.midiInBox = makeBox ("MIDI In");
        pair.midiOutBox = makeBox ("MIDI Out");
        pair.midiInBox->onChange = [this, index] { handleBubbleMidiInChanged (index); };
        pair.midiOutBox->onChange = [this, index] { handleBubbleMidiOutChanged (index); };
    }

    pair.midiInBox->clear (juce::dontSendNotification);
    pair.midiOutBox->clear (juce::dontSendNotification);
    const auto* route = findPatternIoRoute (pair.blockId);
    // A madrigal member's pair offers the member's choices inside its madrigal, filled by the madrigal view.
    if (route == nullptr || getMadrigalIndexForBlockId (pair.blockId) >= 0)
        return;

    const bool active = isValidBlockIndex (pair.blockIndex) && blocks[(size_t) pair.blockIndex].active;
    const auto text = juce::Colours::white.withAlpha (active ? kActiveTextAlpha : kInactiveTextAlpha);
    for (auto* box : {pair.midiInBox.get(), pair.midiOutBox.get()})
    {
        box->setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
        box->setColour (juce::ComboBox::textColourId, text);
    }
    fillPatternIoBoxes (*pair.midiInBox, *pair.midiOutBox, *route);
}

void XYLoader::layoutPatternBubbleIoControls()
{
    matchPatternBubbleIoToBlocks();
    const bool lanesShown = !(ioViewShown || poolViewShown || modMatrixViewShown || madrigalViewShown);
    for (auto& pair : patternBubbleIo)
    {
        juce::Rectangle<int> midiIn, midiOut;
        const bool shown = lanesShown && findPatternIoRoute (pair.blockId) != nullptr &&
                           getMadrigalIndexForBlockId (pair.blockId) < 0 &&
                           getPatternBubbleIoBounds (blocks[(size_t) pair.blockIndex], midiIn, midiOut);
        if (!shown)
        {
            if (pair.midiInBox != nullptr)
            {
                pair.midiInBox->setVisible (false);
                pair.midiOutBox->setVisible (false);
            }
            continue;
        }
        if (pair.needsFill || pair.midiInBox == nullptr)
            fillPatternBubbleIo (pair);
        pair.midiInBox->setBounds (midiIn);
        pair.midiOutBox->setBounds (midiOut);
        pair.midiInBox->setVisible (true);
        pair.midiOutBox->setVisible (true);
    }
}

void XYLoader::handleBubbleMidiInChanged (int pairIndex)
{
    if (syncingControls || pairIndex < 0 || pairIndex >= (int) patternBubbleIo.size())
        return;
    const auto& pair = patternBubbleIo[(size_t) pairIndex];
    const int block = pair.blockIndex;
    const int id = pair.midiInBox->getSelectedId();
    if (!isValidBlockIndex (block) || id == 0 || id == Items::kMissingSourceItem)
        return;
    const auto choice = Items::patternMidiInChoiceForItem (id);
    if (onSetPatternMidiIn)
        onSetPatternMidiIn (block, choice.code, choice.source);
    refreshIoRoutingControls();
}

void XYLoader::handleBubbleMidiOutChanged (int pairIndex)
{
    if (syncingControls || pairIndex < 0 || pairIndex >= (int) patternBubbleIo.size())
        return;
    const auto& pair = patternBubbleIo[(size_t) pairIndex];
    const int block = pair.blockIndex;
    const int id = pair.midiOutBox->getSelectedId();
    if (!isValidBlockIndex (block) || id == 0)
        return;
    if (onSetPatternMidiOut)
        onSetPatternMidiOut (block, Items::midiOutCodeForItem (id));
    refreshIoRoutingControls();
}
