#pragma once

#include <juce_graphics/juce_graphics.h>

#include <ostream>

// Lets GoogleTest show the window's geometry readably in failure messages (found by argument lookup).
namespace juce
{
template <typename ValueType>
void PrintTo (const Rectangle<ValueType>& r, std::ostream* stream)
{
    *stream << '(' << r.getX() << ", " << r.getY() << ", " << r.getWidth() << ", " << r.getHeight() << ')';
}

template <typename ValueType>
void PrintTo (const Point<ValueType>& p, std::ostream* stream)
{
    *stream << '(' << p.x << ", " << p.y << ')';
}
} // namespace juce
