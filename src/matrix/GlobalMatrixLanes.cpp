#include "xyloader/XYLoader.h"

#include "matrix/MatrixRowEdits.h"
#include "modulation/MatrixPort.h"
#include "modulation/ModMatrixRouting.h"
#include "xyloader/XYLoaderLookAndFeels.h"

#include <algorithm>
#include <cmath>
#include <utility>

// The Global Matrix editor inside the XY Loader: the 64 rows as eight pages of lanes. The rules of what a lane shows
// live in GlobalMatrixLaneRules; this file builds the widgets, mirrors each lane's face into them, lays them out and
// paints the cards behind them.

namespace Rules = GlobalMatrixLaneRules;

namespace
{
const juce::Colour kViewBackground{0xff161717};
const juce::Colour kCardFill{0xff202326};
const juce::Colour kButtonOn{0xff30363a};
constexpr float kDisabledRowAlpha = 0.42f;
const juce::Colour kPageStripFill{0xff191a1c};
// The view divides the grid itself: the bank page controls keep a button's height at the top, and the lanes take
// the rest, growing up to lanes of kTallestLanePitch, so a taller loader gives its height to the lanes.
constexpr int kPageStripHeight = 24;
constexpr int kTallestLanePitch = 30;

// The page controls take the header strip (the grid above its 104 px lane area), at most kPageStripHeight of it.
juce::Rectangle<int> modMatrixPageStrip (juce::Rectangle<int> grid, juce::Rectangle<int> header)
{
    return grid.withHeight (std::min (header.getHeight(), kPageStripHeight));
}

juce::Rectangle<int> modMatrixListArea (juce::Rectangle<int> grid, juce::Rectangle<int> header)
{
    const auto lanes = grid.withTrimmedTop (modMatrixPageStrip (grid, header).getHeight());
    return Rules::listAreaFor (lanes.withHeight (std::min (lanes.getHeight(), 4 * kTallestLanePitch + 8)));
}

std::unique_ptr<CircleKnob> makeLaneKnob (const char* tooltip, int minimum, int maximum, int value,
                                          std::function<juce::String (int)> label)
{
    auto knob = std::make_unique<CircleKnob> ("", std::move (label));
    knob->slider.setRange (minimum, maximum, 1.0);
    knob->slider.setValue (value, juce::dontSendNotification);
    knob->ringStyle = 0;
    knob->setTooltip (tooltip);
    return knob;
}

void styleLaneButton (juce::TextButton& button, float offAlpha, float onAlpha)
{
    button.setColour (juce::TextButton::buttonColourId, kXYLoaderBoxFill);
    button.setColour (juce::TextButton::buttonOnColourId, kButtonOn);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (offAlpha));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white.withAlpha (onAlpha));
    button.setWantsKeyboardFocus (false);
}

// Refills a box only when its items changed, so a sync of an unchanged page rebuilds no menu.
void mirrorItems (juce::ComboBox& box, const Rules::ItemList& shown, const Rules::ItemList& list)
{
    const bool sameItems = shown.items == list.items && box.getNumItems() == (int) list.items.size();
    if (!sameItems)
    {
        box.clear (juce::dontSendNotification);
        for (const auto& item : list.items)
        {
            if (item.separatorBefore)
                box.addSeparator();
            box.addItem (item.text, item.id);
            if (!item.enabled)
                box.setItemEnabled (item.id, false);
        }
    }
    if (box.getSelectedId() != list.selectedId || !sameItems)
        box.setSelectedId (list.selectedId, juce::dontSendNotification);
}

// A knob range needs two ends; a one-value range keeps a second, unreachable step.
void mirrorKnob (CircleKnob& knob, const Rules::KnobFace& face)
{
    const int maximum = std::max (face.maximum, face.minimum + 1);
    if ((int) knob.slider.getMinimum() != face.minimum || (int) knob.slider.getMaximum() != maximum)
        knob.slider.setRange (face.minimum, maximum, 1.0);
    knob.slider.setValue (face.value, juce::dontSendNotification);
    knob.setInteractive (face.active);
    knob.setTooltip (face.tooltip);
    knob.repaint();
}

void placeChild (juce::Component* child, juce::Rectangle<int> bounds, bool shown)
{
    if (child == nullptr)
        return;
    shown = shown && bounds.getWidth() > 0 && bounds.getHeight() > 0;
    child->setBounds (shown ? bounds : juce::Rectangle<int>());
    child->setVisible (shown);
}
} // namespace

//======================================================================================================================
// Building and filling.

