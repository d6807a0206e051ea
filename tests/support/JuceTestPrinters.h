#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// Lets GoogleTest show JUCE values readably in failure messages (found by argument lookup).
namespace juce
{
inline void PrintTo (const File& file, std::ostream* stream)
{
    *stream << '"' << file.getFullPathName() << '"';
}
} // namespace juce
