/*
 * Keeps the list of madrigals, the view of the selected one and its routing widgets in step. A
 * user's edit changes `madrigals` and then goes through notifyMadrigalsChanged, which normalises
 * the list, hands it to the receiver and refills the views; showMadrigals takes a list the other
 * way, from outside. The selected index and the view flag decide what is painted and which widgets
 * show, and syncingControls keeps a refill from being taken for a user's choice. Members are held
 * by block id, so a block's index is looked up when it is needed.
 */
#include "xyloader/XYLoader.h"

#include "controls/PopupClick.h"
#include "controls/WindowAlerts.h"
#include "controls/XYLoaderLookAndFeels.h"
#include "model/IdCounters.h"
#include "xyloader/MadrigalEdits.h"
#include "xyloader/XYKnobPositions.h"
#include "xyloader/ZoneToMadrigal.h"

#include <algorithm>

// Madrigals: the view of a madrigal's member slots and its widgets, and the routes of its members.

namespace
{
// The tag a widget's callback passes to handleMadrigalControlChanged, so that one handler serves
// all four widgets.
enum MadrigalControl
{
    inputControl,
    modeControl,
    knobControl,
    outputControl
};

const juce::Colour kViewFill{0xff181a1c};
const juce::Colour kSlotFill{0xff25282b};
const juce::Colour kChipOn{0xff3d7a88};
const juce::Colour kChipOff{0xff2d2823};
// A switched-off member's texts and the captions stay dimmer than a playing member's, yet read 4.5 times against the
// slot; the type and the empty slot's offer dimmer still, as far as that allows.
constexpr float kOffTextAlpha = 0.6f;
constexpr float kQuietTextAlpha = 0.56f;
const juce::Colour kSelectedOutline{0xff4d8dff};
constexpr float kSlotCorner = 3.0f;

// An index of -1, the selection when the list is empty, fails here, so callers need no separate
// test for an empty list.
bool isValidMadrigal (const std::vector<MadrigalState>& madrigals, int index)
{
    return index >= 0 && index < (int) madrigals.size();
}
} // namespace

// The common end of an edit: call it once `madrigals` holds the new state. The list is normalised
// in place before it goes out, so it may differ afterwards from what the caller wrote. The views
// are refilled even when no receiver is set.
void XYLoader::notifyMadrigalsChanged()
{
    MadrigalEdits::normaliseForPublishing (madrigals);
    if (onMadrigalsChanged)
    {
        // The receiver may show the madrigals as they now play (showMadrigals): the views are refilled below.
        const juce::ScopedValueSetter<bool> publishing (publishingMadrigals, true);
        onMadrigalsChanged (madrigals);
    }
    refreshMadrigalViews();
}

// Replaces the list and keeps the selection on the same madrigal id. With ids 5, 7, 9 and index 2
// selected, a new list 9, 5 moves the selection to index 0; a new list 5, 7 has lost id 9, so
// index 2 is clamped to 1. An id of 0 matches nothing.
void XYLoader::showMadrigals (const std::vector<MadrigalState>& playing)
{
    // The madrigal shown stays shown, wherever it is in the list now.
    const auto shownId = isValidMadrigal (madrigals, selectedMadrigalIndex)
                             ? madrigals[(size_t) selectedMadrigalIndex].madrigalId
                             : std::uint64_t{0};
    // The id has to be read before this assignment: afterwards the old index may name another
    // madrigal or none.
    madrigals = playing;
    const auto found = std::find_if (madrigals.begin(), madrigals.end(),
                                     [shownId] (const MadrigalState& madrigal)
                                     { return shownId != 0 && madrigal.madrigalId == shownId; });
    if (found != madrigals.end())
        selectedMadrigalIndex = (int) (found - madrigals.begin());
    else
        selectedMadrigalIndex =
            madrigals.empty() ? -1 : std::clamp (selectedMadrigalIndex, 0, (int) madrigals.size() - 1);
    // An empty list closes the view, but a list that fills again does not open it.
    madrigalViewShown = madrigalViewShown && !madrigals.empty();
    // When the call comes from the receiver inside notifyMadrigalsChanged, that method refills the
    // views itself; doing it here too would run the whole refill twice.
    if (!publishingMadrigals)
        refreshMadrigalViews();
}

void XYLoader::refreshMadrigalViews()
{
    // Members leave the lanes and the zones; blocks that left a madrigal come back to both.
    assignLanes();
    rebuildMultiPatternRegions();
    // The sync goes before the layout because it creates the widgets on its first run, and
    // layoutMadrigalControls returns at once while there are none.
    syncMadrigalControls();
    layoutMadrigalControls();
    syncModMatrixControls();
    layoutModMatrixControls();
    syncIoControls();
    layoutIoControls();
    repaint();
}

