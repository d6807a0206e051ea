#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// What the window asks of a file chooser. Every chooser of the window opens through one FileChooserLauncher, so that
// tests can answer it with a file.
struct FileChooserRequest
{
    juce::String title;
    juce::File initialFileOrFolder;
    juce::String filter;
    bool save = false;
    bool folders = false; // open a folder instead of a file
};

// Calls `done` once with the chosen file, or with the empty file when the user cancelled.
using FileChooserLauncher =
    std::function<void (const FileChooserRequest& request, std::function<void (const juce::File&)> done)>;

// The native dialog, held in `holder`: opening another chooser destroys the previous one with its pending callback.
// Saving warns about overwriting the confirmed file. Escape cancels the dialog wherever its keyboard focus is, and a
// note key held since before it opened types nothing into its fields.
FileChooserLauncher makeNativeFileChooserLauncher (std::unique_ptr<juce::FileChooser>& holder);

// Whether a chooser launched through makeNativeFileChooserLauncher waits for its answer. The system's dialog is
// another program, which has the keyboard while it is open (message thread).
bool isAFileChooserOpen();

// Closes the chooser held in `holder`, if any, with the box it may have opened over itself (whether to replace a
// file): nothing is chosen, and its callback is never called.
void closeFileChooser (std::unique_ptr<juce::FileChooser>& holder);
