#pragma once

#include "persistence/FlatTree.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// Writes a value tree as XML text in the framework's default format (declaration, two-space indents, attribute lists
// wrapped after 60 characters, CR LF line ends), the text ValueTree::createXml and XmlElement::toString give, byte
// for byte, without building the XML elements in between: for a big preset they cost more than all the rest of a save.
// Every line break of the text is a CR LF: values keep theirs as character references.
struct XmlTreeWriter
{
    // Empty for an invalid tree.
    static juce::String toText (const juce::ValueTree& tree);

    // The same text as UTF-8 into a stream, in large pieces; false for an invalid tree or when the stream refused
    // any of it.
    static bool write (const juce::ValueTree& tree, juce::OutputStream& destination);

    // The same text for the tree the same savers made as a FlatTree (false for an empty one).
    static bool write (const FlatTree& tree, juce::OutputStream& destination);
};