// Sets whether a member receives the madrigal's input and which fellow member it listens to. It
// fails only for an invalid block or one in no madrigal. An unsuitable source is no failure: the
// route is then sent without a source.
bool XYLoader::setMadrigalMemberMidiInRoute (int blockIndex, bool receivesMadrigalInput, int sourceBlockIndex)
{
    if (!isValidBlockIndex (blockIndex))
        return false;
    const int madrigal = getMadrigalIndexForBlockId (blocks[(size_t) blockIndex].id);
    if (madrigal < 0)
        return false;

    const auto id = blocks[(size_t) blockIndex].id;
    // What the musician chooses now stands when a deleted fellow comes back, even a choice that leaves the input as
    // the deletion left it.
    for (auto& record : undoStack)
        if (record.seat.has_value())
            MadrigalSeats::inputChosen (*record.seat, id);

    // A source must be another member of the same madrigal. For block 2 listening to its fellow
    // block 4 the callback gets (2, 1000, 4); for block 2 itself, or a block of another madrigal,
    // it gets (2, -1, -1).
    const bool validSource = sourceBlockIndex != blockIndex && isValidBlockIndex (sourceBlockIndex) &&
                             getMadrigalIndexForBlockId (blocks[(size_t) sourceBlockIndex].id) == madrigal;
    madrigals[(size_t) madrigal].setMemberReceivesMadrigalInput (id, receivesMadrigalInput);
    if (onSetPatternMidiIn)
        onSetPatternMidiIn (blockIndex, validSource ? 1000 : -1, validSource ? sourceBlockIndex : -1);
    notifyMadrigalsChanged();
    return true;
}

// Fails only for an invalid block or one in no madrigal. Otherwise the list is published, even
// when the member already had this setting.
bool XYLoader::setMadrigalMemberMidiOutRoute (int blockIndex, bool usesMadrigalOutput)
{
    if (!isValidBlockIndex (blockIndex))
        return false;
    const int madrigal = getMadrigalIndexForBlockId (blocks[(size_t) blockIndex].id);
    if (madrigal < 0)
        return false;
    madrigals[(size_t) madrigal].setMemberUsesMadrigalOutput (blocks[(size_t) blockIndex].id, usesMadrigalOutput);
    notifyMadrigalsChanged();
    return true;
}

//======================================================================================================================
// The widgets.

void XYLoader::createMadrigalControls()
{
    // Called by syncMadrigalControls while the label is still null, so the widgets are made once
    // and refilled from then on.
    auto& c = madrigalControls;
    c.label = std::make_unique<juce::Label>();
    c.label->setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.78f));
    c.label->setFont (juce::Font (10.5f, juce::Font::bold));
    c.label->setJustificationType (juce::Justification::centredLeft);
    // Clicks on the caption pass through to what lies beneath it.
    c.label->setInterceptsMouseClicks (false, false);

    const auto makeBox = [this] (const char* tooltip, int control)
    {
        auto box = makeNoArrowComboBox (tooltip);
        box->onChange = [this, control] { handleMadrigalControlChanged (control); };
        return box;
    };
    c.inputBox = makeBox ("Madrigal MIDI In", inputControl);
    c.modeBox = makeBox ("Madrigal Mode", modeControl);
    c.toggleKnob = std::make_unique<CircleKnob> ("Madrigal Toggle", [] (int v) { return juce::String (v); });
    c.toggleKnob->setTooltip ("Toggle Pattern selector");
    c.toggleKnob->onValueChange = [this] (int) { handleMadrigalControlChanged (knobControl); };
    c.outputBox = makeBox ("Madrigal MIDI Out", outputControl);

    // Added without being made visible; setMadrigalControlsVisible decides that once the selection
    // is known.
    addChildComponent (*c.label);
    addChildComponent (*c.inputBox);
    addChildComponent (*c.modeBox);
    addChildComponent (*c.toggleKnob);
    addChildComponent (*c.outputBox);
}

