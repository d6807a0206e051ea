#pragma once

#include "model/DeviceState.h"
#include "model/IntervalEntry.h"
#include "model/IntervalPattern.h"
#include "model/SequenceSettings.h"
#include "model/StepFxPattern.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <memory>

namespace velmo::test
{
// One pattern as the pattern file stores it, with every stored field away from its default. The values are the
// ones a load gives back unchanged: codes the file normalises are already normal, floats are exact in the six
// digits of the list texts, the cut is stored against the pattern's own length, and the fields no file keeps
// hold their defaults.
struct PatternFixture
{
    juce::String name;
    juce::String uuid;
    juce::String userComment;
    IntervalPattern intervalPattern;
    StepFxPattern stepFx;
    SequenceSettings sequenceSettings;
    std::array<PatternBankSequenceState, StepFxPattern::kBankCount> layers;
    bool layersInitialised = true;

    bool operator== (const PatternFixture&) const = default;
};

IntervalEntry makeEditedEntry (int seed);
SequenceSettings makeEditedSequenceSettings (int seed);
PatternFixture makeEditedPattern();

// A whole preset with three blocks, every stored field away from its default, read back unchanged.
std::unique_ptr<DeviceState> makeEditedDeviceState();

// A small pattern for the golden file: two interval rows, one step row with alternate snapshots, one matrix row
// with choices, and the four layers.
PatternFixture makeGoldenPattern();

// A small preset for the golden file: two blocks, a zone, a pool source, a madrigal and two global rows.
std::unique_ptr<DeviceState> makeGoldenDeviceState();

// The fixture through PatternSerializer::savePattern (with its layers) and back through loadPattern with every
// output given; the load starts from the given fixture's values.
juce::ValueTree savePatternFixture (const PatternFixture& pattern);
bool loadPatternFixture (const juce::ValueTree& tree, PatternFixture& pattern);

// A file in tests/data.
juce::File testDataFile (const juce::String& name);
} // namespace velmo::test
