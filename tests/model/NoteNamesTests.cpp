/*
 * Tables of inputs and expected strings pin how MIDI numbers become sharp names, including numbers
 * outside 0 to 127.
 */
#include "model/NoteNames.h"

#include <gtest/gtest.h>

TEST (NoteNames, NameTheKeyAndItsOctave)
{
    // 60 / 12 - 1 gives octave 4. Note -1 keeps octave -1, where rounding down would give B-2.
    const std::vector<std::pair<int, juce::String>> table{{21, "A0"},  {60, "C4"},  {61, "C#4"}, {108, "C8"},
                                                          {0, "C-1"},  {11, "B-1"}, {12, "C0"},  {127, "G9"},
                                                          {70, "A#4"}, {-1, "B-1"}};
    for (const auto& [note, name] : table)
        EXPECT_EQ (noteNameForMidi (note), name) << note;
}

TEST (NoteNames, NameAnyPitchClassModuloTwelve)
{
    // -13 must give 11 (B), while C++'s own % would leave -1.
    const std::vector<std::pair<int, juce::String>> table{{0, "C"},  {1, "C#"}, {11, "B"},
                                                          {12, "C"}, {-1, "B"}, {-13, "B"}};
    for (const auto& [pitchClass, name] : table)
        EXPECT_EQ (pitchClassName (pitchClass), name) << pitchClass;
}
