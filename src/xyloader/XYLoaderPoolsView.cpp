#include "xyloader/XYLoader.h"

#include "controls/PageScreens.h"
#include "controls/XYLoaderLookAndFeels.h"
#include "xyloader/XYKnobPositions.h"
#include "xyloader/XYPoolCardLayout.h"

#include <algorithm>

// The Pools view's widgets: the eight pool cards' controls over the cards that drawIoView paints. The cards edit the
// working copy of the pools; every change hands the whole pool on through onSetMidiPoolState, and the window's
// refresh then shows what the engine took (a change that would close a routing loop snaps back). A view too low for
// all eight shows them a screen at a time, with the page controls of the MIDI I/O view.

namespace
{
using XYPoolEdits::PoolControl;

const juce::Colour kSourcesButtonFill{0xff202225};

void fillBox (juce::ComboBox& box, std::initializer_list<const char*> texts, int selectedId)
{
    box.clear (juce::dontSendNotification);
    int id = 1;
    for (const auto* text : texts)
        box.addItem (text, id++);
    box.setSelectedId (selectedId, juce::dontSendNotification);
}

void fillMidiOutBox (juce::ComboBox& box, int code)
{
    box.clear (juce::dontSendNotification);
    box.addItem ("None", XYPoolEdits::kNoOutputCode);
    for (int c = 1; c <= 16; ++c)
        box.addItem (juce::String (c), c);
    box.setSelectedId (code >= 1 && code <= 16 ? code : XYPoolEdits::kNoOutputCode, juce::dontSendNotification);
}

bool isTogglePool (const MidiPoolState& pool)
{
    return pool.inputRule == XYPoolEdits::kToggleRule;
}
} // namespace

void XYLoader::createPoolLane (int k)
{
    auto& lane = poolLanes[(size_t) k];

    lane.sourcesButton = std::make_unique<juce::TextButton>();
    lane.sourcesButton->setColour (juce::TextButton::buttonColourId, kSourcesButtonFill);
    lane.sourcesButton->setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.86f));
    lane.sourcesButton->setColour (juce::TextButton::textColourOnId, juce::Colours::white.withAlpha (0.86f));
    lane.sourcesButton->setTooltip ("Pool sources - click to add/remove Patterns or external MIDI channels");
    lane.sourcesButton->setWantsKeyboardFocus (false);
    lane.sourcesButton->onClick = [this, k] { showMidiPoolSourceMenu (k); };
    addAndMakeVisible (*lane.sourcesButton);

    const auto makeBox = [this, k] (const char* tooltip, PoolControl control)
    {
        auto box = makeNoArrowComboBox (tooltip);
        box->onChange = [this, k, control] { handlePoolControlChanged (k, control); };
        addAndMakeVisible (*box);
        return box;
    };
    lane.inputRuleBox = makeBox ("Input Rule", PoolControl::inputRule);

    lane.toggleKnob = std::make_unique<CircleKnob> ("Pool Toggle", [] (int v) { return juce::String (v); });
    lane.toggleKnob->setTooltip ("Toggle source selector");
    lane.toggleKnob->onValueChange = [this, k] (int) { handlePoolControlChanged (k, PoolControl::toggleKnob); };
    addAndMakeVisible (*lane.toggleKnob);

    lane.outputBehaviourBox = makeBox ("Output Behaviour", PoolControl::outputBehaviour);
    lane.evaluationBox = makeBox ("Evaluation: Held or Event", PoolControl::evaluation);
    lane.midiOutBox = makeBox ("Pool external MIDI Out", PoolControl::midiOut);
}

