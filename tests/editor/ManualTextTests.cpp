/*
 * Tests how the manual's text becomes a lookup table and how a tooltip finds its section there.
 * Titles and tooltips are reduced to the same kind of key, and a key without a section of its own
 * can be led to another through an alias. The first tests give the parser, the key function and
 * the alias function small inputs; later ones read the embedded manual, so they must change along
 * with its titles and their order. The last test covers the step before the lookup: finding which
 * component's tooltip applies.
 */
#include "editor/TooltipManager.h"
#include "resources/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using ManualMap = TooltipManager::ManualMap;

// Gives a lookup a printable result to compare: the title of the section found, or "(none)" when
// findManualEntry reports failure. The title is the section's and not the tooltip's, so a match
// through an alias shows up as a different text, as when "Clock B" gives "Step Clock Bank".
juce::String titleFor (const ManualMap& map, const juce::String& tooltip)
{
    TooltipManager::ManualEntry entry;
    return TooltipManager::findManualEntry (map, tooltip, entry) ? entry.title : juce::String ("(none)");
}

// Reads the titles from the raw resource instead of through parseManual, because the parsed map
// keeps neither the file's order nor a repeated title. A title that occurs twice appears twice
// here and fails the comparison with the expected list.
juce::StringArray shippedTitlesInOrder()
{
    const auto resource = EmbeddedResources::find ("manual.txt");
    juce::StringArray titles;
    // The size is passed along, so the text needs no terminating zero.
    for (auto line : juce::StringArray::fromLines (juce::String::fromUTF8 (resource.data, resource.size)))
    {
        line = line.trim();
        // A line that is bracketed once trimmed counts as a title, wherever it stands. "[ Fold ]"
        // gives "Fold": substring, whose end index is exclusive, takes off the brackets and the
        // second trim removes the inner blanks. A comment such as "# [Gate]" does not count, since
        // it starts with '#'.
        if (line.startsWithChar ('[') && line.endsWithChar (']'))
            titles.add (line.substring (1, line.length() - 1).trim());
    }
    return titles;
}
} // namespace

// The same text is parsed with three kinds of line break and must give the same map, with "\r\n"
// counting as one break. Taken as two, it would put empty lines into the bodies.
TEST (ManualText, SectionsAreReadFromTitledLinesInAnyLineBreakForm)
{
    // Four titles lead to two entries: Gate stays, Empty has only blanks below it, and "[ Fold ]"
    // and "[fold]" share the key "fold".
    const juce::String lines[] = {"before any title is ignored",
                                  "# a comment",
                                  "[Gate]",
                                  "  How long each note sounds.  ",
                                  "",
                                  "# comments inside a section are skipped too",
                                  "Second paragraph.",
                                  "[Empty]",
                                  "   ",
                                  "[ Fold ]",
                                  "old body",
                                  "[fold]",
                                  "new body"};
    for (const auto* lineEnd : {"\n", "\r\n", "\r"})
    {
        // Raw line breaks would be hard to see in a failure message, so they are spelled out:
        // "\r\n" is reported as CRLF.
        SCOPED_TRACE (juce::String (lineEnd).replace ("\r", "CR").replace ("\n", "LF").toStdString());
        // 13 is the number of strings in lines and must change with it: a larger number would read
        // past the array, a smaller one would drop the tail.
        const auto map = TooltipManager::parseManual (juce::StringArray (lines, 13).joinIntoString (lineEnd));

        ASSERT_EQ (map.size(), 2u);
        // The map is indexed by the normalised key, whereas title keeps the spelling between the
        // brackets.
        EXPECT_EQ (map.at ("gate").title, "Gate");
        // The blanks around each paragraph are trimmed, the empty line survives as the paragraph
        // break, and the comment before the second paragraph leaves no line of its own behind.
        EXPECT_EQ (map.at ("gate").text, "How long each note sounds.\n\nSecond paragraph.");
        EXPECT_EQ (map.count ("empty"), 0u) << "a section without a body is dropped";
        EXPECT_EQ (map.at ("fold").title, "fold") << "a later section with the same key replaces the earlier one";
        EXPECT_EQ (map.at ("fold").text, "new body");
    }
}

