#include "stepfx/StepEffects.h"

#include "editor/PlaceholderPainting.h"

#include <algorithm>

namespace
{
constexpr int kMaxRows = 64;
constexpr int kEmbeddedColumnWidth = 170;
const char* const kViewNames[] = {"Intervals", "Steps", "Clock", "Stacks", "MIDI", "Pattern Matrix"};

// The largest divisor of n that is not above limit (n and limit at least 1).
int largestDivisorAtMost (int n, int limit)
{
    for (int d = std::min (limit, n); d > 1; --d)
        if (n % d == 0)
            return d;
    return 1;
}
} // namespace

StepEffects::StepEffects (StepFxPattern& pattern) : model (&pattern)
{
    for (auto& bank : model->banks)
        bank.mode = kStepFxModeFollowPattern;
}

StepEffects::~StepEffects() = default;

void StepEffects::setModel (StepFxPattern& pattern)
{
    model = &pattern;
    activePlaybackStep.store (-1);
    repaint();
}

void StepEffects::reloadFromModel (bool resetSlotCounts)
{
    if (model == nullptr)
        return;
    if (resetSlotCounts)
    {
        auto& cue = model->banks[(size_t) std::clamp (model->cueBank, 0, StepFxPattern::kBankCount - 1)];
        cue.stackBankSlotCount = 1;
        cue.clockBankSlotCount = 1;
        cue.multipleStackSlotsInUse = false;
        cue.multipleClockSlotsInUse = false;
    }
    repaint();
}

void StepEffects::commitCurrentStateToModel() {}

StepFxPlaybackConfig StepEffects::getPlaybackConfig() const
{
    StepFxPlaybackConfig config;
    config.perStepDirection = perStepDirectionEnabled;
    if (model == nullptr)
        return config;

    const int live = std::clamp (model->liveBank, 0, StepFxPattern::kBankCount - 1);
    const auto& bank = model->banks[(size_t) live];
    const bool followsPattern = bank.mode == 0 || bank.mode == 1;
    config.mode = bank.mode == 0 ? 1 : bank.mode;
    config.entries = &bank.patternEntries;
    config.alt2Entries = &bank.patternAlt2Entries;
    config.alt3Entries = &bank.patternAlt3Entries;
    config.alt4Entries = &bank.patternAlt4Entries;
    config.userDefinedUsesDirection = bank.userDefinedUsesDirection;
    config.patternFoldStepCount = followsPattern ? bank.patternFoldStepCount : 0;
    config.patternCutStepCount = followsPattern ? bank.patternCutStepCount : 0;

    if (live == std::clamp (model->cueBank, 0, StepFxPattern::kBankCount - 1))
        config.rowCount = std::clamp (rowCount, 1, kMaxRows);
    else
    {
        const int entryCount = std::clamp ((int) bank.patternEntries.size(), 1, kMaxRows);
        const int fold = bank.patternFoldStepCount;
        config.rowCount = fold > 0 ? largestDivisorAtMost (entryCount, std::min (fold, entryCount)) : entryCount;
    }
    return config;
}

void StepEffects::setActivePlaybackStep (int step)
{
    const int newStep = step < 0 ? -1 : step;
    if (activePlaybackStep.exchange (newStep) == newStep)
        return;
    juce::WeakReference<StepEffects> page (this);
    juce::MessageManager::callAsync (
        [page]
        {
            if (auto* alive = page.get())
                alive->repaint();
        });
}

void StepEffects::followPlaybackAlternate (int, int) {}

void StepEffects::followCompiledAlternateSelections (const std::vector<IntervalEntry>&) {}

void StepEffects::setMidiActiveBankMask (int mask)
{
    midiActiveBankMask = mask & 0x0f;
    updateBankButtonAppearance();
}

void StepEffects::updateBankButtonAppearance()
{
    repaint();
}

void StepEffects::switchView (View newView)
{
    view = newView;
    patternMatrixVisible = view == patternMatrixView;
    repaint();
    if (onViewChanged)
        onViewChanged();
}

