// The StepFX page's title row: the pattern cluster (browser, key range, Load, Save) and the permanent sequence and
// routing controls. Routing choices edit the bound pattern; the choices that live in the sequence settings are only
// reported, and the window's provider says what to show.
#include "controls/EmbeddedImages.h"
#include "controls/WindowAlerts.h"
#include "persistence/VelmoPaths.h"
#include "stepfx/CcLaneRules.h"
#include "stepfx/StepEffects.h"
#include "stepfx/StepFxLookAndFeels.h"
#include "stepfx/TitleBarLayout.h"

#include <algorithm>
#include <cmath>

using namespace stepfx;

namespace
{
const juce::String kNoPatternSelected ("No Pattern Selected");
const juce::String kPatternWildcard ("*.vlm");
// Rows with this destination id are cleared when a pattern is made polyphonic, see
// onMonoPolyChosen.
constexpr int kPatternMatrixBankDestination = 3;
// On, a blue deep enough under the toggled brass sheen for its white name.
const juce::Colour kVelocityThroughOnFace (0xff2a5686);
const juce::Colour kVelocityThroughOffFace (0xff2a2a2a);
constexpr float kVelocityThroughOffNameAlpha = 0.62f;

void fillCombo (juce::ComboBox& combo, const RoutingItems& items)
{
    // Refilling is silent throughout: the choice handlers refill these combos themselves, and a
    // notification here would run them again. Id 0 marks a separator, since a JUCE combo keeps 0
    // for no selection.
    combo.clear (juce::dontSendNotification);
    for (const auto& item : items.items)
    {
        if (item.id == 0)
            combo.addSeparator();
        else
            combo.addItem (item.text, item.id);
    }
    combo.setSelectedId (items.selectedId, juce::dontSendNotification);
}
} // namespace