// Spelling variants meet in one key: "MIDI Transpose / Fixed" and "midi_transpose-fixed" both give
// "miditransposefixed". Words inside brackets stay, which keeps "Playback Settings (Standalone
// only)" apart from "Playback Settings". Two titles that differ only in case or in the ignored
// marks would collide, and the later section would replace the earlier one.
TEST (ManualText, KeysIgnoreCaseBlanksAndPunctuation)
{
    // The last row holds nothing but ignored characters and gives an empty key; the lookup test
    // further down expects such a text to find no section.
    const std::pair<const char*, const char*> cases[] = {
        {"MIDI Transpose / Fixed", "miditransposefixed"},
        {"midi_transpose-fixed", "miditransposefixed"},
        {"Ratchet #", "ratchet"},
        {"Playback Settings (Standalone only)", "playbacksettingsstandaloneonly"},
        {" Tab\tand:dots.[x]{y} ", "tabanddotsxy"},
        {" _-/:#[](){}. ", ""},
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ (TooltipManager::normaliseManualKey (text), key) << text;
}

// legacyManualAliasForKey is given keys that are already normalised and returns another key, or an
// empty string when it has no alias. An alias is no promise that the manual has that section:
// "ccbslew" gives "midiccslew", yet the tooltip "CC B Slew" finds nothing in the shipped manual.
TEST (ManualText, OlderTooltipTextsFindTheirSectionsThroughAliases)
{
    // The ending decides between similar names. A digit after "clockbank" or "stackbank" leads to
    // the plural section on banks, while the bare word, or "clock" or "stack" with a letter, leads
    // to the step's bank. In the "cc" keys the letter and a number after it are dropped and the
    // last word is kept: "cca1number" becomes "midiccnumber". A last word without an alias, as in
    // "ccbwidth", gives nothing.
    const std::pair<const char*, const char*> aliases[] = {
        {"save", "savepreset"},
        {"sustaintriggermode", "playmode"},
        {"fixed", "miditransposefixed"},
        {"clear", "clearmatrixrow"},
        {"patternbankc", "patternbanks"},
        {"directionbank2", "directionbanks"},
        {"clockbank", "stepclockbank"},
        {"clockbank3", "clockbanks"},
        {"stackbank", "stepstackbank"},
        {"stackbank3", "stackbanks"},
        {"clockb", "stepclockbank"},
        {"stackd", "stepstackbank"},
        {"cca1number", "midiccnumber"},
        {"ccdshape", "midiccshape"},
        {"ccavalue", "midiccvalue"},
        {"ccbslew", "midiccslew"},
        {"cccprobability", "midiccprobability"},
        {"ccbwidth", ""},
        {"velocity", ""},
    };
    for (const auto& [key, alias] : aliases)
        EXPECT_EQ (TooltipManager::legacyManualAliasForKey (key), alias) << key;
}

// Pins the shipped manual from two sides: the raw titles in file order, then the parsed sections
// that a lookup returns. Adding, renaming or moving a section in the manual needs the same change
// in these lists.
TEST (ManualText, TheShippedManualHasEveryTitleOnceWithABody)
{
    const juce::StringArray expected{"Intervals",
                                     "Steps",
                                     "Clock",
                                     "Stacks",
                                     "MIDI",
                                     "Pattern Matrix",
                                     "Cut",
                                     "Fold",
                                     "Offset",
                                     "Direction Read",
                                     "Step Direction",
                                     "Velocity",
                                     "Velocity Through",
                                     "Rest",
                                     "Gate",
                                     "Duration",
                                     "Ratchet #",
                                     "Ratchet Type",
                                     "Alternative",
                                     "Step Clock Bank",
                                     "Step Stack Bank",
                                     "Stack Gate",
                                     "Stack Relation",
                                     "Clock Relation",
                                     "MIDI CC Value",
                                     "MIDI CC Lane",
                                     "Fundamental",
                                     "MIDI Transpose / Fixed",
                                     "Starting Octave",
                                     "Start Offset",
                                     "Offset Keyboard",
                                     "Oct Shift",
                                     "MIDI Transpose Bank",
                                     "Play Mode",
                                     "Step Reset",
                                     "Pattern Sync",
                                     "MIDI In",
                                     "MIDI Out",
                                     "Mono / Poly",
                                     "Pattern MIDI Clock Multiplier",
                                     "Pattern Banks",
                                     "Method",
                                     "Range",
                                     "Direction Banks",
                                     "Add Direction Step",
                                     "Remove Direction Step",
                                     "Direction Step",
                                     "Direction Follow",
                                     "Add Step",
                                     "Remove Step",
                                     "Resolution",
                                     "Clock Mode",
                                     "Resolution Rhythm",
                                     "Swing Amount",
                                     "Clock Banks",
                                     "Clock Read Buttons",
                                     "Add Clock Read",
                                     "Remove Clock Read",
                                     "Duration Lock",
                                     "Note Length",
                                     "Skip / Rest",
                                     "Stack Banks",
                                     "Add Stack Note",
                                     "Remove Stack Note",
                                     "Stack Note",
                                     "Stack Bank Gate",
                                     "Stack Method",
                                     "Stack Ratchet",
                                     "Stack Arp",
                                     "Add Stack Slot",
                                     "Remove Stack Slot",
                                     "Add Clock Slot",
                                     "Remove Clock Slot",
                                     "Add MIDI CC Lane",
                                     "Remove MIDI CC Lane",
                                     "Source",
                                     "Source Detail",
                                     "Amount",
                                     "Destination",
                                     "Choose Alternate Steps",
                                     "Range Min",
                                     "Range Max",
                                     "Clear Matrix Row",
                                     "Velocity Probability",
                                     "Rest Probability",
                                     "Gate Probability",
                                     "Ratchet Probability",
                                     "Clock Probability",
                                     "Stack Probability",
                                     "Load Pattern",
                                     "Save Pattern",
                                     "Load",
                                     "Save",
                                     "General Settings",
                                     "Manual On / Off",
                                     "Tooltips On / Off",
                                     "Playback Settings",
                                     "Playback Settings (Standalone only)",
                                     "Sound Source",
                                     "Load Sample",
                                     "Clear Sample",
                                     "Sampler Fundamental",
                                     "Fundamental View",
                                     "Add Interval",
                                     "Remove Interval",
                                     "Ottava",
                                     "Dynamic Display",
                                     "Text Display",
                                     "Comments",
                                     "Settings",
                                     "XY Loader"};
    // Checks the list itself before it is used. A missing comma would silently join two
    // neighbouring strings into one, and the count would stop the test here.
    ASSERT_EQ (expected.size(), 111);
    // Then a section for every other control with a tooltip: the header, the Intervals rows, the matrices' row
    // controls, the madrigals, the pools and the settings pane.
    const juce::StringArray added{
        "Tempo",
        "Transpose",
        "Save Preset",
        "Load Preset",
        "Previous Preset",
        "Next Preset",
        "Stop All Notes",
        "Computer Keyboard Input",
        "Interval",
        "Direction",
        "Rhythm",
        "Matrix Row Menu",
        "Source Detail 1",
        "Source Detail 2",
        "Destination Pattern Bank",
        "Choose semitone transpositions from -24 through +24; 0 remains neutral",
        "Target",
        "Specify Pattern / Zone / Madrigal",
        "Source Detail 1: Cadence Mode",
        "Source Detail 2: Quantity",
        "Key / Listen For",
        "Source Detail 2: Fixed, Random, Round Robin, or Toggle",
        "Fixed: the Pattern-note event affects the checked steps",
        "Amount: highest Alternate value",
        "Amount: signed chromatic depth from 0 through the values enabled in Choose",
        "Source Amount: choose one of the values in Choose",
        "Choose which steps' Alternate knobs are affected",
        "Specify a Pattern with active Alternates (local Random/RR must be Off)",
        "Choose the semitone transpositions this Pattern Matrix route may visit; 0 is always neutral",
        "Choose exact semitone transpositions from -24 through +24",
        "Choose destination values. Drag a value label to set its probability; drag the top-right value for Soft, "
        "Sticky, or 1-16 trigger persistence.",
        "Drag: Soft, Sticky, or 1-16 subsequent source note triggers",
        "Inactive route: the source Pattern's MIDI Out must be \"Matrix\" for its notes to reach this MIDI In",
        "Madrigal MIDI In",
        "Madrigal Mode",
        "Toggle Pattern selector",
        "Madrigal MIDI Out",
        "Pool sources - click to add/remove Patterns or external MIDI channels",
        "Input Rule",
        "Toggle source selector",
        "Output Behaviour",
        "Evaluation: Held or Event",
        "Pool external MIDI Out",
        "About Velmo",
        "Warn before deleting a Madrigal and all Patterns inside it",
        "Use full-key overlap shading instead of fixed A-D quarter sections",
        "Choose the folder used to save and load .vlm Pattern files",
        "Choose the folder used to save and load .vlmp Preset files",
        "Reset Pattern and Preset directory locations to Documents/Brenvalia/Velmo",
        "Maximum voices for the selected standalone sound source",
        "Attack",
        "Decay",
        "Sustain",
        "Release"};
    // The order matters: in the manual, the sections in added follow those in expected. The long
    // entry on destination values is one title written as two adjacent string literals, which the
    // compiler joins.
    auto all = expected;
    all.addArray (added);
    // Compares length, order and exact spelling, so a difference in upper or lower case fails here
    // although lookups would ignore it.
    EXPECT_EQ (shippedTitlesInOrder(), all);

    const auto& manual = TooltipManager::getManualEntries();
    // The sizes agree only if no two titles share a key and no section is empty, as either would
    // leave the parsed map smaller than the list.
    EXPECT_EQ (manual.size(), (size_t) all.size()) << "every title gives its own key and has a body";
    std::set<juce::String> keys;
    for (const auto& title : all)
    {
        TooltipManager::ManualEntry entry;
        ASSERT_TRUE (TooltipManager::getManualEntryForTooltip (title, entry)) << title;
        // A title must lead to its own section and not to its alias. "Save" is the telling case:
        // its key has the alias "savepreset", and Save Preset is a section as well, so the direct
        // match has to win.
        EXPECT_EQ (entry.title, title);
        EXPECT_TRUE (entry.text.trim().isNotEmpty()) << title;
        keys.insert (TooltipManager::normaliseManualKey (title));
    }
    // A set drops repeats, so an equal size means that normaliseManualKey itself gives no two of
    // these titles the same key.
    EXPECT_EQ (keys.size(), (size_t) all.size());
}

// Runs the whole lookup on the shipped manual: a section with the tooltip's own key comes first,
// then the alias. "Clock B" becomes "clockb", which has no section, then "stepclockbank", which is
// Step Clock Bank. When the alias has no section either, as for "CC B Slew", the result is
// "(none)", and so it is for empty text or punctuation alone.
TEST (ManualText, TooltipsFindTheirSections)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Ratchet #", "Ratchet #"},
        {"MIDI Transpose / Fixed", "MIDI Transpose / Fixed"},
        {"Playback Settings (Standalone only)", "Playback Settings (Standalone only)"},
        {"Playback Settings", "Playback Settings"},
        {"Clock B", "Step Clock Bank"},
        {"Stack Bank 3", "Stack Banks"},
        {"CC A Value", "MIDI CC Value"},
        {"CC B Slew", "(none)"},
        {"Save", "Save"},
        {"Load", "Load"},
        {"Clear this matrix row", "Clear Matrix Row"},
        {"Sustain", "Sustain"},
        {"Play Mode", "Play Mode"},
        {"  fixed  ", "MIDI Transpose / Fixed"},
        {"Direction", "Direction"},
        {"Save Preset", "Save Preset"},
        {"/ - : #", "(none)"},
        {"", "(none)"},
        {"Computer Keyboard Input", "Computer Keyboard Input"},
    };
    const auto& manual = TooltipManager::getManualEntries();
    for (const auto& [tooltip, title] : cases)
        EXPECT_EQ (titleFor (manual, tooltip), title) << tooltip;
}

// The search goes upwards from the given component through its parents. plain and inner are
// ordinary components without a tooltip, so labelled, two levels up, is the owner, and its text
// comes back trimmed through the second argument.
TEST (ManualText, TooltipOwnerIsTheNearestComponentWithATooltip)
{
    juce::TextButton labelled;
    labelled.setTooltip ("  Gate  ");
    juce::Component inner, plain;
    labelled.addAndMakeVisible (inner);
    inner.addAndMakeVisible (plain);

    // Starts with leftover text so that the check below shows the argument being overwritten.
    juce::String tooltip = "stale";
    EXPECT_EQ (TooltipManager::findTooltipOwnerForComponent (&plain, tooltip), &labelled);
    EXPECT_EQ (tooltip, "Gate");

    // A tooltip of blanks counts as none: no owner is found and the argument is emptied, so a
    // caller cannot go on using the "Gate" of the earlier call.
    labelled.setTooltip ("   ");
    EXPECT_EQ (TooltipManager::findTooltipOwnerForComponent (&plain, tooltip), nullptr);
    EXPECT_TRUE (tooltip.isEmpty());
    EXPECT_EQ (TooltipManager::findTooltipOwnerForComponent (nullptr, tooltip), nullptr);
}
