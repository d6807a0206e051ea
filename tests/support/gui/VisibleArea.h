#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmo::test
{
// What of a component a person sees in a window: its bounds cut by every parent's, in the window's coordinates.
inline juce::Rectangle<int> visibleArea (juce::Component& component, juce::Component& window)
{
    auto area = window.getLocalArea (&component, component.getLocalBounds());
    for (auto* parent = component.getParentComponent(); parent != nullptr && parent != &window;
         parent = parent->getParentComponent())
        area = area.getIntersection (window.getLocalArea (parent, parent->getLocalBounds()));
    return area.getIntersection (window.getLocalBounds());
}
} // namespace velmo::test