// Sets up the controls and their callbacks without settling which are shown: those added with
// addChildComponent stay hidden until updateTitleBarVisibility picks the set for the current mode.
void StepEffects::buildTitleBar()
{
    auto& browserButton = patternBrowser.getButton();
    browserButton.setLookAndFeel (&stepFxPatternTitleBrowserLF());
    browserButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    browserButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    browserButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.94f));
    browserButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white.withAlpha (0.94f));
    browserButton.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    // The folder is scanned when the list is asked for, not while the page is built.
    patternBrowser.rootDirectory = VelmoPaths::getPatternsDirectory();
    patternBrowser.wildcard = kPatternWildcard;
    patternBrowser.needsRefresh = true;
    patternBrowser.selectName (kNoPatternSelected, juce::dontSendNotification);
    // A file that does not load is not shown as the pattern's.
    patternBrowser.onFileSelected = [this] (const juce::File& file)
    { return onPatternFileChosen != nullptr && onPatternFileChosen (file); };
    addAndMakeVisible (patternBrowser);

    keyRangeLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    keyRangeLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.66f));
    keyRangeLabel.setJustificationType (juce::Justification::centredLeft);
    keyRangeLabel.setInterceptsMouseClicks (false, false);
    // One line only: a narrow label squeezes the range rather than breaking "C2 - C4" in two.
    keyRangeLabel.setBorderSize ({8, 0, 8, 0});
    keyRangeLabel.setMinimumHorizontalScale (0.6f);
    addAndMakeVisible (keyRangeLabel);
    voidPatternLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    voidPatternLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.94f));
    voidPatternLabel.setJustificationType (juce::Justification::centredLeft);
    voidPatternLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (voidPatternLabel);

    loadPatternButton.setIcon (loadEmbeddedImage ("load_icon.png"));
    loadPatternButton.setTooltip ("Load Pattern");
    loadPatternButton.onClick = [this]
    {
        if (onLoadPatternRequested)
            onLoadPatternRequested();
        else
            WindowAlerts::showAsync (juce::MessageBoxOptions()
                                         .withIconType (juce::MessageBoxIconType::InfoIcon)
                                         .withTitle ("Load Pattern")
                                         .withMessage ("Pattern loading window placeholder.")
                                         .withButton ("OK")
                                         .withAssociatedComponent (this));
    };
    savePatternButton.setIcon (loadEmbeddedImage ("save_icon.png"));
    savePatternButton.setTooltip ("Save Pattern");
    savePatternButton.onClick = [this]
    {
        if (onSavePatternRequested)
            onSavePatternRequested();
    };
    rightPanelButton.onClick = [this] { onRightPanelButtonClicked(); };
    showRightPanelButtonState();
    // The plate behind the three icons is near black: they are drawn light on it.
    for (auto* button : {&loadPatternButton, &savePatternButton, &rightPanelButton})
        button->setInkColour (juce::Colours::white.withAlpha (0.86f));
    addAndMakeVisible (loadPatternButton);
    addAndMakeVisible (savePatternButton);
    addAndMakeVisible (rightPanelButton);

    playModeCombo.setTooltip ("Play Mode");
    patternSyncCombo.setTooltip ("Pattern Sync");
    midiInCombo.setTooltip ("MIDI In");
    clockMultiplierCombo.setTooltip ("Pattern MIDI Clock Multiplier");
    midiOutCombo.setTooltip ("MIDI Out");
    // Item ids are the sync mode plus one, because 0 means no selection: Bar has id 3 and is
    // reported as mode 2 by onPatternSyncChosen.
    patternSyncCombo.addItem ("Sync: Free", 1);
    patternSyncCombo.addItem ("Sync: Beat", 2);
    patternSyncCombo.addItem ("Sync: Bar", 3);
    patternSyncCombo.setSelectedId (1, juce::dontSendNotification);
    // Here the id is the multiplier itself, so x4 is read back as 4 without a table.
    for (int m : {1, 2, 4, 8})
        clockMultiplierCombo.addItem ("x" + juce::String (m), m);
    clockMultiplierCombo.setSelectedId (1, juce::dontSendNotification);
    for (auto* combo : std::initializer_list<juce::ComboBox*>{&playModeCombo, &patternSyncCombo, &midiInCombo,
                                                              &clockMultiplierCombo, &midiOutCombo})
    {
        combo->setLookAndFeel (&vintageLookAndFeel);
        addChildComponent (*combo);
    }
    // Index 0 serves until the first refresh brings the provider's play mode.
    refreshSustainComboItems (0);
    playModeCombo.onChange = [this] { onPlayModeChosen(); };
    patternSyncCombo.onChange = [this] { onPatternSyncChosen(); };
    midiInCombo.onChange = [this] { onMidiInChosen(); };
    // A madrigal member's input picked again is chosen all the same: it then stands when a deleted fellow comes back.
    midiInCombo.onShownItemPickedAgain = [this]
    {
        if (getMadrigalRoutingContext().isMadrigalMember)
            onMidiInChosen();
    };
    clockMultiplierCombo.onChange = [this] { onClockMultiplierChosen(); };
    midiOutCombo.onChange = [this] { onMidiOutChosen(); };

    stepResetButton.setTooltip ("Step Reset");
    stepResetButton.onClick = [this]
    {
        if (onStepResetClicked)
            onStepResetClicked();
    };
    velocityThroughButton.setTooltip ("Velocity Through");
    // JUCE flips the toggle before calling onClick, so the handler reads the state just chosen.
    velocityThroughButton.setClickingTogglesState (true);
    velocityThroughButton.onClick = [this] { onVelocityThroughClicked(); };
    for (auto* button : {&stepResetButton, &velocityThroughButton})
    {
        button->setLookAndFeel (&vintageLookAndFeel);
        addChildComponent (*button);
    }

    voidOctaveShiftKnob.setTooltip ("Oct Shift");
    // The octave range is the starting one; applyOctaveShiftState widens it to 7 either way in
    // semitone mode.
    voidOctaveShiftKnob.slider.setRange (-2.0, 2.0, 1.0);
    voidOctaveShiftKnob.slider.setValue (0.0, juce::dontSendNotification);
    voidOctaveShiftKnob.onValueChange = [this] (int v) { onVoidOctaveShiftValue (v); };
    voidOctaveShiftKnob.onToggle = [this] { onVoidOctaveShiftToggled(); };
    addChildComponent (voidOctaveShiftKnob);
}

