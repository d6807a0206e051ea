/*
 * Carries out the edits of the playing direction, the chord stack and the clock. Direction and
 * stack handlers change `working` and pass it on through saveCurrentDirectionBank or
 * saveCurrentBankFromKnobs, whereas clock handlers write the selected ClockBank in `settings`
 * themselves. Picking another direction or stack bank saves the one being left, moves the
 * selection and then loads the new one, in that order. Steps, notes and clock reads are added and
 * removed at the end of their arrays by changing a count.
 */
#include "pages/SequenceControls.h"

#include <algorithm>

// The edits of the Direction, Stack and Clock columns. Each handler changes the panel's own state first, then saves
// the bank, then lays out and repaints, then raises its callbacks; a clock push always comes before the clock change.

namespace
{
// Takes callbacks without arguments only; those that pass a value are tested for emptiness where
// they are called.
void raise (const std::function<void()>& callback)
{
    if (callback)
        callback();
}
} // namespace

//======================================================================================================================
// Direction.

void SequenceControls::installDirectionHandlers()
{
    methodButton.onClick = [this]
    {
        if (settings == nullptr)
            return;
        auto& d = working.direction;
        // The clamp comes before the step, so a stray stored value still lands in the cycle: 2
        // goes to 0, and a 7 counts as 2 and goes to 0 as well.
        d.loopState = (std::clamp (d.loopState, 0, 2) + 1) % 3;
        updateMethodButtonText();
        saveCurrentDirectionBank();
        if (onLoopStateChanged)
            onLoopStateChanged (d.loopState);
    };

    rangeKnob.onValueChange = [this] (int v)
    {
        if (settings == nullptr)
            return;
        // Range lives in the settings, not in `working.direction`, with one field for semitones (0
        // to 11) and one for octaves (0 to 8), so each unit remembers its own value.
        if (rangeKnob.toggled)
            settings->rangeSemitones = std::clamp (v, 0, 11);
        else
            settings->rangeOctaves = std::clamp (v, 0, 8);
        saveCurrentDirectionBank();
        raise (onSettingsChanged);
    };

    // A click has already flipped the knob: the value it showed belongs to the mode it left.
    rangeKnob.onToggle = [this]
    {
        if (settings == nullptr)
            return;
        auto& s = *settings;
        // Taken before the range changes: 11 semitones read after setRange (0, 8, 1) would come
        // back as 8.
        const int shown = (int) rangeKnob.slider.getValue();
        // The old unit's field gets the shown value and the slider then shows the new unit's
        // stored one. With 3 octaves showing and 7 semitones stored, the switch saves the 3 and
        // shows 7, without notifying the slider's listeners.
        if (rangeKnob.toggled)
        {
            s.rangeOctaves = std::clamp (shown, 0, 8);
            rangeKnob.slider.setRange (0, 11, 1);
            rangeKnob.slider.setValue (std::clamp (s.rangeSemitones, 0, 11), juce::dontSendNotification);
        }
        else
        {
            s.rangeSemitones = std::clamp (shown, 0, 11);
            rangeKnob.slider.setRange (0, 8, 1);
            rangeKnob.slider.setValue (std::clamp (s.rangeOctaves, 0, 8), juce::dontSendNotification);
        }
        // The mode flag joins both values in the settings before the bank is saved, so the save
        // sees the three of them in step.
        s.rangeSemitoneMode = rangeKnob.toggled;
        saveCurrentDirectionBank();
        rangeKnob.repaint();
        raise (onSettingsChanged);
    };

    directionReadButton.onClick = [this]
    {
        if (settings == nullptr)
            return;
        auto& d = working.direction;
        // Four directions in a ring, 0 to 3, with 3 going back to 0.
        d.direction = (std::clamp (d.direction, 0, 3) + 1) % 4;
        updateDirectionButtonText();
        saveCurrentDirectionBank();
        raise (onColumnEdited);
    };

    removeDirectionStepButton.onClick = [this] { removeStepKnob(); };
    addDirectionStepButton.onClick = [this] { addStepKnob(); };

    // The same index serves the knob and its slot in `stepValues`, so there must not be more knobs
    // than slots.
    for (int i = 0; i < directionStepKnobs.size(); ++i)
        directionStepKnobs[i]->onValueChange = [this, i] (int v)
        {
            if (settings == nullptr)
                return;
            working.direction.stepValues[(size_t) i] = std::clamp (v, -12, 12);
            saveCurrentDirectionBank();
            raise (onColumnEdited);
        };

    for (int k = 0; k < (int) directionBankButtons.size(); ++k)
    {
        // A single click picks the bank to edit; a double click also makes it the global bank,
        // which knobs without an index of their own follow.
        directionBankButtons[(size_t) k].onClick = [this, k] { selectDirectionBank (k, false); };
        directionBankButtons[(size_t) k].onDoubleClick = [this, k] { selectDirectionBank (k, true); };
    }

    skipRestButton.onClick = [this]
    {
        if (settings == nullptr)
            return;
        // The toggle state is taken as the new one, so the button has to flip itself before
        // onClick runs.
        working.direction.stepRest = skipRestButton.getToggleState();
        skipRestButton.setButtonText (working.direction.stepRest ? "R" : "S");
        saveCurrentDirectionBank();
        raise (onDirectionBankChanged);
    };
}

