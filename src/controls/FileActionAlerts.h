#pragma once

#include "controls/WindowAlerts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The short boxes of the window's file actions: asynchronous, each with the framework's "OK" unless it asks.
namespace FileActionAlerts
{
inline void warn (const juce::String& title, const juce::String& text)
{
    WindowAlerts::showAsync (juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::WarningIcon)
                                 .withTitle (title)
                                 .withMessage (text)
                                 .withButton ("OK"));
}

inline void inform (const juce::String& title, const juce::String& text)
{
    WindowAlerts::showAsync (juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::InfoIcon)
                                 .withTitle (title)
                                 .withMessage (text)
                                 .withButton ("OK"));
}

// "Invalid Pattern Name" / "Invalid Preset Name": the name makes no file name. `then` runs once the box is gone, as
// the box that asked for the name comes back. Returns the box.
inline juce::AlertWindow* refuseName (const juce::String& kind, std::function<void()> then)
{
    return WindowAlerts::showAsync (
        juce::MessageBoxOptions()
            .withIconType (juce::MessageBoxIconType::WarningIcon)
            .withTitle ("Invalid " + kind + " Name")
            .withMessage ("A " + kind.toLowerCase() + " name needs more than dots, blanks and slashes.")
            .withButton ("OK"),
        [then = std::move (then)] (int)
        {
            if (then)
                then();
        });
}

// "Replace Pattern" / "Replace Preset": runs `replace` only on "Replace". Returns the box.
inline juce::AlertWindow* confirmReplace (const juce::String& kind, const juce::String& folderName,
                                          const juce::File& existing, std::function<void()> replace)
{
    return WindowAlerts::showAsync (juce::MessageBoxOptions()
                                        .withIconType (juce::MessageBoxIconType::WarningIcon)
                                        .withTitle ("Replace " + kind)
                                        .withMessage ("A file named " + existing.getFileName() +
                                                      " already exists in the " + folderName + " folder. Replace it?")
                                        .withButton ("Replace")
                                        .withButton ("Cancel"),
                                    [replace = std::move (replace)] (int result)
                                    {
                                        if (result == 1)
                                            replace();
                                    });
}
} // namespace FileActionAlerts
