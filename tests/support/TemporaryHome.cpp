/*
 * Swaps the process's HOME for a new, randomly named folder and, on destruction, puts the old
 * environment back and deletes the folder with its contents. The environment belongs to the whole
 * process, so overlapping objects must end in reverse order of creation.
 */
#include "support/TemporaryHome.h"

#include <cstdlib>

namespace velmo::test
{
namespace
{
bool readEnvironment (const char* name, juce::String& value)
{
    if (const char* text = std::getenv (name))
    {
        value = text;
        return true;
    }
    return false;
}

void restoreEnvironment (const char* name, bool had, const juce::String& value)
{
    // A variable that was absent is removed again, since an empty string would still count as
    // present.
    if (had)
        setenv (name, value.toRawUTF8(), 1);
    else
        unsetenv (name);
}
} // namespace

TemporaryHome::TemporaryHome()
    : home (juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("velmo-home-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
{
    home.createDirectory();
    hadHome = readEnvironment ("HOME", previousHome);
    hadConfigHome = readEnvironment ("XDG_CONFIG_HOME", previousConfigHome);
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
}

TemporaryHome::~TemporaryHome()
{
    restoreEnvironment ("HOME", hadHome, previousHome);
    restoreEnvironment ("XDG_CONFIG_HOME", hadConfigHome, previousConfigHome);
    home.deleteRecursively();
}
} // namespace velmo::test