// ---- Pattern cluster --------------------------------------------------------------------------------------------

void StepEffects::setVoidPatternMode (bool isVoid)
{
    // The flag goes first because the calls after it depend on it: it selects the effective MIDI
    // input, the visible controls and the layout.
    voidPatternMode = isVoid;
    syncMidiLaneControlsFromModel();
    updateWidgetVisibility();
    relayoutAndRepaint();
}

void StepEffects::setSelectedPatternInfo (const juce::String& name, const juce::String& rangeText)
{
    patternBrowser.selectName (name.trim().isEmpty() ? kNoPatternSelected : name, juce::dontSendNotification);
    // The full range text is kept apart from the label, which may show a shortened form after a
    // layout. It has to be stored before the layout, which measures both forms.
    keyRangeText = rangeText;
    keyRangeLabel.setText (rangeText, juce::dontSendNotification);
    resized();
    repaint();
}

void StepEffects::clearSelectedPatternInfo()
{
    setSelectedPatternInfo (kNoPatternSelected, {});
}

void StepEffects::refreshPatternList()
{
    const auto folder = VelmoPaths::getPatternsDirectory();
    // The folder is looked up again on each refresh in case it has moved. A new scan is requested
    // only when folder or wildcard differ, so an unchanged setup leaves needsRefresh as it was.
    if (patternBrowser.rootDirectory != folder)
    {
        patternBrowser.rootDirectory = folder;
        patternBrowser.needsRefresh = true;
    }
    if (patternBrowser.wildcard != kPatternWildcard)
    {
        patternBrowser.wildcard = kPatternWildcard;
        patternBrowser.needsRefresh = true;
    }
    patternBrowser.refreshList();
}

void StepEffects::selectPatternByFile (const juce::File& file)
{
    // A default File means no file, and the shown selection is left as it is.
    if (file == juce::File())
        return;
    // A pattern from outside the list has no entry to select, so only its name is shown, without
    // the extension.
    if (patternBrowser.indexOf (file) >= 0)
        patternBrowser.selectFile (file, juce::dontSendNotification);
    else
        patternBrowser.selectName (file.getFileNameWithoutExtension(), juce::dontSendNotification);
    // The name's width decides whether the key range keeps its room.
    resized();
}

void StepEffects::selectPatternByName (const juce::String& name)
{
    patternBrowser.selectName (name.trim().isEmpty() ? kNoPatternSelected : name, juce::dontSendNotification);
    resized();
}

namespace
{
// What the right-panel button offers in each of its states: the pane its next click shows or hides.
struct RightPanelStep
{
    const char* icon;
    const char* tooltip;
};
// The order is tied to the callback choice in onRightPanelButtonClicked: index 0 toggles the
// comments, 1 the settings and 2 the display.
constexpr RightPanelStep kRightPanelSteps[] = {
    {"comments_icon.png", "Comments"},
    {"settings_icon.png", "Settings"},
    {"displays_icon.png", "Dynamic Display"},
};
} // namespace

void StepEffects::showRightPanelButtonState()
{
    const auto& step = kRightPanelSteps[rightPanelButtonState];
    rightPanelButton.setIcon (loadEmbeddedImage (step.icon));
    rightPanelButton.setTooltip (step.tooltip);
}

