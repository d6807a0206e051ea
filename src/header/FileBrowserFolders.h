#pragma once

#include "persistence/FolderListing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>
#include <vector>

// One folder of a file browser's tree as found on disk.
using BrowserFolder = ListedFolder;

namespace FileBrowserFolders
{
// The tree below root as FolderListing lists it (an empty tree when root is no folder): hidden folders and files
// count, folders that are links are not followed, and what lies past the listing's limit is left out.
BrowserFolder scanFolderTree (const juce::File& root, const juce::String& wildcard);

// Every file of the tree, sorted by full path ignoring case.
std::vector<juce::File> allFiles (const BrowserFolder& tree);

// Fills one menu level, sub-folders first: each becomes a sub-menu named after it when it holds any item, then a
// separator (when the level has both sub-folders and files), then its files, named without extension and ticked
// when current. Ids come from nextId upward, depth first, and each is noted in idToFile.
void buildMenu (juce::PopupMenu& menu, const BrowserFolder& folder, const juce::File& currentFile, int& nextId,
                std::map<int, juce::File>& idToFile);

// What typing matches a file by: its name, its path below the root (with extension) and its hashtag text, each after
// a blank, as in "Groove Live/Drums/Groove.vlmp #funk #live" (a file without hashtags ends in a blank). rootPrefix is
// the root folder's path with a separator at its end, or empty when the root is no folder (then no path is added).
juce::String quickSearchText (const juce::File& file, const juce::String& rootPrefix, const juce::String& hashtags);

// The browser button's text: the current file's name, after its sub-folder path and " / " when it lies in a
// sub-folder of root ("Live/Drums / Groove"); else the pending name, else "(no presets)".
juce::String buttonText (const juce::File& currentFile, const juce::File& root, const juce::String& pendingName);
} // namespace FileBrowserFolders
