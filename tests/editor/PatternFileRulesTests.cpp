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
        {" ", ""},
        {"/", ""},
        {"../", ""},
        {"", ""},
        {"Ré/mi", "Ré-mi"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (PatternFileRules::fileBaseNameFor (juce::String::fromUTF8 (c.name), ".vlm", 255),
                   juce::String::fromUTF8 (c.fileName))
            << c.name;
}

// A name too long for the file system is cut at a whole character so that it fits with its extension; a blank left at
// the cut goes.
TEST (FileBaseNameForAName, IsCutToWhatTheFileSystemTakes)
{
    struct Case
    {
        const char* name;
        int longestFileName;
        const char* fileName;
    };
    const Case cases[] = {
        {"abcdef", 8, "abcd"}, {"abcd", 8, "abcd"},      {"ééé", 9, "éé"}, // é takes two bytes
        {"ab  cd", 7, "ab"},   {"ab cd   ", 9, "ab cd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (PatternFileRules::fileBaseNameFor (juce::String::fromUTF8 (c.name), ".vlm", c.longestFileName),
                   juce::String::fromUTF8 (c.fileName))
            << c.name << " in " << c.longestFileName;

    const auto long300 = juce::String::repeatedString ("x", 300);
    EXPECT_EQ (PatternFileRules::fileBaseNameFor (long300, ".vlmp", 255), long300.substring (0, 250));
}

// What a save chooser's answer writes: inside the folder where it was chosen there, else directly in it, with the
// extension, and named as a typed name is; nothing for a name of dots and blanks.
TEST (FileToWriteForAChosenFile, IsInTheFolderNamedAsATypedName)
{
    const juce::File folder ("/home/someone/Velmo/Patterns");
    struct Case
    {
        const char* chosen;
        const char* written; // "" for none
    };
    const Case cases[] = {
        {"/home/someone/Velmo/Patterns/Foo.vlm", "/home/someone/Velmo/Patterns/Foo.vlm"},
        {"/home/someone/Velmo/Patterns/Sub/Foo", "/home/someone/Velmo/Patterns/Sub/Foo.vlm"},
        {"/home/someone/Velmo/Patterns/Foo.VLM", "/home/someone/Velmo/Patterns/Foo.VLM"},
        {"/elsewhere/Foo", "/home/someone/Velmo/Patterns/Foo.vlm"},
        {"/home/someone/Velmo/Patterns/.hidden.vlm", "/home/someone/Velmo/Patterns/hidden.vlm"},
        {"/home/someone/Velmo/Patterns/ x ", "/home/someone/Velmo/Patterns/x.vlm"},
        {"/home/someone/Velmo/Patterns/ ", ""},
        {"/home/someone/Velmo/Patterns/ .vlm", ""},
        {"/home/someone/Velmo/Patterns/...", ""},
    };
    for (const auto& c : cases)
    {
        const auto written = PatternFileRules::fileToWrite (juce::File (c.chosen), folder, ".vlm", 255);
        EXPECT_EQ (written.getFullPathName(), juce::String (c.written)) << c.chosen;
    }

    const auto tooLong = PatternFileRules::fileToWrite (folder.getChildFile (juce::String::repeatedString ("y", 300)),
                                                        folder, ".vlm", 255);
    EXPECT_EQ (tooLong, folder.getChildFile (juce::String::repeatedString ("y", 251) + ".vlm"));
}

// What a save chooser proposes: the name's file in the folder, "Untitled" for a name that makes no file name.
TEST (ProposedFileForAName, IsTheNamesFileInTheFolderOrUntitled)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Presets");
    EXPECT_EQ (PatternFileRules::proposedFileFor ("../Pad", folder, ".vlmp", 255), folder.getChildFile ("Pad.vlmp"));
    EXPECT_EQ (PatternFileRules::proposedFileFor (" . /", folder, ".vlm", 255), folder.getChildFile ("Untitled.vlm"));
}
