#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// Turns XML text into a value tree through the framework's parser, after a check that keeps any text from
// harming it: the framework's parser recurses once per nesting level and expands entities of a document type
// definition without limit, so text nested deeper than kMaxDepth, text with a document type definition, and
// text the check cannot follow with certainty (no well-formed element at its start) give an invalid tree.
struct XmlTreeReader
{
    static constexpr int kMaxDepth = 64;

    static juce::ValueTree read (const juce::String& text);

    // The tree of a file's text, decoded as FileText decodes it, in `tree`; false when the file cannot be read.
    static bool readFile (const juce::File& file, juce::ValueTree& tree);

    // Whether the text starts with one well-formed element nested at most kMaxDepth deep (what follows it is
    // ignored, as the parser ignores it) and holds no document type definition.
    static bool isSafeToParse (const juce::String& text);
};