void XYLoader::syncMidiPoolControls()
{
    {
        const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
        if (getMidiPoolStates)
            midiPoolStatesCache = getMidiPoolStates();
        if (poolPrevPageButton == nullptr)
            createPageControls (poolPrevPageButton, poolNextPageButton, poolPageLabel,
                                [this] (int step) { stepPoolScreen (step); });

        for (int k = 0; k < MidiPoolState::kPoolCount; ++k)
        {
            if (poolLanes[(size_t) k].sourcesButton == nullptr)
                createPoolLane (k);
            auto& lane = poolLanes[(size_t) k];
            const auto& pool = midiPoolStatesCache[(size_t) k];
            const int count = XYPoolEdits::poolSourceCount (pool, gridPatternIoRoutes);

            lane.sourcesButton->setButtonText (XYPoolEdits::poolCardTitle (pool, k, count));
            fillBox (*lane.inputRuleBox, {"OR", "AND", "XOR", "Toggle"}, pool.inputRule + 1);
            fillBox (*lane.outputBehaviourBox, {"Combine", "Ignore", "Round Robin", "Random"},
                     pool.outputBehaviour + 1);
            fillBox (*lane.evaluationBox, {"Held", "Event"}, pool.evaluation + 1);
            fillMidiOutBox (*lane.midiOutBox, pool.midiOutChannel);
            setKnobPositions (*lane.toggleKnob, count, XYPoolEdits::toggleKnobPosition (pool, count));
            // A short drag picks the next source: 16 px a step, however few sources there are.
            lane.toggleKnob->slider.setMouseDragSensitivity (16 * std::max (1, count - 1));
        }
    }
    setMidiPoolControlsVisible (poolViewShown);
}

void XYLoader::handlePoolControlChanged (int k, PoolControl control)
{
    if (syncingControls)
        return;
    auto& lane = poolLanes[(size_t) k];
    int value = 0;
    switch (control)
    {
    case PoolControl::inputRule:
        value = lane.inputRuleBox->getSelectedId();
        break;
    case PoolControl::outputBehaviour:
        value = lane.outputBehaviourBox->getSelectedId();
        break;
    case PoolControl::evaluation:
        value = lane.evaluationBox->getSelectedId();
        break;
    case PoolControl::midiOut:
        value = lane.midiOutBox->getSelectedId();
        break;
    case PoolControl::toggleKnob:
    {
        // A knob with nothing to choose still spans 1..2: never point past the last source.
        const int count = XYPoolEdits::poolSourceCount (midiPoolStatesCache[(size_t) k], gridPatternIoRoutes);
        value = std::min ((int) lane.toggleKnob->slider.getValue(), std::max (1, count));
        break;
    }
    }
    // A box emptied by a refill reports no item: there is nothing to write.
    if (value == 0)
        return;

    const auto edited = XYPoolEdits::applyPoolControl (midiPoolStatesCache[(size_t) k], control, value);
    midiPoolStatesCache[(size_t) k] = edited;
    if (onSetMidiPoolState)
        onSetMidiPoolState (k, edited);

    // The knob shows or hides with the Toggle rule at once.
    if (control == PoolControl::inputRule)
    {
        syncMidiPoolControls();
        layoutMidiPoolControls();
        repaint();
    }
}

void XYLoader::showMidiPoolSourceMenu (int k)
{
    if (k < 0 || k >= MidiPoolState::kPoolCount || poolLanes[(size_t) k].sourcesButton == nullptr)
        return;

    juce::PopupMenu menu;
    for (const auto& item : XYPoolEdits::poolSourceMenuItems (midiPoolStatesCache[(size_t) k], gridPatternIoRoutes))
    {
        if (item.id == 0)
            menu.addSeparator();
        else
            menu.addItem (item.id, item.text, item.enabled, item.ticked);
    }

    presentMenu (menu, poolLanes[(size_t) k].sourcesButton->getScreenBounds(),
                 [safe = juce::Component::SafePointer<XYLoader> (this), k, listed = gridPatternIoRoutes] (int result)
                 {
                     if (safe != nullptr && result != 0)
                         safe->applyPoolSourceMenuChoice (k, result, listed);
                 });
}

void XYLoader::applyPoolSourceMenuChoice (int k, int result, const std::vector<PatternIoRoute>& listedAtOpen)
{
    // A pattern item names the block listed under it when the menu opened; a block that has gone since, or left the
    // list for a madrigal, is no longer offered, so choosing it changes nothing.
    std::vector<PatternIoRoute> listed;
    for (const auto& route : listedAtOpen)
        if (std::any_of (gridPatternIoRoutes.begin(), gridPatternIoRoutes.end(),
                         [&route] (const PatternIoRoute& now) { return now.blockId == route.blockId; }))
            listed.push_back (route);

    const auto edited = XYPoolEdits::applyPoolSourceMenuResult (midiPoolStatesCache[(size_t) k], result, listed);
    // Taking a pool again releases the notes it holds: a choice that changed nothing is not handed on.
    if (edited != midiPoolStatesCache[(size_t) k])
    {
        midiPoolStatesCache[(size_t) k] = edited;
        if (onSetMidiPoolState)
            onSetMidiPoolState (k, edited);
    }
    syncMidiPoolControls();
    layoutMidiPoolControls();
    repaint();
}

