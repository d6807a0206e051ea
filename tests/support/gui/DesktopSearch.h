#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velmo::test
{
// The first component in the tree below parent (parent included) that passes the test, depth first.
inline juce::Component* findComponent (juce::Component& parent, const std::function<bool (juce::Component&)>& test)
{
    if (test (parent))
        return &parent;
    for (auto* child : parent.getChildren())
        if (auto* found = findComponent (*child, test))
            return found;
    return nullptr;
}

// The first component on the desktop, in any window or pop-up, that passes the test.
inline juce::Component* findOnDesktop (const std::function<bool (juce::Component&)>& test)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = findComponent (*desktop.getComponent (i), test))
            return found;
    return nullptr;
}

inline juce::Component* findNamed (juce::Component& parent, const juce::String& name)
{
    return findComponent (parent, [&name] (juce::Component& c) { return c.getName() == name; });
}

// A component of an open pop-up or window by name, or null.
inline juce::Component* findNamedOnDesktop (const juce::String& name)
{
    return findOnDesktop ([&name] (juce::Component& c) { return c.getName() == name; });
}
} // namespace velmo::test
