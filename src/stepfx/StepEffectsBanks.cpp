/*
 * Turns clicks on the four bank buttons and choices in their popup menu into changes on the bound
 * pattern: which bank is edited, which one plays, which one is prime, and what step data and
 * routing each holds. Operations that touch step data first flush the knobs into the cue bank,
 * since the latest edits may exist only there, then change the pattern and reload the page if the
 * cue bank was affected. The switches for activity and separate MIDI routing change only settings,
 * so they skip the flush. Window callbacks report each kind of change, and notifyChanged follows
 * wherever playback may be affected.
 */
#include "controls/PopupClick.h"
#include "stepfx/BankBar.h"
#include "stepfx/StepEffects.h"

#include <utility>

using namespace stepfx;

// The bank bar: the buttons A to D, their menu, and the moves of step data between banks.

namespace
{
// Also answers whether an optional bank is set at all: primeBank and copiedBankIndex use -1 for
// none, which fails here.
bool isBank (int bank)
{
    return bank >= 0 && bank < StepFxPattern::kBankCount;
}
} // namespace

void StepEffects::BankButton::mouseDown (const juce::MouseEvent& e)
{
    // Decided once at the press and kept until the release, so letting go of Ctrl before the mouse
    // button does not turn the rest of the gesture into an ordinary click.
    popupPress = isPopupClick (e);
    if (!popupPress)
    {
        juce::TextButton::mouseDown (e);
        return;
    }
    if (onRightClick)
        onRightClick();
}

void StepEffects::BankButton::mouseDoubleClick (const juce::MouseEvent& e)
{
    // JUCE delivers the double click after the second release, when mouseUp has already cleared
    // popupPress, so the event itself is asked again.
    if (!isPopupClick (e) && onDoubleClick)
        onDoubleClick();
}

void StepEffects::BankButton::mouseDrag (const juce::MouseEvent& e)
{
    if (!popupPress)
        juce::TextButton::mouseDrag (e);
}

void StepEffects::BankButton::mouseUp (const juce::MouseEvent& e)
{
    if (std::exchange (popupPress, false))
        return;
    juce::TextButton::mouseUp (e);
}

void StepEffects::updateBankButtonAppearance()
{
    if (model == nullptr)
        return;
    const auto looks = bankButtonLooks (*model, midiActiveBankMask);
    for (size_t b = 0; b < looks.size(); ++b)
    {
        auto& button = bankButtons[b];
        button.setButtonText (looks[b].text);
        // The off and on colours are set alike, so the toggle state does not choose between them.
        button.setColour (juce::TextButton::buttonColourId, looks[b].background);
        button.setColour (juce::TextButton::buttonOnColourId, looks[b].background);
        button.setColour (juce::TextButton::textColourOffId, looks[b].textColour);
        button.setColour (juce::TextButton::textColourOnId, looks[b].textColour);
        button.setLit (looks[b].lit);
    }
}

void StepEffects::onModeChanged()
{
    // Whatever mode the bank had stored is replaced. The combo box is then set silently, so its
    // change handler does not run as if the user had picked the item.
    if (auto* cue = cueBankData())
        cue->mode = kStepFxModeFollowPattern;
    patternFollowCombo.setSelectedId (1, juce::dontSendNotification);
}

void StepEffects::resetCueBankFollowControls()
{
    onModeChanged();
    directionFollowButton.setToggleState (false, juce::dontSendNotification);
}

// The knobs still show the old cue bank when the callback fires, so the window commits them into it first.
void StepEffects::selectCueBank (int bank)
{
    if (model == nullptr || !isBank (bank) || bank == model->cueBank)
        return;
    // Must come before cueBank changes, because the flush writes to whichever bank is the cue bank
    // at that moment. It also precedes the initialisation, so a bank filled from A receives edits
    // still waiting on A's knobs.
    flushWidgetsToCueBankEntries();
    const bool initialised = model->initialiseBankFromAIfUnvisited (bank);
    const int previous = model->cueBank;
    if (onCueBankChanged)
        onCueBankChanged (previous, bank, initialised);
    // The callback runs outside code that may have unbound the pattern through clearModel.
    if (model == nullptr)
        return;
    model->cueBank = bank;
    resetCueBankFollowControls();
    refreshFoldKnobForCurrentPattern();
    reloadCueBankAfterBankEdit();
    updateBankButtonAppearance();
}

