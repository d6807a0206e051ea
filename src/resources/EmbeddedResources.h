#pragma once

#include <juce_core/juce_core.h>

// The files compiled into the program (fonts, icons, licence notices, manual),
// found by their original file name, for example "panic_icon.png".
struct EmbeddedResource
{
    const char* data = nullptr;
    int size = 0;

    bool isValid() const { return data != nullptr && size > 0; }
};

struct EmbeddedResources
{
    // An invalid resource when no embedded file has that name.
    static EmbeddedResource find (const juce::String& fileName);

    // The original file names of everything embedded.
    static juce::StringArray fileNames();
};
