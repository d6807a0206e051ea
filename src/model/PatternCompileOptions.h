#pragma once

// What the caller asks of one compile; small enough to cache per block.
struct PatternCompileOptions
{
    int bank = -1;           // 0 to 3 (larger counts as 3); negative: the block's live bank
    int rootNote = -1;       // 0 or more (at most 127) replaces the played note and the MIDI Transpose root
    int stepFxRowCount = -1; // 0 or less: the size of the bank's row list, at least 1
    int patternLength = -1;  // handed to the settings hook; 0 or less: the predicted length, at least 1
    bool applyBankSequenceLayer = true;
    bool forceStepFxMode = false; // compile with StepFX mode 1 whatever the bank's mode
};
