#pragma once

#include "pages/SequenceControls.h"
#include "support/gui/SyntheticInput.h"

#include <string>
#include <utility>
#include <vector>

namespace velmo::test
{
using Events = std::vector<std::string>;

// Logs every callback of the panel with its argument, in the order raised.
struct CallbackLog
{
    Events events;

    void attach (SequenceControls& p)
    {
        auto plain = [this] (const char* name) { return [this, name] { events.push_back (name); }; };
        auto withInt = [this] (const char* name)
        { return [this, name] (int v) { events.push_back (std::string (name) + "(" + std::to_string (v) + ")"); }; };
        auto withBool = [this] (const char* name)
        { return [this, name] (bool v) { events.push_back (std::string (name) + (v ? "(true)" : "(false)")); }; };
        p.onSettingsChanged = plain ("Settings");
        p.onLoopStateChanged = withInt ("LoopState");
        p.onClockResolutionChanged = withInt ("ClockResolution");
        p.onFundamentalChanged = plain ("Fundamental");
        p.onDirectionBankChanged = plain ("DirectionBank");
        p.onColumnEdited = plain ("ColumnEdited");
        p.onPlaybackSettingsChanged = plain ("PlaybackSettings");
        p.onClockChanged = plain ("ClockChanged");
        p.onStackChanged = plain ("StackChanged");
        p.onMidiTransposeModeChanged = plain ("MidiTransposeMode");
        p.onVelocityThroughChanged = withBool ("VelocityThrough");
        p.onPlayModeChanged = plain ("PlayMode");
        p.onDurationLockChanged = withBool ("DurationLock");
        p.onPerStepDirectionChanged = withBool ("PerStepDirection");
        p.onPatternMatrixClicked = plain ("PatternMatrix");
        p.onPushActiveClockBank = plain ("PushActiveClockBank");
        p.onStepReset = plain ("StepReset");
    }

    Events take() { return std::exchange (events, {}); }
};

// A panel bound to its own settings, its construction's one asynchronous notification delivered, then logged.
struct PanelRig
{
    SequenceSettings settings;
    PatternRuntimeState runtime;
    SequenceControls panel{settings, runtime};
    CallbackLog log;

    PanelRig (SequenceControls::PanelMode mode = SequenceControls::All, int w = 640, int h = 200)
    {
        pumpMessages (5);
        panel.setPanelMode (mode);
        panel.setSize (w, h);
        log.attach (panel);
    }

    // Replaces the bound settings as the editor does for a load: behind the panel's back, then a refresh.
    void load (const SequenceSettings& s, int length = 16)
    {
        settings = s;
        runtime.patternLength = length;
        panel.setModel (settings, runtime);
        panel.refreshWidgetsFromModel();
    }
};
} // namespace velmo::test
