/*
 * Keeps one pair of MIDI boxes per block, matched by list position and block id, and turns picks
 * in them into routing changes. A sync or a changed block list marks pairs stale. The layout pass
 * then decides which pairs show, fills the stale ones among them and places them. Picks go out
 * through the pattern slots for a free block, or through the madrigal member routes for a member.
 * syncingControls keeps the handlers quiet during a refill, and blocks, madrigals and the last
 * synced routes are the state the passes read.
 */
#include "xyloader/XYLoader.h"

#include "controls/XYLoaderLookAndFeels.h"
#include "xyloader/MadrigalEdits.h"
#include "xyloader/XYRoutingItems.h"

#include <algorithm>

// The MIDI In and Out boxes inside bars wide enough to hold them (XYKeyboardGeometry::barComboBounds). They set the
// same routing as a MIDI I/O row without leaving the lanes. Every pattern's MIDI In lists every other pattern, so
// filling all pairs at each sync would cost the square of the block count: a pair is made and filled only when the
// layout shows it, from the routes of the last sync, which gives the same items as filling it at the sync.

namespace
{
namespace Items = XYRoutingItems;

// The boxes write on the bar itself: bright enough to read 4.5 times against any bar's fill, a switched-off bar's
// dimmer, as its name is.
constexpr float kActiveTextAlpha = 0.9f;
constexpr float kInactiveTextAlpha = 0.6f;
} // namespace

// Marks each pair stale without touching its widgets, so existing boxes keep their old items until
// layoutPatternBubbleIoControls shows them again.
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

// Compares both index and id, because after a deletion a position is still valid but holds another
// block. With ids 10, 11, 12 and 11 deleted, pair 0 stays as it is, pair 1 takes id 12 and is
// refilled, and pair 2 is destroyed with its boxes.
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

// The pair must be an element of patternBubbleIo, since its position is worked out from its
// address. Widgets are made once per position and reused for whichever block sits there later, so
// items and colours are set afresh on each fill.
void XYLoader::fillPatternBubbleIo (PatternBubbleIoControls& pair)
{
    // Restores the flag on each of the returns below.
    const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
    pair.needsFill = false;

    if (pair.midiInBox == nullptr)
    {
        // The callbacks capture the position, not the pair: a resize of the vector may move its
        // elements, which would leave a captured reference dangling.
        const int index = (int) (&pair - patternBubbleIo.data());
        const auto makeBox = [this] (const char* tooltip)
        {
            auto box = std::make_unique<PickReportingComboBox>();
            box->setLookAndFeel (&noArrowComboLF());
            box->setColour (juce::ComboBox::arrowColourId, juce::Colours::transparentBlack);
            box->setTooltip (tooltip);
            box->setWantsKeyboardFocus (false);
            // Added hidden; the layout shows the box once its bounds are set.
            addChildComponent (*box);
            return box;
        };
        pair.midiInBox = makeBox ("MIDI In");
        pair.midiOutBox = makeBox ("MIDI Out");
        pair.midiInBox->onChange = [this, index] { handleBubbleMidiInChanged (index); };
        // A member's input picked again is chosen all the same: it then stands when a deleted fellow comes back.
        pair.midiInBox->onShownItemPickedAgain = [this, index]
        {
            if (index < (int) patternBubbleIo.size() &&
                getMadrigalIndexForBlockId (patternBubbleIo[(size_t) index].blockId) >= 0)
                handleBubbleMidiInChanged (index);
        };
        pair.midiOutBox->onChange = [this, index] { handleBubbleMidiOutChanged (index); };
    }

    pair.midiInBox->clear (juce::dontSendNotification);
    pair.midiOutBox->clear (juce::dontSendNotification);
    // Without a route the boxes stay empty, and an empty box has selected id 0, which the handlers
    // ignore.
    const auto* route = findPatternIoRoute (pair.blockId);
    if (route == nullptr)
        return;
    if (const int madrigal = getMadrigalIndexForBlockId (pair.blockId); madrigal >= 0)
    {
        fillMadrigalMemberIo (pair, madrigal);
        return;
    }

    // The text colour is taken only here, so switching a block on or off shows in its boxes at the
    // next fill; the index and id check alone does not notice it.
    const bool active = isValidBlockIndex (pair.blockIndex) && blocks[(size_t) pair.blockIndex].active;
    const auto text = juce::Colours::white.withAlpha (active ? kActiveTextAlpha : kInactiveTextAlpha);
    // Undoes the member colours that fillMadrigalMemberIo may have left on these boxes.
    for (auto* box : {pair.midiInBox.get(), pair.midiOutBox.get()})
    {
        box->setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
        box->setColour (juce::ComboBox::textColourId, text);
    }
    fillPatternIoBoxes (*pair.midiInBox, *pair.midiOutBox, *route);
}

