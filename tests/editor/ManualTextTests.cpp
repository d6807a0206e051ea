#include "editor/TooltipManager.h"
#include "resources/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using ManualMap = TooltipManager::ManualMap;

juce::String titleFor (const ManualMap& map, const juce::String& tooltip)
{
    TooltipManager::ManualEntry entry;
    return TooltipManager::findManualEntry (map, tooltip, entry) ? entry.title : juce::String ("(none)");
}

juce::StringArray shippedTitlesInOrder()
{
    const auto resource = EmbeddedResources::find ("manual.txt");
    juce::StringArray titles;
    for (auto line : juce::StringArray::fromLines (juce::String::fromUTF8 (resource.data, resource.size)))
    {
        line = line.trim();
        if (line.startsWithChar ('[') && line.endsWithChar (']'))
            titles.add (line.substring (1, line.length() - 1).trim());
    }
    return titles;
}
} // namespace

TEST (ManualText, SectionsAreReadFromTitledLinesInAnyLineBreakForm)
{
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
        SCOPED_TRACE (juce::String (lineEnd).replace ("\r", "CR").replace ("\n", "LF").toStdString());
        const auto map = TooltipManager::parseManual (juce::StringArray (lines, 13).joinIntoString (lineEnd));

        ASSERT_EQ (map.size(), 2u);
        EXPECT_EQ (map.at ("gate").title, "Gate");
        EXPECT_EQ (map.at ("gate").text, "How long each note sounds.\n\nSecond paragraph.");
        EXPECT_EQ (map.count ("empty"), 0u) << "a section without a body is dropped";
        EXPECT_EQ (map.at ("fold").title, "fold") << "a later section with the same key replaces the earlier one";
        EXPECT_EQ (map.at ("fold").text, "new body");
    }
}

TEST (ManualText, KeysIgnoreCaseBlanksAndPunctuation)
{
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

TEST (ManualText, OlderTooltipTextsFindTheirSectionsThroughAliases)
{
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
    ASSERT_EQ (expected.size(), 111);
    EXPECT_EQ (shippedTitlesInOrder(), expected);

    const auto& manual = TooltipManager::getManualEntries();
    EXPECT_EQ (manual.size(), 111u) << "every title gives its own key and has a body";
    std::set<juce::String> keys;
    for (const auto& title : expected)
    {
        TooltipManager::ManualEntry entry;
        ASSERT_TRUE (TooltipManager::getManualEntryForTooltip (title, entry)) << title;
        EXPECT_EQ (entry.title, title);
        EXPECT_TRUE (entry.text.trim().isNotEmpty()) << title;
        keys.insert (TooltipManager::normaliseManualKey (title));
    }
    EXPECT_EQ (keys.size(), 111u);
}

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
        {"Sustain", "Play Mode"},
        {"  fixed  ", "MIDI Transpose / Fixed"},
        {"Direction", "(none)"},
        {"/ - : #", "(none)"},
        {"", "(none)"},
        {"Computer Keyboard Input", "(none)"},
    };
    const auto& manual = TooltipManager::getManualEntries();
    for (const auto& [tooltip, title] : cases)
        EXPECT_EQ (titleFor (manual, tooltip), title) << tooltip;
}

TEST (ManualText, TooltipOwnerIsTheNearestComponentWithATooltip)
{
    juce::TextButton labelled;
    labelled.setTooltip ("  Gate  ");
    juce::Component inner, plain;
    labelled.addAndMakeVisible (inner);
    inner.addAndMakeVisible (plain);

    juce::String tooltip = "stale";
    EXPECT_EQ (TooltipManager::findTooltipOwnerForComponent (&plain, tooltip), &labelled);
    EXPECT_EQ (tooltip, "Gate");

    labelled.setTooltip ("   ");
    EXPECT_EQ (TooltipManager::findTooltipOwnerForComponent (&plain, tooltip), nullptr);
    EXPECT_TRUE (tooltip.isEmpty());
    EXPECT_EQ (TooltipManager::findTooltipOwnerForComponent (nullptr, tooltip), nullptr);
}