// The playing bank changes, so the engine must hear of it.
void StepEffects::promoteToLive (int bank)
{
    // The bank already being cued is no reason to return here: with bank 2 cued and bank 0 live,
    // promoting 2 skips the cue callback but still moves liveBank from 0 to 2.
    if (model == nullptr || !isBank (bank))
        return;
    flushWidgetsToCueBankEntries();
    const bool initialised = model->initialiseBankFromAIfUnvisited (bank);
    if (bank != model->cueBank && onCueBankChanged)
        onCueBankChanged (model->cueBank, bank, initialised);
    if (model == nullptr)
        return;
    model->liveBank = bank;
    model->cueBank = bank;
    resetCueBankFollowControls();
    refreshFoldKnobForCurrentPattern();
    reloadCueBankAfterBankEdit();
    updateBankButtonAppearance();
    notifyChanged();
}

void StepEffects::reloadCueBankAfterBankEdit()
{
    rebuildRowsForCurrentBank();
    syncMidiLaneControlsFromModel();
    loadCueBankEntriesToWidgets();
    updateWidgetVisibility();
    relayoutAndRepaint();
}

void StepEffects::showBankContextMenu (int bank)
{
    if (model == nullptr || !isBank (bank))
        return;
    const auto menu = bankContextMenu (*model, bank, copiedBankIndex, getMadrigalRoutingContext().isMadrigalMember);
    presentMenu (
        menu, bankButtons[(size_t) bank],
        guardedMenuResult ([bank] (StepEffects& page, int result) { page.handleBankMenuResult (bank, result); }));
}

void StepEffects::handleBankMenuResult (int bank, int result)
{
    // Result 0 means the menu was dismissed. While a reload is awaited the knobs still belong to
    // the previous pattern, so no bank operation may flush them.
    if (model == nullptr || awaitingReload || !isBank (bank) || result == 0)
        return;
    // Asked again now: a prime set, a pattern made a madrigal member or a copy made since the menu opened refuses
    // what the menu no longer offers.
    if (!bankMenuOffers (bankContextMenu (*model, bank, copiedBankIndex, getMadrigalRoutingContext().isMadrigalMember),
                         result))
        return;

    switch (result)
    {
    case kBankCopyItem:
        // Only the index is remembered. The steps are read at paste time, so edits made to the
        // source after the copy are pasted too.
        copiedBankIndex = bank;
        break;
    case kBankPasteItem:
        copyBankData (copiedBankIndex, bank);
        updateBankButtonAppearance();
        break;
    case kBankResetItem:
        resetBankData (bank);
        break;
    case kBankPrimeItem:
        if (model->primeBank == bank)
            clearPrimeBank();
        else
            setPrimeBank (bank);
        break;
    case kBankActivateItem:
        toggleBankActive (bank);
        break;
    case kBankSeparateInputItem:
        toggleSeparateMidiInput (bank);
        break;
    case kBankSeparateOutputItem:
        toggleSeparateMidiOutput (bank);
        break;
    default:
        // The other bank is encoded as an offset from the swap base: on bank 0, kBankSwapItemBase
        // + 2 swaps banks 0 and 2.
        swapBankData (bank, result - kBankSwapItemBase);
        break;
    }
}

// The source is copied as it is stored: a never-visited source gives its stored data, not bank A's.
void StepEffects::copyBankData (int source, int destination)
{
    // A paste with nothing copied arrives with source -1 and is refused here.
    if (model == nullptr || source == destination || !isBank (source) || !isBank (destination))
        return;
    flushWidgetsToCueBankEntries();
    model->copyBankStepData (source, destination);
    if (onBankCopied)
        onBankCopied (source, destination);
    resetStackGateSizeCache (destination);
    if (destination == model->cueBank)
        reloadCueBankAfterBankEdit();
    notifyChanged();
}

