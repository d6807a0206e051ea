#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The window's alert boxes. The framework's box draws its icon large, cut by the box's top and left edges, with the
// text over it, and centres the box on the component it belongs to, so that a box opened from a pane at the window's
// edge stands partly outside the window. These boxes draw the icon whole in its own column beside the text and sit
// whole inside the window of their component.
namespace WindowAlerts
{
// The look that draws and places the boxes: a framework box made by its createAlertWindow wears it.
class AlertLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~AlertLookAndFeel() override = default;
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
};

AlertLookAndFeel& alertLookAndFeel();

// Where a box draws its icon, in its own coordinates: a square in the column left of the text.
juce::Rectangle<int> iconArea (juce::Rectangle<int> boxBounds);
// The x at which the box's text starts: the column of the icon lies left of it.
inline constexpr int kTextLeft = 80;
// The icons' colours, opaque so that each stands 3 times apart from the box's background.
inline constexpr juce::uint32 kWarningColour = 0xffff2a00;
inline constexpr juce::uint32 kInfoColour = 0xff00b0b9;

// The box moved the least that puts it whole inside the window, a margin from its edges; along a side where the window
// is too small for it, centred on the window.
juce::Rectangle<int> placedWithin (juce::Rectangle<int> box, juce::Rectangle<int> window);

// Opens a box asynchronously as juce::AlertWindow::showAsync does, in this look and placed within the window of the
// options' associated component (or centred on the active window without one). The result is the answering button's:
// with two buttons 1 for the first and 0 for the second, with one button 0. Returns the box, which deletes itself once
// answered.
juce::AlertWindow* showAsync (const juce::MessageBoxOptions& options, std::function<void (int)> onResult = {});

// What a box that asks for a line of text shows.
struct TextRequest
{
    juce::String title;
    juce::String message;
    juce::String fieldLabel;
    juce::String text;
};

// Opens a modal box with one text field and "OK" (Return, result 1) and "Cancel" (Escape, result 0), centred on the
// associated component, and deleted once its answer, with the field's text, has been given. The field holds the
// keyboard focus from the moment the box opens, with its text selected, so that typing replaces it at once; a note
// key held since before the box opened types nothing there. Returns the box.
juce::AlertWindow* askForText (const TextRequest& request, juce::Component* associatedComponent,
                               std::function<void (int result, juce::String text)> onResult);

// Closes a modal box with no answer, as its "Cancel" closes it: its callback hears 0, and a box that deletes itself
// once answered does.
void closeUnanswered (juce::Component& box);
} // namespace WindowAlerts
