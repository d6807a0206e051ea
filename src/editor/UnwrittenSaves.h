#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

// The saves of patterns and presets that the window began and has not written yet. A save stands from its start until
// the saves are ended: then every answer that still comes for it, from a box or a chooser, writes nothing, and the
// boxes that ask for it close. Every replacement of the preset (a load, an initialise, a host's restore) ends them,
// since it replaced the state they were begun for.
class UnwrittenSaves
{
public:
    using Save = std::uint64_t;

    // A save begins: its answers count while it stands.
    Save begin() const { return generation; }
    bool stands (Save save) const { return save == generation; }

    // A box that asks something for a save (its name, whether to replace a file): closed, with no answer, when the
    // saves end.
    void closeWhenEnded (juce::Component* box);

    // Ends every save begun so far.
    void endAll();

private:
    Save generation = 0;
    std::vector<juce::Component::SafePointer<juce::Component>> boxes;
};