// Refills the widgets from the selected madrigal. The inner block limits syncingControls to the
// refill: while it is true, handleMadrigalControlChanged ignores any callback a widget sends, so
// values written here are not published as edits. The flag is restored on the early return as
// well.
void XYLoader::syncMadrigalControls()
{
    {
        const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
        if (madrigalControls.label == nullptr)
            createMadrigalControls();
        if (!isValidMadrigal (madrigals, selectedMadrigalIndex))
        {
            setMadrigalControlsVisible (false);
            return;
        }
        auto& c = madrigalControls;
        const auto& madrigal = madrigals[(size_t) selectedMadrigalIndex];
        c.label->setText ("Shared Madrigal routing", juce::dontSendNotification);

        auto& input = *c.inputBox;
        input.clear (juce::dontSendNotification);
        input.addItem ("Off", MadrigalEdits::kInputOffItem);
        input.addItem ("All MIDI", MadrigalEdits::kInputAllItem);
        // Channels count from 1, so channel 1 takes kFirstChannelItem itself and channel 16 takes
        // that plus 15.
        for (int channel = 1; channel <= 16; ++channel)
            input.addItem ("MIDI Ch " + juce::String (channel), MadrigalEdits::kFirstChannelItem - 1 + channel);
        input.addSeparator();
        int sourceIndex = -1;
        for (int i = 0; i < (int) blocks.size(); ++i)
        {
            // Members of madrigals are not offered as sources. An item's id carries the block's
            // index, so skipped blocks leave gaps: with block 1 in a madrigal, the ids run
            // kFirstPatternItem + 0, then + 2.
            if (blockIsInMadrigal (i))
                continue;
            input.addItem (getPatternNameForIndex (i), MadrigalEdits::kFirstPatternItem + i);
            // The model holds the source by block id while the item needs an index. sourceIndex
            // stays -1 when that block is gone or has itself joined a madrigal.
            if (madrigal.internalSourceBlockId != 0 && blocks[(size_t) i].id == madrigal.internalSourceBlockId)
                sourceIndex = i;
        }
        input.addSeparator();
        for (int pool = 0; pool < MidiPoolState::kPoolCount; ++pool)
            input.addItem ("Pool " + juce::String (pool + 1), MadrigalEdits::kFirstPoolItem + pool);
        input.setSelectedId (MadrigalEdits::inputItemForCode (madrigal.midiInChannel, sourceIndex),
                             juce::dontSendNotification);

        auto& mode = *c.modeBox;
        mode.clear (juce::dontSendNotification);
        int item = 1;
        for (const auto* text : {"Combine", "Toggle", "Round Robin", "Random"})
            mode.addItem (text, item++);
        // Item ids start at 1 because a combo box uses 0 for no selection. Behaviour 2 selects
        // item 3, Round Robin; an out-of-range 7 is clamped to 3 and selects item 4, Random.
        mode.setSelectedId (std::clamp (madrigal.behaviourId, 0, 3) + 1, juce::dontSendNotification);

        // One member or none leaves nothing to choose: the knob stays at 1, veiled.
        const int members = (int) madrigal.memberBlockIds.size();
        // The knob counts from 1 and the model from 0: index 2 shows as 3, and a negative index
        // shows as 1.
        setKnobPositions (*c.toggleKnob, members, madrigal.toggleMemberIndex < 0 ? 1 : madrigal.toggleMemberIndex + 1);

        auto& output = *c.outputBox;
        output.clear (juce::dontSendNotification);
        for (int channel = 1; channel <= 16; ++channel)
            output.addItem ("MIDI Ch " + juce::String (channel), channel);
        output.addItem ("None", MadrigalEdits::kNoOutputChannel);
        const int out = madrigal.midiOutChannel;
        // Anything outside 1 to 16 shows as None, the same rule by which
        // handleMadrigalControlChanged writes the choice back.
        output.setSelectedId (out >= 1 && out <= 16 ? out : MadrigalEdits::kNoOutputChannel,
                              juce::dontSendNotification);
    }
    setMadrigalControlsVisible (madrigalViewShown);
}

// Toggle mode is an input of the layout, so a change of mode has to run this again. Visibility is
// set last because setMadrigalControlsVisible reads the bounds given here.
void XYLoader::layoutMadrigalControls()
{
    auto& c = madrigalControls;
    if (c.label == nullptr)
        return;
    const bool toggle = isValidMadrigal (madrigals, selectedMadrigalIndex) &&
                        madrigals[(size_t) selectedMadrigalIndex].behaviourId == MadrigalEdits::kToggleMode;
    const auto layout = MadrigalEdits::layoutView (getGridBounds(), toggle);
    c.label->setBounds (layout.label);
    c.inputBox->setBounds (layout.input);
    c.modeBox->setBounds (layout.mode);
    c.toggleKnob->setBounds (layout.knob);
    c.outputBox->setBounds (layout.output);
    setMadrigalControlsVisible (madrigalViewShown);
}