void StepEffects::onRightPanelButtonClicked()
{
    // The click acts on the state that was showing, while the button moves on to the next: from 2
    // it wraps to (2 + 1) % 3 = 0, shows the comments icon and toggles the dynamic display. The
    // button steps even if no callback is set, and the callback runs last, when the new icon is in
    // place.
    const int stepped = rightPanelButtonState;
    rightPanelButtonState = (stepped + 1) % (int) std::size (kRightPanelSteps);
    showRightPanelButtonState();
    const auto& toggle = stepped == 0   ? onToggleCommentsPane
                         : stepped == 1 ? onToggleSettingsPane
                                        : onToggleDynamicDisplayPane;
    if (toggle)
        toggle();
}

// ---- Layout and visibility ----------------------------------------------------------------------------------------

MidiInput StepEffects::getEffectiveMidiInput() const
{
    // Without a model a default input is returned, so layout and visibility code can ask before a
    // pattern is bound.
    return model != nullptr ? effectiveMidiInput (*model, voidPatternMode) : MidiInput{};
}

void StepEffects::layoutPatternTitleControls (juce::Rectangle<int> area)
{
    // Refreshing comes first so that the controls hold the provider's current values before they
    // are placed.
    refreshPermanentSequenceControlsFromModel();
    // The test matches the one in updateTitleBarVisibility; if they differed, the combo could be
    // shown without room or leave an empty gap.
    const bool multiplier = !voidPatternMode && getEffectiveMidiInput().isFromPattern();
    const auto shortRange = shortKeyRangeText (keyRangeText);
    const auto rangeFont = keyRangeLabel.getFont();
    // Widths are rounded up: a text 40.2 pixels wide asks for 41, where cutting to 40 would leave
    // it too narrow a space.
    const TitleTextWidths texts{
        StepFxPatternTitleBrowserLookAndFeel::nameWidth (patternBrowser.getButton().getButtonText()),
        (int) std::ceil (rangeFont.getStringWidthFloat (keyRangeText)),
        (int) std::ceil (rangeFont.getStringWidthFloat (shortRange))};
    const auto l = computeTitleBarLayout (area, voidPatternMode, multiplier, texts);
    // The label is set at each layout, so the full range comes back once there is room for it.
    keyRangeLabel.setText (l.keyRangeShort ? shortRange : keyRangeText, juce::dontSendNotification);
    playModeCombo.setBounds (l.playMode);
    stepResetButton.setBounds (l.stepReset);
    clockMultiplierCombo.setBounds (l.clockMultiplier);
    midiInCombo.setBounds (l.midiIn);
    midiOutCombo.setBounds (l.midiOut);
    patternSyncCombo.setBounds (l.patternSync);
    velocityThroughButton.setBounds (l.velocityThrough);
    voidOctaveShiftKnob.setBounds (l.octaveShift);
    patternBrowser.setBounds (l.browser);
    keyRangeLabel.setBounds (l.keyRange);
    loadPatternButton.setBounds (l.load);
    savePatternButton.setBounds (l.save);
    rightPanelButton.setBounds (l.rightPanel);
    voidPatternLabel.setBounds (l.voidLabel);
}

void StepEffects::updateTitleBarVisibility()
{
    const bool normal = !voidPatternMode;
    for (juce::Component* c :
         {(juce::Component*) &patternBrowser, (juce::Component*) &keyRangeLabel, (juce::Component*) &loadPatternButton,
          (juce::Component*) &savePatternButton, (juce::Component*) &rightPanelButton,
          (juce::Component*) &playModeCombo, (juce::Component*) &stepResetButton, (juce::Component*) &patternSyncCombo})
        c->setVisible (normal);
    voidPatternLabel.setVisible (voidPatternMode);
    voidOctaveShiftKnob.setVisible (voidPatternMode);
    midiInCombo.setVisible (true);
    midiOutCombo.setVisible (true);
    velocityThroughButton.setVisible (true);
    // Depends on the input as well as the mode, so this has to run again after a change of MIDI
    // In.
    clockMultiplierCombo.setVisible (normal && getEffectiveMidiInput().isFromPattern());
}

// ---- Refresh from the window's provider --------------------------------------------------------------------------

