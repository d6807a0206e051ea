#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where the sequence panel's widgets go for one panel mode and size. A pure function of its inputs, so every size
// can be checked without a window. Rectangles left empty get zero size; no rectangle has a negative size.
struct SequencePanelLayoutInput
{
    int panelMode = 0; // SequenceControls::PanelMode
    int width = 0;
    int height = 0;
    bool midiTransposeActive = true;
    int directionStepCount = 1;
    int stackNoteCount = 0;
};

struct SequencePanelGeometry
{
    using Box = juce::Rectangle<int>;

    bool column1 = false, direction = false, stack = false, clock = false; // which column groups are shown
    bool startingOctaveShown = false;

    Box midiTransposeButton, fundamentalBox, startingOctaveKnob, octaveShiftKnob;
    Box methodButton, rangeKnob, directionReadButton, removeDirectionStepButton, addDirectionStepButton;
    std::array<Box, 4> directionBankButtons;
    std::array<Box, 8> directionStepKnobs;
    Box stackArpKnob, stackGateKnob, stackRatchetButton, stackMethodButton, removeStackNoteButton, addStackNoteButton;
    std::array<Box, 8> stackNoteKnobs;
    std::array<Box, 12> stackBankButtons;
    Box clockModeButton, removeClockReadButton, addClockReadButton, rhythmBox, resolutionKnob, resolutionSwingKnob;
    Box keyboardArea, circleArea, stackBankArea;
};

SequencePanelGeometry layOutSequencePanel (const SequencePanelLayoutInput& input);

// The least height at which every control the mode shows keeps a size a musician can read and hit (boxes and buttons
// 16 px tall, knobs 14 px, the keyboard and the clock reads their rows), whatever the step and note counts; at least
// the input's own height. A panel given less room is scrolled.
int sequencePanelNeededHeight (const SequencePanelLayoutInput& input);
