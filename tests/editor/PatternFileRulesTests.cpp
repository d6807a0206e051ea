#include "editor/PatternFileRules.h"

#include <gtest/gtest.h>

// A pattern or preset name as the file name it proposes: one name in its folder, never a folder, a path or a hidden
// file; empty (refused) when the name holds nothing else than dots, blanks and slashes.
TEST (FileBaseNameForAName, IsOneVisibleFileName)
{
    struct Case
    {
        const char* name;
        const char* fileName;
    };
    const Case cases[] = {
        {"Bass Line", "Bass Line"},
        {"q/w", "q-w"},
        {"/x", "x"},
        {"../y", "y"},
        {"./z", "z"},
        {"..\\y", "y"},
        {"a\\b", "a-b"},
        {"a/../b", "a-..-b"},
        {"/etc/passwd", "etc-passwd"},
        {".hidden", "hidden"},
        {" . a. ", "a."},
        {"v1.2", "v1.2"},
        {"-", "-"},
        {"...", ""},
        {".", ""},
        {". . .", ""},
        {"/", ""},
        {"../", ""},
        {"", ""},
        {"Ré/mi", "Ré-mi"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (PatternFileRules::fileBaseNameFor (juce::String::fromUTF8 (c.name)),
                   juce::String::fromUTF8 (c.fileName))
            << c.name;
}
