#pragma once

#include "support/FuzzInputs.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace velmo::test
{
// Sends `count` fuzz inputs through both readers of a stored tree: as text (the bytes read as a file's UTF-8, then
// parsed as XML) and as the binary value-tree stream. Every tree read goes to `loadsAndSavesStably`, which checks
// it and says whether the tree was accepted. Stops at the first failing input and reports its bytes; at the end,
// more than a fifth of the inputs must have been accepted, so that the mutations still reach the readers' inner
// parts.
void fuzzTextAndBinaryReaders (FuzzInputs& inputs, int count,
                               const std::function<juce::ValueTree (const juce::String&)>& fromXml,
                               const std::function<juce::ValueTree (const void*, int)>& fromBinary,
                               const std::function<bool (const juce::ValueTree&)>& loadsAndSavesStably);
} // namespace velmo::test
