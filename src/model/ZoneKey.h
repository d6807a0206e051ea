#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The text that names a set of overlapping blocks: their ids in decimal, in block-list order, joined by "," with no
// spaces ({7, 3} gives "7,3"; no ids give ""). The window's zones, the playback side's zone map and the stored
// preset all use this one text, so a behaviour chosen in one is found by the others.
std::string makeZoneKey (const std::vector<std::uint64_t>& blockIds);