void XYLoader::createModMatrixBankControls()
{
    modMatrixPrevBankButton = std::make_unique<juce::TextButton> ("<");
    modMatrixNextBankButton = std::make_unique<juce::TextButton> (">");
    for (auto* button : {modMatrixPrevBankButton.get(), modMatrixNextBankButton.get()})
    {
        stylePageArrowButton (*button);
        addAndMakeVisible (*button);
    }
    modMatrixPrevBankButton->onClick = [this] { pageModMatrixBank (-1); };
    modMatrixNextBankButton->onClick = [this] { pageModMatrixBank (1); };

    modMatrixBankLabel = std::make_unique<juce::Label>();
    modMatrixBankLabel->setJustificationType (juce::Justification::centredLeft);
    modMatrixBankLabel->setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.78f));
    modMatrixBankLabel->setFont (juce::Font (10.5f, juce::Font::bold));
    modMatrixBankLabel->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*modMatrixBankLabel);
}

void XYLoader::pageModMatrixBank (int step)
{
    const int page = modMatrixBankIndex + step;
    if (page < 0 || page >= Rules::kBankCount)
        return;
    modMatrixBankIndex = page;
    learnLaneIndex = -1;
    syncModMatrixControls();
    layoutModMatrixControls();
    repaint();
}

void XYLoader::createModMatrixLane (int index)
{
    ModMatrixLaneControls lane;
    lane.sourceBox = makeNoArrowComboBox ("Source");
    lane.sourceDetailBox = makeNoArrowComboBox ("Source Detail");
    lane.sourceDetail1Box = makeNoArrowComboBox ("Source Detail 1");

    // The labels read the row live, so a selector shows the choice its value picks.
    const auto labelFor = [this, index] (bool range)
    {
        return [this, index, range] (int value)
        {
            const int row = getModMatrixRowIndexForLaneControl (index);
            if (row < 0 || !isBuiltModMatrixLane (index))
                return juce::String (value);
            const auto& r = globalMatrixRows[(size_t) row];
            const auto& face = modMatrixLanes[(size_t) index].face;
            return Rules::knobLabelText (range ? Rules::KnobLabel::rangeValue : face.amount.label, value, r,
                                         r.destinationId);
        };
    };
    lane.amountKnob = makeLaneKnob ("Amount", -100, 100, 0, labelFor (false));
    lane.destinationBox = makeNoArrowComboBox ("Destination");
    lane.targetBox = makeNoArrowComboBox ("Target");

    lane.selectionMethodBox = makeNoArrowComboBox ("Selection Method");
    lane.selectionMethodBox->addItem ("Range", 1);
    lane.selectionMethodBox->addItem ("Selection", 2);
    lane.selectionMethodBox->setSelectedId (1, juce::dontSendNotification);

    lane.chooseButton = std::make_unique<juce::TextButton> ("Choose");
    styleLaneButton (*lane.chooseButton, 0.88f, 0.96f);
    lane.chooseButton->setTooltip ("Choose destination values. Drag a value label to set its probability; drag the "
                                   "top-right value for Soft, Sticky, or 1-16 trigger persistence.");
    lane.chooseButton->onClick = [this, index] { showGlobalPatternEventChoicesEditor (index); };

    lane.sourceDetail2Box = makeNoArrowComboBox (
        "Source Detail 2: Fixed uses the first chosen value; Random chooses on each matching note; Round Robin "
        "advances through the chosen values; Toggle exposes Source Amount as a selector");
    int id = 1;
    for (const auto* text : {"Fixed", "Random", "Round Robin", "Toggle"})
        lane.sourceDetail2Box->addItem (text, id++);
    lane.sourceDetail2Box->setSelectedId (1, juce::dontSendNotification);

    lane.rangeMinKnob = makeLaneKnob ("Range Min", 0, 127, 0, labelFor (true));
    lane.rangeMaxKnob = makeLaneKnob ("Range Max", 0, 127, 127, labelFor (true));

    lane.rowMenuButton = std::make_unique<juce::TextButton>();
    lane.rowMenuButton->setLookAndFeel (&matrixLaneMenuHitLF());
    lane.rowMenuButton->setTooltip ("Matrix Row Menu");
    lane.rowMenuButton->setWantsKeyboardFocus (false);

    installModMatrixLaneHandlers (lane, index);

    // The selection method box starts hidden: only some rows show it.
    for (juce::Component* child : lane.controls())
        if (child != lane.selectionMethodBox.get())
            addAndMakeVisible (child);
    addChildComponent (*lane.selectionMethodBox);
    modMatrixLanes.push_back (std::move (lane));
}

Rules::Context XYLoader::makeModMatrixContext (const std::vector<MatrixPort>& ports) const
{
    Rules::Context context{blocks, madrigals, multiPatternRegions, ports, midiPoolStatesCache, {}};
    if (getAlternateStepTargets)
        context.alternateSteps = [this] (std::uint64_t blockId)
        {
            std::vector<Rules::AlternateStep> steps;
            for (const auto& info : getAlternateStepTargets (blockId))
                steps.push_back ({info.step, info.laneCount});
            return steps;
        };
    return context;
}

