#include "controls/HeldNoteKeys.h"

#include <algorithm>
#include <vector>

namespace HeldNoteKeys
{
namespace
{
std::vector<const Player*>& players()
{
    static std::vector<const Player*> all;
    return all;
}

// Takes a held note's repeat before the component it listens to can type it. One for the program: the components it
// listens to never outlive it.
class HeldNoteRepeats final : public juce::KeyListener
{
public:
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override { return isHeldNote (key); }

    static HeldNoteRepeats& instance()
    {
        static HeldNoteRepeats listener;
        return listener;
    }
};
} // namespace

void addPlayer (const Player& player)
{
    players().push_back (&player);
}

void removePlayer (const Player& player)
{
    std::erase (players(), &player);
}

bool isHeldNote (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isCtrlDown() || mods.isCommandDown() || mods.isAltDown())
        return false;
    return std::any_of (players().begin(), players().end(),
                        [&key] (const Player* player) { return player->holdsNoteOf (key); });
}

void keepHeldNotesOut (juce::Component& keyTarget)
{
    // Added again, it moves to the front: the last listener added is asked first.
    keyTarget.removeKeyListener (&HeldNoteRepeats::instance());
    keyTarget.addKeyListener (&HeldNoteRepeats::instance());
}
} // namespace HeldNoteKeys