StepEffects::PermanentSequenceControlState StepEffects::currentPermanentSequenceControlState() const
{
    return permanentSequenceControlStateProvider ? permanentSequenceControlStateProvider()
                                                 : PermanentSequenceControlState{};
}

void StepEffects::refreshSustainComboItems (int playModeIndex)
{
    // The list depends on whether the input comes from a pattern, so it is rebuilt with each
    // refresh and not just reselected.
    fillCombo (playModeCombo, playModeItems (playModeIndex, getEffectiveMidiInput().isFromPattern()));
}

void StepEffects::applyOctaveShiftState (const PermanentSequenceControlState& state)
{
    auto& knob = voidOctaveShiftKnob;
    knob.toggled = state.semitoneShiftMode;
    const int limit = state.semitoneShiftMode ? 7 : 2;
    // The range has to be set before the value, because the slider limits a value to its current
    // range: a semitone shift of 5 would end as 2 under the octave range. An octave shift of 3
    // from the provider is cut to 2.
    knob.slider.setRange (-limit, limit, 1.0);
    const int value = state.semitoneShiftMode ? state.semitoneShift : state.octaveShift;
    knob.slider.setValue (std::clamp (value, -limit, limit), juce::dontSendNotification);
    knob.repaint();
}

void StepEffects::refreshPermanentSequenceControlsFromModel()
{
    const auto state = currentPermanentSequenceControlState();
    // MIDI In, MIDI Out and the clock multiplier are not in this list: controlsEnabled does not
    // affect them here.
    for (juce::Component* c : {(juce::Component*) &playModeCombo, (juce::Component*) &stepResetButton,
                               (juce::Component*) &velocityThroughButton, (juce::Component*) &patternSyncCombo})
        c->setEnabled (state.controlsEnabled);
    if (voidOctaveShiftKnob.isInteractive() != state.controlsEnabled)
    {
        voidOctaveShiftKnob.setInteractive (state.controlsEnabled);
        voidOctaveShiftKnob.repaint();
    }
    if (!state.controlsEnabled)
        return;

    refreshSustainComboItems (state.playModeIndex);
    applyOctaveShiftState (state);

    const bool on = state.velocityThrough;
    velocityThroughButton.setToggleState (on, juce::dontSendNotification);
    // Off is a darker face and a dimmer name, not the faded look of a control that cannot be used: the musician
    // still reads what a click would switch on.
    const auto face = on ? kVelocityThroughOnFace : kVelocityThroughOffFace;
    velocityThroughButton.setColour (juce::TextButton::buttonColourId, face);
    velocityThroughButton.setColour (juce::TextButton::buttonOnColourId, face);
    velocityThroughButton.setColour (juce::TextButton::textColourOffId,
                                     juce::Colours::white.withAlpha (on ? 1.0f : kVelocityThroughOffNameAlpha));
    velocityThroughButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);

    patternSyncCombo.setSelectedId (patternSyncItemId (state.patternSyncMode), juce::dontSendNotification);
}

// ---- What the choices do -----------------------------------------------------------------------------------------

void StepEffects::onMonoPolyChosen()
{
    if (model == nullptr)
        return;
    // Id 2 is polyphonic; any other, including 0 for no selection, counts as monophonic.
    const bool poly = monoPolyCombo.getSelectedId() == 2;
    model->midiInputHandling = poly ? 1 : 0;
    // A polyphonic pattern plays its banks by held notes, so matrix rows that switch the bank would fight them.
    if (poly)
        for (auto& row : model->patternMatrix)
            if (row.destinationId == kPatternMatrixBankDestination)
                row = ModMatrixRow{};
    // The panel is synced after the rows are cleared, otherwise it would still show the bank rows
    // just removed.
    syncPatternMatrixControlsFromModel();
    updateBankButtonAppearance();
    notifyChanged();
}

