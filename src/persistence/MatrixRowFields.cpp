/*
 * Moves the shared fields of a matrix row between memory and a stored tree. Writing is split into
 * three groups that a caller places among its own fields, and since a tree keeps properties in the
 * order they are first set, the order of the calls here fixes the order in the file. Reading goes
 * by key, so one call takes all the groups back at once.
 */
#include "persistence/MatrixRowFields.h"

#include "persistence/FlatTree.h"
#include "persistence/MatrixRowText.h"
#include "persistence/PatternSerializer.h"
#include "persistence/StoredValues.h"

using ID = PatternSerializer::ID;
using namespace StoredValues;

namespace
{
constexpr int kReservedDestination = 10;
} // namespace

template <typename Tree>
void MatrixRowFields::writeRoute (Tree& tree, const ModMatrixRow& row)
{
    writeInt (tree, ID::sourceId, row.sourceId);
    writeInt (tree, ID::sourceDetailId, row.sourceDetailId);
    writeInt (tree, ID::sourceDetail2Id, row.sourceDetail2Id);
    writeInt (tree, ID::amount, row.amount);
    writeInt (tree, ID::destinationId, row.destinationId);
}

template <typename Tree>
void MatrixRowFields::writeRange (Tree& tree, const ModMatrixRow& row)
{
    writeInt (tree, ID::rangeMin, row.rangeMin);
    writeInt (tree, ID::rangeMax, row.rangeMax);
}

template <typename Tree>
void MatrixRowFields::writeChoices (Tree& tree, const ModMatrixRow& row)
{
    writeString (tree, ID::eventChoices, MatrixRowText::formatChoices (row));
    writeString (tree, ID::eventChoiceProbabilities, MatrixRowText::formatProbabilities (row));
}

// The template bodies live in this file, so each tree type needs its instantiations here; a caller
// using another type would fail at link time.
template void MatrixRowFields::writeRoute (juce::ValueTree&, const ModMatrixRow&);
template void MatrixRowFields::writeRoute (FlatTree::Node&, const ModMatrixRow&);
template void MatrixRowFields::writeRange (juce::ValueTree&, const ModMatrixRow&);
template void MatrixRowFields::writeRange (FlatTree::Node&, const ModMatrixRow&);
template void MatrixRowFields::writeChoices (juce::ValueTree&, const ModMatrixRow&);
template void MatrixRowFields::writeChoices (FlatTree::Node&, const ModMatrixRow&);

void MatrixRowFields::read (const juce::ValueTree& tree, ModMatrixRow& row)
{
    readInto (tree, ID::sourceId, row.sourceId);
    readInto (tree, ID::sourceDetailId, row.sourceDetailId);
    readInto (tree, ID::sourceDetail2Id, row.sourceDetail2Id);
    readInto (tree, ID::amount, row.amount);
    readInto (tree, ID::destinationId, row.destinationId);
    readInto (tree, ID::rangeMin, row.rangeMin);
    readInto (tree, ID::rangeMax, row.rangeMax);
    // Unlike the readers above, this clears the row's choices and sets its probabilities to 100
    // first, so earlier ones never survive.
    MatrixRowText::readChoices (readString (tree, ID::eventChoices), readString (tree, ID::eventChoiceProbabilities),
                                row);
}

bool MatrixRowFields::hasReservedDestination (const ModMatrixRow& row)
{
    return row.destinationId == kReservedDestination;
}

// Old details 1001 to 5096 hold a quantity of 1 to 4096 on top of 1000, so 1016 gives {1, 16}. Any
// value not listed falls to the defaults, {1, 1}.
MatrixRowFields::CadenceDetails MatrixRowFields::splitLegacyCadenceDetail (int oldDetail)
{
    if (oldDetail >= 1001 && oldDetail <= 5096)
        return {1, oldDetail - 1000};
    if (oldDetail == 3)
        return {5, 1};
    if (oldDetail == 2)
        return {1, 4};
    return {};
}