void StepEffects::swapBankData (int first, int second)
{
    // Refused while a prime bank is set, since its steps are copied over the other banks and would
    // undo the exchange.
    if (model == nullptr || first == second || !isBank (first) || !isBank (second) || isBank (model->primeBank))
        return;
    flushWidgetsToCueBankEntries();
    // Unlike a copy, a swap first fills never-visited banks from A, so each side hands over the
    // steps it would show when cued.
    model->initialiseBankFromAIfUnvisited (first);
    model->initialiseBankFromAIfUnvisited (second);
    model->swapBankStepData (first, second);
    if (onBanksSwapped)
        onBanksSwapped (first, second);
    resetStackGateSizeCache (first);
    resetStackGateSizeCache (second);
    if (first == model->cueBank || second == model->cueBank)
        reloadCueBankAfterBankEdit();
    updateBankButtonAppearance();
    notifyChanged();
}

void StepEffects::resetBankData (int bank)
{
    if (model == nullptr || !isBank (bank))
        return;
    flushWidgetsToCueBankEntries();
    model->resetBankStepData (bank);
    if (onBankReset)
        onBankReset (bank);
    resetStackGateSizeCache (bank);
    if (bank == model->cueBank)
        reloadCueBankAfterBankEdit();
    updateBankButtonAppearance();
    notifyChanged();
}

// Made prime again, a bank hands its steps to the others once more.
void StepEffects::setPrimeBank (int bank)
{
    if (model == nullptr || !isBank (bank))
        return;
    flushWidgetsToCueBankEntries();
    const bool initialised = model->initialiseBankFromAIfUnvisited (bank);
    const int previous = model->primeBank;
    model->primeBank = bank;
    model->spreadBankStepData (bank);
    // Needed whichever bank was made prime, because the spread reaches the cue bank as well.
    reloadCueBankAfterBankEdit();
    updateBankButtonAppearance();
    if (onPrimeBankChanged)
        onPrimeBankChanged (previous, bank, initialised);
    // Every bank's steps may have been replaced; -1 is outside 0..3 and so forgets the sizes of
    // all four.
    resetStackGateSizeCache (-1);
    notifyChanged();
}

void StepEffects::clearPrimeBank()
{
    // Expects a bound model, which handleBankMenuResult has checked. The other banks keep the
    // steps they were given, so no knobs need reloading.
    const int previous = model->primeBank;
    model->primeBank = -1;
    if (onPrimeBankChanged)
        onPrimeBankChanged (previous, -1, false);
    resetStackGateSizeCache (-1);
    updateBankButtonAppearance();
    repaint();
    notifyChanged();
}

void StepEffects::toggleBankActive (int bank)
{
    auto& data = model->banks[(size_t) bank];
    data.patternBankActive = !data.patternBankActive;
    if (onBankActiveChanged)
        onBankActiveChanged (bank, data.patternBankActive);
    updateBankButtonAppearance();
    repaint();
    notifyChanged();
}

// Turned on, a bank's own input starts from what the pattern has; turned off, only the flag clears.
void StepEffects::toggleSeparateMidiInput (int bank)
{
    auto& data = model->banks[(size_t) bank];
    data.separateMidiInput = !data.separateMidiInput;
    if (data.separateMidiInput)
    {
        // Overwrites any earlier override: a bank left on channel 5 and switched on again while
        // the pattern uses 3 starts from 3.
        data.midiInOverrideChannel = model->midiInChannel;
        data.internalMidiSourceBlock = model->internalMidiSourceBlock;
        data.internalMidiClockMultiplier = model->internalMidiClockMultiplier;
    }
    if (bank == model->cueBank)
        syncMidiLaneControlsFromModel();
    refreshPermanentSequenceControlsFromModel();
    updateWidgetVisibility();
    relayoutAndRepaint();
    notifyChanged();
}

void StepEffects::toggleSeparateMidiOutput (int bank)
{
    auto& data = model->banks[(size_t) bank];
    data.separateMidiOutput = !data.separateMidiOutput;
    if (data.separateMidiOutput)
        data.midiOutChannel = model->midiOutChannel;
    if (bank == model->cueBank)
        syncMidiLaneControlsFromModel();
    relayoutAndRepaint();
    notifyChanged();
}

void StepEffects::copyPrimeCueBankToOtherBanks()
{
    // With bank 0 prime and cued, its edits reach banks 1 to 3; with bank 2 cued instead, edits
    // stay in bank 2.
    if (model != nullptr && isBank (model->primeBank) && model->primeBank == model->cueBank)
        model->spreadBankStepData (model->primeBank);
}
