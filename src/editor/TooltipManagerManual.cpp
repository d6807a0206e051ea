/*
 * Turns the embedded manual text into a map of sections and looks up the one that explains a
 * control. Titles and tooltip texts go through the same normalisation, so differences in case,
 * blanks and some punctuation do not matter. A lookup tries the tooltip's own key first and then
 * one alias; aliases must be written as normalised keys, since they are looked up as they stand.
 */
#include "editor/TooltipManager.h"

#include "resources/EmbeddedResources.h"

namespace
{
const juce::String kRemovedFromKeys{" \t\r\n_-/:#[](){}."};

bool startsWithAny (const juce::String& key, std::initializer_list<const char*> prefixes)
{
    for (const auto* prefix : prefixes)
        if (key.startsWith (prefix))
            return true;
    return false;
}

bool isAnyOf (const juce::String& key, std::initializer_list<const char*> keys)
{
    for (const auto* candidate : keys)
        if (key == candidate)
            return true;
    return false;
}

// Maps the controls of four controller lanes to shared sections by the start and end of the key
// alone: ccaslew gives midiccslew, and whatever stands between is ignored. A key that lacks either
// gives an empty string.
juce::String controllerLaneAlias (const juce::String& key)
{
    if (!startsWithAny (key, {"cca", "ccb", "ccc", "ccd"}))
        return {};
    for (const auto* ending : {"number", "shape", "value", "slew", "probability"})
        if (key.endsWith (ending))
            return juce::String ("midicc") + ending;
    return {};
}
} // namespace

juce::String TooltipManager::normaliseManualKey (juce::String text)
{
    return text.trim().toLowerCase().removeCharacters (kRemovedFromKeys);
}

// Expects a normalised key. Exact names are tested before the prefixes that also cover them:
// clockbank gives stepclockbank, while clockbank2 falls through to clockbanks. Swapping those
// tests would make the exact case unreachable.
juce::String TooltipManager::legacyManualAliasForKey (const juce::String& key)
{
    if (key == "save")
        return "savepreset";
    if (key == "load")
        return "loadpreset";
    if (isAnyOf (key, {"sustain", "patternplaystyle", "sustaintriggermode"}))
        return "playmode";
    if (isAnyOf (key, {"miditranspose", "fixed"}))
        return "miditransposefixed";
    if (key == "direction")
        return "patterndirection";
    if (key.startsWith ("durationlock"))
        return "durationlock"; // a locked Duration knob explains itself in its tooltip
    if (isAnyOf (key, {"clearthismatrixrow", "clear"}))
        return "clearmatrixrow";
    if (key.startsWith ("patternbank"))
        return "patternbanks";
    if (key.startsWith ("directionbank"))
        return "directionbanks";
    if (key == "clockbank")
        return "stepclockbank";
    if (key.startsWith ("clockbank"))
        return "clockbanks";
    if (key == "stackbank")
        return "stepstackbank";
    if (key.startsWith ("stackbank"))
        return "stackbanks";
    if (isAnyOf (key, {"clocka", "clockb", "clockc", "clockd"}))
        return "stepclockbank";
    if (isAnyOf (key, {"stacka", "stackb", "stackc", "stackd"}))
        return "stepstackbank";
    return controllerLaneAlias (key);
}

void TooltipManager::addManualEntry (ManualMap& map, const juce::String& title, const juce::String& text)
{
    const auto trimmedTitle = title.trim();
    const auto trimmedText = text.trim();
    const auto key = normaliseManualKey (trimmedTitle);
    if (key.isEmpty() || trimmedTitle.isEmpty() || trimmedText.isEmpty())
        return;
    map[key] = ManualEntry{trimmedTitle, trimmedText};
}

TooltipManager::ManualMap TooltipManager::parseManual (const juce::String& manualText)
{
    ManualMap map;
    juce::String title, body;

    // StringArray::fromLines splits at CR LF, LF and lone CR alike.
    for (auto line : juce::StringArray::fromLines (manualText))
    {
        line = line.trim();
        if (line.startsWithChar ('#'))
            continue;
        if (line.startsWithChar ('[') && line.endsWithChar (']'))
        {
            // A new title closes the section before it. At the first title there is none yet, and
            // the empty title makes addManualEntry drop the call.
            addManualEntry (map, title, body);
            title = line.substring (1, line.length() - 1).trim();
            body.clear();
            continue;
        }
        // Text before the first title, or under an empty one such as [], belongs to no section.
        if (title.isEmpty())
            continue;
        // Blank lines inside a section survive as paragraph breaks; leading ones add nothing, and
        // trailing ones are trimmed when the section is stored.
        if (body.isNotEmpty())
            body << "\n";
        body << line;
    }
    addManualEntry (map, title, body);
    return map;
}

const TooltipManager::ManualMap& TooltipManager::getManualEntries()
{
    static ManualMap entries;
    static bool parsed = false;
    if (!parsed)
    {
        // Set before the lookup, so a resource that is not found leaves an empty map and is not
        // searched for again.
        parsed = true;
        const auto resource = EmbeddedResources::find ("manual.txt");
        if (resource.isValid())
            entries = parseManual (juce::String::fromUTF8 (resource.data, resource.size));
    }
    return entries;
}

bool TooltipManager::findManualEntry (const ManualMap& map, const juce::String& tooltip, ManualEntry& entry)
{
    // The first line names the control; a second one carries details such as a knob's whole value.
    const auto key = normaliseManualKey (tooltip.upToFirstOccurrenceOf ("\n", false, false));
    if (key.isEmpty())
        return false;

    // A section under the tooltip's own key wins, so an alias matters only when the manual lacks
    // that title.
    auto found = map.find (key);
    if (found == map.end())
    {
        const auto alias = legacyManualAliasForKey (key);
        if (alias.isEmpty())
            return false;
        found = map.find (alias);
        if (found == map.end())
            return false;
    }
    entry = found->second;
    return entry.title.isNotEmpty() && entry.text.isNotEmpty();
}

bool TooltipManager::getManualEntryForTooltip (const juce::String& tooltip, ManualEntry& entry)
{
    return findManualEntry (getManualEntries(), tooltip, entry);
}