// Asking for visible widgets is not enough: there must be a valid selection and an input box with
// some area, and the knob also needs Toggle mode and an area of its own. Call it after a layout,
// since bounds not yet set count as empty and hide everything.
void XYLoader::setMadrigalControlsVisible (bool visible)
{
    auto& c = madrigalControls;
    if (c.label == nullptr)
        return;
    const bool exists = isValidMadrigal (madrigals, selectedMadrigalIndex);
    // A grid too short for the routing column shows the slots alone.
    const bool shown = visible && exists && !c.inputBox->getBounds().isEmpty();
    c.label->setVisible (shown);
    c.inputBox->setVisible (shown);
    c.modeBox->setVisible (shown);
    c.outputBox->setVisible (shown);
    // Without a valid selection `shown` is false and the && stops there, so the list is not
    // indexed out of range.
    c.toggleKnob->setVisible (shown &&
                              madrigals[(size_t) selectedMadrigalIndex].behaviourId == MadrigalEdits::kToggleMode &&
                              !c.toggleKnob->getBounds().isEmpty());
}

// Writes one widget's choice into the selected madrigal and publishes the list. It returns without
// publishing during a refill, without a valid selection, when a box has no item selected, or when
// the input choice is refused.
void XYLoader::handleMadrigalControlChanged (int control)
{
    if (syncingControls || !isValidMadrigal (madrigals, selectedMadrigalIndex))
        return;
    auto& c = madrigalControls;
    // A reference into the list, good only until notifyMadrigalsChanged: the receiver may replace
    // the list there.
    auto& madrigal = madrigals[(size_t) selectedMadrigalIndex];
    switch (control)
    {
    case inputControl:
        if (!applyMadrigalInputChoice (madrigal, c.inputBox->getSelectedId()))
            return;
        break;
    case modeControl:
        if (c.modeBox->getSelectedId() == 0)
            return;
        madrigal.behaviourId = std::clamp (c.modeBox->getSelectedId() - 1, 0, 3);
        layoutMadrigalControls(); // the knob comes and goes with Toggle
        break;
    case knobControl:
        // Undoes the offset of the sync: a knob at 3 stores index 2, and the max keeps a value
        // below 1 from storing a negative index.
        madrigal.toggleMemberIndex = std::max (0, (int) c.toggleKnob->slider.getValue() - 1);
        break;
    case outputControl:
    {
        const int id = c.outputBox->getSelectedId();
        if (id == 0)
            return;
        madrigal.midiOutChannel = id >= 1 && id <= 16 ? id : MadrigalEdits::kNoOutputChannel;
        break;
    }
    default:
        return;
    }
    notifyMadrigalsChanged();
}

// Translates the chosen item into the madrigal's input and returns true when it was written; the
// caller publishes only then. A pattern source and the other inputs exclude each other: 1000 comes
// with a source block id, and any other choice clears that id to 0.
bool XYLoader::applyMadrigalInputChoice (MadrigalState& madrigal, int itemId)
{
    if (itemId == 0)
        return false; // a box emptied by a refill has nothing to write
    const auto choice = MadrigalEdits::inputChoiceForItem (itemId);
    if (choice.midiInChannel == 1000)
    {
        // Only blocks outside every madrigal are offered; anything else is a stale item.
        if (!isValidBlockIndex (choice.sourceBlockIndex) || blockIsInMadrigal (choice.sourceBlockIndex))
            return false;
        madrigal.midiInChannel = 1000;
        // The id is stored rather than the index, which shifts when blocks before it are deleted.
        madrigal.internalSourceBlockId = blocks[(size_t) choice.sourceBlockIndex].id;
        return true;
    }
    if (choice.pool >= 0)
    {
        // A pool fed by one of the members would send the madrigal its own output, so it is
        // refused. With members 4 and 6 and a pool fed by 6 and 9, block 6 is in both and the
        // choice fails. Without a getMidiPoolStates callback the default pools are tested.
        const auto pools = getMidiPoolStates ? getMidiPoolStates() : makeDefaultMidiPoolStates();
        const auto& sources = pools[(size_t) choice.pool].patternSourceBlockIds;
        const bool feedsPool = std::any_of (
            madrigal.memberBlockIds.begin(), madrigal.memberBlockIds.end(),
            [&sources] (std::uint64_t id) { return std::find (sources.begin(), sources.end(), id) != sources.end(); });
        if (feedsPool)
        {
            presentAlert ({"Madrigal Feedback",
                           "That Pool already receives MIDI from a Pattern in this Madrigal, so using it as the "
                           "Madrigal input would create a feedback loop.",
                           {"OK"}},
                          [] (int) {});
            // The box already displays the refused pool. The model was not touched, so refilling
            // from it puts the former choice back.
            syncMadrigalControls();
            return false;
        }
    }
    madrigal.midiInChannel = choice.midiInChannel;
    madrigal.internalSourceBlockId = 0;
    return true;
}