void XYLoader::syncModMatrixControls()
{
    refreshDynamicPatternRouteIdsForCurrentBlocks();
    if (modMatrixPrevBankButton == nullptr)
        createModMatrixBankControls();
    modMatrixBankIndex = std::clamp (modMatrixBankIndex, 0, Rules::kBankCount - 1);
    while ((int) modMatrixLanes.size() < Rules::kLaneCount)
        createModMatrixLane ((int) modMatrixLanes.size());

    const auto ports = getMatrixPorts ? getMatrixPorts() : std::vector<MatrixPort>();
    if (getMidiPoolStates)
        midiPoolStatesCache = getMidiPoolStates();
    const auto context = makeModMatrixContext (ports);

    bool selfRouteDropped = false;
    {
        const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
        for (int lane = 0; lane < Rules::kLaneCount; ++lane)
        {
            const int row = getModMatrixRowIndexForLaneControl (lane);
            auto face = Rules::fillLane (globalMatrixRows[(size_t) row], row, globalMatrixRows, context);
            // The lane waiting for a controller shows "Learn" until one arrives, whatever else was edited meanwhile.
            if (lane == learnLaneIndex && face.source.selectedId == 2)
                face.sourceDetail.select (Rules::kMidiCcLearnId);
            applyModMatrixLaneFace (lane, face);
            selfRouteDropped = selfRouteDropped || face.selfRouteDropped;
        }
    }

    const int first = modMatrixBankIndex * Rules::kLaneCount + 1;
    modMatrixBankLabel->setText (juce::String (first) + "-" +
                                     juce::String (std::min (first + Rules::kLaneCount - 1, kGlobalMatrixRowCount)) +
                                     " / " + juce::String (kGlobalMatrixRowCount),
                                 juce::dontSendNotification);
    modMatrixPrevBankButton->setEnabled (modMatrixBankIndex > 0);
    modMatrixNextBankButton->setEnabled (modMatrixBankIndex < Rules::kBankCount - 1);
    layoutModMatrixControls();
    setModMatrixControlsVisible (modMatrixViewShown);

    // A pattern routed into its own MIDI In went back to "-": the engine must hear of it.
    if (selfRouteDropped)
        notifyModMatrixChanged();
}

void XYLoader::applyModMatrixLaneFace (int index, const Rules::LaneFace& face)
{
    auto& lane = modMatrixLanes[(size_t) index];
    const auto shown = lane.face;

    mirrorItems (*lane.sourceBox, shown.source, face.source);
    mirrorItems (*lane.sourceDetailBox, shown.sourceDetail, face.sourceDetail);
    mirrorItems (*lane.sourceDetail1Box, shown.cadenceMode, face.cadenceMode);
    mirrorItems (*lane.destinationBox, shown.destination, face.destination);
    mirrorItems (*lane.targetBox, shown.target, face.target);
    lane.face = face;

    lane.sourceDetailBox->setTooltip (face.sourceDetailTooltip);
    lane.sourceDetail1Box->setTooltip ("Source Detail 1: Cadence Mode");
    lane.targetBox->setEnabled (face.targetEnabled);
    lane.targetBox->setTooltip (face.targetTooltip);
    lane.selectionMethodBox->setEnabled (false);
    lane.selectionMethodBox->setSelectedId (face.selectionMethodId, juce::dontSendNotification);
    lane.sourceDetail2Box->setEnabled (face.behaviourEnabled);
    lane.sourceDetail2Box->setSelectedId (face.behaviourId, juce::dontSendNotification);
    lane.sourceDetail2Box->setTooltip (face.behaviourTooltip);
    lane.chooseButton->setButtonText ("Choose");
    lane.chooseButton->setEnabled (face.chooseEnabled);
    lane.chooseButton->setTooltip (face.chooseTooltip);
    mirrorKnob (*lane.amountKnob, face.amount);
    mirrorKnob (*lane.rangeMinKnob, face.rangeMin);
    mirrorKnob (*lane.rangeMaxKnob, face.rangeMax);

    // A switched-off row and a route that cannot play are both drawn veiled; the route says why.
    const float alpha = face.rowEnabled && !face.routeInactive ? 1.0f : kDisabledRowAlpha;
    for (juce::Component* child : lane.controls())
        if (child != lane.rowMenuButton.get())
            child->setAlpha (alpha);
    lane.rowMenuButton->setAlpha (1.0f);
    lane.sourceBox->setTooltip (face.routeInactive ? Rules::kInactiveRouteTooltip : "Source");
    lane.destinationBox->setTooltip (face.routeInactive ? Rules::kInactiveRouteTooltip : "Destination");
}

void XYLoader::notifyModMatrixChanged()
{
    if (!modMatrixAnnouncementsHeld && onGlobalMatrixChanged)
        onGlobalMatrixChanged();
}

