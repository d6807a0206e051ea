/*
 * Shortens a path against the home folder, tested first because isAChildOf excludes the folder
 * itself.
 */
#include "panes/FolderPathText.h"

juce::String pathForDisplay (const juce::File& folder, const juce::File& home)
{
    if (folder == home)
        return "~";

    if (folder.isAChildOf (home))
        return "~/" + folder.getRelativePathFrom (home);

    return folder.getFullPathName();
}
