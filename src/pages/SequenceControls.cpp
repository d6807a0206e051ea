#include "pages/SequenceControls.h"

#include "editor/PlaceholderPainting.h"

#include <algorithm>
#include <array>

namespace
{
// Play Mode menu index to the stored sustainState, and back.
constexpr std::array<int, 5> kSustainStateForIndex{0, 1, 2, 4, 3};
constexpr std::array<int, 5> kIndexForSustainState{0, 1, 2, 4, 3};

const char* const kPanelModeNames[] = {"All",   "Column1",  "MidiUnified",    "Direction",
                                       "Stack", "Clocking", "OffsetKeyboard", "Hidden"};
} // namespace

SequenceControls::SequenceControls (SequenceSettings& boundSettings, PatternRuntimeState& boundRuntime)
    : settings (&boundSettings), runtime (&boundRuntime)
{
}

void SequenceControls::setModel (SequenceSettings& newSettings, PatternRuntimeState& newRuntime)
{
    settings = &newSettings;
    runtime = &newRuntime;
}

void SequenceControls::refreshWidgetsFromModel()
{
    repaint();
}

void SequenceControls::commitCurrentSettingsToModel() {}

void SequenceControls::resetToInitDefaults()
{
    if (settings == nullptr || runtime == nullptr)
        return;
    *settings = SequenceSettings{};
    refreshWidgetsFromModel();
}

void SequenceControls::setPanelMode (PanelMode mode)
{
    if (mode == panelMode)
        return;
    panelMode = mode;
    resized();
    repaint();
}

int SequenceControls::getSustainModeIndex() const
{
    if (settings == nullptr)
        return 0;
    return kIndexForSustainState[(size_t) std::clamp (settings->sustainState, 0, 4)];
}

void SequenceControls::setSustainModeIndex (int index)
{
    if (settings == nullptr)
        return;
    settings->sustainState = kSustainStateForIndex[(size_t) std::clamp (index, 0, 4)];
    repaint();
}

void SequenceControls::triggerStepReset() {}

int SequenceControls::getPatternSyncMode() const
{
    return settings != nullptr ? std::clamp (settings->clockSyncMode, 0, 2) : 0;
}

void SequenceControls::setPatternSyncMode (int mode)
{
    if (settings == nullptr)
        return;
    settings->clockSyncMode = std::clamp (mode, 0, 2);
    repaint();
}

void SequenceControls::setMidiVelocityEnabled (bool enabled, bool)
{
    if (settings == nullptr)
        return;
    settings->midiVelocityEnabled = enabled;
    repaint();
}

void SequenceControls::setFullPatternLength (int length)
{
    fullPatternLength = std::max (length, 0);
}

void SequenceControls::setSequenceLength (int length)
{
    sequenceLength = std::max (length, 1);
    if (runtime != nullptr)
        runtime->patternLength = sequenceLength;
    repaint();
}

void SequenceControls::setLastPlayedMidiNote (int note, bool)
{
    if (runtime != nullptr)
        runtime->lastPlayedMidiNote = note < 0 ? -1 : std::min (note, 127);
    repaint();
}

void SequenceControls::setMidiTransposeRoot (int note)
{
    if (runtime != nullptr)
        runtime->midiTransposeRoot = std::clamp (note, 0, 127);
}

void SequenceControls::setActiveClockTick (int tick)
{
    const int newTick = tick < 0 ? -1 : tick;
    if (newTick == activeClockTick)
        return;
    activeClockTick = newTick;
    repaint();
}

void SequenceControls::pushActiveClockBankToEngine() {}

std::vector<StackEntry> SequenceControls::getStackBankEntries (int bank) const
{
    if (settings == nullptr || bank < 0 || bank >= SequenceSettings::kStackBankCount)
        return {};
    return settings->stackBanks[(size_t) bank].entries;
}

void SequenceControls::paint (juce::Graphics& g)
{
    juce::StringArray lines;
    lines.add (juce::String ("panel mode ") + kPanelModeNames[std::clamp ((int) panelMode, 0, 7)]);
    if (settings != nullptr)
        lines.add ("fundamental " + juce::String (settings->fundamentalPC) + ", play mode " +
                   juce::String (getSustainModeIndex()) + ", sync " + juce::String (getPatternSyncMode()));
    if (runtime != nullptr)
        lines.add ("length " + juce::String (runtime->patternLength) + ", last note " +
                   juce::String (runtime->lastPlayedMidiNote));
    paintPlaceholder (g, getLocalBounds(), "SequenceControls", lines);
}
