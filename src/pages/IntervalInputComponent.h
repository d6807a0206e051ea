#pragma once

#include "model/IntervalEntry.h"
#include "model/IntervalPattern.h"
#include "model/PatternRuntimeState.h"
#include "model/SequenceSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class IntervalSequence;

// The Intervals page: the interval rows of the focused block's IntervalPattern. Until its rows exist the page
// works from the bound pattern itself: a rebuild generates the pitch-class sequence and feeds the consumers from
// the pattern as stored.
class IntervalInputComponent : public juce::Component
{
public:
    using SequenceSettingsProvider = std::function<const SequenceSettings&()>;
    using PatternRuntimeStateProvider = std::function<const PatternRuntimeState&()>;
    using LegacyIntervalsConsumer = std::function<void (const std::vector<int>& intervals, int fundamental)>;
    using IntervalEntriesConsumer = std::function<void (const std::vector<IntervalEntry>& entries, int rootPc)>;
    using PatternStatsConsumer = std::function<void (const std::vector<int>& intervals)>;

    explicit IntervalInputComponent (IntervalPattern& pattern);
    ~IntervalInputComponent() override = default;

    // The focused block's pattern. The editor re-points it when the focus moves; the page never does.
    IntervalPattern* boundPattern = nullptr;

    // Set by the editor around a load: the rebuild then leaves the bound pattern as it is.
    bool loadingFromModel = false;

    void setIntervalSequence (IntervalSequence* sequence);
    void setSequenceSettingsProvider (SequenceSettingsProvider provider);
    void setPatternRuntimeStateProvider (PatternRuntimeStateProvider provider);
    void setLegacyIntervalsConsumer (LegacyIntervalsConsumer consumer);
    void setIntervalEntriesConsumer (IntervalEntriesConsumer consumer);
    void setPatternStatsConsumer (PatternStatsConsumer consumer);

    void loadModelIntoWidgets();
    void rebuildSequence();
    void refreshPresentationFromModel();
    IntervalPattern buildCurrentIntervalPattern() const;
    std::vector<int> buildCurrentStaticMidiSequence() const;
    std::vector<juce::String> getRowLabels() const;

    // Switches between the page's own view and the view embedded in the StepFX page.
    void setStepFxView (bool embedded);

    std::function<void()> onPatternChanged;
    std::function<void()> onRowsChanged;
    std::function<void()> onViewChanged;

    void paint (juce::Graphics& g) override;

private:
    // Fundamental pitch class and root pitch class of the generated sequence, from the two providers.
    std::pair<int, int> fundamentalAndRoot() const;
    void feedConsumers (const std::vector<IntervalEntry>& entries, const std::vector<int>& intervals, int fundamental,
                        int root);

    IntervalSequence* intervalSequence = nullptr;
    SequenceSettingsProvider settingsProvider;
    PatternRuntimeStateProvider runtimeProvider;
    LegacyIntervalsConsumer legacyIntervalsConsumer;
    IntervalEntriesConsumer intervalEntriesConsumer;
    PatternStatsConsumer patternStatsConsumer;
    bool stepFxView = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IntervalInputComponent)
};