void StepEffects::onPlayModeChosen()
{
    const int id = playModeCombo.getSelectedId();
    if (id == 0)
        return;
    // Ids 1 to 5 become play modes 0 to 4; the clamp keeps a higher id from passing on a mode
    // above 4.
    if (onPlayModeChanged)
        onPlayModeChanged (std::clamp (id - 1, 0, 4));
    // The combo is refilled from the provider after the callback, so a mode the window did not
    // take over does not stay showing.
    refreshPermanentSequenceControlsFromModel();
    repaint();
}

void StepEffects::onPatternSyncChosen()
{
    const int id = patternSyncCombo.getSelectedId();
    if (id == 0)
        return;
    // The item list is fixed at ids 1 to 3, so the modes passed on are 0 to 2.
    if (onPatternSyncChanged)
        onPatternSyncChanged (id - 1);
    refreshPermanentSequenceControlsFromModel();
}

void StepEffects::onVelocityThroughClicked()
{
    if (onVelocityThroughChanged)
        onVelocityThroughChanged (velocityThroughButton.getToggleState());
    // Takes the toggle back to the provider's value, which undoes the click if the change was not
    // accepted.
    refreshPermanentSequenceControlsFromModel();
    repaint();
}

void StepEffects::onVoidOctaveShiftValue (int value)
{
    if (!voidPatternMode)
        return;
    // The knob's mode decides which shift is reported. The limits match those in
    // applyOctaveShiftState and have to change with them.
    if (voidOctaveShiftKnob.toggled)
    {
        if (onVoidSemitoneShiftChanged)
            onVoidSemitoneShiftChanged (std::clamp (value, -7, 7));
    }
    else if (onVoidOctaveShiftChanged)
    {
        onVoidOctaveShiftChanged (std::clamp (value, -2, 2));
    }
}

void StepEffects::onVoidOctaveShiftToggled()
{
    if (!voidPatternMode)
        return;
    if (onVoidShiftModeChanged)
        onVoidShiftModeChanged (voidOctaveShiftKnob.toggled);
    // The window is told first and then asked, so the knob takes the range and value of the new
    // mode: on a change to semitones the range goes from 2 to 7 either way.
    applyOctaveShiftState (currentPermanentSequenceControlState());
}

void StepEffects::refreshMidiInComboItems()
{
    if (model == nullptr)
        return;
    const auto context = getMadrigalRoutingContext();
    const auto input = getEffectiveMidiInput();
    // The two lists use different decoders, which onMidiInChosen picks by the same membership
    // test. If membership changes, the combo has to be refilled before an id from it is read.
    if (context.isMadrigalMember)
        fillCombo (midiInCombo,
                   madrigalMidiInItems (context.otherMemberPatterns, context.receivesMadrigalInput, input));
    else
        fillCombo (midiInCombo,
                   midiInItems (sourcePatternsProvider ? sourcePatternsProvider() : SourcePatternList{}, input));
}

void StepEffects::refreshMidiOutComboItems()
{
    if (model == nullptr)
        return;
    const auto context = getMadrigalRoutingContext();
    fillCombo (midiOutCombo, midiOutItems (context.isMadrigalMember, context.usesMadrigalOutput,
                                           effectiveMidiOutCode (*model, voidPatternMode)));
}

void StepEffects::selectMidiInItemFromModel()
{
    // Changes the selection only, not the items; used to put the combo back when a choice is
    // turned down.
    midiInCombo.setSelectedId (midiInItemIdFor (getEffectiveMidiInput()), juce::dontSendNotification);
}

