#pragma once

// The whole-BPM tempo a preset's stored tempo gives: truncated toward zero and clamped to 1..999; a value that is not
// a number or lies outside the integer range gives 1.
int presetTempoToBpm (double storedTempo);
