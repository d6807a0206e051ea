#include "pages/IntervalInputComponent.h"

#include "editor/PlaceholderPainting.h"
#include "model/IntervalEntryBuilder.h"
#include "model/IntervalSequence.h"
#include "model/PatternGenerator.h"
#include "model/PositiveModulo.h"

#include <algorithm>
#include <cstdlib>

namespace
{
const char* const kIntervalLabels[] = {"Uni", "m2", "M2", "m3", "M3", "P4", "TT", "P5", "m6", "M6", "m7", "M7", "Oct"};

// The short label of one interval row, from its stored semitones.
juce::String labelForSemitones (int semitones)
{
    const int distance = std::abs (semitones);
    const int ottava = distance < 13 ? 0 : (distance < 25 ? 1 : 2);
    const int interval = std::clamp (distance - 12 * ottava, 0, 12);
    if (interval == 0)
        return "Uni";

    juce::String label (kIntervalLabels[interval]);
    label << " "
          << (semitones >= 0 ? juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x91"))
                             : juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x93")));
    if (ottava == 1)
        label << " 8va";
    else if (ottava == 2)
        label << " 15ma";
    return label;
}
} // namespace

IntervalInputComponent::IntervalInputComponent (IntervalPattern& pattern) : boundPattern (&pattern)
{
    // Once the message loop runs the page rebuilds from whatever its model holds by then, as its rows' first
    // change notifications will make it do.
    juce::Component::SafePointer<IntervalInputComponent> page (this);
    juce::MessageManager::callAsync (
        [page]
        {
            if (page != nullptr)
                page->rebuildSequence();
        });
}

void IntervalInputComponent::setIntervalSequence (IntervalSequence* sequence)
{
    intervalSequence = sequence;
}

void IntervalInputComponent::setSequenceSettingsProvider (SequenceSettingsProvider provider)
{
    settingsProvider = std::move (provider);
}

void IntervalInputComponent::setPatternRuntimeStateProvider (PatternRuntimeStateProvider provider)
{
    runtimeProvider = std::move (provider);
}

void IntervalInputComponent::setLegacyIntervalsConsumer (LegacyIntervalsConsumer consumer)
{
    legacyIntervalsConsumer = std::move (consumer);
}

void IntervalInputComponent::setIntervalEntriesConsumer (IntervalEntriesConsumer consumer)
{
    intervalEntriesConsumer = std::move (consumer);
}

void IntervalInputComponent::setPatternStatsConsumer (PatternStatsConsumer consumer)
{
    patternStatsConsumer = std::move (consumer);
}

void IntervalInputComponent::loadModelIntoWidgets()
{
    repaint();
}

std::pair<int, int> IntervalInputComponent::fundamentalAndRoot() const
{
    if (settingsProvider && runtimeProvider)
    {
        const auto& settings = settingsProvider();
        const int fundamental = settings.fundamentalPC;
        if (settings.midiTransposeActive)
            return {fundamental, pitchClassOf (runtimeProvider().midiTransposeRoot)};
        return {fundamental, std::clamp (fundamental, 0, 11)};
    }
    if (settingsProvider)
        return {settingsProvider().fundamentalPC, 0};
    return {0, 0};
}

void IntervalInputComponent::feedConsumers (const std::vector<IntervalEntry>& entries,
                                            const std::vector<int>& intervals, int fundamental, int root)
{
    if (legacyIntervalsConsumer)
        legacyIntervalsConsumer (intervals, fundamental);
    if (intervalEntriesConsumer)
        intervalEntriesConsumer (entries, root);
    if (patternStatsConsumer)
        patternStatsConsumer (intervals);
}

void IntervalInputComponent::rebuildSequence()
{
    if (boundPattern == nullptr)
        return;

    const auto entries = buildIntervalEntries (*boundPattern);
    const auto intervals = buildLegacyIntervals (entries);
    const auto [fundamental, root] = fundamentalAndRoot();
    if (intervalSequence != nullptr)
        intervalSequence->setMidiSequence (PatternGenerator::generateSequence (intervals, root));
    feedConsumers (entries, intervals, fundamental, root);
    repaint();
    if (onPatternChanged)
        onPatternChanged();
}

void IntervalInputComponent::refreshPresentationFromModel()
{
    if (boundPattern == nullptr)
        return;

    const auto entries = buildIntervalEntries (*boundPattern);
    const auto [fundamental, root] = fundamentalAndRoot();
    feedConsumers (entries, buildLegacyIntervals (entries), fundamental, root);
    repaint();
}

IntervalPattern IntervalInputComponent::buildCurrentIntervalPattern() const
{
    return boundPattern != nullptr ? *boundPattern : IntervalPattern{};
}

std::vector<int> IntervalInputComponent::buildCurrentStaticMidiSequence() const
{
    const auto intervals = buildLegacyIntervals (buildIntervalEntries (buildCurrentIntervalPattern()));
    return PatternGenerator::generateSequence (intervals, fundamentalAndRoot().second);
}

std::vector<juce::String> IntervalInputComponent::getRowLabels() const
{
    std::vector<juce::String> labels{"F"};
    const auto pattern = buildCurrentIntervalPattern();
    const int rowCount = std::clamp ((int) pattern.rows.size(), 1, IntervalPattern::kMaxRows);
    for (int row = 0; row < rowCount; ++row)
        labels.push_back (
            labelForSemitones (row < (int) pattern.rows.size() ? pattern.rows[(size_t) row].semitones : 1));
    return labels;
}

void IntervalInputComponent::setStepFxView (bool embedded)
{
    stepFxView = embedded;
    repaint();
    if (onViewChanged)
        onViewChanged();
}

void IntervalInputComponent::paint (juce::Graphics& g)
{
    juce::StringArray lines;
    if (boundPattern == nullptr)
        lines.add ("no pattern bound");
    else
    {
        std::vector<int> semitones;
        for (const auto& row : boundPattern->rows)
            semitones.push_back (row.semitones);
        lines.add ("interval rows (semitones): " + placeholderList (semitones));
    }
    paintPlaceholder (g, getLocalBounds(), "IntervalInputComponent", lines);
}