void SequenceControls::selectDirectionBank (int bank, bool makeGlobal)
{
    if (settings == nullptr)
        return;
    // Saved while `selectedDirBank` still names the bank being left, so that pending edits stay
    // with it and not with the bank being picked.
    saveCurrentDirectionBank();
    settings->selectedDirBank = bank;
    if (makeGlobal)
        settings->globalDirBankIdx = bank;
    // The bank's saved Range becomes the Range that plays.
    loadDirectionBank (bank, false);
    // Runs after `globalDirBankIdx` is set, so the column 1 knobs that follow the global bank are
    // set up from the new one.
    if (makeGlobal)
        followGlobalDirectionBank();
    repaintDirectionBankButtons();
    repaint();
    // A plain selection raises neither callback here. A new global bank does, since it changes
    // what the following knobs stand for.
    if (makeGlobal)
    {
        raise (onColumnEdited);
        raise (onDirectionBankChanged);
    }
}

void SequenceControls::addStepKnob()
{
    auto& d = working.direction;
    if (settings == nullptr || d.stepCount >= SequencePanelWorkingCopy::kMaxDirectionSteps)
        return;
    // A negative count passes the limit test above, so it is raised to 0 before it serves as an
    // index. The count names the first hidden knob: with 1 step, knob 1 appears and the count
    // becomes 2.
    d.stepCount = std::max (d.stepCount, 0);
    // The knob comes back with the value it last had.
    directionStepKnobs[d.stepCount]->slider.setValue (d.stepValues[(size_t) d.stepCount], juce::dontSendNotification);
    directionStepKnobs[d.stepCount]->setVisible (true);
    ++d.stepCount;
    directionStepCountChanged();
}

void SequenceControls::removeStepKnob()
{
    auto& d = working.direction;
    if (settings == nullptr || d.stepCount <= 0)
        return;
    // Lowered first, so the count then names the last visible knob: from 2 steps it drops to 1 and
    // knob 1 is hidden. Its entry in `stepValues` stays, which is what addStepKnob brings back.
    --d.stepCount;
    directionStepKnobs[d.stepCount]->setVisible (false);
    directionStepCountChanged();
}

// The shared end of adding and removing a step; the count must already have its new value.
void SequenceControls::directionStepCountChanged()
{
    saveCurrentDirectionBank();
    updateDirectionReadAvailability();
    // The argument is true when no steps are left, and false as soon as there is one.
    if (onPerStepDirectionChanged)
        onPerStepDirectionChanged (working.direction.stepCount == 0);
    // The layout has to be redone before the repaint because a knob has just appeared or gone.
    resized();
    repaint();
    raise (onColumnEdited);
}

//======================================================================================================================
// Stack.