int XYLoader::getModMatrixRowIndexForLaneControl (int lane) const
{
    if (lane < 0)
        return -1;
    return std::clamp (modMatrixBankIndex, 0, Rules::kBankCount - 1) * Rules::kLaneCount +
           std::min (lane, Rules::kLaneCount - 1);
}

void XYLoader::updateModMatrixRangeKnobsForDestination (int index, bool reset)
{
    if (!isBuiltModMatrixLane (index))
        return;
    const int row = getModMatrixRowIndexForLaneControl (index);
    auto& lane = modMatrixLanes[(size_t) index];
    auto& r = globalMatrixRows[(size_t) row];
    const int shownDestination = std::max (lane.destinationBox->getSelectedId(), 1);
    const auto ports = getMatrixPorts ? getMatrixPorts() : std::vector<MatrixPort>();
    const auto context = makeModMatrixContext (ports);
    const bool changed = shownDestination != r.destinationId;
    std::tie (lane.face.rangeMin, lane.face.rangeMax) =
        Rules::updateRangeForDestination (r, shownDestination, reset, context);
    // Turning a pattern-aimed row to Oct Shift starts it at full depth.
    if (changed && !Rules::isPatternNoteEventSource (r) && r.destinationId == 15 && r.targetTypeId == 1 &&
        r.targetBlockId != 0)
        lane.amountKnob->slider.setValue (r.amount, juce::dontSendNotification);
    // An Alternate Knob row reaches up to its pattern's highest alternate: the knob shows that limit before the
    // capture that follows reads it back.
    if (r.destinationId == 19)
    {
        auto scratch = r;
        auto face = lane.face;
        Rules::applyRouteFace (scratch, face, context);
        mirrorKnob (*lane.amountKnob, face.amount);
    }
    mirrorKnob (*lane.rangeMinKnob, lane.face.rangeMin);
    mirrorKnob (*lane.rangeMaxKnob, lane.face.rangeMax);
}

void XYLoader::updateModMatrixRouteUiState (int index)
{
    if (!isBuiltModMatrixLane (index))
        return;
    const int row = getModMatrixRowIndexForLaneControl (index);
    auto& r = globalMatrixRows[(size_t) row];
    const auto ports = getMatrixPorts ? getMatrixPorts() : std::vector<MatrixPort>();
    const auto context = makeModMatrixContext (ports);
    auto face = modMatrixLanes[(size_t) index].face;
    Rules::applyRouteFace (r, face, context);
    {
        const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
        applyModMatrixLaneFace (index, face);
    }
    layoutModMatrixControls();
    if (face.selfRouteDropped)
        notifyModMatrixChanged();
}

int XYLoader::getGlobalAlternateHighestAlternate (const ModMatrixRow& row) const
{
    const std::vector<MatrixPort> noPorts;
    return Rules::highestAlternate (row, makeModMatrixContext (noPorts));
}

std::vector<XYLoader::AlternateStepTargetInfo> XYLoader::getGlobalAlternateStepTargets (const ModMatrixRow& row) const
{
    if (row.destinationId != 19 || row.targetTypeId != 1 || row.targetBlockId == 0 || !getAlternateStepTargets)
        return {};
    return getAlternateStepTargets (row.targetBlockId);
}

//======================================================================================================================
// Queries and pattern references.

namespace
{
std::vector<ModMatrixPatternRange> patternRangesOf (const XYLoader& loader)
{
    std::vector<ModMatrixPatternRange> ranges;
    ranges.reserve (loader.blocks.size());
    for (int i = 0; i < (int) loader.blocks.size(); ++i)
    {
        const auto& block = loader.blocks[(size_t) i];
        // A madrigal member plays through its madrigal, so it is in no zone.
        if (loader.blockIsInMadrigal (i))
            ranges.push_back ({128, -1});
        else
            ranges.push_back ({std::min (block.lowNote, block.highNote), std::max (block.lowNote, block.highNote)});
    }
    return ranges;
}
} // namespace

std::vector<ModMatrixRow> XYLoader::getModMatrixRowsForBlock (int blockIndex) const
{
    const auto ranges = patternRangesOf (*this);
    return getGlobalModMatrixRowsForBlock (globalMatrixRows, ranges, blockIndex);
}

std::vector<ModMatrixRow> XYLoader::getModMatrixRowsForNote (int note) const
{
    const auto ranges = patternRangesOf (*this);
    return getGlobalModMatrixRowsForNote (globalMatrixRows, ranges, note);
}

void XYLoader::refreshDynamicPatternRouteIdsForCurrentBlocks()
{
    std::vector<std::uint64_t> ids;
    ids.reserve (blocks.size());
    for (const auto& block : blocks)
        ids.push_back (block.id);
    remapDynamicPatternRouteIds (globalMatrixRows, ids, true);
}