// In the Madrigal view only members of the shown madrigal get boxes, in their slots; in the lanes
// only blocks outside the madrigals do, on their bars. The matching comes first because the loop
// indexes blocks by each pair's blockIndex.
void XYLoader::layoutPatternBubbleIoControls()
{
    matchPatternBubbleIoToBlocks();
    const bool lanesShown = !(ioViewShown || poolViewShown || modMatrixViewShown || madrigalViewShown);
    for (auto& pair : patternBubbleIo)
    {
        juce::Rectangle<int> midiIn, midiOut;
        const bool hasRoute = findPatternIoRoute (pair.blockId) != nullptr;
        // The bounds calls also fill midiIn and midiOut, so the two rectangles are used only when
        // this is true.
        const bool shown = madrigalViewShown
                               ? hasRoute && getMemberSlotIoBounds (pair.blockId, midiIn, midiOut)
                               : lanesShown && hasRoute && getMadrigalIndexForBlockId (pair.blockId) < 0 &&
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
        // Both boxes are made together, so testing the In box covers the pair.
        if (pair.needsFill || pair.midiInBox == nullptr)
            fillPatternBubbleIo (pair);
        pair.midiInBox->setBounds (midiIn);
        pair.midiOutBox->setBounds (midiOut);
        pair.midiInBox->setVisible (true);
        pair.midiOutBox->setVisible (true);
    }
}

// The index is checked again because the list may have shrunk since the callback was made. Members
// are handled before the missing-source test, as their box is filled from a separate item list.
void XYLoader::handleBubbleMidiInChanged (int pairIndex)
{
    if (syncingControls || pairIndex < 0 || pairIndex >= (int) patternBubbleIo.size())
        return;
    const auto& pair = patternBubbleIo[(size_t) pairIndex];
    const int block = pair.blockIndex;
    const int id = pair.midiInBox->getSelectedId();
    if (!isValidBlockIndex (block) || id == 0)
        return;
    if (getMadrigalIndexForBlockId (pair.blockId) >= 0)
    {
        handleMemberMidiInChanged (pair);
        return;
    }
    // This item names no source to route from, so picking it leaves the routing unchanged.
    if (id == Items::kMissingSourceItem)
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
    if (getMadrigalIndexForBlockId (pair.blockId) >= 0)
    {
        handleMemberMidiOutChanged (pair);
        return;
    }
    if (onSetPatternMidiOut)
        onSetPatternMidiOut (block, Items::midiOutCodeForItem (id));
    refreshIoRoutingControls();
}

//======================================================================================================================
// A madrigal member's pair: the member's choices inside its madrigal.

