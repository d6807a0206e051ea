/*
 * Translates the four switches between a small XML element and a States value, and moves that text
 * to and from disk. load checks the file and hands its bytes to read, while save hands the text
 * from write to the atomic writer. Reading and writing share the element and attribute names, so a
 * name changed on one side only would make stored switches fall back to their defaults.
 */
#include "panes/GeneralSettingsFile.h"

#include "persistence/AtomicFileWriter.h"
#include "persistence/VelmoPaths.h"
#include "persistence/XmlTreeReader.h"

#include <limits>

namespace GeneralSettingsFile
{
namespace
{
constexpr const char* kElement = "VelmoPatternSettings";
constexpr const char* kFileName = "PatternSettings.xml";
// A real file is under two hundred bytes; anything far larger is not ours and is not read into memory.
constexpr size_t kLargestFileBytes = 1024 * 1024;

// On when the first non-blank character is 1, t or y in either case; a missing attribute keeps its default.
bool readSwitch (const juce::XmlElement& element, const char* name, bool fallback)
{
    if (!element.hasAttribute (name))
        return fallback;

    // Indexing an empty string yields the null character, so an attribute that is present but
    // blank reads as off, even where the default is on.
    const auto first = element.getStringAttribute (name).trimStart()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}
} // namespace

std::optional<States> read (const juce::MemoryBlock& bytes)
{
    // Checked before the conversion, which also keeps the size within the int that
    // createStringFromData takes.
    if (bytes.getSize() > kLargestFileBytes)
        return std::nullopt;

    const auto text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
    // This check must precede the parser, so that refused text never reaches it.
    if (!XmlTreeReader::isSafeToParse (text))
        return std::nullopt;

    // Null both for malformed XML and for a different root element; callers can't tell the two
    // apart.
    const auto element = juce::parseXMLIfTagMatches (text, kElement);
    if (element == nullptr)
        return std::nullopt;

    const States defaults;
    States states;
    states.manualOn = readSwitch (*element, "manualOn", defaults.manualOn);
    states.tooltipsOn = readSwitch (*element, "tooltipsOn", defaults.tooltipsOn);
    states.warnDeleteMadrigals = readSwitch (*element, "warnDeleteMadrigals", defaults.warnDeleteMadrigals);
    states.polyphonicOverlapHighlighting =
        readSwitch (*element, "polyphonicOverlapHighlighting", defaults.polyphonicOverlapHighlighting);
    return states;
}

juce::String write (const States& states)
{
    juce::XmlElement element (kElement);
    // Written as 1 or 0, which readSwitch recognises by the first character.
    element.setAttribute ("manualOn", states.manualOn ? 1 : 0);
    element.setAttribute ("tooltipsOn", states.tooltipsOn ? 1 : 0);
    element.setAttribute ("warnDeleteMadrigals", states.warnDeleteMadrigals ? 1 : 0);
    element.setAttribute ("polyphonicOverlapHighlighting", states.polyphonicOverlapHighlighting ? 1 : 0);

    // The element stays on one line however long it is.
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = std::numeric_limits<int>::max();
    return element.toString (format);
}

juce::File getPatternSettingsFile()
{
    const auto root = VelmoPaths::getVelmoRoot();
    // Asking for the path has a side effect: the root folder is created here, so a later save
    // finds it.
    if (!root.isDirectory())
        root.createDirectory();

    return root.getChildFile (kFileName);
}

std::optional<States> load (const juce::File& file)
{
    // The size is tested on disk first, so an oversized file is never loaded; read repeats the
    // test for bytes that come from elsewhere.
    if (!file.existsAsFile() || file.getSize() > (juce::int64) kLargestFileBytes)
        return std::nullopt;

    juce::MemoryBlock bytes;
    if (!file.loadFileAsData (bytes))
        return std::nullopt;

    return read (bytes);
}

bool save (const juce::File& file, const States& states)
{
    return AtomicFileWriter::writeText (file, write (states));
}
} // namespace GeneralSettingsFile