// Uses alertPresenter when one is set and a message box otherwise. The answer may arrive after
// this has returned, so work that depends on it belongs in onResult.
void XYLoader::presentAlert (const AlertRequest& request, std::function<void (int)> onResult)
{
    if (alertPresenter)
    {
        alertPresenter (request, std::move (onResult));
        return;
    }
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::WarningIcon)
                       .withTitle (request.title)
                       .withMessage (request.message)
                       .withAssociatedComponent (this);
    // withButton returns a changed copy, so its result has to be assigned back or the button is
    // lost.
    for (const auto& button : request.buttons)
        options = options.withButton (button);
    // With two buttons the first answers 1 and the second 0.
    WindowAlerts::showAsync (options, std::move (onResult));
}

//======================================================================================================================
// Slots, geometry and painting.

juce::Rectangle<int> XYLoader::getMadrigalPatternSlotBounds (int slot) const
{
    // An invalid slot gives an empty rectangle. Painting and hit tests both take their slots from
    // here, with the toggle flag off, so they agree whatever the mode is.
    if (slot < 0 || slot >= MadrigalState::kMaxMembers)
        return {};
    return MadrigalEdits::layoutView (getGridBounds(), false).slots[(size_t) slot];
}

// Gives -1 for a point outside the slots. An empty rectangle contains no point, so a slot without
// room in the grid cannot be hit.
int XYLoader::getMadrigalSlotAt (juce::Point<int> point) const
{
    for (int slot = 0; slot < MadrigalState::kMaxMembers; ++slot)
        if (getMadrigalPatternSlotBounds (slot).contains (point))
            return slot;
    return -1;
}

// The order of the tests decides what a press means: an empty slot, a stale member, the on/off
// chip, the type text, then the rest of the slot. A popup click skips the chip and the type text,
// so it opens the block's menu anywhere on a filled slot and does nothing on an empty one.
void XYLoader::handleMadrigalSlotPress (const juce::MouseEvent& e)
{
    if (!isValidMadrigal (madrigals, selectedMadrigalIndex))
        return;
    const auto point = e.getPosition();
    const int slot = getMadrigalSlotAt (point);
    if (slot < 0)
        return;
    const bool popup = isPopupClick (e);
    // A reference into the list that adding a pattern changes; that branch returns without reading
    // it again.
    const auto& members = madrigals[(size_t) selectedMadrigalIndex].memberBlockIds;

    if (slot >= (int) members.size())
    {
        // The pattern is appended to the members, so it fills the first empty slot, whichever
        // empty slot was pressed: with two members, a press on the last slot fills slot index 2.
        if (!popup)
            addPatternToMadrigal (selectedMadrigalIndex);
        return;
    }
    // A member whose block has gone leaves its slot inert.
    const int index = getBlockIndexForId (members[(size_t) slot]);
    if (index < 0)
        return;

    const auto parts = MadrigalEdits::slotParts (getMadrigalPatternSlotBounds (slot));
    if (!popup && parts.chip.contains (point))
    {
        setBlockActive (index, !blocks[(size_t) index].active);
        return;
    }
    if (!popup && !parts.typeText.isEmpty() && parts.typeText.contains (point))
    {
        selectBlock (index);
        showPatternTypeMenu (index, localAreaToGlobal (parts.typeText));
        return;
    }
    selectBlock (index);
    if (popup)
        showBlockContextMenu (index, e.getScreenPosition(), true);
}