//======================================================================================================================
// Layout, visibility and painting.

void XYLoader::clampModMatrixScroll()
{
    modMatrixScrollOffset = 0;
}

void XYLoader::layoutModMatrixControls()
{
    modMatrixScrollOffset = 0;
    layoutMultiPatternControls();

    if (modMatrixPrevBankButton != nullptr && modMatrixNextBankButton != nullptr && modMatrixBankLabel != nullptr)
    {
        const auto strip = modMatrixPageStrip (getGridBounds(), getHeaderStripBounds());
        auto row = juce::Rectangle<int> (strip.getX() + 8, strip.getY() + 1, std::max (strip.getWidth() - 16, 0),
                                         std::max (strip.getHeight() - 2, 0));
        row = row.withSizeKeepingCentre (row.getWidth(), std::min (row.getHeight(), 20));
        const auto take = [&row] (int width) { return row.removeFromLeft (std::min (width, row.getWidth())); };
        modMatrixPrevBankButton->setBounds (take (24));
        take (3);
        modMatrixNextBankButton->setBounds (take (24));
        take (6);
        modMatrixBankLabel->setBounds (take (92));
    }

    const auto list = modMatrixListArea (getGridBounds(), getHeaderStripBounds());
    for (int index = 0; index < (int) modMatrixLanes.size(); ++index)
    {
        auto& lane = modMatrixLanes[(size_t) index];
        const auto layout = Rules::layoutLane (list, index, lane.face);
        const bool shown = modMatrixViewShown && layout.visible;
        placeChild (lane.rowMenuButton.get(), layout.menu, shown);
        placeChild (lane.sourceBox.get(), layout.source, shown);
        placeChild (lane.sourceDetailBox.get(), layout.sourceDetail, shown);
        placeChild (lane.sourceDetail1Box.get(), layout.cadenceMode, shown);
        placeChild (lane.amountKnob.get(), layout.amount, shown);
        placeChild (lane.destinationBox.get(), layout.destination, shown);
        placeChild (lane.targetBox.get(), layout.target, shown);
        placeChild (lane.sourceDetail2Box.get(), layout.behaviour, shown);
        placeChild (lane.rangeMinKnob.get(), layout.rangeMin, shown);
        placeChild (lane.rangeMaxKnob.get(), layout.rangeMax, shown);
        placeChild (lane.chooseButton.get(), layout.choose, shown);
        placeChild (lane.selectionMethodBox.get(), {}, false);
    }
}

void XYLoader::setModMatrixControlsVisible (bool visible)
{
    for (auto* control :
         {(juce::Component*) modMatrixPrevBankButton.get(), (juce::Component*) modMatrixNextBankButton.get(),
          (juce::Component*) modMatrixBankLabel.get()})
        if (control != nullptr)
            control->setVisible (visible);

    if (visible)
    {
        layoutModMatrixControls();
        return;
    }
    for (auto& lane : modMatrixLanes)
        for (juce::Component* child : lane.controls())
            child->setVisible (false);
}

void XYLoader::drawModMatrixView (juce::Graphics& g)
{
    const auto grid = getGridBounds();
    g.setColour (kViewBackground);
    g.fillRect (grid);

    // The page strip is painted here, not by the zone strip, whose height the lanes may take.
    if (const auto strip = modMatrixPageStrip (grid, getHeaderStripBounds()); strip.getHeight() > 0)
    {
        g.setColour (kPageStripFill);
        g.fillRect (strip);
        g.setColour (juce::Colours::white.withAlpha (0.09f));
        g.fillRect (strip.getX(), strip.getBottom(), strip.getWidth(), 1);
    }

    const auto list = modMatrixListArea (grid, getHeaderStripBounds());
    if (list.getHeight() < 1 || list.getWidth() < 1)
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (list);
    const juce::Font numberFont (8.5f, juce::Font::bold);
    g.setFont (numberFont);
    const int numberWidth = std::min (std::max ((list.getWidth() - 7) / 2, 8), 25) - 8;
    for (int lane = 0; lane < Rules::kLaneCount; ++lane)
    {
        const auto card = Rules::layoutLane (list, lane, {}).card.toFloat();
        g.setColour (kCardFill.withAlpha (0.88f));
        g.fillRoundedRectangle (card, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (0.28f));
        g.drawRoundedRectangle (card.reduced (0.5f), 3.0f, 1.0f);

        g.setColour (juce::Colours::white.withAlpha (0.58f));
        const int number = modMatrixBankIndex * Rules::kLaneCount + lane + 1;
        g.drawFittedText (juce::String (number),
                          juce::Rectangle<int> ((int) card.getX() + 4, (int) card.getY(), std::max (numberWidth, 0),
                                                (int) card.getHeight()),
                          juce::Justification::centred, 1);
    }
}