void StepEffects::onMidiInChosen()
{
    const int id = midiInCombo.getSelectedId();
    if (model == nullptr || id == 0)
        return;
    if (getMadrigalRoutingContext().isMadrigalMember)
    {
        // The madrigal's routes belong to the window; the combo is rebuilt from what it then holds, so a route it
        // refused is not left showing.
        if (const auto choice = decodeMadrigalInItem (id); choice.has_value() && onMadrigalMidiInChanged)
            onMadrigalMidiInChanged (choice->receivesMadrigalInput, choice->sourcePatternIndex);
        refreshMidiInComboItems();
        return;
    }

    const auto choice = decodeMidiInItem (id);
    if (!choice.has_value())
    {
        selectMidiInItemFromModel();
        return;
    }
    const int code = choice->code;
    // Only code 1000 carries a source index; for other codes -1 clears an earlier one.
    const int source = code == 1000 ? choice->source : -1;
    // Codes 1100 to 1107 map to the indices 0 to 7, so 1103 asks about 3. A refusal returns before
    // the model is touched; with no callback set the choice is accepted.
    if (code >= 1100 && code <= 1107 && canReceiveMidiPool && !canReceiveMidiPool (code - 1100))
    {
        selectMidiInItemFromModel();
        return;
    }

    // The choice goes to the pattern unless a cue bank with its own MIDI input is in use; void
    // mode writes to the pattern in either case.
    auto* cue = cueBankData();
    if (voidPatternMode || !cue->separateMidiInput)
    {
        model->midiInChannel = code;
        model->internalMidiSourceBlock = source;
        // The banks follow the pattern's channel, except that code 1000 gives them -1, as the
        // source index is stored on the pattern alone.
        for (auto& bank : model->banks)
            bank.midiInChannel = code == 1000 ? -1 : code;
    }
    else
    {
        cue->midiInOverrideChannel = code;
        cue->internalMidiSourceBlock = source;
    }
    // Trig Cycle follows the source pattern's cycle: without one, the pattern falls back to Trig Free.
    if (!getEffectiveMidiInput().isFromPattern() && currentPermanentSequenceControlState().playModeIndex == 3 &&
        onPlayModeChanged)
        onPlayModeChanged (4);
    // The refreshes wait until the input is stored and the play mode settled, since the item lists
    // and the multiplier's visibility derive from the input. Visibility is set before the layout,
    // and notifyChanged comes last, once model and controls agree.
    refreshMidiInComboItems();
    clockMultiplierCombo.setSelectedId (normalisedClockMultiplier (getEffectiveMidiInput().multiplier),
                                        juce::dontSendNotification);
    refreshPermanentSequenceControlsFromModel();
    updateWidgetVisibility();
    relayoutAndRepaint();
    notifyChanged();
}

void StepEffects::onClockMultiplierChosen()
{
    const int id = clockMultiplierCombo.getSelectedId();
    if (model == nullptr || id == 0)
        return;
    const int multiplier = normalisedClockMultiplier (id);
    auto* cue = cueBankData();
    // The multiplier is stored beside the input it belongs to, using the same choice between cue
    // and pattern as onMidiInChosen; a multiplier written to the other place would not go with the
    // chosen source.
    if (!voidPatternMode && cue->separateMidiInput)
        cue->internalMidiClockMultiplier = multiplier;
    else
        model->internalMidiClockMultiplier = multiplier;
    notifyChanged();
}

void StepEffects::onMidiOutChosen()
{
    const int id = midiOutCombo.getSelectedId();
    if (model == nullptr || id == 0)
        return;
    if (getMadrigalRoutingContext().isMadrigalMember)
    {
        // Only these two items mean something to a madrigal; another id is dropped and the refill
        // below restores the selection.
        if ((id == kOutNoneItemId || id == kMadrigalOutItemId) && onMadrigalMidiOutChanged)
            onMadrigalMidiOutChanged (id == kMadrigalOutItemId);
        refreshMidiOutComboItems();
        return;
    }
    const int code = midiOutCodeFor (id);
    auto* cue = cueBankData();
    // Input and output can be separate independently: a cue with its own input only still sends
    // its output choice to the pattern.
    if (!voidPatternMode && cue->separateMidiOutput)
        cue->midiOutChannel = code;
    else
        model->midiOutChannel = code;
    // Called after the channel is stored and before the change is announced, so that the entries
    // are written by then too.
    writeMidiLaneConfigIntoEntries();
    relayoutAndRepaint();
    notifyChanged();
}
