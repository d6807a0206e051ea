#pragma once

#include "model/ModMatrixRow.h"

#include <juce_data_structures/juce_data_structures.h>

// The fields a stored matrix row keeps under the same keys in the pattern file's Pattern Matrix and in the preset's
// Global Matrix. Each matrix writes fields of its own between these groups, so the writers come in the groups the
// files keep them in.
namespace MatrixRowFields
{
// The writers take a value tree or a FlatTree::Node.

// sourceId, sourceDetailId, sourceDetail2Id, amount and destinationId.
template <typename Tree>
void writeRoute (Tree& tree, const ModMatrixRow& row);

// rangeMin and rangeMax.
template <typename Tree>
void writeRange (Tree& tree, const ModMatrixRow& row);

// eventChoices and eventChoiceProbabilities as text.
template <typename Tree>
void writeChoices (Tree& tree, const ModMatrixRow& row);

// Reads every field above into the row; a missing value keeps the row's own.
void read (const juce::ValueTree& tree, ModMatrixRow& row);

// A row aimed at the reserved destination reads as an empty row.
bool hasReservedDestination (const ModMatrixRow& row);

// Rows written before the cadence sources had two details kept the mode and the quantity in one detail.
struct CadenceDetails
{
    int mode = 1;
    int quantity = 1;
};
CadenceDetails splitLegacyCadenceDetail (int oldDetail);
} // namespace MatrixRowFields
