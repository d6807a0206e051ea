#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A draggable bar between two regions of the window: it reports how far the mouse travelled on screen since the
// press, along its axis, and leaves the arithmetic to its owner.
class MajorSplitterComponent : public juce::Component
{
public:
    // horizontal: a bar across the window, dragged up and down; vertical: a bar dragged left and right.
    enum class Axis
    {
        horizontal = 0,
        vertical = 1
    };

    explicit MajorSplitterComponent (Axis splitterAxis);
    ~MajorSplitterComponent() override = default;

    std::function<void()> onDragStart;
    std::function<void (int distance)> onDrag;
    std::function<void()> onDragEnd;

    Axis getAxis() const { return axis; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    const Axis axis;
    juce::Point<int> dragStartScreenPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MajorSplitterComponent)
};