void XYLoader::stepPoolScreen (int direction)
{
    const int lines = getPoolLinesPerScreen();
    const PageScreens::Position at{0, poolFirstLine};
    if (!PageScreens::canStep (at, direction, 1, lines))
        return;
    poolFirstLine = PageScreens::step (at, direction, 1, lines).firstLine;
    layoutMidiPoolControls();
    repaint();
}

void XYLoader::refreshPoolPager()
{
    if (poolPrevPageButton == nullptr)
        return;
    const int lines = getPoolLinesPerScreen();
    const auto at = PageScreens::fit ({0, poolFirstLine}, 1, lines);
    poolFirstLine = at.firstLine;
    poolPageLabel->setText (PageScreens::shownRowsText (at, lines, MidiPoolState::kPoolCount),
                            juce::dontSendNotification);
    poolPrevPageButton->setEnabled (PageScreens::canStep (at, -1, 1, lines));
    poolNextPageButton->setEnabled (PageScreens::canStep (at, 1, 1, lines));
}

void XYLoader::layoutMidiPoolControls()
{
    refreshPoolPager();
    if (poolPrevPageButton != nullptr)
        placePageControls (*poolPrevPageButton, *poolNextPageButton, *poolPageLabel);

    const auto cards = getPoolCardsArea();
    const int lines = getPoolLinesPerScreen();
    for (int k = 0; k < MidiPoolState::kPoolCount; ++k)
    {
        auto& lane = poolLanes[(size_t) k];
        if (lane.sourcesButton == nullptr)
            continue;
        const auto layout =
            poolCardLayout (cards, k, isTogglePool (midiPoolStatesCache[(size_t) k]), lines, poolFirstLine);
        lane.sourcesButton->setBounds (layout.sources);
        lane.inputRuleBox->setBounds (layout.inputRule);
        lane.toggleKnob->setBounds (layout.toggleKnob);
        lane.outputBehaviourBox->setBounds (layout.outputBehaviour);
        lane.evaluationBox->setBounds (layout.evaluation);
        lane.midiOutBox->setBounds (layout.midiOut);
    }
    setMidiPoolControlsVisible (poolViewShown);
}

void XYLoader::setMidiPoolControlsVisible (bool visible)
{
    // The page controls only while the cards do not all fit, and where their strip is high enough to read them.
    if (poolPrevPageButton != nullptr)
    {
        const bool pagerShown =
            visible && !poolsFitOneScreen() && PageScreens::stripHoldsControls (getRoutingPageStrip());
        for (juce::Component* control :
             {(juce::Component*) poolPrevPageButton.get(), (juce::Component*) poolNextPageButton.get(),
              (juce::Component*) poolPageLabel.get()})
            control->setVisible (pagerShown);
    }

    const int lines = getPoolLinesPerScreen();
    for (int k = 0; k < MidiPoolState::kPoolCount; ++k)
    {
        auto& lane = poolLanes[(size_t) k];
        if (lane.sourcesButton == nullptr)
            continue;
        const bool onScreen =
            visible && PageScreens::showsLine ({0, poolFirstLine}, lines, k % PageScreens::kLinesPerPage);
        for (juce::Component* control :
             {(juce::Component*) lane.sourcesButton.get(), (juce::Component*) lane.inputRuleBox.get(),
              (juce::Component*) lane.outputBehaviourBox.get(), (juce::Component*) lane.evaluationBox.get(),
              (juce::Component*) lane.midiOutBox.get()})
            control->setVisible (onScreen);
        lane.toggleKnob->setVisible (onScreen && isTogglePool (midiPoolStatesCache[(size_t) k]));
    }
}