// Paints back to front: the background, the slots, a flash over its slot, then the captions. It
// also ends a flash that has faded out, so painting is not free of side effects.
void XYLoader::drawMadrigalView (juce::Graphics& g)
{
    const auto area = getGridBounds();
    g.setColour (kViewFill);
    g.fillRect (area);
    if (!isValidMadrigal (madrigals, selectedMadrigalIndex))
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area);
    const auto& madrigal = madrigals[(size_t) selectedMadrigalIndex];
    const auto white = juce::Colours::white;

    for (int slot = 0; slot < MadrigalState::kMaxMembers; ++slot)
    {
        const auto bounds = getMadrigalPatternSlotBounds (slot);
        if (bounds.isEmpty())
            continue;
        const auto slotArea = bounds.toFloat();
        g.setColour (kSlotFill);
        g.fillRoundedRectangle (slotArea, kSlotCorner);
        g.setColour (white.withAlpha (0.14f));
        g.drawRoundedRectangle (slotArea, kSlotCorner, 1.0f);

        const auto parts = MadrigalEdits::slotParts (bounds);
        g.setFont (juce::Font (9.5f, juce::Font::bold));
        // The marker -2 means a slot past the last member, which offers to add a pattern; another
        // negative index means a member whose block was not found, which stays blank. With three
        // members, slot 2 looks up a block and slot 3 gets -2.
        const int index = slot < (int) madrigal.memberBlockIds.size()
                              ? getBlockIndexForId (madrigal.memberBlockIds[(size_t) slot])
                              : -2;
        if (index == -2)
        {
            g.setColour (white.withAlpha (kQuietTextAlpha));
            g.drawFittedText ("+ Add Pattern", parts.textRow, juce::Justification::centredLeft, 1);
            continue;
        }
        if (index < 0)
            continue; // a stale member: blank and inert

        const auto& block = blocks[(size_t) index];
        const bool on = block.active;
        g.setColour (on ? kChipOn.withAlpha (0.78f) : kChipOff.withAlpha (0.58f));
        g.fillRoundedRectangle (parts.chipFill.toFloat(), 2.0f);
        g.setColour (white.withAlpha (on ? 0.86f : kOffTextAlpha));
        g.drawFittedText (on ? "On" : "Off", parts.chipFill, juce::Justification::centred, 1);

        g.setColour (white.withAlpha (on ? 0.82f : kOffTextAlpha));
        g.drawFittedText ("Pattern " + juce::String (slot + 1) + "   " + getPatternNameForIndex (index), parts.name,
                          juce::Justification::centredLeft, 1);
        g.setColour (white.withAlpha (on ? 0.64f : kQuietTextAlpha));
        g.drawFittedText (block.type == 1 ? "Void" : "Intervals", parts.typeText, juce::Justification::centredRight, 1);

        if (index == selectedBlockIndex)
        {
            g.setColour (kSelectedOutline.withAlpha (0.85f));
            g.drawRoundedRectangle (slotArea, kSlotCorner, 1.5f);
        }
    }

    // A member's flash lights its slot while its madrigal is shown.
    if (isValidBlockIndex (flashBlockIndex) && blockIsInMadrigal (flashBlockIndex))
    {
        // The brightness is worked out from the time since the flash began, so the number of
        // repaints does not change how long it lasts.
        const float alpha = flashAlphaAfter ((clock() - flashStartTime).inSeconds());
        if (alpha <= 0.0f)
            stopFlash();
        else
        {
            const auto& members = madrigal.memberBlockIds;
            // The flashing block may belong to a madrigal other than the one shown; it is then not
            // found here and no slot lights up.
            const auto found = std::find (members.begin(), members.end(), blocks[(size_t) flashBlockIndex].id);
            if (found != members.end())
            {
                g.setColour (white.withAlpha (alpha));
                g.fillRoundedRectangle (getMadrigalPatternSlotBounds ((int) (found - members.begin())).toFloat(),
                                        kSlotCorner);
            }
        }
    }

    g.setFont (juce::Font (8.5f, juce::Font::bold));
    g.setColour (white.withAlpha (kOffTextAlpha));
    const auto captions = MadrigalEdits::captionBounds (area);
    // Texts and rectangles are paired by position, so this array must keep the order of
    // captionBounds and hold a text for each rectangle it returns.
    const char* captionTexts[] = {"MIDI IN", "MODE", "MIDI OUT"};
    for (size_t k = 0; k < captions.size(); ++k)
        if (!captions[k].isEmpty())
            g.drawFittedText (captionTexts[k], captions[k], juce::Justification::centredRight, 1);
}

//======================================================================================================================
// Showing, adding and removing madrigals.

void XYLoader::showMadrigalView (int madrigalIndex)
{
    // An invalid index leaves the present view and selection as they are.
    if (!isValidMadrigal (madrigals, madrigalIndex))
        return;
    // The index and the view flags are set before the calls below, because the sync, the layout
    // and the visibility test read them.
    selectedMadrigalIndex = madrigalIndex;
    madrigalViewShown = true;
    ioViewShown = false;
    poolViewShown = false;
    modMatrixViewShown = false;
    setModMatrixControlsVisible (false);
    setIoControlsVisible (false);
    setMidiPoolControlsVisible (false);

    syncMadrigalControls();
    layoutMadrigalControls();
    setMadrigalControlsVisible (true);

    layoutMultiPatternControls();
    syncIoControls();
    layoutPatternBubbleIoControls();
    repaint();
}

