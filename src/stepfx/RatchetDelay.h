#pragma once

#include "stepfx/StepFxMenus.h"

#include <optional>

// A "del" ratchet repeats its note after a delay: free milliseconds, or a note value synced to the tempo, straight
// (1..8) or triplet (9..16). The note-value menu and what its result stores.
namespace stepfx
{
// Menu id of "Free (milliseconds)"; note value v has id 100 + v.
inline constexpr int kRatchetDelayFreeItem = 1;
inline constexpr int kRatchetDelaySyncItemBase = 100;

juce::String ratchetDelaySyncMenuLabel (int syncValue);
// "Free (milliseconds)", a separator, then each straight value from the shortest to the longest followed by its
// triplet; the current value ticked.
MenuSpec ratchetDelaySyncMenu (int currentSyncValue);
// The sync value a menu result stores; nothing for a dismissed menu or an id the menu does not hold.
std::optional<int> ratchetDelaySyncForMenuResult (int result);
} // namespace stepfx
