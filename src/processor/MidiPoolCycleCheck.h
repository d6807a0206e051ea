#pragma once

#include "model/MidiPoolState.h"
#include "playback/BlockEngine.h"

#include <array>
#include <memory>
#include <vector>

// Whether the pools and the blocks' MIDI inputs form a loop: a block feeds the pools that name its id as a source,
// and a pool feeds every block (and every bank of a pattern with a separate input) whose MIDI In is that pool. A
// proposed edge from pool `proposedPool` to block `proposedBlock` is added when both name something (-1 none).
// Pattern-to-pattern routes play no part.
bool midiPoolRoutingHasCycle (const std::array<MidiPoolState, MidiPoolState::kPoolCount>& pools,
                              const std::vector<std::unique_ptr<BlockEngine>>& blocks, int proposedPool,
                              int proposedBlock);