//======================================================================================================================
// Editing.

namespace
{
// A handler's own captures stay quiet: the handler announces once, after its last sync, so the engine gets the rows
// exactly as the lanes end up.
struct QuietCaptures
{
    explicit QuietCaptures (XYLoader& loader) : held (loader.modMatrixAnnouncementsHeld, true) {}
    const juce::ScopedValueSetter<bool> held;
};

// Most handlers end the same way: capture, the route controls, a sync, then one announcement.
void captureRouteUiAndSync (XYLoader& loader, int lane)
{
    {
        const QuietCaptures quiet (loader);
        loader.captureModMatrixLane (lane);
        loader.updateModMatrixRouteUiState (lane);
        loader.syncModMatrixControls();
    }
    loader.notifyModMatrixChanged();
}
} // namespace

// Each handler knows its lane.
void XYLoader::installModMatrixLaneHandlers (ModMatrixLaneControls& lane, int index)
{
    // A refill (syncingControls) reports nothing.
    const auto unlessSyncing = [this] (std::function<void()> handler)
    {
        return [this, handler = std::move (handler)]
        {
            if (!syncingControls)
                handler();
        };
    };
    const auto onKnob = [&unlessSyncing] (std::function<void()> handler)
    { return [handler = unlessSyncing (std::move (handler))] (int) { handler(); }; };

    lane.sourceBox->onChange = unlessSyncing ([this, index] { handleModMatrixSourceChanged (index); });
    lane.sourceDetail1Box->onChange = unlessSyncing ([this, index] { handleModMatrixCadenceModeChanged (index); });
    lane.sourceDetailBox->onChange = unlessSyncing ([this, index] { handleModMatrixSourceDetailChanged (index); });
    lane.amountKnob->onValueChange = onKnob ([this, index] { captureModMatrixLane (index); });
    lane.destinationBox->onChange = unlessSyncing ([this, index] { handleModMatrixDestinationChanged (index); });
    lane.targetBox->onChange = unlessSyncing ([this, index] { handleModMatrixTargetChanged (index); });
    lane.selectionMethodBox->onChange = unlessSyncing (
        [this, index]
        {
            captureModMatrixLane (index);
            updateModMatrixRouteUiState (index);
        });
    lane.sourceDetail2Box->onChange = unlessSyncing ([this, index] { captureRouteUiAndSync (*this, index); });
    lane.rangeMinKnob->onValueChange = onKnob ([this, index] { handleModMatrixRangeKnobChanged (index, true); });
    lane.rangeMaxKnob->onValueChange = onKnob ([this, index] { handleModMatrixRangeKnobChanged (index, false); });
    lane.rowMenuButton->onClick = [this, index] { showModMatrixLaneMenu (index); };
}

Rules::LaneControls XYLoader::readModMatrixLaneControls (int index) const
{
    const auto& lane = modMatrixLanes[(size_t) index];
    // Knob values are whole numbers, rounded half away from zero.
    const auto knobValue = [] (const CircleKnob& knob) { return (int) std::lround (knob.slider.getValue()); };
    Rules::LaneControls shown;
    shown.sourceId = lane.sourceBox->getSelectedId();
    shown.sourceDetailId = lane.sourceDetailBox->getSelectedId();
    shown.cadenceModeId = lane.sourceDetail1Box->getSelectedId();
    shown.destinationId = lane.destinationBox->getSelectedId();
    shown.targetId = lane.targetBox->getSelectedId();
    shown.behaviourId = lane.sourceDetail2Box->getSelectedId();
    shown.amount = knobValue (*lane.amountKnob);
    shown.rangeMin = knobValue (*lane.rangeMinKnob);
    shown.rangeMax = knobValue (*lane.rangeMaxKnob);
    return shown;
}

void XYLoader::captureModMatrixLane (int index)
{
    if (!isBuiltModMatrixLane (index))
        return;
    const int rowIndex = getModMatrixRowIndexForLaneControl (index);
    auto& row = globalMatrixRows[(size_t) rowIndex];
    auto& lane = modMatrixLanes[(size_t) index];
    const auto ports = getMatrixPorts ? getMatrixPorts() : std::vector<MatrixPort>();
    const auto context = makeModMatrixContext (ports);
    const bool targetCleared = Rules::captureLane (row, readModMatrixLaneControls (index), context);
    {
        const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
        if (targetCleared)
            lane.targetBox->setSelectedId (1, juce::dontSendNotification);
        lane.rangeMinKnob->slider.setValue (row.rangeMin, juce::dontSendNotification);
        lane.rangeMaxKnob->slider.setValue (row.rangeMax, juce::dontSendNotification);
    }
    notifyModMatrixChanged();
}