void SequenceControls::installStackHandlers()
{
    removeStackNoteButton.onClick = [this] { removeStackKnob(); };
    addStackNoteButton.onClick = [this] { addStackKnob(); };

    stackArpKnob.onValueChange = [this] (int v)
    {
        if (settings == nullptr)
            return;
        working.stack.arp = v;
        // Runs between the edit and the save, so that whatever it changes in `working` for the
        // ratchet mode is saved along with the new arp value.
        sequence_panel::applyStackRatchetModeToArp (working);
        saveCurrentBankFromKnobs();
        raise (onStackChanged);
    };
    stackGateKnob.onValueChange = [this] (int v)
    {
        if (settings == nullptr)
            return;
        // The gate cannot exceed the number of notes: with 3 notes, a 5 becomes 3. The note count
        // must not be negative, or the bounds of std::clamp would be reversed.
        working.stack.gate = std::clamp (v, 0, working.stack.noteCount);
        saveCurrentBankFromKnobs();
        raise (onStackChanged);
    };

    stackRatchetButton.onClick = [this]
    {
        if (settings == nullptr)
            return;
        working.stack.ratchetMode = (std::clamp (working.stack.ratchetMode, 0, 2) + 1) % 3;
        updateStackRatchetButtonText();
        saveCurrentBankFromKnobs();
        raise (onStackChanged);
    };

    // The panel listens to the button's presses: a popup press opens "Ignore Method" and never cycles the method.
    stackMethodButton.addMouseListener (this, false);
    stackMethodButton.onClick = [this]
    {
        // std::exchange reads the flag and clears it in one go. It stands first in the condition
        // so that it is cleared even without settings; a flag left set would swallow the next
        // ordinary click.
        if (std::exchange (stackMethodPopupPress, false) || settings == nullptr)
            return;
        auto& st = working.stack;
        st.method = (std::clamp (st.method, 0, 1) + 1) % 2;
        // Going back to method 0 also drops the ignore flag, so it does not return by itself when
        // the next click brings method 1.
        if (st.method == 0)
            st.reachIgnoresMethod = false;
        updateStackMethodButtonText();
        saveCurrentBankFromKnobs();
        raise (onStackChanged);
    };

    for (int i = 0; i < stackNoteKnobs.size(); ++i)
    {
        auto* knob = stackNoteKnobs[i];
        knob->onValueChange = [this, i] (int v)
        {
            if (settings == nullptr)
                return;
            // The same limits hold in both units, so the toggle below changes only what the number
            // means and leaves the number alone. Contrast Range, which keeps one value per unit.
            working.stack.notes[(size_t) i].offset = std::clamp (v, -24, 24);
            saveCurrentBankFromKnobs();
            raise (onStackChanged);
        };
        knob->onToggle = [this, i, knob]
        {
            if (settings == nullptr)
                return;
            working.stack.notes[(size_t) i].isSemitone = knob->toggled;
            saveCurrentBankFromKnobs();
            raise (onStackChanged);
        };
    }

    for (int k = 0; k < (int) stackBankButtons.size(); ++k)
    {
        stackBankButtons[(size_t) k].onClick = [this, k] { selectStackBank (k, false); };
        stackBankButtons[(size_t) k].onDoubleClick = [this, k] { selectStackBank (k, true); };
    }
}

void SequenceControls::selectStackBank (int bank, bool makeGlobal)
{
    if (settings == nullptr)
        return;
    // Saved while `selectedStkBank` still names the old bank; loading first would replace the
    // edits not yet saved.
    saveCurrentBankFromKnobs();
    settings->selectedStkBank = bank;
    if (makeGlobal)
        settings->globalStkBankIdx = bank;
    loadBankIntoKnobs (bank);
    repaintBankButtons();
    if (!makeGlobal)
        repaint();
    // Raised for a plain selection too, unlike the direction banks, which raise their callbacks
    // only for a new global bank.
    raise (onStackChanged);
}

void SequenceControls::addStackKnob()
{
    auto& st = working.stack;
    if (settings == nullptr || st.noteCount >= SequencePanelWorkingCopy::kMaxStackNotes)
        return;
    saveCurrentBankFromKnobs();
    // The old count is the index of the first free slot: with 1 note, slot 1 is filled and the
    // count is then set to 2. A new note starts at offset 1, not in semitones, whatever the slot
    // held before.
    st.notes[(size_t) st.noteCount] = StackEntry{1, false};
    auto& knob = *stackNoteKnobs[st.noteCount];
    // The knob is set by hand to match the entry, since a value set without notification runs no
    // handler that would copy one to the other.
    knob.slider.setValue (1, juce::dontSendNotification);
    knob.toggled = false;
    updateStackKnobCount (st.noteCount + 1);
    stackNoteCountChanged();
}

