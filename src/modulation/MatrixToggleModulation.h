#pragma once

#include "modulation/ModulationEvaluator.h"
#include "modulation/ModulationSourceSnapshot.h"

// Global Matrix rows aimed at a Toggle MIDI pool (50000 + pool) or a Toggle madrigal (51000 + madrigal) choose which
// member it lets through: each row that acts moves the member from where the previous one left it, starting at the
// pool's or madrigal's own toggle member.

// The member index (0..memberCount - 1) the rows choose for the destination, or -1 when no row acts on it (or there
// are no members). `rows` are the effective rows for no particular block.
int modulatedToggleMember (ModulationEvaluator::RowList rows, int destinationId, int memberCount, int ownToggleIndex,
                           const ModulationSourceSnapshot& snapshot, const ModulationEvaluator& evaluator);
