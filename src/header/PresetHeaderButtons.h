#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The header's small buttons. None takes the keyboard focus, so the computer keyboard keeps playing notes.

// The computer-keyboard toggle of the standalone application: black when on, wood brown when off.
class KeyboardIconButton : public juce::Button
{
public:
    KeyboardIconButton();
    ~KeyboardIconButton() override;

    // An invalid image draws a small keyboard glyph instead.
    void setIcon (juce::Image newIcon);
    const juce::Image& getIcon() const { return icon; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::Image icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardIconButton)
};

// Stops every sounding note; shrinks under the pointer and when pressed.
class PanicIconButton : public juce::Button
{
public:
    PanicIconButton();
    ~PanicIconButton() override;

    // An invalid image draws a warning sign instead.
    void setIcon (juce::Image newIcon);
    const juce::Image& getIcon() const { return icon; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::Image icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanicIconButton)
};

// The hidden hot spot over the application icon: transparent at rest, a light tint under the pointer.
class ExternalQuoteIconButton : public juce::Button
{
public:
    ExternalQuoteIconButton();
    ~ExternalQuoteIconButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExternalQuoteIconButton)
};

// One half of the arrow column beside the preset name: a brass key with an arrow up (previous) or down (next).
class PresetNavButton : public juce::Button
{
public:
    enum class Direction
    {
        previous = 0,
        next = 1
    };

    explicit PresetNavButton (Direction direction);
    ~PresetNavButton() override;

    Direction getDirection() const { return direction; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const Direction direction;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNavButton)
};