void SequenceControls::removeStackKnob()
{
    auto& st = working.stack;
    if (settings == nullptr || st.noteCount <= 0)
        return;
    saveCurrentBankFromKnobs();
    // The last note is the one that goes; the notes before it keep their places and values.
    updateStackKnobCount (st.noteCount - 1);
    stackNoteCountChanged();
}

void SequenceControls::stackNoteCountChanged()
{
    // Every note of the new chord sounds.
    working.stack.gate = working.stack.noteCount;
    // A gate the user had lowered is therefore not kept: with 2 notes and a gate of 1, adding a
    // note gives a gate of 3.
    stackGateKnob.slider.setValue (working.stack.gate, juce::dontSendNotification);
    // The callers saved before the count changed, so this second save is what records the new
    // count and gate.
    saveCurrentBankFromKnobs();
    resized();
    repaint();
    raise (onStackChanged);
}

juce::PopupMenu SequenceControls::buildIgnoreMethodMenu() const
{
    juce::PopupMenu menu;
    // The item's id must not be 0, because that is the result a menu reports when it is dismissed
    // without a choice.
    menu.addItem (1, "Ignore Method", true, working.stack.reachIgnoresMethod);
    return menu;
}

void SequenceControls::showIgnoreMethodMenu()
{
    // The menu answers later, when the panel may have been deleted or bound again. The safe
    // pointer turns null in the first case, and a generation that no longer matches drops the
    // answer in the second.
    juce::Component::SafePointer<SequenceControls> safe (this);
    buildIgnoreMethodMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&stackMethodButton),
                                           [safe, generation = bindGeneration] (int result)
                                           {
                                               if (safe != nullptr && safe->bindGeneration == generation)
                                                   safe->handleIgnoreMethodMenuResult (result);
                                           });
}

void SequenceControls::handleIgnoreMethodMenuResult (int result)
{
    if (result != 1 || settings == nullptr)
        return;
    working.stack.reachIgnoresMethod = !working.stack.reachIgnoresMethod;
    updateStackMethodButtonText();
    saveCurrentBankFromKnobs();
    raise (onStackChanged);
}

//======================================================================================================================
// Clock.

ClockBank& SequenceControls::selectedClockBank()
{
    // Needs non-null `settings`, which callers test first. A stored index out of range is clamped,
    // and the reference points into the settings themselves, so it should be fetched anew for each
    // edit.
    return settings->clockBanks[(size_t) sequence_panel::clampedClockBank (settings->selectedClkBank)];
}

// The short ending for edits that need no layout work. Handlers that do more between the push and
// the callback make the two calls themselves.
void SequenceControls::clockEdited()
{
    pushActiveClockBankToEngine();
    raise (onClockChanged);
}