void XYLoader::populateModMatrixSourceDetail (int index, int sourceId)
{
    auto& lane = modMatrixLanes[(size_t) index];
    auto& row = globalMatrixRows[(size_t) getModMatrixRowIndexForLaneControl (index)];
    const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
    if (ModMatrixRow::isCadenceSource (sourceId))
    {
        const auto ports = getMatrixPorts ? getMatrixPorts() : std::vector<MatrixPort>();
        const auto mode =
            Rules::cadenceModeItems (std::max (lane.destinationBox->getSelectedId(), 1), row.sourceDetailId);
        mirrorItems (*lane.sourceDetail1Box, lane.face.cadenceMode, mode);
        lane.face.cadenceMode = mode;
        row.sourceDetailId = mode.selectedId;
        const auto quantity = Rules::cadenceQuantityItems (ports, row.sourceDetail2Id);
        mirrorItems (*lane.sourceDetailBox, lane.face.sourceDetail, quantity);
        lane.face.sourceDetail = quantity;
        row.sourceDetail2Id = quantity.selectedId;
        return;
    }
    const auto details = Rules::sourceDetailItems (sourceId, lane.sourceDetailBox->getSelectedId(), blocks);
    mirrorItems (*lane.sourceDetailBox, lane.face.sourceDetail, details);
    lane.face.sourceDetail = details;
}

void XYLoader::handleModMatrixSourceChanged (int index)
{
    if (!isBuiltModMatrixLane (index))
        return;
    auto& lane = modMatrixLanes[(size_t) index];
    auto& row = globalMatrixRows[(size_t) getModMatrixRowIndexForLaneControl (index)];
    const int source = std::max (lane.sourceBox->getSelectedId(), 1);
    {
        const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
        lane.sourceDetailBox->setSelectedId (0, juce::dontSendNotification);
        // A pattern's notes start as a plain gate on every note: one fixed value, nothing chosen yet.
        if (ModMatrixRow::isPatternNoteSource (source) && !ModMatrixRow::isPatternNoteSource (row.sourceId))
        {
            row.eventSelectionMethodId = 1;
            Rules::clearChoices (row);
            row.eventPersistence = 0;
            row.eventBehaviorId = 0;
            row.amount = 1;
            lane.selectionMethodBox->setSelectedId (2, juce::dontSendNotification);
            lane.sourceDetail2Box->setSelectedId (1, juce::dontSendNotification);
        }
        // A step counter at depth 0 would do nothing.
        if ((source == 10 || source == 11) && std::lround (lane.amountKnob->slider.getValue()) == 0)
        {
            row.amount = 1;
            lane.amountKnob->slider.setValue (1, juce::dontSendNotification);
        }
    }
    if (learnLaneIndex == index)
        learnLaneIndex = -1;
    populateModMatrixSourceDetail (index, source);
    captureRouteUiAndSync (*this, index);
}

void XYLoader::handleModMatrixCadenceModeChanged (int index)
{
    if (!isBuiltModMatrixLane (index))
        return;
    auto& lane = modMatrixLanes[(size_t) index];
    auto& row = globalMatrixRows[(size_t) getModMatrixRowIndexForLaneControl (index)];
    if (!ModMatrixRow::isCadenceSource (lane.sourceBox->getSelectedId()))
        return;
    row.sourceDetailId = std::max (lane.sourceDetail1Box->getSelectedId(), 1);
    populateModMatrixSourceDetail (index, lane.sourceBox->getSelectedId());
    captureRouteUiAndSync (*this, index);
}

void XYLoader::handleModMatrixSourceDetailChanged (int index)
{
    if (!isBuiltModMatrixLane (index))
        return;
    auto& lane = modMatrixLanes[(size_t) index];
    if (lane.sourceBox->getSelectedId() == 2 && lane.sourceDetailBox->getSelectedId() == Rules::kMidiCcLearnId)
    {
        learnLaneIndex = index;
        return;
    }
    if (learnLaneIndex == index)
        learnLaneIndex = -1;
    captureRouteUiAndSync (*this, index);
}

void XYLoader::handleModMatrixDestinationChanged (int index)
{
    if (!isBuiltModMatrixLane (index))
        return;
    auto& lane = modMatrixLanes[(size_t) index];
    auto& row = globalMatrixRows[(size_t) getModMatrixRowIndexForLaneControl (index)];
    if (std::max (lane.destinationBox->getSelectedId(), 1) != row.destinationId)
    {
        Rules::clearChoices (row);
        row.eventBehaviorId = 0;
        row.amount = 1;
        const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
        lane.sourceDetail2Box->setSelectedId (1, juce::dontSendNotification);
    }
    if (ModMatrixRow::isCadenceSource (lane.sourceBox->getSelectedId()))
        populateModMatrixSourceDetail (index, lane.sourceBox->getSelectedId());
    updateModMatrixRangeKnobsForDestination (index, true);
    captureRouteUiAndSync (*this, index);
}