int StepEffects::getEmbeddedControlsView() const
{
    switch (view)
    {
    case intervalsView:
        return 1;
    case stepsView:
    case clockView:
    case patternMatrixView:
        return 2;
    case stacksView:
        return 4;
    case midiView:
    default:
        return 0;
    }
}

juce::Rectangle<int> StepEffects::getEmbeddedControlsBoundsInParent() const
{
    auto area = getBounds().reduced (4);
    for (int band : {40, 4, 22, 4})
        area.removeFromTop (std::min (band, area.getHeight()));

    if (view == midiView)
        return {};
    if (view == intervalsView)
        return area;
    return area.removeFromRight (std::min (area.getWidth(), kEmbeddedColumnWidth));
}

void StepEffects::setVoidPatternMode (bool isVoid)
{
    voidPatternMode = isVoid;
    repaint();
}

void StepEffects::setSelectedPatternInfo (const juce::String& name, const juce::String& rangeText)
{
    selectedPatternName = name.isEmpty() ? juce::String ("No Pattern Selected") : name;
    selectedRangeText = rangeText;
    repaint();
}

void StepEffects::clearSelectedPatternInfo()
{
    setSelectedPatternInfo ("No Pattern Selected", {});
}

void StepEffects::refreshPatternList() {}

void StepEffects::selectPatternByFile (const juce::File& file)
{
    if (file != juce::File())
        selectPatternByName (file.getFileNameWithoutExtension());
}

void StepEffects::selectPatternByName (const juce::String& name)
{
    selectedPatternName = name.isEmpty() ? juce::String ("No Pattern Selected") : name;
    repaint();
}

void StepEffects::setDurationLocked (bool locked)
{
    durationLocked = locked;
    repaint();
}

void StepEffects::setPerStepDirectionEnabled (bool enabled)
{
    perStepDirectionEnabled = enabled;
    repaint();
}

void StepEffects::syncRowsFromInput()
{
    if (intervalRowLabelsProvider)
        rowCount = std::clamp ((int) intervalRowLabelsProvider().size(), 1, kMaxRows);
    repaint();
}

void StepEffects::setIntervalRowLabelsProvider (std::function<std::vector<juce::String>()> provider)
{
    intervalRowLabelsProvider = std::move (provider);
    syncRowsFromInput();
}

void StepEffects::setStaticPatternNotesProvider (std::function<std::vector<int>()> provider)
{
    staticPatternNotesProvider = std::move (provider);
}

void StepEffects::setStackBankSizeProvider (std::function<int (int)> provider)
{
    stackBankSizeProvider = std::move (provider);
}

void StepEffects::setPermanentSequenceControlStateProvider (std::function<PermanentSequenceControlState()> provider)
{
    permanentSequenceControlStateProvider = std::move (provider);
}

StepEffects::MadrigalRoutingContext StepEffects::getMadrigalRoutingContext() const
{
    if (model != nullptr && madrigalRoutingContextProvider)
        return madrigalRoutingContextProvider (*model);
    return {};
}

void StepEffects::notifyChanged()
{
    if (onChange)
        onChange();
}

void StepEffects::paint (juce::Graphics& g)
{
    juce::StringArray lines;
    lines.add (selectedPatternName + (selectedRangeText.isNotEmpty() ? "   " + selectedRangeText : juce::String()));
    if (voidPatternMode)
        lines.add ("Void Pattern");
    else
        lines.add (juce::String ("view ") + kViewNames[std::clamp ((int) view, 0, 5)] + ", " + juce::String (rowCount) +
                   " rows");
    if (model != nullptr)
        lines.add (
            "live bank " + juce::String::charToString ((juce::juce_wchar) ('A' + std::clamp (model->liveBank, 0, 3))) +
            ", cue bank " + juce::String::charToString ((juce::juce_wchar) ('A' + std::clamp (model->cueBank, 0, 3))) +
            (model->midiInputHandling == 1 ? ", polyphonic" : ", monophonic"));
    paintPlaceholder (g, getLocalBounds(), "StepEffects", lines);
}
