#include "editor/UnwrittenSaves.h"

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
    for (auto& box : std::exchange (boxes, {}))
        if (box != nullptr)
        {
            // As the box's own "Cancel" closes it.
            box->exitModalState (0);
            box->setVisible (false);
        }
}