// Adds a madrigal and fills each slot with a new pattern. addPatternToMadrigal publishes on its
// own, so the receiver is called once per slot, the first time with one member already in place.
// At the maximum number of madrigals nothing happens.
void XYLoader::addMadrigal()
{
    if ((int) madrigals.size() >= MadrigalState::kMaxMadrigals)
        return;
    MadrigalState madrigal;
    madrigal.madrigalId = takeNextId (madrigalIdCounter());
    madrigal.name = "Madrigal " + juce::String ((int) madrigals.size() + 1);
    madrigals.push_back (madrigal);
    const int index = (int) madrigals.size() - 1;
    // Selection and view flag are set before the loop, so the refreshes that the added patterns
    // cause already work on the new madrigal.
    selectedMadrigalIndex = index;
    madrigalViewShown = true;
    for (int slot = 0; slot < MadrigalState::kMaxMembers; ++slot)
        addPatternToMadrigal (index);
    showMadrigalView (index);
}

// Makes a block, appends it to the madrigal and selects it. An invalid index or a full madrigal
// changes nothing.
void XYLoader::addPatternToMadrigal (int madrigalIndex)
{
    if (!isValidMadrigal (madrigals, madrigalIndex) ||
        (int) madrigals[(size_t) madrigalIndex].memberBlockIds.size() >= MadrigalState::kMaxMembers)
        return;

    // A slot's pattern starts switched off, so a new madrigal stays silent until its members are chosen.
    const PatternBlock block = makeInitBlock (false);
    // The older blocks are deselected before the new one is appended, so the loop leaves the new
    // block's own flag alone.
    for (auto& other : blocks)
        other.selected = false;
    blocks.push_back (block);
    const int index = (int) blocks.size() - 1;
    madrigals[(size_t) madrigalIndex].memberBlockIds.push_back (block.id);
    selectedBlockIndex = index;

    // The callbacks start only when the block and its membership are both in place. The block is
    // announced before the madrigals are published, so a receiver has heard of it by the time it
    // appears as a member.
    if (onBlockAdded)
        onBlockAdded (index, block.id, block.lowNote, block.highNote);
    if (onStateChanged)
        onStateChanged();
    notifyMadrigalsChanged();
    sendSelectedPatternInfo();
}

// Without a valid selection the last madrigal is the target. With the warning switched off it is
// deleted at once, otherwise only when the answer comes.
void XYLoader::removeSelectedMadrigal()
{
    if (madrigals.empty())
        return;
    const int target =
        isValidMadrigal (madrigals, selectedMadrigalIndex) ? selectedMadrigalIndex : (int) madrigals.size() - 1;
    if (!warnBeforeDeletingMadrigal)
    {
        deleteMadrigalAtIndex (target);
        return;
    }

    // The answer deletes the madrigal that was asked about: should the list change while the box is open (a host
    // restore), a madrigal that moved is found by its id, and one that went is not replaced by its neighbour.
    const auto id = madrigals[(size_t) target].madrigalId;
    presentAlert ({"Delete Madrigal?",
                   "Warning: Deleting this Madrigal will also delete all Patterns it contains. Make sure to save your "
                   "work!",
                   {"Delete Madrigal", "Cancel"}},
                  [safe = juce::Component::SafePointer<XYLoader> (this), target, id] (int result)
                  {
                      // The SafePointer reads as null if the loader was destroyed while the box
                      // was open. A result of 1 is the Delete button.
                      if (safe == nullptr || result != 1)
                          return;
                      const auto& list = safe->madrigals;
                      // Asked about id 7 at index 1, with the list now 7, 9: index 1 holds 9, so
                      // the search finds 7 at index 0. An id of 0 is accepted only at its old
                      // position. If nothing matches, -1 remains and deleteMadrigalAtIndex ignores
                      // it.
                      int now = -1;
                      if (isValidMadrigal (list, target) && list[(size_t) target].madrigalId == id)
                          now = target;
                      else if (id != 0)
                          for (int k = 0; k < (int) list.size(); ++k)
                              if (list[(size_t) k].madrigalId == id)
                                  now = k;
                      safe->deleteMadrigalAtIndex (now);
                  });
}