void XYLoader::handleModMatrixTargetChanged (int index)
{
    if (!isBuiltModMatrixLane (index))
        return;
    auto& lane = modMatrixLanes[(size_t) index];
    auto& row = globalMatrixRows[(size_t) getModMatrixRowIndexForLaneControl (index)];
    {
        const QuietCaptures quiet (*this);
        captureModMatrixLane (index);
    }

    // A void pattern passes notes through: it takes only velocity and octave.
    const int targetIndex = row.targetTypeId == 1 ? getBlockIndexForId (row.targetBlockId) : -1;
    const int d = row.destinationId;
    if (targetIndex >= 0 && blocks[(size_t) targetIndex].type == 1 && d != 1 && d != 4 && d != 15)
    {
        row.destinationId = 1;
        row.destinationBlockId = 0;
        Rules::clearChoices (row);
        row.eventBehaviorId = 0;
        const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
        lane.destinationBox->setSelectedId (1, juce::dontSendNotification);
    }
    updateModMatrixRangeKnobsForDestination (index, row.destinationId == 19);
    captureRouteUiAndSync (*this, index);
}

void XYLoader::handleModMatrixRangeKnobChanged (int index, bool minimum)
{
    if (!isBuiltModMatrixLane (index))
        return;
    auto& lane = modMatrixLanes[(size_t) index];
    auto& moved = minimum ? *lane.rangeMinKnob : *lane.rangeMaxKnob;
    auto& other = minimum ? *lane.rangeMaxKnob : *lane.rangeMinKnob;
    const double value = moved.slider.getValue();
    // The two ends never cross: the other end moves along.
    if (minimum ? other.slider.getValue() < value : value < other.slider.getValue())
        other.slider.setValue (value, juce::dontSendNotification);
    captureModMatrixLane (index);
}

void XYLoader::clearModMatrixLane (int index)
{
    if (!isBuiltModMatrixLane (index))
        return;
    handleModMatrixLaneMenuResult (getModMatrixRowIndexForLaneControl (index), 2);
}

void XYLoader::showModMatrixLaneMenu (int index)
{
    if (!isBuiltModMatrixLane (index))
        return;
    const int rowIndex = getModMatrixRowIndexForLaneControl (index);
    juce::PopupMenu menu;
    menu.addItem (1, globalMatrixRows[(size_t) rowIndex].enabled ? "Deactivate" : "Activate");
    menu.addSeparator();
    menu.addItem (2, "Clear");
    menu.addSeparator();
    menu.addItem (3, "Copy");
    menu.addItem (4, "Paste", hasCopiedMatrixRow);
    const auto& button = *modMatrixLanes[(size_t) index].rowMenuButton;
    presentMenu (menu, button.getScreenBounds(),
                 [safe = juce::Component::SafePointer<XYLoader> (this), rowIndex] (int result)
                 {
                     if (safe != nullptr && result != 0)
                         safe->handleModMatrixLaneMenuResult (rowIndex, result);
                 });
}

// Every item acts on the row the menu was opened for, even when the page changed meanwhile.
void XYLoader::handleModMatrixLaneMenuResult (int rowIndex, int result)
{
    if (rowIndex < 0 || rowIndex >= kGlobalMatrixRowCount)
        return;
    auto& row = globalMatrixRows[(size_t) rowIndex];
    switch (result)
    {
    case 1:
        row.enabled = !row.enabled;
        break;
    case 2:
        row = Rules::makeDefaultRow();
        break;
    case 3:
        copiedMatrixRow = row;
        hasCopiedMatrixRow = true;
        return;
    case 4:
        if (!hasCopiedMatrixRow)
            return;
        row = matrixedits::pastedRow (copiedMatrixRow, 52000 + rowIndex);
        break;
    default:
        return;
    }
    syncModMatrixControls();
    notifyModMatrixChanged();
    repaint();
}

bool XYLoader::handleIncomingMidiCCLearn (int controllerNumber)
{
    if (!isBuiltModMatrixLane (learnLaneIndex))
    {
        learnLaneIndex = -1;
        return false;
    }
    const int index = std::exchange (learnLaneIndex, -1);
    auto& lane = modMatrixLanes[(size_t) index];
    if (lane.sourceBox->getSelectedId() != 2)
        return false;
    const int item = std::clamp (controllerNumber, 0, 127) + 1;
    {
        const juce::ScopedValueSetter<bool> syncing (syncingControls, true);
        lane.sourceDetailBox->setSelectedId (item, juce::dontSendNotification);
    }
    auto& row = globalMatrixRows[(size_t) getModMatrixRowIndexForLaneControl (index)];
    row.sourceId = 2;
    row.sourceDetailId = item;
    captureRouteUiAndSync (*this, index);
    repaint();
    return true;
}
