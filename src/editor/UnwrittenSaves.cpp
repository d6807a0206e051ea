/*
 * Ends begun saves by raising the number they were given, then closes their remaining boxes.
 */
#include "editor/UnwrittenSaves.h"

#include "controls/WindowAlerts.h"

#include <algorithm>
#include <utility>

void UnwrittenSaves::closeWhenEnded (juce::Component* box)
{
    // Boxes answered since are gone.
    std::erase_if (boxes, [] (const auto& kept) { return kept == nullptr; });
    if (box != nullptr)
        boxes.emplace_back (box);
}

void UnwrittenSaves::endAll()
{
    ++generation;
    // The list is emptied first, so closing a box cannot disturb the loop.
    for (auto& box : std::exchange (boxes, {}))
        if (box != nullptr)
            WindowAlerts::closeUnanswered (*box);
}