// Deletes a madrigal together with its members' blocks. The selection passes to the madrigal that
// moves into the freed index, or to the last one: deleting index 0 of three selects 0, deleting
// index 2 selects 1.
void XYLoader::deleteMadrigalAtIndex (int madrigalIndex)
{
    if (!isValidMadrigal (madrigals, madrigalIndex))
        return;
    // Read now because deleting the members can change the flag.
    const bool viewWasShown = madrigalViewShown;

    // A copy, so the loop does not depend on the madrigal's own list while blocks are being
    // deleted. Each index is looked up afresh because a deletion shifts the later ones: with
    // members at 3 and 5, deleting 3 moves the other to 4.
    const auto members = madrigals[(size_t) madrigalIndex].memberBlockIds;
    for (const auto id : members)
        if (const int index = getBlockIndexForId (id); index >= 0)
            deleteBlock (index, false);

    madrigals.erase (madrigals.begin() + madrigalIndex);
    // The matrix rows are adjusted for the index just erased. The result is kept so that the
    // matrix is announced only if rows changed, and only after the madrigals are published.
    const bool rowsChanged = MadrigalEdits::remapGlobalMatrixAfterDeletion (globalMatrixRows, madrigalIndex);
    selectedMadrigalIndex = madrigals.empty() ? -1 : std::min (madrigalIndex, (int) madrigals.size() - 1);
    // Deleting the last block has already switched to Draw; the view stays open while a madrigal is left.
    madrigalViewShown = viewWasShown && !madrigals.empty();

    notifyMadrigalsChanged();
    if (rowsChanged)
        notifyModMatrixChanged();

    if (madrigalViewShown)
        showMadrigalView (selectedMadrigalIndex);
    else
    {
        setMadrigalControlsVisible (false);
        // With no block left there is nothing to select: Draw is the only tool that does anything.
        setToolMode (blocks.empty() ? ToolMode::Draw : ToolMode::Select);
    }
}

//======================================================================================================================
// A zone made into a madrigal.

void XYLoader::showRefusal (const juce::String& title, const juce::String& text)
{
    // No callback is passed, as nothing waits for the answer.
    presentAlert ({title, text, juce::StringArray ("OK")}, nullptr);
}

void XYLoader::extrapolateZoneToMadrigal (int zoneIndex)
{
    // Collects the present state, lets ZoneToMadrigal::plan decide, and applies the result here.
    // The list and the zone behaviours are changed only after the refusal branch has returned, so
    // a refused zone leaves both as they were.
    if (zoneIndex < 0 || zoneIndex >= (int) multiPatternRegions.size())
        return;
    // A reference into the regions that notifyMadrigalsChanged rebuilds, so it is read only while
    // the inputs are filled.
    const auto& zone = multiPatternRegions[(size_t) zoneIndex];
    if (zone.blockIds.empty())
        return;

    ZoneToMadrigal::Inputs inputs;
    inputs.zone = {zone.blockIds, zone.behaviourId};
    if (getPatternIoRoutes)
        inputs.routes = getPatternIoRoutes();
    inputs.madrigals = madrigals;
    inputs.behaviours = multiPatternBehaviours;
    inputs.pools = getMidiPoolStates ? getMidiPoolStates() : makeDefaultMidiPoolStates();
    // Passed as a function, so an id is drawn from the counter only when the plan calls for one.
    inputs.freshMadrigalId = [] { return takeNextId (madrigalIdCounter()); };

    const auto outcome = ZoneToMadrigal::plan (inputs);
    if (const auto* refusal = std::get_if<ZoneToMadrigal::Refusal> (&outcome))
    {
        showRefusal (refusal->title, refusal->text);
        return;
    }

    const auto& plan = std::get<ZoneToMadrigal::Plan> (outcome);
    const int m = plan.madrigalIndex;
    // An index equal to the list's size means a new madrigal, a smaller one a madrigal to replace:
    // with two in the list, 2 appends while 0 and 1 replace.
    if (m == (int) madrigals.size())
    {
        madrigals.push_back (plan.madrigal);
    }
    else
    {
        // Remade whole from the zone, it is no longer the madrigal its deleted members left: they return to the grid.
        for (auto& record : undoStack)
            if (record.seat.has_value() && record.seat->madrigalId == plan.madrigal.madrigalId)
                record.seat.reset();
        madrigals[(size_t) m] = plan.madrigal;
    }
    // The keys go before notifyMadrigalsChanged rebuilds the zones.
    for (const auto& key : plan.behaviourKeysToRemove)
        multiPatternBehaviours.erase (key);

    selectedMadrigalIndex = m;
    notifyMadrigalsChanged();
    if (onZoneBehavioursChanged)
        onZoneBehavioursChanged();
    showMadrigalView (m);
    // Done last, with the view already open on the madrigal. If the first member's block is not
    // found, the block selection stays as it was.
    if (!madrigals[(size_t) m].memberBlockIds.empty())
        if (const int first = getBlockIndexForId (madrigals[(size_t) m].memberBlockIds.front()); first >= 0)
            selectBlock (first);
}
