#pragma once

#include "model/PatternRuntimeState.h"
#include "model/SequenceSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The sequence panel: the editor of a pattern block's SequenceSettings. Until its columns exist it keeps what it is
// given in the bound settings and runtime state and shows the values it holds.
class SequenceControls : public juce::Component
{
public:
    // Which column widgets a layout pass shows.
    enum PanelMode : int
    {
        All = 0,
        Column1 = 1,
        MidiUnified = 2,
        Direction = 3,
        Stack = 4,
        Clocking = 5,
        OffsetKeyboard = 6,
        Hidden = 7
    };

    SequenceControls (SequenceSettings& settings, PatternRuntimeState& runtime);
    ~SequenceControls() override = default;

    // The bound model, never owned; null only when unbound.
    SequenceSettings* settings = nullptr;
    PatternRuntimeState* runtime = nullptr;

    // Set by the editor while it loads a model into the panel: commits then leave the settings alone.
    bool updatingFromModel = false;

    void setModel (SequenceSettings& newSettings, PatternRuntimeState& newRuntime);
    void refreshWidgetsFromModel();
    void commitCurrentSettingsToModel();
    void resetToInitDefaults();

    void setPanelMode (PanelMode mode);
    PanelMode getPanelMode() const { return panelMode; }

    // Play Mode as a menu index: 0 Loop On, 1 Loop Off, 2 Trig Refresh, 3 Trig Cycle, 4 Trig Free.
    int getSustainModeIndex() const;
    void setSustainModeIndex (int index);
    void triggerStepReset();
    int getPatternSyncMode() const;
    void setPatternSyncMode (int mode);
    void setMidiVelocityEnabled (bool enabled, bool notify);

    void setFullPatternLength (int length);
    void setSequenceLength (int length);
    void setLastPlayedMidiNote (int note, bool push);
    void setMidiTransposeRoot (int note);
    void setActiveClockTick (int tick);
    void pushActiveClockBankToEngine();
    std::vector<StackEntry> getStackBankEntries (int bank) const;

    std::function<void()> onSettingsChanged;
    std::function<void (int loopState)> onLoopStateChanged;
    std::function<void (int resolution)> onClockResolutionChanged;
    std::function<void()> onFundamentalChanged;
    std::function<void()> onDirectionBankChanged;
    std::function<void()> onColumnEdited;
    std::function<void()> onPlaybackSettingsChanged;
    std::function<void()> onClockChanged;
    std::function<void()> onStackChanged;
    std::function<void()> onMidiTransposeModeChanged;
    std::function<void (bool enabled)> onVelocityThroughChanged;
    std::function<void()> onPlayModeChanged;
    std::function<void (bool locked)> onDurationLockChanged;
    std::function<void (bool perStep)> onPerStepDirectionChanged;
    std::function<void()> onPatternMatrixClicked;
    std::function<void()> onPushActiveClockBank;
    std::function<void()> onStepReset;

    void paint (juce::Graphics& g) override;

private:
    PanelMode panelMode = All;
    int fullPatternLength = 0;
    int sequenceLength = 0;
    int activeClockTick = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequenceControls)
};
