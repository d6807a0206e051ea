#include "header/FileBrowserFolders.h"

namespace FileBrowserFolders
{
namespace
{
// Returns how many folders hold files.
int collectFiles (const BrowserFolder& node, std::vector<juce::File>& files)
{
    files.insert (files.end(), node.files.begin(), node.files.end());
    int foldersWithFiles = node.files.empty() ? 0 : 1;
    for (auto& sub : node.subFolders)
        foldersWithFiles += collectFiles (sub, files);
    return foldersWithFiles;
}
} // namespace

BrowserFolder scanFolderTree (const juce::File& root, const juce::String& wildcard)
{
    return FolderListing::list (root, wildcard).tree;
}

std::vector<juce::File> allFiles (const BrowserFolder& tree)
{
    std::vector<juce::File> files;
    // One folder's files are in order already; the files of several interleave by path ("Bank 2/A" before
    // "Bank.vlmp" before "Bank/B"), and all lie below the root.
    if (collectFiles (tree, files) > 1)
        FolderListing::sortByPathAfter (
            files, (size_t) juce::File::addTrailingSeparator (tree.folder.getFullPathName()).getNumBytesAsUTF8());
    return files;
}

void buildMenu (juce::PopupMenu& menu, const BrowserFolder& folder, const juce::File& currentFile, int& nextId,
                std::map<int, juce::File>& idToFile)
{
    for (auto& sub : folder.subFolders)
    {
        juce::PopupMenu subMenu;
        buildMenu (subMenu, sub, currentFile, nextId, idToFile);
        if (subMenu.getNumItems() > 0)
            menu.addSubMenu (sub.folder.getFileName(), subMenu);
    }
    if (!folder.subFolders.empty() && !folder.files.empty())
    {
        // Added as an item: the menu's own addSeparator drops one that would stand first, and the files keep their
        // separator even when every sub-folder turned out empty.
        juce::PopupMenu::Item separator;
        separator.isSeparator = true;
        menu.addItem (std::move (separator));
    }
    for (auto& file : folder.files)
    {
        const int id = nextId++;
        idToFile[id] = file;
        menu.addItem (id, file.getFileNameWithoutExtension(), true, file == currentFile);
    }
}

juce::String quickSearchText (const juce::File& file, const juce::String& rootPrefix, const juce::String& hashtags)
{
    auto text = file.getFileNameWithoutExtension();
    // Cut from the path rather than asked of the framework, which looks at the disk for every file.
    if (const auto& path = file.getFullPathName(); rootPrefix.isNotEmpty() && path.startsWith (rootPrefix))
        text << " " << path.substring (rootPrefix.length());
    text << " " << hashtags;
    return text;
}

juce::String buttonText (const juce::File& currentFile, const juce::File& root, const juce::String& pendingName)
{
    if (currentFile == juce::File())
        return pendingName.isNotEmpty() ? pendingName : juce::String ("(no presets)");

    auto name = currentFile.getFileNameWithoutExtension();
    if (root.isDirectory() && currentFile.isAChildOf (root))
    {
        auto relative = currentFile.getRelativePathFrom (root);
        auto separator = relative.lastIndexOfChar (juce::File::getSeparatorChar());
        if (separator > 0)
            return relative.substring (0, separator) + " / " + name;
    }
    return name;
}
} // namespace FileBrowserFolders
