#pragma once

#include "model/DeviceState.h"
#include "persistence/FlatTree.h"
#include "persistence/PatternSerializer.h"

#include <juce_data_structures/juce_data_structures.h>

// The savers behind PatternSerializer and PresetSerializer, for either kind of tree they write: a juce::ValueTree
// (what callers get) or a FlatTree::Node (what the preset file and the host state are written from). The same code
// makes both, so both hold the same properties and children in the same order.
namespace TreeSavers
{
template <typename Tree>
Tree saveIntervalEntry (const IntervalEntry& entry, Tree* parent);

template <typename Tree>
Tree saveSequenceSettings (const SequenceSettings& settings);

template <typename Tree>
Tree saveBankSequenceLayers (const PatternSerializer::BankSequenceLayers& layers, bool layersInitialised);

template <typename Tree>
Tree savePattern (const juce::String& name, const juce::String& uuid, const IntervalPattern& intervalPattern,
                  const StepFxPattern& stepFx, const SequenceSettings& sequenceSettings,
                  const juce::String& userComment, const PatternSerializer::BankSequenceLayers* layers,
                  bool layersInitialised, Tree* parent);

template <typename Tree>
Tree savePreset (const DeviceState& state);
} // namespace TreeSavers