void XYLoader::fillMadrigalMemberIo (PatternBubbleIoControls& pair, int madrigalIndex)
{
    const auto& madrigal = madrigals[(size_t) madrigalIndex];
    const auto& members = madrigal.memberBlockIds;
    const auto isMember = [&members] (std::uint64_t id)
    { return id != 0 && std::find (members.begin(), members.end(), id) != members.end(); };

    // Each fellow carries its block index and its slot counted from 1. For members 7, 9, 4 and the
    // pair of 9, the list holds 7 with slot 1 and 4 with slot 3; a member with no block in the
    // list is skipped without renumbering the others.
    std::vector<Items::FellowMember> fellows;
    for (int slot = 0; slot < (int) members.size(); ++slot)
        if (const int index = getBlockIndexForId (members[(size_t) slot]); index >= 0 && index != pair.blockIndex)
            fellows.push_back ({index, slot + 1});

    // The member hears a fellow member only through a pattern input naming one.
    int fellowSource = -1;
    if (const auto* route = findPatternIoRoute (pair.blockId); route != nullptr && route->midiInCode == 1000)
    {
        // The source is a block index from the last sync, so it is checked against the current
        // list; the member itself or a block outside the madrigal leaves fellowSource at -1.
        const int s = route->internalMidiSource;
        if (isValidBlockIndex (s) && s != pair.blockIndex && isMember (blocks[(size_t) s].id))
            fellowSource = s;
    }
    // Both madrigal lists hold exceptions: a member absent from them receives the shared input and
    // uses the shared output.
    const auto listed = [&pair] (const std::vector<std::uint64_t>& ids)
    { return std::find (ids.begin(), ids.end(), pair.blockId) != ids.end(); };

    for (auto* box : {pair.midiInBox.get(), pair.midiOutBox.get()})
    {
        box->setColour (juce::ComboBox::backgroundColourId, kXYLoaderBoxFill);
        box->setColour (juce::ComboBox::textColourId, juce::Colours::white.withAlpha (0.88f));
    }
    const auto fill = [] (juce::ComboBox& box, const std::vector<Items::Item>& items, int selected)
    {
        for (const auto& item : items)
        {
            // Id 0 marks a separator, as a ComboBox keeps 0 for no selection.
            if (item.id == 0)
                box.addSeparator();
            else
                box.addItem (item.text, item.id);
        }
        box.setSelectedId (selected, juce::dontSendNotification);
    };
    fill (*pair.midiInBox, Items::memberMidiInItems (fellows),
          Items::memberMidiInItemFor (fellowSource, !listed (madrigal.membersNotReceivingInput)));
    fill (*pair.midiOutBox, Items::memberMidiOutItems(),
          listed (madrigal.membersNotUsingOutput) ? Items::kNoOutputCode : Items::kMemberUsesOutputItem);
}

bool XYLoader::getMemberSlotIoBounds (std::uint64_t blockId, juce::Rectangle<int>& midiIn,
                                      juce::Rectangle<int>& midiOut) const
{
    // Only the shown madrigal's members have their boxes, in their slots.
    if (selectedMadrigalIndex < 0 || selectedMadrigalIndex >= (int) madrigals.size() || blockId == 0)
        return false;
    const auto& members = madrigals[(size_t) selectedMadrigalIndex].memberBlockIds;
    const auto found = std::find (members.begin(), members.end(), blockId);
    if (found == members.end())
        return false;
    // The position in memberBlockIds is the slot number, so the third member sits in slot 2.
    const auto slot = getMadrigalPatternSlotBounds ((int) (found - members.begin()));
    if (slot.isEmpty())
        return false;
    const auto parts = MadrigalEdits::slotParts (slot);
    midiIn = parts.midiInBox;
    midiOut = parts.midiOutBox;
    return !midiIn.isEmpty() && !midiOut.isEmpty();
}

void XYLoader::handleMemberMidiInChanged (const PatternBubbleIoControls& pair)
{
    const int block = pair.blockIndex; // the publishing below refills the pairs
    // An item that yields no choice changes nothing.
    if (const auto choice = Items::memberMidiInChoiceForItem (pair.midiInBox->getSelectedId()))
        setMadrigalMemberMidiInRoute (block, choice->receivesMadrigalInput, choice->source);
}

void XYLoader::handleMemberMidiOutChanged (const PatternBubbleIoControls& pair)
{
    const int block = pair.blockIndex;
    // Any item but the no-output one means the madrigal's output; id 0 was already turned away by
    // handleBubbleMidiOutChanged.
    setMadrigalMemberMidiOutRoute (block, pair.midiOutBox->getSelectedId() != Items::kNoOutputCode);
}