void SequenceControls::installClockHandlers()
{
    clockModeButton.onClick = [this]
    {
        if (settings == nullptr)
            return;
        auto& bank = selectedClockBank();
        auto& c = working.clock;
        // Steps on from the bank's stored mode and copies the result into `working`, which also
        // brings the two back in line if they had drifted apart.
        c.clockMode = bank.clockModeState = (std::clamp (bank.clockModeState, 0, 2) + 1) % 3;
        applyClockModeToResolutionKnob();
        updateClockModeButtonText();
        updateResolutionRhythmControlsVisibility();
        resized();
        // The marked tick belongs to the old mode, so it is cleared before the bank reaches the
        // engine.
        setActiveClockTick (-1);
        pushActiveClockBankToEngine();
        resolutionKnob.repaint();
        if (onClockResolutionChanged)
            onClockResolutionChanged (bank.clockResolutionValue);
        raise (onClockChanged);
    };

    resolutionKnob.onValueChange = [this] (int v)
    {
        if (settings == nullptr)
            return;
        auto& bank = selectedClockBank();
        auto& c = working.clock;
        // One knob serves three modes: a position looked up as a resolution, a beat unit from 1 to
        // 3, or a fit value that is shown from 1 but stored from 0, so position 5 is stored as 4.
        if (c.clockMode == 0)
        {
            c.resolution = bank.clockResolutionValue = resolutionForKnobPosition (v);
            if (onClockResolutionChanged)
                onClockResolutionChanged (c.resolution);
        }
        else if (c.clockMode == 1)
        {
            c.lpbBeatUnit = bank.clockLpbBeatUnit = std::clamp (v, 1, 3);
        }
        else
        {
            c.fitValue = bank.clockFitValue = std::clamp (v, 1, 5) - 1;
        }
        clockEdited();
    };

    rhythmBox.onChange = [this]
    {
        if (settings == nullptr)
            return;
        // Combo box ids start at 1, as 0 means nothing is selected. Id 3 gives rhythm 2, and an
        // empty selection gives -1, which the clamp turns into 0.
        working.clock.rhythm = selectedClockBank().clockRhythmMode = std::clamp (rhythmBox.getSelectedId() - 1, 0, 2);
        updateResolutionRhythmControlsVisibility();
        pushActiveClockBankToEngine();
        resized();
        raise (onClockChanged);
    };

    resolutionSwingKnob.onValueChange = [this] (int v)
    {
        if (settings == nullptr)
            return;
        // Swing stays between 10 and 90 percent, in the bank and in the working copy alike.
        working.clock.swing = selectedClockBank().clockSwingPercent = std::clamp (v, 10, 90);
        clockEdited();
    };

    removeClockReadButton.onClick = [this] { removeClockTick(); };
    addClockReadButton.onClick = [this] { addClockTick(); };
}

void SequenceControls::addClockTick()
{
    if (settings == nullptr)
        return;
    auto& bank = selectedClockBank();
    const int c = bank.clockReadValue;
    if (c >= SequencePanelWorkingCopy::kMaxClockReads)
        return;
    // A negative stored count is taken as 0. The old count is the new read's index, so from 1 read
    // circle 1 is switched on and the count becomes 2.
    const int on = c > 0 ? c : 0;
    bank.clockCircles[(size_t) on] = working.clock.circles[(size_t) on] = true;
    bank.clockReadValue = on + 1;
    syncDurationModeFromClockRead();
    pushActiveClockBankToEngine();
    repaint();
    raise (onClockChanged);
}

void SequenceControls::removeClockTick()
{
    if (settings == nullptr)
        return;
    auto& bank = selectedClockBank();
    const int c = bank.clockReadValue;
    if (c <= 0)
        return;
    // A stored count above the maximum is first brought down to it, so one click always removes a
    // read that could be shown.
    bank.clockReadValue = std::min (c, SequencePanelWorkingCopy::kMaxClockReads) - 1;
    if (bank.clockReadValue > 0)
        bank.clockCircles[0] = true;
    syncDurationModeFromClockRead();
    // Clears a marker that stands past the last remaining read. The minimum of 1 lets tick 0 stay
    // marked even when no reads are left.
    if (working.activeClockTick >= std::max (working.clock.readCount, 1))
        setActiveClockTick (-1);
    pushActiveClockBankToEngine();
    repaint();
    raise (onClockChanged);
}

void SequenceControls::applyClockCircleState (int index, bool on)
{
    const int count = working.clock.readCount;
    // Only a read within the current count can be switched: with 2 reads, index 2 is ignored, and
    // with none every index is.
    if (settings == nullptr || index < 0 || index >= SequencePanelWorkingCopy::kMaxClockReads || count <= 0 ||
        index >= std::min (count, SequencePanelWorkingCopy::kMaxClockReads))
        return;
    if (index == 0 && !on)
        return; // playback always plays the first read, so it cannot be shown off
    working.clock.circles[(size_t) index] = on;
    // The bank stores its reads as the panel shows them, the first one on.
    auto& circles = selectedClockBank().clockCircles;
    circles[(size_t) index] = on;
    circles[0] = true;
    pushActiveClockBankToEngine();
    repaint (circleArea);
    raise (onClockChanged);
}
